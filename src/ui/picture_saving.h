// "Save picture...": where the route picture goes and at which size, and the PNG written
// through the safe writer (a failure leaves the old file as it was).
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>
#include <string>

class QWidget;

namespace mirovan {

struct PictureChoice {
    QString path;
    int factor = 1;  // the view's size (1) or twice it (2)
};

// Asks for the file with the save dialog, then for the size (`view` and twice it). Null:
// cancelled.
std::optional<PictureChoice> askForPicture(QWidget* parent, QSize view);
// Writes `picture` as a PNG at `path`: 0 or the system's error number.
int writePicturePng(const QImage& picture, const std::string& path);

}  // namespace mirovan

#include "ui/picture_saving.h"

#include <QBuffer>
#include <QFileDialog>
#include <QInputDialog>
#include <cerrno>

#include "core/output_file.h"
#include "core/texts.h"
#include "ui/ui_support.h"

namespace mirovan {

std::optional<PictureChoice> askForPicture(QWidget* parent, QSize view) {
    QFileDialog dialog(parent, uiText(TextId::savePictureMenu), QString(), qtFilter(text(TextId::pictureFilter)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const auto sizeText = [](QSize size) { return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height()); };
    const QStringList sizes{uiTextWith(TextId::pictureViewSize, sizeText(view)), uiTextWith(TextId::pictureDoubleSize, sizeText(view * 2))};
    bool chosen = false;
    const QString size = QInputDialog::getItem(parent, uiText(TextId::pictureSizeTitle), uiText(TextId::pictureSizeLabel), sizes, 0, false, &chosen);
    if (!chosen) return std::nullopt;
    return PictureChoice{dialog.selectedFiles().first(), size == sizes[1] ? 2 : 1};
}

int writePicturePng(const QImage& picture, const std::string& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.save(&buffer, "PNG")) return ENOMEM;
    return writeWholeFile(path, std::string_view(bytes.constData(), size_t(bytes.size())));
}

}  // namespace mirovan

// Small bridges between the core and Qt: interface texts, Windows-1252 bytes, paths, dialog
// units, the pictures of resources/ and the file-dialog filters.
#pragma once

#include <QFont>
#include <QIcon>
#include <QLocale>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/format_registry.h"
#include "core/texts.h"

namespace mirovan {

// Interface text `id` in the current language (the table is UTF-8).
QString uiText(TextId id);
// A text with its first "%d" replaced by `low` and its second by `high`.
QString uiTextWithRange(TextId id, int low, int high);
// Interface text `id` with its "%s" (or "%d") replaced by `argument`.
QString uiTextWith(TextId id, const QString& argument);

// A control made with `arguments` (a text, or none) on `parent`, named `name` (the window
// tests find controls by name) and, given a geometry, placed there. Dialog units or Qt
// layouts: a window that must keep a fixed layout (the main window, the waypoint dialog, the
// About box, the simplify dialog: controls where the user has always found them, sized from the
// font by DialogUnits) places each control with its geometry; a new dialog (Send to device,
// Map) leaves the geometry out and puts its controls in Qt layouts, which follow the texts of
// both languages.
template <typename Control, typename... Arguments>
Control* namedControl(QWidget* parent, const char* name, QRect geometry, const Arguments&... arguments) {
    auto* control = new Control(arguments..., parent);
    control->setObjectName(QLatin1String(name));
    if (geometry.isValid()) control->setGeometry(geometry);
    return control;
}

// Numbers in the interface language's way (a decimal comma in French), no group separators.
QLocale interfaceLocale();
QString localNumber(double value, int decimals);

// Typing may not make a route name grow past this many characters; a longer name read from a
// file is shown whole.
inline constexpr qsizetype routeNameLimit = 100;
struct LimitedName {
    QString text;
    qsizetype cursor;
};
// The name after an edit turned `before` into `edited` with the cursor at `cursor`: what was
// typed or pasted ends at the cursor and may have replaced a stretch of the text before; it is
// cut to the room that is left, as a length-limited edit cuts an insertion. An edit that does
// not make a name longer than the limit stays as it is.
LimitedName limitRouteName(const QString& before, const QString& edited, qsizetype cursor);

// Comments and route names are UTF-8 inside the program; a Qt text may hold a lone surrogate,
// which becomes U+FFFD.
QString fromProgramText(std::string_view bytes);
std::string toProgramText(const QString& text);
// What a write of `path` with the writer of `row` gave up, one line a loss in the words of the
// command line ("r.itn: 4 names lost letters: ..."); none for a failed write.
QStringList lossLines(const std::string& path, const DispatchResult& written, size_t row);
// Paths are the system's own bytes.
QString fromPath(const std::string& path);
std::string toPath(const QString& path);

// Dialog units of a font: a horizontal unit is a quarter of the average character width, a
// vertical unit an eighth of the character height, as dialog templates measure them.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    int x(int units) const;
    int y(int units) const;
    QRect rect(int x, int y, int width, int height) const;

private:
    int averageWidth_;
    int height_;
};

// A picture of resources/ ("insert", "remove", "up", "down", "invert", "donate-en",
// "donate-fr", "icon") drawn at `width` x `height` device-independent pixels.
QPixmap picture(const char* name, int width, int height);
QPixmap donationPicture(Language language);
QIcon programIcon();

// A "description|patterns|...|" filter turned into Qt's "description (p1 p2);;..." form. The
// pattern list in the description is rebuilt from the real patterns, and "*.*" becomes "*" so
// that files without an extension are listed too.
QString qtFilter(std::string_view barFilter);

}  // namespace mirovan

#include "ui/ui_support.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <algorithm>
#include <array>
#include <vector>

#include "core/code_page.h"

// The resources live in a static library: register them explicitly, or the linker drops them.
static void registerPictures() { Q_INIT_RESOURCE(mirovan); }

namespace mirovan {

QString uiText(TextId id) { return QString::fromUtf8(text(id)); }

QString uiTextWithRange(TextId id, int low, int high) {
    QString result = uiText(id);
    for (int value : {low, high}) {
        qsizetype at = result.indexOf(QLatin1String("%d"));
        if (at < 0) break;
        result.replace(at, 2, QString::fromStdString(std::to_string(value)));
    }
    return result;
}

QString uiTextWith(TextId id, const QString& argument) {
    QString result = uiText(id);
    for (QLatin1String placeholder : {QLatin1String("%s"), QLatin1String("%d")}) {
        const qsizetype at = result.indexOf(placeholder);
        if (at >= 0) return result.replace(at, 2, argument);
    }
    return result;
}

QLocale interfaceLocale() {
    // Made once for each language: the list asks for one at every height it shows.
    static const std::array<QLocale, 2> locales = [] {
        std::array<QLocale, 2> made{QLocale(QLocale::English), QLocale(QLocale::French)};
        for (QLocale& locale : made) locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return made;
    }();
    return locales[currentLanguage() == Language::French ? 1 : 0];
}

QString localNumber(double value, int decimals) { return interfaceLocale().toString(value, 'f', decimals); }

LimitedName limitRouteName(const QString& before, const QString& edited, qsizetype cursor) {
    if (edited.size() <= routeNameLimit || edited.size() <= before.size()) return {edited, cursor};
    const qsizetype insertEnd = std::clamp<qsizetype>(cursor, 0, edited.size());
    const qsizetype after = edited.size() - insertEnd;
    const qsizetype replacedEnd = std::max<qsizetype>(0, before.size() - after);
    qsizetype insertStart = 0;
    while (insertStart < std::min(insertEnd, replacedEnd) && edited[insertStart] == before[insertStart]) ++insertStart;
    const qsizetype kept = insertStart + (before.size() - replacedEnd);
    qsizetype room = std::clamp<qsizetype>(routeNameLimit - kept, 0, insertEnd - insertStart);
    // A character beyond the Basic Multilingual Plane is two units: it goes whole or not at all.
    if (room > 0 && edited[insertStart + room - 1].isHighSurrogate()) --room;
    return {edited.left(insertStart + room) + edited.right(after), insertStart + room};
}

QString fromProgramText(std::string_view bytes) { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())); }

std::string toProgramText(const QString& text) { return toValidUtf8(text.toStdString()); }

QStringList lossLines(const std::string& path, const DispatchResult& written, size_t row) {
    QStringList lines;
    if (written.result != 0) return lines;
    const QString name = QFileInfo(fromPath(path)).fileName();
    for (const std::string& loss : lossTexts(written.losses, row))
        lines << name + QStringLiteral(": ") + QString::fromStdString(loss);
    return lines;
}

QString fromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string toPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width over the 52 letters, rounded, as dialog base units are measured.
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    averageWidth_ = std::max(1, (letters / 26 + 1) / 2);
    height_ = std::max(1, metrics.height());
}

int DialogUnits::x(int units) const { return (units * averageWidth_ + 2) / 4; }

int DialogUnits::y(int units) const { return (units * height_ + 4) / 8; }

QRect DialogUnits::rect(int left, int top, int width, int height) const {
    return QRect(x(left), y(top), x(width), y(height));
}

QPixmap picture(const char* name, int width, int height) {
    registerPictures();
    QSvgRenderer renderer(QStringLiteral(":/mirovan/%1.svg").arg(QLatin1String(name)));
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(width, height) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, width, height));
    return pixmap;
}

QPixmap donationPicture(Language language) {
    return picture(language == Language::French ? "donate-fr" : "donate-en", 67, 31);
}

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) icon.addPixmap(picture("icon", size, size));
    return icon;
}

QString qtFilter(std::string_view barFilter) {
    const QStringList parts = QString::fromUtf8(barFilter.data(), qsizetype(barFilter.size())).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        if (description.isEmpty() && parts[i + 1].isEmpty()) continue;
        qsizetype open = description.lastIndexOf(QLatin1String(" ("));
        if (open >= 0 && description.endsWith(QLatin1Char(')'))) description.truncate(open);
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
        filters << description + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QLatin1String(";;"));
}

}  // namespace mirovan

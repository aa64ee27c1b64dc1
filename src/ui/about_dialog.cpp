#include "ui/about_dialog.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>

#include "ui/ui_support.h"

namespace mirovan {

void openWebAddress(const QUrl& address) { QDesktopServices::openUrl(address); }

QUrl homePageAddress() { return QUrl(uiText(TextId::homeAddress)); }

QUrl donationPageAddress() { return QUrl(uiText(TextId::donationAddress)); }

AboutDialog::AboutDialog(QWidget* owner, std::function<void(const QUrl&)> openUrl)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    const DialogUnits units(font());
    auto makeLabel = [&](const QString& text, QRect at) {
        auto* label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);  // an "&" shows as such
        label->setGeometry(at);
        return label;
    };

    auto* icon = new QLabel(this);
    const QRect iconArea = units.rect(11, 11, 20, 20);
    icon->setGeometry(iconArea);
    const int side = std::min(iconArea.width(), iconArea.height());
    icon->setPixmap(picture("icon", side, side));
    versionLabel_ = makeLabel(QString::fromStdString(textWith(TextId::windowTitle, programVersion)), units.rect(47, 10, 99, 8));
    versionLabel_->setObjectName(QStringLiteral("versionLabel"));
    makeLabel(QStringLiteral("\u00a9 The Mirovan developers"), units.rect(47, 33, 99, 8));
    okButton_ = namedControl<QPushButton>(this, "okButton", units.rect(155, 7, 50, 14), uiText(TextId::ok));
    makeLabel(QStringLiteral("Road and hiking itineraries"), units.rect(47, 21, 99, 8));
    homeButton_ = namedControl<QPushButton>(this, "homeButton", units.rect(7, 47, 139, 14));
    // The address is the label; a "&" in it is no access letter.
    homeButton_->setText(uiText(TextId::homeAddress).replace(QLatin1Char('&'), QLatin1String("&&")));
    donateButton_ = namedControl<QPushButton>(this, "donateButton", units.rect(155, 38, 50, 23));
    donateButton_->setIcon(QIcon(donationPicture(currentLanguage())));
    donateButton_->setIconSize(QSize(67, 31));
    donateButton_->setDefault(true);
    donateButton_->setToolTip(uiText(TextId::donationAddress));
    // The base map's data asks for this credit wherever the map is shown.
    mapCreditLabel_ = makeLabel(uiText(TextId::mapCredit), units.rect(7, 65, 198, 8));
    mapCreditLabel_->setObjectName(QStringLiteral("mapCreditLabel"));
    setFixedSize(units.x(212), units.y(77));

    // Text 101 starts with its access-letter mark, which a caption does not show.
    setWindowTitle(uiText(TextId::aboutMenu).mid(1));
    setWindowIcon(programIcon());

    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(homeButton_, &QPushButton::clicked, this, [openUrl] { openUrl(homePageAddress()); });
    connect(donateButton_, &QPushButton::clicked, this, [openUrl] { openUrl(donationPageAddress()); });
}

}  // namespace mirovan

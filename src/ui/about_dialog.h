// The About box: name and version, two fixed credit lines, the home-page link, the donation
// badge and the credit of the base map's data.
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;

namespace mirovan {

// Hands a web address to the desktop without waiting; failures show nothing.
void openWebAddress(const QUrl& address);
// The home page (text 132) and the donation page (text 133).
QUrl homePageAddress();
QUrl donationPageAddress();

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(QWidget* owner, std::function<void(const QUrl&)> openUrl);

private:
    // Named versionLabel, okButton, homeButton, donateButton and mapCreditLabel.
    QLabel* versionLabel_;
    QPushButton* okButton_;
    QPushButton* homeButton_;
    QPushButton* donateButton_;
    QLabel* mapCreditLabel_;
};

}  // namespace mirovan

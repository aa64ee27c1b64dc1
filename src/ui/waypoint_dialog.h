// The waypoint dialog: latitude, longitude, height and comment of one waypoint, with the range
// checks made before the values are taken.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string_view>

#include "core/itinerary.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace mirovan {

// A coordinate as the dialog reads it, C rules whatever the locale: blanks, a sign, digits
// with "." as the point, an optional exponent; reading stops at the first character that does
// not fit, no digit gives 0. No hexadecimal form, no inf or nan; too large gives infinity.
// Rounded to single precision.
float readCoordinate(std::string_view text);

// The heights the dialog takes, in metres.
inline constexpr int lowestHeight = -100000;
inline constexpr int highestHeight = 100000;

// A height as typed in the interface language's way ("1234.5", "1234,5" in French): nothing
// for a blank text, and false when the text is no such number or lies beyond the heights the
// dialog takes.
bool readHeight(const QString& text, std::optional<double>& metres);

class WaypointDialog : public QDialog {
    Q_OBJECT
public:
    // With `existing`, the dialog shows and, on OK, changes that waypoint; without, the values
    // go into a new waypoint that the caller takes with `accepted()`.
    WaypointDialog(Waypoint* existing, QWidget* owner);

    // The new waypoint after OK when none was given.
    Waypoint& accepted() { return created_; }

    // Shows an error text; a message box unless a test replaces it.
    std::function<void(const QString&)> showError;

public slots:
    void accept() override;

private:
    // Named okButton, cancelButton, latitudeEdit, longitudeEdit, heightEdit and commentEdit.
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    QLineEdit* latitudeEdit_;
    QLineEdit* longitudeEdit_;
    QLineEdit* heightEdit_;
    QLineEdit* commentEdit_;
    // The height as shown: left as it is, the waypoint keeps its height to the last bit.
    QString shownHeight_;
    Waypoint* existing_;
    Waypoint created_;
};

// Shows the dialog modally over `owner`; on OK `waypoint` carries the accepted values. With
// isNew the fields start empty and the caption reads "Insert", else "Modify".
bool editWaypointInDialog(QWidget* owner, Waypoint& waypoint, bool isNew);

}  // namespace mirovan

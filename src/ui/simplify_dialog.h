// The Simplify dialog: reduces the route to a waypoint count or to a tolerance in metres, and
// shows what that keeps (how many waypoints, the largest error) before it is applied.
#pragma once

#include <QDialog>
#include <optional>

#include "core/itinerary.h"
#include "core/simplify.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace mirovan {

// The counts offered: the TomTom split sizes and 255.
inline constexpr int simplifyCountPresets[] = {16, 32, 48, 255};

class SimplifyDialog : public QDialog {
    Q_OBJECT
public:
    // Asks for a count or a tolerance, shows the resulting count and largest error; the
    // outcome to apply, or nullopt when cancelled.
    static std::optional<SimplifyOutcome> ask(const Itinerary& itinerary, QWidget* parent);

    // The itinerary must outlive the dialog.
    SimplifyDialog(const Itinerary& itinerary, QWidget* parent);

    // The limits the fields give now (maxWaypoints 0 when the count typed is not a number).
    SimplifyLimits limits() const;
    // The choice for the current limits, as shown.
    const SimplifyOutcome& outcome() const { return outcome_; }

private:
    // Chooses the waypoints again for the fields' limits and shows the result.
    void recompute();

    const Itinerary& itinerary_;
    SimplifyOutcome outcome_;

    // Each control carries its member's name as its object name, by which tests find it.
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    QRadioButton* countChoice_;
    QComboBox* countBox_;  // editable: any number may be typed
    QRadioButton* toleranceChoice_;
    QDoubleSpinBox* toleranceBox_;
    QLabel* keptLine_;
    QLabel* errorLine_;
    QLabel* namedDroppedLine_;
};

}  // namespace mirovan

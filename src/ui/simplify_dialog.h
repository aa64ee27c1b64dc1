// stand-in: the picture helper's Simplify dialog replaces this file at merge; only the
// declaration the main window codes against.
#pragma once

#include <QDialog>
#include <optional>

#include "core/simplify.h"

namespace mirovan {

class SimplifyDialog : public QDialog {
    Q_OBJECT
public:
    // Asks for a count or a tolerance, shows the resulting count and largest error;
    // the outcome to apply, or nullopt when cancelled.
    static std::optional<SimplifyOutcome> ask(const Itinerary& itinerary, QWidget* parent);
};

}  // namespace mirovan

// stand-in: replaced by the picture helper's Simplify dialog at merge.
#include "ui/simplify_dialog.h"

namespace mirovan {

std::optional<SimplifyOutcome> SimplifyDialog::ask(const Itinerary&, QWidget*) { return std::nullopt; }

}  // namespace mirovan

#include "ui/journey_template_hooks.h"

namespace mirovan {

// No template setting yet: every window starts with the internal template.
JourneyTemplateHooks journeyTemplateHooks() { return {}; }

}  // namespace mirovan

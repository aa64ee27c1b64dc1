/*
 * Joins the window's hooks to the journey code's stored template setting and template table, so
 * that both sides work on one and the same choice.
 */
#include "ui/journey_template_hooks.h"

#include "formats/journey/journey_template.h"

namespace mirovan {

// The window's template setting is the one the journey writer reads.
JourneyTemplateHooks journeyTemplateHooks() {
    JourneyTemplateHooks hooks;
    hooks.read = [] { return readTemplateSetting().value_or(std::string()); };
    hooks.store = [](const std::string& path) { storeTemplateSetting(path); };
    hooks.clear = [] { clearTemplateSetting(); };
    hooks.formatTextFor = [](const std::string& extension) {
        // The flag is what parts the two lookups: false matches the extension's case here, true
        // ignores it for the label below.
        const TemplateEntry* entry = findTemplateEntry(extension, false);
        return entry ? entry->formatTextId : 0u;
    };
    hooks.kindLabelFor = [](const std::string& extension) {
        const TemplateEntry* entry = findTemplateEntry(extension, true);
        return std::string(entry ? entry->label : "");
    };
    return hooks;
}

}  // namespace mirovan

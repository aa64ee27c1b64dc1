// What the main window needs of the journey template setting: the stored path, storing and
// clearing it, and the template table's format text and kind label for a template extension.
// The window reads these through this seam only, so that it builds without the journey unit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace mirovan {

struct JourneyTemplateHooks {
    // The stored template path, "" when none is set.
    std::function<std::string()> read = [] { return std::string(); };
    std::function<void(const std::string& path)> store = [](const std::string&) {};
    std::function<void()> clear = [] {};
    // Format text id of the template table's first row whose extension equals `extension`
    // exactly (case-sensitive); 0 when none.
    std::function<uint32_t(const std::string& extension)> formatTextFor = [](const std::string&) { return 0u; };
    // Label of the first row whose extension equals `extension` without regard to case
    // ("Autoroute", "MapPoint", "Streets && Trips"); "" when none.
    std::function<std::string(const std::string& extension)> kindLabelFor = [](const std::string&) {
        return std::string();
    };
};

// The hooks the program runs with.
JourneyTemplateHooks journeyTemplateHooks();

}  // namespace mirovan

#include "formats/journey/journey_template.h"

#include <cstdlib>
#include <filesystem>

#include "core/file_names.h"
#include "core/profile.h"

namespace mirovan {
namespace {

constexpr std::string_view settingSection = "Software\\Mirovan";
constexpr std::string_view settingKey = "Template";

constexpr TemplateEntry templateRows[] = {
    {"axt", TextId::autorouteFilter, TextId::autorouteTemplateFilter, "Autoroute"},
    {"ptt", TextId::mappointFilter, TextId::mappointTemplateFilter, "MapPoint"},
    {"stt", TextId::streetsTripsFilter, TextId::streetsTripsTemplateFilter, "Streets && Trips"},
};

std::string configurationFolder() {
    const char* own = std::getenv("MIROVAN_CONFIG_DIR");
    if (own && *own) return own;
    if (const char* folders = std::getenv("XDG_CONFIG_DIRS")) {
        std::string_view list = folders;
        while (!list.empty()) {
            size_t colon = list.find(':');
            std::string_view folder = list.substr(0, colon);
            if (!folder.empty() && folder.front() == '/') return std::string(folder);
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
    }
    return "/etc/xdg";
}

// The initialisation file trims blanks around a value and ends it at a line break.
bool readsBackTheSame(const std::string& value) {
    if (value.find_first_of("\r\n") != std::string::npos) return false;
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    return value.empty() || (!isBlank(value.front()) && !isBlank(value.back()));
}

}  // namespace

std::string templateSettingsPath() { return configurationFolder() + "/mirovan/settings.ini"; }

std::optional<std::string> readTemplateSetting() {
    try {
        ProfileDocument settings;
        if (!settings.load(templateSettingsPath())) return std::nullopt;
        // Read whole: a path cut to the profile limit would name another file.
        std::optional<std::string> value = settings.value(settingSection, settingKey);
        if (!value || value->empty()) return std::nullopt;
        return value;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool storeTemplateSetting(const std::string& path) {
    if (!readsBackTheSame(path)) return false;
    try {
        const std::string settings = templateSettingsPath();
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(settings).parent_path(), error);
        return writeProfileString(settings, settingSection, settingKey, &path) == 0;
    } catch (const std::exception&) {
        return false;
    }
}

bool clearTemplateSetting() {
    try {
        const std::string settings = templateSettingsPath();
        std::error_code error;
        if (!std::filesystem::exists(settings, error)) return !error;
        return writeProfileString(settings, settingSection, settingKey, nullptr) == 0;
    } catch (const std::exception&) {
        return false;
    }
}

std::span<const TemplateEntry> templateTable() { return templateRows; }

const TemplateEntry* findTemplateEntry(std::string_view extension, bool ignoringCase) {
    for (const TemplateEntry& row : templateRows) {
        if (ignoringCase ? equalsIgnoringCase(row.extension, extension) : extension == row.extension) return &row;
    }
    return nullptr;
}

}  // namespace mirovan

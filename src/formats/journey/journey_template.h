// The templates a journey is written from: the embedded one (an empty AutoRoute journey of
// document version 12, generated at build time by resources/journey/make_journey_template.py),
// the template setting naming a template file instead, and the table of template kinds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/texts.h"

namespace mirovan {

// The embedded template: a complete compound file.
std::span<const uint8_t> embeddedJourneyTemplate();

// The initialisation file holding the setting: <folder>/mirovan/settings.ini, where the folder
// is $MIROVAN_CONFIG_DIR when set, else the first absolute entry of $XDG_CONFIG_DIRS, else
// /etc/xdg. Section "Software\Mirovan", key "Template".
std::string templateSettingsPath();

// The stored template path; nothing when the file, the key or a non-empty value is missing.
std::optional<std::string> readTemplateSetting();
// Stores the path, creating the file (and its mirovan folder) as needed. false when it cannot
// be written, or when the path would not read back the same (a line break, or a blank or tab
// at either end, which the file format trims).
bool storeTemplateSetting(const std::string& path);
// Removes the setting, so the embedded template is used again. false when the file exists and
// cannot be rewritten.
bool clearTemplateSetting();

// One kind of template file: its extension (no dot), the interface text naming the journey
// format it produces, the interface text of its file-dialog filter, and its label ("&&" shows
// as one ampersand).
struct TemplateEntry {
    const char* extension;
    TextId formatTextId;
    TextId filterTextId;
    const char* label;
};

// AutoRoute (axt), MapPoint (ptt), Streets & Trips (stt), in that order.
std::span<const TemplateEntry> templateTable();
// The first row whose extension equals `extension` (without regard to ASCII case when asked);
// null when none.
const TemplateEntry* findTemplateEntry(std::string_view extension, bool ignoringCase);

}  // namespace mirovan

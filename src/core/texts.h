// Interface texts (ids 101 to 164) in English and French, UTF-8, shared by the batch
// converter and the window. The language is chosen once at start-up.
#pragma once

#include <cstdint>
#include <string>

namespace mirovan {

enum class Language { English, French };

void setLanguage(Language language);
Language currentLanguage();

// The text of `id` in the current language; "" for an id the table lacks.
const char* text(uint32_t id);
const char* text(uint32_t id, Language language);
// The text with its one "%s" or "%d" filled in.
std::string textWith(uint32_t id, const std::string& argument);
std::string textWith(uint32_t id, long long argument);

// Program version shown in the title (text 118).
inline constexpr const char* programVersion = "1.55";

}  // namespace mirovan

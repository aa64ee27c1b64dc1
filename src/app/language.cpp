#include "app/language.h"

#include <cstdlib>
#include <string_view>

#include "core/texts.h"

namespace mirovan {

void chooseLanguage(const char* name) {
    if (name) {
        setLanguage(std::string_view(name) == "LANG_FRENCH" ? Language::French : Language::English);
        return;
    }
    const char* locale = nullptr;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    // "fr", "fr_FR.UTF-8", "fr_CA@euro": the language code is what comes before '_', '.' or '@'.
    std::string_view code = locale ? std::string_view(locale) : std::string_view();
    code = code.substr(0, code.find_first_of("_.@"));
    setLanguage(code == "fr" ? Language::French : Language::English);
}

void chooseLanguageFromArguments(std::vector<std::string>& arguments) {
    if (!arguments.empty() && arguments.front().rfind("LANG_", 0) == 0) {
        chooseLanguage(arguments.front().c_str());
        arguments.erase(arguments.begin());
    } else {
        chooseLanguage(nullptr);
    }
}

}  // namespace mirovan

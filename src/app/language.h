// Choosing the interface language: from a LANG_x argument, else from the user's locale.
#pragma once

#include <string>
#include <vector>

namespace mirovan {

// With a name: LANG_FRENCH gives French, anything else English. Without (null): the user's
// locale, the first non-empty of LC_ALL, LC_MESSAGES and LANG; a language code "fr" is French.
void chooseLanguage(const char* name);
// Takes a leading "LANG_..." argument off the list and chooses the language from it, or from
// the locale when there is none.
void chooseLanguageFromArguments(std::vector<std::string>& arguments);

}  // namespace mirovan

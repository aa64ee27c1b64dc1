// Splitting the command line, choosing the interface language, and the batch conversion
// that runs without a window.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace mirovan {

// The Windows form: splits a whole command line (program name first) into arguments. A
// double quote opens an argument that ends at the next quote, otherwise a blank ends it;
// each token is trimmed of blanks and quotes at both ends and empty ones are dropped.
int32_t parseCommandLine(std::string_view commandLine, std::vector<std::string>& arguments);
// The argv form used here: the same trimming and dropping on each argument after argv[0].
std::vector<std::string> argumentsFromArgv(int argc, const char* const* argv);

// With a name: LANG_FRENCH gives French, anything else English. Without (null): the user's
// locale, the first non-empty of LC_ALL, LC_MESSAGES and LANG; a language code "fr" is French.
void chooseLanguage(const char* name);
// Takes a leading "LANG_..." argument off the list and chooses the language from it, or from
// the locale when there is none.
void chooseLanguageFromArguments(std::vector<std::string>& arguments);

// Exit statuses of a batch run.
enum : int { batchConverted = 0, batchSomeFailed = 1, batchNothingDone = 2 };

// Converts every file matching `pattern` (wildcards * and ? in its last part, letters compared
// without regard to case, entries taken in name order) into the format named by `target`
// (an extension or a format key). `option` is the writer's option; empty gives the defaults
// of a fresh window. Messages go to `errors` as "mirovan: PATH: TEXT".
int runBatch(const std::string& pattern, const std::string& target, const std::string& option, std::ostream& errors);

// Entries of a folder whose names match a wildcard pattern, as full paths, sorted by name.
// `listingError`, when given, receives the failure to list the folder (none: cleared).
std::vector<std::string> matchingPaths(const std::string& pattern, std::error_code* listingError = nullptr);
bool wildcardMatches(std::string_view pattern, std::string_view name);

}  // namespace mirovan

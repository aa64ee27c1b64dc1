// Helpers on paths. Both '/' and '\' separate folders, so that Windows paths handed over in
// files or on the command line behave as they do on Linux paths.
#pragma once

#include <string>
#include <string_view>

namespace mirovan {

// The file name without folder and without the text from its last dot ("" without a dot).
std::string fileTitle(std::string_view path);
// The file title as a route name: the path's bytes as UTF-8 (a byte that starts no valid
// sequence becomes U+FFFD).
std::string routeNameFromPath(std::string_view path);
// The folder part with its closing separator; "" when there is none.
std::string folderOf(std::string_view path);
// The text after the last dot of the whole path (folders included); the whole path without one.
std::string extensionOf(std::string_view path);
// The path up to and including its last dot, then `extension`.
std::string changeExtension(std::string_view path, std::string_view extension);
// The path with "_N" before its extension (before the last dot of the whole path, else at its
// end): the names of a route's files when it is written in several (TomTom parts, --parts).
std::string numberedPath(const std::string& path, int number);
// The UTF-8 text as UTF-16.
std::u16string toWide(std::string_view text);

// ASCII letters compared without regard to case.
inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace mirovan

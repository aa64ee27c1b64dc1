// The batch conversion that runs without a window: every file matching a pattern, converted
// into one format beside the original.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace mirovan {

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

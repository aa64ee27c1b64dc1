// mirovan --info: what a user asks of a file before converting it, one block a file in the
// interface language, or one JSON object a line for scripts (--json; the fields are in the
// README).
#pragma once

#include <iosfwd>
#include <string>

namespace mirovan {

class Itinerary;

struct InfoRequest {
    std::string pattern;          // wildcards * and ? in its last part
    bool json = false;
    std::string elevationFolder;  // non-empty: heights filled from these tiles first
    bool elevationReplace = false;
};

// Describes every file matching the pattern on `out`; a file that cannot be read is said on
// `errors` as the batch says it (and, with json, as an object with "error"). The exit status
// as the batch's: 0 every file read, 1 some failed, 2 nothing matched.
int runInfo(const InfoRequest& request, std::ostream& out, std::ostream& errors);

// The block (or JSON object, one line) of one route read by the format of `formatRow`.
std::string describeRoute(const std::string& path, const Itinerary& itinerary, size_t formatRow, bool json);

}  // namespace mirovan

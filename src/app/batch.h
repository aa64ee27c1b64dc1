// The batch conversion that runs without a window: every file matching a pattern, converted
// into one format beside the original.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/format_registry.h"
#include "core/simplify.h"
#include "devices/devices.h"

namespace mirovan {

// Exit statuses of a batch run.
enum : int { batchConverted = 0, batchSomeFailed = 1, batchNothingDone = 2 };

struct BatchRequest {
    std::string pattern;  // wildcards * and ? in its last part
    std::string target;   // an extension or a format key
    std::string option;   // the writer's option as typed; empty: the defaults of a fresh window
    bool force = false;   // write targets that are sources of this call or that it already wrote
    bool quiet = false;   // say nothing of what a successful write gave up
    SimplifyLimits limits;  // both 0: the routes are written as read
    int32_t route = 0;      // N >= 1: part N of each route alone (--route N); 0: the whole route
    bool eachPart = false;  // each part to a file of its own, NAME_1.EXT ... (--parts)
    // Where the targets go: empty, beside each source; a folder (one that exists, or a path
    // ending in '/'), into it under the source's name; "-", to standard output; else, for one
    // source, that file.
    std::string output;
    std::string fromKey;     // the format of standard input (pattern "-"); empty: the readers decide
    // Non-null: each route goes onto this device as sendRouteToDevice sends it (fitted to
    // `limits` or the device's budget, flushed, each file said); `target` and `output` name
    // the device's format and folder.
    const Device* device = nullptr;
    // Non-empty: the folder of elevation tiles that gives every point without a height one
    // (every point with `elevationReplace`) before the route is simplified or written.
    std::string elevationFolder;
    bool elevationReplace = false;
    int inputDescriptor = 0;     // standard input
    int outputDescriptor = 1;    // standard output, written as the writer produces it
};

// The reading and the simplification the batch applies before writing; tests put fakes here.
struct BatchSteps {
    DispatchResult (*load)(const std::string& path, Itinerary& itinerary) = loadFile;
    SimplifyOutcome (*choose)(const Itinerary& itinerary, const SimplifyLimits& limits) = chooseWaypoints;
    int (*keep)(Itinerary& itinerary, const SimplifyOutcome& outcome) = keepWaypoints;
};

// Converts every file matching the pattern (letters compared without regard to case, entries taken
// in name order), or standard input for the pattern "-", into the target format, beside the
// original or where `output` says, simplifying each route first when limits are set. Messages go to
// `errors` as "mirovan: PATH: TEXT" in the interface language.
int runBatch(const BatchRequest& request, std::ostream& errors, const BatchSteps& steps = {});

// Entries of a folder whose names match a wildcard pattern, as full paths, sorted by name.
// `listingError`, when given, receives the failure to list the folder (none: cleared).
std::vector<std::string> matchingPaths(const std::string& pattern, std::error_code* listingError = nullptr);
bool wildcardMatches(std::string_view pattern, std::string_view name);

}  // namespace mirovan

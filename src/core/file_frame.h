// The frame every reader shares: the whole file read into memory, then handed to the format's
// parse of bytes. The parse knows nothing of paths; the frame names a route that got points
// but no name after the file title, and normalises.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/itinerary.h"

namespace mirovan {

// Reads a whole regular file with read(2). A mapping would die with SIGBUS when another
// program shortens the file while it is read; read(2) just returns fewer bytes. Refuses (false)
// what cannot be opened, what is not a regular file (a named pipe is refused at once, never
// waited on) and an empty file. `error`, when given, receives the system's error number of the
// failure (0 for an empty file or one that is not regular).
bool readWholeFile(const std::string& path, std::string& bytes, int* error = nullptr);

// A format's parse of a file's bytes into an empty itinerary: 0 accepts the file (even
// without waypoints); any other value refuses it, before adding anything where the extension
// is shared with other formats.
using ParseBytes = int32_t (*)(std::string_view bytes, Itinerary& itinerary);

// What the frame does to an accepted itinerary after the parse.
enum class AfterParse {
    normalise,          // normalise without dropping: first departure, last destination
    normaliseDropping,  // drop (0, 0) points first
    asParsed,           // the parse settled the points itself
};

// Whether the frame names a route that has points but no name after the file title.
enum class RouteNaming {
    afterFileTitle,
    asParsed,  // the format leaves such a route unnamed (PCX5)
};

// Reads the file, refuses what cannot be read (1), parses, names the route (see RouteNaming)
// and applies `after`. The result is the parse's.
int32_t readFileWith(const std::string& path, Itinerary& itinerary, ParseBytes parse,
                     AfterParse after = AfterParse::normalise, RouteNaming naming = RouteNaming::afterFileTitle);

// Why the last read was refused, where the reader knows it ("line 3, column 14: mismatched
// tag", "truncated record at byte 1,234", the system's reason); empty when it does not. A
// parse sets it before refusing; the dispatch takes it for its message. One per thread.
void setReadFailureReason(std::string reason);
std::string takeReadFailureReason();

}  // namespace mirovan

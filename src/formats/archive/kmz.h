// Google Earth KMZ (.kmz): a zip archive holding a KML document, with its icons and images
// beside it. Read: the archive (recognised by its signature, not its extension) is opened in
// memory, its KML document found by name and read as a KML file. Written: the KML document as
// doc.kml, the archive's only and so first entry, deflated.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/itinerary.h"

namespace mirovan {

// The entry holding the KML document: the root doc.kml, else the first root .kml, else the
// first .kml in a folder (names compared without regard to case); -1 when there is none.
int64_t kmlEntryOf(const std::vector<std::string>& names);

// The waypoints of the archive's KML document (see parseKml). Refuses what is not a zip
// archive, a damaged one and an entry it will not inflate; an archive without a KML document
// is accepted with no waypoints.
int32_t parseKmz(std::string_view bytes, Itinerary& itinerary);
// The KML document of writeKml (the same option), as the archive's doc.kml, dated now (see
// clock.h). Empty when memory runs out.
std::string kmzBytes(const Itinerary& itinerary, int32_t option);
// 0, or the system's error number (ENOMEM when the archive cannot be built).
int32_t writeKmz(const std::string& path, const Itinerary& itinerary, int32_t option);

}  // namespace mirovan

// GeoJSON (.geojson, .json; RFC 7946). Read: a FeatureCollection, a Feature or a bare geometry;
// every LineString (and each line of a MultiLineString) is a part of the route, in file order,
// named from its Feature's "name" (else "title"), the first such name the route's; a position's
// third element is its height, the times those of its Feature's
// "coordinateProperties"."times" (as togeojson writes them; else "coordTimes"), a list a line,
// lists of lists for a MultiLineString. Each Point names the route's point at its position
// (from "name", else "desc", "description", "cmt") and gives it its "type" as a course-point
// type; the Points at no point of the route are kept beside it, with their heights, "time" and
// "type". Without a line the Points are the route, in file order. Written: a LineString Feature
// a part, then a Point Feature per named waypoint and per waypoint beside the route,
// coordinates with 6 decimals, texts in UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/itinerary.h"
#include "formats/text/geojson_walk.h"

namespace mirovan {

// The largest document read: the parser's own bound on what it allocates.
inline constexpr size_t geoJsonByteLimit = geojson::byteLimit;

// Refuses (1, the parser's reason kept) what is not JSON: malformed text, invalid UTF-8,
// numbers out of range, nesting deeper than 1024 levels. JSON without a geometry is accepted
// with no waypoints. A name or comment longer than geojson::textLimit bytes of UTF-8 is cut
// there. Refused too, with the loader's reason, when the module of the walk cannot be loaded.
int32_t parseGeoJson(std::string_view bytes, Itinerary& itinerary);
// The same, of bytes followed by geoJsonRoom bytes that the parser may read (it reads past the
// end in blocks): the file frame reads a file with that room, so that it is parsed without a
// padded copy (the row's parseWithRoom).
inline constexpr size_t geoJsonRoom = geojson::walkPadding;
int32_t parseGeoJsonWithRoom(std::string_view bytes, Itinerary& itinerary);
std::string geoJsonText(const Itinerary& itinerary);
// 0, or the system's error number.
int32_t writeGeoJson(const std::string& path, const Itinerary& itinerary, int32_t option);

}  // namespace mirovan

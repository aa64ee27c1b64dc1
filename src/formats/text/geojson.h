// GeoJSON (.geojson, .json; RFC 7946). Read: a FeatureCollection, a Feature or a bare geometry;
// the first LineString (a MultiLineString's parts joined in order) is the route, named from its
// Feature's "name" (else "title"), and every Point names the route's point at its position
// (from "name", else "desc", "description", "cmt"); without a line the Points are the route, in
// file order. Written: one LineString Feature with the route's name, then a Point Feature per
// named waypoint, coordinates with 6 decimals, texts in UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/itinerary.h"

namespace mirovan {

// The largest document read: the parser's own bound on what it allocates.
inline constexpr size_t geoJsonByteLimit = size_t(256) << 20;

// Refuses (1, the parser's reason kept) what is not JSON: malformed text, invalid UTF-8,
// numbers out of range, nesting deeper than 1024 levels. JSON without a geometry is accepted
// with no waypoints.
int32_t parseGeoJson(std::string_view bytes, Itinerary& itinerary);
std::string geoJsonText(const Itinerary& itinerary);
// 0, or the system's error number.
int32_t writeGeoJson(const std::string& path, const Itinerary& itinerary, int32_t option);

}  // namespace mirovan

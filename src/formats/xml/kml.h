// Google Earth KML (.kml), 2.0 to 2.2 and the Google extensions alike: every Placemark whose first
// Point holds a longitude and a latitude is a waypoint named by the Placemark's name, the route
// name coming from the file title; a file without a Point gives the route drawn by its first
// LineString or recorded track (gx:Track, the tracks of a gx:MultiTrack joined in order, KML 2.3
// Track). Written as KML 2.0 in UTF-8: the route drawn as one line, then a folder with a Placemark
// per waypoint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/itinerary.h"
#include "formats/xml/sax_frame.h"

namespace mirovan {

// The waypoints of the file's bytes: the Placemarks whose first Point (also inside a
// MultiGeometry) holds two numbers, else the points of the first Placemark drawn as a
// LineString (also inside a MultiGeometry) or a Track with points, named after it.
int32_t parseKml(std::string_view bytes, Itinerary& itinerary);
// The same, for a document handed over in pieces (a KMZ entry as it inflates).
int32_t parseKmlPieces(const XmlPieceSource& produce, Itinerary& itinerary);
// The same, with the document handed to the parser `chunkSize` bytes at a time.
int32_t parseKmlInChunks(std::string_view bytes, Itinerary& itinerary, size_t chunkSize);
// option non-zero: names in the plain form of the character table (accents removed), else
// in its entity form. 0, or the system's error number.
int32_t writeKml(const std::string& path, const Itinerary& itinerary, int32_t option);
std::string kmlText(const Itinerary& itinerary, int32_t option);

}  // namespace mirovan

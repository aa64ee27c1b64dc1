// Journey documents (.axe, .axg, .ptm, .est): compound files whose top-level stream "Journey"
// holds the stops, with the document version in a property set. The stop layout:
//   header  0 .. 31 (not read), 32 longitude, 36 latitude (angle units), 40 name length n,
//           41 name (n bytes, Windows-1252), then FF FE FF m and the name again in UTF-16
//           (m code units); from version 14 the length is at 48 and the name at 49
//   trailer 76 bytes behind the UTF-16 name, repeating the position at 36 (lon) and 40 (lat)
// Angle units: a whole turn is 2^32 units. A flat journey file (no compound file) has "MASM"
// at 4, the count at 18, stops from 34 with 20-byte trailers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/itinerary.h"

namespace mirovan {

// U+0005 and the name of the journey property set {3E3A1D6E-D5AE-11D2-B6A6-00C04F72F340}.
inline constexpr const char* journeyPropertySetName = "\x05Olhud5yvVwudb10uAaq5ezn4Ac";
inline constexpr const char* journeyStreamName = "Journey";
// Document versions from this one on use the long stop header.
inline constexpr uint32_t longHeaderVersion = 14;
inline constexpr size_t journeyHeaderSize = 32;

// A journey document's bytes: a compound file, or else a flat journey file. 0 on success (also
// with no stops), 1 for a compound file without the two streams or a flat file without "MASM",
// or a negative compound-file result; the reason is set where it is known.
int32_t parseJourney(std::string_view bytes, Itinerary& itinerary);
// Sets the failure reason that a compound-file result of a journey document gives; for
// compoundNoSuchStream, `stream` names the missing stream. Other results set nothing.
void explainJourneyFailure(int32_t status, std::string_view stream);

// The document version in a property-set stream: the 32-bit integer of property 0x60002 in the
// first section; 0 when it is missing or of another type.
uint32_t journeyDocumentVersion(std::span<const uint8_t> propertySet);

// The stops of a "Journey" stream appended to the itinerary, up to the last whole record; the
// stream is kept as its source (tag: the version) when its count is not 0. Then normalised.
void readJourneyStream(std::span<const uint8_t> stream, uint32_t version, Itinerary& itinerary);
// The stops of a flat journey file. 0, or 1 without "MASM".
int32_t readFlatJourney(std::span<const uint8_t> file, Itinerary& itinerary);

// Degrees of a stored angle, rounded to the nearest float.
float degreesFromAngleUnits(int32_t units);

}  // namespace mirovan

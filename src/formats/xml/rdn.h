// IGN Rando (.rdn): a RANDONNEE of ETAPE stages, each a POSITION "latitude,longitude" and an
// optional DESCRIPTION_ETAPE; written in windows-1252, tab-indented, with CR LF line ends and
// the local date and time of writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "core/itinerary.h"

namespace mirovan {

// The stages of the file's bytes.
int32_t parseRdn(std::string_view bytes, Itinerary& itinerary);
// The same, with the document handed to the parser `chunkSize` bytes at a time.
int32_t parseRdnInChunks(std::string_view bytes, Itinerary& itinerary, size_t chunkSize);
// The option is not used.
int32_t writeRdn(const std::string& path, const Itinerary& itinerary, int32_t option);
// The document writeRdn writes, dated with the given local time.
std::string rdnText(const Itinerary& itinerary, const std::tm& localTime);

}  // namespace mirovan

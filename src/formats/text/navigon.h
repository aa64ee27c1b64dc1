// Navigon and Mio route (.rte): one point a line, fields ended by bars; field 6 is the name,
// fields 12 and 13 longitude and latitude. The reader checks nothing: it is the last of the
// rte readers and takes every file that is not empty. The writer writes positions only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/itinerary.h"

namespace mirovan {

// One line of the file (a ReadLine): the frame reads the file in pieces through it.
bool readNavigonLine(std::string_view line, bool terminated, Itinerary& itinerary);
// The file's bytes (Windows-1252, or UTF-8 which is converted) into an empty itinerary.
int32_t parseNavigon(std::string_view bytes, Itinerary& itinerary);
// The option is not used.
int32_t writeNavigon(const std::string& path, const Itinerary& itinerary, int32_t option);

std::string navigonText(const Itinerary& itinerary);

}  // namespace mirovan

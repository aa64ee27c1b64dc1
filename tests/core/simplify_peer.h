// Shapes to simplify and the comparison with gpsbabel's simplify filter, shared by the quality
// test and bench/simplify/compare.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/itinerary.h"

namespace mirovan::peer {

// A road recorded by a GPS: slowly changing heading, steps of about 5 m, a few metres of noise.
void makeRecordedRoad(Itinerary& route, int32_t n);
// An Archimedean spiral of `turns` turns and 20 km radius, from its centre outwards.
void makeSpiral(Itinerary& route, int32_t n, int32_t turns);
// A zig-zag of 400 m amplitude heading east, 40 points a period.
void makeZigZag(Itinerary& route, int32_t n);

// The route as a GPX track, six decimals as the writers use.
std::string trackDocument(const Itinerary& route);

// Runs `gpsbabel -i gpx -f input -x simplify,count=N,crosstrack -o gpx -F output` and maps the
// points it kept back to their indices in `route` (read from `input`). Empty on failure.
std::vector<int32_t> gpsbabelChoice(const Itinerary& route, const std::string& input, const std::string& output,
                                    int32_t count);

}  // namespace mirovan::peer

// Elevation tiles made by the tests: the bytes of an .hgt grid from a height at each node, and a
// tilted plane, which bilinear interpolation gives back exactly anywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace mirovan::test {

using Height = std::function<int(int row, int column)>;

// A grid of side x side big-endian 16-bit heights, rows from north to south.
inline std::string hgtBytes(int side, const Height& height) {
    std::string bytes(size_t(side) * size_t(side) * 2, '\0');
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const uint16_t v = uint16_t(int16_t(height(r, c)));
            bytes[2 * (size_t(r) * size_t(side) + size_t(c))] = char(v >> 8);
            bytes[2 * (size_t(r) * size_t(side) + size_t(c)) + 1] = char(v & 0xff);
        }
    return bytes;
}

// The plane's height at grid coordinates (column x, row y, from the north-west corner).
inline double plane(double x, double y) { return 100 + 2 * x + 3 * y; }
inline int planeAt(int row, int column) { return int(plane(column, row)); }

// The plane read back at a point of tile (south, west) with `side` nodes a row, from the float
// coordinates an itinerary keeps.
inline double planeAtPoint(int south, int west, int side, float longitude, float latitude) {
    const int n = side - 1;
    return plane((double(longitude) - west) * n, (south + 1 - double(latitude)) * n);
}

}  // namespace mirovan::test

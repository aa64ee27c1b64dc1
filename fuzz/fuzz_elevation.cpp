// Fuzz target for the elevation tiles read here: the first byte picks the path (a zipped
// tile's archive, or a grid filled from the bytes), the rest is the input; heights are then
// asked at points the input's last bytes place, on edges and corners too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "elevation/elevation_tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string grid;
    if (data[0] & 1) {
        std::string entry, detail;
        mirovan::TextId reason = mirovan::TextId::none;
        if (!mirovan::inflateHgtFromZip(input, grid, entry, reason, detail)) return 0;
    } else {
        // A 3-arc-second grid whose heights repeat the input (voids included).
        grid.assign(size_t(1201) * 1201 * 2, '\0');
        for (size_t i = 0; i < grid.size() && !input.empty(); ++i) grid[i] = input[i % input.size()];
    }
    mirovan::HgtGrid tile;
    tile.south = 45;
    tile.west = 6;
    tile.side = mirovan::hgtGridSide(grid.size());
    if (tile.side == 0) return 0;
    tile.bytes = reinterpret_cast<const unsigned char*>(grid.data());
    double sink = 0;
    for (size_t k = 0; k + 8 <= input.size() && k < 64 * 8; k += 8) {
        float longitude = 0, latitude = 0;
        std::memcpy(&longitude, input.data() + k, 4);
        std::memcpy(&latitude, input.data() + k + 4, 4);
        if (const auto height = tile.heightAt(longitude, latitude)) sink += *height;
    }
    for (const auto& [longitude, latitude] : {std::pair{6.0, 45.0}, {7.0, 46.0}, {6.5, 46.0}, {7.0, 45.5}})
        if (const auto height = tile.heightAt(longitude, latitude)) sink += *height;
    volatile double kept = sink;
    (void)kept;
    return 0;
}

// Heights from the elevation tiles a user keeps in a folder: SRTM and viewfinder `.hgt` tiles
// (read here, mapped read-only; `.hgt.zip` inflated once into memory), GeoTIFF tiles and VRT
// mosaics through GDAL (gdal_rasters.h, loaded on first use). A height is interpolated
// bilinearly between the four grid values around the point; where one of those that count is a
// void, or no tile covers the point, there is no height.
//
// The tiles are outside input: a file that is no tile (a size that is neither grid, a name that
// is no tile's, another projection, a damaged header, a zip without an .hgt) is skipped with its
// reason, and the other tiles serve.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/texts.h"

namespace mirovan {

class Itinerary;

// One file that was not taken, and why: the text `reason` with `detail` in its "%s".
struct TileProblem {
    std::string path;
    TextId reason = TextId::none;
    std::string detail;
};

// The south-west corner of the tile a name like "N45E006.hgt" (any letter case; "S" and "W"
// negative) names, from the name's first seven characters followed by ".hgt"; false for any
// other name.
bool hgtTileCorner(std::string_view fileName, int& south, int& west);

// The side of an .hgt grid of `byteCount` bytes: 1201 or 3601, else 0.
int hgtGridSide(uint64_t byteCount);

// A height grid of one degree, rows from north to south, big-endian 16-bit heights (-32768 a
// void), over bytes it does not own.
struct HgtGrid {
    int south = 0, west = 0;
    int side = 0;  // 1201 or 3601
    const unsigned char* bytes = nullptr;
    // The bilinear height at a point of the tile's degree (edges included); none on a void.
    std::optional<double> heightAt(double longitude, double latitude) const;
};

// The .hgt inside a zip archive's bytes: the first entry whose name ends in ".hgt"; false with
// the problem's reason when there is none, it is damaged or its size is neither grid.
bool inflateHgtFromZip(std::string_view archive, std::string& grid, std::string& entryName, TextId& reason,
                       std::string& detail);

class ElevationTiles {
public:
    ElevationTiles();
    ~ElevationTiles();
    ElevationTiles(ElevationTiles&&) noexcept;
    ElevationTiles& operator=(ElevationTiles&&) noexcept;

    // Opens every tile of the folder (.hgt, .hgt.zip and .zip, .tif, .tiff and .vrt, without
    // regard to case; other files are not looked at), in name order; each file not taken is
    // one problem. False when the folder cannot be listed (`listingError` then says why).
    bool open(const std::string& folder, std::vector<TileProblem>& problems, std::string& listingError);
    // Adds one file as open does for each of the folder's; false with its problem.
    bool addFile(const std::string& path, std::vector<TileProblem>& problems);
    size_t tileCount() const;
    // The height at a point, from the first tile in name order that has one there (.hgt tiles
    // before GDAL's).
    std::optional<double> heightAt(double longitude, double latitude);

private:
    struct Tiles;
    std::unique_ptr<Tiles> tiles_;
};

struct HeightFill {
    int64_t filled = 0;   // waypoints given a height
    int64_t outside = 0;  // waypoints asked for that no tile answered (they keep what they had)
};

// Gives every waypoint of the route (and those beside it) without a height the tiles' height;
// with `replace`, every waypoint, the file's heights replaced. A waypoint no tile answers keeps
// what it had and is counted as outside.
HeightFill fillHeights(Itinerary& itinerary, ElevationTiles& tiles, bool replace);

}  // namespace mirovan

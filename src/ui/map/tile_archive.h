// The tiles of an offline map file, read as stored bytes: an MBTiles archive (an SQLite
// database with the tables `metadata(name, value)` and `tiles(zoom_level, tile_column,
// tile_row, tile_data)`, rows in TMS order: row = 2^zoom - 1 - y) or a folder of tiles
// `Z/X/Y.png` (XYZ order, as tile servers name them). Both are outside input: the archive is
// opened read-only (`file:PATH?mode=ro`) and never written, with SQLite's defensive settings
// (no triggers, no untrusted schema functions, a bound on the work a query may do), and every
// value of the metadata is checked before it is used. No Qt: the tiles' pictures are decoded
// by the layer (map_file_layer.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mirovan::map {

// Why a map file is refused (none: it opened).
enum class MapFileProblem {
    none,
    unreadable,     // missing, a folder without tiles, no permission: the system's reason
    notArchive,     // not an SQLite database
    notMbtiles,     // a database without the MBTiles tables
    damaged,        // SQLite reports the file damaged, or a query failed on it
    vectorTiles,    // format pbf: vector tiles, which are not drawn here
    unknownFormat,  // a format other than png, jpg or webp
    badMetadata,    // minzoom, maxzoom or bounds that are not numbers in their range
    noTiles,        // no tile at all
    undecodable,    // the first tile is no picture of the format (found by the layer)
};

// What the metadata says of the map, checked; zooms are 0 .. largestArchiveZoom.
inline constexpr int largestArchiveZoom = 24;
// A stored tile longer than this is skipped: no raster tile of 256 or 512 pixels comes near.
inline constexpr int64_t largestTileBytes = int64_t(8) << 20;

struct MapFileInfo {
    std::string name;         // the metadata's name, else the file's name
    std::string format;       // png, jpg or webp; empty when the metadata gives none
    std::string attribution;  // as stored (MBTiles gives HTML)
    int minZoom = 0;
    int maxZoom = 0;
    bool hasBounds = false;
    double west = -180, south = -85.0511, east = 180, north = 85.0511;
};

class TileSource {
public:
    virtual ~TileSource() = default;
    const MapFileInfo& info() const { return info_; }
    // The stored bytes of tile (z, x, y) in XYZ order; nullopt when the file holds none (or
    // one too large, or a read failed).
    virtual std::optional<std::string> tile(int z, int x, int y) const = 0;
    // Any one tile, to check that the file's tiles decode (the lowest zoom's first).
    virtual std::optional<std::string> firstTile() const = 0;

protected:
    MapFileInfo info_;
};

struct OpenedMapFile {
    std::unique_ptr<TileSource> source;  // null when refused
    MapFileProblem problem = MapFileProblem::none;
    std::string detail;  // SQLite's or the system's words for damaged and unreadable
};

// Opens `path`: a folder as a tile folder, anything else as an MBTiles archive.
OpenedMapFile openMapFile(const std::string& path);
// An MBTiles archive held in memory (SQLite's deserialisation, read-only): the fuzz target's
// way in, through the same checks as a file.
OpenedMapFile openMapArchiveBytes(std::string_view bytes, const std::string& name);

// The TMS row of XYZ row `y` at `zoom`, and back (the same formula).
inline int flippedRow(int zoom, int y) { return int((int64_t(1) << zoom) - 1 - y); }

}  // namespace mirovan::map

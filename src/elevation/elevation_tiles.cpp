#include "elevation/elevation_tiles.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <utility>

#include "core/file_frame.h"
#include "core/itinerary.h"
#include "elevation/gdal_rasters.h"
#include "formats/archive/zip_archive.h"

namespace mirovan {
namespace {

constexpr int16_t hgtVoid = -32768;
constexpr uint64_t largestHgtBytes = uint64_t(3601) * 3601 * 2;

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool endsWithIgnoringCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    text.remove_prefix(text.size() - ending.size());
    return std::equal(text.begin(), text.end(), ending.begin(), [](char a, char b) { return lowerAscii(a) == b; });
}

std::string_view fileNameOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool readDigits(std::string_view text, int& value) {
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return !text.empty();
}

// A file's bytes mapped read-only, unmapped with the object.
class Mapping {
public:
    Mapping() = default;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() {
        if (address_) ::munmap(address_, size_);
    }
    // 0, or the error number.
    int map(const std::string& path, uint64_t& size) {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) return errno;
        struct stat status {};
        int error = ::fstat(descriptor, &status) == 0 ? 0 : errno;
        size = error ? 0 : uint64_t(status.st_size);
        if (!error && hgtGridSide(size) != 0) {
            void* address = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, descriptor, 0);
            // No read-ahead asked for: a folder may hold a continent's tiles, of which a route
            // touches a few pages.
            if (address == MAP_FAILED) error = errno;
            else {
                address_ = address;
                size_ = size_t(size);
            }
        }
        ::close(descriptor);
        return error;
    }
    const unsigned char* bytes() const { return static_cast<const unsigned char*>(address_); }

private:
    void* address_ = nullptr;
    size_t size_ = 0;
};

struct HgtTile {
    HgtGrid grid;
    Mapping mapping;    // the .hgt file's bytes, or
    std::string owned;  // those inflated from its zip
};

constexpr int cornerIndex(int south, int west) { return (south + 90) * 360 + (west + 180); }
constexpr bool cornerInRange(int south, int west) { return south >= -90 && south < 90 && west >= -180 && west < 180; }

}  // namespace

bool hgtTileCorner(std::string_view fileName, int& south, int& west) {
    if (fileName.size() != 11 || !endsWithIgnoringCase(fileName, ".hgt")) return false;
    const char ns = lowerAscii(fileName[0]), ew = lowerAscii(fileName[3]);
    int latitude = 0, longitude = 0;
    if ((ns != 'n' && ns != 's') || (ew != 'e' && ew != 'w') || !readDigits(fileName.substr(1, 2), latitude) ||
        !readDigits(fileName.substr(4, 3), longitude))
        return false;
    south = ns == 'n' ? latitude : -latitude;
    west = ew == 'e' ? longitude : -longitude;
    return cornerInRange(south, west);
}

int hgtGridSide(uint64_t byteCount) {
    if (byteCount == uint64_t(1201) * 1201 * 2) return 1201;
    if (byteCount == largestHgtBytes) return 3601;
    return 0;
}

std::optional<double> HgtGrid::heightAt(double longitude, double latitude) const {
    const int n = side - 1;
    const double x = (longitude - west) * n;
    const double y = (south + 1 - latitude) * n;
    if (!(x >= 0 && x <= n && y >= 0 && y <= n) || !bytes) return std::nullopt;
    const int column = std::min(int(x), n - 1);
    const int row = std::min(int(y), n - 1);
    const double fx = x - column, fy = y - row;
    const double weights[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    const size_t at[4] = {size_t(row) * size_t(side) + size_t(column), size_t(row) * size_t(side) + size_t(column) + 1,
                          size_t(row + 1) * size_t(side) + size_t(column),
                          size_t(row + 1) * size_t(side) + size_t(column) + 1};
    double sum = 0;
    for (int k = 0; k < 4; ++k) {
        if (weights[k] == 0) continue;  // a corner the point does not lean on may be a void
        const unsigned char* value = bytes + 2 * at[k];
        const int16_t height = int16_t(uint16_t(value[0] << 8 | value[1]));
        if (height == hgtVoid) return std::nullopt;
        sum += weights[k] * height;
    }
    return sum;
}

bool inflateHgtFromZip(std::string_view archive, std::string& grid, std::string& entryName, TextId& reason,
                       std::string& detail) {
    grid.clear();
    bool found = false;
    bool tooLarge = false;
    const ZipEntryChoice choose = [&](const std::vector<std::string>& names) -> int64_t {
        for (size_t i = 0; i < names.size(); ++i)
            if (endsWithIgnoringCase(names[i], ".hgt")) {
                entryName = std::string(fileNameOf(names[i]));
                return int64_t(i);
            }
        return -1;
    };
    int32_t status = 1;
    try {
        status = readZipEntry(
            archive, choose,
            [&](const ZipEntryPieces& pieces) {
                return pieces([&](std::string_view piece) {
                    if (grid.size() + piece.size() > largestHgtBytes) {
                        tooLarge = true;
                        return false;
                    }
                    grid.append(piece);
                    return true;
                });
            },
            found);
    } catch (const std::bad_alloc&) {
        reason = TextId::tileUnreadable;
        detail = std::strerror(ENOMEM);
        return false;
    }
    const std::string why = takeFailureReason();
    if (!found && status == 0) {
        reason = TextId::tileZipWithoutHgt;
        return false;
    }
    if (tooLarge || (status == 0 && hgtGridSide(grid.size()) == 0)) {
        reason = TextId::tileWrongSize;
        detail = tooLarge ? std::string("> ") + std::to_string(largestHgtBytes) : std::to_string(grid.size());
        return false;
    }
    if (status != 0) {
        reason = TextId::tileZipDamaged;
        detail = why;
        return false;
    }
    return true;
}

struct ElevationTiles::Tiles {
    std::vector<std::unique_ptr<HgtTile>> hgt;
    std::vector<int32_t> byCorner = std::vector<int32_t>(size_t(180 * 360), -1);
    std::vector<std::unique_ptr<GdalRaster>> rasters;

    const HgtTile* tileAt(int south, int west) const {
        if (!cornerInRange(south, west)) return nullptr;
        const int32_t index = byCorner[size_t(cornerIndex(south, west))];
        return index < 0 ? nullptr : hgt[size_t(index)].get();
    }

    bool addHgt(std::unique_ptr<HgtTile> tile, const std::string& path, std::vector<TileProblem>& problems) {
        int32_t& slot = byCorner[size_t(cornerIndex(tile->grid.south, tile->grid.west))];
        if (slot >= 0) {
            problems.push_back({path, TextId::tileSameDegree, {}});
            return false;
        }
        slot = int32_t(hgt.size());
        hgt.push_back(std::move(tile));
        return true;
    }
};

ElevationTiles::ElevationTiles() : tiles_(std::make_unique<Tiles>()) {}
ElevationTiles::~ElevationTiles() = default;
ElevationTiles::ElevationTiles(ElevationTiles&&) noexcept = default;
ElevationTiles& ElevationTiles::operator=(ElevationTiles&&) noexcept = default;

size_t ElevationTiles::tileCount() const { return tiles_->hgt.size() + tiles_->rasters.size(); }

namespace {

bool isTileFile(std::string_view name) {
    for (const char* ending : {".hgt", ".zip", ".tif", ".tiff", ".vrt"})
        if (endsWithIgnoringCase(name, ending)) return true;
    return false;
}

// A mosaic that names a network or virtual file system, or carries code for its pixels, would
// make the tiles' folder reach beyond itself: such a VRT is not handed to GDAL.
bool mosaicReachesOut(std::string_view text) {
    for (const char* mark : {"/vsi", "://", "PixelFunctionCode", "PixelFunctionLanguage"})
        if (text.find(mark) != std::string_view::npos) return true;
    return false;
}

}  // namespace

bool ElevationTiles::addFile(const std::string& path, std::vector<TileProblem>& problems) {
    const std::string_view name = fileNameOf(path);
    // The whole file, or false after its problem.
    auto readWhole = [&](std::string& bytes) {
        int error = 0;
        if (readWholeFile(path, bytes, &error)) return true;
        problems.push_back({path, TextId::tileUnreadable, std::strerror(error)});
        return false;
    };
    try {
        if (endsWithIgnoringCase(name, ".hgt")) {
            auto tile = std::make_unique<HgtTile>();
            if (!hgtTileCorner(name, tile->grid.south, tile->grid.west)) {
                problems.push_back({path, TextId::tileNameNotATile, {}});
                return false;
            }
            uint64_t size = 0;
            if (const int error = tile->mapping.map(path, size)) {
                problems.push_back({path, TextId::tileUnreadable, std::strerror(error)});
                return false;
            }
            tile->grid.side = hgtGridSide(size);
            if (tile->grid.side == 0) {
                problems.push_back({path, TextId::tileWrongSize, std::to_string(size)});
                return false;
            }
            tile->grid.bytes = tile->mapping.bytes();
            return tiles_->addHgt(std::move(tile), path, problems);
        }
        if (endsWithIgnoringCase(name, ".zip")) {
            std::string archive;
            if (!readWhole(archive)) return false;
            auto tile = std::make_unique<HgtTile>();
            std::string entryName, detail;
            TextId reason = TextId::none;
            if (!inflateHgtFromZip(archive, tile->owned, entryName, reason, detail)) {
                problems.push_back({path, reason, detail});
                return false;
            }
            // The entry's name, else the archive's without ".zip" (N45E006.hgt.zip).
            if (!hgtTileCorner(entryName, tile->grid.south, tile->grid.west) &&
                !hgtTileCorner(name.substr(0, name.size() - 4), tile->grid.south, tile->grid.west)) {
                problems.push_back({path, TextId::tileNameNotATile, {}});
                return false;
            }
            tile->grid.side = hgtGridSide(tile->owned.size());
            tile->grid.bytes = reinterpret_cast<const unsigned char*>(tile->owned.data());
            return tiles_->addHgt(std::move(tile), path, problems);
        }
        if (endsWithIgnoringCase(name, ".vrt")) {
            std::string text;
            if (!readWhole(text)) return false;
            if (mosaicReachesOut(text)) {
                problems.push_back({path, TextId::tileMosaicReachesOut, {}});
                return false;
            }
        }
        TextId reason = TextId::none;
        std::string detail;
        std::unique_ptr<GdalRaster> raster = openGdalRaster(path, reason, detail);
        if (!raster) {
            problems.push_back({path, reason, detail});
            return false;
        }
        tiles_->rasters.push_back(std::move(raster));
        return true;
    } catch (const std::bad_alloc&) {
        problems.push_back({path, TextId::tileUnreadable, std::strerror(ENOMEM)});
        return false;
    }
}

bool ElevationTiles::open(const std::string& folder, std::vector<TileProblem>& problems, std::string& listingError) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::error_code statusError;
        std::string name = entries->path().filename().string();
        if (isTileFile(name) && entries->is_regular_file(statusError)) names.push_back(std::move(name));
    }
    if (error) {
        listingError = error.message();
        return false;
    }
    std::sort(names.begin(), names.end());
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (const std::string& name : names) addFile(prefix + name, problems);
    return true;
}

std::optional<double> ElevationTiles::heightAt(double longitude, double latitude) {
    if (!std::isfinite(longitude) || !std::isfinite(latitude)) return std::nullopt;
    if (!tiles_->hgt.empty() && std::fabs(latitude) <= 90 && std::fabs(longitude) <= 180) {
        const int south = int(std::floor(latitude)), west = int(std::floor(longitude));
        // A point on a tile's south or west edge lies on the neighbour's edge too.
        const bool onSouth = latitude == south, onWest = longitude == west;
        const std::pair<int, int> corners[4] = {{south, west}, {south - 1, west}, {south, west - 1}, {south - 1, west - 1}};
        for (int k = 0; k < 4; ++k) {
            if ((k == 1 && !onSouth) || (k == 2 && !onWest) || (k == 3 && !(onSouth && onWest))) continue;
            if (const HgtTile* tile = tiles_->tileAt(corners[k].first, corners[k].second))
                if (const std::optional<double> height = tile->grid.heightAt(longitude, latitude)) return height;
        }
    }
    try {
        for (const std::unique_ptr<GdalRaster>& raster : tiles_->rasters)
            if (const std::optional<double> height = raster->heightAt(longitude, latitude)) return height;
    } catch (const std::bad_alloc&) {
        // A block that could not be kept: no height from the rasters at this point.
    }
    return std::nullopt;
}

HeightFill fillHeights(Itinerary& itinerary, ElevationTiles& tiles, bool replace) {
    HeightFill fill;
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        if (!replace && itinerary.heightAt(i)) continue;
        const std::optional<double> height = tiles.heightAt(itinerary.longitudeAt(i), itinerary.latitudeAt(i));
        if (height && itinerary.setHeight(i, *height)) ++fill.filled;
        else ++fill.outside;
    }
    // The waypoints beside the route are values of their own, which nothing edits in place:
    // the list is given back whole when a height changed.
    std::vector<Waypoint> side;
    try {
        side = itinerary.sideWaypoints();
    } catch (const std::bad_alloc&) {
        fill.outside += itinerary.sideWaypointCount();
        return fill;
    }
    int64_t sideFilled = 0;
    for (Waypoint& w : side) {
        if (!replace && w.height) continue;
        const std::optional<double> height = tiles.heightAt(w.longitude, w.latitude);
        if (!height) {
            ++fill.outside;
            continue;
        }
        w.height = *height;
        ++sideFilled;
    }
    if (sideFilled > 0) {
        itinerary.clearSideWaypoints();
        for (Waypoint& w : side) itinerary.addSideWaypoint(std::move(w));
        fill.filled += sideFilled;
    }
    return fill;
}

}  // namespace mirovan

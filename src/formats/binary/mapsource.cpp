#include "formats/binary/mapsource.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/code_page.h"
#include "core/file_names.h"
#include "core/mapped_file.h"
#include "formats/binary/byte_cursor.h"

namespace mirovan {
namespace {

constexpr char routesSignature[6] = {'M', 's', 'R', 'c', 'f', '\0'};
constexpr char waypointsSignature[6] = {'M', 's', 'R', 'c', 'd', '\0'};
constexpr size_t signatureSize = 6;
constexpr size_t altitudeSize = 8;  // a double behind a set altitude flag

// Semicircles: 2^31 units for 180 degrees.
float semicirclesToDegrees(int32_t value) { return float(double(value) * 180.0 * 0x1p-31); }

// A position as stored: two 32-bit semicircle values and the altitude flag. Two positions are
// the same point when these nine bytes are equal; the altitude itself is not compared.
struct Position {
    int32_t latitude = 0;
    int32_t longitude = 0;
    uint8_t altitudeFlag = 0;
    bool operator==(const Position&) const = default;
};

struct PositionHash {
    size_t operator()(const Position& p) const {
        uint64_t bits = uint64_t(uint32_t(p.latitude)) << 32 | uint32_t(p.longitude);
        bits ^= uint64_t(p.altitudeFlag) * 0x9E3779B97F4A7C15ull;
        return std::hash<uint64_t>{}(bits * 0xBF58476D1CE4E5B9ull);
    }
};

// Latitude, longitude, flag, then the altitude when the flag is set.
bool readPosition(ByteCursor& cursor, Position& position) {
    cursor.i32le(position.latitude);
    cursor.i32le(position.longitude);
    cursor.u8(position.altitudeFlag);
    if (cursor.ok() && position.altitudeFlag != 0) cursor.skip(altitudeSize);
    return cursor.ok();
}

struct NotedWaypoint {
    Position position;
    std::string comment;
};

struct MapSourceRead {
    int version = 1;  // of the file's layout, from its "D" record
    std::vector<NotedWaypoint> waypoints;
    std::vector<Position> routePoints;
    std::string routeName;
    bool hasRouteName = false;
};

// Texts are Windows-1252 up to version 2, UTF-8 from version 3.
std::string textOfVersion(std::string_view bytes, int version) {
    return version >= 3 ? utf8ToCp1252(bytes) : std::string(bytes);
}

// Behind the name: a 32-bit class, a zero-terminated country code, 22 bytes, the position,
// then the comment.
void readWaypoint(ByteCursor cursor, MapSourceRead& read) {
    std::string_view name, country, comment;
    NotedWaypoint waypoint;
    cursor.bytesz(name);
    cursor.skip(4);  // class
    cursor.bytesz(country);
    cursor.skip(22);
    if (!readPosition(cursor, waypoint.position)) return;
    // A comment that runs to the end of the record ends there.
    if (!cursor.bytesz(comment)) comment = std::string_view(reinterpret_cast<const char*>(cursor.here()), cursor.remaining());
    waypoint.comment = textOfVersion(comment, read.version);
    read.waypoints.push_back(std::move(waypoint));
}

// A route point of a route record: its waypoint's name, class, country and 22 bytes, a block
// of aviation data, 18 bytes, then the points of the road to the next route point, optional
// bounds of that road and a version-dependent tail. The road's points are collected.
bool readRoutePoint(ByteCursor& cursor, MapSourceRead& read, std::optional<Position>& last) {
    std::string_view name, country;
    uint8_t aviation = 0;
    uint32_t count = 0;
    cursor.bytesz(name);
    cursor.skip(4);  // class
    cursor.bytesz(country);
    cursor.skip(22);
    cursor.u8(aviation);
    if (cursor.ok() && aviation != 0) cursor.skip(read.version >= 3 ? 16 : 8);
    cursor.skip(18);
    cursor.u32le(count);
    // Each point takes nine bytes at least: a count beyond the record ends at its end.
    for (uint32_t i = 0; i < count && cursor.ok(); ++i) {
        Position point;
        if (!readPosition(cursor, point)) break;
        if (last && *last == point) continue;
        read.routePoints.push_back(point);
        last = point;
    }
    uint8_t noBounds = 1;
    cursor.u8(noBounds);
    if (cursor.ok() && noBounds == 0) {
        Position corner;
        readPosition(cursor, corner);
        readPosition(cursor, corner);
    }
    if (read.version >= 2) cursor.skip(read.version >= 3 ? 10 : 8);
    return cursor.ok();
}

// The route's name, a display byte, a byte that is 0 when the route's bounds follow, the
// bounds (two positions), the count of route points and the route points.
void readRoute(ByteCursor cursor, MapSourceRead& read) {
    std::string_view name;
    if (!cursor.bytesz(name)) return;
    read.routeName = textOfVersion(name, read.version);
    read.hasRouteName = true;
    uint8_t display = 0, noBounds = 1;
    uint32_t count = 0;
    cursor.u8(display);
    cursor.u8(noBounds);
    if (cursor.ok() && noBounds == 0) {
        Position corner;
        readPosition(cursor, corner);
        readPosition(cursor, corner);
    }
    cursor.u32le(count);
    // The first point of a route is always taken, even where it is a corner of the bounds.
    std::optional<Position> last;
    for (uint32_t i = 0; i < count && cursor.ok(); ++i)
        if (!readRoutePoint(cursor, read, last)) break;
}

// Walks the records up to the last one that the data holds whole.
void walkRecords(ByteCursor cursor, bool withRoutes, MapSourceRead& read) {
    while (!cursor.atEnd()) {
        uint32_t length = 0;
        uint8_t type = 0;
        ByteCursor data;
        if (!cursor.u32le(length) || !cursor.u8(type) || !cursor.take(length, data)) return;
        switch (type) {
            case 'A': {
                // Behind the record, outside it, the name of the program that wrote the file.
                std::string_view creator;
                if (!cursor.bytesz(creator)) return;
                break;
            }
            case 'D': {
                uint8_t letter = 0;
                // 'k' is version 1, 'l' version 2, 'm' version 3.
                if (data.u8(letter)) read.version = letter <= 'k' ? 1 : letter >= 'm' ? 3 : 2;
                break;
            }
            case 'W':
                readWaypoint(data, read);
                break;
            case 'R':
                if (withRoutes) readRoute(data, read);
                break;
            default:
                break;
        }
    }
}

bool appendWaypoint(Itinerary& itinerary, const Position& position, std::string_view comment) {
    const int32_t index = itinerary.append();
    if (index < 0) return false;
    itinerary.setLatitude(index, semicirclesToDegrees(position.latitude));
    itinerary.setLongitude(index, semicirclesToDegrees(position.longitude));
    return itinerary.setComment(index, comment.data(), comment.size()) == 1;
}

// The waypoints the routes pass, in route order; every route point when the file has no
// waypoints, every waypoint when it has no route.
bool buildItinerary(const MapSourceRead& read, Itinerary& itinerary) {
    if (read.waypoints.empty()) {
        for (const Position& point : read.routePoints)
            if (!appendWaypoint(itinerary, point, {})) return false;
        return true;
    }
    if (read.routePoints.empty()) {
        for (const NotedWaypoint& waypoint : read.waypoints)
            if (!appendWaypoint(itinerary, waypoint.position, waypoint.comment)) return false;
        return true;
    }
    // The first waypoint in file order at each position.
    std::unordered_map<Position, size_t, PositionHash> firstAt;
    firstAt.reserve(read.waypoints.size());
    for (size_t i = 0; i < read.waypoints.size(); ++i) firstAt.try_emplace(read.waypoints[i].position, i);
    for (const Position& point : read.routePoints) {
        auto found = firstAt.find(point);
        if (found == firstAt.end()) continue;
        const NotedWaypoint& waypoint = read.waypoints[found->second];
        if (!appendWaypoint(itinerary, waypoint.position, waypoint.comment)) return false;
    }
    return true;
}

// Tells a file that cannot be opened from one that opens but cannot be mapped (empty files,
// folders).
int32_t refusalOf(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a named pipe must not block
    if (descriptor < 0) return mapSourceCannotOpen;
    ::close(descriptor);
    return mapSourceCannotMap;
}

}  // namespace

int32_t readMapSource(const std::string& path, Itinerary& itinerary) {
    MappedFile file;
    if (!file.open(path)) return refusalOf(path);
    if (file.size() < signatureSize) return mapSourceNotRecognised;
    const bool withRoutes = std::memcmp(file.data(), routesSignature, signatureSize) == 0;
    if (!withRoutes && std::memcmp(file.data(), waypointsSignature, signatureSize) != 0) return mapSourceNotRecognised;

    try {
        MapSourceRead read;
        ByteCursor cursor(file.bytes(), file.size());
        cursor.skip(signatureSize);
        walkRecords(cursor, withRoutes, read);
        if (read.hasRouteName) itinerary.setName(read.routeName);
        if (!buildItinerary(read, itinerary)) {
            itinerary.clear();
            return mapSourceOutOfMemory;
        }
    } catch (const std::bad_alloc&) {
        itinerary.clear();
        return mapSourceOutOfMemory;
    }
    if (!itinerary.isEmpty() && itinerary.nameLength() == 0) itinerary.setName(fileTitleCopy(path));
    itinerary.normalise(false);
    return 0;
}

}  // namespace mirovan

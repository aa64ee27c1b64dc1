#include "formats/binary/mapsource.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/code_page.h"
#include "core/file_frame.h"
#include "core/texts.h"
#include "core/byte_cursor.h"

namespace mirovan {
namespace {

constexpr std::string_view routesSignature{"MsRcf\0", 6};     // gdb
constexpr std::string_view waypointsSignature{"MsRcd\0", 6};  // mps
constexpr size_t altitudeSize = 8;  // a double

// Semicircles: 2^31 units for 180 degrees.
float semicirclesToDegrees(int32_t value) { return float(double(value) * 180.0 * 0x1p-31); }

// A position as stored: two 32-bit semicircle values and the altitude flag (the altitude
// itself is never compared). Its place is the two values alone.
struct Position {
    int32_t latitude = 0;
    int32_t longitude = 0;
    uint8_t altitudeFlag = 0;
    uint64_t place() const { return uint64_t(uint32_t(latitude)) << 32 | uint32_t(longitude); }
};

// Latitude, longitude and flag.
void readCoordinates(ByteCursor& cursor, Position& position) {
    cursor.i32le(position.latitude);
    cursor.i32le(position.longitude);
    cursor.u8(position.altitudeFlag);
}

// The coordinates, then the altitude when the flag is set (the gdb form).
bool readPosition(ByteCursor& cursor, Position& position) {
    readCoordinates(cursor, position);
    if (cursor.ok() && position.altitudeFlag != 0) cursor.skip(altitudeSize);
    return cursor.ok();
}

struct NotedWaypoint {
    Position position;
    std::string comment;
};

struct MapSourceRead {
    bool waypointFile = false;  // mps: no routes, a layout of its own
    int version = 1;            // of a gdb's layout (1 to 3), from its "D" record
    size_t mpsGap = 22;         // bytes between the country code and the position in an mps
    std::vector<NotedWaypoint> waypoints;
    std::vector<Position> routePoints;
    std::string routeName;
    bool hasRouteName = false;
    std::optional<size_t> firstDamage;  // offset of the first record that did not make sense
};

// Texts are Windows-1252 in mps files and in gdb files up to version 2, UTF-8 from version 3.
std::string textOf(std::string_view bytes, const MapSourceRead& read) {
    return !read.waypointFile && read.version >= 3 ? toValidUtf8(bytes) : cp1252ToUtf8(bytes);
}

// The name, a 32-bit class, a zero-terminated country code, a gap, then the position and the
// comment. In a gdb the gap is 22 bytes and an altitude follows a set flag; in an mps the gap
// depends on its layout and 8 altitude bytes always follow the flag.
bool readWaypoint(ByteCursor cursor, MapSourceRead& read) {
    std::string_view name, country, comment;
    NotedWaypoint waypoint;
    cursor.bytesz(name);
    cursor.skip(4);  // class
    cursor.bytesz(country);
    if (read.waypointFile) {
        cursor.skip(read.mpsGap);
        readCoordinates(cursor, waypoint.position);
        cursor.skip(altitudeSize);
    } else {
        cursor.skip(22);
        readPosition(cursor, waypoint.position);
    }
    if (!cursor.ok()) return false;
    // A comment that runs to the end of the record ends there.
    if (!cursor.bytesz(comment)) comment = std::string_view(reinterpret_cast<const char*>(cursor.here()), cursor.remaining());
    waypoint.comment = textOf(comment, read);
    read.waypoints.push_back(std::move(waypoint));
    return true;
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
        // A road ends where the next begins, with or without the altitude: one point.
        if (last && last->place() == point.place()) continue;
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
bool readRoute(ByteCursor cursor, MapSourceRead& read) {
    std::string_view name;
    if (!cursor.bytesz(name)) return false;
    read.routeName = textOf(name, read);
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
        if (!readRoutePoint(cursor, read, last)) return false;
    return cursor.ok();
}

// The "D" record's letter gives the layout: in a gdb 'k' is version 1, 'l' version 2, 'm'
// version 3; in an mps a letter up to 'd' is the layout with a 17-byte gap, a later one 22.
void readLayout(ByteCursor cursor, MapSourceRead& read) {
    uint8_t letter = 0;
    if (!cursor.u8(letter)) return;
    if (read.waypointFile) read.mpsGap = letter <= 'd' ? 17 : 22;
    else read.version = letter <= 'k' ? 1 : letter >= 'm' ? 3 : 2;
}

// Walks the records up to the last one that the data holds whole.
void walkRecords(ByteCursor cursor, MapSourceRead& read) {
    auto damaged = [&](size_t at) {
        if (!read.firstDamage) read.firstDamage = at;
    };
    while (!cursor.atEnd()) {
        const size_t recordStart = cursor.position();
        uint32_t length = 0;
        uint8_t type = 0;
        ByteCursor data;
        if (!cursor.u32le(length) || !cursor.u8(type) || !cursor.take(length, data)) return damaged(recordStart);
        switch (type) {
            case 'A': {
                // A gdb holds the name of the program that wrote it behind the record, outside it.
                std::string_view creator;
                if (!read.waypointFile && !cursor.bytesz(creator)) return damaged(recordStart);
                break;
            }
            case 'D':
                readLayout(data, read);
                break;
            case 'W':
                if (!readWaypoint(data, read)) damaged(recordStart);
                break;
            case 'R':
                if (!read.waypointFile && !readRoute(data, read)) damaged(recordStart);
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
    // A route point takes the first waypoint in file order with the same nine stored bytes,
    // else the first at its latitude and longitude whatever the altitude flag: a route point
    // without altitude still finds a waypoint that has one. One table by place answers both.
    struct AtPlace {
        size_t first;                                    // the first waypoint at the place
        uint8_t firstFlag;                               // its altitude flag
        std::vector<std::pair<uint8_t, size_t>> others;  // the first with each other flag, rarely any
    };
    std::unordered_map<uint64_t, AtPlace> byPlace;
    byPlace.reserve(read.waypoints.size());
    for (size_t i = 0; i < read.waypoints.size(); ++i) {
        const Position& position = read.waypoints[i].position;
        auto [entry, added] = byPlace.try_emplace(position.place(), AtPlace{i, position.altitudeFlag, {}});
        AtPlace& at = entry->second;
        if (added || position.altitudeFlag == at.firstFlag) continue;
        auto known = std::find_if(at.others.begin(), at.others.end(), [&](const auto& other) { return other.first == position.altitudeFlag; });
        if (known == at.others.end()) at.others.emplace_back(position.altitudeFlag, i);
    }
    for (const Position& point : read.routePoints) {
        auto found = byPlace.find(point.place());
        if (found == byPlace.end()) continue;
        const AtPlace& at = found->second;
        size_t matched = at.first;
        for (const auto& [flag, index] : at.others)
            if (flag == point.altitudeFlag) matched = index;
        const NotedWaypoint& waypoint = read.waypoints[matched];
        if (!appendWaypoint(itinerary, waypoint.position, waypoint.comment)) return false;
    }
    return true;
}

}  // namespace

int32_t parseMapSource(std::string_view bytes, Itinerary& itinerary) {
    const bool routeFile = bytes.starts_with(routesSignature);
    if (!routeFile && !bytes.starts_with(waypointsSignature)) {
        setFailureReason(text(TextId::noMapSourceSignature));
        return mapSourceNotRecognised;
    }
    try {
        MapSourceRead read;
        read.waypointFile = !routeFile;
        ByteCursor cursor(bytes);
        cursor.skip(routesSignature.size());
        walkRecords(cursor, read);
        if (read.hasRouteName) itinerary.setName(read.routeName);
        if (!buildItinerary(read, itinerary)) {
            itinerary.clear();
            return mapSourceOutOfMemory;
        }
        // The whole records stand; a file that gave no waypoint says where its data stopped.
        if (itinerary.isEmpty() && read.firstDamage) setReasonAtByte(TextId::truncatedRecord, *read.firstDamage);
    } catch (const std::bad_alloc&) {
        itinerary.clear();
        return mapSourceOutOfMemory;
    }
    return 0;
}

}  // namespace mirovan

#include "formats/binary/fit.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/course_clock.h"
#include "core/code_page.h"
#include "core/file_frame.h"
#include "core/loss_report.h"
#include "core/numbers.h"
#include "core/output_file.h"
#include "core/texts.h"
#include "core/byte_cursor.h"
#include "core/sphere.h"
#include "formats/binary/fit_profile.h"

namespace mirovan {

namespace {

using namespace fit;

// Local message types of the written file, one definition each.
enum : uint8_t { localFileId, localCourse, localLap, localEvent, localRecord, localCoursePoint, localFileCreator };

constexpr size_t pointNameBytes = 15;    // course point names, as old units show them
constexpr size_t courseNameBytes = 127;  // within what Connect writes
constexpr double nominalSpeed = 5.0;     // metres a second, for the made-up times

struct FieldSpec {
    uint8_t number;
    uint8_t size;
    uint8_t baseType;
};

void putU16(std::string& out, uint16_t value) {
    out.push_back(char(value & 0xFF));
    out.push_back(char(value >> 8));
}
void putU32(std::string& out, uint32_t value) { putU32le(out, value); }
void putS32(std::string& out, int32_t value) { putU32le(out, uint32_t(value)); }

void putDefinition(std::string& out, uint8_t localType, uint16_t global, std::initializer_list<FieldSpec> fields) {
    out.push_back(char(0x40 | localType));
    out.push_back('\0');  // reserved
    out.push_back('\0');  // little-endian
    putU16(out, global);
    out.push_back(char(fields.size()));
    for (const FieldSpec& f : fields) {
        out.push_back(char(f.number));
        out.push_back(char(f.size));
        out.push_back(char(f.baseType));
    }
}

// Degrees as semicircles, rounded in double; +180 wraps to -180, as 2^31 does not fit.
int32_t toSemicircles(float degrees, double limit) {
    double value = std::isfinite(degrees) ? double(degrees) : 0.0;
    if (limit >= 180.0 && !(value >= -180.0 && value < 180.0)) {
        value = std::fmod(value + 180.0, 360.0);
        if (value < 0) value += 360.0;
        value -= 180.0;
    } else if (limit < 180.0) {
        value = std::clamp(value, -limit, limit);
    }
    const double semicircles = std::round(value * (2147483648.0 / 180.0));
    if (semicircles >= 2147483647.0) return std::numeric_limits<int32_t>::min();
    return int32_t(semicircles);
}

uint32_t saturatedU32(double value) {
    if (!(value > 0)) return 0;
    return value >= 4294967294.0 ? 4294967294u : uint32_t(value);
}

uint32_t fitTime(std::time_t unixTime) {
    const long long t = (long long)unixTime - fitEpoch;
    return uint32_t(std::clamp<long long>(t, firstAbsoluteTime, 0xF0000000LL));
}

// A UTC time in milliseconds as a FIT time, to the second below; false when FIT's absolute
// times (1998 to 2126) do not reach it, or for no time (noCourseTime).
bool fitTimeOf(int64_t utcMilliseconds, uint32_t& time) {
    if (utcMilliseconds < 0) return false;  // before 1970: far before FIT's times, and no time
    const int64_t seconds = utcMilliseconds / 1000 - int64_t(fitEpoch);
    if (seconds < int64_t(firstAbsoluteTime) || seconds > 0xF0000000LL) return false;
    time = uint32_t(seconds);
    return true;
}

// Whether waypoint i becomes a course point of its own: named, or of a type other than generic.
bool isCoursePoint(const Itinerary& itinerary, int32_t i) {
    return itinerary.commentLengthAt(i) > 0 || itinerary.pointTypeAt(i) != CoursePointType::generic;
}

uint16_t softwareVersion() {
    // "major.minor" of the program as major * 100 + minor.
    unsigned major = 0, minor = 0;
    std::string_view version = programVersion;
    size_t i = 0;
    for (; i < version.size() && version[i] >= '0' && version[i] <= '9'; ++i) major = major * 10 + unsigned(version[i] - '0');
    if (i < version.size() && version[i] == '.')
        for (++i; i < version.size() && version[i] >= '0' && version[i] <= '9'; ++i)
            minor = minor * 10 + unsigned(version[i] - '0');
    return uint16_t(std::min(major * 100 + minor, 65534u));
}

void putEvent(std::string& out, uint32_t time, uint8_t type) {
    out.push_back(char(localEvent));
    putU32(out, time);
    out.push_back(0);  // event: timer
    out.push_back(char(type));
    out.push_back(0);  // group
}

struct Placed {
    int32_t latitude;
    int32_t longitude;
    uint32_t distance;  // centimetres from the start
    uint32_t time;      // FIT time
};

// The altitude fields of a height: enhanced_altitude (uint32) and altitude (uint16), both
// (metres + 500) * 5; invalid where the height is absent or out of the field's range.
struct Altitude {
    uint32_t enhanced = invalidUint32;
    uint16_t legacy = 0xFFFF;
};

Altitude altitudeOf(std::optional<double> height) {
    Altitude a;
    if (!height) return a;
    const double raw = std::round((*height + altitudeOffset) * altitudeScale);
    if (raw >= 0.0 && raw < 4294967295.0) a.enhanced = uint32_t(raw);
    if (raw >= 0.0 && raw < 65535.0) a.legacy = uint16_t(raw);
    return a;
}

// What the writer works out before it writes: every record's place, distance and time, the
// course points (named or typed waypoints, waypoints beside the route near it), the serial, and
// so the size of the data that the header announces.
struct CoursePlan {
    std::vector<Placed> placed;
    size_t named = 0;  // course points of the route's own waypoints
    // The waypoints beside the route that become course points, by record, in record order.
    std::vector<std::pair<int32_t, int32_t>> sides;  // record, side waypoint
    uint32_t created = 0, start = 0, end = 0;
    uint32_t serial = 0;
    bool heights = false;  // the records carry altitudes
    size_t recordBytes = 17;
};

CoursePlan planCourse(const Itinerary& itinerary, std::time_t created, std::string_view name) {
    CoursePlan plan;
    const int32_t count = itinerary.count();
    plan.created = plan.start = plan.end = fitTime(created);
    plan.heights = itinerary.hasHeights();
    plan.recordBytes = plan.heights ? 17 + 4 + 2 : 17;
    // The route's own times where it has them; the made-up ones otherwise.
    std::vector<double> metresAt;
    const bool timed = itinerary.hasTimes();
    if (timed) metresAt.reserve(size_t(std::max(count, 0)));
    // The serial: a hash of the course, so that two courses made in the same second differ.
    uint64_t hash = 0xcbf29ce484222325u;
    const auto mix = [&](uint64_t value) {
        hash = (hash ^ value) * 0x100000001b3u;
        hash ^= hash >> 29;
    };
    for (char c : name) mix(uint8_t(c));
    plan.placed.reserve(size_t(std::max(count, 0)));
    double metres = 0.0;
    SphericalPosition previous(LonLat{});
    bool previousFinite = false;
    for (int32_t i = 0; i < count; ++i) {
        const float latitude = itinerary.latitudeAt(i), longitude = itinerary.longitudeAt(i);
        const SphericalPosition here(LonLat{longitude, latitude});
        // A step from or to a damaged (non-finite) position adds nothing.
        const bool finite = std::isfinite(latitude) && std::isfinite(longitude);
        if (i > 0 && finite && previousFinite) metres += earthRadiusMetres * centralAngle(previous, here);
        previous = here;
        previousFinite = finite;
        Placed& p = plan.placed.emplace_back();
        p.latitude = toSemicircles(latitude, 90.0);
        p.longitude = toSemicircles(longitude, 180.0);
        p.distance = saturatedU32(std::round(metres * 100.0));
        if (timed) {
            metresAt.push_back(metres);
        } else {
            const uint32_t byDistance = saturatedU32(double(plan.start) + metres / nominalSpeed);
            p.time = i == 0 ? plan.start : std::max(byDistance, plan.placed[size_t(i) - 1].time + 1);
        }
        mix(uint64_t(uint32_t(p.latitude)) << 32 | uint32_t(p.longitude));
        if (isCoursePoint(itinerary, i)) ++plan.named;
        uint32_t length = 0;
        if (const char* comment = itinerary.commentAt(i, &length); comment && length > 0) {
            for (uint32_t k = 0; k < length; k += 8) {  // eight bytes a step
                uint64_t word = 0;
                std::memcpy(&word, comment + k, std::min<uint32_t>(8, length - k));
                mix(word);
            }
        }
    }
    if (timed && count > 0) {
        // Times a FIT file cannot hold are made up from their neighbours, as absent ones are.
        const int64_t earliest = (int64_t(fitEpoch) + firstAbsoluteTime) * 1000;
        const int64_t latest = (int64_t(fitEpoch) + 0xF0000000LL) * 1000 + 999;
        const std::vector<int64_t> times = courseTimes(itinerary, metresAt, nominalSpeed, earliest, latest);
        uint64_t unheld = 0;
        for (int32_t i = 0; i < count; ++i) {
            if (const std::optional<int64_t> t = itinerary.timeAt(i); t && (*t < earliest || *t > latest)) ++unheld;
            uint32_t t = plan.created;
            if (!fitTimeOf(times[size_t(i)], t)) t = i > 0 ? plan.placed[size_t(i) - 1].time + 1 : plan.created;
            plan.placed[size_t(i)].time = i > 0 ? std::max(t, plan.placed[size_t(i) - 1].time) : t;
        }
        reportLoss(LossKind::timesLeftOut, unheld);
        plan.start = plan.placed.front().time;
    }
    if (plan.heights) {
        uint64_t unheld = 0;
        for (int32_t i = 0; i < count; ++i)
            if (const std::optional<double> h = itinerary.heightAt(i); h && altitudeOf(h).enhanced == invalidUint32) ++unheld;
        reportLoss(LossKind::heightsLeftOut, unheld);
    }
    if (count > 0) plan.end = plan.placed.back().time;
    const std::vector<int32_t> sideRecords = placeSideWaypoints(itinerary);
    for (size_t k = 0; k < sideRecords.size(); ++k) {
        if (sideRecords[k] < 0) continue;
        plan.sides.emplace_back(sideRecords[k], int32_t(k));
        // A course point has no height, and its record's time.
        const Waypoint& w = itinerary.sideWaypoints()[k];
        if (w.height) reportLoss(LossKind::heightsLeftOut);
        if (w.time) reportLoss(LossKind::timesLeftOut);
    }
    std::stable_sort(plan.sides.begin(), plan.sides.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    plan.serial = uint32_t(hash ^ hash >> 32);
    if (plan.serial == 0) plan.serial = 1;  // 0 is uint32z's invalid value
    return plan;
}

void putCoursePointDefinition(std::string& out) {
    putDefinition(out, localCoursePoint, coursePointMessage,
                  {{1, 4, baseUint32}, {pointLatitude, 4, baseSint32}, {pointLongitude, 4, baseSint32},
                   {pointDistance, 4, baseUint32}, {5, 1, baseEnum}, {pointName, uint8_t(pointNameBytes + 1), baseString}});
}
constexpr size_t recordBytes = 17, recordBytesWithHeights = 17 + 4 + 2, coursePointBytes = 1 + 16 + 1 + pointNameBytes + 1;

// The messages before the records: file id, course, lap, timer start, the record definition.
void putOpening(std::string& out, const CoursePlan& plan, std::string_view name) {
    putDefinition(out, localFileId, fileIdMessage,
                  {{0, 1, baseEnum}, {1, 2, baseUint16}, {2, 2, baseUint16}, {3, 4, baseUint32z}, {4, 4, baseUint32},
                   {5, 2, baseUint16}});
    out.push_back(char(localFileId));
    out.push_back(6);         // type: course
    putU16(out, 1);           // manufacturer: Garmin, as Connect writes it
    putU16(out, 65534);       // product: Connect
    putU32(out, plan.serial);
    putU32(out, plan.created);  // time created
    putU16(out, 1);           // number

    putDefinition(out, localCourse, courseMessage, {{4, 1, baseEnum}, {courseName, uint8_t(name.size() + 1), baseString}});
    out.push_back(char(localCourse));
    out.push_back(0);  // sport: generic
    out.append(name);
    out.push_back('\0');

    const Placed none{invalidSint32, invalidSint32, 0, plan.start};
    const Placed& first = plan.placed.empty() ? none : plan.placed.front();
    const Placed& last = plan.placed.empty() ? none : plan.placed.back();
    putDefinition(out, localLap, lapMessage,
                  {{253, 4, baseUint32}, {2, 4, baseUint32}, {3, 4, baseSint32}, {4, 4, baseSint32}, {5, 4, baseSint32},
                   {6, 4, baseSint32}, {7, 4, baseUint32}, {8, 4, baseUint32}, {9, 4, baseUint32}});
    out.push_back(char(localLap));
    putU32(out, plan.start);
    putU32(out, plan.start);
    putS32(out, first.latitude);
    putS32(out, first.longitude);
    putS32(out, last.latitude);
    putS32(out, last.longitude);
    const uint32_t elapsed = saturatedU32(double(plan.end - plan.start) * 1000.0);
    putU32(out, elapsed);
    putU32(out, elapsed);
    putU32(out, last.distance);

    putDefinition(out, localEvent, eventMessage, {{253, 4, baseUint32}, {0, 1, baseEnum}, {1, 1, baseEnum}, {4, 1, baseUint8}});
    putEvent(out, plan.start, 0);  // timer start
    if (plan.heights)
        putDefinition(out, localRecord, recordMessage,
                      {{253, 4, baseUint32}, {recordLatitude, 4, baseSint32}, {recordLongitude, 4, baseSint32},
                       {recordDistance, 4, baseUint32}, {recordEnhancedAltitude, 4, baseUint32},
                       {recordAltitude, 2, baseUint16}});
    else
        putDefinition(out, localRecord, recordMessage,
                      {{253, 4, baseUint32}, {recordLatitude, 4, baseSint32}, {recordLongitude, 4, baseSint32},
                       {recordDistance, 4, baseUint32}});
}

// The messages after the records: timer stop, file creator.
void putClosing(std::string& out, const CoursePlan& plan) {
    putEvent(out, plan.end, 9);  // stop, disable all
    putDefinition(out, localFileCreator, fileCreatorMessage, {{0, 2, baseUint16}, {1, 1, baseUint8}});
    out.push_back(char(localFileCreator));
    putU16(out, softwareVersion());
    out.push_back(0);
}

// The file header for `dataSize` bytes of data, with its own CRC.
void putFileHeader(std::string& out, uint64_t dataSize) {
    uint8_t header[headerSize] = {uint8_t(headerSize), 0x10, uint8_t(21170 & 0xFF), uint8_t(21170 >> 8)};  // protocol 1.0,
    storeU32le(header + 4, uint32_t(dataSize));                           // profile 21.170 as Connect's courses
    std::copy(fitMark.begin(), fitMark.end(), header + 8);
    const uint16_t headerCrc = fitCrc(std::string_view(reinterpret_cast<const char*>(header), 12));
    header[12] = uint8_t(headerCrc & 0xFF);
    header[13] = uint8_t(headerCrc >> 8);
    out.append(reinterpret_cast<const char*>(header), headerSize);
}

// A course point at `p`'s time and distance, at the given place, of that type and name.
void putCoursePoint(std::string& out, const Placed& p, int32_t latitude, int32_t longitude, CoursePointType type,
                    std::string_view text) {
    uint8_t message[coursePointBytes];
    message[0] = localCoursePoint;
    storeU32le(message + 1, p.time);
    storeU32le(message + 5, uint32_t(latitude));
    storeU32le(message + 9, uint32_t(longitude));
    storeU32le(message + 13, p.distance);
    message[17] = uint8_t(type);
    // The names are UTF-8 inside already; a byte that starts no valid sequence is never passed on.
    std::string repaired;
    const std::string_view cut = cutUtf8Reporting(validUtf8(text.substr(0, text.find('\0')), repaired), pointNameBytes);
    std::fill(std::copy_n(cut.data(), cut.size(), message + 18), message + sizeof message, uint8_t(0));
    out.append(reinterpret_cast<const char*>(message), sizeof message);
}

// The record of waypoint `i`, its course point when the waypoint is named or typed, and the
// course points of the waypoints beside the route placed at it (the course point definition
// before the first). `side` is the next of plan.sides.
void putPlacedPoint(std::string& out, const CoursePlan& plan, const Itinerary& itinerary, int32_t i, size_t& side,
                    const std::string& pointDefinition, bool& pointDefined) {
    const Placed& p = plan.placed[size_t(i)];
    uint8_t message[recordBytesWithHeights];
    message[0] = localRecord;
    storeU32le(message + 1, p.time);
    storeU32le(message + 5, uint32_t(p.latitude));
    storeU32le(message + 9, uint32_t(p.longitude));
    storeU32le(message + 13, p.distance);
    if (plan.heights) {
        const Altitude altitude = altitudeOf(itinerary.heightAt(i));
        storeU32le(message + 17, altitude.enhanced);
        message[21] = uint8_t(altitude.legacy & 0xFF);
        message[22] = uint8_t(altitude.legacy >> 8);
    }
    out.append(reinterpret_cast<const char*>(message), plan.recordBytes);
    const bool own = isCoursePoint(itinerary, i);
    const bool sides = side < plan.sides.size() && plan.sides[side].first == i;
    if (!own && !sides) return;
    if (!pointDefined) out.append(pointDefinition);
    pointDefined = true;
    if (own) {  // the same time, place and distance as its record
        uint32_t commentLength = 0;
        const char* comment = itinerary.commentAt(i, &commentLength);
        putCoursePoint(out, p, p.latitude, p.longitude, itinerary.pointTypeAt(i),
                       std::string_view(comment ? comment : "", comment ? commentLength : 0));
    }
    for (; side < plan.sides.size() && plan.sides[side].first == i; ++side) {  // its own place
        const Waypoint& w = *itinerary.sideWaypointAt(plan.sides[side].second);
        putCoursePoint(out, p, toSemicircles(w.latitude, 90.0), toSemicircles(w.longitude, 180.0), w.pointType,
                       w.comment.value_or(std::string()));
    }
}

// Streams the file: the header needs the size of the data, which the plan gives, and the CRC
// runs over the bytes as they leave for the file. false when the data would not fit a FIT file.
bool putFit(TextSink& sink, const Itinerary& itinerary, std::time_t created) {
    uint32_t nameLength = 0;
    const char* routeName = itinerary.getName(&nameLength);
    const std::string_view wholeName(routeName ? routeName : "", nameLength);
    const std::string_view untilZero = wholeName.substr(0, wholeName.find('\0'));
    // The names are UTF-8 inside already; a byte that starts no valid sequence is never passed on.
    std::string repairedName;
    const std::string_view name = cutUtf8Reporting(validUtf8(untilZero, repairedName), courseNameBytes);
    const CoursePlan plan = planCourse(itinerary, created, name);

    std::string opening, closing, pointDefinition;
    putOpening(opening, plan, name);
    putClosing(closing, plan);
    putCoursePointDefinition(pointDefinition);
    const uint64_t points = uint64_t(plan.named) + plan.sides.size();
    const uint64_t dataSize = opening.size() + closing.size() + uint64_t(plan.placed.size()) * plan.recordBytes +
                              (points > 0 ? pointDefinition.size() + points * coursePointBytes : 0);
    if (dataSize > 0xFFFFFFF0u) return false;

    std::string& out = sink.text;
    uint16_t crc = 0;
    size_t unsummed = out.size();  // where the bytes not yet in the CRC start
    const auto flush = [&] {
        crc = fitCrc(std::string_view(out).substr(unsummed), crc);
        const bool ok = sink.flushIfFull();
        unsummed = out.size();
        return ok;
    };
    putFileHeader(out, dataSize);
    out.append(opening);

    bool pointDefined = false;
    size_t side = 0;
    for (size_t i = 0; i < plan.placed.size(); ++i) {
        putPlacedPoint(out, plan, itinerary, int32_t(i), side, pointDefinition, pointDefined);
        if (out.size() >= OutputFile::bufferCapacity && !flush()) return true;  // the file failed: commit tells
    }
    out.append(closing);
    crc = fitCrc(std::string_view(out).substr(unsummed), crc);
    putU16(out, crc);
    return true;
}

}  // namespace

std::string fitBytes(const Itinerary& itinerary, std::time_t created) {
    return streamedText([&](TextSink& sink) { putFit(sink, itinerary, created); });
}

int32_t writeFit(const std::string& path, const Itinerary& itinerary, int32_t) {
    // A route too long for the 32-bit data size is refused before the target is touched.
    uint64_t size = 1024 + uint64_t(itinerary.sideWaypointCount()) * coursePointBytes;
    const size_t record = itinerary.hasHeights() ? recordBytesWithHeights : recordBytes;
    for (int32_t i = 0; i < itinerary.count(); ++i) size += record + (isCoursePoint(itinerary, i) ? coursePointBytes : 0);
    if (size > 0xFFFFFFF0u) return EFBIG;
    return writeStreamedFile(path, [&](TextSink& sink) { putFit(sink, itinerary, currentTime()); });
}

}  // namespace mirovan

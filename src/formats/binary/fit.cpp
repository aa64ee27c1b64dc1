#include "formats/binary/fit.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "core/clock.h"
#include "core/code_page.h"
#include "core/file_frame.h"
#include "core/numbers.h"
#include "core/output_file.h"
#include "core/texts.h"
#include "formats/binary/byte_cursor.h"

namespace mirovan {

uint16_t fitCrc(std::string_view bytes, uint16_t crc) {
    static constexpr uint16_t table[16] = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
                                           0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400};
    for (char c : bytes) {
        const auto byte = uint8_t(c);
        uint16_t tmp = table[crc & 0xF];
        crc = uint16_t(((crc >> 4) & 0x0FFF) ^ tmp ^ table[byte & 0xF]);
        tmp = table[crc & 0xF];
        crc = uint16_t(((crc >> 4) & 0x0FFF) ^ tmp ^ table[(byte >> 4) & 0xF]);
    }
    return crc;
}

namespace {

// Global message numbers and the fields read or written.
enum : uint16_t { fileIdMessage = 0, lapMessage = 19, recordMessage = 20, eventMessage = 21,
                  courseMessage = 31, coursePointMessage = 32, fileCreatorMessage = 49 };
enum : uint8_t { recordLatitude = 0, recordLongitude = 1, recordDistance = 5, courseName = 5,
                 pointLatitude = 2, pointLongitude = 3, pointDistance = 4, pointName = 6 };
// Base types (the byte of a field definition).
enum : uint8_t { baseEnum = 0x00, baseUint8 = 0x02, baseString = 0x07, baseUint16 = 0x84, baseSint32 = 0x85,
                 baseUint32 = 0x86, baseUint32z = 0x8C };

constexpr int32_t invalidSint32 = 0x7FFFFFFF;
constexpr uint32_t invalidUint32 = 0xFFFFFFFF;
constexpr size_t legacyHeaderSize = 12;
constexpr size_t headerSize = 14;
constexpr std::string_view fitMark = ".FIT";
constexpr int localTypes = 16;
// FIT times count from 1989-12-31T00:00:00Z; smaller values than this are relative times.
constexpr std::time_t fitEpoch = 631065600;
constexpr uint32_t firstAbsoluteTime = 0x10000000;

double semicirclesToDegrees(int32_t semicircles) { return double(semicircles) * (180.0 / 2147483648.0); }

// Fills "%s" of `pattern` in order with the arguments, the offset's thousands grouped as the
// interface language writes them.
void setReason(TextId id, std::optional<unsigned> localType, size_t offset) {
    const char separator = currentLanguage() == Language::French ? ' ' : ',';
    std::string reason = localType ? textWith(id, std::to_string(*localType)) : std::string(text(id));
    if (const size_t at = reason.find("%s"); at != std::string::npos)
        reason.replace(at, 2, groupedDigits(offset, separator));
    setReadFailureReason(std::move(reason));
}

// ---- reading ----

struct FieldLayout {
    uint8_t number = 0;
    uint8_t size = 0;
    uint16_t offset = 0;  // from the start of the message's content
};

struct Definition {
    bool defined = false;
    bool bigEndian = false;
    uint16_t global = 0;
    size_t size = 0;  // content bytes of one message, developer fields included
    std::vector<FieldLayout> fields;
};

struct FitRecord {
    int32_t latitude = 0;
    int32_t longitude = 0;
    uint32_t distance = invalidUint32;
};

struct FitCoursePoint {
    int32_t latitude = invalidSint32;
    int32_t longitude = invalidSint32;
    uint32_t distance = invalidUint32;
    std::string name;
};

struct FitContent {
    std::vector<FitRecord> records;
    std::vector<FitCoursePoint> points;
    std::optional<std::string> courseName;
};

uint32_t unsignedAt(const uint8_t* at, size_t size, bool bigEndian) {
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i) {
        const size_t index = bigEndian ? i : size - 1 - i;
        value = value << 8 | at[index];
    }
    return value;
}

// One message's fields by number; a field that is absent or smaller than asked reads invalid.
class MessageView {
public:
    MessageView(const Definition& definition, const uint8_t* content) : definition_(definition), content_(content) {}

    const FieldLayout* field(uint8_t number) const {
        for (const FieldLayout& field : definition_.fields)
            if (field.number == number) return &field;
        return nullptr;
    }
    uint32_t u32(uint8_t number) const {
        const FieldLayout* f = field(number);
        if (!f || f->size < 4) return invalidUint32;
        return unsignedAt(content_ + f->offset, 4, definition_.bigEndian);  // an array's first element
    }
    int32_t s32(uint8_t number) const {
        const FieldLayout* f = field(number);
        if (!f || f->size < 4) return invalidSint32;
        return int32_t(unsignedAt(content_ + f->offset, 4, definition_.bigEndian));
    }
    // A string field up to its first zero byte.
    std::optional<std::string> text(uint8_t number) const {
        const FieldLayout* f = field(number);
        if (!f) return std::nullopt;
        const char* start = reinterpret_cast<const char*>(content_ + f->offset);
        const std::string_view all(start, f->size);
        return std::string(all.substr(0, all.find('\0')));
    }

private:
    const Definition& definition_;
    const uint8_t* content_;
};

enum class Outcome { read, damaged };

// A definition record from the cursor (its header byte already read).
bool readDefinition(ByteCursor& cursor, bool developerFields, Definition& definition) {
    uint8_t reserved = 0, architecture = 0, fieldCount = 0;
    cursor.u8(reserved);
    cursor.u8(architecture);
    uint8_t globalBytes[2] = {};
    cursor.u8(globalBytes[0]);
    cursor.u8(globalBytes[1]);
    cursor.u8(fieldCount);
    if (!cursor.ok()) return false;
    definition.bigEndian = architecture != 0;
    definition.global = uint16_t(unsignedAt(globalBytes, 2, definition.bigEndian));
    definition.fields.clear();
    definition.fields.reserve(fieldCount);
    size_t offset = 0;
    for (unsigned i = 0; i < fieldCount; ++i) {
        uint8_t number = 0, size = 0, baseType = 0;
        cursor.u8(number);
        cursor.u8(size);
        if (!cursor.u8(baseType)) return false;
        definition.fields.push_back({number, size, uint16_t(offset)});
        offset += size;
    }
    if (developerFields) {
        uint8_t developerCount = 0;
        if (!cursor.u8(developerCount)) return false;
        for (unsigned i = 0; i < developerCount; ++i) {
            uint8_t number = 0, size = 0, developer = 0;
            cursor.u8(number);
            cursor.u8(size);
            if (!cursor.u8(developer)) return false;
            offset += size;  // skipped: only the size matters
        }
    }
    definition.size = offset;
    definition.defined = true;
    return true;
}

void takeMessage(const Definition& definition, const uint8_t* content, FitContent& found) {
    const MessageView message(definition, content);
    switch (definition.global) {
    case recordMessage: {
        const int32_t latitude = message.s32(recordLatitude);
        const int32_t longitude = message.s32(recordLongitude);
        if (latitude != invalidSint32 && longitude != invalidSint32)
            found.records.push_back({latitude, longitude, message.u32(recordDistance)});
        break;
    }
    case courseMessage:
        if (!found.courseName)
            if (std::optional<std::string> name = message.text(courseName); name && !name->empty())
                found.courseName = std::move(name);
        break;
    case coursePointMessage: {
        std::optional<std::string> name = message.text(pointName);
        if (!name || name->empty()) break;
        found.points.push_back({message.s32(pointLatitude), message.s32(pointLongitude), message.u32(pointDistance),
                                std::move(*name)});
        break;
    }
    default:
        break;  // every other message is passed over
    }
}

// The records of one file's data, `fileStart` being the offset of its header in the whole input.
Outcome readData(ByteCursor data, size_t dataStart, FitContent& found) {
    std::array<Definition, localTypes> definitions;
    while (!data.atEnd()) {
        const size_t recordStart = dataStart + data.position();
        uint8_t header = 0;
        data.u8(header);
        unsigned localType = 0;
        if (header & 0x80) {
            localType = (header >> 5) & 0x3;  // compressed timestamp: a message, its time in the header
        } else {
            localType = header & 0xF;
            if (header & 0x40) {
                if (!readDefinition(data, (header & 0x20) != 0, definitions[localType])) {
                    setReasonAtByte(TextId::truncatedRecord, recordStart);
                    return Outcome::damaged;
                }
                continue;
            }
        }
        const Definition& definition = definitions[localType];
        if (!definition.defined) {
            setReason(TextId::fitUndefinedLocalMessage, localType, recordStart);
            return Outcome::damaged;
        }
        const uint8_t* content = data.here();
        if (!data.skip(definition.size)) {
            setReasonAtByte(TextId::truncatedRecord, recordStart);
            return Outcome::damaged;
        }
        takeMessage(definition, content, found);
    }
    return Outcome::read;
}

// Every file of the chain, each checked whole (header, sizes, CRCs) before its data is read.
Outcome readChain(std::string_view bytes, FitContent& found) {
    size_t start = 0;
    do {
        const std::string_view rest = bytes.substr(start);
        if (rest.size() < legacyHeaderSize || rest.substr(8, 4) != fitMark) {
            // Bytes after a whole file that do not start another are padding, not a damage.
            if (start > 0) return Outcome::read;
            setReason(TextId::fitNoHeader, std::nullopt, start);
            return Outcome::damaged;
        }
        const auto* header = reinterpret_cast<const uint8_t*>(rest.data());
        const size_t size = header[0];
        const uint32_t dataSize = u32le(header + 4);
        if (size < legacyHeaderSize || rest.size() < size) {
            setReason(TextId::fitNoHeader, std::nullopt, start);
            return Outcome::damaged;
        }
        if (size >= headerSize && u16le(header + 12) != 0 && fitCrc(rest.substr(0, 12)) != u16le(header + 12)) {
            setReason(TextId::fitBadHeaderCrc, std::nullopt, start + 12);
            return Outcome::damaged;
        }
        if (rest.size() - size < size_t(dataSize) + 2) {
            setReasonAtByte(TextId::truncatedRecord, bytes.size());
            return Outcome::damaged;
        }
        const size_t crcAt = size + dataSize;
        if (fitCrc(rest.substr(0, crcAt)) != u16le(header + crcAt)) {
            setReason(TextId::fitBadFileCrc, std::nullopt, start + crcAt);
            return Outcome::damaged;
        }
        if (readData(ByteCursor(header + size, dataSize), start + size, found) != Outcome::read) return Outcome::damaged;
        start += crcAt + 2;
    } while (start < bytes.size());
    return Outcome::read;
}

// Squared distance in a plane that is true near the points, in semicircles of latitude.
double planeDistanceSquared(int32_t latitudeA, int32_t longitudeA, int32_t latitudeB, int32_t longitudeB) {
    const double scale = std::cos(semicirclesToDegrees(latitudeA) * (3.14159265358979323846 / 180.0));
    double dLongitude = double(longitudeA) - double(longitudeB);
    if (dLongitude > 2147483648.0) dLongitude -= 4294967296.0;  // across the antimeridian
    if (dLongitude < -2147483648.0) dLongitude += 4294967296.0;
    const double dLatitude = double(latitudeA) - double(latitudeB);
    return dLatitude * dLatitude + dLongitude * scale * dLongitude * scale;
}

// A course point placed by distance must lie this close to its record (semicircles, ~100 m):
// further, as in a course whose points all say distance 0, the distance is not trusted.
constexpr double trustedDistanceSquared = 11000.0 * 11000.0;

size_t nearestByPosition(const std::vector<FitRecord>& records, const FitCoursePoint& point) {
    size_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < records.size(); ++i) {
        const double d = planeDistanceSquared(point.latitude, point.longitude, records[i].latitude, records[i].longitude);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// The record of the point's distance: the first at or beyond it, or the one just before when
// that is closer. Record distances ascend in every course; a file where they do not is read
// in its order all the same (the search then finds some record, never one outside).
std::optional<size_t> recordAtDistance(const std::vector<FitRecord>& records, uint32_t distance) {
    if (distance == invalidUint32 || records.empty() || records.front().distance == invalidUint32) return std::nullopt;
    const auto at = std::lower_bound(records.begin(), records.end(), distance,
                                     [](const FitRecord& r, uint32_t d) { return r.distance < d; });
    size_t index = size_t(at - records.begin());
    if (index == records.size()) --index;
    const auto gap = [&](size_t i) { return std::llabs((long long)records[i].distance - (long long)distance); };
    if (index > 0 && gap(index - 1) < gap(index)) --index;
    return index;
}

std::optional<size_t> recordOf(const std::vector<FitRecord>& records, const FitCoursePoint& point) {
    const bool hasPosition = point.latitude != invalidSint32 && point.longitude != invalidSint32;
    if (const std::optional<size_t> byDistance = recordAtDistance(records, point.distance)) {
        const FitRecord& r = records[*byDistance];
        if (!hasPosition ||
            planeDistanceSquared(point.latitude, point.longitude, r.latitude, r.longitude) <= trustedDistanceSquared)
            return byDistance;
    }
    if (hasPosition) return nearestByPosition(records, point);
    return std::nullopt;
}

void fillItinerary(FitContent& found, Itinerary& itinerary) {
    // A file of course points alone (no positioned record) gives the points as the route.
    if (found.records.empty())
        for (const FitCoursePoint& point : found.points)
            if (point.latitude != invalidSint32 && point.longitude != invalidSint32)
                found.records.push_back({point.latitude, point.longitude, point.distance});
    std::vector<std::string> comments(found.records.empty() ? 0 : found.records.size());
    size_t commentBytes = 0;
    for (const FitCoursePoint& point : found.points) {
        const std::optional<size_t> index = recordOf(found.records, point);
        if (!index) continue;
        std::string& comment = comments[*index];
        const std::string name = utf8ToCp1252(point.name);
        if (comment == name) continue;
        commentBytes += name.size() + 2;
        comment += comment.empty() ? name : "; " + name;  // two points at one record keep both names
    }
    itinerary.reserve(found.records.size(), commentBytes);
    for (size_t i = 0; i < found.records.size(); ++i) {
        Waypoint waypoint;
        waypoint.latitude = float(semicirclesToDegrees(found.records[i].latitude));
        waypoint.longitude = float(semicirclesToDegrees(found.records[i].longitude));
        if (!comments[i].empty()) waypoint.comment = std::move(comments[i]);
        if (itinerary.append(std::move(waypoint)) < 0) throw std::bad_alloc();
    }
    if (found.courseName) itinerary.setName(utf8ToCp1252(*found.courseName));
}

}  // namespace

int32_t parseFit(std::string_view bytes, Itinerary& itinerary) {
    try {
        FitContent found;
        if (readChain(bytes, found) != Outcome::read) return 1;
        fillItinerary(found, itinerary);
    } catch (const std::bad_alloc&) {
        itinerary.clear();
        return 1;
    }
    return 0;
}

int32_t readFit(const std::string& path, Itinerary& itinerary) { return readFileWith(path, itinerary, parseFit); }

namespace {

// ---- writing ----

// Local message types of the written file, one definition each.
enum : uint8_t { localFileId, localCourse, localLap, localEvent, localRecord, localCoursePoint, localFileCreator };

constexpr size_t pointNameBytes = 15;    // course point names, as old units show them
constexpr size_t courseNameBytes = 127;  // within what Connect writes
constexpr double nominalSpeed = 5.0;     // metres a second, for the made-up times
constexpr double earthRadius = 6371008.8;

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
    if (limit >= 180.0) {
        value = std::fmod(value + 180.0, 360.0);
        if (value < 0) value += 360.0;
        value -= 180.0;
    } else {
        value = std::clamp(value, -limit, limit);
    }
    const double semicircles = std::round(value * (2147483648.0 / 180.0));
    if (semicircles >= 2147483647.0) return std::numeric_limits<int32_t>::min();
    return int32_t(semicircles);
}

double haversineMetres(double latitudeA, double longitudeA, double latitudeB, double longitudeB) {
    constexpr double radians = 3.14159265358979323846 / 180.0;
    const double sinLatitude = std::sin((latitudeB - latitudeA) * radians / 2);
    const double sinLongitude = std::sin((longitudeB - longitudeA) * radians / 2);
    const double a = sinLatitude * sinLatitude +
                     std::cos(latitudeA * radians) * std::cos(latitudeB * radians) * sinLongitude * sinLongitude;
    return 2 * earthRadius * std::asin(std::sqrt(std::min(1.0, a)));
}

// The longest start of `text` of at most `limit` bytes that does not cut a UTF-8 sequence.
std::string_view utf8Prefix(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t end = limit;
    while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

uint32_t saturatedU32(double value) {
    if (!(value > 0)) return 0;
    return value >= 4294967294.0 ? 4294967294u : uint32_t(value);
}

uint32_t fitTime(std::time_t unixTime) {
    const long long t = (long long)unixTime - fitEpoch;
    return uint32_t(std::clamp<long long>(t, firstAbsoluteTime, 0xF0000000LL));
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

struct Placed {
    int32_t latitude;
    int32_t longitude;
    uint32_t distance;  // centimetres from the start
    uint32_t time;      // FIT time
};

std::string buildFit(const Itinerary& itinerary, std::time_t created) {
    const int32_t count = itinerary.count();
    const uint32_t start = fitTime(created);

    // Positions, cumulative distances and strictly ascending times, computed once.
    std::vector<Placed> placed(size_t(std::max(count, 0)));
    double metres = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const float latitude = itinerary.latitudeAt(i), longitude = itinerary.longitudeAt(i);
        if (i > 0) {
            const double step = haversineMetres(itinerary.latitudeAt(i - 1), itinerary.longitudeAt(i - 1), latitude, longitude);
            if (std::isfinite(step)) metres += step;
        }
        Placed& p = placed[size_t(i)];
        p.latitude = toSemicircles(latitude, 90.0);
        p.longitude = toSemicircles(longitude, 180.0);
        p.distance = saturatedU32(std::round(metres * 100.0));
        const uint32_t byDistance = saturatedU32(double(start) + metres / nominalSpeed);
        p.time = i == 0 ? start : std::max(byDistance, placed[size_t(i) - 1].time + 1);
    }
    const uint32_t end = count > 0 ? placed.back().time : start;

    std::string out;
    out.reserve(headerSize + 200 + size_t(std::max(count, 0)) * 21);
    out.append(headerSize, '\0');

    putDefinition(out, localFileId, fileIdMessage,
                  {{0, 1, baseEnum}, {1, 2, baseUint16}, {2, 2, baseUint16}, {3, 4, baseUint32z}, {4, 4, baseUint32},
                   {5, 2, baseUint16}});
    out.push_back(char(localFileId));
    out.push_back(6);               // type: course
    putU16(out, 1);                 // manufacturer: Garmin, as Connect writes it
    putU16(out, 65534);             // product: Connect
    const size_t serialAt = out.size();
    putU32(out, 0);                 // serial number, set from the content below
    putU32(out, start);             // time created
    putU16(out, 1);                 // number

    uint32_t nameLength = 0;
    const char* routeName = itinerary.getName(&nameLength);
    const std::string name(utf8Prefix(cp1252ToUtf8(std::string_view(routeName ? routeName : "", nameLength)),
                                      courseNameBytes));
    putDefinition(out, localCourse, courseMessage, {{4, 1, baseEnum}, {courseName, uint8_t(name.size() + 1), baseString}});
    out.push_back(char(localCourse));
    out.push_back(0);  // sport: generic
    out.append(name);
    out.push_back('\0');

    const Placed first = count > 0 ? placed.front() : Placed{invalidSint32, invalidSint32, 0, start};
    const Placed last = count > 0 ? placed.back() : first;
    putDefinition(out, localLap, lapMessage,
                  {{253, 4, baseUint32}, {2, 4, baseUint32}, {3, 4, baseSint32}, {4, 4, baseSint32}, {5, 4, baseSint32},
                   {6, 4, baseSint32}, {7, 4, baseUint32}, {8, 4, baseUint32}, {9, 4, baseUint32}});
    out.push_back(char(localLap));
    putU32(out, start);
    putU32(out, start);
    putS32(out, first.latitude);
    putS32(out, first.longitude);
    putS32(out, last.latitude);
    putS32(out, last.longitude);
    const uint32_t elapsed = saturatedU32(double(end - start) * 1000.0);
    putU32(out, elapsed);
    putU32(out, elapsed);
    putU32(out, last.distance);

    putDefinition(out, localEvent, eventMessage, {{253, 4, baseUint32}, {0, 1, baseEnum}, {1, 1, baseEnum}, {4, 1, baseUint8}});
    const auto putEvent = [&](uint32_t time, uint8_t type) {
        out.push_back(char(localEvent));
        putU32(out, time);
        out.push_back(0);  // timer
        out.push_back(char(type));
        out.push_back(0);  // group
    };
    putEvent(start, 0);  // start

    putDefinition(out, localRecord, recordMessage,
                  {{253, 4, baseUint32}, {recordLatitude, 4, baseSint32}, {recordLongitude, 4, baseSint32},
                   {recordDistance, 4, baseUint32}});
    bool pointDefined = false;
    for (int32_t i = 0; i < count; ++i) {
        const Placed& p = placed[size_t(i)];
        out.push_back(char(localRecord));
        putU32(out, p.time);
        putS32(out, p.latitude);
        putS32(out, p.longitude);
        putU32(out, p.distance);
        uint32_t commentLength = 0;
        const char* comment = itinerary.commentAt(i, &commentLength);
        if (!comment || commentLength == 0) continue;
        if (!pointDefined) {
            putDefinition(out, localCoursePoint, coursePointMessage,
                          {{1, 4, baseUint32}, {pointLatitude, 4, baseSint32}, {pointLongitude, 4, baseSint32},
                           {pointDistance, 4, baseUint32}, {5, 1, baseEnum},
                           {pointName, uint8_t(pointNameBytes + 1), baseString}});
            pointDefined = true;
        }
        out.push_back(char(localCoursePoint));
        putU32(out, p.time);
        putS32(out, p.latitude);
        putS32(out, p.longitude);
        putU32(out, p.distance);
        out.push_back(0);  // type: generic
        const std::string utf8 = cp1252ToUtf8(std::string_view(comment, commentLength));
        const std::string_view cut = utf8Prefix(utf8, pointNameBytes);
        const size_t nameEnd = std::min(cut.find('\0'), cut.size());
        out.append(cut.substr(0, nameEnd));
        out.append(pointNameBytes + 1 - nameEnd, '\0');
    }

    putEvent(end, 9);  // stop, disable all
    putDefinition(out, localFileCreator, fileCreatorMessage, {{0, 2, baseUint16}, {1, 1, baseUint8}});
    out.push_back(char(localFileCreator));
    putU16(out, softwareVersion());
    out.push_back(0);

    // The serial: a hash of the content, so that two courses made in the same second differ.
    uint32_t serial = 2166136261u;
    for (size_t i = serialAt + 8; i < out.size(); ++i) serial = (serial ^ uint8_t(out[i])) * 16777619u;
    storeU32le(reinterpret_cast<uint8_t*>(out.data() + serialAt), serial ? serial : 1);

    auto* header = reinterpret_cast<uint8_t*>(out.data());
    header[0] = uint8_t(headerSize);
    header[1] = 0x10;  // protocol 1.0
    header[2] = uint8_t(21170 & 0xFF);  // profile 21.170, as Connect's courses say
    header[3] = uint8_t(21170 >> 8);
    storeU32le(header + 4, uint32_t(out.size() - headerSize));
    std::copy(fitMark.begin(), fitMark.end(), out.begin() + 8);
    const uint16_t headerCrc = fitCrc(std::string_view(out).substr(0, 12));
    header[12] = uint8_t(headerCrc & 0xFF);
    header[13] = uint8_t(headerCrc >> 8);
    putU16(out, fitCrc(out));
    return out;
}

}  // namespace

std::string fitBytes(const Itinerary& itinerary, std::time_t created) { return buildFit(itinerary, created); }

int32_t writeFit(const std::string& path, const Itinerary& itinerary, int32_t) {
    return writeBuiltFile(path, [&] { return buildFit(itinerary, currentTime()); });
}

}  // namespace mirovan

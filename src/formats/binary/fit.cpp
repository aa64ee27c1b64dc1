#include "formats/binary/fit.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/clock.h"
#include "core/code_page.h"
#include "core/file_frame.h"
#include "core/loss_report.h"
#include "core/numbers.h"
#include "core/output_file.h"
#include "core/texts.h"
#include "core/byte_cursor.h"
#include "core/sphere.h"

namespace mirovan {

namespace {

// CRC-16/ARC (the reflected polynomial 0x8005) sixteen bytes at a time: table k gives the CRC
// of a byte followed by k zero bytes, so sixteen independent lookups replace sixteen dependent
// steps.
struct CrcTables {
    uint16_t t[16][256];
    constexpr CrcTables() : t() {
        for (unsigned byte = 0; byte < 256; ++byte) {
            unsigned crc = byte;
            for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1;
            t[0][byte] = uint16_t(crc);
        }
        for (unsigned byte = 0; byte < 256; ++byte)
            for (int k = 1; k < 16; ++k) t[k][byte] = uint16_t((t[k - 1][byte] >> 8) ^ t[0][t[k - 1][byte] & 0xFF]);
    }
};
constexpr CrcTables crcTables;

}  // namespace

uint16_t fitCrc(std::string_view bytes, uint16_t crc) {
    const auto& t = crcTables.t;
    const auto* at = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t left = bytes.size();
    for (; left >= 16; left -= 16, at += 16) {
        const unsigned low = (crc ^ at[0]) & 0xFF, high = ((crc >> 8) ^ at[1]) & 0xFF;
        crc = uint16_t(t[15][low] ^ t[14][high] ^ t[13][at[2]] ^ t[12][at[3]] ^ t[11][at[4]] ^ t[10][at[5]] ^
                       t[9][at[6]] ^ t[8][at[7]] ^ t[7][at[8]] ^ t[6][at[9]] ^ t[5][at[10]] ^ t[4][at[11]] ^
                       t[3][at[12]] ^ t[2][at[13]] ^ t[1][at[14]] ^ t[0][at[15]]);
    }
    for (; left > 0; --left, ++at) crc = uint16_t((crc >> 8) ^ t[0][(crc ^ *at) & 0xFF]);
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

// "undefined local message 3 at byte 1,234": the text's two "%s" filled in order, the offset's
// thousands grouped as the interface language writes them.
void setUndefinedLocalMessage(unsigned localType, size_t offset) {
    const char separator = currentLanguage() == Language::French ? ' ' : ',';
    std::string reason = textWith(TextId::fitUndefinedLocalMessage, std::to_string(localType));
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
    // By field number, its first place in the message; size 0 where the field is absent.
    std::array<FieldLayout, 256> fields{};
    std::vector<uint8_t> present;  // the numbers set in `fields`, so a redefinition clears only those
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

// A course point's name given to a record.
struct PlacedName {
    size_t record;
    size_t offset;  // in FitContent::names
    size_t length;
};

struct FitContent {
    std::vector<FitRecord> records;
    // Writers that put course points among the records put each just after its own record: such
    // a point is placed at once; the others wait for every record to be read.
    std::vector<FitCoursePoint> unplaced;
    std::string names;  // the placed names in UTF-8, one after another
    std::vector<PlacedName> placed;
    std::optional<std::string> courseName;

    void place(size_t record, std::string_view utf8Name) {
        const size_t offset = names.size();
        if (asciiRunEnd(utf8Name) == utf8Name.size()) names.append(utf8Name);
        else names += toValidUtf8(utf8Name);
        placed.push_back({record, offset, names.size() - offset});
    }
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
        const FieldLayout& f = definition_.fields[number];
        return f.size > 0 ? &f : nullptr;
    }
    // A 32-bit field, or an array of them; a field whose size is no multiple of 4 reads invalid.
    uint32_t u32(uint8_t number) const {
        const FieldLayout* f = field(number);
        if (!f || f->size < 4 || f->size % 4 != 0) return invalidUint32;
        return unsignedAt(content_ + f->offset, 4, definition_.bigEndian);  // an array's first element
    }
    int32_t s32(uint8_t number) const {
        const FieldLayout* f = field(number);
        if (!f || f->size < 4 || f->size % 4 != 0) return invalidSint32;
        return int32_t(unsignedAt(content_ + f->offset, 4, definition_.bigEndian));
    }
    // A string field up to its first zero byte (empty when absent).
    std::string_view text(uint8_t number) const {
        const FieldLayout* f = field(number);
        if (!f) return {};
        const std::string_view all(reinterpret_cast<const char*>(content_ + f->offset), f->size);
        return all.substr(0, all.find('\0'));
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
    for (uint8_t number : definition.present) definition.fields[number] = FieldLayout{};
    definition.present.clear();
    size_t offset = 0;
    for (unsigned i = 0; i < fieldCount; ++i) {
        uint8_t number = 0, size = 0, baseType = 0;
        cursor.u8(number);
        cursor.u8(size);
        if (!cursor.u8(baseType)) return false;
        if (definition.fields[number].size == 0 && size > 0) {
            definition.fields[number] = {number, size, uint16_t(offset)};
            definition.present.push_back(number);
        }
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
            if (const std::string_view name = message.text(courseName); !name.empty()) found.courseName = std::string(name);
        break;
    case coursePointMessage: {
        const std::string_view name = message.text(pointName);
        if (name.empty()) break;
        const int32_t latitude = message.s32(pointLatitude), longitude = message.s32(pointLongitude);
        if (!found.records.empty() && found.records.back().latitude == latitude &&
            found.records.back().longitude == longitude)
            found.place(found.records.size() - 1, name);
        else
            found.unplaced.push_back({latitude, longitude, message.u32(pointDistance), std::string(name)});
        break;
    }
    default:
        break;  // every other message is passed over
    }
}

using Definitions = std::array<Definition, localTypes>;

// The records of one file's data, `dataStart` being its offset in the whole input. Definitions
// hold for one file of a chain: they start undefined.
Outcome readData(ByteCursor data, size_t dataStart, Definitions& definitions, FitContent& found) {
    for (Definition& definition : definitions) definition.defined = false;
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
            setUndefinedLocalMessage(localType, recordStart);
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
    auto definitions = std::make_unique<Definitions>();  // 16 KiB, made once for the whole chain
    size_t start = 0;
    do {
        const std::string_view rest = bytes.substr(start);
        if (rest.size() < legacyHeaderSize || rest.substr(8, 4) != fitMark) {
            // Bytes after a whole file that do not start another are padding, not a damage.
            if (start > 0) return Outcome::read;
            setReasonAtByte(TextId::fitNoHeader, start);
            return Outcome::damaged;
        }
        const auto* header = reinterpret_cast<const uint8_t*>(rest.data());
        const size_t size = header[0];
        const uint32_t dataSize = u32le(header + 4);
        if (size < legacyHeaderSize || rest.size() < size) {
            setReasonAtByte(TextId::fitNoHeader, start);
            return Outcome::damaged;
        }
        if (size >= headerSize && u16le(header + 12) != 0 && fitCrc(rest.substr(0, 12)) != u16le(header + 12)) {
            setReasonAtByte(TextId::fitBadHeaderCrc, start + 12);
            return Outcome::damaged;
        }
        if (rest.size() - size < size_t(dataSize) + 2) {
            setReasonAtByte(TextId::truncatedRecord, bytes.size());
            return Outcome::damaged;
        }
        const size_t crcAt = size + dataSize;
        if (fitCrc(rest.substr(0, crcAt)) != u16le(header + crcAt)) {
            setReasonAtByte(TextId::fitBadFileCrc, start + crcAt);
            return Outcome::damaged;
        }
        if (readData(ByteCursor(header + size, dataSize), start + size, *definitions, found) != Outcome::read)
            return Outcome::damaged;
        start += crcAt + 2;
    } while (start < bytes.size());
    return Outcome::read;
}

// Squared distance in a plane that is true near the points, in semicircles of latitude; `scale`
// is the cosine of the latitude there.
double planeDistanceSquared(int32_t latitudeA, int32_t longitudeA, int32_t latitudeB, int32_t longitudeB, double scale) {
    double dLongitude = double(longitudeA) - double(longitudeB);
    if (dLongitude > 2147483648.0) dLongitude -= 4294967296.0;  // across the antimeridian
    if (dLongitude < -2147483648.0) dLongitude += 4294967296.0;
    const double dLatitude = double(latitudeA) - double(latitudeB);
    return dLatitude * dLatitude + dLongitude * scale * dLongitude * scale;
}

double scaleAt(int32_t latitude) { return std::cos(semicirclesToDegrees(latitude) * (3.14159265358979323846 / 180.0)); }

// A course point placed by distance must lie this close to its record (semicircles, ~100 m):
// further, as in a course whose points all say distance 0, the distance is not trusted.
constexpr double trustedDistanceSquared = 11000.0 * 11000.0;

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

// Finds the record of a course point that does not follow its own: by distance when the record
// there lies at the point, else the first record at its very position, else the nearest record.
// The search for the nearest record is linear, so its total work has a budget: a file of a
// million points none of which lies on the route must not take hours; past the budget such
// points stay at their distance's record.
class PointPlacer {
public:
    explicit PointPlacer(const std::vector<FitRecord>& records) : records_(records) {}

    std::optional<size_t> recordOf(const FitCoursePoint& point) {
        const bool hasPosition = point.latitude != invalidSint32 && point.longitude != invalidSint32;
        const std::optional<size_t> byDistance = recordAtDistance(records_, point.distance);
        if (!hasPosition) return byDistance;
        const double scale = scaleAt(point.latitude);
        if (byDistance && planeDistanceSquared(point.latitude, point.longitude, records_[*byDistance].latitude,
                                               records_[*byDistance].longitude, scale) <= trustedDistanceSquared)
            return byDistance;
        if (positions_.empty() && !records_.empty()) {
            positions_.reserve(records_.size());
            for (size_t i = 0; i < records_.size(); ++i) positions_.emplace(key(records_[i].latitude, records_[i].longitude), i);
        }
        if (const auto at = positions_.find(key(point.latitude, point.longitude)); at != positions_.end()) return at->second;
        if (records_.empty() || records_.size() > budget_) return byDistance;
        budget_ -= records_.size();
        size_t best = 0;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < records_.size(); ++i) {
            const double d =
                planeDistanceSquared(point.latitude, point.longitude, records_[i].latitude, records_[i].longitude, scale);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return best;
    }

private:
    static uint64_t key(int32_t latitude, int32_t longitude) { return uint64_t(uint32_t(latitude)) << 32 | uint32_t(longitude); }

    const std::vector<FitRecord>& records_;
    std::unordered_map<uint64_t, size_t> positions_;  // the first record at each position
    size_t budget_ = size_t(200) * 1000 * 1000;       // records compared, over all points
};

void fillItinerary(FitContent& found, Itinerary& itinerary) {
    // A file of course points alone (no positioned record) gives the points as the route.
    if (found.records.empty())
        for (const FitCoursePoint& point : found.unplaced)
            if (point.latitude != invalidSint32 && point.longitude != invalidSint32)
                found.records.push_back({point.latitude, point.longitude, point.distance});
    PointPlacer placer(found.records);
    for (const FitCoursePoint& point : found.unplaced)
        if (const std::optional<size_t> index = placer.recordOf(point)) found.place(*index, point.name);
    const auto byRecord = [](const PlacedName& a, const PlacedName& b) { return a.record < b.record; };
    if (!std::is_sorted(found.placed.begin(), found.placed.end(), byRecord))
        std::stable_sort(found.placed.begin(), found.placed.end(), byRecord);

    itinerary.reserve(found.records.size(), found.names.size() + 3 * found.placed.size());
    const std::string_view names = found.names;
    size_t next = 0;  // the first placed name not yet given
    std::string joined;
    for (size_t i = 0; i < found.records.size(); ++i) {
        const int32_t index = itinerary.append();
        if (index < 0) throw std::bad_alloc();
        itinerary.setLatitude(index, float(semicirclesToDegrees(found.records[i].latitude)));
        itinerary.setLongitude(index, float(semicirclesToDegrees(found.records[i].longitude)));
        if (next == found.placed.size() || found.placed[next].record != i) continue;
        std::string_view comment = names.substr(found.placed[next].offset, found.placed[next].length);
        // Two points at one record keep both names (a name given twice, once).
        if (++next < found.placed.size() && found.placed[next].record == i) {
            joined.assign(comment);
            for (; next < found.placed.size() && found.placed[next].record == i; ++next) {
                const std::string_view more = names.substr(found.placed[next].offset, found.placed[next].length);
                if (more != comment) joined.append("; ").append(more);
            }
            comment = joined;
        }
        if (!itinerary.setComment(index, comment.data(), comment.size())) throw std::bad_alloc();
    }
    if (found.courseName) itinerary.setName(toValidUtf8(*found.courseName));
}

}  // namespace

int32_t parseFit(std::string_view bytes, Itinerary& itinerary) {
    try {
        FitContent found;
        found.records.reserve(bytes.size() / 17);  // what a course of positions, times and distances takes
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

// The length of one step of the route: in a plane for steps of less than a tenth of a degree
// (within 5 mm of the great circle there), else on the sphere. `cosA` and `cosB` are the
// cosines of the two latitudes, which the caller computes once per point.
double stepMetres(double latitudeA, double longitudeA, double cosA, double latitudeB, double longitudeB, double cosB) {
    constexpr double radians = 3.14159265358979323846 / 180.0;
    const double dLatitude = latitudeB - latitudeA, dLongitude = longitudeB - longitudeA;
    if (std::fabs(dLatitude) < 0.1 && std::fabs(dLongitude) < 0.1) {
        const double x = dLongitude * radians * (cosA + cosB) / 2, y = dLatitude * radians;
        return earthRadiusMetres * std::sqrt(x * x + y * y);
    }
    const double sinLatitude = std::sin(dLatitude * radians / 2);
    const double sinLongitude = std::sin(dLongitude * radians / 2);
    const double a = sinLatitude * sinLatitude + cosA * cosB * sinLongitude * sinLongitude;
    return 2 * earthRadiusMetres * std::asin(std::sqrt(std::min(1.0, a)));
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

// What the writer works out before it writes: every record's place, distance and time, the
// named waypoints, the serial, and so the size of the data that the header announces.
struct CoursePlan {
    std::vector<Placed> placed;
    size_t named = 0;
    uint32_t start = 0, end = 0;
    uint32_t serial = 0;
};

CoursePlan planCourse(const Itinerary& itinerary, std::time_t created, std::string_view name) {
    CoursePlan plan;
    const int32_t count = itinerary.count();
    plan.start = plan.end = fitTime(created);
    // The serial: a hash of the course, so that two courses made in the same second differ.
    uint64_t hash = 0xcbf29ce484222325u;
    const auto mix = [&](uint64_t value) {
        hash = (hash ^ value) * 0x100000001b3u;
        hash ^= hash >> 29;
    };
    for (char c : name) mix(uint8_t(c));
    plan.placed.reserve(size_t(std::max(count, 0)));
    double metres = 0.0;
    double previousLatitude = 0.0, previousLongitude = 0.0, previousCos = 1.0;
    for (int32_t i = 0; i < count; ++i) {
        const float latitude = itinerary.latitudeAt(i), longitude = itinerary.longitudeAt(i);
        const double cosLatitude = std::cos(double(latitude) * (3.14159265358979323846 / 180.0));
        if (i > 0) {
            const double step = stepMetres(previousLatitude, previousLongitude, previousCos, latitude, longitude, cosLatitude);
            if (std::isfinite(step)) metres += step;
        }
        previousLatitude = latitude;
        previousLongitude = longitude;
        previousCos = cosLatitude;
        Placed& p = plan.placed.emplace_back();
        p.latitude = toSemicircles(latitude, 90.0);
        p.longitude = toSemicircles(longitude, 180.0);
        p.distance = saturatedU32(std::round(metres * 100.0));
        const uint32_t byDistance = saturatedU32(double(plan.start) + metres / nominalSpeed);
        p.time = i == 0 ? plan.start : std::max(byDistance, plan.placed[size_t(i) - 1].time + 1);
        mix(uint64_t(uint32_t(p.latitude)) << 32 | uint32_t(p.longitude));
        uint32_t length = 0;
        if (const char* comment = itinerary.commentAt(i, &length); comment && length > 0) {
            ++plan.named;
            for (uint32_t k = 0; k < length; k += 8) {  // eight bytes a step
                uint64_t word = 0;
                std::memcpy(&word, comment + k, std::min<uint32_t>(8, length - k));
                mix(word);
            }
        }
    }
    if (count > 0) plan.end = plan.placed.back().time;
    plan.serial = uint32_t(hash ^ hash >> 32);
    if (plan.serial == 0) plan.serial = 1;  // 0 is uint32z's invalid value
    return plan;
}

void putCoursePointDefinition(std::string& out) {
    putDefinition(out, localCoursePoint, coursePointMessage,
                  {{1, 4, baseUint32}, {pointLatitude, 4, baseSint32}, {pointLongitude, 4, baseSint32},
                   {pointDistance, 4, baseUint32}, {5, 1, baseEnum}, {pointName, uint8_t(pointNameBytes + 1), baseString}});
}
constexpr size_t recordBytes = 17, coursePointBytes = 1 + 16 + 1 + pointNameBytes + 1;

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
    putU32(out, plan.start);  // time created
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

// Streams the file: the header needs the size of the data, which the plan gives, and the CRC
// runs over the bytes as they leave for the file. false when the data would not fit a FIT file.
bool putFit(TextSink& sink, const Itinerary& itinerary, std::time_t created) {
    uint32_t nameLength = 0;
    const char* routeName = itinerary.getName(&nameLength);
    const std::string_view wholeName(routeName ? routeName : "", nameLength);
    const std::string_view untilZero = wholeName.substr(0, wholeName.find('\0'));
    // The names are UTF-8 inside already; a byte that starts no valid sequence is never passed on.
    std::string repairedName, repairedComment;
    const std::string_view name = cutUtf8Reporting(validUtf8(untilZero, repairedName), courseNameBytes);
    const CoursePlan plan = planCourse(itinerary, created, name);

    std::string opening, closing, pointDefinition;
    putOpening(opening, plan, name);
    putClosing(closing, plan);
    putCoursePointDefinition(pointDefinition);
    const uint64_t dataSize = opening.size() + closing.size() + uint64_t(plan.placed.size()) * recordBytes +
                              (plan.named > 0 ? pointDefinition.size() + uint64_t(plan.named) * coursePointBytes : 0);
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
    uint8_t header[headerSize] = {uint8_t(headerSize), 0x10, uint8_t(21170 & 0xFF), uint8_t(21170 >> 8)};  // protocol 1.0,
    storeU32le(header + 4, uint32_t(dataSize));                           // profile 21.170 as Connect's courses
    std::copy(fitMark.begin(), fitMark.end(), header + 8);
    const uint16_t headerCrc = fitCrc(std::string_view(reinterpret_cast<const char*>(header), 12));
    header[12] = uint8_t(headerCrc & 0xFF);
    header[13] = uint8_t(headerCrc >> 8);
    out.append(reinterpret_cast<const char*>(header), headerSize);
    out.append(opening);

    bool pointDefined = false;
    for (size_t i = 0; i < plan.placed.size(); ++i) {
        const Placed& p = plan.placed[i];
        uint8_t message[coursePointBytes];  // a record, or a course point (the larger)
        message[0] = localRecord;
        storeU32le(message + 1, p.time);
        storeU32le(message + 5, uint32_t(p.latitude));
        storeU32le(message + 9, uint32_t(p.longitude));
        storeU32le(message + 13, p.distance);
        out.append(reinterpret_cast<const char*>(message), recordBytes);
        uint32_t commentLength = 0;
        const char* comment = itinerary.commentAt(int32_t(i), &commentLength);
        if (comment && commentLength > 0) {
            if (!pointDefined) out.append(pointDefinition);
            pointDefined = true;
            message[0] = localCoursePoint;  // the same time, place and distance as its record
            message[17] = 0;                // type: generic
            const std::string_view text(comment, commentLength);
            const std::string_view cut =
                cutUtf8Reporting(validUtf8(text.substr(0, text.find('\0')), repairedComment), pointNameBytes);
            const size_t cutEnd = cut.size();
            std::fill(std::copy_n(cut.data(), cutEnd, message + 18), message + sizeof message, uint8_t(0));
            out.append(reinterpret_cast<const char*>(message), sizeof message);
        }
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
    uint64_t size = 1024;
    for (int32_t i = 0; i < itinerary.count(); ++i)
        size += recordBytes + (itinerary.commentLengthAt(i) > 0 ? coursePointBytes : 0);
    if (size > 0xFFFFFFF0u) return EFBIG;
    return writeStreamedFile(path, [&](TextSink& sink) { putFit(sink, itinerary, currentTime()); });
}

}  // namespace mirovan

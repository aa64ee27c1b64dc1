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

using namespace fit;

double semicirclesToDegrees(int32_t semicircles) { return double(semicircles) * (180.0 / 2147483648.0); }

// "undefined local message 3 at byte 1,234": the text's two "%s" filled in order, the offset's
// thousands grouped as the interface language writes them.
void setUndefinedLocalMessage(unsigned localType, size_t offset) {
    const char separator = currentLanguage() == Language::French ? ' ' : ',';
    std::string reason = textWith(TextId::fitUndefinedLocalMessage, std::to_string(localType));
    if (const size_t at = reason.find("%s"); at != std::string::npos)
        reason.replace(at, 2, groupedDigits(offset, separator));
    setFailureReason(std::move(reason));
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
    uint32_t altitude = invalidUint32;  // (metres + 500) * 5
    uint32_t time = invalidUint32;      // FIT time, absolute
};

struct FitCoursePoint {
    int32_t latitude = invalidSint32;
    int32_t longitude = invalidSint32;
    uint32_t distance = invalidUint32;
    uint32_t time = invalidUint32;
    CoursePointType type = CoursePointType::generic;
    std::string name;
};

// A course point's name and type given to a record.
struct PlacedName {
    size_t record;
    size_t offset;  // in FitContent::names
    size_t length;
    CoursePointType type = CoursePointType::generic;
};

struct FitContent {
    std::vector<FitRecord> records;
    // Writers that put course points among the records put each just after its own record: such
    // a point is placed at once; the others wait for every record to be read.
    std::vector<FitCoursePoint> unplaced;
    std::string names;  // the placed names in UTF-8, one after another
    std::vector<PlacedName> placed;
    std::optional<std::string> courseName;
    uint32_t lastTime = invalidUint32;  // of the last message with a timestamp, for compressed headers
    bool heights = false, times = false;

    void place(size_t record, std::string_view utf8Name, CoursePointType type) {
        const size_t offset = names.size();
        if (asciiRunEnd(utf8Name) == utf8Name.size()) names.append(utf8Name);
        else names += toValidUtf8(utf8Name);
        placed.push_back({record, offset, names.size() - offset, type});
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
    uint32_t u16(uint8_t number) const {
        const FieldLayout* f = field(number);
        if (!f || f->size < 2 || f->size % 2 != 0) return invalidUint32;
        const uint32_t value = unsignedAt(content_ + f->offset, 2, definition_.bigEndian);
        return value == 0xFFFF ? invalidUint32 : value;
    }
    uint32_t u8(uint8_t number) const {
        const FieldLayout* f = field(number);
        return f ? content_[f->offset] : invalidUint32;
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

// An absolute FIT time, or invalid (relative times count from a moment the file does not give).
uint32_t absoluteTime(uint32_t time) { return time >= firstAbsoluteTime ? time : invalidUint32; }

// `compressedTime`: the time a compressed timestamp header gives, else invalid.
void takeMessage(const Definition& definition, const uint8_t* content, uint32_t compressedTime, FitContent& found) {
    const MessageView message(definition, content);
    const uint32_t timestamp = compressedTime != invalidUint32 ? compressedTime : message.u32(timestampField);
    if (timestamp != invalidUint32) found.lastTime = timestamp;
    switch (definition.global) {
    case recordMessage: {
        const int32_t latitude = message.s32(recordLatitude);
        const int32_t longitude = message.s32(recordLongitude);
        if (latitude != invalidSint32 && longitude != invalidSint32) {
            uint32_t altitude = message.u32(recordEnhancedAltitude);
            if (altitude == invalidUint32) altitude = message.u16(recordAltitude);
            const uint32_t time = absoluteTime(timestamp);
            found.heights |= altitude != invalidUint32;
            found.times |= time != invalidUint32;
            found.records.push_back({latitude, longitude, message.u32(recordDistance), altitude, time});
        }
        break;
    }
    case courseMessage:
        if (!found.courseName)
            if (const std::string_view name = message.text(courseName); !name.empty()) found.courseName = std::string(name);
        break;
    case coursePointMessage: {
        const std::string_view name = message.text(pointName);
        const uint32_t typeValue = message.u8(pointType);
        const CoursePointType type = typeValue < 0xFF ? coursePointTypeFromFit(uint8_t(typeValue)) : CoursePointType::generic;
        if (name.empty() && type == CoursePointType::generic) break;
        const int32_t latitude = message.s32(pointLatitude), longitude = message.s32(pointLongitude);
        if (!found.records.empty() && found.records.back().latitude == latitude &&
            found.records.back().longitude == longitude)
            found.place(found.records.size() - 1, name, type);
        else
            found.unplaced.push_back({latitude, longitude, message.u32(pointDistance),
                                      absoluteTime(message.u32(pointTimestamp)), type, std::string(name)});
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
        uint32_t compressedTime = invalidUint32;
        if (header & 0x80) {
            localType = (header >> 5) & 0x3;  // compressed timestamp: a message, its time in the header
            if (found.lastTime != invalidUint32) {  // five bits of offset from the last full timestamp
                const uint32_t offset = header & 0x1F;
                compressedTime = (found.lastTime & ~0x1Fu) + offset;
                if (offset < (found.lastTime & 0x1F)) compressedTime += 0x20;
            }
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
        takeMessage(definition, content, compressedTime, found);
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

// A course point names the record it lies on: within onRouteMetres of it, in semicircles
// (about 9.3 mm each); further from every record it is a waypoint beside the route.
constexpr double onRouteSemicircles = onRouteMetres / (40030173.6 / 4294967296.0);
constexpr double onRouteSquared = onRouteSemicircles * onRouteSemicircles;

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
// there lies at the point, else the first record at its very position, else the nearest record
// when it lies at the point; nothing for a point beside the route.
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
                                               records_[*byDistance].longitude, scale) <= onRouteSquared)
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
        if (bestDistance > onRouteSquared) return std::nullopt;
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
    std::vector<const FitCoursePoint*> aside;
    for (const FitCoursePoint& point : found.unplaced) {
        if (const std::optional<size_t> index = placer.recordOf(point)) found.place(*index, point.name, point.type);
        else if (point.latitude != invalidSint32 && point.longitude != invalidSint32) aside.push_back(&point);
    }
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
        const FitRecord& record = found.records[i];
        itinerary.setLatitude(index, float(semicirclesToDegrees(record.latitude)));
        itinerary.setLongitude(index, float(semicirclesToDegrees(record.longitude)));
        if (record.altitude != invalidUint32 && !itinerary.setHeight(index, double(record.altitude) / altitudeScale - altitudeOffset))
            throw std::bad_alloc();
        if (record.time != invalidUint32 && !itinerary.setTime(index, (int64_t(record.time) + fitEpoch) * 1000))
            throw std::bad_alloc();
        if (next == found.placed.size() || found.placed[next].record != i) continue;
        if (found.placed[next].type != CoursePointType::generic && !itinerary.setPointType(index, found.placed[next].type))
            throw std::bad_alloc();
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
        if (!comment.empty() && !itinerary.setComment(index, comment.data(), comment.size())) throw std::bad_alloc();
    }
    for (const FitCoursePoint* point : aside) {
        Waypoint w;
        w.latitude = float(semicirclesToDegrees(point->latitude));
        w.longitude = float(semicirclesToDegrees(point->longitude));
        if (!point->name.empty()) w.comment = toValidUtf8(point->name);
        if (point->time != invalidUint32) w.time = (int64_t(point->time) + fitEpoch) * 1000;
        w.pointType = point->type;
        if (itinerary.addSideWaypoint(std::move(w)) < 0) throw std::bad_alloc();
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
}  // namespace mirovan

#include "formats/text/geojson.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "core/code_page.h"
#include "core/course_clock.h"
#include "core/decimal_text.h"
#include "core/file_frame.h"
#include "core/output_file.h"
#include "core/course_point.h"
#include "core/texts.h"
#include "formats/text/geojson_module.h"
#include "formats/xml/xml_text.h"

namespace mirovan {
namespace {

using geojson::Position;
using geojson::Text;

std::string_view viewOf(const Text& text) { return {text.data, text.size}; }

uint64_t positionKey(Position position) {
    // Equal floats give equal keys; -0 and 0 are the same position.
    const auto bits = [](float value) {
        if (value == 0.0f) value = 0.0f;
        uint32_t word = 0;
        static_assert(sizeof word == sizeof value);
        std::memcpy(&word, &value, sizeof word);
        return word;
    };
    return (uint64_t(bits(position.longitude)) << 32) | bits(position.latitude);
}

// A position's slot in the table of named Points: its key mixed with a seed drawn once per
// process (splitmix64's finaliser), so that a file cannot choose positions that all fall in one
// run of slots and make every look-up walk them.
uint64_t slotHash(uint64_t key) {
    static const uint64_t seed = [] {
        try {
            std::random_device source;
            return (uint64_t(source()) << 32) ^ source();
        } catch (...) {
            return uint64_t(0x2545F4914F6CDD1Dull);
        }
    }();
    uint64_t z = key ^ seed;
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The walk hands back well-formed UTF-8 only (the parser checks the file's, and an escape that
// gives no character is refused), kept as it is.
std::optional<std::string_view> textOf(const Text& text) {
    if (!text.data) return std::nullopt;
    return viewOf(text);
}

std::optional<int64_t> timeOf(const Text& text) {
    int64_t time = 0;
    if (!text.data || !readXsdDateTime(viewOf(text), time)) return std::nullopt;
    return time;
}

CoursePointType typeOf(const geojson::Point& point) {
    if (!point.type.data) return CoursePointType::generic;
    return coursePointTypeFromText(viewOf(point.type)).value_or(CoursePointType::generic);
}

// A Point as a waypoint: its name, height, time and course-point type.
Waypoint waypointOf(const geojson::Point& point) {
    Waypoint waypoint;
    waypoint.longitude = point.position.longitude;
    waypoint.latitude = point.position.latitude;
    if (point.comment.data) waypoint.comment.emplace(viewOf(point.comment));
    if (point.position.hasHeight) waypoint.height = point.position.height;
    waypoint.time = timeOf(point.time);
    waypoint.pointType = typeOf(point);
    return waypoint;
}

// A Point at a point of the line gives it its name and type.
void namePoint(Itinerary& line, int32_t vertex, const geojson::Point& point) {
    if (point.comment.data) line.setComment(vertex, point.comment.data, point.comment.size);
    const CoursePointType type = typeOf(point);
    if (type != CoursePointType::generic) line.setPointType(vertex, type);
}

// Each Point names the first point of the line at its position not yet taken by another, Points
// taken in file order; the Points at no such point are given back, to be kept beside the route.
// The Points are placed in a hash table by position, those of one position chained in file
// order; the line is then walked once, each of its points taking the next Point still waiting at
// its position. A route's Points are few, so the table stays small and the walk reads the line
// in order, with no sort of either list.
std::vector<uint32_t> nameLinePoints(Itinerary& line, const geojson::WalkResult& found) {
    const size_t count = found.pointCount;
    if (count == 0) return {};
    // Points that are the line's points one for one, in its order (what is written of a route
    // whose every point is named): each then names its own, with no table.
    if (count == found.lineCount) {
        bool inOrder = true;
        for (size_t i = 0; i < count && inOrder; ++i)
            inOrder = positionKey(found.points[i].position) == positionKey(found.line[i]);
        if (inOrder) {
            for (size_t i = 0; i < count; ++i) namePoint(line, int32_t(i), found.points[i]);
            return {};
        }
    }
    constexpr uint32_t none = UINT32_MAX;
    struct Slot {
        uint64_t key = 0;
        uint32_t next = none;  // the next Point waiting at this position, in file order
        uint32_t last = none;  // the last one, where the chain grows
    };
    size_t size = 16;
    while (size < 2 * count) size *= 2;
    const size_t mask = size - 1;
    std::vector<Slot> table(size);
    std::vector<uint32_t> after(count, none);  // the chain, by index in found.points
    std::vector<bool> placed(count, false);
    const auto slotOf = [&](uint64_t key) -> Slot& {
        size_t at = size_t(slotHash(key)) & mask;
        while (table[at].next != none && table[at].key != key) at = (at + 1) & mask;
        return table[at];
    };
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t key = positionKey(found.points[i].position);
        Slot& slot = slotOf(key);
        if (slot.next == none) {
            slot.key = key;
            slot.next = i;
        } else {
            after[slot.last] = i;
        }
        slot.last = i;
    }
    size_t waiting = count;
    for (size_t vertex = 0; vertex < found.lineCount && waiting > 0; ++vertex) {
        Slot& slot = slotOf(positionKey(found.line[vertex]));
        if (slot.next == none || slot.next == none - 1) continue;
        namePoint(line, int32_t(vertex), found.points[slot.next]);
        placed[slot.next] = true;
        --waiting;
        // A used-up position keeps its slot (none - 1), so that the probes past it still run on.
        slot.next = after[slot.next] == none ? none - 1 : after[slot.next];
    }
    std::vector<uint32_t> aside;
    for (uint32_t i = 0; i < count; ++i)
        if (!placed[i]) aside.push_back(i);
    return aside;
}

// Builds the itinerary from what the walk found: the lines, a part each, with their points
// named by the Points at them and the other Points beside the route; or without a line the
// Points as the route.
class ItineraryReceiver final : public geojson::WalkReceiver {
public:
    explicit ItineraryReceiver(Itinerary& itinerary) : itinerary_(itinerary) {}

    bool take(const geojson::WalkResult& found) override {
        try {
            if (found.lineCount > 0) {
                itinerary_.reserve(found.lineCount);
                for (size_t p = 0; p < found.partCount; ++p) {
                    const geojson::Part& part = found.parts[p];
                    const size_t end = p + 1 < found.partCount ? found.parts[p + 1].start : found.lineCount;
                    itinerary_.beginPart(textOf(part.name));
                    for (size_t i = part.start; i < end; ++i) {
                        const Position& position = found.line[i];
                        if (!appendAt(position)) return false;
                        const size_t element = position.element;
                        if (element < part.timeCount) {
                            const std::optional<int64_t> time = timeOf(found.times[part.timeStart + element]);
                            if (time && !itinerary_.setTime(itinerary_.lastIndex(), *time)) return false;
                        }
                    }
                }
                // One line alone is the route itself: its name is the route's, not a part's.
                if (itinerary_.partCount() == 1) itinerary_.setPartName(0, std::nullopt);
                for (const uint32_t aside : nameLinePoints(itinerary_, found))
                    if (itinerary_.addSideWaypoint(waypointOf(found.points[aside])) < 0) return false;
            } else {
                itinerary_.reserve(found.pointCount);
                for (size_t i = 0; i < found.pointCount; ++i)
                    if (itinerary_.append(waypointOf(found.points[i])) < 0) return false;
            }
            if (found.routeName.size > 0) itinerary_.setName(viewOf(found.routeName));
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

private:
    bool appendAt(Position position) {
        const int32_t index = itinerary_.append();
        if (index < 0) return false;
        itinerary_.setLongitude(index, position.longitude);
        itinerary_.setLatitude(index, position.latitude);
        if (position.hasHeight && !itinerary_.setHeight(index, position.height)) return false;
        return true;
    }

    Itinerary& itinerary_;
};

}  // namespace

int32_t parseGeoJsonWithRoom(std::string_view bytes, Itinerary& itinerary) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    std::string failure;
    const geojson::WalkFunction walk = geoJsonWalk(&failure);
    if (!walk) {
        setFailureReason(textWith(TextId::geoJsonModuleCannotBeLoaded, failure));
        return 1;
    }
    ItineraryReceiver receiver(itinerary);
    const char* reason = nullptr;
    const int32_t status = walk(bytes.data(), bytes.size(), bytes.size() + geoJsonRoom, &receiver, &reason);
    if (status == geojson::walkTaken) return 0;
    itinerary.clear();
    if (status == geojson::walkNotJson) setFailureReason(textWith(TextId::jsonError, reason ? reason : ""));
    return 1;
}

int32_t parseGeoJson(std::string_view bytes, Itinerary& itinerary) {
    std::string padded;
    try {
        padded.reserve(bytes.size() + geoJsonRoom);
        padded.assign(bytes);
        padded.resize(bytes.size() + geoJsonRoom);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return parseGeoJsonWithRoom(std::string_view(padded).substr(0, bytes.size()), itinerary);
}

namespace {

// A UTF-8 text as a JSON string, with the quote, the backslash and the control characters
// escaped; it is valid UTF-8 (a byte that starts no sequence would become U+FFFD).
void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string repaired;
    text = validUtf8(text, repaired);
    out.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out.push_back(hex[byte >> 4]);
                out.push_back(hex[byte & 15]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

void appendPosition(std::string& out, float longitude, float latitude, std::optional<double> height = std::nullopt) {
    out.push_back('[');
    appendFixedDecimal(out, double(longitude), 6);
    out.push_back(',');
    appendFixedDecimal(out, double(latitude), 6);
    if (height) {
        out.push_back(',');
        appendFixedDecimal(out, *height, 2);
    }
    out.push_back(']');
}

void appendTimeString(std::string& out, int64_t time) {
    out.push_back('"');
    appendUtcDateTime(out, time);
    out.push_back('"');
}

// A Point: its name (also as the description), time and course-point type, and its height
// as the position's third element.
void appendPointFeature(std::string& out, float longitude, float latitude, const std::optional<std::string_view>& comment,
                        std::optional<double> height, std::optional<int64_t> time, CoursePointType type) {
    out += "{\"type\":\"Feature\",\"properties\":{";
    bool first = true;
    if (comment) {
        out += "\"name\":";
        const size_t nameStart = out.size();
        appendJsonString(out, *comment);
        const size_t nameLength = out.size() - nameStart;
        out += ",\"description\":";
        out.append(out, nameStart, nameLength);  // the same string, escaped once
        first = false;
    }
    if (time) {
        out += first ? "\"time\":" : ",\"time\":";
        appendTimeString(out, *time);
        first = false;
    }
    if (type != CoursePointType::generic) {
        out += first ? "\"type\":" : ",\"type\":";
        appendJsonString(out, gpxTypeName(type));
    }
    out += "},\"geometry\":{\"type\":\"Point\",\"coordinates\":";
    appendPosition(out, longitude, latitude, height);
    out += "}}";
}

void appendPointFeature(std::string& out, const WaypointView& w) {
    appendPointFeature(out, w.longitude, w.latitude, w.comment, w.height, std::nullopt, w.pointType);
}

// One LineString Feature of the points first .. end-1, named, with the times as togeojson
// writes them (null for a point without one); false when the sink failed.
bool putLineFeature(TextSink& sink, const Itinerary& itinerary, int32_t first, int32_t end, std::string_view name) {
    std::string& out = sink.text;
    out += "{\"type\":\"Feature\",\"properties\":{\"name\":";
    appendJsonString(out, name);
    if (itinerary.hasTimes()) {
        out += ",\"coordinateProperties\":{\"times\":[";
        for (int32_t i = first; i < end; ++i) {
            if (i > first) out.push_back(',');
            if (const std::optional<int64_t> time = itinerary.timeAt(i)) appendTimeString(out, *time);
            else out += "null";
            if (!sink.flushIfFull()) return false;
        }
        out += "]}";
    }
    out += "},\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
    for (int32_t i = first; i < end; ++i) {
        if (i > first) out.push_back(',');
        appendPosition(out, itinerary.longitudeAt(i), itinerary.latitudeAt(i), itinerary.heightAt(i));
        if (!sink.flushIfFull()) return false;
    }
    out += "]}}";
    return true;
}

// A LineString holds two positions or more: a route of one point goes out as that Point alone.
// A route of several parts is a LineString Feature a part, named by it (else by the route).
void putGeoJson(TextSink& sink, const Itinerary& itinerary) {
    std::string& out = sink.text;
    const int32_t count = itinerary.count();
    out += "{\"type\":\"FeatureCollection\",\"features\":[\n";
    bool any = false;
    if (count >= 2) {
        uint32_t nameLength = 0;
        const char* name = itinerary.getName(&nameLength);
        const std::string_view routeName = name ? std::string_view(name, nameLength) : std::string_view();
        const int32_t parts = std::max(itinerary.partCount(), 1);
        for (int32_t p = 0; p < parts; ++p) {
            if (p > 0) out += ",\n";
            const std::optional<std::string_view> partName = parts > 1 ? itinerary.partName(p) : std::nullopt;
            if (!putLineFeature(sink, itinerary, parts > 1 ? itinerary.partStart(p) : 0,
                                parts > 1 ? itinerary.partEnd(p) : count, partName.value_or(routeName)))
                return;
        }
        any = true;
        for (int32_t i = 0; i < count; ++i) {
            const WaypointView w = *itinerary.waypointAt(i);
            if ((!w.comment || w.comment->empty()) && w.pointType == CoursePointType::generic) continue;
            out += ",\n";
            appendPointFeature(out, w);
            if (!sink.flushIfFull()) return;
        }
    } else if (count == 1) {
        const WaypointView w = *itinerary.waypointAt(0);
        appendPointFeature(out, w.longitude, w.latitude, w.comment, w.height, w.time, w.pointType);
        any = true;
    }
    for (const Waypoint& w : itinerary.sideWaypoints()) {
        if (any) out += ",\n";
        appendPointFeature(out, w.longitude, w.latitude, w.comment, w.height, w.time, w.pointType);
        any = true;
    }
    out += "\n]}\n";
}

}  // namespace

std::string geoJsonText(const Itinerary& itinerary) {
    return streamedText([&](TextSink& sink) { putGeoJson(sink, itinerary); });
}

int32_t writeGeoJson(const std::string& path, const Itinerary& itinerary, int32_t) {
    return writeStreamedFile(path, [&](TextSink& sink) { putGeoJson(sink, itinerary); });
}

}  // namespace mirovan

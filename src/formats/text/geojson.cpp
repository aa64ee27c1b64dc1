#include "formats/text/geojson.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/code_page.h"
#include "core/course_clock.h"
#include "core/decimal_text.h"
#include "core/file_frame.h"
#include "core/output_file.h"
#include "core/texts.h"
#include "formats/xml/tcx.h"

namespace mirovan {
namespace {

namespace ondemand = simdjson::ondemand;

// The parser reads lazily: a value is parsed where the reader asks for it, so no tree of the
// whole file is laid out in memory (for a large route that tree takes several times the file's
// size). The check below reads every value first, so that a file the reader would only half
// look at is still refused as a whole when any of it is not JSON.
constexpr size_t maxJsonDepth = simdjson::DEFAULT_MAX_DEPTH;

// Every value, key and structure of `json` (the document or one of its values) parsed once:
// numbers in range, strings and keys valid UTF-8 with sound escapes, nesting within the limit.
template <typename Json>
simdjson::error_code checkJson(Json& json, size_t depth) {
    if (depth > maxJsonDepth) return simdjson::DEPTH_ERROR;
    ondemand::json_type type;
    if (const auto error = json.type().get(type)) return error;
    switch (type) {
    case ondemand::json_type::array: {
        ondemand::array items;
        if (const auto error = json.get_array().get(items)) return error;
        for (auto item : items) {
            ondemand::value value;
            if (const auto error = item.get(value)) return error;
            if (const auto error = checkJson(value, depth + 1)) return error;
        }
        return simdjson::SUCCESS;
    }
    case ondemand::json_type::object: {
        ondemand::object members;
        if (const auto error = json.get_object().get(members)) return error;
        for (auto member : members) {
            ondemand::field field;
            if (const auto error = std::move(member).get(field)) return error;
            if (const auto error = field.unescaped_key().error()) return error;
            ondemand::value value = field.value();
            if (const auto error = checkJson(value, depth + 1)) return error;
        }
        return simdjson::SUCCESS;
    }
    case ondemand::json_type::number: return json.get_number().error();
    case ondemand::json_type::string: return json.get_string().error();
    case ondemand::json_type::boolean: return json.get_bool().error();
    case ondemand::json_type::null: {
        bool isNull = false;
        if (const auto error = json.is_null().get(isNull)) return error;
        return isNull ? simdjson::SUCCESS : simdjson::N_ATOM_ERROR;
    }
    }
    return simdjson::TAPE_ERROR;
}

// The whole document checked, then set back to its start for the reader.
simdjson::error_code checkDocument(ondemand::document& document) {
    if (const auto error = checkJson(document, 1)) return error;
    // Past the last value the location is out of bounds; anything else is left over.
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) return simdjson::TRAILING_CONTENT;
    document.rewind();
    return simdjson::SUCCESS;
}

struct Position {
    float longitude = 0.0f;
    float latitude = 0.0f;
    std::optional<double> height;  // the third element
};

// What a pass over the document gathers: the route's lines go straight into the itinerary, a
// part each.
struct GeoJsonReading {
    Itinerary& line;
    bool haveLine = false;
    std::string routeName;  // UTF-8, from the first line's Feature (else the collection)
    std::vector<Waypoint> points;
    bool failed = false;  // memory ran out
};

// The times of a line's positions, by position: togeojson's coordinateProperties.times, else
// coordTimes; one list a line (a MultiLineString's lists in a list). Absent: no time.
using LineTimes = std::vector<std::vector<std::optional<int64_t>>>;

// The texts a Feature's properties give its geometry. The views stay valid for the whole parse
// (they point into the parser's string buffer); they are taken before the geometry is read
// because the lazy parser reads an object's members one at a time.
struct FeatureTexts {
    std::optional<std::string_view> comment;    // a Point's
    std::optional<std::string_view> routeName;  // a line's
    std::optional<std::string_view> type;       // a Point's course-point type
    std::optional<int64_t> time;                // a Point's
    LineTimes times;                            // a line's
};

std::string_view typeOf(ondemand::object& members) {
    std::string_view type;
    if (members["type"].get_string().get(type) != simdjson::SUCCESS) return {};
    return type;
}

// The first of `keys` whose value is a non-empty string. Members are looked up by key in any
// order; of duplicate keys the first counts.
std::optional<std::string_view> firstText(ondemand::object& members, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        std::string_view text;
        if (members[key].get_string().get(text) == simdjson::SUCCESS && !text.empty()) return text;
    }
    return std::nullopt;
}

std::optional<int64_t> timeOf(ondemand::value value) {
    std::string_view text;
    int64_t time = 0;
    if (value.get_string().get(text) != simdjson::SUCCESS || !readXsdDateTime(text, time)) return std::nullopt;
    return time;
}

// A list of times, or a list of such lists (a MultiLineString's).
LineTimes readTimes(ondemand::value value) {
    LineTimes times;
    ondemand::array items;
    if (value.get_array().get(items) != simdjson::SUCCESS) return times;
    for (auto item : items) {
        ondemand::value element;
        if (item.get(element) != simdjson::SUCCESS) return times;
        ondemand::array inner;
        if (element.get_array().get(inner) == simdjson::SUCCESS) {
            auto& line = times.emplace_back();
            for (auto time : inner) {
                ondemand::value moment;
                line.push_back(time.get(moment) == simdjson::SUCCESS ? timeOf(moment) : std::nullopt);
            }
        } else {
            if (times.empty()) times.emplace_back();
            times.back().push_back(timeOf(element));
        }
    }
    return times;
}

// Properties that are an object name the geometry; null or anything else names nothing. The
// members are read in one pass (a look-up by key scans the object each time); of duplicate
// keys the first counts.
FeatureTexts textsOf(ondemand::object& feature) {
    FeatureTexts texts;
    ondemand::object properties;
    if (feature["properties"].get_object().get(properties) != simdjson::SUCCESS) return texts;
    enum Slot { name, title, desc, description, cmt, type, slots };
    constexpr std::string_view keys[slots] = {"name", "title", "desc", "description", "cmt", "type"};
    std::optional<std::string_view> found[slots];
    bool timeSeen = false, timesSeen = false, coordTimesSeen = false;
    LineTimes coordTimes;
    for (auto member : properties) {
        ondemand::field field;
        std::string_view key;
        if (std::move(member).get(field) != simdjson::SUCCESS || field.unescaped_key().get(key) != simdjson::SUCCESS) return texts;
        ondemand::value value = field.value();
        if (key == "time") {
            if (!timeSeen) texts.time = timeOf(value);
            timeSeen = true;
        } else if (key == "coordinateProperties") {
            ondemand::object inner;
            ondemand::value times;
            if (!timesSeen && value.get_object().get(inner) == simdjson::SUCCESS && inner["times"].get(times) == simdjson::SUCCESS) {
                texts.times = readTimes(times);
                timesSeen = true;
            }
        } else if (key == "coordTimes") {
            if (!coordTimesSeen) coordTimes = readTimes(value);
            coordTimesSeen = true;
        } else {
            for (int slot = 0; slot < slots; ++slot) {
                if (key != keys[slot] || found[slot]) continue;
                std::string_view text;
                found[slot] = value.get_string().get(text) == simdjson::SUCCESS ? text : std::string_view();
            }
        }
    }
    const auto text = [&](Slot slot) -> std::optional<std::string_view> {
        return found[slot] && !found[slot]->empty() ? found[slot] : std::nullopt;
    };
    const auto nameText = text(name);
    texts.comment = nameText ? nameText : text(desc) ? text(desc) : text(description) ? text(description) : text(cmt);
    texts.routeName = nameText ? nameText : text(title);
    texts.type = text(type);
    if (!timesSeen) texts.times = std::move(coordTimes);
    return texts;
}

// [longitude, latitude, altitude, ...]: elements past the third are passed over. False for
// anything else, and for a position outside -180..180, -90..90.
bool readPosition(ondemand::value value, Position& position) {
    ondemand::array numbers;
    if (value.get_array().get(numbers) != simdjson::SUCCESS) return false;
    double coordinates[3] = {0.0, 0.0, 0.0};
    size_t read = 0;
    for (auto number : numbers) {
        if (number.get_double().get(coordinates[read]) != simdjson::SUCCESS) {
            if (read < 2) return false;
            break;  // an altitude that is no number is none
        }
        if (++read == 3) break;
    }
    if (read < 2) return false;
    if (!(coordinates[0] >= -180.0 && coordinates[0] <= 180.0 && coordinates[1] >= -90.0 && coordinates[1] <= 90.0))
        return false;
    position = {float(coordinates[0]), float(coordinates[1]), std::nullopt};
    if (read == 3) position.height = coordinates[2];
    return true;
}

// One line, a part of the route named after its Feature, with the times given for it.
void appendLine(ondemand::value coordinates, const FeatureTexts& texts, size_t line, GeoJsonReading& reading) {
    ondemand::array positions;
    if (coordinates.get_array().get(positions) != simdjson::SUCCESS) return;
    const std::vector<std::optional<int64_t>> none;
    const auto& times = line < texts.times.size() ? texts.times[line] : none;
    reading.line.beginPart(texts.routeName);
    size_t at = 0;
    for (auto item : positions) {
        ondemand::value value;
        Position position;
        const size_t k = at++;
        if (item.get(value) != simdjson::SUCCESS || !readPosition(value, position)) continue;
        const int32_t index = reading.line.append();
        if (index < 0) {
            reading.failed = true;
            return;
        }
        reading.line.setLongitude(index, position.longitude);
        reading.line.setLatitude(index, position.latitude);
        if (position.height && !reading.line.setHeight(index, *position.height)) reading.failed = true;
        if (k < times.size() && times[k] && !reading.line.setTime(index, *times[k])) reading.failed = true;
    }
}

void addPoint(ondemand::value coordinates, const FeatureTexts& texts, GeoJsonReading& reading) {
    Position position;
    if (!readPosition(coordinates, position)) return;
    Waypoint point;
    point.longitude = position.longitude;
    point.latitude = position.latitude;
    point.height = position.height;
    point.time = texts.time;
    if (texts.comment) point.comment = toValidUtf8(*texts.comment);
    if (texts.type) point.pointType = coursePointTypeFromText(*texts.type).value_or(CoursePointType::generic);
    reading.points.push_back(std::move(point));
}

// `type` is the geometry's, read once: a second look-up would find the next "type" key.
void readGeometry(ondemand::object& members, std::string_view type, const FeatureTexts& texts, GeoJsonReading& reading) {
    if (type == "GeometryCollection") {
        ondemand::array geometries;
        if (members["geometries"].get_array().get(geometries) != simdjson::SUCCESS) return;
        for (auto part : geometries) {
            ondemand::object geometry;
            if (part.get_object().get(geometry) == simdjson::SUCCESS) readGeometry(geometry, typeOf(geometry), texts, reading);
        }
        return;
    }
    const bool isLine = type == "LineString" || type == "MultiLineString";
    if (type != "Point" && type != "MultiPoint" && !isLine) return;
    ondemand::value coordinates;
    if (members["coordinates"].get(coordinates) != simdjson::SUCCESS) return;
    if (type == "Point") {
        addPoint(coordinates, texts, reading);
    } else if (type == "MultiPoint") {
        ondemand::array positions;
        if (coordinates.get_array().get(positions) != simdjson::SUCCESS) return;
        for (auto item : positions) {
            ondemand::value position;
            if (item.get(position) == simdjson::SUCCESS) addPoint(position, texts, reading);
        }
    } else {
        const bool hadLine = reading.haveLine;
        if (type == "LineString") {
            appendLine(coordinates, texts, 0, reading);
        } else {
            ondemand::array parts;
            if (coordinates.get_array().get(parts) != simdjson::SUCCESS) return;
            size_t line = 0;
            for (auto item : parts) {
                ondemand::value part;
                if (item.get(part) == simdjson::SUCCESS) appendLine(part, texts, line, reading);
                ++line;
            }
        }
        reading.haveLine = !reading.line.isEmpty();
        if (reading.haveLine && !hadLine && texts.routeName) reading.routeName = *texts.routeName;
    }
}

void readObject(ondemand::object& members, GeoJsonReading& reading) {
    const std::string_view type = typeOf(members);
    if (type == "FeatureCollection") {
        ondemand::array features;
        if (members["features"].get_array().get(features) != simdjson::SUCCESS) return;
        for (auto item : features) {
            ondemand::object feature;
            if (item.get_object().get(feature) == simdjson::SUCCESS) readObject(feature, reading);
            if (reading.failed) return;
        }
        // A name beside the features (GDAL writes one) names a route whose line has none.
        if (const auto name = firstText(members, {"name"}); name && reading.routeName.empty()) reading.routeName = *name;
    } else if (type == "Feature") {
        const FeatureTexts texts = textsOf(members);
        ondemand::object geometry;
        if (members["geometry"].get_object().get(geometry) != simdjson::SUCCESS) return;  // none, or null
        readGeometry(geometry, typeOf(geometry), texts, reading);
    } else {
        readGeometry(members, type, FeatureTexts{}, reading);
    }
}

bool appendPointsAsRoute(Itinerary& itinerary, std::vector<Waypoint>& points) {
    itinerary.reserve(points.size());
    for (Waypoint& point : points)
        if (itinerary.append(std::move(point)) < 0) return false;
    return true;
}

}  // namespace

int32_t parseGeoJson(std::string_view bytes, Itinerary& itinerary) {
    try {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        ondemand::parser parser(geoJsonByteLimit);
        const simdjson::padded_string padded(bytes.data(), bytes.size());
        ondemand::document document;
        simdjson::error_code error = parser.iterate(padded).get(document);
        if (error == simdjson::SUCCESS) error = checkDocument(document);
        if (error != simdjson::SUCCESS) {
            setFailureReason(textWith(TextId::jsonError, std::string(simdjson::error_message(error))));
            return 1;
        }
        GeoJsonReading reading{itinerary, false, {}, {}, false};
        ondemand::object root;
        if (document.get_object().get(root) == simdjson::SUCCESS) readObject(root, reading);
        if (reading.failed) {
            itinerary.clear();
            return 1;
        }
        if (reading.haveLine) {
            // One line alone is the route itself: its name is the route's, not a part's.
            if (itinerary.partCount() == 1) itinerary.setPartName(0, std::nullopt);
            for (Waypoint& aside : nameLinePoints(itinerary, std::move(reading.points)))
                if (itinerary.addSideWaypoint(std::move(aside)) < 0) throw std::bad_alloc();
        } else if (!appendPointsAsRoute(itinerary, reading.points)) {
            itinerary.clear();
            return 1;
        }
        if (!reading.routeName.empty()) itinerary.setName(toValidUtf8(reading.routeName));
        return 0;
    } catch (const std::bad_alloc&) {
        itinerary.clear();
        return 1;
    }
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

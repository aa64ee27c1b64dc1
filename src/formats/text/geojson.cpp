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
#include "core/decimal_text.h"
#include "core/file_frame.h"
#include "core/output_file.h"
#include "core/texts.h"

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
};

struct NamedPoint {
    Position position;
    std::optional<std::string> comment;  // Windows-1252
};

// What a pass over the document gathers: the route's line goes straight into the itinerary.
struct GeoJsonReading {
    Itinerary& line;
    bool haveLine = false;
    std::string routeName;  // UTF-8, from the line's Feature (else the collection)
    std::vector<NamedPoint> points;
    bool failed = false;  // memory ran out
};

// The texts a Feature's properties give its geometry. The views stay valid for the whole parse
// (they point into the parser's string buffer); they are taken before the geometry is read
// because the lazy parser reads an object's members one at a time.
struct FeatureTexts {
    std::optional<std::string_view> comment;    // a Point's
    std::optional<std::string_view> routeName;  // a line's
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

// Properties that are an object name the geometry; null or anything else names nothing.
FeatureTexts textsOf(ondemand::object& feature) {
    FeatureTexts texts;
    ondemand::object properties;
    if (feature["properties"].get_object().get(properties) != simdjson::SUCCESS) return texts;
    // Each key is looked up once: a second look-up would move on to a duplicate of it.
    const auto name = firstText(properties, {"name"});
    texts.comment = name ? name : firstText(properties, {"desc", "description", "cmt"});
    texts.routeName = name ? name : firstText(properties, {"title"});
    return texts;
}

// [longitude, latitude, ...]: elements past the second are passed over. False for anything
// else, and for a position outside -180..180, -90..90.
bool readPosition(ondemand::value value, Position& position) {
    ondemand::array numbers;
    if (value.get_array().get(numbers) != simdjson::SUCCESS) return false;
    double coordinates[2] = {0.0, 0.0};
    size_t read = 0;
    for (auto number : numbers) {
        if (number.get_double().get(coordinates[read]) != simdjson::SUCCESS) return false;
        if (++read == 2) break;
    }
    if (read < 2) return false;
    if (!(coordinates[0] >= -180.0 && coordinates[0] <= 180.0 && coordinates[1] >= -90.0 && coordinates[1] <= 90.0))
        return false;
    position = {float(coordinates[0]), float(coordinates[1])};
    return true;
}

void appendLine(ondemand::value coordinates, GeoJsonReading& reading) {
    ondemand::array positions;
    if (coordinates.get_array().get(positions) != simdjson::SUCCESS) return;
    for (auto item : positions) {
        ondemand::value value;
        Position position;
        if (item.get(value) != simdjson::SUCCESS || !readPosition(value, position)) continue;
        const int32_t index = reading.line.append();
        if (index < 0) {
            reading.failed = true;
            return;
        }
        reading.line.setLongitude(index, position.longitude);
        reading.line.setLatitude(index, position.latitude);
    }
}

void addPoint(ondemand::value coordinates, const FeatureTexts& texts, GeoJsonReading& reading) {
    NamedPoint point;
    if (!readPosition(coordinates, point.position)) return;
    if (texts.comment) point.comment = toValidUtf8(*texts.comment);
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
    const bool isLine = (type == "LineString" || type == "MultiLineString") && !reading.haveLine;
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
        if (type == "LineString") {
            appendLine(coordinates, reading);
        } else {
            ondemand::array parts;
            if (coordinates.get_array().get(parts) != simdjson::SUCCESS) return;
            for (auto item : parts) {
                ondemand::value part;
                if (item.get(part) == simdjson::SUCCESS) appendLine(part, reading);
            }
        }
        reading.haveLine = !reading.line.isEmpty();
        if (reading.haveLine && texts.routeName) reading.routeName = *texts.routeName;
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

uint64_t positionKey(float longitude, float latitude) {
    // Equal floats give equal keys; -0 and 0 are the same position.
    const auto bits = [](float value) {
        if (value == 0.0f) value = 0.0f;
        uint32_t word = 0;
        static_assert(sizeof word == sizeof value);
        std::memcpy(&word, &value, sizeof word);
        return word;
    };
    return (uint64_t(bits(longitude)) << 32) | bits(latitude);
}

// Each named Point names the first unnamed point of the line at its position, Points taken in
// file order; a Point off the line names nothing. Both lists are sorted by position (then by
// order) and walked together: within one position the k-th Point names the k-th point of the
// line, in a pass that reads memory in order instead of a search per Point.
void nameLinePoints(Itinerary& line, const std::vector<NamedPoint>& points) {
    std::vector<std::pair<uint64_t, uint32_t>> named;  // position, index in `points`
    named.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].comment) named.emplace_back(positionKey(points[i].position.longitude, points[i].position.latitude), uint32_t(i));
    if (named.empty()) return;
    std::vector<std::pair<uint64_t, int32_t>> vertices;
    vertices.reserve(size_t(line.count()));
    for (int32_t i = 0; i < line.count(); ++i) vertices.emplace_back(positionKey(line.longitudeAt(i), line.latitudeAt(i)), i);
    // Points that are the line's points one for one, in its order (what is written of a route
    // whose every point is named): the k-th Point at a position is then the k-th point of the
    // line there, its own, and the sort would pair each with itself.
    const auto samePosition = [](const auto& point, const auto& vertex) { return point.first == vertex.first; };
    if (std::equal(named.begin(), named.end(), vertices.begin(), vertices.end(), samePosition)) {
        for (size_t i = 0; i < named.size(); ++i) {
            const std::string& comment = *points[named[i].second].comment;
            line.setComment(vertices[i].second, comment.data(), comment.size());
        }
        return;
    }
    std::sort(named.begin(), named.end());
    std::sort(vertices.begin(), vertices.end());
    size_t vertex = 0;
    for (const auto& [key, index] : named) {
        while (vertex < vertices.size() && vertices[vertex].first < key) ++vertex;
        if (vertex == vertices.size()) return;
        if (vertices[vertex].first != key) continue;  // no unnamed point of the line is there
        const std::string& comment = *points[index].comment;
        line.setComment(vertices[vertex].second, comment.data(), comment.size());
        ++vertex;
    }
}

bool appendPointsAsRoute(Itinerary& itinerary, const std::vector<NamedPoint>& points) {
    itinerary.reserve(points.size());
    for (const NamedPoint& point : points) {
        const int32_t index = itinerary.append();
        if (index < 0) return false;
        itinerary.setLongitude(index, point.position.longitude);
        itinerary.setLatitude(index, point.position.latitude);
        if (point.comment) itinerary.setComment(index, point.comment->data(), point.comment->size());
    }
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
            nameLinePoints(itinerary, reading.points);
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

void appendPosition(std::string& out, float longitude, float latitude) {
    out.push_back('[');
    appendFixedDecimal(out, double(longitude), 6);
    out.push_back(',');
    appendFixedDecimal(out, double(latitude), 6);
    out.push_back(']');
}

void appendPointFeature(std::string& out, const WaypointView& w) {
    out += "{\"type\":\"Feature\",\"properties\":{";
    if (w.comment) {
        out += "\"name\":";
        const size_t nameStart = out.size();
        appendJsonString(out, *w.comment);
        const size_t nameLength = out.size() - nameStart;
        out += ",\"description\":";
        out.append(out, nameStart, nameLength);  // the same string, escaped once
    }
    out += "},\"geometry\":{\"type\":\"Point\",\"coordinates\":";
    appendPosition(out, w.longitude, w.latitude);
    out += "}}";
}

// A LineString holds two positions or more: a route of one point goes out as that Point alone.
void putGeoJson(TextSink& sink, const Itinerary& itinerary) {
    std::string& out = sink.text;
    const int32_t count = itinerary.count();
    out += "{\"type\":\"FeatureCollection\",\"features\":[\n";
    if (count >= 2) {
        uint32_t nameLength = 0;
        const char* name = itinerary.getName(&nameLength);
        out += "{\"type\":\"Feature\",\"properties\":{\"name\":";
        appendJsonString(out, name ? std::string_view(name, nameLength) : std::string_view());
        out += "},\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
        for (int32_t i = 0; i < count; ++i) {
            if (i > 0) out.push_back(',');
            appendPosition(out, itinerary.longitudeAt(i), itinerary.latitudeAt(i));
            if (!sink.flushIfFull()) return;
        }
        out += "]}}";
        for (int32_t i = 0; i < count; ++i) {
            const WaypointView w = *itinerary.waypointAt(i);
            if (!w.comment || w.comment->empty()) continue;
            out += ",\n";
            appendPointFeature(out, w);
            if (!sink.flushIfFull()) return;
        }
    } else if (count == 1) {
        appendPointFeature(out, *itinerary.waypointAt(0));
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

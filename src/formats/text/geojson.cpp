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

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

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

std::string_view typeOf(object value) {
    std::string_view type;
    if (value["type"].get_string().get(type) != simdjson::SUCCESS) return {};
    return type;
}

// The first of `keys` whose value is a non-empty string, in the properties (an object; null or
// anything else holds none).
std::optional<std::string_view> firstText(const element* properties, std::initializer_list<const char*> keys) {
    object members;
    if (!properties || properties->get_object().get(members) != simdjson::SUCCESS) return std::nullopt;
    for (const char* key : keys) {
        std::string_view text;
        if (members[key].get_string().get(text) == simdjson::SUCCESS && !text.empty()) return text;
    }
    return std::nullopt;
}

// [longitude, latitude, ...]: elements past the second are passed over. False for anything
// else, and for a position outside -180..180, -90..90.
bool readPosition(element value, Position& position) {
    array numbers;
    if (value.get_array().get(numbers) != simdjson::SUCCESS) return false;
    double coordinates[2] = {0.0, 0.0};
    size_t read = 0;
    for (element number : numbers) {
        if (number.get_double().get(coordinates[read]) != simdjson::SUCCESS) return false;
        if (++read == 2) break;
    }
    if (read < 2) return false;
    if (!(coordinates[0] >= -180.0 && coordinates[0] <= 180.0 && coordinates[1] >= -90.0 && coordinates[1] <= 90.0))
        return false;
    position = {float(coordinates[0]), float(coordinates[1])};
    return true;
}

void appendLine(element coordinates, GeoJsonReading& reading) {
    array positions;
    if (coordinates.get_array().get(positions) != simdjson::SUCCESS) return;
    for (element value : positions) {
        Position position;
        if (!readPosition(value, position)) continue;
        const int32_t index = reading.line.append();
        if (index < 0) {
            reading.failed = true;
            return;
        }
        reading.line.setLongitude(index, position.longitude);
        reading.line.setLatitude(index, position.latitude);
    }
}

void addPoint(element coordinates, const element* properties, GeoJsonReading& reading) {
    NamedPoint point;
    if (!readPosition(coordinates, point.position)) return;
    if (const auto comment = firstText(properties, {"name", "desc", "description", "cmt"}))
        point.comment = utf8ToCp1252(*comment);
    reading.points.push_back(std::move(point));
}

void readGeometry(element geometry, const element* properties, GeoJsonReading& reading) {
    object members;
    if (geometry.get_object().get(members) != simdjson::SUCCESS) return;  // a null geometry
    const std::string_view type = typeOf(members);
    element coordinates;
    const bool hasCoordinates = members["coordinates"].get(coordinates) == simdjson::SUCCESS;
    if (type == "GeometryCollection") {
        array geometries;
        if (members["geometries"].get_array().get(geometries) != simdjson::SUCCESS) return;
        for (element part : geometries) readGeometry(part, properties, reading);
    } else if (!hasCoordinates) {
        return;
    } else if (type == "Point") {
        addPoint(coordinates, properties, reading);
    } else if (type == "MultiPoint") {
        array positions;
        if (coordinates.get_array().get(positions) != simdjson::SUCCESS) return;
        for (element position : positions) addPoint(position, properties, reading);
    } else if ((type == "LineString" || type == "MultiLineString") && !reading.haveLine) {
        if (type == "LineString") {
            appendLine(coordinates, reading);
        } else {
            array parts;
            if (coordinates.get_array().get(parts) != simdjson::SUCCESS) return;
            for (element part : parts) appendLine(part, reading);
        }
        reading.haveLine = !reading.line.isEmpty();
        if (reading.haveLine)
            if (const auto name = firstText(properties, {"name", "title"})) reading.routeName = *name;
    }
}

void readObject(element value, GeoJsonReading& reading) {
    object members;
    if (value.get_object().get(members) != simdjson::SUCCESS) return;
    const std::string_view type = typeOf(members);
    if (type == "FeatureCollection") {
        array features;
        if (members["features"].get_array().get(features) != simdjson::SUCCESS) return;
        for (element feature : features) {
            readObject(feature, reading);
            if (reading.failed) return;
        }
        // A name beside the features (GDAL writes one) names a route whose line has none.
        if (const auto name = firstText(&value, {"name"}); name && reading.routeName.empty()) reading.routeName = *name;
    } else if (type == "Feature") {
        element geometry, properties;
        if (members["geometry"].get(geometry) != simdjson::SUCCESS) return;
        const bool hasProperties = members["properties"].get(properties) == simdjson::SUCCESS;
        readGeometry(geometry, hasProperties ? &properties : nullptr, reading);
    } else {
        readGeometry(value, nullptr, reading);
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
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].comment) named.emplace_back(positionKey(points[i].position.longitude, points[i].position.latitude), uint32_t(i));
    if (named.empty()) return;
    std::vector<std::pair<uint64_t, int32_t>> vertices;
    vertices.reserve(size_t(line.count()));
    for (int32_t i = 0; i < line.count(); ++i) vertices.emplace_back(positionKey(line.longitudeAt(i), line.latitudeAt(i)), i);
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
        simdjson::dom::parser parser(geoJsonByteLimit);
        const simdjson::padded_string padded(bytes.data(), bytes.size());
        element root;
        if (const auto error = parser.parse(padded).get(root); error != simdjson::SUCCESS) {
            setReadFailureReason(textWith(TextId::jsonError, std::string(simdjson::error_message(error))));
            return 1;
        }
        GeoJsonReading reading{itinerary, false, {}, {}, false};
        readObject(root, reading);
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
        if (!reading.routeName.empty()) itinerary.setName(utf8ToCp1252(reading.routeName));
        return 0;
    } catch (const std::bad_alloc&) {
        itinerary.clear();
        return 1;
    }
}

int32_t readGeoJson(const std::string& path, Itinerary& itinerary) {
    return readFileWith(path, itinerary, parseGeoJson);
}

namespace {

// A Windows-1252 text as a JSON string: UTF-8, with the quote, the backslash and the control
// characters escaped.
void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : cp1252ToUtf8(text)) {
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
        appendJsonString(out, *w.comment);
        out += ",\"description\":";
        appendJsonString(out, *w.comment);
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

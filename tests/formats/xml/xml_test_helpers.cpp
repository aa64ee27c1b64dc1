#include "formats/xml/xml_test_helpers.h"

#include <cctype>

#include "core/numbers.h"
#include "formats/xml/gpx.h"
#include "formats/xml/kml.h"
#include "formats/xml/rdn.h"
#include "formats/xml/tcx.h"

namespace mirovan::test {

std::string describeItinerary(const Itinerary& itinerary) {
    std::string out = "name: ";
    const char* name = itinerary.getName();
    out += name ? name : "-";
    out += '\n';
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        const WaypointView w = *itinerary.waypointAt(i);
        appendFixed(out, w.longitude);
        out += ' ';
        appendFixed(out, w.latitude);
        out += ' ';
        appendInt(out, w.kind);
        out += w.comment ? " [" + std::string(*w.comment) + "]\n" : std::string(" -\n");
    }
    return out;
}

int32_t parseAs(std::string_view extension, std::string_view document, Itinerary& itinerary, size_t chunkSize) {
    if (extension == "gpx") return parseGpxInChunks(document, itinerary, chunkSize);
    if (extension == "kml") return parseKmlInChunks(document, itinerary, chunkSize);
    if (extension == "tcx") return parseTcxInChunks(document, itinerary, chunkSize);
    return parseRdnInChunks(document, itinerary, chunkSize);
}

namespace {

// Splits a unicsv line at its commas, outside double quotes ("" is a quote).
std::vector<std::string> csvFields(std::string_view line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace

std::vector<CsvPoint> readUnicsv(const std::string& text) {
    std::vector<CsvPoint> points;
    std::vector<std::string> header;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::vector<std::string> fields = csvFields(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (header.empty()) {
            header = fields;
            continue;
        }
        CsvPoint point;
        for (size_t k = 0; k < fields.size() && k < header.size(); ++k) {
            if (header[k] == "Latitude") point.latitude = fields[k];
            if (header[k] == "Longitude") point.longitude = fields[k];
            if (header[k] == "Name") point.name = fields[k];
        }
        points.push_back(point);
    }
    return points;
}

std::string parameterName(std::string fileName) {
    for (char& c : fileName)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return fileName;
}

}  // namespace mirovan::test

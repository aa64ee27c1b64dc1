#include "formats/text/ozi.h"

#include <optional>

#include "core/file_frame.h"
#include "core/numbers.h"
#include "core/output_file.h"
#include "formats/text/line_text.h"

namespace mirovan {
namespace {

constexpr std::string_view headerLine = "OziExplorer Route File Version 1.0";

struct RouteRead {
    bool headerSeen = false;
    std::optional<int32_t> routeNumber;  // of the first route line; later routes are skipped
};

void readRouteLine(std::string_view line, RouteRead& read, Itinerary& itinerary) {
    std::string_view field;
    nextField(line, ',', field);  // the tag
    if (!nextField(line, ',', field)) return;
    read.routeNumber = readInt(field);
    if (nextField(line, ',', field)) itinerary.setName(field);
}

bool readPointLine(std::string_view line, const RouteRead& read, Itinerary& itinerary) {
    std::string_view field;
    nextField(line, ',', field);  // the tag
    if (!nextField(line, ',', field) || readInt(field) != *read.routeNumber) return true;
    int32_t index = itinerary.append();
    if (index < 0) return false;
    // Fields 3 and 4 are point numbers, not read.
    if (!nextField(line, ',', field) || !nextField(line, ',', field)) return true;
    return readOziPointFields(line, itinerary, index);
}

}  // namespace

bool readOziPointFields(std::string_view& fields, Itinerary& itinerary, int32_t index) {
    std::string_view field;
    if (!nextField(fields, ',', field)) return true;
    if (!itinerary.setComment(index, field.data(), field.size())) return false;
    if (!nextField(fields, ',', field)) return true;
    itinerary.setLatitude(index, float(readDouble(field)));
    if (!nextField(fields, ',', field)) return true;
    itinerary.setLongitude(index, float(readDouble(field)));
    return true;
}

void appendOziPointFields(std::string& out, const WaypointView& waypoint) {
    if (waypoint.comment) appendOnOneLine(out, *waypoint.comment, ',');
    out.push_back(',');
    appendFixed(out, double(waypoint.latitude), 7);
    out.push_back(',');
    appendFixed(out, double(waypoint.longitude), 7);
    out.push_back(',');
}

int32_t parseOzi(std::string_view bytes, Itinerary& itinerary) {
    std::string converted;
    RouteRead read;
    LineCursor lines(utf8LineText(bytes, converted));
    std::string_view line;
    while (lines.next(line)) {
        if (!read.headerSeen) {
            read.headerSeen = line.starts_with(headerLine);
        } else if (line.starts_with("R,")) {
            if (!read.routeNumber) readRouteLine(line, read, itinerary);
        } else if (line.starts_with("W,") && read.routeNumber) {
            if (!readPointLine(line, read, itinerary)) return 1;
        }
    }
    return read.headerSeen ? 0 : 1;
}

namespace {

void putOzi(TextSink& sink, const Itinerary& itinerary) {
    std::string& out = sink.text;
    out += "OziExplorer Route File Version 1.0\r\nWGS 84\r\nReserved 1\r\nReserved 2\r\n";
    out += "R,0,";
    if (const char* name = itinerary.getName()) appendOnOneLine(out, name, ',');
    out += ",,\r\n";
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        out += "W,0,";
        appendInt(out, i + 1);
        out.push_back(',');
        appendInt(out, i + 1);
        out.push_back(',');
        appendOziPointFields(out, *itinerary.waypointAt(i));
        out += ",0,1,3,0,65535,,0,0\r\n";
        if (!sink.flushIfFull()) return;
    }
}

}  // namespace

std::string oziText(const Itinerary& itinerary) {
    return streamedText([&](TextSink& sink) { putOzi(sink, itinerary); });
}

int32_t writeOzi(const std::string& path, const Itinerary& itinerary, int32_t) {
    return writeStreamedFile(path, [&](TextSink& sink) { putOzi(sink, itinerary); });
}

}  // namespace mirovan

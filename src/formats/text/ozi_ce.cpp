#include "formats/text/ozi_ce.h"

#include "core/file_names.h"
#include "core/output_file.h"
#include "core/file_frame.h"
#include "formats/text/line_text.h"
#include "formats/text/ozi.h"

namespace mirovan {
namespace {

constexpr std::string_view headerLine = "H1,OziExplorer CE Route2 File Version 1.0";

bool readPointLine(std::string_view line, Itinerary& itinerary) {
    int32_t index = itinerary.append();
    if (index < 0) return false;
    std::string_view fields = line.substr(2);  // after "W,"
    return readOziPointFields(fields, itinerary, index);
}

}  // namespace

int32_t parseOziCe(std::string_view bytes, Itinerary& itinerary) {
    std::string converted;
    bool headerSeen = false;
    LineCursor lines(utf8LineText(bytes, converted));
    std::string_view line;
    while (lines.next(line)) {
        if (!headerSeen) {
            headerSeen = line.starts_with(headerLine);
        } else if (line.starts_with("H3,")) {
            std::string_view rest = line.substr(3), name;
            if (nextField(rest, ',', name)) itinerary.setName(name);
        } else if (line.starts_with("W,")) {
            if (!readPointLine(line, itinerary)) return 1;
        }
    }
    return headerSeen ? 0 : 1;
}

namespace {

void putOziCe(TextSink& sink, const Itinerary& itinerary) {
    std::string& out = sink.text;
    out += "H1,OziExplorer CE Route2 File Version 1.0\r\nWGS 84\r\nH3,";
    if (const char* name = itinerary.getName()) appendOnOneLine(out, name, ',');
    out += ",,0\r\n";
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        out += "W,";
        appendOziPointFields(out, *itinerary.waypointAt(i));
        out += "0\r\n";
        if (!sink.flushIfFull()) return;
    }
}

}  // namespace

std::string oziCeText(const Itinerary& itinerary) {
    return streamedText([&](TextSink& sink) { putOziCe(sink, itinerary); });
}

int32_t writeOziCe(const std::string& path, const Itinerary& itinerary, int32_t) {
    return writeStreamedFile(path, [&](TextSink& sink) { putOziCe(sink, itinerary); });
}

}  // namespace mirovan

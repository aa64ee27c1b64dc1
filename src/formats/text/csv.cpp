#include "formats/text/csv.h"

#include "core/file_frame.h"
#include "core/numbers.h"
#include "core/output_file.h"
#include "formats/text/line_text.h"

namespace mirovan {
namespace {

std::string_view trimComment(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '"')) text.remove_prefix(1);
    while (!text.empty() && std::string_view(" \"\r\n").find(text.back()) != std::string_view::npos) text.remove_suffix(1);
    return text;
}

}  // namespace

// `terminated`: the line had its line feed, which counts as something after a second comma.
bool readCsvLine(std::string_view line, bool terminated, Itinerary& itinerary) {
    std::string_view rest = line;
    std::string_view field;
    if (!nextField(rest, ',', field)) return true;  // no comma: not a waypoint
    int32_t index = itinerary.append();
    if (index < 0) return false;
    itinerary.setLongitude(index, float(readDouble(line)));
    std::string_view afterFirstComma = rest;
    if (!nextField(rest, ',', field)) return true;
    itinerary.setLatitude(index, float(readDouble(afterFirstComma)));
    if (rest.empty() && !terminated) return true;
    std::string_view comment = trimComment(rest);
    return itinerary.setComment(index, comment.data(), comment.size()) != 0;
}

int32_t parseCsv(std::string_view bytes, Itinerary& itinerary) { return parseLines(bytes, itinerary, readCsvLine); }

namespace {

void putCsv(TextSink& sink, const Itinerary& itinerary) {
    std::string& out = sink.text;
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        const WaypointView w = *itinerary.waypointAt(i);
        appendFixed(out, double(w.longitude));
        out.push_back(',');
        appendFixed(out, double(w.latitude));
        out += ",\"";
        if (w.comment) appendOnOneLine(out, *w.comment);
        out += "\"\r\n";
        if (!sink.flushIfFull()) return;
    }
}

}  // namespace

std::string csvText(const Itinerary& itinerary) {
    return streamedText([&](TextSink& sink) { putCsv(sink, itinerary); });
}

int32_t writeCsv(const std::string& path, const Itinerary& itinerary, int32_t) {
    return writeStreamedFile(path, [&](TextSink& sink) { putCsv(sink, itinerary); });
}

}  // namespace mirovan

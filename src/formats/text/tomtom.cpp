#include "formats/text/tomtom.h"

#include "core/file_names.h"

#include <cerrno>
#include <new>
#include <string_view>

#include "core/file_frame.h"
#include "core/numbers.h"
#include "core/output_file.h"
#include "formats/text/line_text.h"

namespace mirovan {
namespace {

constexpr float unitDegrees = 0.00001f;

}  // namespace

bool readTomTomLine(std::string_view line, bool terminated, Itinerary& itinerary) {
    if (!terminated) return true;  // text after the last line feed is not a line
    const int32_t index = itinerary.append();
    if (index < 0) return false;
    std::string_view field;
    if (!nextField(line, '|', field)) return true;
    itinerary.setLongitude(index, float(readInt(field) * double(unitDegrees)));
    if (!nextField(line, '|', field)) return true;
    itinerary.setLatitude(index, float(readInt(field) * double(unitDegrees)));
    if (!nextField(line, '|', field)) return true;
    itinerary.setComment(index, field.data(), field.size());
    if (!nextField(line, '|', field)) return true;
    itinerary.setKind(index, readInt(field));
    return true;
}

namespace {

int32_t toUnits(float degrees) { return floorToInt32(double(degrees) * 100000.0 + 0.5); }

}  // namespace

int32_t parseTomTom(std::string_view bytes, Itinerary& itinerary) { return parseLines(bytes, itinerary, readTomTomLine); }

namespace {

void putTomTom(TextSink& sink, const Itinerary& itinerary) {
    std::string& out = sink.text;
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        const WaypointView w = *itinerary.waypointAt(i);
        appendSignedPadded(out, toUnits(w.longitude), 7);
        out.push_back('|');
        appendSignedPadded(out, toUnits(w.latitude), 8);
        out.push_back('|');
        // A bar would end the field early: it goes, as line breaks become blanks.
        if (w.comment) appendOnOneLine(out, *w.comment, '|');
        out.push_back('|');
        appendInt(out, w.kind);
        out += "|\n";
        if (!sink.flushIfFull()) return;
    }
}

}  // namespace

std::string tomTomText(const Itinerary& itinerary) {
    return streamedText([&](TextSink& sink) { putTomTom(sink, itinerary); });
}

int32_t writeTomTomFile(const std::string& path, const Itinerary& itinerary) {
    return writeStreamedFile(path, [&](TextSink& sink) { putTomTom(sink, itinerary); });
}

std::string tomTomPartPath(const std::string& path, int part) { return numberedPath(path, part); }

int32_t tomTomPartCount(int32_t waypoints, int32_t option) {
    // A count of 1 would add no new waypoint per part and never end: one file, like 0.
    if (option < 2 || option >= waypoints) return 0;
    // The first part takes `option` waypoints, each further one `option - 1` new ones: 1 +
    // ceil((waypoints - option) / (option - 1)), which is 1 + (waypoints - 2) / (option - 1).
    return 1 + (waypoints - 2) / (option - 1);
}

std::vector<std::string> tomTomOutputPaths(const std::string& path, int32_t waypoints, int32_t option) {
    const int32_t parts = tomTomPartCount(waypoints, option);
    if (parts == 0) return {path};
    std::vector<std::string> paths;
    paths.reserve(size_t(parts));
    for (int32_t part = 1; part <= parts; ++part) paths.push_back(tomTomPartPath(path, part));
    return paths;
}

int32_t writeTomTom(const std::string& path, const Itinerary& itinerary, int32_t option) {
    const int32_t total = itinerary.count();
    const int32_t parts = tomTomPartCount(total, option);
    if (parts == 0) return writeTomTomFile(path, itinerary);

    int32_t firstFailure = 0;
    int32_t start = 0;
    try {
        for (int part = 1; part <= parts; ++part) {
            if (part > 1) --start;  // the last point of a part is the first of the next
            Itinerary stretch;
            stretch.copyRange(itinerary, start, option);
            if (stretch.isEmpty()) throw std::bad_alloc();  // no memory for the part's waypoints
            int32_t result = writeTomTomFile(tomTomPartPath(path, part), stretch);
            if (result != 0 && firstFailure == 0) firstFailure = result;
            start += stretch.count();
        }
    } catch (const std::bad_alloc&) {
        if (firstFailure == 0) firstFailure = ENOMEM;
    }
    return firstFailure;
}

}  // namespace mirovan

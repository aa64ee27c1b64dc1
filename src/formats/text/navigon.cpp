#include "formats/text/navigon.h"

#include "core/file_frame.h"
#include "core/numbers.h"
#include "core/output_file.h"
#include "formats/text/line_text.h"

namespace mirovan {
namespace {

constexpr int commentField = 6;
constexpr int longitudeField = 12;
constexpr int latitudeField = 13;

}  // namespace

bool readNavigonLine(std::string_view line, bool terminated, Itinerary& itinerary) {
    if (!terminated) return true;  // text after the last line feed is not a line
    int32_t index = itinerary.append();
    if (index < 0) return false;
    std::string_view field;
    for (int number = 1; number <= latitudeField && nextField(line, '|', field); ++number) {
        if (number == commentField && !itinerary.setComment(index, field.data(), field.size())) return false;
        if (number == longitudeField) itinerary.setLongitude(index, float(readDouble(field)));
        if (number == latitudeField) itinerary.setLatitude(index, float(readDouble(field)));
    }
    return true;
}

int32_t parseNavigon(std::string_view bytes, Itinerary& itinerary) { return parseLines(bytes, itinerary, readNavigonLine); }

namespace {

void putNavigon(TextSink& sink, const Itinerary& itinerary) {
    std::string& out = sink.text;
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        out += "-|-|16|-|-|-|-|-|-|-|-|";
        appendFixed(out, double(itinerary.longitudeAt(i)), 5);
        out.push_back('|');
        appendFixed(out, double(itinerary.latitudeAt(i)), 5);
        out += "|-|-|\r\n";
        if (!sink.flushIfFull()) return;
    }
}

}  // namespace

std::string navigonText(const Itinerary& itinerary) {
    return streamedText([&](TextSink& sink) { putNavigon(sink, itinerary); });
}

int32_t writeNavigon(const std::string& path, const Itinerary& itinerary, int32_t) {
    return writeStreamedFile(path, [&](TextSink& sink) { putNavigon(sink, itinerary); });
}

}  // namespace mirovan

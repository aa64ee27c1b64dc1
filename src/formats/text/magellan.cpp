#include "formats/text/magellan.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>

#include "core/character_table.h"
#include "core/file_names.h"
#include "core/file_frame.h"
#include "core/numbers.h"
#include "core/output_file.h"
#include "formats/text/line_text.h"

namespace mirovan {
namespace {

constexpr std::string_view waypointTag = "$PMGNWPL";
constexpr std::string_view routeTag = "$PMGNRTE";

enum : int32_t { noUnnamedYet = -1, unnamedRegistered = -2 };

struct MagellanRead {
    Itinerary waypointList;  // every waypoint sentence, in file order
    // Name (field 7) to the first waypoint carrying it, for route sentences. Views into the
    // mapped file. A waypoint without a name counts as named "" once a later waypoint has a
    // name, as in a list of names that grows up to the last index set.
    std::unordered_map<std::string_view, int32_t> firstWithName;
    int32_t firstUnnamed = noUnnamedYet;  // or unnamedRegistered once it answers to ""
    int nameOffset = 0;  // 1 when route sentences carry a route name in field 5
};

void rememberName(MagellanRead& read, std::string_view name, int32_t index) {
    if (read.firstUnnamed >= 0 && read.firstUnnamed < index) {
        read.firstWithName.try_emplace(std::string_view(), read.firstUnnamed);
        read.firstUnnamed = unnamedRegistered;
    }
    read.firstWithName.try_emplace(name, index);
}

void parseWaypointSentence(std::string_view line, MagellanRead& read) {
    Itinerary& list = read.waypointList;
    const int32_t index = list.append();
    if (index < 0) throw std::bad_alloc();
    // Fields 0 (the tag) to 8 (the comment), each used only when a comma follows it; the icon
    // and the checksum behind the last comma never are.
    std::string_view fields[9];
    int fieldCount = 0;
    while (fieldCount < 9 && nextField(line, ',', fields[fieldCount])) ++fieldCount;

    if (fieldCount > 2) {
        double latitude = ddmmToDegrees(readDouble(fields[1]));
        if (fields[2].starts_with('S')) latitude = -latitude;
        list.setLatitude(index, float(latitude));
    }
    if (fieldCount > 4) {
        double longitude = ddmmToDegrees(readDouble(fields[3]));
        if (fields[4].starts_with('W')) longitude = -longitude;
        list.setLongitude(index, float(longitude));
    }
    if (fieldCount <= 7) {
        if (read.firstUnnamed == noUnnamedYet) read.firstUnnamed = index;
        return;
    }
    rememberName(read, fields[7], index);
    if (fieldCount > 8) {
        // An empty comment: the name serves as comment.
        std::string_view comment = fields[8].empty() ? fields[7] : fields[8];
        if (!list.setComment(index, comment.data(), comment.size())) throw std::bad_alloc();
    }
}

void parseRouteSentence(std::string_view line, MagellanRead& read, Itinerary& itinerary) {
    const size_t commas = size_t(std::count(line.begin(), line.end(), ','));
    std::string_view field;
    for (size_t j = 0; j < commas && nextField(line, ',', field); ++j) {
        if (j == 2 && readInt(field) == 1) {
            // The first sentence of a route: one field more when it names the route.
            read.nameOffset = commas % 2 == 1 ? 1 : 0;
        } else if (j == 3 && !field.starts_with('c')) {
            return;  // not a route sentence this program reads
        } else if (j == 5 && read.nameOffset == 1 && itinerary.nameLength() == 0) {
            itinerary.setName(field);
        }
        if (j > size_t(read.nameOffset) + 4 && (j - size_t(read.nameOffset)) % 2 == 1) {
            auto found = read.firstWithName.find(field);
            if (found != read.firstWithName.end() &&
                itinerary.appendCopy(read.waypointList.waypointAt(found->second)) < 0)
                throw std::bad_alloc();
        }
    }
}

uint8_t xorOfBytes(std::string_view bytes) {
    uint8_t checksum = 0;
    for (char c : bytes) checksum ^= uint8_t(c);
    return checksum;
}

void appendSentence(std::string& out, std::string_view body) {
    out += body;
    out.push_back('*');
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    // The whole body counts: a "*" inside a comment or the route name is text, not the
    // start of the checksum.
    const uint8_t checksum = xorOfBytes(body.substr(std::min<size_t>(1, body.size())));
    out.push_back(hexDigits[checksum >> 4]);
    out.push_back(hexDigits[checksum & 0x0F]);
    out += "\r\n";
}

// The plain form of the character table in Windows-1252, without commas or line breaks.
std::string cleanText(std::string_view text) {
    std::string plain(text);
    replaceCharacters(plain, 1);
    std::string cleaned;
    appendOnOneLine(cleaned, plain, ',');
    return cleaned;
}

void appendPointName(std::string& body, int32_t number) {
    body += ",WPT";
    appendZeroPadded(body, number, 3);
    body += ",a";
}

}  // namespace

uint8_t sentenceChecksum(std::string_view sentence) {
    sentence.remove_prefix(std::min<size_t>(1, sentence.size()));
    return xorOfBytes(sentence.substr(0, sentence.find('*')));
}

double ddmmToDegrees(double ddmm) {
    const int32_t degrees = saturateToInt32(ddmm * 0.01);
    return degrees + (ddmm - 100.0 * degrees) / 60.0;
}

double degreesToDdmm(double degrees) {
    const int32_t whole = saturateToInt32(degrees);
    return std::fabs((degrees - whole) * 60.0 + 100.0 * whole);
}

int32_t parseMagellan(std::string_view bytes, Itinerary& itinerary) {
    try {
        std::string converted;
        MagellanRead read;
        bool sentenceSeen = false;
        LineCursor lines(utf8LineText(bytes, converted));
        std::string_view line;
        while (lines.next(line)) {
            if (line.starts_with(waypointTag)) {
                parseWaypointSentence(line, read);
            } else if (line.starts_with(routeTag)) {
                parseRouteSentence(line, read, itinerary);
            } else {
                continue;
            }
            sentenceSeen = true;
        }
        if (!sentenceSeen) return 1;
        // A waypoint file, or a route naming nothing known: every waypoint, in file order.
        if (itinerary.isEmpty())
            for (int32_t i = 0; i < read.waypointList.count(); ++i)
                if (itinerary.appendCopy(read.waypointList.waypointAt(i)) < 0) return 1;
        return 0;
    } catch (const std::bad_alloc&) {
        return 1;
    }
}

namespace {

void putMagellan(TextSink& sink, const Itinerary& itinerary, std::string_view routeName, bool withRouteName) {
    std::string& out = sink.text;
    const int32_t count = itinerary.count();
    std::string body;
    for (int32_t i = 0; i < count; ++i) {
        const WaypointView w = *itinerary.waypointAt(i);
        body = "$PMGNWPL,";
        appendPaddedFixed(body, degreesToDdmm(w.latitude), 3, 8);
        body += w.latitude < 0 ? ",S," : ",N,";
        appendPaddedFixed(body, degreesToDdmm(w.longitude), 3, 9);
        body += w.longitude < 0 ? ",W" : ",E";
        body += ",0000000,M,WPT";
        appendZeroPadded(body, i + 1, 3);
        body.push_back(',');
        if (w.comment) body += cleanText(*w.comment);
        body += ",a";
        appendSentence(out, body);
        if (!sink.flushIfFull()) return;
    }
    const int32_t sentences = (count + 1) / 2;
    for (int32_t s = 1; s <= sentences; ++s) {
        body = "$PMGNRTE,";
        appendInt(body, sentences);
        body.push_back(',');
        appendInt(body, s);
        body += ",c,1";
        if (withRouteName) {
            body.push_back(',');
            body += routeName;
        }
        appendPointName(body, 2 * s - 1);
        if (2 * s <= count) appendPointName(body, 2 * s);
        appendSentence(out, body);
        if (!sink.flushIfFull()) return;
    }
}

}  // namespace

std::string magellanText(const Itinerary& itinerary, std::string_view routeName, bool withRouteName) {
    return streamedText([&](TextSink& sink) { putMagellan(sink, itinerary, routeName, withRouteName); });
}

int32_t writeMagellan(const std::string& path, const Itinerary& itinerary, int32_t option) {
    return writeStreamedFile(path, [&](TextSink& sink) {
        const bool withRouteName = option != 0;
        putMagellan(sink, itinerary, withRouteName ? cleanText(routeNameFromPath(path)) : std::string(), withRouteName);
    });
}

}  // namespace mirovan

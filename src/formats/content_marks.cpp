#include "formats/content_marks.h"

#include <algorithm>
#include <cstdint>

#include "core/file_names.h"

namespace mirovan {
namespace {

constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";

std::string_view withoutUtf8Mark(std::string_view head) {
    return head.starts_with(utf8Mark) ? head.substr(utf8Mark.size()) : head;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view skipBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    return text;
}

// The local name of the document's root element: past the declaration, comments, processing
// instructions and a document type; "" when the head does not reach it or is not XML.
std::string_view xmlRootName(std::string_view head) {
    std::string_view text = withoutUtf8Mark(head);
    for (;;) {
        text = skipBlanks(text);
        if (!text.starts_with('<')) return {};
        std::string_view closing;
        if (text.starts_with("<?")) closing = "?>";
        else if (text.starts_with("<!--")) closing = "-->";
        else if (text.starts_with("<!")) closing = ">";  // a document type without an internal subset
        else break;
        const size_t end = text.find(closing);
        if (end == std::string_view::npos) return {};
        text.remove_prefix(end + closing.size());
    }
    text.remove_prefix(1);
    const size_t nameEnd = std::min(text.find_first_of(" \t\r\n/>"), text.size());
    if (nameEnd == text.size()) return {};  // the name runs past the head
    std::string_view name = text.substr(0, nameEnd);
    if (const size_t colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
    return name;
}

// Whether some whole line of the head (ended by a line feed: the line readers take nothing
// after the last one) satisfies `shaped`; its carriage return is left out.
template <typename Shaped>
bool someWholeLine(std::string_view head, Shaped shaped) {
    std::string_view text = withoutUtf8Mark(head);
    for (size_t feed = text.find('\n'); feed != std::string_view::npos; feed = text.find('\n')) {
        std::string_view line = text.substr(0, feed);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (shaped(line)) return true;
        text.remove_prefix(feed + 1);
    }
    return false;
}

// A whole line of fields, each ended by a bar: the fields, or none when it is not so shaped.
bool barFields(std::string_view line, std::string_view* fields, size_t wanted, size_t& count) {
    count = 0;
    if (!line.ends_with('|')) return false;
    while (!line.empty()) {
        const size_t bar = line.find('|');
        if (count < wanted) fields[count] = line.substr(0, bar);
        ++count;
        line.remove_prefix(bar + 1);
    }
    return true;
}

// A number of the line formats: an optional sign, digits, and with `decimals` an optional
// point followed by digits; its value within `limit` either side of zero.
bool isNumberWithin(std::string_view field, bool decimals, double scale, double limit) {
    if (field.starts_with('+') || field.starts_with('-')) field.remove_prefix(1);
    if (field.empty() || field.size() > 24) return false;
    double value = 0, fraction = 0;
    bool point = false, digit = false;
    for (const char c : field) {
        if (c == '.' && decimals && !point) {
            point = true;
            fraction = 1;
        } else if (c >= '0' && c <= '9') {
            digit = true;
            if (point) value += (fraction /= 10) * (c - '0');
            else value = value * 10 + (c - '0');
        } else {
            return false;
        }
    }
    return digit && value / scale <= limit;
}

bool isDigits(std::string_view field) {
    return !field.empty() && std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "lon|lat|comment|kind|" in whole 0.00001 degrees.
bool tomTomLine(std::string_view line) {
    std::string_view fields[4];
    size_t count = 0;
    if (!barFields(line, fields, 4, count) || count != 4) return false;
    return isNumberWithin(fields[0], false, 1e5, 180) && isNumberWithin(fields[1], false, 1e5, 90) && isDigits(fields[3]);
}

// Bar-ended fields, the longitude and latitude in fields 12 and 13 as decimal degrees.
bool navigonLine(std::string_view line) {
    std::string_view fields[13];
    size_t count = 0;
    if (!barFields(line, fields, 13, count) || count < 13) return false;
    return isNumberWithin(fields[11], true, 1, 180) && isNumberWithin(fields[12], true, 1, 90);
}

// A line of the head that starts with `wanted`, or, with `anywhere`, that holds it.
bool hasLine(std::string_view head, std::string_view wanted, bool anywhere) {
    std::string_view text = withoutUtf8Mark(head);
    while (!text.empty()) {
        const size_t feed = text.find('\n');
        const std::string_view line = text.substr(0, feed);
        if (anywhere ? line.find(wanted) != std::string_view::npos : line.starts_with(wanted)) return true;
        if (feed == std::string_view::npos) break;
        text.remove_prefix(feed + 1);
    }
    return false;
}

bool bcrSection(std::string_view head) {
    std::string_view text = withoutUtf8Mark(head);
    while (!text.empty()) {
        const size_t feed = text.find('\n');
        std::string_view line = text.substr(0, feed);
        while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
        if (equalsIgnoringCase(skipBlanks(line), "[CLIENT]")) return true;
        if (feed == std::string_view::npos) break;
        text.remove_prefix(feed + 1);
    }
    return false;
}

bool fitHeader(std::string_view head) {
    if (head.size() < 12) return false;
    const auto size = static_cast<uint8_t>(head[0]);
    return (size == 12 || size == 14) && head.substr(8, 4) == ".FIT";
}

bool geoJsonObject(std::string_view head) {
    return skipBlanks(withoutUtf8Mark(head)).starts_with('{') && head.find("\"type\"") != std::string_view::npos;
}

constexpr std::string_view compoundSignature{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};

}  // namespace

bool hasContentMarks(std::string_view key, std::string_view head) {
    if (key == "autoroute" || key == "autoroute-gb" || key == "mappoint" || key == "streets-trips")
        return head.starts_with(compoundSignature) || (head.size() >= 8 && head.substr(4, 4) == "MASM");  // or a flat journey
    if (key == "mapsource") return head.starts_with(std::string_view("MsRcf\0", 6));
    if (key == "mapsource-mps") return head.starts_with(std::string_view("MsRcd\0", 6));
    if (key == "pcx5") return hasLine(head, "SOFTWARE NAME & VERSION", true);
    if (key == "gpx") return xmlRootName(head) == "gpx";
    if (key == "kml") return xmlRootName(head) == "kml";
    if (key == "tcx") return xmlRootName(head) == "TrainingCenterDatabase";
    if (key == "rdn") return xmlRootName(head) == "RANDONNEE";
    if (key == "tomtom") return someWholeLine(head, tomTomLine);
    if (key == "navigon") return someWholeLine(head, navigonLine);
    if (key == "ozi") return hasLine(head, "OziExplorer Route File", false);
    if (key == "ozice") return hasLine(head, "H1,OziExplorer CE Route2 File", false);
    if (key == "magellan-rte" || key == "magellan-upt")
        return hasLine(head, "$PMGNWPL,", false) || hasLine(head, "$PMGNRTE,", false);
    if (key == "bcr") return bcrSection(head);
    if (key == "kmz") return head.starts_with(std::string_view("PK\x03\x04", 4));
    if (key == "geojson" || key == "geojson-json") return geoJsonObject(head);
    if (key == "fit") return fitHeader(head);
    return false;
}

}  // namespace mirovan

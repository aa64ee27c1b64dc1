#include "formats/text/pcx5.h"

#include <algorithm>
#include <array>
#include <ctime>

#include "core/clock.h"
#include "core/code_page.h"
#include "core/file_names.h"
#include "core/file_frame.h"
#include "core/loss_report.h"
#include "core/numbers.h"
#include "core/output_file.h"
#include "core/texts.h"
#include "formats/text/line_text.h"

namespace mirovan {
namespace {

constexpr std::array<std::string_view, 9> columnNames = {
    "IDNT", "LATITUDE", "LONGITUDE", "DATE", "TIME", "ALT", "DESCRIPTION", "PROXIMITY", "SYMBOL"};
enum { latitudeColumn = 1, longitudeColumn = 2, descriptionColumn = 6 };

constexpr size_t descriptionWidth = 40;

struct Column {
    size_t position = 0;  // 0: not found yet
    long length = 0;      // negative when the next column is unknown: up to the line end
};

struct Pcx5Read {
    bool recognised = false;
    Pcx5Notation notation = Pcx5Notation::degrees;
    std::array<Column, columnNames.size()> columns{};
};

void findColumns(std::string_view line, Pcx5Read& read) {
    for (size_t c = 0; c < columnNames.size(); ++c) {
        size_t at = line.find(columnNames[c]);
        if (at != std::string_view::npos) read.columns[c].position = at;
    }
    // SYMBOL, the last, keeps length 0.
    for (size_t c = 0; c + 1 < columnNames.size(); ++c)
        if (read.columns[c].position != 0)
            read.columns[c].length = long(read.columns[c + 1].position) - long(read.columns[c].position) - 1;
}

std::string_view columnOf(std::string_view line, const Column& column) {
    if (column.position >= line.size()) return {};
    if (column.length < 0) return line.substr(column.position);
    return line.substr(column.position, size_t(column.length));
}

// false for a "U" line without "LAT LON" and a known notation: reading stops there.
bool readNotation(std::string_view line, Pcx5Read& read) {
    size_t at = line.find("LAT LON");
    if (at == std::string_view::npos) return false;
    std::string_view notation = skipSpaces(line.substr(at + 7));
    auto startsWith = [&](std::string_view name) {
        return notation.size() >= name.size() && equalsIgnoringCase(notation.substr(0, name.size()), name);
    };
    if (startsWith("DEG"))
        read.notation = Pcx5Notation::degrees;
    else if (startsWith("DMS"))  // before "DM", which it starts with
        read.notation = Pcx5Notation::degreesMinutesSeconds;
    else if (startsWith("DM"))
        read.notation = Pcx5Notation::degreesMinutes;
    else
        return false;
    return true;
}

// "R", blanks, a two-character route number, blanks, the name.
void readRouteLine(std::string_view line, Itinerary& itinerary) {
    std::string_view rest = skipSpaces(line.substr(1));
    rest.remove_prefix(std::min<size_t>(2, rest.size()));
    rest = skipSpaces(rest);
    itinerary.setName(cp1252ToUtf8(rest));
}

bool readWaypointLine(std::string_view line, const Pcx5Read& read, Itinerary& itinerary) {
    int32_t index = itinerary.append();
    if (index < 0) return false;
    itinerary.setLatitude(index, pcx5Coordinate(columnOf(line, read.columns[latitudeColumn]), read.notation, true));
    itinerary.setLongitude(index, pcx5Coordinate(columnOf(line, read.columns[longitudeColumn]), read.notation, false));
    // The columns are counted in the file's 1252 bytes: the text is converted once cut out.
    const std::string_view bytes = columnOf(line, read.columns[descriptionColumn]);
    std::string converted;
    const std::string_view description = asciiRunEnd(bytes) == bytes.size() ? bytes : (converted = cp1252ToUtf8(bytes));
    return itinerary.setComment(index, description.data(), description.size()) != 0;
}

const char* const monthNames[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// "%+0<width>.7f" with the sign replaced by the hemisphere letter.
void appendHemisphereCoordinate(std::string& out, float value, int width, char positive, char negative) {
    size_t from = out.size();
    appendPaddedFixed(out, double(value), 7, width, true);
    out[from] = out[from] == '-' ? negative : positive;
}

void appendTwoDigits(std::string& out, int value) { appendZeroPadded(out, value, 2); }

}  // namespace

float pcx5Coordinate(std::string_view field, Pcx5Notation notation, bool isLatitude) {
    // A blank ahead of the letter comes from a point number of four digits (WPT1000), which
    // pushes the rest of its line one column on.
    field = skipSpaces(field);
    bool negative = false;
    if (!field.empty()) {
        char first = field[0];
        bool positive = first == '+' || first == (isLatitude ? 'N' : 'E');
        negative = first == '-' || first == (isLatitude ? 'S' : 'W');
        if (positive || negative) field.remove_prefix(1);
    }
    constexpr float sixtieth = 1.0f / 60.0f;
    constexpr float thirtySixHundredth = 1.0f / 3600.0f;
    const size_t degreeDigits = isLatitude ? 2 : 3;
    float value = 0.0f;
    if (notation == Pcx5Notation::degrees) {
        value = float(readDouble(field));
    } else if (notation == Pcx5Notation::degreesMinutesSeconds) {
        int32_t degrees = 0, minutes = 0;
        float seconds = 0.0f;
        // sscanf("%2d%2d%f"): a conversion that fails ends the ones behind it.
        if (scanInt(field, degrees, degreeDigits) && scanInt(field, minutes, 2)) scanFloat(field, seconds);
        value = float(degrees) + float(minutes) * sixtieth + seconds * thirtySixHundredth;
    } else {
        int32_t degrees = 0;
        float minutes = 0.0f;
        if (scanInt(field, degrees, degreeDigits)) scanFloat(field, minutes);
        value = float(degrees) + minutes * sixtieth;
    }
    return negative ? -value : value;
}

namespace {

enum class LineOutcome { goOn, stop, failed };

LineOutcome readLine(std::string_view line, Pcx5Read& read, Itinerary& itinerary) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // the CR of CR LF
    if (line.empty()) return LineOutcome::goOn;
    if (line[0] == 'H') {
        if (line.find("SOFTWARE NAME & VERSION") != std::string_view::npos) read.recognised = true;
        else if (read.recognised) findColumns(line, read);
        return LineOutcome::goOn;
    }
    if (!read.recognised) return LineOutcome::goOn;  // nothing counts before the software line
    switch (line[0]) {
    case 'R':
        readRouteLine(line, itinerary);
        return LineOutcome::goOn;
    case 'U':
        return readNotation(line, read) ? LineOutcome::goOn : LineOutcome::stop;
    case 'W':
        return readWaypointLine(line, read, itinerary) ? LineOutcome::goOn : LineOutcome::failed;
    default:
        return LineOutcome::goOn;
    }
}

}  // namespace

int32_t parsePcx5(std::string_view bytes, Itinerary& itinerary) {
    Pcx5Read read;
    LineCursor lines(bytes);
    std::string_view line;
    LineOutcome outcome = LineOutcome::goOn;
    while (outcome == LineOutcome::goOn && lines.next(line)) outcome = readLine(line, read, itinerary);
    // Read as text, the last line needs no line feed.
    if (outcome == LineOutcome::goOn && !lines.rest().empty()) outcome = readLine(lines.rest(), read, itinerary);
    if (outcome == LineOutcome::failed) return 1;
    if (!read.recognised) return 1;
    // A grid instead of "LAT LON" ends the reading as it stands, not normalised.
    if (outcome == LineOutcome::goOn) itinerary.normalise(false);
    return 0;
}

namespace {

void putPcx5(TextSink& sink, const Itinerary& itinerary, const std::tm& now) {
    std::string dateAndTime;
    appendTwoDigits(dateAndTime, now.tm_mday);
    dateAndTime.push_back('-');
    dateAndTime += now.tm_mon >= 0 && now.tm_mon < 12 ? monthNames[now.tm_mon] : "JAN";
    dateAndTime.push_back('-');
    appendTwoDigits(dateAndTime, (now.tm_year + 1900) % 100);
    dateAndTime.push_back(' ');
    appendTwoDigits(dateAndTime, now.tm_hour);
    dateAndTime.push_back(':');
    appendTwoDigits(dateAndTime, now.tm_min);
    dateAndTime.push_back(':');
    appendTwoDigits(dateAndTime, now.tm_sec);

    std::string& out = sink.text;
    out += "H  SOFTWARE NAME & VERSION\r\n";
    out += "I  PCX5 2.09 by Mirovan ";
    out += programVersion;
    out += " (";
    out += text(TextId::homeAddress, Language::English);
    out += ")\r\n\r\n";
    out += "H  R DATUM                IDX DA            DF            DX            DY            DZ\r\n";
    out += "M  G WGS 84               121 +0.000000e+00 +0.000000e+00 +0.000000e+00 +0.000000e+00 +0.000000e+00\r\n";
    out += "\r\nH  COORDINATE SYSTEM\r\nU  LAT LON DEG\r\n\r\nR  01 ";
    if (const char* name = itinerary.getName()) appendOnOneLine(out, name);
    out += "\r\n\r\n";
    out += "H  IDNT   LATITUDE    LONGITUDE    DATE      TIME     ALT   DESCRIPTION                              "
           "PROXIMITY     SYMBOL ;waypts\r\n";
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        const WaypointView w = *itinerary.waypointAt(i);
        out += "W  WPT";
        appendZeroPadded(out, i + 1, 3);
        out.push_back(' ');
        appendHemisphereCoordinate(out, w.latitude, 11, 'N', 'S');
        out.push_back(' ');
        appendHemisphereCoordinate(out, w.longitude, 12, 'E', 'W');
        out.push_back(' ');
        out += dateAndTime;
        out += " -9999 ";
        // Cut in the file's own bytes, once in 1252.
        const std::string description = toCp1252Reporting(w.comment.value_or(std::string_view()));
        if (description.size() > descriptionWidth) reportLoss(LossKind::namesCut, 1, descriptionWidth, LengthUnit::bytes);
        const std::string_view comment = std::string_view(description).substr(0, descriptionWidth);
        appendBytesOnOneLine(out, comment);
        out.append(descriptionWidth - comment.size(), ' ');
        out += " 0.00000e+000  00018\r\n";
        if (!sink.flushIfFull()) return;
    }
}

}  // namespace

std::string pcx5Text(const Itinerary& itinerary, const std::tm& now) {
    return streamedText([&](TextSink& sink) { putPcx5(sink, itinerary, now); });
}

int32_t writePcx5(const std::string& path, const Itinerary& itinerary, int32_t) {
    const std::tm now = currentUtcTime();
    return writeStreamedFile(path, [&](TextSink& sink) { putPcx5(sink, itinerary, now); });
}

}  // namespace mirovan

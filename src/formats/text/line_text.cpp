#include "formats/text/line_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/code_page.h"
#include "core/loss_report.h"
#include "core/numbers.h"

namespace mirovan {

namespace {

constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

size_t countLineFeeds(std::string_view text) {
    size_t lines = 0;
    for (const char* at = text.data(), *end = at + text.size();; ++lines) {
        at = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
        if (!at) break;
        ++at;
    }
    return lines;
}

void reserveLines(Itinerary& itinerary, size_t lines, size_t textBytes) {
    try {
        // Comments are parts of the lines, so the text's size bounds their bytes; the pages of
        // the room left unused are never touched and cost no memory.
        itinerary.reserve(lines, textBytes);
    } catch (const std::bad_alloc&) {
        // The waypoints are appended one by one and the vector grows as it must.
    }
}

// Hands every line of the text to `readLine`, then what follows the last line feed, if anything.
bool readLinesOf(std::string_view text, ReadLine readLine, Itinerary& itinerary) {
    LineCursor lines(text);
    std::string_view line;
    while (lines.next(line))
        if (!readLine(line, true, itinerary)) return false;
    return lines.rest().empty() || readLine(lines.rest(), false, itinerary);
}

// What the first pass over a file in pieces learns: the lines to make room for, and how
// utf8LineText would take the whole file. Pieces end at a line feed, which no UTF-8 sequence
// holds, so a piece's validity is that of its part of the whole.
struct LineSurvey {
    size_t lineFeeds = 0;
    bool started = false;
    bool byteOrderMark = false;
    bool validUtf8 = true;

    void add(std::string_view piece) {
        if (!started) byteOrderMark = piece.starts_with(utf8ByteOrderMark);
        started = true;
        lineFeeds += countLineFeeds(piece);
        if (byteOrderMark || !validUtf8) return;  // settled
        validUtf8 = isValidUtf8(piece);
    }
    bool isUtf8() const { return byteOrderMark || validUtf8; }
};

// The second pass: each piece converted when the survey says so, then its lines read. A
// carriage return right after a line feed belongs to that line end even when the feed ended
// the piece before.
class PieceLines {
public:
    PieceLines(const LineSurvey& survey, ReadLine readLine, Itinerary& itinerary)
        : survey_(survey), readLine_(readLine), itinerary_(itinerary) {}

    bool take(std::string_view piece) {
        if (survey_.isUtf8()) {
            if (!started_ && survey_.byteOrderMark && piece.starts_with(utf8ByteOrderMark))
                piece.remove_prefix(utf8ByteOrderMark.size());
            if (survey_.byteOrderMark) piece = validUtf8(piece, converted_);
        } else if (asciiRunEnd(piece) != piece.size()) {
            converted_ = cp1252ToUtf8(piece);
            piece = converted_;
        }
        // Every piece but the last ends with a line feed.
        if (started_ && piece.starts_with('\r')) piece.remove_prefix(1);
        started_ = true;
        return readLinesOf(piece, readLine_, itinerary_);
    }

private:
    const LineSurvey& survey_;
    ReadLine readLine_;
    Itinerary& itinerary_;
    std::string converted_;  // the piece in UTF-8, when it is converted
    bool started_ = false;
};

int32_t parseLinePieces(FileInPieces& file, Itinerary& itinerary, ReadLine readLine) {
    LineSurvey survey;
    if (!file.pass([&](std::string_view piece) {
            survey.add(piece);
            return true;
        }))
        return 1;
    // The file's size bounds the comments' bytes (twice that for a 1252 file, whose high bytes
    // take two in UTF-8; only a hint).
    reserveLines(itinerary, survey.lineFeeds, size_t(file.bytesRead()));
    PieceLines lines(survey, readLine, itinerary);
    return file.pass([&](std::string_view piece) { return lines.take(piece); }) ? 0 : 1;
}

}  // namespace

std::string_view utf8LineText(std::string_view bytes, std::string& converted) {
    if (bytes.starts_with(utf8ByteOrderMark)) return validUtf8(bytes.substr(utf8ByteOrderMark.size()), converted);
    if (isValidUtf8(bytes)) return bytes;
    converted = cp1252ToUtf8(bytes);
    return converted;
}

void reserveForLines(Itinerary& itinerary, std::string_view text) {
    reserveLines(itinerary, countLineFeeds(text), text.size());
}

int32_t parseLines(std::string_view bytes, Itinerary& itinerary, ReadLine readLine) {
    std::string converted;
    const std::string_view text = utf8LineText(bytes, converted);
    reserveForLines(itinerary, text);
    return readLinesOf(text, readLine, itinerary) ? 0 : 1;
}

int32_t readLineFile(const std::string& path, Itinerary& itinerary, ReadLine readLine, ParseBytes parseWhole,
                     AfterParse after, size_t pieceSize) {
    const ParsePieces parse = [readLine](FileInPieces& file, Itinerary& into) {
        return parseLinePieces(file, into, readLine);
    };
    return readFileInPieces(path, itinerary, parse, parseWhole, after, RouteNaming::afterFileTitle, pieceSize);
}

bool LineCursor::next(std::string_view& line) {
    const void* feed = std::memchr(rest_.data(), '\n', rest_.size());
    if (!feed) return false;
    size_t length = size_t(static_cast<const char*>(feed) - rest_.data());
    line = rest_.substr(0, length);
    size_t ending = length + 1;
    if (ending < rest_.size() && rest_[ending] == '\r') ++ending;
    rest_.remove_prefix(ending);
    return true;
}

bool nextField(std::string_view& line, char separator, std::string_view& field) {
    // Fields are short: a plain scan beats a memchr call per field.
    size_t at = 0;
    while (at < line.size() && line[at] != separator) ++at;
    if (at == line.size()) return false;
    field = line.substr(0, at);
    line.remove_prefix(at + 1);
    return true;
}

void appendOnOneLine(std::string& out, std::string_view text, char removed) {
    if (asciiRunEnd(text) == text.size()) return appendBytesOnOneLine(out, text, removed);
    appendBytesOnOneLine(out, toCp1252Reporting(text), removed);
}

void appendBytesOnOneLine(std::string& out, std::string_view bytes, char removed) {
    for (char c : bytes) {
        if (c == removed && removed != 0) continue;
        out.push_back(c == '\n' || c == '\r' ? ' ' : c);
    }
}

void appendPaddedFixed(std::string& out, double value, int decimals, int width, bool withSign) {
    std::string digits;
    if (withSign && !std::signbit(value)) digits.push_back('+');
    appendFixed(digits, value, decimals);
    const size_t padding = digits.size() < size_t(width) ? size_t(width) - digits.size() : 0;
    if (!std::isfinite(value)) {
        out.append(padding, ' ');
    } else {
        // The zeros go between the sign and the digits.
        size_t signLength = digits[0] == '+' || digits[0] == '-' ? 1 : 0;
        out.append(digits, 0, signLength);
        out.append(padding, '0');
        digits.erase(0, signLength);
    }
    out += digits;
}

}  // namespace mirovan

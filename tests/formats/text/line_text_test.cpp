// The code page of the line formats' texts: UTF-8 files are decoded into Windows-1252, any
// other file is read as Windows-1252.
#include "formats/text/line_text.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "core/file_frame.h"
#include "core/format_registry.h"
#include "formats/text/csv.h"
#include "formats/text/magellan.h"
#include "formats/text/navigon.h"
#include "formats/text/ozi.h"
#include "formats/text/ozi_ce.h"
#include "formats/text/tomtom.h"
#include "support/test_support.h"

namespace mirovan {
namespace {

// A file of one waypoint at 2.35 E, 48.85 N whose comment is "{}".
struct FormatCase {
    const char* label;
    ParseBytes parse;
    std::string_view before;  // the file up to the comment
    std::string_view after;   // the file behind it
};

const FormatCase formats[] = {
    {"csv", parseCsv, "2.35,48.85,\"", "\"\r\n"},
    {"tomtom", parseTomTom, "+235000|+4885000|", "|4|\n"},
    {"ozi", parseOzi, "OziExplorer Route File Version 1.0\r\nWGS 84\r\nReserved 1\r\nReserved 2\r\nR,0,R,,\r\nW,0,1,1,",
     ",48.85,2.35,0\r\n"},
    {"ozice", parseOziCe, "H1,OziExplorer CE Route2 File Version 1.0\r\nWGS 84\r\nH3,R,,0\r\nW,", ",48.85,2.35,0\r\n"},
    {"navigon", parseNavigon, "-|-|16|-|-|", "|-|-|-|-|-|2.35|48.85|-|-|\r\n"},
    {"magellan", parseMagellan, "$PMGNWPL,4851.000,N,00221.000,E,0000000,M,WPT001,", ",a*00\r\n"},
};

struct EncodingCase {
    const char* label;
    std::string_view start;    // what comes before the file's first line
    std::string_view comment;  // as stored in the file
    std::string_view read;     // as read, in UTF-8
};

const EncodingCase encodings[] = {
    {"utf8", "", "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},
    {"utf8WithByteOrderMark", "\xEF\xBB\xBF", "Caf\xC3\xA9", "Caf\xC3\xA9"},
    {"asciiWithByteOrderMark", "\xEF\xBB\xBF", "Cafe", "Cafe"},
    {"outside1252", "", "\xE4\xB8\xAD\xF0\x9F\x9A\xB2", "\xE4\xB8\xAD\xF0\x9F\x9A\xB2"},
    {"combiningMark", "", "Cafe\xCC\x81", "Cafe\xCC\x81"},
    // With the mark the file is UTF-8 whatever it holds: a stray byte becomes U+FFFD.
    {"byteOrderMarkThenStrayByte", "\xEF\xBB\xBF", "Caf\xE9", "Caf\xEF\xBF\xBD"},
    {"windows1252", "", "Caf\xE9 \x80 \x81", "Caf\xC3\xA9 \xE2\x82\xAC \xC2\x81"},
    // Not valid UTF-8 as a whole (the last byte, an overlong form): read as 1252, byte by byte.
    {"mixed", "", "Caf\xC3\xA9 \xE9", "Caf\xC3\x83\xC2\xA9 \xC3\xA9"},
    {"overlong", "", "\xC0\xAE", "\xC3\x80\xC2\xAE"},
    {"surrogate", "", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
    // Behind the mark, each byte of a malformed sequence is one U+FFFD.
    {"byteOrderMarkThenOverlong", "\xEF\xBB\xBF", "\xC0\xAE\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
};

TEST(LineFiles, TextsAreDecodedFromUtf8WhenTheFileIsUtf8) {
    for (const FormatCase& format : formats) {
        for (const EncodingCase& encoding : encodings) {
            SCOPED_TRACE(std::string(format.label) + " " + encoding.label);
            const std::string bytes = std::string(encoding.start) + std::string(format.before) +
                                      std::string(encoding.comment) + std::string(format.after);
            Itinerary itinerary;
            ASSERT_EQ(format.parse(bytes, itinerary), 0);
            ASSERT_EQ(itinerary.count(), 1);
            EXPECT_EQ(itinerary.waypointAt(0)->comment, std::string(encoding.read));
            EXPECT_NEAR(itinerary.longitudeAt(0), 2.35, 1e-5);
            EXPECT_NEAR(itinerary.latitudeAt(0), 48.85, 1e-5);
        }
    }
}

// Everything a reader leaves in an itinerary, exactly: name, then per waypoint the bits of
// both coordinates, the kind and the comment (absent or its bytes).
std::string exactly(const Itinerary& itinerary) {
    std::string out = itinerary.getName() ? itinerary.getName() : "(no name)";
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        const WaypointView w = *itinerary.waypointAt(i);
        out += "\n" + std::to_string(std::bit_cast<uint32_t>(w.longitude)) + " " +
               std::to_string(std::bit_cast<uint32_t>(w.latitude)) + " " + std::to_string(w.kind) + " " +
               (w.comment ? "[" + std::string(*w.comment) + "]" : "-");
    }
    return out;
}

// Each line as a waypoint whose comment is the line and whose kind says whether it had its
// line feed: shows exactly what the line walk hands a format.
bool lineAsWaypoint(std::string_view line, bool terminated, Itinerary& itinerary) {
    const int32_t index = itinerary.append();
    return index >= 0 && itinerary.setComment(index, line.data(), line.size()) && itinerary.setKind(index, terminated);
}
int32_t parseRawLines(std::string_view bytes, Itinerary& itinerary) { return parseLines(bytes, itinerary, lineAsWaypoint); }

const FormatEntry& rowOf(const char* key) { return formatTable()[size_t(rowForKey(key))]; }

// The three rows whose lines are read each on its own, in pieces and whole, and the raw lines.
const struct {
    const char* label;
    FormatEntry row;  // its reading parts
} piecewiseFormats[] = {
    {"lines", {.parse = parseRawLines, .after = AfterParse::asParsed, .readLine = lineAsWaypoint}},
    {"tomtom", rowOf("tomtom")},
    {"csv", rowOf("csv")},
    {"navigon", rowOf("navigon")},
};

// Lines that each format makes something of: bars for TomTom and Navigon, commas for CSV.
constexpr std::string_view lines =
    "+235000|+4885660|Paris|4|\n"
    "2.35,48.85,\"Gare, du Nord\"\n"
    "-|-|16|-|-|Tours|-|-|-|-|-|0.6848|47.3941|-|\n"
    "\n"
    "-050000|+0500000||1|\n";
// Enough ASCII before a late line that the first pieces see none of its bytes.
const std::string longStart = std::string(lines) + std::string(lines) + std::string(lines);

const struct {
    const char* label;
    std::string bytes;
} piecewiseInputs[] = {
    {"plainLines", std::string(lines)},
    {"crLf", "1.5,2.5,a\r\n+100|+200|b|3|\r\n\r\n-|-|16|-|-|c|-|-|-|-|-|1|2|\r\n"},
    // A carriage return after the feed belongs to the line end, even at a piece's start.
    {"lfCr", "1.5,2.5,a\n\r+100|+200|b|3|\n\r\n\r"},
    {"lastLineWithoutFeed", std::string(lines) + "7.25,8.5,\"tail\""},
    {"onlyTextWithoutFeed", "7.25,8.5,tail|1|2|"},
    {"onlyFeeds", "\n\n\n"},
    {"empty", ""},
    // Decided over the whole file: the one multi-byte sequence is far behind the start.
    {"lateUtf8", longStart + "+100|+200|Caf\xC3\xA9 \xE2\x82\xAC|3|\n3.5,4.5,\xC3\xA9t\xC3\xA9\n"},
    // Valid UTF-8 early, a stray byte late: the whole file is 1252 as it is.
    {"lateInvalidByte", "1,2,Caf\xC3\xA9\n" + longStart + "+100|+200|Caf\xE9|3|\n"},
    {"lateCutSequence", "1,2,Caf\xC3\xA9\n" + longStart + "3,4,\xE2\x82\n"},
    {"byteOrderMark", "\xEF\xBB\xBF" + std::string(lines) + "1,2,Caf\xC3\xA9 \xE9\n"},
    {"byteOrderMarkAlone", "\xEF\xBB\xBF"},
};

// Pieces of one byte cut every line and every UTF-8 sequence between reads; the default size
// holds each file whole.
TEST(LineFilesInPieces, GiveWhatTheWholeFileParseGives) {
    test::TemporaryFolder folder;
    const std::string path = folder.file("Tour.txt");
    for (const auto& input : piecewiseInputs) {
        test::writeBytes(path, input.bytes);
        for (const auto& format : piecewiseFormats) {
            Itinerary whole;
            const int32_t wholeResult = readFileWith(path, whole, format.row.parse, format.row.after);
            for (size_t pieceSize : {size_t(1), size_t(2), size_t(7), defaultPieceSize}) {
                SCOPED_TRACE(std::string(input.label) + " " + format.label + " pieces of " + std::to_string(pieceSize));
                Itinerary pieces;
                EXPECT_EQ(readWithRow(format.row, path, pieces, pieceSize), wholeResult);
                EXPECT_EQ(exactly(pieces), exactly(whole));
            }
        }
    }
}

// Shortened by another program at any moment of either pass: a route of whole lines from the
// file, or a refusal when it was read empty; never a signal.
TEST(LineFilesInPieces, AFileShortenedWhileItIsReadGivesWholeLinesOrARefusal) {
    test::TemporaryFolder folder;
    const std::string path = folder.file("shrinking.itn");
    std::string full;
    for (int i = 0; i < 50000; ++i) full += "+100|+200|x|0|\n";
    for (int round = 0; round < 100; ++round) {
        test::writeBytes(path, full);
        std::atomic<bool> started = false;
        std::thread truncating([&] {
            started = true;
            std::this_thread::sleep_for(std::chrono::microseconds(100 * (round % 10)));
            ::truncate(path.c_str(), off_t(full.size() / 2 + 7));  // in the middle of a line
            ::truncate(path.c_str(), round % 2 ? 3 : 0);
        });
        while (!started) std::this_thread::yield();
        Itinerary route;
        const int32_t result = test::readAs("tomtom", path, route, 4096);
        truncating.join();
        if (result != 0) {
            EXPECT_EQ(result, 1);
            EXPECT_TRUE(route.isEmpty());
            continue;
        }
        EXPECT_LE(route.count(), 50000);
        for (int32_t i = 0; i < route.count(); ++i)
            ASSERT_EQ(route.commentAt(i), std::string_view("x")) << "round " << round << ", waypoint " << i;
    }
}

}  // namespace
}  // namespace mirovan

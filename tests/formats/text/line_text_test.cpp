// The code page of the line formats' texts: UTF-8 files are decoded into Windows-1252, any
// other file is read as Windows-1252.
#include "formats/text/line_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/file_frame.h"
#include "formats/text/csv.h"
#include "formats/text/magellan.h"
#include "formats/text/navigon.h"
#include "formats/text/ozi.h"
#include "formats/text/ozi_ce.h"
#include "formats/text/tomtom.h"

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
    std::string_view read;     // as read, in Windows-1252
};

const EncodingCase encodings[] = {
    {"utf8", "", "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xE9 \x80"},
    {"utf8WithByteOrderMark", "\xEF\xBB\xBF", "Caf\xC3\xA9", "Caf\xE9"},
    {"asciiWithByteOrderMark", "\xEF\xBB\xBF", "Cafe", "Cafe"},
    {"outside1252", "", "\xE4\xB8\xAD\xF0\x9F\x9A\xB2", "??"},
    // With the mark the file is UTF-8 whatever it holds: a stray byte becomes "?".
    {"byteOrderMarkThenStrayByte", "\xEF\xBB\xBF", "Caf\xE9", "Caf?"},
    {"windows1252", "", "Caf\xE9 \x80", "Caf\xE9 \x80"},
    // Not valid UTF-8 as a whole (the last byte, an overlong form): read as 1252, as it is.
    {"mixed", "", "Caf\xC3\xA9 \xE9", "Caf\xC3\xA9 \xE9"},
    {"overlong", "", "\xC0\xAE", "\xC0\xAE"},
    {"surrogate", "", "\xED\xA0\x80", "\xED\xA0\x80"},
    // Behind the mark, each byte of a malformed sequence is one "?".
    {"byteOrderMarkThenOverlong", "\xEF\xBB\xBF", "\xC0\xAE\xE2\x82", "????"},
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

}  // namespace
}  // namespace mirovan

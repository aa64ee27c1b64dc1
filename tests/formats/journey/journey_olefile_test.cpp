// The journey fixture and the journey golden as another program's compound-file reader finds
// them: tests/tools/journey_check.py reads each document with Python's olefile and describes its
// streams, its document version and the "Journey" stream field by field from the layout of the
// format, so that an offset this program's writer and reader both got wrong would show here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "formats/journey/journey_writer.h"
#include "support/test_support.h"

namespace mirovan {
namespace {

constexpr const char* python = "/usr/bin/python3";
constexpr int checkerWithoutOlefile = 77;

// The streams of the embedded template, which the writer keeps, with the "Journey" stream's size.
std::string streamsWithJourneyOf(int size) {
    return "stream '\\x05Olhud5yvVwudb10uAaq5ezn4Ac' 324\n"
           "stream '\\x05SebiesnrMkudrfcoIaamtykdDa' 176\n"
           "stream '\\x05SummaryInformation' 520\n"
           "stream 'Annotations' 16\n"
           "stream 'Contents' 208\n"
           "stream 'Highlights' 6\n"
           "stream 'Journey' " + std::to_string(size) + "\n"
           "stream 'UserData' 0\n"
           "document version 12\n";
}

// Angle units (a turn is 2^32) of the positions, worked out apart from the writer:
// 2.35 E = 28036590, 48.85 N = 582803182, 0.1 W = -1193046, 51.5 N = 614418932; the fixture's
// longitudes are 0.00235 E = 28036 and 0.001 W = -11930 (its itinerary's lines gave 235 and -100).
const struct {
    const char* label;
    const char* fixture;  // the document, or null: the two stops written now
    const char* golden;   // the "Journey" stream it must hold, or null
    std::string described;
} cases[] = {
    {"two_stops_axe", "journey/two-stops.axe", nullptr,
     streamsWithJourneyOf(724) +
         "Journey: 724 bytes, 'MASM' at 4, words 600 800 0 6 0 48, 2 stops\n"
         "stop 'Paris centre' at 32: zeros yes, longitude 28036 latitude 582803182\n"
         "  then fffeff, UTF-16 name of 12 units 'Paris centre'\n"
         "  trailer 0 1 4 0 1 6 zeros yes, position 582803182 28036 582803182 28036\n"
         "stop 'London' at 189: zeros yes, longitude -11930 latitude 614418932\n"
         "  then fffeff, UTF-16 name of 6 units 'London'\n"
         "  trailer 0 1 4 0 1 6 zeros yes, position 614418932 -11930 614418932 -11930\n"
         "remainder: 396 bytes from 328\n"},
    {"journey_two_stops_golden", nullptr, "journey/golden/journey-two-stops~Journey.bin",
     streamsWithJourneyOf(760) +
         "Journey: 760 bytes, 'MASM' at 4, words 600 800 0 6 0 48, 2 stops\n"
         "stop 'Paris Nord' at 32: zeros yes, longitude 28036590 latitude 582803182\n"
         "  then fffeff, UTF-16 name of 10 units 'Paris Nord'\n"
         "  trailer 0 1 4 0 1 6 zeros yes, position 582803182 28036590 582803182 28036590\n"
         "stop \"London, King's Cross\" at 183: zeros yes, longitude -1193046 latitude 614418932\n"
         "  then fffeff, UTF-16 name of 20 units \"London, King's Cross\"\n"
         "  trailer 0 1 4 0 1 6 zeros yes, position 614418932 -1193046 614418932 -1193046\n"
         "remainder: 396 bytes from 364\n"
         "equals the golden: yes\n"},
};

TEST(JourneyFiles, OlefileFindsEveryFieldWhereTheFormatPutsIt) {
    if (!std::filesystem::exists(python)) GTEST_SKIP() << "python3 is not installed: the journey files are not checked by olefile";
    test::SettingsFolder settings;  // no template set: the embedded one
    test::TemporaryFolder folder;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        std::string document;
        if (row.fixture) {
            document = test::fixturePath(row.fixture);
        } else {
            document = folder.file("two.axe");
            Itinerary itinerary;
            test::fillItinerary(itinerary, {{2.35f, 48.85f, "Paris Nord"}, {-0.1f, 51.5f, "London, King's Cross"}});
            ASSERT_EQ(writeJourney(document, itinerary, 0), 0);
        }
        std::vector<std::string> arguments = {MIROVAN_JOURNEY_CHECK, document};
        if (row.golden) arguments.push_back(test::fixturePath(row.golden));
        const test::ProcessResult run = test::runProgram(python, arguments);
        if (run.status == checkerWithoutOlefile) GTEST_SKIP() << run.errors << ": the journey files are not checked";
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.out, row.described);
    }
}

}  // namespace
}  // namespace mirovan

// The line-format writers as one table each: the sample route written and read back (OziExplorer
// has its own table, for its two forms), and coordinates that are no finite number.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "formats/format_test_support.h"
#include "formats/text/csv.h"
#include "formats/text/magellan.h"
#include "formats/text/navigon.h"
#include "formats/text/pcx5.h"
#include "formats/text/tomtom.h"

namespace mirovan::test {
namespace {

struct RoundTripCase {
    const char* label;
    FormatWriter writer;
    const char* readerKey;  // the row that reads the file back
    int32_t option;
    const char* written;  // the file name the writer is given
    const char* read;     // the name the reader finds it under
    const char* name;     // the route name read back
    std::vector<ExpectedPoint> points;
    double tolerance;
    bool kindsNormalised;  // the reader gives departure, ordinary ..., destination
};

// PCX5 keeps a comment of up to 40 characters (bytes of its 1252), padded with blanks.
std::string padded(std::string text) { return text.append(40 - utf8CharacterCount(text), ' '); }

const std::vector<ExpectedPoint> magellanPoints = {
    {2.3522, 48.8566, "Paris France"},
    {-1.5536, 47.2184, "Nantes ete Loire"},
    {0.6848, 47.3941, "Tours  second line"},
    {-0.5, -5.5, "WPT004"},
    {-70.25, -33.4489, "A comment much longer than forty bytes cut by PCX5"},
};

const RoundTripCase roundTripCases[] = {
    {"Csv", writeCsv, "csv", 0, "Loire.csv", "Loire.csv", "Loire",
     {
         {2.3522, 48.8566, "Paris, France"},
         {-1.5536, 47.2184, "Nantes \xC3\xA9t\xC3\xA9 \"Loire"},  // its closing quote is trimmed
         {0.6848, 47.3941, "Tours  second line"},
         {-0.5, -5.5, ""},
         {-70.25, -33.4489, "A comment much longer than forty bytes, cut by PCX5"},
     },
     1e-6, true},
    {"Navigon", writeNavigon, "navigon", 0, "Loire.rte", "Loire.rte", "Loire",
     {{2.3522, 48.8566, "-"}, {-1.5536, 47.2184, "-"}, {0.6848, 47.3941, "-"}, {-0.5, -5.5, "-"}, {-70.25, -33.4489, "-"}},
     1e-5, false},
    // The Magellan writer's .mag is read back as a route file (.rte), with either option.
    {"Magellan", writeMagellan, "magellan-rte", 0, "Loire.mag", "Loire.rte", "Loire", magellanPoints, 2e-5, true},
    {"MagellanExplorist", writeMagellan, "magellan-rte", 1, "Loire.mag", "Loire.rte", "Loire", magellanPoints, 2e-5, true},
    {"Pcx5", writePcx5, "pcx5", 0, "round.rte", "round.rte", "Loire, tour",
     {
         {2.3522, 48.8566, padded("Paris, France")},
         {-1.5536, 47.2184, padded("Nantes \xC3\xA9t\xC3\xA9 \"Loire\"")},
         {0.6848, 47.3941, padded("Tours  second line")},
         {-0.5, -5.5, padded("")},
         {-70.25, -33.4489, "A comment much longer than forty bytes, "},
     },
     1e-6, true},
};

class LineRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(LineRoundTrip, GivesTheSampleRouteBackAsTheFormatKeepsIt) {
    const RoundTripCase& c = GetParam();
    // The PCX5 writer dates its file: the same bytes on every run.
    const ScopedEnvironment frozen("SOURCE_DATE_EPOCH", "1166704496");
    TemporaryFolder folder;
    Itinerary route, back;
    fillSampleRoute(route);
    ASSERT_EQ(c.writer(folder.file(c.written), route, c.option), 0);
    if (std::string_view(c.written) != c.read) std::filesystem::rename(folder.file(c.written), folder.file(c.read));
    ASSERT_EQ(readAs(c.readerKey, folder.file(c.read), back), 0);
    EXPECT_STREQ(back.getName(), c.name);
    expectWaypoints(back, c.points, c.tolerance);
    if (c.kindsNormalised) expectNormalisedKinds(back);
}

INSTANTIATE_TEST_SUITE_P(Writers, LineRoundTrip, testing::ValuesIn(roundTripCases), caseLabel);

// 21-DEC-06 12:34:56 UTC, for the PCX5 header.
std::string pcx5TextNow(const Itinerary& itinerary) {
    const std::time_t seconds = 1166704496;
    std::tm time{};
    gmtime_r(&seconds, &time);
    return pcx5Text(itinerary, time);
}

std::string magellanTextUnnamed(const Itinerary& itinerary) { return magellanText(itinerary, "", false); }

struct NonFiniteCase {
    const char* label;
    std::string (*text)(const Itinerary&);
    std::vector<std::string> parts;  // each found in the text
};

// An infinite longitude with no latitude at all, then numbers far past the float's degrees.
const NonFiniteCase nonFiniteCases[] = {
    {"Magellan", magellanTextUnnamed,
     {"$PMGNWPL,     nan,N,      inf,E,0000000,M,WPT001,odd,a*", ".000,S,", ".000,E,0000000,M,WPT002,huge,a*"}},
    {"Pcx5", pcx5TextNow, {"W  WPT001 N      +nan E       +inf ", "W  WPT002 S"}},
    // TomTom's whole units saturate, and no number is 0.
    {"TomTom", tomTomText, {"+2147483647|+0000000|odd|1|\n+2147483647|-2147483648|huge|1|\n"}},
};

class NonFiniteCoordinates : public testing::TestWithParam<NonFiniteCase> {};

TEST_P(NonFiniteCoordinates, AreWrittenWithoutFault) {
    Itinerary route;
    fillItinerary(route, {{std::numeric_limits<float>::infinity(), std::nanf(""), "odd"}, {1e30f, -1e30f, "huge"}});
    const std::string text = GetParam().text(route);
    for (const std::string& part : GetParam().parts) EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Writers, NonFiniteCoordinates, testing::ValuesIn(nonFiniteCases), caseLabel);

}  // namespace
}  // namespace mirovan::test

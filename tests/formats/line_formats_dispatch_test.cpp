// The line formats through the format table: the four readers of the extension rte in table
// order, each refusing what is not its own, and the writers under a comma-decimal locale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "core/clock.h"
#include "core/file_names.h"
#include "core/format_registry.h"
#include "formats/format_test_support.h"
#include "formats/text/csv.h"
#include "formats/text/navigon.h"
#include "formats/text/ozi.h"
#include "formats/text/ozi_ce.h"
#include "formats/text/magellan.h"
#include "formats/text/pcx5.h"

namespace mirovan::test {
namespace {

struct LandingCase {
    const char* label;
    const char* fixture;
    const char* key;  // the row whose reader must take the file
};

class SharedExtensions : public testing::TestWithParam<LandingCase> {};

TEST_P(SharedExtensions, FileLandsWithItsOwnReaderAndEarlierOnesRefuseIt) {
    const auto table = formatTable();
    const std::string path = fixturePath(GetParam().fixture);
    const std::string extension = extensionOf(path);
    const int32_t ownRow = rowForKey(GetParam().key);
    ASSERT_GE(ownRow, 0);
    for (size_t row = 0; row < size_t(ownRow); ++row) {
        if (table[row].extension != extension || !table[row].parse) continue;
        Itinerary untouched;
        EXPECT_NE(readWithRow(table[row], path, untouched), 0) << "row " << row << " took the file";
        EXPECT_EQ(untouched.count(), 0) << "row " << row;
        EXPECT_EQ(untouched.getName(), nullptr) << "row " << row;
    }
    Itinerary direct, loaded;
    ASSERT_EQ(readWithRow(table[size_t(ownRow)], path, direct), 0);
    ASSERT_GT(direct.count(), 0);
    DispatchResult result = loadFile(path, loaded);
    EXPECT_EQ(result.result, 0);
    EXPECT_EQ(result.messageId, TextId::none);
    EXPECT_STREQ(loaded.getName(), direct.getName());
    ASSERT_EQ(loaded.count(), direct.count());
    for (int32_t i = 0; i < loaded.count(); ++i) {
        EXPECT_EQ(loaded.longitudeAt(i), direct.longitudeAt(i));
        EXPECT_EQ(loaded.latitudeAt(i), direct.latitudeAt(i));
        EXPECT_STREQ(loaded.commentAt(i), direct.commentAt(i));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedExtensions,
                         testing::Values(LandingCase{"Pcx5", "text/dms-columns.rte", "pcx5"},
                                         LandingCase{"Ozi", "text/two-routes.rte", "ozi"},
                                         LandingCase{"Magellan", "text/route-order.rte", "magellan-rte"},
                                         LandingCase{"Navigon", "text/fields.rte", "navigon"},
                                         LandingCase{"MagellanWaypoints", "text/waypoints.upt", "magellan-upt"},
                                         LandingCase{"OziCe", "text/two-names.rt2", "ozice"},
                                         LandingCase{"Csv", "text/header-quotes.csv", "csv"}),
                         caseLabel);

TEST(LineFormatRows, KeysChooseTheWritersOfSharedExtensions) {
    const auto table = formatTable();
    EXPECT_EQ(table[size_t(writerRowFor("rte"))].writer, &writePcx5);
    EXPECT_EQ(table[size_t(writerRowFor("ozi"))].writer, &writeOzi);
    EXPECT_EQ(table[size_t(writerRowFor("navigon"))].writer, &writeNavigon);
    EXPECT_EQ(table[size_t(writerRowFor("ozice"))].writer, &writeOziCe);
    EXPECT_EQ(table[size_t(writerRowFor("magellan"))].writer, &writeMagellan);
    EXPECT_EQ(table[size_t(writerRowFor("mag"))].writer, &writeMagellan);
    EXPECT_EQ(table[size_t(writerRowFor("csv"))].writer, &writeCsv);
}

// A file that cannot be created is the system's error, and the dispatch shows 109.
TEST(LineFormatRows, WritersReportAFileThatCannotBeCreated) {
    TemporaryFolder folder;
    Itinerary route;
    fillSampleRoute(route);
    const std::string path = folder.file("missing-folder/route.out");
    for (const char* key : {"pcx5", "ozi", "ozice", "magellan", "navigon", "csv"}) {
        DispatchResult result = exportFile(path, route, size_t(rowForKey(key)), 1);
        EXPECT_EQ(result.result, ENOENT) << key;
        EXPECT_EQ(result.messageId, TextId::writeFailed) << key;
    }
}

// No text breaks its file: a route name and comments holding line breaks give the lines that
// plain ones give.
TEST(LineFormatWriters, KeepNamesAndCommentsOnTheirLine) {
    ScopedEnvironment fixedTime("SOURCE_DATE_EPOCH", "1166704496");
    Itinerary plain, broken;
    fillItinerary(plain, {{1, 2, "one"}, {3, 4, "two"}}, "name");
    fillItinerary(broken, {{1, 2, "o\r\nn\ne"}, {3, 4, "t\rwo"}}, "na\r\nme");
    using TextOf = std::string (*)(const Itinerary&);
    auto pcx5TextNow = [](const Itinerary& route) { return pcx5Text(route, currentUtcTime()); };
    for (TextOf textOf : {TextOf(csvText), TextOf(oziText), TextOf(oziCeText), TextOf(pcx5TextNow)}) {
        const std::string expected = textOf(plain), actual = textOf(broken);
        EXPECT_EQ(std::count(actual.begin(), actual.end(), '\n'), std::count(expected.begin(), expected.end(), '\n'));
        EXPECT_EQ(std::count(actual.begin(), actual.end(), '\r'), std::count(expected.begin(), expected.end(), '\r'));
    }
    const std::string magellan = magellanText(broken, "", false);
    EXPECT_EQ(std::count(magellan.begin(), magellan.end(), '\n'), 3);
    EXPECT_NE(magellan.find(",WPT001,o  n e,a*"), std::string::npos);
}

// Qt sets the process locale from the environment; the written numbers must not follow it.
TEST(LineFormatWriters, IgnoreCommaDecimalLocale) {
    ScopedLocale commaDecimal("fr_FR.UTF-8");
    if (!commaDecimal.active()) GTEST_SKIP() << "no fr_FR.UTF-8 locale";
    ScopedEnvironment fixedTime("SOURCE_DATE_EPOCH", "1166704496");
    Itinerary route;
    fillSampleRoute(route);
    expectMatchesGolden("text/golden/sample~csv.csv", csvText(route));
    expectMatchesGolden("text/golden/sample~ozi.rte", oziText(route));
    expectMatchesGolden("text/golden/sample~ozice.rt2", oziCeText(route));
    expectMatchesGolden("text/golden/sample~navigon.rte", navigonText(route));
    expectMatchesGolden("text/golden/sample~pcx5.rte", pcx5Text(route, currentUtcTime()));
    expectMatchesGolden("text/golden/sample~magellan-explorist.mag", magellanText(route, "Loire", true));
}

}  // namespace
}  // namespace mirovan::test

// The line formats through the format table: the four readers of the extension rte in table
// order, each refusing what is not its own, and the writers under a comma-decimal locale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>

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

constexpr size_t pcx5Row = 6, oziRow = 9, magellanRow = 11, navigonRow = 14;

struct LandingCase {
    const char* label;
    const char* fixture;
    size_t row;  // the reader that must take the file
};

class SharedExtensions : public testing::TestWithParam<LandingCase> {};

TEST_P(SharedExtensions, FileLandsWithItsOwnReaderAndEarlierOnesRefuseIt) {
    const auto table = formatTable();
    const std::string path = fixturePath(GetParam().fixture);
    const std::string extension = extensionOf(path);
    for (size_t row = 0; row < GetParam().row; ++row) {
        if (table[row].extension != extension || !table[row].reader) continue;
        Itinerary untouched;
        EXPECT_NE(table[row].reader(path, untouched), 0) << "row " << row << " took the file";
        EXPECT_EQ(untouched.count(), 0) << "row " << row;
        EXPECT_EQ(untouched.getName(), nullptr) << "row " << row;
    }
    Itinerary direct, loaded;
    ASSERT_EQ(table[GetParam().row].reader(path, direct), 0);
    ASSERT_GT(direct.count(), 0);
    DispatchResult result = loadFile(path, loaded);
    EXPECT_EQ(result.result, 0);
    EXPECT_EQ(result.messageId, 0u);
    EXPECT_STREQ(loaded.getName(), direct.getName());
    ASSERT_EQ(loaded.count(), direct.count());
    for (int32_t i = 0; i < loaded.count(); ++i) {
        EXPECT_EQ(loaded.longitudeAt(i), direct.longitudeAt(i));
        EXPECT_EQ(loaded.latitudeAt(i), direct.latitudeAt(i));
        EXPECT_STREQ(loaded.commentAt(i), direct.commentAt(i));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedExtensions,
                         testing::Values(LandingCase{"Pcx5", "text/dms-columns.rte", pcx5Row},
                                         LandingCase{"Ozi", "text/two-routes.rte", oziRow},
                                         LandingCase{"Magellan", "text/route-order.rte", magellanRow},
                                         LandingCase{"Navigon", "text/fields.rte", navigonRow},
                                         LandingCase{"MagellanWaypoints", "text/waypoints.upt", 12},
                                         LandingCase{"OziCe", "text/two-names.rt2", 10},
                                         LandingCase{"Csv", "text/header-quotes.csv", 16}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(RteReaders, EmptyFileIsRefusedByAllFour) {
    TemporaryFolder folder;
    const std::string path = folder.file("empty.rte");
    writeBytes(path, "");
    Itinerary route;
    DispatchResult result = loadFile(path, route);
    EXPECT_NE(result.result, 0);
    EXPECT_EQ(result.messageId, uint32_t(messageReadFailed));
}

TEST(RteReaders, OziRouteWithoutPointsIsReadButHoldsNoItinerary) {
    TemporaryFolder folder;
    const std::string path = folder.file("bare.rte");
    writeBytes(path, "OziExplorer Route File Version 1.0\r\nWGS 84\r\nReserved 1\r\nReserved 2\r\nR,0,Bare,,\r\n");
    Itinerary route;
    DispatchResult result = loadFile(path, route);
    EXPECT_EQ(result.messageId, uint32_t(messageNoItinerary));
}

TEST(LineFormatRows, KeysChooseTheWritersOfSharedExtensions) {
    const auto table = formatTable();
    EXPECT_EQ(writerRowFor("rte"), int32_t(pcx5Row));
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
    for (size_t row : {pcx5Row, oziRow, size_t(10), size_t(13), navigonRow, size_t(16)}) {
        DispatchResult result = exportFile(path, route, row, 1);
        EXPECT_EQ(result.result, ENOENT) << "row " << row;
        EXPECT_EQ(result.messageId, uint32_t(messageWriteFailed)) << "row " << row;
    }
}

// No text breaks its file: a route name and comments holding line breaks give the lines that
// plain ones give.
TEST(LineFormatWriters, KeepNamesAndCommentsOnTheirLine) {
    setenv("SOURCE_DATE_EPOCH", "1166704496", 1);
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
    unsetenv("SOURCE_DATE_EPOCH");
}

// Qt sets the process locale from the environment; the written numbers must not follow it.
TEST(LineFormatWriters, IgnoreCommaDecimalLocale) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) GTEST_SKIP() << "no fr_FR.UTF-8 locale";
    setenv("SOURCE_DATE_EPOCH", "1166704496", 1);
    Itinerary route;
    fillSampleRoute(route);
    expectMatchesGolden("text/golden/sample~csv.csv", csvText(route));
    expectMatchesGolden("text/golden/sample~ozi.rte", oziText(route));
    expectMatchesGolden("text/golden/sample~ozice.rt2", oziCeText(route));
    expectMatchesGolden("text/golden/sample~navigon.rte", navigonText(route));
    expectMatchesGolden("text/golden/sample~pcx5.rte", pcx5Text(route, currentUtcTime()));
    expectMatchesGolden("text/golden/sample~magellan-explorist.mag", magellanText(route, "Loire", true));
    unsetenv("SOURCE_DATE_EPOCH");
    std::setlocale(LC_ALL, previous.c_str());
}

}  // namespace
}  // namespace mirovan::test

#include "formats/text/tomtom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/format_registry.h"
#include "support/test_support.h"

namespace mirovan {
namespace {

TEST(TomTomWriter, WritesSignedZeroPaddedUnitsAndALineFeedOnly) {
    Itinerary route;
    test::fillItinerary(route, {{2.35f, 48.8566f, "Paris", 4},
                                {-0.5f, 5.0f, nullptr, 1},
                                {123.45678f, -33.9f, "Cape|Town\r\nbay", 2},
                                {-179.5f, 63.99999f, "", 3}});
    EXPECT_EQ(tomTomText(route),
              "+235000|+4885660|Paris|4|\n"
              "-050000|+0500000||1|\n"
              "+12345678|-3390000|CapeTown  bay|2|\n"
              "-17950000|+6399999||3|\n");
}

TEST(TomTomReader, ReadsFieldsAsFarAsTheirBarsGo) {
    Itinerary route;
    ASSERT_EQ(test::readAs("tomtom", test::fixturePath("text/mixed-lines.itn"), route), 0);
    ASSERT_EQ(route.count(), 5);
    EXPECT_EQ(route.longitudeAt(0), 2.35f);
    EXPECT_FLOAT_EQ(route.latitudeAt(0), 48.8566f);
    EXPECT_STREQ(route.commentAt(0), "Paris");
    EXPECT_EQ(route.kindAt(0), 4);
    // "100|200|x|4" lacks its last bar: the kind stays 1.
    EXPECT_FLOAT_EQ(route.longitudeAt(1), 0.001f);
    EXPECT_FLOAT_EQ(route.latitudeAt(1), 0.002f);
    EXPECT_STREQ(route.commentAt(1), "x");
    EXPECT_EQ(route.kindAt(1), 1);
    EXPECT_EQ(route.kindAt(2), 0);
    EXPECT_FLOAT_EQ(route.longitudeAt(2), -0.5f);
    // A bar inside the comment ends it; the rest is read as the kind.
    EXPECT_STREQ(route.commentAt(3), "a");
    EXPECT_EQ(route.kindAt(3), 0);
    // The empty last line is a waypoint at (0, 0) without comment, kept as read.
    EXPECT_EQ(route.longitudeAt(4), 0.0f);
    EXPECT_EQ(route.commentAt(4), nullptr);
    EXPECT_STREQ(route.getName(), "mixed-lines");
}

// An empty or missing file: LineReaders.RefuseAnEmptyOrMissingFile.
TEST(TomTomReader, TextWithoutLineFeedIsAcceptedEmpty) {
    Itinerary route;
    EXPECT_EQ(test::readAs("tomtom", test::fixturePath("text/no-line-feed.itn"), route), 0);
    EXPECT_EQ(route.count(), 0);
    EXPECT_EQ(route.getName(), nullptr);
}

TEST(TomTomRoundTrip, KeepsDigitsBelow64DegreesAndKinds) {
    test::TemporaryFolder folder;
    const std::string path = folder.file("round.itn");
    const std::string original = "+235000|+4885660|Paris|4|\n-6399999|-6300001|b|0|\n+100000|-0000001|c|2|\n";
    test::writeBytes(path, original);
    Itinerary route;
    ASSERT_EQ(test::readAs("tomtom", path, route), 0);
    ASSERT_EQ(writeTomTom(folder.file("again.itn"), route, 0), 0);
    EXPECT_EQ(test::readBytes(folder.file("again.itn")), original);
}

struct SplitCase {
    const char* label;
    int32_t total;
    int32_t count;
    std::vector<std::pair<int32_t, int32_t>> parts;  // first and last index of each part; empty: one file
};

class TomTomSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TomTomSplit, WritesOverlappingPartsOrOneFile) {
    const SplitCase& c = GetParam();
    test::TemporaryFolder folder;
    Itinerary route;
    for (int32_t i = 0; i < c.total; ++i) {
        int32_t at = route.append();
        route.setLongitude(at, float(i + 1));
        route.setLatitude(at, 45.0f);
        route.setKind(at, 7);
    }
    const std::string target = folder.file("Trip.itn");
    ASSERT_EQ(writeTomTom(target, route, c.count), 0);

    size_t files = size_t(std::distance(std::filesystem::directory_iterator(folder.path()), {}));
    if (c.parts.empty()) {
        EXPECT_EQ(files, 1u);
        Itinerary back;
        ASSERT_EQ(test::readAs("tomtom", target, back), 0);
        EXPECT_EQ(back.count(), c.total);
        EXPECT_EQ(back.kindAt(0), 7);  // a single file keeps the kinds
        return;
    }
    EXPECT_EQ(files, c.parts.size());
    EXPECT_FALSE(std::filesystem::exists(target));
    for (size_t p = 0; p < c.parts.size(); ++p) {
        Itinerary part;
        ASSERT_EQ(test::readAs("tomtom", tomTomPartPath(target, int(p + 1)), part), 0) << p;
        const auto [first, last] = c.parts[p];
        ASSERT_EQ(part.count(), last - first + 1) << p;
        EXPECT_EQ(part.longitudeAt(0), float(first + 1)) << p;
        EXPECT_EQ(part.longitudeAt(part.lastIndex()), float(last + 1)) << p;
        EXPECT_EQ(part.kindAt(0), 4);
        EXPECT_EQ(part.kindAt(part.lastIndex()), 3);
        if (part.count() > 2) {
            EXPECT_EQ(part.kindAt(1), 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, TomTomSplit,
                         ::testing::Values(SplitCase{"Twenty_in16", 20, 16, {{0, 15}, {15, 19}}},
                                           SplitCase{"Hundred_in48", 100, 48, {{0, 47}, {47, 94}, {94, 99}}},
                                           SplitCase{"Four_in2", 4, 2, {{0, 1}, {1, 2}, {2, 3}}},
                                           SplitCase{"Seventeen_in16", 17, 16, {{0, 15}, {15, 16}}},
                                           SplitCase{"Sixteen_in16", 16, 16, {}},
                                           SplitCase{"NegativeCount", 16, -3, {}},
                                           SplitCase{"CountZero", 16, 0, {}},
                                           SplitCase{"CountOne", 16, 1, {}}),
                         test::caseLabel);

TEST(TomTomSplit, PartPathsInsertTheNumberBeforeTheLastDot) {
    EXPECT_EQ(tomTomPartPath("/a.b/Trip.itn", 2), "/a.b/Trip_2.itn");
    EXPECT_EQ(tomTomPartPath("Trip.x.itn", 10), "Trip.x_10.itn");
}

TEST(TomTomSplit, AFailedPartStillLetsTheOthersBeWritten) {
    test::TemporaryFolder folder;
    Itinerary route;
    test::fillItinerary(route, {{1, 1, "a"}, {2, 2, "b"}, {3, 3, "c"}, {4, 4, "d"}});
    std::filesystem::create_directory(folder.file("Trip_2.itn"));  // cannot be created as a file
    EXPECT_NE(writeTomTom(folder.file("Trip.itn"), route, 2), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.file("Trip_1.itn")));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.file("Trip_3.itn")));
}

TEST(TomTomWriter, BytesDoNotDependOnTheLocale) {
    test::TemporaryFolder folder;
    Itinerary route;
    test::fillItinerary(route, {{2.35f, 48.8566f, "Paris", 4}, {7.25f, 43.7f, "Nice", 3}});
    const std::string expected = tomTomText(route);
    {
        // Restored at the end of the scope, also when an assertion ends the test.
        test::ScopedLocale french("fr_FR.UTF-8");
        if (!french.active()) GTEST_SKIP() << "fr_FR.UTF-8 missing (scripts/bootstrap makes it)";
        Itinerary loaded;
        ASSERT_EQ(writeTomTom(folder.file("a.itn"), route, 0), 0);
        ASSERT_EQ(loadFile(folder.file("a.itn"), loaded).result, 0);
        ASSERT_EQ(exportFile(folder.file("b.itn"), loaded, rowForKey("tomtom"), 0).result, 0);
    }
    EXPECT_EQ(test::readBytes(folder.file("b.itn")), expected);
}

}  // namespace
}  // namespace mirovan

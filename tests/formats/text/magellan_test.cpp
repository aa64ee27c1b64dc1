#include "formats/text/magellan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "formats/format_test_support.h"

namespace mirovan::test {
namespace {

TEST(MagellanChecksum, IsTheXorOfTheBodyAsUnsignedBytes) {
    struct Case {
        std::string_view sentence;
        uint8_t checksum;
    };
    for (const Case& c : {Case{"$PMGNRTE,2,1,c,1,NANTES,a,TOURS,a", 0x4A},  // as written by gpsbabel
                          Case{"$PMGNRTE,2,1,c,1,NANTES,a,TOURS,a*4A", 0x4A},
                          Case{"$\xE9\xFF", 0x16},  // bytes above 0x7F
                          Case{"$", 0x00},
                          Case{"", 0x00}})
        EXPECT_EQ(sentenceChecksum(c.sentence), c.checksum) << c.sentence;
}

TEST(MagellanConversions, DdmmAndDegrees) {
    struct Case {
        double degrees;
        double ddmm;
    };
    for (const Case& c : {Case{48.8583, 4851.498}, Case{5.5, 530.0}, Case{2.2945, 217.67}, Case{0.25, 15.0}}) {
        EXPECT_NEAR(ddmmToDegrees(c.ddmm), c.degrees, 1e-9) << c.ddmm;
        EXPECT_NEAR(degreesToDdmm(c.degrees), c.ddmm, 1e-9) << c.degrees;
        EXPECT_NEAR(degreesToDdmm(-c.degrees), c.ddmm, 1e-9) << "unsigned: the sign is in the letter";
    }
    // No undefined behaviour, whatever the value.
    EXPECT_TRUE(std::isnan(ddmmToDegrees(std::nan(""))));
    EXPECT_TRUE(std::isnan(degreesToDdmm(std::nan(""))));
    EXPECT_TRUE(std::isinf(degreesToDdmm(-std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isfinite(ddmmToDegrees(1e300)));
    EXPECT_TRUE(std::isfinite(degreesToDdmm(-1e30)));
}

TEST(MagellanWriter, WritesWaypointThenRouteSentences) {
    Itinerary route;
    fillSampleRoute(route);
    expectMatchesGolden("text/golden/sample~magellan.mag", magellanText(route, "", false));
    expectMatchesGolden("text/golden/sample~magellan-explorist.mag", magellanText(route, "Loire", true));
}

TEST(MagellanWriter, ThreeWaypointsTakeTwoRouteSentences) {
    Itinerary route;
    fillItinerary(route, {{2.2945f, 48.8583f, "Tour Eiffel"}, {-0.5f, -5.5f, nullptr}, {2.3522f, 48.8566f, "Paris, France"}});
    EXPECT_EQ(magellanText(route, "", false),
              "$PMGNWPL,4851.498,N,00217.670,E,0000000,M,WPT001,Tour Eiffel,a*07\r\n"
              "$PMGNWPL,0530.000,S,00030.000,W,0000000,M,WPT002,,a*3F\r\n"
              "$PMGNWPL,4851.396,N,00221.132,E,0000000,M,WPT003,Paris France,a*75\r\n"
              "$PMGNRTE,2,1,c,1,WPT001,a,WPT002,a*05\r\n"
              "$PMGNRTE,2,2,c,1,WPT003,a*04\r\n");
    const std::string named = magellanText(route, "trip", true);
    EXPECT_NE(named.find("$PMGNRTE,2,1,c,1,trip,WPT001,a,WPT002,a*36\r\n$PMGNRTE,2,2,c,1,trip,WPT003,a*37\r\n"),
              std::string::npos);
}

// The checksum behind the last "*" of each line covers the whole body, a "*" of a comment or
// of the route name included.
TEST(MagellanWriter, ChecksumCoversStarsInsideTexts) {
    Itinerary route;
    fillItinerary(route, {{1, 2, "5 * hotel"}, {3, 4, "*"}});
    const std::string text = magellanText(route, "a*b", true);
    size_t lines = 0;
    for (size_t from = 0, end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2, ++lines) {
        const std::string_view line = std::string_view(text).substr(from, end - from);
        SCOPED_TRACE(std::string(line));
        const size_t star = line.rfind('*');
        ASSERT_EQ(star + 3, line.size());
        int expected = 0;
        for (char c : line.substr(1, star - 1)) expected ^= uint8_t(c);
        EXPECT_EQ(std::stoi(std::string(line.substr(star + 1)), nullptr, 16), expected);
    }
    EXPECT_EQ(lines, 3u);
}

TEST(MagellanWriter, EmptyRouteGivesEmptyFile) {
    TemporaryFolder folder;
    Itinerary route;
    const std::string path = folder.file("empty.mag");
    ASSERT_EQ(writeMagellan(path, route, 1), 0);
    EXPECT_EQ(readBytes(path), "");
}

TEST(MagellanWriter, RouteNameIsTheCleanedTitleOfTheOutputFile) {
    TemporaryFolder folder;
    Itinerary route;
    fillItinerary(route, {{1, 2, "x"}}, "ignored name");
    const std::string path = folder.file("C\xC3\xB4te, d'Azur.mag");  // UTF-8 file name
    ASSERT_EQ(writeMagellan(path, route, 1), 0);
    EXPECT_NE(readBytes(path).find("$PMGNRTE,1,1,c,1,Cote d'Azur,WPT001,a*"), std::string::npos);
    ASSERT_EQ(writeMagellan(path, route, 0), 0);
    EXPECT_NE(readBytes(path).find("$PMGNRTE,1,1,c,1,WPT001,a*"), std::string::npos);
}

TEST(MagellanReader, FollowsRouteOrderWithRepeatsAndFirstOfSameName) {
    Itinerary route;
    ASSERT_EQ(test::readAs("magellan-rte", fixturePath("text/route-order.rte"), route), 0);
    const ExpectedPoint grenoble{5 + 43.47 / 60, 45 + 11.31 / 60, "Grenoble"};
    expectWaypoints(route,
                    {
                        grenoble,
                        {6 + 24.276 / 60, 45 + 2.016 / 60, "LAUTAR"},  // empty comment: the name
                        {6 + 24.48 / 60, 45 + 3.84 / 60, "Col du Galibier"},
                        grenoble,
                    },
                    1e-6);
    EXPECT_STREQ(route.getName(), "Alpes");
    expectNormalisedKinds(route);
}

TEST(MagellanReader, WaypointFileGivesAllWaypointsInOrder) {
    Itinerary route;
    ASSERT_EQ(test::readAs("magellan-rte", fixturePath("text/waypoints.upt"), route), 0);
    expectWaypoints(route,
                    {
                        {2 + 17.67 / 60, 48 + 51.498 / 60, "Tour Eiffel"},
                        {-0.5, -5.5, "SUD"},
                        {-(1 + 33.216 / 60), 47 + 13.104 / 60, "Nantes \xC3\xA9t\xC3\xA9"},
                    },
                    1e-6);
    EXPECT_STREQ(route.getName(), "waypoints");
    expectNormalisedKinds(route);
}

TEST(MagellanReader, RefusesFilesWithoutSentences) {
    Itinerary route;
    EXPECT_EQ(test::readAs("magellan-rte", fixturePath("text/fields.rte"), route), 1);
    EXPECT_EQ(route.count(), 0);
    EXPECT_EQ(route.getName(), nullptr);
}

}  // namespace
}  // namespace mirovan::test

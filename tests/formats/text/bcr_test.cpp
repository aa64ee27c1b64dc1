#include "formats/text/bcr.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>

#include "support/test_support.h"

namespace mirovan {
namespace {

TEST(Bcr, WritesTheTwoStationTourByteForByte) {
    Itinerary itinerary;
    test::fillItinerary(itinerary, {{2.3547f, 48.8566f, "Paris", 4}, {7.4246f, 43.7384f, "Monaco", 3}}, "Tour");
    const std::string text = bcrText(itinerary);
    EXPECT_NE(text.find("\r\nSTATION1=261831,6243570\r\n"), std::string::npos);
    test::expectMatchesGolden("text/golden/bcr-tour.bcr", text);
}

TEST(Bcr, ConvertsMercatorMetresBothWays) {
    const MercatorMetres paris = degreesToMercator(2.3547f, 48.8566f);
    EXPECT_EQ(paris.x, 261831);
    EXPECT_EQ(paris.y, 6243570);
    const MercatorMetres origin = degreesToMercator(0.0f, 0.0f);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
    // Out of range or not a number: saturated or 0, never undefined.
    const MercatorMetres wild = degreesToMercator(std::numeric_limits<float>::infinity(), std::nanf(""));
    EXPECT_EQ(wild.x, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(wild.y, 0);

    // Whole metres: read back within a metre, about 1e-5 degree.
    const float points[][2] = {{2.3547f, 48.8566f}, {0.0f, 0.0f}, {-70.25f, -33.5f}, {179.99f, 71.2f}, {-0.0001f, 0.0001f}};
    for (const auto& point : points) {
        const MercatorMetres metres = degreesToMercator(point[0], point[1]);
        float longitude = 0, latitude = 0;
        mercatorToDegrees(metres.x, metres.y, longitude, latitude);
        EXPECT_NEAR(longitude, point[0], 1e-5) << point[0] << "," << point[1];
        EXPECT_NEAR(latitude, point[1], 1e-5) << point[0] << "," << point[1];
    }
}

TEST(Bcr, RoundTripKeepsNameCommentsAndPositions) {
    test::TemporaryFolder folder;
    const std::string path = folder.file("trip.bcr");
    Itinerary written;
    test::fillItinerary(written, {{2.3547f, 48.8566f, "Caf\xC3\xA9 de Flore"}, {4.8357f, 45.764f, "Lyon"}, {7.4246f, 43.7384f, "Monaco"}},
                        "Grand tour");
    ASSERT_EQ(writeBcr(path, written, 0), 0);
    Itinerary read;
    ASSERT_EQ(test::readAs("bcr", path, read), 0);
    ASSERT_EQ(read.count(), 3);
    EXPECT_STREQ(read.getName(), "Grand tour");
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(read.longitudeAt(i), written.longitudeAt(i), 1e-5);
        EXPECT_NEAR(read.latitudeAt(i), written.latitudeAt(i), 1e-5);
        EXPECT_STREQ(read.commentAt(i), written.commentAt(i));
    }
    EXPECT_EQ(read.kindAt(0), kindDeparture);
    EXPECT_EQ(read.kindAt(1), kindOrdinary);
    EXPECT_EQ(read.kindAt(2), kindDestination);
}

// Without a route name, or with an empty one, the file title names the route.
TEST(Bcr, AnUnnamedRouteTakesTheFileTitle) {
    test::TemporaryFolder folder;
    for (const char* text : {"[CLIENT]\nREQUEST=TRUE\n[COORDINATES]\nSTATION1=0,0\n",
                             "[client]\r\nrequest=yes\r\nroutename=\r\n[coordinates]\r\nstation1=0,0\r\n"}) {
        const std::string path = folder.file("Alps.bcr");
        test::writeBytes(path, text);
        Itinerary itinerary;
        ASSERT_EQ(test::readAs("bcr", path, itinerary), 0) << text;
        EXPECT_STREQ(itinerary.getName(), "Alps") << text;
        EXPECT_EQ(itinerary.count(), 1) << text;
    }
}

TEST(Bcr, StationsThatAreNotTwoIntegersReadAsZero) {
    test::TemporaryFolder folder;
    const std::string path = folder.file("odd.bcr");
    test::writeBytes(path,
                     "[CLIENT]\nREQUEST=TRUE\n[COORDINATES]\nSTATION1=abc\nSTATION2=12\nSTATION3=12;34\nSTATION4= -261831, "
                     "6243570xyz\nSTATION5=99999999999,-99999999999\n");
    Itinerary itinerary;
    ASSERT_EQ(test::readAs("bcr", path, itinerary), 0);
    ASSERT_EQ(itinerary.count(), 5);
    // The planners' quarter pi is a little short: northing 0 reads as 1e-7 degree.
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(itinerary.longitudeAt(i), 0.0f) << i;
        EXPECT_NEAR(itinerary.latitudeAt(i), 0.0f, 2e-7) << i;
    }
    // Blanks before a number are taken, as sscanf takes them; text behind the second is not.
    EXPECT_NEAR(itinerary.longitudeAt(3), -2.3547f, 1e-5);
    EXPECT_NEAR(itinerary.latitudeAt(3), 48.8566f, 1e-5);
    // Numbers beyond 32 bits saturate.
    EXPECT_NEAR(itinerary.longitudeAt(4), 2147483647 * 8.993216059187255e-6, 1e-2);
    EXPECT_NEAR(itinerary.latitudeAt(4), -90.0f, 1e-3);
}

TEST(Bcr, RefusesFilesWithoutARequest) {
    test::TemporaryFolder folder;
    const char* texts[] = {"[CLIENT]\nROUTENAME=x\n[COORDINATES]\nSTATION1=1,1\n",
                           "[CLIENT]\nREQUEST=\n[COORDINATES]\nSTATION1=1,1\n",
                           "[OTHER]\nREQUEST=TRUE\n[COORDINATES]\nSTATION1=1,1\n", "not an initialisation file"};
    for (const char* text : texts) {
        const std::string path = folder.file("refused.bcr");
        test::writeBytes(path, text);
        Itinerary itinerary;
        EXPECT_NE(test::readAs("bcr", path, itinerary), 0) << text;
        EXPECT_EQ(itinerary.count(), 0) << text;
    }
    Itinerary itinerary;
    EXPECT_NE(test::readAs("bcr", folder.file("missing.bcr"), itinerary), 0);
}

TEST(Bcr, WritingReplacesTheWholeFile) {
    test::TemporaryFolder folder;
    const std::string path = folder.file("old.bcr");
    Itinerary longer;
    test::fillItinerary(longer, {{1, 1, "a"}, {2, 2, "b"}, {3, 3, "c"}}, "Old");
    ASSERT_EQ(writeBcr(path, longer, 0), 0);
    Itinerary shorter;
    test::fillItinerary(shorter, {{5, 5, "x"}}, "New");
    ASSERT_EQ(writeBcr(path, shorter, 0), 0);
    EXPECT_EQ(test::readBytes(path), bcrText(shorter));
    Itinerary read;
    ASSERT_EQ(test::readAs("bcr", path, read), 0);
    EXPECT_EQ(read.count(), 1);
}

TEST(Bcr, AbsentAndEmptyCommentsAndLineBreaks) {
    Itinerary itinerary;
    test::fillItinerary(itinerary, {{0, 0, nullptr}, {0, 0, ""}, {0, 0, "two\r\nlines\n"}});
    const std::string text = bcrText(itinerary);
    // No name: no ROUTENAME key. An absent comment: no key; an empty one: an empty value.
    // Line breaks become blanks, so a comment stays one value.
    EXPECT_EQ(text,
              "[CLIENT]\r\nREQUEST=TRUE\r\nSTATION1=Standort,999999999\r\nSTATION2=Standort,999999999\r\n"
              "STATION3=Standort,999999999\r\n[COORDINATES]\r\nSTATION1=0,0\r\nSTATION2=0,0\r\nSTATION3=0,0\r\n"
              "[DESCRIPTION]\r\nSTATION2=\r\nSTATION3=two  lines \r\n");
}

TEST(Bcr, WriterReportsTheSystemError) {
    test::TemporaryFolder folder;
    Itinerary itinerary;
    test::fillItinerary(itinerary, {{1, 1, "a"}});
    EXPECT_EQ(writeBcr(folder.file("no/such/folder/x.bcr"), itinerary, 0), ENOENT);
}

}  // namespace
}  // namespace mirovan

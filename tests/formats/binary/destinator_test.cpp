#include "formats/binary/destinator.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/code_page.h"
#include "core/file_frame.h"
#include "core/numbers.h"
#include "formats/binary/binary_prefixes.h"
#include "core/byte_cursor.h"
#include "support/test_support.h"

namespace mirovan {
namespace {

std::string utf16z(std::u16string_view text) {
    std::string out;
    putUtf16z(out, text);
    return out;
}

// A record as the navigator lays it out, with its own kind, name and positions.
std::string record(std::u16string_view kind, std::u16string_view name, double longitude, double latitude) {
    std::string out = utf16z(kind) + utf16z(name) + utf16z(u"note");
    for (int i = 0; i < 6; ++i) out += utf16z(i == 2 ? u"Paris" : u"");
    putU32le(out, 1);
    putU32le(out, 0);
    putF64le(out, 0.0);  // a first position that the reader passes over
    putF64le(out, 0.0);
    putF64le(out, longitude);
    putF64le(out, latitude);
    out.append(16, '\x7f');
    return out;
}

TEST(Destinator, WritesTheRecordOfAKnownWaypoint) {
    Itinerary itinerary;
    test::fillItinerary(itinerary, {{2.5f, 48.75f, "Ab"}});
    const std::string bytes = destinatorBytes(itinerary);
    // 98 + 4n bytes for a comment of n bytes.
    ASSERT_EQ(bytes.size(), 98u + 4 * 2);
    const std::string expected = std::string("C\0i\0t\0y\0-\0>\0S\0t\0r\0e\0e\0t\0\0\0", 26) +  // 0x00 kind
                                 std::string("A\0b\0\0\0", 6) +                                  // 0x1a name
                                 std::string("A\0b\0\0\0", 6) +                                  // 0x20 again
                                 std::string(12, '\0') +                                         // 0x26 six texts
                                 std::string("\1\0\0\0\0\0\0\0", 8) +                            // 0x32
                                 std::string("\0\0\0\0\0\0\x04\x40", 8) +                        // 0x3a 2.5
                                 std::string("\0\0\0\0\0\x60\x48\x40", 8) +                      // 0x42 48.75
                                 std::string("\0\0\0\0\0\0\x04\x40", 8) +                        // 0x4a 2.5
                                 std::string("\0\0\0\0\0\x60\x48\x40", 8) +                      // 0x52 48.75
                                 std::string(16, '\0');                                          // 0x5a
    EXPECT_EQ(test::describeDifference(expected, bytes), "");
}

TEST(Destinator, RoundTripKeepsCommentsAndFloatPositions) {
    test::TemporaryFolder folder;
    const std::string path = folder.file("Trip.dat");
    Itinerary written;
    test::fillItinerary(written, {{2.3547f, 48.8566f, "Caf\xC3\xA9 \xE2\x82\xAC de Flore"}, {4.8357f, 45.764f, ""}, {-70.25f, -33.5f, nullptr}});
    ASSERT_EQ(writeDestinator(path, written, 0), 0);
    // Empty and absent comments are both two empty texts: 98 bytes each.
    EXPECT_EQ(test::readBytes(path).size(), 98u + 4 * 15 + 98 + 98);
    Itinerary read;
    ASSERT_EQ(test::readAs("destinator", path, read), 0);
    ASSERT_EQ(read.count(), 3);
    EXPECT_STREQ(read.getName(), "Trip");
    const char* comments[] = {"Caf\xC3\xA9 \xE2\x82\xAC de Flore", "", ""};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read.longitudeAt(i), written.longitudeAt(i));
        EXPECT_EQ(read.latitudeAt(i), written.latitudeAt(i));
        EXPECT_STREQ(read.commentAt(i), comments[i]);
    }
    EXPECT_EQ(read.kindAt(0), kindDeparture);
    EXPECT_EQ(read.kindAt(2), kindDestination);
}

TEST(Destinator, ReadsTheFiveKindsAndStopsAtAnyOther) {
    test::TemporaryFolder folder;
    const std::string path = folder.file("kinds.dat");
    const std::string known = record(u"City->Street", u"one", 1, 10) + record(u"Street->City", u"two", 2, 20) +
                              record(u"Zip->Street", u"three", 3, 30) + record(u"Intersection", u"four", 4, 40) +
                              record(u"Poi...", u"five", 5, 50);
    const char16_t* enders[] = {u"poi...", u"City", u"", u"Home"};
    for (const char16_t* ender : enders) {
        test::writeBytes(path, known + record(ender, u"six", 6, 60) + record(u"Poi...", u"seven", 7, 70));
        Itinerary itinerary;
        ASSERT_EQ(test::readAs("destinator", path, itinerary), 0);
        ASSERT_EQ(itinerary.count(), 5);
        EXPECT_STREQ(itinerary.commentAt(3), "four");
        EXPECT_EQ(itinerary.longitudeAt(4), 5.0f);
        EXPECT_EQ(itinerary.latitudeAt(4), 50.0f);
    }
    // A file whose first record is of no known kind holds no destination and is accepted.
    test::writeBytes(path, record(u"Home", u"x", 1, 1));
    Itinerary none;
    EXPECT_EQ(test::readAs("destinator", path, none), 0);
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(none.getName(), nullptr);
    EXPECT_NE(test::readAs("destinator", folder.file("missing.dat"), none), 0);
    test::writeBytes(path, "");
    EXPECT_NE(test::readAs("destinator", path, none), 0);
}

TEST(Destinator, ACutRecordEndsTheReadingAfterTheLastWholeOne) {
    const std::string first = record(u"City->Street", u"first", 1, 10);
    const std::string second = record(u"Poi...", u"second", 2, 20);
    const std::string bytes = first + second + record(u"Zip->Street", u"third", 3, 30);
    test::readEveryPrefix(bytes, test::RowReader{"destinator"}, "dat", [&](size_t length, int32_t result, const Itinerary& itinerary) {
        const int32_t whole = length < first.size() ? 0 : length < first.size() + second.size() ? 1 : length < bytes.size() ? 2 : 3;
        EXPECT_EQ(result, 0);
        ASSERT_EQ(itinerary.count(), whole);
        if (whole > 0) {
            EXPECT_STREQ(itinerary.commentAt(0), "first");
        }
    });
}

// A file that gave no record says where and why its data stopped; one that gave records does not.
TEST(Destinator, SaysWhyNoRecordCouldBeRead) {
    const std::string home = record(u"City->Street", u"Home", 1, 1);
    const struct {
        std::string bytes;
        const char* reason;
    } cases[] = {
        {record(u"Favourite", u"x", 1, 1), "unknown kind of destination at byte 0"},
        {home.substr(0, home.size() - 1), "truncated record at byte 0"},
        {home + home.substr(0, 10), ""},
    };
    for (const auto& c : cases) {
        takeFailureReason();
        Itinerary itinerary;
        EXPECT_EQ(parseDestinator(c.bytes, itinerary), 0);
        EXPECT_EQ(takeFailureReason(), c.reason);
    }
}

TEST(Destinator, ReadsAFileOfGpsBabelAndEveryPrefixOfIt) {
    const std::string path = test::fixturePath("binary/gpsbabel-route.dat");
    Itinerary itinerary;
    ASSERT_EQ(test::readAs("destinator", path, itinerary), 0);
    ASSERT_EQ(itinerary.count(), 3);
    EXPECT_STREQ(itinerary.getName(), "gpsbabel-route");
    const char* names[] = {"PARIS", "LYON", "MONACO"};
    const float positions[][2] = {{2.3547f, 48.8566f}, {4.8357f, 45.764f}, {7.4246f, 43.7384f}};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(itinerary.commentAt(i), names[i]);
        EXPECT_NEAR(itinerary.longitudeAt(i), positions[i][0], 1e-6);
        EXPECT_NEAR(itinerary.latitudeAt(i), positions[i][1], 1e-6);
    }
    const std::string bytes = test::readBytes(path);
    test::readEveryPrefix(bytes, test::RowReader{"destinator"}, "dat", [&](size_t length, int32_t result, const Itinerary& prefix) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(prefix.count() == 3, length == bytes.size());
        for (int32_t i = 0; i < prefix.count(); ++i) EXPECT_STREQ(prefix.commentAt(i), names[i]);
    });
}

// The peer: a file written here is read by gpsbabel, and one written by gpsbabel is read here.
TEST(Destinator, ExchangesFilesWithGpsBabel) {
    if (!test::hasGpsbabel()) GTEST_SKIP() << "gpsbabel is not installed";
    test::TemporaryFolder folder;
    const std::string ours = folder.file("ours.dat");
    Itinerary written;
    test::fillItinerary(written, {{2.3547f, 48.8566f, "Caf\xC3\xA9 de Flore"}, {-70.25f, -33.5f, "Santiago"}, {151.2093f, -33.8688f, "Sydney"}});
    ASSERT_EQ(writeDestinator(ours, written, 0), 0);
    const test::ProcessResult out =
        test::runProgram(test::gpsbabelPath(), {"-i", "destinator_itn", "-f", ours, "-x", "transform,wpt=rte,del", "-o", "unicsv", "-F", "-"});
    ASSERT_EQ(out.status, 0) << out.errors;
    // "No,Latitude,Longitude,Name" then one line per point.
    std::string_view lines = out.out;
    lines.remove_prefix(lines.find('\n') + 1);
    for (int32_t i = 0; i < written.count(); ++i) {
        std::string_view line = lines.substr(0, lines.find('\n'));
        lines.remove_prefix(line.size() + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t a = line.find(','), b = line.find(',', a + 1), c = line.find(',', b + 1);
        EXPECT_NEAR(readDouble(line.substr(a + 1)), written.latitudeAt(i), 1e-5) << line;
        EXPECT_NEAR(readDouble(line.substr(b + 1)), written.longitudeAt(i), 1e-5) << line;
        EXPECT_EQ(line.substr(c + 1), "\"" + std::string(written.commentAt(i)) + "\"");
    }

    const std::string csv = folder.file("in.csv");
    test::writeBytes(csv, "No,Latitude,Longitude,Name\n1,48.8566,2.3547,Caf\xc3\xa9\n2,-33.5,-70.25,Santiago\n");
    const std::string theirs = folder.file("theirs.dat");
    const test::ProcessResult in =
        test::runProgram(test::gpsbabelPath(), {"-i", "unicsv", "-f", csv, "-x", "transform,rte=wpt,del", "-o", "destinator_itn", "-F", theirs});
    ASSERT_EQ(in.status, 0) << in.errors;
    Itinerary read;
    ASSERT_EQ(test::readAs("destinator", theirs, read), 0);
    ASSERT_EQ(read.count(), 2);
    EXPECT_STREQ(read.commentAt(0), "Caf\xC3\xA9");
    EXPECT_NEAR(read.latitudeAt(0), 48.8566f, 1e-6);
    EXPECT_NEAR(read.longitudeAt(0), 2.3547f, 1e-6);
    EXPECT_STREQ(read.commentAt(1), "Santiago");
    EXPECT_NEAR(read.latitudeAt(1), -33.5f, 1e-6);
    EXPECT_NEAR(read.longitudeAt(1), -70.25f, 1e-6);
}

}  // namespace
}  // namespace mirovan

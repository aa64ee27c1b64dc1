#include "formats/journey/journey_reader.h"

#include <gtest/gtest.h>

#include "core/file_frame.h"
#include "core/format_registry.h"
#include "core/texts.h"
#include "formats/journey/compound_file.h"
#include "formats/journey/journey_test_support.h"
#include "formats/journey/journey_writer.h"

namespace mirovan {
namespace {

using test::u32le;

std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string i32le(int32_t value) { return u32le(uint32_t(value)); }

struct StopFields {
    int32_t longitude, latitude;
    std::string name;
    int32_t trailerLongitude, trailerLatitude;
};

// A stop record as the product stores it; the long header moves the name behind offset 48.
std::string stopRecord(const StopFields& stop, bool longHeader) {
    std::string record(32, '\x11');  // fields the reader skips
    record += i32le(stop.longitude) + i32le(stop.latitude);
    if (longHeader) record += std::string(8, '\x22');
    record += char(stop.name.size()) + stop.name + "\xFF\xFE\xFF" + char(stop.name.size());
    for (char c : stop.name) record += std::string{c, '\0'};
    std::string trailer(76, '\x33');
    trailer.replace(36, 4, i32le(stop.trailerLongitude));
    trailer.replace(40, 4, i32le(stop.trailerLatitude));
    return record + trailer;
}

std::string journeyStream(const std::vector<StopFields>& stops, bool longHeader, const std::string& rest = "TAIL") {
    std::string stream = std::string(4, '\0') + "MASM" + std::string(8, '\0') + u32le(uint32_t(stops.size())) +
                         std::string(12, '\0');
    for (const StopFields& stop : stops) stream += stopRecord(stop, longHeader);
    return stream + rest;
}

int32_t unitsOf(float degrees) { return angleUnitsFromDegrees(degrees); }

TEST(JourneyReader, PicksTheTrailerPositionOnlyBeyondTheTolerance) {
    const struct {
        int32_t latitudeOffset, longitudeOffset;
        bool trailerWins;
    } cases[] = {
        {1000, 1000, false}, {-1000, -1000, false}, {1001, 0, true}, {0, 1001, true}, {-1001, 0, true}, {0, -1001, true},
    };
    const int32_t longitude = 28036590, latitude = 582749918;
    for (const auto& row : cases) {
        Itinerary itinerary;
        const int32_t trailerLongitude = longitude + row.longitudeOffset;
        const int32_t trailerLatitude = latitude + row.latitudeOffset;
        readJourneyStream(bytesOf(journeyStream({{longitude, latitude, "A", trailerLongitude, trailerLatitude}}, false)),
                          12, itinerary);
        ASSERT_EQ(itinerary.count(), 1);
        EXPECT_EQ(itinerary.longitudeAt(0), degreesFromAngleUnits(row.trailerWins ? trailerLongitude : longitude));
        EXPECT_EQ(itinerary.latitudeAt(0), degreesFromAngleUnits(row.trailerWins ? trailerLatitude : latitude));
    }
}

TEST(JourneyReader, DifferencesWrapAroundAsThirtyTwoBitValues) {
    // -2^31 and 2^31 - 1 are one unit apart once the difference wraps: the header holds.
    Itinerary itinerary;
    readJourneyStream(bytesOf(journeyStream({{INT32_MIN, 0, "", INT32_MAX, 0}}, false)), 12, itinerary);
    ASSERT_EQ(itinerary.count(), 1);
    EXPECT_EQ(itinerary.longitudeAt(0), -180.0f);
}

TEST(JourneyReader, VersionChoosesTheStopHeader) {
    const std::vector<StopFields> stops = {{unitsOf(2.35f), unitsOf(48.85f), "Paris", unitsOf(2.35f), unitsOf(48.85f)},
                                           {unitsOf(-0.1f), unitsOf(51.5f), "London", unitsOf(-0.1f), unitsOf(51.5f)}};
    const struct {
        uint32_t version;
        bool longHeader;
    } cases[] = {{0, false}, {12, false}, {13, false}, {14, true}, {0x80000000u, true}};
    for (const auto& row : cases) {
        Itinerary itinerary;
        const std::string stream = journeyStream(stops, row.longHeader);
        readJourneyStream(bytesOf(stream), row.version, itinerary);
        ASSERT_EQ(itinerary.count(), 2) << row.version;
        EXPECT_STREQ(itinerary.commentAt(0), "Paris");
        EXPECT_STREQ(itinerary.commentAt(1), "London");
        EXPECT_EQ(itinerary.latitudeAt(1), degreesFromAngleUnits(unitsOf(51.5f)));
        EXPECT_EQ(itinerary.kindAt(0), kindDeparture);
        EXPECT_EQ(itinerary.kindAt(1), kindDestination);
        int32_t tag = 0;
        EXPECT_EQ(test::sourceOf(itinerary, &tag), stream);
        EXPECT_EQ(uint32_t(tag), row.version);
    }
}

TEST(JourneyReader, ConvertsAngleUnitsToDegrees) {
    EXPECT_EQ(degreesFromAngleUnits(INT32_MIN), -180.0f);
    EXPECT_EQ(degreesFromAngleUnits(0), 0.0f);
    EXPECT_EQ(degreesFromAngleUnits(1 << 30), 90.0f);
    EXPECT_EQ(degreesFromAngleUnits(28036590), float(28036590 * 360.0 / 4294967296.0));
}

TEST(JourneyReader, ReadsUpToTheLastWholeStopOfEveryPrefix) {
    const std::string stream =
        journeyStream({{1, 2, "first", 1, 2}, {3, 4, "second", 3, 4}, {5, 6, "third", 5, 6}}, false, "");
    size_t wholeEnds[3];
    wholeEnds[0] = 32 + 121 + 15;
    wholeEnds[1] = wholeEnds[0] + 121 + 18;
    wholeEnds[2] = stream.size();
    for (size_t size = 0; size <= stream.size(); ++size) {
        Itinerary itinerary;
        readJourneyStream(bytesOf(stream).first(size), 12, itinerary);
        const int32_t whole = int32_t(std::count_if(std::begin(wholeEnds), std::end(wholeEnds),
                                                    [&](size_t end) { return end <= size; }));
        ASSERT_EQ(itinerary.count(), whole) << "prefix of " << size << " bytes";
    }
}

TEST(JourneyReader, ACountBeyondTheRecordsStopsAtTheLastOne) {
    std::string stream = journeyStream({{1, 2, "only", 1, 2}}, false, "");
    stream.replace(16, 4, u32le(0xFFFFFFFFu));
    Itinerary itinerary;
    readJourneyStream(bytesOf(stream), 12, itinerary);
    EXPECT_EQ(itinerary.count(), 1);
}

TEST(JourneyReader, FindsTheDocumentVersionInThePropertySet) {
    EXPECT_EQ(journeyDocumentVersion(bytesOf(test::propertySetWithVersion(12))), 12u);
    EXPECT_EQ(journeyDocumentVersion(bytesOf(test::propertySetWithVersion(14))), 14u);

    // A section with the code page and then the version of the given type.
    auto setWith = [](uint32_t identifier, uint32_t type, uint32_t pairOffset) {
        std::string set(44, '\0');
        set += u32le(48);
        set += u32le(0) + u32le(2);                  // section size (not read), count
        set += u32le(1) + u32le(24);                 // code page
        set += u32le(identifier) + u32le(pairOffset);
        set += u32le(2) + u32le(1200);               // at 24
        set += u32le(type) + u32le(14);              // at 32
        return set;
    };
    EXPECT_EQ(journeyDocumentVersion(bytesOf(setWith(0x60002, 3, 32))), 14u);
    EXPECT_EQ(journeyDocumentVersion(bytesOf(setWith(0x60002, 19, 32))), 0u);   // not a signed 32-bit integer
    EXPECT_EQ(journeyDocumentVersion(bytesOf(setWith(0x60003, 3, 32))), 0u);    // no version property
    EXPECT_EQ(journeyDocumentVersion(bytesOf(setWith(0x60002, 3, 4000))), 0u);  // points past the stream
    const std::string whole = setWith(0x60002, 3, 32);
    for (size_t size = 0; size < whole.size(); ++size)
        EXPECT_EQ(journeyDocumentVersion(bytesOf(whole).first(size)), 0u) << size;
}

class JourneyReaderFile : public ::testing::Test {
protected:
    test::SettingsFolder settings;
    test::TemporaryFolder folder;
};

TEST_F(JourneyReaderFile, ReadsAWrittenJourneyWithItsSourceAndTitle) {
    Itinerary written;
    test::fillItinerary(written, {{2.35f, 48.85f, "Paris"}, {-0.1f, 51.5f, "London"}});
    const std::string path = folder.file("Tour.est");
    ASSERT_EQ(writeJourney(path, written, 0), 0);

    Itinerary itinerary;
    ASSERT_EQ(test::readAs("autoroute", path, itinerary), 0);
    ASSERT_EQ(itinerary.count(), 2);
    EXPECT_STREQ(itinerary.getName(), "Tour");
    EXPECT_EQ(itinerary.kindAt(0), kindDeparture);
    EXPECT_EQ(itinerary.kindAt(1), kindDestination);
    int32_t tag = 0;
    EXPECT_EQ(test::sourceOf(itinerary, &tag), test::streamOf(path, journeyStreamName));
    EXPECT_EQ(tag, 12);
}

TEST_F(JourneyReaderFile, ResultsFollowTheFailureTable) {
    const std::string set = test::propertySetWithVersion(12);
    const std::string journey = test::streamOf(test::fixturePath("journey/two-stops.axe"), journeyStreamName);
    test::writeCompoundFile(folder.file("no-set.axe"), {{"Journey", journey}});
    test::writeCompoundFile(folder.file("no-journey.axe"), {{journeyPropertySetName, set}});
    test::writeCompoundFile(folder.file("empty-set.axe"), {{journeyPropertySetName, ""}, {"Journey", journey}});
    test::writeCompoundFile(folder.file("empty-journey.axe"), {{journeyPropertySetName, set}, {"Journey", ""}});
    test::writeCompoundFile(folder.file("storage.axe"), {{journeyPropertySetName, set}, {"Journey", "", true}});
    std::string noStops = journey;
    noStops.replace(16, 4, u32le(0));
    test::writeCompoundFile(folder.file("no-stops.axe"), {{journeyPropertySetName, set}, {"Journey", noStops}});
    test::writeBytes(folder.file("damaged.axe"), test::embeddedTemplate().substr(0, 1024));
    test::writeBytes(folder.file("text.axe"), "plain text, no journey");

    const struct {
        const char* name;
        int32_t result;
        TextId reason;  // none: no reason of this reader's own
    } cases[] = {
        {"no-set.axe", 1, TextId::noJourneyPropertySet},
        {"no-journey.axe", 1, TextId::noJourneyStream},
        {"storage.axe", 1, TextId::noJourneyStream},
        {"empty-set.axe", 0, TextId::none},
        {"empty-journey.axe", 0, TextId::none},
        {"no-stops.axe", 0, TextId::none},
        {"missing.axe", 1, TextId::none},  // the frame gives the system's reason
        {"damaged.axe", compoundDamaged, TextId::damagedCompoundFile},
        {"text.axe", 1, TextId::notAJourneyFile},  // no compound file, and no "MASM" for the flat reader
    };
    for (const auto& row : cases) {
        Itinerary itinerary;
        takeFailureReason();
        EXPECT_EQ(test::readAs("autoroute", folder.file(row.name), itinerary), row.result) << row.name;
        const std::string reason = takeFailureReason();
        if (row.reason != TextId::none) {
            EXPECT_EQ(reason, text(row.reason)) << row.name;
        }
        if (row.result == 0) {
            EXPECT_EQ(reason, "") << row.name;
        }
        EXPECT_EQ(itinerary.count(), 0) << row.name;
        EXPECT_EQ(itinerary.getSource(), nullptr) << row.name;
        EXPECT_EQ(itinerary.getName(), nullptr) << row.name;
    }
}

TEST_F(JourneyReaderFile, ReadsFlatJourneyFiles) {
    Itinerary itinerary;
    ASSERT_EQ(test::readAs("autoroute", test::fixturePath("journey/flat-two-stops.axg"), itinerary), 0);
    ASSERT_EQ(itinerary.count(), 2);
    EXPECT_STREQ(itinerary.commentAt(0), "Paris");
    EXPECT_STREQ(itinerary.commentAt(1), "London");
    EXPECT_EQ(itinerary.longitudeAt(0), degreesFromAngleUnits(28036590));
    EXPECT_EQ(itinerary.latitudeAt(1), degreesFromAngleUnits(614427910));
    EXPECT_EQ(itinerary.kindAt(1), kindDestination);
    EXPECT_STREQ(itinerary.getName(), "flat-two-stops");
    EXPECT_EQ(itinerary.getSource(), nullptr);

    std::string empty(40, '\0');
    empty.replace(4, 4, "MASM");
    test::writeBytes(folder.file("empty.ptm"), empty);
    Itinerary none;
    EXPECT_EQ(test::readAs("autoroute", folder.file("empty.ptm"), none), 0);
    EXPECT_EQ(none.count(), 0);
}

TEST_F(JourneyReaderFile, TruncatedFilesAreReadCleanly) {
    const struct {
        const char* fixture;
        size_t step;  // a sample of the prefixes of the compound file, each prefix of the flat one
    } cases[] = {{"journey/two-stops.axe", 61}, {"journey/flat-two-stops.axg", 1}};
    for (const auto& row : cases) {
        const std::string whole = test::readBytes(test::fixturePath(row.fixture));
        const std::string path = folder.file("cut.axe");
        for (size_t size = 0; size < whole.size(); size += row.step) {
            test::writeBytes(path, whole.substr(0, size));
            Itinerary itinerary;
            const int32_t result = test::readAs("autoroute", path, itinerary);
            EXPECT_LE(itinerary.count(), 2) << row.fixture << " cut to " << size;
            if (result != 0) {
                EXPECT_EQ(itinerary.count(), 0) << row.fixture << " cut to " << size;
            }
        }
    }
}

TEST(JourneyReaderTable, EveryJourneyRowReadsThroughTheDispatch) {
    test::TemporaryFolder folder;
    const std::string fixture = test::readBytes(test::fixturePath("journey/two-stops.axe"));
    for (const char* extension : {"axe", "axg", "ptm", "est", "AXE"}) {
        const std::string path = folder.file(std::string("trip.") + extension);
        test::writeBytes(path, fixture);
        Itinerary itinerary;
        EXPECT_EQ(loadFile(path, itinerary).result, 0) << extension;
        EXPECT_EQ(itinerary.count(), 2) << extension;
    }
}

}  // namespace
}  // namespace mirovan

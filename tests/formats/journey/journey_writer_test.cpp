#include "formats/journey/journey_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "core/file_frame.h"
#include "core/format_registry.h"
#include "core/texts.h"
#include "formats/journey/compound_file.h"
#include "formats/journey/journey_reader.h"
#include "formats/journey/journey_template.h"
#include "formats/journey/journey_test_support.h"
#include "formats/text/tomtom.h"

namespace mirovan {
namespace {

using test::u32At;
using test::u32le;

const size_t templateJourneySize = 428;

std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class JourneyWriter : public ::testing::Test {
protected:
    // The streams of a file other than "Journey".
    static std::vector<std::pair<std::string, std::string>> otherStreams(const std::string& path) {
        auto streams = test::allStreams(path);
        std::erase_if(streams, [](const auto& stream) { return stream.first == journeyStreamName; });
        return streams;
    }
    std::string templateJourney() const {
        const std::string path = folder.file("embedded.axe");
        test::writeBytes(path, test::embeddedTemplate());
        return test::streamOf(path, journeyStreamName);
    }

    test::SettingsFolder settings;  // no template set
    test::TemporaryFolder folder;
};

TEST_F(JourneyWriter, TwoWaypointsGiveTheTemplateHeaderTheirRecordsAndTheRemainder) {
    Itinerary itinerary;
    test::fillItinerary(itinerary, {{2.35f, 48.85f, "Paris Nord"}, {-0.1f, 51.5f, "London, King's Cross"}});
    const std::string path = folder.file("two.axe");
    ASSERT_EQ(writeJourney(path, itinerary, 0), 0);
    const std::string stream = test::streamOf(path, journeyStreamName);
    const std::string original = templateJourney();
    ASSERT_EQ(stream.size(), 760u);  // 428 + (121 + 30) + (121 + 60)
    EXPECT_EQ(stream.substr(0, 12), original.substr(0, 12));
    EXPECT_EQ(u32At(stream, 12), 0u);
    EXPECT_EQ(u32At(stream, 16), 2u);
    EXPECT_EQ(u32At(stream, 20), 6u);
    EXPECT_EQ(stream.substr(24, 8), original.substr(24, 8));
    EXPECT_EQ(stream.substr(32 + 151 + 181), original.substr(32));
    // The first record: position, name, UTF-16 name, trailer.
    const std::string first = stream.substr(32, 151);
    EXPECT_EQ(first.substr(0, 32), std::string(32, '\0'));
    EXPECT_EQ(int32_t(u32At(first, 32)), 28036590);
    EXPECT_EQ(first.substr(40, 11), "\x0AParis Nord");
    EXPECT_EQ(first.substr(51, 4), "\xFF\xFE\xFF\x0A");
    EXPECT_EQ(first.substr(55, 4), std::string("P\0a\0", 4));
    test::expectMatchesGolden("journey/golden/journey-two-stops~Journey.bin", stream);
    EXPECT_EQ(otherStreams(path), otherStreams(folder.file("embedded.axe")));
}

TEST_F(JourneyWriter, AWaypointWithoutCommentGivesA121ByteRecord) {
    for (bool absent : {true, false}) {
        Itinerary itinerary;
        test::fillItinerary(itinerary, {{1.0f, 2.0f, absent ? nullptr : ""}});
        const std::vector<uint8_t> stream = buildJourneyStream(bytesOf(templateJourney()), itinerary, 12);
        ASSERT_EQ(stream.size(), templateJourneySize + 121);
        const std::string record(stream.begin() + 32, stream.begin() + 32 + 121);
        EXPECT_EQ(record.substr(40, 5), std::string("\0\xFF\xFE\xFF\0", 5));
        const std::string trailer = record.substr(45);
        const std::string expectedTrailer = u32le(0) + u32le(1) + u32le(4) + u32le(0) + u32le(1) +
                                            // 2 N and 1 E in angle units, a turn being 2^32
                                            std::string(12, '\0') + u32le(23860929) + u32le(11930464) +
                                            u32le(23860929) + u32le(11930464) + std::string(16, '\0') +
                                            u32le(6) + std::string(8, '\0');
        EXPECT_EQ(trailer, expectedTrailer);
    }
}

TEST(JourneyAngles, DegreesBecomeAngleUnits) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        float degrees;
        int32_t units;
    } cases[] = {
        {2.35f, 28036590},  {0.0f, 0},           {90.0f, 1 << 30},   {-90.0f, -(1 << 30)},
        {180.0f, INT32_MIN}, {-180.0f, INT32_MIN}, {360.0f, 0},        {nan, 0},
        {inf, INT32_MAX},    {-inf, INT32_MIN},    {1e30f, INT32_MAX},
    };
    for (const auto& row : cases) EXPECT_EQ(angleUnitsFromDegrees(row.degrees), row.units) << row.degrees;
}

TEST_F(JourneyWriter, WrittenJourneysReadBackWithinOneAngleUnit) {
    Itinerary written;
    test::fillItinerary(written, {{2.35f, 48.85f, "D\xC3\xA9part"},
                                  {-179.99999f, -89.99999f, "far south-west"},
                                  {179.999f, 89.999f, ""},
                                  {0.0000001f, -0.0000001f, "tiny"},
                                  {-73.9857f, 40.7484f, "New York"}});
    const std::string path = folder.file("round.axe");
    ASSERT_EQ(writeJourney(path, written, 0), 0);
    Itinerary read;
    ASSERT_EQ(test::readAs("autoroute", path, read), 0);
    ASSERT_EQ(read.count(), written.count());
    for (int32_t i = 0; i < read.count(); ++i) {
        EXPECT_EQ(std::string(read.commentAt(i)), std::string(written.commentAt(i)));
        EXPECT_LE(std::abs(int64_t(angleUnitsFromDegrees(read.longitudeAt(i))) -
                           angleUnitsFromDegrees(written.longitudeAt(i))),
                  1)
            << i;
        EXPECT_LE(std::abs(int64_t(angleUnitsFromDegrees(read.latitudeAt(i))) -
                           angleUnitsFromDegrees(written.latitudeAt(i))),
                  1)
            << i;
    }
}

TEST_F(JourneyWriter, CommentsOverTheLimitAreCutTo255BytesEverywhere) {
    Itinerary written;
    const std::string longComment = std::string(250, 'a') + "bcdefghij";
    test::fillItinerary(written, {{1.0f, 2.0f, longComment.c_str()}, {3.0f, 4.0f, "next"}});
    const std::vector<uint8_t> stream = buildJourneyStream(bytesOf(templateJourney()), written, 12);
    EXPECT_EQ(stream.size(), templateJourneySize + (121 + 765) + (121 + 12));
    const std::string path = folder.file("long.axe");
    ASSERT_EQ(writeJourney(path, written, 0), 0);
    Itinerary read;
    ASSERT_EQ(test::readAs("autoroute", path, read), 0);
    ASSERT_EQ(read.count(), 2);
    EXPECT_EQ(std::string(read.commentAt(0)), longComment.substr(0, 255));
    EXPECT_STREQ(read.commentAt(1), "next");
}

TEST_F(JourneyWriter, KeptStreamsAreWrittenBackWhenTheTemplateReadsThemTheSameWay) {
    Itinerary source;
    test::fillItinerary(source, {{5.0f, 45.0f, "Lyon"}, {7.0f, 43.7f, "Nice"}});
    const std::string templateStream = templateJourney();
    const std::vector<uint8_t> shortStops = buildJourneyStream(bytesOf(templateStream), source, 12);
    const std::vector<uint8_t> longStops = buildJourneyStream(bytesOf(templateStream), source, 14);
    // Bytes this program does not model: they survive only when the stream is written back.
    std::string shortStream(shortStops.begin(), shortStops.end()), longStream(longStops.begin(), longStops.end());
    shortStream += "unmodelled";
    longStream += "unmodelled";

    const struct {
        uint32_t version;
        const std::string& stream;
        bool writtenBack;
    } cases[] = {{12, shortStream, true}, {13, shortStream, true}, {14, longStream, false}};
    for (const auto& row : cases) {
        const std::string document = folder.file("v" + std::to_string(row.version) + ".axe");
        test::writeJourneyDocument(document, row.version, row.stream);
        Itinerary itinerary;
        ASSERT_EQ(test::readAs("autoroute", document, itinerary), 0);
        ASSERT_EQ(itinerary.count(), 2);
        const std::string target = folder.file("out" + std::to_string(row.version) + ".axe");
        ASSERT_EQ(writeJourney(target, itinerary, 0), 0);
        const std::string written = test::streamOf(target, journeyStreamName);
        if (row.writtenBack) {
            EXPECT_EQ(written, row.stream) << row.version;
        } else {
            EXPECT_EQ(written, shortStream.substr(0, shortStops.size())) << "rebuilt with the short header";
        }
        EXPECT_EQ(otherStreams(target), otherStreams(folder.file("embedded.axe")));

        itinerary.clearSource();  // what every editing command does
        ASSERT_EQ(writeJourney(target, itinerary, 0), 0);
        EXPECT_EQ(test::streamOf(target, journeyStreamName), std::string(shortStops.begin(), shortStops.end()));
    }
}

TEST_F(JourneyWriter, ALongHeaderTemplateGetsLongRecords) {
    const std::string templatePath = folder.file("v14.axt");
    test::writeJourneyDocument(templatePath, 14);
    Itinerary itinerary;
    test::fillItinerary(itinerary, {{5.0f, 45.0f, "Lyon"}, {7.0f, 43.7f, ""}});
    const std::string target = folder.file("long.axe");
    ASSERT_EQ(writeJourneyFromTemplate(target, itinerary, templatePath), 0);
    const std::string stream = test::streamOf(target, journeyStreamName);
    ASSERT_EQ(stream.size(), templateJourneySize + (129 + 12) + 129);
    EXPECT_EQ(stream.substr(32 + 40, 13), std::string("\x04\0\0\0\0\0\0\0\x04Lyon", 13));
    Itinerary read;
    ASSERT_EQ(test::readAs("autoroute", target, read), 0);
    ASSERT_EQ(read.count(), 2);
    EXPECT_STREQ(read.commentAt(0), "Lyon");
    EXPECT_EQ(read.latitudeAt(1), degreesFromAngleUnits(angleUnitsFromDegrees(43.7f)));
}

TEST_F(JourneyWriter, StopsOfTheTemplateStayBehindTheNewOnes) {
    Itinerary templateStops;
    test::fillItinerary(templateStops, {{9.0f, 9.0f, "kept"}});
    const std::vector<uint8_t> withStop = buildJourneyStream(bytesOf(templateJourney()), templateStops, 12);
    const std::string templatePath = folder.file("stop.axt");
    test::writeJourneyDocument(templatePath, 12, std::string(withStop.begin(), withStop.end()));

    Itinerary itinerary;
    test::fillItinerary(itinerary, {{1.0f, 1.0f, "new"}, {2.0f, 2.0f, "new too"}});
    const std::string target = folder.file("out.axe");
    ASSERT_EQ(writeJourneyFromTemplate(target, itinerary, templatePath), 0);
    const std::string stream = test::streamOf(target, journeyStreamName);
    const size_t newStops = (121 + 9) + (121 + 21);
    ASSERT_EQ(stream.size(), withStop.size() + newStops);
    EXPECT_EQ(u32At(stream, 16), 2u);
    EXPECT_EQ(stream.substr(32 + newStops), std::string(withStop.begin() + 32, withStop.end()));
}

TEST_F(JourneyWriter, TheTemplateSettingChoosesTheCopiedFile) {
    // A template with more than the embedded one holds: a storage with a class id and a stream.
    const std::string embedded = folder.file("embedded.axe");
    test::writeBytes(embedded, test::embeddedTemplate());
    std::vector<test::Element> elements;
    for (const auto& [name, bytes] : test::allStreams(embedded)) elements.emplace_back(name, bytes);
    elements.emplace_back("Extra", "", true, std::string("0123456789ABCDEF"));
    elements.emplace_back("Extra/Inner", "inner");
    const std::string templatePath = folder.file("My template.ptt");
    test::writeCompoundFile(templatePath, elements, std::string("FEDCBA9876543210"));
    ASSERT_EQ(chmod(templatePath.c_str(), 0444), 0);
    ASSERT_TRUE(storeTemplateSetting(templatePath));

    Itinerary itinerary;
    test::fillItinerary(itinerary, {{1.0f, 1.0f, "a"}, {2.0f, 2.0f, "b"}});
    const std::string target = folder.file("out.axe");
    ASSERT_EQ(writeJourney(target, itinerary, 0), 0);
    EXPECT_EQ(otherStreams(target), otherStreams(templatePath));
    EXPECT_EQ(test::classIdOf(target, ""), "FEDCBA9876543210");
    EXPECT_EQ(test::classIdOf(target, "Extra"), "0123456789ABCDEF");
    EXPECT_EQ(test::streamOf(target, journeyStreamName).size(), templateJourneySize + 2 * (121 + 3));
    EXPECT_TRUE((std::filesystem::status(target).permissions() & std::filesystem::perms::owner_write) !=
                std::filesystem::perms::none);
    // Writing again over the copy works too.
    EXPECT_EQ(writeJourney(target, itinerary, 1), 0);
}

TEST_F(JourneyWriter, TheOptionChangesNothing) {
    Itinerary itinerary;
    test::fillItinerary(itinerary, {{1.0f, 1.0f, "a,b"}, {2.0f, 2.0f, "\xC3\xA9t\xC3\xA9"}});
    ASSERT_EQ(writeJourney(folder.file("0.axe"), itinerary, 0), 0);
    ASSERT_EQ(writeJourney(folder.file("1.axe"), itinerary, 1), 0);
    EXPECT_EQ(test::readBytes(folder.file("0.axe")), test::readBytes(folder.file("1.axe")));
}

TEST_F(JourneyWriter, UnusableTemplatesFail) {
    const std::string set = test::propertySetWithVersion(12);
    const std::string journey = templateJourney();
    test::writeCompoundFile(folder.file("no-set.axt"), {{"Journey", journey}});
    test::writeCompoundFile(folder.file("no-journey.axt"), {{journeyPropertySetName, set}});
    test::writeCompoundFile(folder.file("empty-set.axt"), {{journeyPropertySetName, ""}, {"Journey", journey}});
    test::writeCompoundFile(folder.file("short.axt"), {{journeyPropertySetName, set}, {"Journey", journey.substr(0, 31)}});
    test::writeBytes(folder.file("flat.axt"), "0000MASM not a compound file");
    const struct {
        std::string templatePath;
        std::string target;
        int32_t result;
        std::string reason;
    } cases[] = {
        {folder.file("missing.axt"), folder.file("a.axe"), writerFailed, std::strerror(ENOENT)},
        {folder.file("no-set.axt"), folder.file("b.axe"), writerFailed, text(TextId::noJourneyPropertySet)},
        {folder.file("no-journey.axt"), folder.file("c.axe"), writerFailed, text(TextId::noJourneyStream)},
        // would write a journey without version
        {folder.file("empty-set.axt"), folder.file("d.axe"), writerFailed, text(TextId::emptyTemplatePropertySet)},
        {folder.file("short.axt"), folder.file("e.axe"), writerFailed, text(TextId::damagedCompoundFile)},
        {folder.file("flat.axt"), folder.file("f.axe"), compoundNotCompoundFile, text(TextId::notAJourneyFile)},
        {folder.file("no-set.axt"), folder.file("no/folder/g.axe"), writerFailed, text(TextId::noJourneyPropertySet)},
    };
    Itinerary itinerary;
    test::fillItinerary(itinerary, {{1.0f, 1.0f, "a"}});
    for (const auto& row : cases) {
        ASSERT_TRUE(storeTemplateSetting(row.templatePath));
        takeFailureReason();
        EXPECT_EQ(writeJourney(row.target, itinerary, 0), row.result) << row.templatePath;
        EXPECT_EQ(takeFailureReason(), row.reason) << row.templatePath;
        // The template is checked before anything is created.
        EXPECT_FALSE(std::filesystem::exists(row.target)) << row.templatePath;
    }
    ASSERT_TRUE(clearTemplateSetting());
    EXPECT_EQ(writeJourney(folder.file("no/folder/h.axe"), itinerary, 0), compoundWriteFailed);
}

// A Template setting that names a text file: the conversion fails and the journey that was
// there stays as it was, byte for byte, with nothing left beside it.
TEST_F(JourneyWriter, ADamagedTemplateLeavesTheExistingJourneyAlone) {
    Itinerary itinerary;
    test::fillItinerary(itinerary, {{2.35f, 48.85f, "Paris"}, {4.83f, 45.76f, "Lyon"}});
    const std::string source = folder.file("x.itn");
    ASSERT_EQ(writeTomTom(source, itinerary, 0), 0);
    const std::string journey = folder.file("x.axe");
    ASSERT_EQ(writeJourney(journey, itinerary, 0), 0);
    const std::string before = test::readBytes(journey);
    test::writeBytes(folder.file("notes.txt"), "Not a template, just notes.\n");
    ASSERT_TRUE(storeTemplateSetting(folder.file("notes.txt")));

    const test::ProcessResult run = test::runProgram(MIROVAN_EXECUTABLE, {source, "autoroute"},
                                                     {"MIROVAN_CONFIG_DIR=" + settings.folder().path().string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find(journey + ": " + text(TextId::writeFailed)), std::string::npos) << run.errors;
    EXPECT_TRUE(test::readBytes(journey) == before);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"notes.txt", "x.axe", "x.itn"}));
}

}  // namespace
}  // namespace mirovan

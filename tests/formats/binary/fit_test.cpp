#include "formats/binary/fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/code_page.h"
#include "core/format_registry.h"
#include "core/file_frame.h"
#include "core/byte_cursor.h"
#include "formats/gpsbabel_support.h"
#include "formats/two_day_route.h"
#include "support/test_support.h"

namespace mirovan {
namespace {

// ---- files built by hand ----

void putU16(std::string& out, uint16_t value, bool bigEndian = false) {
    const char low = char(value & 0xFF), high = char(value >> 8);
    out += bigEndian ? std::string{high, low} : std::string{low, high};
}
void putS32(std::string& out, int32_t value, bool bigEndian = false) {
    std::string bytes;
    putU32le(bytes, uint32_t(value));
    if (bigEndian) bytes = std::string(bytes.rbegin(), bytes.rend());
    out += bytes;
}

struct Field {
    uint8_t number, size, baseType;
};

std::string definition(uint8_t local, uint16_t global, std::vector<Field> fields, bool bigEndian = false,
                       std::vector<uint8_t> developerSizes = {}) {
    std::string out;
    out.push_back(char(0x40 | local | (developerSizes.empty() ? 0 : 0x20)));
    out.push_back('\0');
    out.push_back(bigEndian ? '\1' : '\0');
    putU16(out, global, bigEndian);
    out.push_back(char(fields.size()));
    for (const Field& f : fields) out += std::string{char(f.number), char(f.size), char(f.baseType)};
    if (!developerSizes.empty()) {
        out.push_back(char(developerSizes.size()));
        for (uint8_t size : developerSizes) out += std::string{'\0', char(size), '\0'};
    }
    return out;
}

// A record of local type 0 laid out as recordDefinition() says.
std::string recordDefinition(bool bigEndian = false) {
    return definition(0, 20, {{0, 4, 0x85}, {1, 4, 0x85}}, bigEndian);
}
std::string record(int32_t latitude, int32_t longitude, bool bigEndian = false, uint8_t header = 0) {
    std::string out(1, char(header));
    putS32(out, latitude, bigEndian);
    putS32(out, longitude, bigEndian);
    return out;
}

// A whole file around `data`: 14-byte header (its CRC or zero) and the file CRC.
std::string fitFile(const std::string& data, bool headerCrc = true, size_t headerSize = 14) {
    std::string out{char(headerSize), 0x10, char(0xB2), 0x52};
    putU32le(out, uint32_t(data.size()));
    out += ".FIT";
    if (headerSize == 14) putU16(out, headerCrc ? fitCrc(out) : 0);
    out += data;
    putU16(out, fitCrc(out));
    return out;
}

constexpr int32_t parisLatitude = 582803201;   // 48.85 degrees
constexpr int32_t parisLongitude = 28036592;   // 2.35 degrees

double degrees(int32_t semicircles) { return double(semicircles) * (180.0 / 2147483648.0); }

// Semicircles as the writer should round them, worked out here from the float the itinerary holds.
int32_t expectedSemicircles(float value, bool longitude) {
    double v = double(value);
    if (longitude && v >= 180.0) v -= 360.0;
    const long long s = std::llround(v * (2147483648.0 / 180.0));
    return s >= 2147483648LL ? INT32_MIN : int32_t(s);
}

// ---- the CRC ----

TEST(FitCrc, MatchesTheCheckValues) {
    const std::string connectHeader("\x0E\x10\xB2\x52\x88\x42\x00\x00\x2E\x46\x49\x54", 12);
    const struct {
        std::string bytes;
        uint16_t crc;
    } cases[] = {
        {"123456789", 0xBB3D},
        {connectHeader, 0xF94B},
        {connectHeader + std::string("\x4B\xF9", 2), 0x0000},  // a header with its CRC checks to zero
        {"", 0x0000},
    };
    for (const auto& c : cases) EXPECT_EQ(fitCrc(c.bytes), c.crc) << c.bytes;
}

// ---- reading what was built by hand, the damaged included ----

struct ReadCase {
    const char* what;
    std::string bytes;
    int32_t result;
    const char* reason;  // a part of the failure reason; "" when accepted
    int32_t count;
    double firstLatitude = 48.85;
};

TEST(FitRead, ReadsEveryLayoutAndRefusesDamage) {
    const std::string oneRecord = recordDefinition() + record(parisLatitude, parisLongitude);
    std::string badHeaderCrc = fitFile(oneRecord);
    badHeaderCrc[12] ^= 1;
    std::string badFileCrc = fitFile(oneRecord);
    badFileCrc[20] ^= 1;
    std::string lyingSize = fitFile(oneRecord, false);
    lyingSize[4] = char(oneRecord.size() + 40);
    std::string wideDefinition;
    {
        std::vector<Field> fields;
        for (int i = 0; i < 253; ++i) fields.push_back({uint8_t(10 + i % 200), 1, 0x02});
        fields.push_back({0, 4, 0x85});
        fields.push_back({1, 4, 0x85});
        wideDefinition = definition(0, 20, fields) + std::string(1, '\0') + std::string(253, '\x01');
        putS32(wideDefinition, parisLatitude);
        putS32(wideDefinition, parisLongitude);
    }
    std::string arrayField = definition(0, 20, {{0, 8, 0x85}, {1, 4, 0x85}}) + std::string(1, '\0');
    putS32(arrayField, parisLatitude);
    putS32(arrayField, 7);
    putS32(arrayField, parisLongitude);
    std::string developer = definition(0, 20, {{0, 4, 0x85}, {1, 4, 0x85}}, false, {3, 2}) +
                            record(parisLatitude, parisLongitude) + "abcde" + record(1, 1) + "vwxyz";
    const std::string compressed = recordDefinition() + record(parisLatitude, parisLongitude) +
                                   record(parisLatitude, parisLongitude, false, 0x80 | 0x05);
    const std::string unknownMessage = definition(1, 9999, {{1, 5, 0x0D}}) + std::string(1, '\1') + "12345" + oneRecord;
    const std::string invalidPositions = recordDefinition() + record(0x7FFFFFFF, 5) + record(5, 0x7FFFFFFF) +
                                         record(parisLatitude, parisLongitude);

    const ReadCase cases[] = {
        {"one record", fitFile(oneRecord), 0, "", 1},
        {"big-endian definition", fitFile(recordDefinition(true) + record(parisLatitude, parisLongitude, true)), 0, "", 1},
        {"zero header CRC", fitFile(oneRecord, false), 0, "", 1},
        {"12-byte header", fitFile(oneRecord, false, 12), 0, "", 1},
        {"chained files", fitFile(oneRecord) + fitFile(recordDefinition() + record(-parisLatitude, 0)), 0, "", 2},
        {"padding after the file", fitFile(oneRecord) + std::string(3, '\0'), 0, "", 1},
        {"253 one-byte fields before the position", fitFile(wideDefinition), 0, "", 1},
        {"an array field gives its first element", fitFile(arrayField), 0, "", 1},
        {"developer fields skipped by size", fitFile(developer), 0, "", 2},
        {"a position of 5 bytes is no sint32", fitFile(definition(0, 20, {{0, 5, 0x85}, {1, 4, 0x85}}) + record(1, 1) + "x"),
         0, "", 0},
        {"compressed timestamp header", fitFile(compressed), 0, "", 2},
        {"unknown message skipped", fitFile(unknownMessage), 0, "", 1},
        {"invalid positions skipped", fitFile(invalidPositions), 0, "", 1},
        {"redefined local type", fitFile(oneRecord + recordDefinition(true) + record(1, 1, true)), 0, "", 2},
        {"no record", fitFile(""), 0, "", 0},
        {"empty", "", 1, "no FIT header at byte 0", 0},
        {"text", "<?xml version=\"1.0\"?><gpx/>", 1, "no FIT header at byte 0", 0},
        {"header size 11", [&] {
             std::string f = fitFile(oneRecord, false);
             f[0] = 11;
             return f;
         }(), 1, "no FIT header", 0},
        {"bad header CRC", badHeaderCrc, 1, "bad header CRC at byte 12", 0},
        {"bad file CRC", badFileCrc, 1, "bad file CRC at byte 35", 0},
        {"data size beyond the end", lyingSize, 1, "truncated record", 0},
        {"cut short", fitFile(oneRecord).substr(0, 30), 1, "truncated record", 0},
        {"damaged second file", fitFile(oneRecord) + badFileCrc, 1, "bad file CRC at byte 72", 0},
        {"undefined local message", fitFile(recordDefinition() + record(1, 1, false, 3)), 1,
         "undefined local message 3 at byte 26", 0},
        {"undefined local type of a compressed header", fitFile(recordDefinition() + record(1, 1, false, 0xE0)), 1,
         "undefined local message 3 at byte 26", 0},
        {"definition cut short", fitFile(recordDefinition().substr(0, 8)), 1, "truncated record at byte 14", 0},
        {"message cut short", fitFile(recordDefinition() + record(1, 1).substr(0, 6)), 1, "truncated record at byte 26", 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        Itinerary itinerary;
        takeFailureReason();
        EXPECT_EQ(parseFit(c.bytes, itinerary), c.result);
        EXPECT_EQ(itinerary.count(), c.count);
        const std::string reason = takeFailureReason();
        if (*c.reason == '\0') EXPECT_EQ(reason, "");
        else EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        if (c.count > 0) {
            EXPECT_NEAR(itinerary.latitudeAt(0), c.firstLatitude, 1e-5);
            EXPECT_NEAR(itinerary.longitudeAt(0), 2.35, 1e-5);
        }
    }
}

// A course point finds its record by distance, or by position when the distance does not fit it.
TEST(FitRead, PutsCoursePointNamesAtTheirRecords) {
    const auto courseFile = [](std::vector<std::tuple<int32_t, uint32_t, std::string>> points) {
        std::string data = definition(0, 20, {{0, 4, 0x85}, {1, 4, 0x85}, {5, 4, 0x86}});
        for (int i = 0; i < 4; ++i) {  // four records 1 km apart along the equator
            data += record(0, i * 100000);
            putU32le(data, uint32_t(i) * 100000);
        }
        data += definition(1, 32, {{2, 4, 0x85}, {3, 4, 0x85}, {4, 4, 0x86}, {6, 8, 0x07}});
        for (const auto& [longitude, distance, name] : points) {
            data += std::string(1, '\1') + record(0, longitude).substr(1);
            putU32le(data, distance);
            data += name + std::string(8 - name.size(), '\0');
        }
        return fitFile(data);
    };
    const struct {
        const char* what;
        std::vector<std::tuple<int32_t, uint32_t, std::string>> points;
        std::map<int32_t, std::string> comments;
    } cases[] = {
        {"by distance", {{200000, 200000, "two"}, {300010, 299990, "three"}}, {{2, "two"}, {3, "three"}}},
        {"all at distance 0: by position", {{100000, 0, "one"}, {300000, 0, "three"}}, {{1, "one"}, {3, "three"}}},
        {"no distance: by position", {{199000, 0xFFFFFFFF, "two"}}, {{2, "two"}}},
        {"two at one record keep both", {{100000, 100000, "a"}, {100000, 100000, "b"}}, {{1, "a; b"}}},
        {"UTF-8 names as they are", {{0, 0, "\xC3\xA9\xF0\x9F\x9A\xB2"}}, {{0, "\xC3\xA9\xF0\x9F\x9A\xB2"}}},
        {"invalid UTF-8 repaired", {{0, 0, "Caf\xE9"}}, {{0, "Caf\xEF\xBF\xBD"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Itinerary itinerary;
        ASSERT_EQ(parseFit(courseFile(c.points), itinerary), 0);
        ASSERT_EQ(itinerary.count(), 4);
        for (int32_t i = 0; i < 4; ++i) {
            const auto found = c.comments.find(i);
            const char* comment = itinerary.commentAt(i);
            EXPECT_EQ(comment ? std::string(comment) : std::string(), found == c.comments.end() ? "" : found->second) << i;
        }
    }
}

// ---- real files: what their producers wrote ----

struct RealFile {
    const char* name;
    int32_t points;
    const char* routeName;  // "" when the file has no course
    std::vector<std::string> comments;
};

const std::vector<RealFile>& realFiles() {
    static const std::vector<RealFile> files = {
        {"gpsbabel-fitwrite-track.fit", 64, "meridian",
         {"Test", "Left", "Right", "rechts", "links", "turn right", "gauche", "izquierda", "sinistra", "droit",
          "derecha", "destro"}},
        {"gpsbabel-garmin-edge-200-output.fit", 22, "", {}},
        {"gpsbabel-wahoo-element-bolt.fit", 1101, "", {}},  // protocol 2.0, developer fields
        {"gpsbabel-garmin-vivosmart-hr.fit", 0, "", {}},     // an activity without positions
        {"coursepointer-cptr001.fit", 896, "cptr001", {}},   // Connect, big-endian
        {"coursepointer-cptr002.fit", 11, "cptr002", {}},
        {"coursepointer-cptr003.fit", 1349, "cptr003",       // course points first, header CRC 0
         {"Start of r", "Sharp Aras", "Alpine Roa", "Portola Ro", "Old La Hon", "OLH Start", "Skyline Bo", "OLH End",
          "Russian Ri", "Congress S", "Saratoga", "Saratoga-S", "End of rou"}},
        {"coursepointer-cptr003_connect.fit", 2075, "cptr003",  // points at distance 0: placed by position
         {"OLH Start", "OLH End", "Russian Ridge", "Saratoga"}},
    };
    return files;
}

std::vector<std::string> commentsOf(const Itinerary& itinerary) {
    std::vector<std::string> comments;
    for (int32_t i = 0; i < itinerary.count(); ++i)
        if (const char* comment = itinerary.commentAt(i); comment && *comment) comments.push_back(comment);
    return comments;
}

TEST(FitRead, ReadsRealCoursesAndActivities) {
    for (const RealFile& file : realFiles()) {
        SCOPED_TRACE(file.name);
        Itinerary itinerary;
        ASSERT_EQ(parseFit(test::readBytes(test::fixturePath(std::string("binary/") + file.name)), itinerary), 0);
        EXPECT_EQ(itinerary.count(), file.points);
        EXPECT_EQ(std::string(itinerary.getName() ? itinerary.getName() : ""), file.routeName);
        std::vector<std::string> expected = file.comments, found = commentsOf(itinerary);
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected);
    }
}

TEST(FitRead, RefusesDamagedRealFiles) {
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"coursepointer-invalid_truncated.fit", "truncated record at byte 327"},
        {"gpsbabel-lezyne-bad-endian.fit", "bad file CRC at byte 48,409"},  // Garmin's decoder refuses it too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Itinerary itinerary;
        takeFailureReason();
        EXPECT_EQ(parseFit(test::readBytes(test::fixturePath(std::string("binary/") + c.name)), itinerary), 1);
        EXPECT_EQ(itinerary.count(), 0);
        EXPECT_EQ(takeFailureReason(), c.reason);
    }
}

// ---- writing ----

struct WriteCase {
    const char* what;
    std::vector<test::Point> points;
    const char* name;
    std::vector<std::string> pointNames;  // the course point names, UTF-8, in order
};

const std::vector<WriteCase>& writeCases() {
    static const std::vector<WriteCase> cases = {
        {"a route with two named stops",
         {{2.35f, 48.85f, "Paris"}, {2.5f, 48.6f, nullptr}, {3.0f, 47.0f, ""}, {4.83f, 45.76f, "Lyon"}}, "Tour",
         {"Paris", "Lyon"}},
        {"names cut to 15 bytes on a UTF-8 boundary",
         {{0.0f, 0.0f, "Caf\xC3\xA9 de la gare d'\xC3\xA9t\xC3\xA9"}, {0.001f, 0.0f, "12345678901234\xC3\xA9"}}, "Caf\xC3\xA9",
         {"Caf\xC3\xA9 de la gar", "12345678901234"}},
        {"the antimeridian and the poles",
         {{180.0f, 90.0f, "Nord"}, {-180.0f, -90.0f, "Sud"}, {179.99998f, 0.0f, nullptr}}, "Extr\xC3\xAAmes",
         {"Nord", "Sud"}},
        {"points at one place keep strictly ascending times",
         {{1.0f, 1.0f, nullptr}, {1.0f, 1.0f, nullptr}, {1.0f, 1.0f, "Ici"}}, "", {"Ici"}},
        {"one point", {{-0.1f, 51.5f, "London"}}, "London", {"London"}},
        {"no point", {}, "Vide", {}},
    };
    return cases;
}

void fill(Itinerary& itinerary, const WriteCase& c) {
    for (const test::Point& p : c.points) {
        const int32_t i = itinerary.append();
        itinerary.setLongitude(i, p.longitude);
        itinerary.setLatitude(i, p.latitude);
        if (p.comment) itinerary.setCommentText(i, p.comment);
    }
    itinerary.setName(c.name);
}

constexpr std::time_t created = 1766707200;  // 2025-12-26T00:00:00Z

TEST(FitWrite, ReadsBackWhatItWrites) {
    for (const WriteCase& c : writeCases()) {
        SCOPED_TRACE(c.what);
        Itinerary written;
        fill(written, c);
        const std::string bytes = fitBytes(written, created);
        EXPECT_EQ(fitCrc(bytes), 0);  // the file CRC closes the file
        EXPECT_EQ(fitCrc(bytes.substr(0, 14)), 0);
        EXPECT_EQ(u32le(reinterpret_cast<const uint8_t*>(bytes.data()) + 4), bytes.size() - 16);
        Itinerary read;
        ASSERT_EQ(parseFit(bytes, read), 0) << takeFailureReason();
        ASSERT_EQ(read.count(), written.count());
        for (int32_t i = 0; i < read.count(); ++i) {
            EXPECT_NEAR(read.latitudeAt(i), degrees(expectedSemicircles(written.latitudeAt(i), false)), 1e-5);
            EXPECT_NEAR(read.longitudeAt(i), degrees(expectedSemicircles(written.longitudeAt(i), true)), 1e-5);
        }
        std::vector<std::string> expected;
        for (const std::string& name : c.pointNames) expected.push_back(name);
        EXPECT_EQ(commentsOf(read), expected);
        EXPECT_EQ(std::string(read.getName() ? read.getName() : ""), c.name);
    }
}

// FIT strings are UTF-8: a byte of a name that starts no UTF-8 sequence is written as U+FFFD,
// never passed on.
TEST(FitWrite, WritesOnlyValidUtf8) {
    Itinerary written, read;
    test::fillItinerary(written, {{0.0f, 0.0f, "Caf\xE9"}, {0.001f, 0.0f, "x"}}, "Tour \xFF");
    ASSERT_EQ(parseFit(fitBytes(written, 1700000000), read), 0);
    EXPECT_STREQ(read.commentAt(0), "Caf\xEF\xBF\xBD");
    EXPECT_STREQ(read.getName(), "Tour \xEF\xBF\xBD");
}

TEST(FitWrite, GivesEachCourseItsOwnSerial) {
    // Two courses of the same second differ in their file id, so a device lists both.
    Itinerary a, b;
    test::fillItinerary(a, {{2.35f, 48.85f, "A"}, {2.4f, 48.9f, nullptr}}, "Tour");
    test::fillItinerary(b, {{2.35f, 48.85f, "B"}, {2.4f, 48.9f, nullptr}}, "Tour");
    const std::string first = fitBytes(a, created), second = fitBytes(b, created);
    const size_t serialAt = 14 + 6 + 3 * 6 + 1 + 5;  // header, definition, message header, type, manufacturer, product
    EXPECT_NE(first.substr(serialAt, 4), second.substr(serialAt, 4));
    EXPECT_EQ(first, fitBytes(a, created));  // and the same course gives the same bytes
}

TEST(FitWrite, WritesThroughTheSafeWriter) {
    test::TemporaryFolder folder;
    const std::string path = folder.file("route.fit");
    Itinerary itinerary;
    test::fillItinerary(itinerary, {{2.35f, 48.85f, "Paris"}, {4.83f, 45.76f, "Lyon"}}, "Tour");
    ASSERT_EQ(writeFit(path, itinerary, 0), 0);
    Itinerary read;
    ASSERT_EQ(test::readAs("fit", path, read), 0);
    EXPECT_EQ(read.count(), 2);
    EXPECT_EQ(writeFit(folder.file("missing/route.fit"), itinerary, 0), ENOENT);
}

// GPSBabel, a peer reader of record positions (it keeps no course point name).
TEST(FitPeer, GpsbabelReadsTheWrittenPositions) {
    if (!test::hasGpsbabel()) GTEST_SKIP() << "gpsbabel is not installed";
    test::TemporaryFolder folder;
    for (const WriteCase& c : writeCases()) {
        if (c.points.empty()) continue;
        SCOPED_TRACE(c.what);
        Itinerary itinerary;
        fill(itinerary, c);
        const std::string in = folder.file("course.fit"), out = folder.file("peer.csv");
        test::writeBytes(in, fitBytes(itinerary, created));
        const test::ProcessResult run =
            test::runProgram(test::gpsbabelPath(), {"-t", "-i", "garmin_fit", "-f", in, "-o", "unicsv", "-F", out});
        ASSERT_EQ(run.status, 0) << run.errors;
        const std::vector<test::Record> records = test::parseUnicsv(test::readBytes(out));
        ASSERT_EQ(records.size(), c.points.size());
        for (size_t i = 0; i < records.size(); ++i) {
            const test::Record& record = records[i];
            ASSERT_TRUE(record.count("Latitude") && record.count("Longitude")) << i;
            EXPECT_NEAR(std::stod(record.at("Latitude")), degrees(expectedSemicircles(c.points[i].latitude, false)), 1e-6) << i;
            EXPECT_NEAR(std::stod(record.at("Longitude")), degrees(expectedSemicircles(c.points[i].longitude, true)), 1e-6) << i;
        }
    }
}

// The times a course gets: the route's own, raised where they would go back, made up (a
// second apart at least) where a point has none, left out (and said) before FIT's epoch of
// absolute times (1998-07-04); FIT keeps whole seconds.
TEST(FitWrite, KeepsTheRoutesTimesAscending) {
    constexpr int64_t t0 = 1782887400000;  // 2026-07-01T06:30:00Z
    constexpr int64_t fit0 = t0 / 1000 - 631065600;
    constexpr int64_t none = INT64_MIN;
    const struct {
        const char* what;
        std::vector<int64_t> times;     // a point each, 1 m apart along the equator
        std::vector<int64_t> expected;  // FIT seconds
        uint64_t leftOut;
    } cases[] = {
        {"as given, to the second below", {t0, t0 + 60999, t0 + 120000}, {fit0, fit0 + 60, fit0 + 120}, 0},
        {"a time going back is raised", {t0, t0 - 5000, t0 + 10000}, {fit0, fit0, fit0 + 10}, 0},
        {"absent: a second after the one before", {t0, none, t0 + 10000}, {fit0, fit0 + 1, fit0 + 10}, 0},
        {"absent first: counted back from the first time", {none, t0, t0 + 1000}, {fit0 - 1, fit0, fit0 + 1}, 0},
        {"before 1998: left out, made up as an absent one", {100000, t0, t0 + 3000}, {fit0 - 1, fit0, fit0 + 3}, 1},
        {"no time FIT holds: made up from the file's creation", {100000, -5000}, {created - 631065600, created - 631065599}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Itinerary route;
        for (size_t i = 0; i < c.times.size(); ++i) {
            const int32_t at = route.append();
            route.setLongitude(at, float(i) * 0.000009f);
            if (c.times[i] != none) route.setTime(at, c.times[i]);
        }
        clearLossReport();
        const std::string bytes = fitBytes(route, created);
        const std::vector<Loss> losses = takeLossReport();
        EXPECT_EQ(losses.empty() ? 0 : losses[0].count, c.leftOut);
        Itinerary back;
        ASSERT_EQ(parseFit(bytes, back), 0);
        ASSERT_EQ(size_t(back.count()), c.expected.size());
        for (int32_t i = 0; i < back.count(); ++i)
            EXPECT_EQ(back.timeAt(i), (c.expected[size_t(i)] + 631065600) * 1000) << i;
    }
}

// Heights in 0.2 m steps from -500 m: below that none can be written (and that is said).
TEST(FitWrite, WritesHeightsInTheirRange) {
    Itinerary route;
    const double heights[] = {-500.0, -12.3, 0.0, 4807.81, 8848.86, -500.5};
    for (double h : heights) {
        const int32_t at = route.append();
        route.setLatitude(at, float(route.count()) * 0.001f);
        route.setHeight(at, h);
    }
    clearLossReport();
    const std::string bytes = fitBytes(route, created);
    const std::vector<Loss> losses = takeLossReport();
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0].kind, LossKind::heightsLeftOut);
    EXPECT_EQ(losses[0].count, 1u);
    Itinerary back;
    ASSERT_EQ(parseFit(bytes, back), 0);
    for (int32_t i = 0; i < 5; ++i) EXPECT_NEAR(*back.heightAt(i), heights[i], 0.1 + 1e-3) << i;
    EXPECT_FALSE(back.heightAt(5));
}

// A compressed timestamp header gives its message the time of the last full timestamp with
// its five low bits replaced (rolling over past 31); altitude only (no enhanced_altitude) is read.
TEST(FitRead, ReadsCompressedTimestampsAndLegacyAltitudes) {
    std::string data = definition(0, 20, {{253, 4, 0x86}, {0, 4, 0x85}, {1, 4, 0x85}, {2, 2, 0x84}});
    data += definition(1, 20, {{0, 4, 0x85}, {1, 4, 0x85}, {2, 2, 0x84}});
    const uint32_t full = 1151000030;  // its low five bits: 30
    data += record(0, 0).substr(0, 1);
    putU32le(data, full);
    data += record(parisLatitude, parisLongitude).substr(1);
    putU16(data, uint16_t((1035.4 + 500) * 5));
    for (const int offset : {31, 2}) {  // 30 -> 31, then past 31 to 34
        data += record(parisLatitude, parisLongitude, false, uint8_t(0x80 | (1 << 5) | offset));
        putU16(data, 0xFFFF);  // no altitude
    }
    Itinerary itinerary;
    ASSERT_EQ(parseFit(fitFile(data), itinerary), 0);
    ASSERT_EQ(itinerary.count(), 3);
    const int64_t expected[] = {full, full + 1, full + 4};
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(itinerary.timeAt(i), (expected[i] + 631065600) * 1000) << i;
    EXPECT_NEAR(*itinerary.heightAt(0), 1035.4, 1e-3);
    EXPECT_FALSE(itinerary.heightAt(1));
}

// ---- Garmin's decoder as the independent reader ----

using Message = std::map<std::string, std::string>;

// One flat JSON object of decode.mjs: keys to values (strings unescaped, numbers as written).
Message parseFlatObject(std::string_view line) {
    Message message;
    size_t at = 1;
    const auto readString = [&](std::string& out) {
        for (++at; at < line.size() && line[at] != '"'; ++at) {
            if (line[at] != '\\') {
                out.push_back(line[at]);
                continue;
            }
            const char escape = line[++at];
            if (escape == 'u') {
                auto code = std::stoul(std::string(line.substr(at + 1, 4)), nullptr, 16);
                at += 4;
                if (code >= 0xD800 && code < 0xDC00 && line.substr(at + 1, 2) == "\\u") {
                    code = 0x10000 + ((code - 0xD800) << 10) + (std::stoul(std::string(line.substr(at + 3, 4)), nullptr, 16) - 0xDC00);
                    at += 6;
                }
                appendUtf8(out, char32_t(code));
            } else {
                out.push_back(escape == 'n' ? '\n' : escape == 't' ? '\t' : escape);
            }
        }
        ++at;
    };
    while (at < line.size() && line[at] == '"') {
        std::string key, value;
        readString(key);
        ++at;  // the colon
        if (line[at] == '"') {
            readString(value);
        } else {
            const size_t end = line.find_first_of(",}", at);
            value = std::string(line.substr(at, end - at));
            at = end;
        }
        message[key] = value;
        if (at < line.size() && line[at] == ',') ++at;
    }
    return message;
}

struct Decoded {
    bool whole = false;  // integrity checked and no error
    std::vector<Message> messages;
    std::vector<Message> of(const std::string& name) const {
        std::vector<Message> found;
        for (const Message& m : messages)
            if (m.at("message") == name) found.push_back(m);
        return found;
    }
};

// Why the decoder cannot run, or nothing when it can.
std::optional<std::string> decoderMissing() {
    if (std::string(MIROVAN_NODE).empty()) return "node is not installed (scripts/bootstrap installs it)";
    if (!std::filesystem::exists(std::string(MIROVAN_FITSDK_DIR) + "/node_modules/@garmin/fitsdk/package.json"))
        return "@garmin/fitsdk is not installed in " MIROVAN_FITSDK_DIR " (npm or the registry was unreachable at build time)";
    return std::nullopt;
}

Decoded decode(const std::string& path) {
    const test::ProcessResult run =
        test::runProgram(MIROVAN_NODE, {std::string(MIROVAN_FITSDK_DIR) + "/decode.mjs", path});
    EXPECT_EQ(run.status, 0) << run.errors;
    Decoded decoded;
    std::istringstream lines(run.out);
    std::string line;
    if (std::getline(lines, line))
        decoded.whole = line.find("\"integrity\":true") != std::string::npos && line.find("\"errors\":[]") != std::string::npos;
    while (std::getline(lines, line)) decoded.messages.push_back(parseFlatObject(line));
    return decoded;
}

long long number(const Message& m, const char* key) {
    const auto found = m.find(key);
    return found == m.end() ? -1 : std::stoll(found->second);
}

class FitDecoder : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = decoderMissing()) GTEST_SKIP() << *missing;
    }
};

TEST_F(FitDecoder, DecodesWhatIsWritten) {
    test::TemporaryFolder folder;
    for (const WriteCase& c : writeCases()) {
        SCOPED_TRACE(c.what);
        Itinerary itinerary;
        fill(itinerary, c);
        const std::string path = folder.file("course.fit");
        test::writeBytes(path, fitBytes(itinerary, created));
        const Decoded decoded = decode(path);
        EXPECT_TRUE(decoded.whole);

        // Connect's order: file id, course, lap, timer start, records and course points, stop, creator.
        std::vector<std::string> order;
        for (const Message& m : decoded.messages)
            if (order.empty() || order.back() != m.at("message") || m.at("message") == "event") order.push_back(m.at("message"));
        std::vector<std::string> expectedOrder = {"file_id", "course", "lap", "event"};
        for (const test::Point& p : c.points) {
            if (expectedOrder.back() != "record") expectedOrder.push_back("record");
            if (p.comment && *p.comment) expectedOrder.push_back("course_point");
        }
        expectedOrder.insert(expectedOrder.end(), {"event", "file_creator"});
        EXPECT_EQ(order, expectedOrder);

        const Message fileId = decoded.of("file_id").at(0);
        EXPECT_EQ(number(fileId, "type"), 6);
        EXPECT_EQ(number(fileId, "timeCreated"), created - 631065600);
        EXPECT_GT(number(fileId, "serialNumber"), 0);
        const auto course = decoded.of("course");
        ASSERT_EQ(course.size(), 1u);
        EXPECT_EQ(course[0].count("name") ? course[0].at("name") : "", c.name);

        const auto records = decoded.of("record");
        ASSERT_EQ(records.size(), c.points.size());
        long long previousTime = -1, previousDistance = -1;
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(number(records[i], "positionLat"), expectedSemicircles(c.points[i].latitude, false)) << i;
            EXPECT_EQ(number(records[i], "positionLong"), expectedSemicircles(c.points[i].longitude, true)) << i;
            EXPECT_GT(number(records[i], "timestamp"), previousTime) << i;
            EXPECT_GE(number(records[i], "distance"), previousDistance) << i;
            previousTime = number(records[i], "timestamp");
            previousDistance = number(records[i], "distance");
        }
        // Each course point carries its record's place, distance and time.
        std::vector<std::string> names;
        size_t recordIndex = 0;
        for (const Message& m : decoded.messages) {
            if (m.at("message") == "record") ++recordIndex;
            if (m.at("message") != "course_point") continue;
            ASSERT_GT(recordIndex, 0u);
            const Message& r = records[recordIndex - 1];
            for (const char* key : {"positionLat", "positionLong", "distance", "timestamp"})
                EXPECT_EQ(number(m, key), number(r, key)) << key;
            EXPECT_EQ(number(m, "type"), 0);
            names.push_back(m.at("name"));
        }
        EXPECT_EQ(names, c.pointNames);
        const Message lap = decoded.of("lap").at(0);
        EXPECT_EQ(number(lap, "totalDistance"), records.empty() ? 0 : previousDistance);
        // The length of the route on the sphere, in centimetres.
        double length = 0.0;
        for (size_t i = 1; i < c.points.size(); ++i) {
            constexpr double radians = 3.14159265358979323846 / 180.0;
            const double a = c.points[i - 1].latitude * radians, b = c.points[i].latitude * radians;
            const double sinLatitude = std::sin((b - a) / 2);
            const double sinLongitude = std::sin((c.points[i].longitude - c.points[i - 1].longitude) * radians / 2);
            length += 2 * 6371008.8 * std::asin(std::sqrt(sinLatitude * sinLatitude + std::cos(a) * std::cos(b) * sinLongitude * sinLongitude));
        }
        if (!records.empty()) {
            EXPECT_NEAR(double(previousDistance), length * 100, 1.0 + length * 1e-6);
        }
    }
}

TEST_F(FitDecoder, FindsTheRoutesOfRealFiles) {
    // Mirovan reads what Garmin's decoder reads (record positions, course point names), and
    // what it writes of them decodes to the same positions and names.
    test::TemporaryFolder folder;
    for (const RealFile& file : realFiles()) {
        SCOPED_TRACE(file.name);
        const std::string path = test::fixturePath(std::string("binary/") + file.name);
        const Decoded original = decode(path);
        EXPECT_TRUE(original.whole);
        std::vector<std::pair<long long, long long>> positions;
        for (const Message& r : original.of("record"))
            if (r.count("positionLat") && r.count("positionLong"))
                positions.emplace_back(number(r, "positionLat"), number(r, "positionLong"));
        std::set<std::string> names;
        for (const Message& p : original.of("course_point"))
            if (p.count("name")) names.insert(std::string(p.at("name")));

        Itinerary itinerary;
        ASSERT_EQ(test::readAs("fit", path, itinerary), 0);
        ASSERT_EQ(size_t(itinerary.count()), positions.size());
        for (size_t i = 0; i < positions.size(); ++i) {
            EXPECT_EQ(itinerary.latitudeAt(int32_t(i)), float(degrees(int32_t(positions[i].first)))) << i;
            EXPECT_EQ(itinerary.longitudeAt(int32_t(i)), float(degrees(int32_t(positions[i].second)))) << i;
        }
        const std::vector<std::string> comments = commentsOf(itinerary);
        EXPECT_EQ(std::set<std::string>(comments.begin(), comments.end()), names);

        const std::string written = folder.file("written.fit");
        ASSERT_EQ(writeFit(written, itinerary, 0), 0);
        const Decoded again = decode(written);
        EXPECT_TRUE(again.whole);
        const auto records = again.of("record");
        ASSERT_EQ(records.size(), positions.size());
        for (size_t i = 0; i < positions.size(); ++i) {
            EXPECT_LE(std::llabs(number(records[i], "positionLat") - positions[i].first), 128) << i;
            EXPECT_LE(std::llabs(number(records[i], "positionLong") - positions[i].second), 128) << i;
        }
        std::set<std::string> namesAgain;
        for (const Message& p : again.of("course_point"))
            if (p.count("name")) namesAgain.insert(std::string(p.at("name")));
        EXPECT_EQ(namesAgain, names);
        // A route without a name of its own is named after the file when it has points.
        const std::string expectedName = *file.routeName ? file.routeName
                                         : positions.empty() ? ""
                                                             : std::filesystem::path(file.name).stem().string();
        EXPECT_EQ(again.of("course").at(0).count("name") ? again.of("course").at(0).at("name") : "", expectedName);
    }
}

// The two-day route as Garmin's decoder finds it: the records' altitudes (both fields) and
// times, one course (its parts joined), the course points of the named points and of the
// waypoint 35 m beside the route (at its own place, its record's time and distance), typed;
// the one 2 km away is not there.
TEST_F(FitDecoder, ConfirmsTheHeightsTimesAndCoursePointsOfTheTwoDayRoute) {
    Itinerary route;
    test::fillTwoDayRoute(route);
    test::TemporaryFolder folder;
    const std::string path = folder.file("two-days.fit");
    test::writeBytes(path, fitBytes(route, created));
    const Decoded decoded = decode(path);
    EXPECT_TRUE(decoded.whole);
    const auto records = decoded.of("record");
    ASSERT_EQ(records.size(), size_t(route.count()));
    for (int32_t i = 0; i < route.count(); ++i) {
        const long long raw = std::llround((*route.heightAt(i) + 500.0) * 5.0);  // the profile's scale and offset
        EXPECT_EQ(number(records[size_t(i)], "enhancedAltitude"), raw) << i;
        EXPECT_EQ(number(records[size_t(i)], "altitude"), raw) << i;
        EXPECT_EQ(number(records[size_t(i)], "timestamp"), *route.timeAt(i) / 1000 - 631065600) << i;
    }
    const auto points = decoded.of("course_point");
    ASSERT_EQ(points.size(), 3u);
    const struct {
        const char* name;
        int32_t record;
        long long type;  // the profile's course_point values
        float latitude, longitude;
    } expected[] = {
        {"Chamonix", 0, 0, route.latitudeAt(0), route.longitudeAt(0)},
        {"Refuge", 4, 0, route.sideWaypointAt(0)->latitude, route.sideWaypointAt(0)->longitude},
        {"Col", 6, 1, route.latitudeAt(6), route.longitudeAt(6)},
    };
    for (size_t k = 0; k < points.size(); ++k) {
        SCOPED_TRACE(expected[k].name);
        const Message& p = points[k];
        const Message& r = records[size_t(expected[k].record)];
        EXPECT_EQ(p.at("name"), expected[k].name);
        EXPECT_EQ(number(p, "type"), expected[k].type);
        EXPECT_EQ(number(p, "timestamp"), number(r, "timestamp"));
        EXPECT_EQ(number(p, "distance"), number(r, "distance"));
        EXPECT_EQ(number(p, "positionLat"), expectedSemicircles(expected[k].latitude, false));
        EXPECT_EQ(number(p, "positionLong"), expectedSemicircles(expected[k].longitude, true));
    }
}

// Every course_point value of Garmin's profile (read from the SDK itself) is written and read
// back as that value; a value the profile does not give reads as generic.
TEST_F(FitDecoder, CarriesEveryCoursePointTypeOfTheProfile) {
    const test::ProcessResult run = test::runProgram(
        MIROVAN_NODE,
        {"--input-type=module", "-e",
         "import { Profile } from '@garmin/fitsdk'; for (const [n, name] of Object.entries(Profile.types.coursePoint)) "
         "console.log(n, name);"},
        {}, MIROVAN_FITSDK_DIR);
    ASSERT_EQ(run.status, 0) << run.errors;
    std::istringstream lines(run.out);
    std::map<int, std::string> profile;
    for (int value = 0; lines >> value;) lines >> profile[value];
    ASSERT_GT(profile.size(), 50u);
    for (int value = 0; value < 256; ++value)
        EXPECT_EQ(coursePointTypeFromFit(uint8_t(value)) != CoursePointType::generic, value != 0 && profile.count(value))
            << value;

    Itinerary route;
    for (const auto& [value, name] : profile) {
        const int32_t i = route.append();
        route.setLatitude(i, float(i) * 0.001f);
        route.setCommentText(i, name.c_str());
        route.setPointType(i, CoursePointType(value));
    }
    test::TemporaryFolder folder;
    const std::string path = folder.file("types.fit");
    test::writeBytes(path, fitBytes(route, created));
    const auto points = decode(path).of("course_point");
    ASSERT_EQ(points.size(), profile.size());
    Itinerary back;
    ASSERT_EQ(parseFit(test::readBytes(path), back), 0);
    size_t k = 0;
    for (const auto& [value, name] : profile) {
        SCOPED_TRACE(name);
        EXPECT_EQ(number(points[k], "type"), value);
        EXPECT_EQ(int(back.pointTypeAt(int32_t(k))), value);
        ++k;
    }
}

// Real files keep their heights and times through a FIT course written from them: the
// altitudes (enhanced, else the legacy field) and the timestamps Garmin's decoder finds in the
// original are the ones it finds in the course (Garmin Connect's, an Edge's, a Wahoo's).
TEST_F(FitDecoder, KeepsTheHeightsAndTimesOfRealFiles) {
    test::TemporaryFolder folder;
    for (const RealFile& file : realFiles()) {
        SCOPED_TRACE(file.name);
        const std::string path = test::fixturePath(std::string("binary/") + file.name);
        std::vector<Message> original;
        for (const Message& r : decode(path).of("record"))
            if (r.count("positionLat") && r.count("positionLong")) original.push_back(r);
        Itinerary itinerary;
        ASSERT_EQ(test::readAs("fit", path, itinerary), 0);
        const std::string written = folder.file("written.fit");
        ASSERT_EQ(writeFit(written, itinerary, 0), 0);
        const auto records = decode(written).of("record");
        ASSERT_EQ(records.size(), original.size());
        size_t heights = 0, times = 0;
        for (size_t i = 0; i < records.size(); ++i) {
            const long long altitude = original[i].count("enhancedAltitude") ? number(original[i], "enhancedAltitude")
                                                                            : number(original[i], "altitude");
            if (altitude >= 0) {
                EXPECT_EQ(number(records[i], "enhancedAltitude"), altitude) << i;
                ++heights;
            }
            if (original[i].count("timestamp")) {
                EXPECT_EQ(number(records[i], "timestamp"), number(original[i], "timestamp")) << i;
                ++times;
            }
        }
        std::cout << file.name << ": " << heights << " heights and " << times << " times compared\n";
    }
}

}  // namespace
}  // namespace mirovan

// KMZ: which entry of an archive is read, the archives a reader must refuse (a lying size, a
// bomb, cut short, encrypted, not a zip at all) and those of the field it takes (bytes after
// the end record), and what the writer builds as Python's zipfile sees it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/format_registry.h"
#include "core/texts.h"
#include "formats/archive/kmz.h"
#include "formats/archive/zip_archive.h"
#include "formats/archive/zip_library.h"
#include "formats/format_test_support.h"
#include "formats/xml/kml.h"

namespace mirovan::test {
namespace {

// A KML document of one Point Placemark named `name`: which entry was read shows in the route.
std::string kmlNamed(const std::string& name, size_t padding = 0) {
    return "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark><name>" + name +
           "</name><Point><coordinates>2.5,48.25</coordinates></Point></Placemark></Document></kml>" +
           std::string(padding, ' ');
}

std::string archiveOf(const std::vector<ZipMember>& members) {
    std::string archive;
    EXPECT_TRUE(buildZipArchive(members, 1700000000, archive));
    return archive;
}

void putLittleEndian32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

// Applies `change` at every local header (offset 0 of its signature) and every central
// directory entry of an archive of one entry, whose data holds neither signature.
void patchHeaders(std::string& archive, const std::function<void(std::string&, size_t at, bool central)>& change) {
    for (const auto& [signature, central] : {std::pair<const char*, bool>{"PK\3\4", false}, {"PK\1\2", true}})
        for (size_t at = archive.find(signature); at != std::string::npos; at = archive.find(signature, at + 4))
            change(archive, at, central);
}

// The entry says it inflates to `size` bytes, in both of its headers.
std::string declaringSize(std::string archive, uint32_t size) {
    patchHeaders(archive, [&](std::string& bytes, size_t at, bool central) { putLittleEndian32(bytes, at + (central ? 24 : 22), size); });
    return archive;
}

// The entry's check value in its local header only, so that the two headers disagree.
std::string localCrcChanged(std::string archive) {
    archive[14] ^= 0x01;
    return archive;
}

// The entry's flags say it is encrypted (traditional PKWARE), in both of its headers.
std::string markedEncrypted(std::string archive) {
    patchHeaders(archive, [](std::string& bytes, size_t at, bool central) { bytes[at + (central ? 8 : 6)] |= 1; });
    return archive;
}

struct ArchiveCase {
    const char* name;
    std::string bytes;
    bool accepted;
    const char* readName;      // the name of the waypoint read, null for none
    const char* reasonStart;   // how the refusal's reason starts; null when none is given
};

TEST(KmzRead, FindsTheKmlDocumentAndRefusesHostileArchives) {
    const std::string docA = kmlNamed("A"), docB = kmlNamed("B"), png = "\x89PNG\r\n\x1a\n";
    const std::string bomb = kmlNamed("bomb", 1 << 20);
    // Spaces deflate about a thousand times: under the ratio-free size they are read, past it
    // they are a bomb.
    const std::string padded = archiveOf({{"doc.kml", kmlNamed("A", 1 << 20)}});
    const std::string paddedPastRatioFree = archiveOf({{"doc.kml", kmlNamed("A", size_t(16) << 20)}});
    const std::string whole = archiveOf({{"doc.kml", docA}});
    std::string damagedStream = archiveOf({{"doc.kml", kmlNamed("A", 4096)}});
    damagedStream[damagedStream.size() / 3] ^= 0x55;
    const ArchiveCase cases[] = {
        {"doc.kml after another .kml and an .xsl", archiveOf({{"style.xsl", "<x/>"}, {"other.kml", docA}, {"doc.kml", docB}, {"images/icon.png", png}}), true, "B", nullptr},
        {"DOC.KML in capitals", archiveOf({{"a.kml", docA}, {"DOC.KML", docB}}), true, "B", nullptr},
        {"two root .kml: the first listed", archiveOf({{"b.kml", docA}, {"a.KML", docB}}), true, "A", nullptr},
        {"a root .kml before a nested doc.kml", archiveOf({{"files/doc.kml", docA}, {"route.kml", docB}}), true, "B", nullptr},
        {"only a nested .kml", archiveOf({{"images/icon.png", png}, {"files/route.kml", docA}}), true, "A", nullptr},
        {"no .kml: no itinerary", archiveOf({{"images/icon.png", png}, {"kml", docA}, {"notes.kmlx", docB}}), true, nullptr, nullptr},
        {"stored", archiveOf({{"doc.kml", docA, true}}), true, "A", nullptr},
        {"deflated", whole, true, "A", nullptr},
        {"inflates past what it declares", declaringSize(archiveOf({{"doc.kml", bomb}}), 100), false, nullptr, "the zip entry doc.kml"},
        {"1 MiB of padding, inflating a thousand times", padded, true, "A", nullptr},
        {"past 16 MiB, inflating a thousand times", paddedPastRatioFree, false, nullptr, "the zip entry doc.kml"},
        {"declares past 16 MiB, over 200 times what it holds", declaringSize(whole, uint32_t((16u << 20) + 1)), false, nullptr, "the zip entry doc.kml"},
        {"declares more than 2 GiB", declaringSize(whole, uint32_t((2u << 30) + 1)), false, nullptr, "the zip entry doc.kml"},
        {"a stray byte after the end record", whole + "\n", true, "A", nullptr},
        {"a kilobyte after the end record", whole + std::string(1024, '\x55'), true, "A", nullptr},
        {"headers that disagree", localCrcChanged(whole), false, nullptr, "zip archive: "},
        {"declares more than it holds", declaringSize(whole, uint32_t(docA.size() + 10)), false, nullptr, nullptr},
        {"deflated stream damaged", damagedStream, false, nullptr, "zip archive: "},
        {"cut short", whole.substr(0, whole.size() / 2), false, nullptr, "zip archive: "},
        {"cut in its central directory", whole.substr(0, whole.size() - 10), false, nullptr, "zip archive: "},
        {"encrypted", markedEncrypted(whole), false, nullptr, "the zip entry doc.kml"},
        {"a KML document named .kmz", docA, false, nullptr, nullptr},
        {"an archive of no entry", std::string("PK\5\6", 4) + std::string(18, '\0'), false, nullptr, nullptr},
    };
    TemporaryFolder folder;
    for (const ArchiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file("case.kmz");
        writeBytes(path, c.bytes);
        Itinerary itinerary;
        const DispatchResult result = loadFile(path, itinerary);
        if (c.accepted && !c.readName) {
            EXPECT_EQ(result.messageId, TextId::noItinerary);
            continue;
        }
        ASSERT_EQ(result.result == 0, c.accepted) << result.reason;
        if (c.accepted) {
            ASSERT_EQ(itinerary.count(), 1);
            EXPECT_STREQ(itinerary.commentAt(0), c.readName);
            EXPECT_EQ(itinerary.longitudeAt(0), 2.5f);
        } else if (c.reasonStart) {
            EXPECT_EQ(result.reason.rfind(c.reasonStart, 0), 0u) << result.reason;
        }
    }
}

// An archive with bytes after its end record, which the reader takes, as Python's zipfile does.
TEST(KmzRead, TrailingBytesAreTakenAsPythonZipfileTakesThem) {
    const std::string python = "/usr/bin/python3";
    if (!std::filesystem::exists(python)) GTEST_SKIP() << "python3 is not installed";
    TemporaryFolder folder;
    const std::string path = folder.file("trailing.kmz");
    writeBytes(path, archiveOf({{"doc.kml", kmlNamed("A")}}) + "\r\n");
    const ProcessResult run = runProgram(python, {"-c", "import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).namelist())", path});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.out, "['doc.kml']\n");
    Itinerary itinerary;
    ASSERT_EQ(loadFile(path, itinerary).result, 0);
    EXPECT_EQ(itinerary.count(), 1);
}

// Without libzip (loaded on first use), a KMZ is refused with the loader's reason and none is
// written; a KML still reads; the next archive loads the real library again.
TEST(KmzRead, WithoutLibzipAKmzIsRefusedWithTheReason) {
    constexpr const char* absent = "libzip-mirovan-absent.so.0";
    TemporaryFolder folder;
    const std::string kmz = folder.file("route.kmz"), kml = folder.file("route.kml");
    writeBytes(kmz, archiveOf({{"doc.kml", kmlNamed("A")}}));
    writeBytes(kml, kmlNamed("A"));
    Itinerary route;
    fillSampleRoute(route);
    useZipSonameForTesting(absent);
    Itinerary fromKmz, fromKml;
    const DispatchResult refused = loadFile(kmz, fromKmz);
    const int32_t written = writeKmz(folder.file("written.kmz"), route, 0);
    const DispatchResult plain = loadFile(kml, fromKml);
    useZipSonameForTesting(nullptr);
    EXPECT_NE(refused.result, 0);
    EXPECT_EQ(refused.reason.rfind(textWith(TextId::zipCannotBeLoaded, ""), 0), 0u) << refused.reason;
    EXPECT_NE(refused.reason.find(absent), std::string::npos) << refused.reason;
    EXPECT_EQ(written, writerFailed);
    EXPECT_FALSE(std::filesystem::exists(folder.file("written.kmz")));
    EXPECT_EQ(plain.result, 0);
    Itinerary again;
    EXPECT_EQ(loadFile(kmz, again).result, 0);
}

// Python's zipfile, a reader of its own, checks the archive (testzip reads every entry against
// its CRC) and gives back doc.kml, the first entry, deflated, not encrypted, dated by the
// program's clock.
TEST(KmzWrite, PythonZipfileReadsTheKmlDocumentBack) {
    const std::string python = "/usr/bin/python3";
    if (!std::filesystem::exists(python)) GTEST_SKIP() << "python3 is not installed";
    const char* script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "first = z.infolist()[0]\n"
        "print(len(z.infolist()), first.filename, first.compress_type, first.flag_bits & 1, first.date_time[0])\n"
        "sys.stdout.buffer.write(z.read(first))\n";
    Itinerary sample, empty, large;
    fillSampleRoute(sample);
    for (int32_t i = 0; i < 20000; ++i) {
        const int32_t index = large.append();
        large.setLongitude(index, float(i) * 0.001f);
        large.setLatitude(index, 45.0f);
    }
    struct RouteCase {
        const char* name;
        const Itinerary& route;
        int32_t option;
    };
    const RouteCase cases[] = {{"sample, names in entities", sample, 0}, {"sample, accents removed", sample, 1},
                               {"empty route", empty, 0}, {"20000 points", large, 0}};
    TemporaryFolder folder;
    const ScopedEnvironment fixedNow("SOURCE_DATE_EPOCH", "1000000000");  // September 2001
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file("route.kmz");
        ASSERT_EQ(writeKmz(path, c.route, c.option), 0);
        const ProcessResult run = runProgram(python, {"-c", script, path});
        ASSERT_EQ(run.status, 0) << run.errors;
        const size_t lineEnd = run.out.find('\n');
        ASSERT_NE(lineEnd, std::string::npos);
        EXPECT_EQ(run.out.substr(0, lineEnd), "1 doc.kml 8 0 2001");
        EXPECT_EQ(run.out.substr(lineEnd + 1), kmlText(c.route, c.option));
    }
}

// The archive reads back as its KML document does on its own.
TEST(KmzWrite, ReadsBackAsTheSameRouteInKml) {
    TemporaryFolder folder;
    Itinerary route, fromKmz, fromKml;
    fillSampleRoute(route);
    ASSERT_EQ(exportFile(folder.file("route.kmz"), route, size_t(rowForKey("kmz")), 0).result, 0);
    ASSERT_EQ(exportFile(folder.file("route.kml"), route, size_t(rowForKey("kml")), 0).result, 0);
    ASSERT_EQ(loadFile(folder.file("route.kmz"), fromKmz).result, 0);
    ASSERT_EQ(loadFile(folder.file("route.kml"), fromKml).result, 0);
    ASSERT_EQ(fromKmz.count(), route.count());
    std::vector<ExpectedPoint> expected;
    for (int32_t i = 0; i < fromKml.count(); ++i) {
        const WaypointView w = *fromKml.waypointAt(i);
        expected.push_back({w.longitude, w.latitude, w.comment ? std::optional<std::string>(*w.comment) : std::nullopt});
    }
    expectWaypoints(fromKmz, expected);
}

}  // namespace
}  // namespace mirovan::test

// Names in every script through the dispatch: the UTF-8 formats keep them byte for byte, the
// Windows-1252 formats keep every byte of their files, and each writer reports what it could
// not hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/code_page.h"
#include "core/format_registry.h"
#include "formats/format_test_support.h"
#include "support/test_support.h"

namespace mirovan::test {
namespace {

size_t rowOf(const char* key) {
    const int32_t row = rowForKey(key);
    EXPECT_GE(row, 0) << key;
    return size_t(row);
}

// Cyrillic, Greek with the euro sign, CJK with a macron, a combining mark and an emoji beyond
// the Basic Multilingual Plane.
const char* const unicodeNames[] = {
    "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",                                      // Москва
    "\xD0\xA1\xD0\xB0\xD0\xBD\xD0\xBA\xD1\x82-\xD0\x9F\xD0\xB5\xD1\x82\xD0\xB5\xD1\x80\xD0\xB1\xD1\x83\xD1\x80\xD0\xB3",  // Санкт-Петербург
    "\xE6\x9D\xB1\xE4\xBA\xAC T\xC5\x8Dky\xC5\x8D",                                          // 東京 Tōkyō
    "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 \xE2\x82\xAC",                                 // Αθήνα €
    "Cafe\xCC\x81 \xF0\x9F\x9A\xB2",                                                         // Café (combining) 🚲
};

void fillUnicodeRoute(Itinerary& route) {
    route.clear();
    for (size_t i = 0; i < std::size(unicodeNames); ++i) {
        const int32_t at = route.append();
        route.setLongitude(at, 2.0f + float(i));
        route.setLatitude(at, 48.0f + float(i) / 2.0f);
        route.setCommentText(at, unicodeNames[i]);
    }
    route.setName("\xD0\x9F\xD1\x83\xD1\x82\xD1\x8C \xCE\xB1");  // Путь α
    route.normalise(false);
}

struct Utf8Case {
    const char* key;
    const char* extension;
    size_t nameLimit;  // 0: names whole; else the writer's cut, in its own units
    bool cutInBytes;
};

const Utf8Case utf8Cases[] = {
    {"gpx11", "gpx", 0, false}, {"gpx", "gpx", 0, false},   {"geojson", "geojson", 0, false}, {"kml", "kml", 0, false},
    {"kmz", "kmz", 0, false},   {"tcx", "tcx", 10, false},  {"fit", "fit", 15, true},
};

// The start of a UTF-8 name that a cut to `limit` units keeps.
std::string cutName(const std::string& name, size_t limit, bool inBytes) {
    if (inBytes) return name.substr(0, utf8CutLength(name, limit));
    size_t characters = 0, at = 0;
    for (; at < name.size(); ++at) {
        if ((uint8_t(name[at]) & 0xC0) != 0x80 && characters++ == limit) break;
    }
    return name.substr(0, at);
}

TEST(UnicodeNames, GoThroughTheUtf8FormatsAndBackByteForByte) {
    TemporaryFolder folder;
    Itinerary route;
    fillUnicodeRoute(route);
    for (const Utf8Case& c : utf8Cases) {
        SCOPED_TRACE(c.key);
        const std::string path = folder.file(std::string("route.") + c.extension);
        const DispatchResult written = exportFile(path, route, rowOf(c.key), 0);
        ASSERT_EQ(written.result, 0);
        Itinerary back;
        ASSERT_EQ(loadFile(path, back).result, 0);
        ASSERT_EQ(back.count(), route.count());
        uint64_t cut = 0;
        for (int32_t i = 0; i < route.count(); ++i) {
            const std::string name = route.commentAt(i);
            const std::string kept = c.nameLimit == 0 ? name : cutName(name, c.nameLimit, c.cutInBytes);
            // TCX keeps a cut name whole in its Notes and reads it back from there.
            const std::string expected = std::string(c.key) == "tcx" ? name : kept;
            EXPECT_EQ(std::string(back.commentAt(i)), expected) << i;
            if (kept != name) ++cut;
        }
        // The cuts are said: one namesCut loss with the limit, else none.
        if (cut == 0) {
            EXPECT_TRUE(written.losses.empty());
        } else {
            ASSERT_EQ(written.losses.size(), 1u);
            EXPECT_EQ(written.losses[0].kind, LossKind::namesCut);
            EXPECT_EQ(written.losses[0].count, cut);
            EXPECT_EQ(written.losses[0].limit, c.nameLimit);
            EXPECT_EQ(written.losses[0].unit, c.cutInBytes ? LengthUnit::bytes : LengthUnit::characters);
        }
    }
}

// Every format whose files are Windows-1252: each byte 0x01 to 0xFF in a name is read into
// UTF-8 and written back as the same byte, so the file read and written again is the same
// file. Bytes a format gives a meaning (its separators, line ends) are left to its own tests;
// Navigon files are written without names.
struct Cp1252Case {
    const char* key;
    const char* extension;
    const char* reserved;  // bytes the format cannot hold in a name
};

const Cp1252Case cp1252Cases[] = {
    {"tomtom", "itn", "|\r\n"},   {"csv", "csv", "\"\r\n"},  {"ozi", "rte", ",\r\n"},   {"ozice", "rt2", ",\r\n"},
    {"pcx5", "rte", "\r\n "}, {"bcr", "bcr", "\r\n;=[]"},  {"rdn", "rdn", "\r\n<>&\t"},
};

TEST(Cp1252Formats, KeepEveryByteOfTheirFiles) {
    TemporaryFolder folder;
    const ScopedEnvironment fixedTime("SOURCE_DATE_EPOCH", "1700000000");  // the stamps of PCX5 and IGN Rando
    for (const Cp1252Case& c : cp1252Cases) {
        for (int b = 0x01; b <= 0xFF; ++b) {
            if (b < 0x20 || std::string(c.reserved).find(char(b)) != std::string::npos) continue;
            SCOPED_TRACE(std::string(c.key) + " byte " + std::to_string(b));
            const std::string name = std::string("A") + char(b) + "B";
            Itinerary route;
            fillItinerary(route, {{2.5f, 48.5f, cp1252ToUtf8(name).c_str()}, {3.5f, 49.5f, "Z"}}, "first");  // the file title, which a format without a route name reads as it
            const std::string first = folder.file(std::string("first.") + c.extension);
            const DispatchResult written = exportFile(first, route, rowOf(c.key), 0);
            ASSERT_EQ(written.result, 0);
            EXPECT_TRUE(written.losses.empty());
            const std::string bytes = readBytes(first);
            EXPECT_NE(bytes.find(name), std::string::npos);
            Itinerary back;
            ASSERT_EQ(loadFileAs(first, back, rowOf(c.key)).result, 0);
            // Within the format's own padding, the name comes back as it was.
            EXPECT_EQ(std::string(back.commentAt(0)).substr(0, cp1252ToUtf8(name).size()), cp1252ToUtf8(name));
            // Written again under the same name, which some formats hold as the route's.
            ASSERT_EQ(exportFile(first, back, rowOf(c.key), 0).result, 0);
            EXPECT_EQ(readBytes(first), bytes);
        }
    }
}

// Each writer with a route it cannot hold gives exactly its loss lines; with a route it can
// hold, none.
struct LossCase {
    const char* key;
    int32_t option;
    std::string comment;  // every waypoint's
    int32_t points;
    std::vector<std::string> lines;
};

const std::string cyrillic = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0";
const std::string fortyBytes = "Gare de Lyon, Paris, France (porte Sud)!";

const LossCase lossCases[] = {
    {"tomtom", 0, "Paris", 3, {}},
    {"tomtom", 0, cyrillic, 3, {"3 names lost letters: TomTom 3, 5 & 6, Go, Rider, One (*.itn) holds Windows-1252 only"}},
    {"csv", 0, cyrillic, 1, {"1 name lost letters: CSV (*.csv) holds Windows-1252 only"}},
    {"ozi", 0, cyrillic, 2, {"2 names lost letters: OziExplorer (*.rte) holds Windows-1252 only"}},
    {"rdn", 0, cyrillic, 2, {"2 names lost letters: IGN Rando (*.rdn) holds Windows-1252 only"}},
    {"pcx5", 0, fortyBytes, 2, {}},
    {"pcx5", 0, fortyBytes + "x", 2, {"2 names cut to 40 bytes: Route PCX5 (*.rte) holds no more"}},
    {"fit", 0, fortyBytes, 2, {"2 names cut to 15 bytes: Garmin FIT course (*.fit) holds no more"}},
    {"fit", 0, "Paris", 2, {}},
    {"gpx11", 0, cyrillic, 251, {}},
    {"gpx11", 1, cyrillic, 250, {}},
    {"gpx11", 1, "P", 252,
     {"2 waypoints beyond 250: Garmin handhelds and car units take at most 250 points in a route (write a track, or "
      "simplify the route)"}},
    {"ozice", 0, cyrillic, 2, {"2 names lost letters: OziExplorer CE (*.rt2) holds Windows-1252 only"}},
    {"magellan", 0, cyrillic, 2, {"2 names lost letters: Magellan SD (*.rte, *.upt) holds Windows-1252 only"}},
    {"bcr", 0, cyrillic, 2, {"2 names lost letters: Marco Polo & Falk (*.bcr) holds Windows-1252 only"}},
    {"autoroute", 0, cyrillic, 2, {"2 names lost letters: AutoRoute (*.axe) holds Windows-1252 only"}},
    {"tcx", 0, fortyBytes, 2, {"2 names cut to 10 characters: Garmin Training Center course (*.tcx) holds no more"}},
    {"tcx", 0, cyrillic, 2, {}},
    {"navigon", 0, cyrillic, 2, {}},  // written without names
    {"destinator", 0, cyrillic, 2, {}},
    {"gpx", 0, cyrillic, 2, {}},
    {"geojson", 0, cyrillic, 2, {}},
    {"kml", 0, cyrillic, 2, {}},
    {"kmz", 1, cyrillic, 2, {}},
};

TEST(LossReport, EachWriterSaysWhatItCouldNotHold) {
    TemporaryFolder folder;
    for (const LossCase& c : lossCases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.comment + " " + std::to_string(c.points));
        Itinerary route;
        for (int32_t i = 0; i < c.points; ++i) {
            const int32_t at = route.append();
            route.setLongitude(at, float(i) / 100.0f);
            route.setLatitude(at, 45.0f);
            route.setCommentText(at, c.comment.c_str());
        }
        const size_t row = rowOf(c.key);
        const DispatchResult written =
            exportFile(folder.file(std::string("r.") + formatTable()[row].extension), route, row, c.option);
        ASSERT_EQ(written.result, 0);
        EXPECT_EQ(lossTexts(written.losses, row), c.lines);
    }
}

TEST(LossReport, TheCommandLineSaysEachLossUnlessQuiet) {
    TemporaryFolder folder;
    writeBytes(folder.file("r.gpx"),
               "<gpx><rte><rtept lat=\"1\" lon=\"2\"><name>\xD0\x9C</name></rtept>"
               "<rtept lat=\"1\" lon=\"3\"><name>\xCE\xB1</name></rtept></rte></gpx>");
    const ProcessResult loud = runProgram(MIROVAN_EXECUTABLE, {"LANG_ENGLISH", folder.file("r.gpx"), "itn"});
    EXPECT_EQ(loud.status, 0);
    EXPECT_EQ(loud.errors, "mirovan: " + folder.file("r.itn") +
                               ": 2 names lost letters: TomTom 3, 5 & 6, Go, Rider, One (*.itn) holds Windows-1252 only\n");
    const ProcessResult french = runProgram(MIROVAN_EXECUTABLE, {"LANG_FRENCH", folder.file("r.gpx"), "itn"});
    EXPECT_NE(french.errors.find("2 noms ont perdu des lettres"), std::string::npos) << french.errors;
    const ProcessResult quiet = runProgram(MIROVAN_EXECUTABLE, {"--quiet", folder.file("r.gpx"), "itn"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.errors, "");
    // A conversion that loses nothing says nothing.
    const ProcessResult whole = runProgram(MIROVAN_EXECUTABLE, {folder.file("r.gpx"), "geojson"});
    EXPECT_EQ(whole.errors, "");
}

}  // namespace
}  // namespace mirovan::test

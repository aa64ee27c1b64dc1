#include "core/format_registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "core/texts.h"
#include "support/test_support.h"

namespace mirovan {
namespace {

// Each row describes its format whole; a row added or edited by hand keeps these together.
TEST(FormatTable, EveryRowIsCompleteAndFoundByItsKey) {
    setLanguage(Language::English);
    const auto table = formatTable();
    const std::string allReadable = openFilter();
    for (size_t row = 0; row < table.size(); ++row) {
        const FormatEntry& entry = table[row];
        SCOPED_TRACE(entry.key);
        EXPECT_EQ(rowForKey(entry.key), int32_t(row));  // keys are unique
        EXPECT_TRUE(entry.parse || entry.writer);
        // A line format read in pieces falls back on its whole-file parse.
        EXPECT_TRUE(entry.readLine == nullptr || entry.parse != nullptr);
        const std::string extension = entry.extension;
        EXPECT_FALSE(extension.empty());
        EXPECT_TRUE(std::none_of(extension.begin(), extension.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); }));
        const std::string filter = text(entry.filterTextId);
        if (entry.filterTextId != TextId::none) {
            EXPECT_EQ(filter.back(), '|');
        }
        if (entry.parse) {
            // The open dialog offers the extension (a row may share its neighbour's filter).
            EXPECT_NE(allReadable.find("*." + extension), std::string::npos);
            if (entry.filterTextId != TextId::none) {
                EXPECT_NE(filter.find("*." + extension), std::string::npos) << filter;
            }
        }
        if (entry.writer) {
            EXPECT_NE(entry.filterTextId, TextId::none);  // the export list shows it
        } else {
            EXPECT_EQ(entry.option, WriterOption::none);
            EXPECT_FALSE(entry.usesTemplate);
        }
        if (entry.option == WriterOption::checkBox) {
            EXPECT_STRNE(text(entry.optionText), "");
        } else {
            EXPECT_EQ(entry.optionText, TextId::none);
        }
    }
    EXPECT_EQ(rowForKey("TomTom"), -1);  // keys are matched exactly
    EXPECT_EQ(rowForKey(""), -1);
}

struct LoadCase {
    const char* label;
    const char* name;
    const char* content;  // null: nothing created
    int32_t result;
    TextId message;
};

class Dispatch : public ::testing::TestWithParam<LoadCase> {};

TEST_P(Dispatch, LoadGivesTheResultAndTheMessageToShow) {
    const LoadCase& c = GetParam();
    test::TemporaryFolder folder;
    const std::string path = folder.file(c.name);
    if (c.content) test::writeBytes(path, c.content);
    Itinerary route;
    route.append();  // the dispatch clears what was there
    DispatchResult loaded = loadFile(path, route);
    EXPECT_EQ(loaded.result, c.result);
    EXPECT_EQ(loaded.messageId, c.message);
    EXPECT_EQ(loaded.isWarning, c.message == TextId::noItinerary);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Dispatch,
    ::testing::Values(LoadCase{"ROUTE_ITN", "ROUTE.ITN", "+235000|+4885660|Paris|4|\n", 0, TextId::none},
                      LoadCase{"text_itn", "text.itn", "no line feed", 1, TextId::noItinerary},
                      LoadCase{"empty_itn", "empty.itn", "", 1, TextId::readFailed},
                      LoadCase{"missing_itn", "missing.itn", nullptr, 1, TextId::readFailed},
                      LoadCase{"notes_xyz", "notes.xyz", "anything", 1, TextId::unknownFormat},
                      LoadCase{"route_mag", "route.mag", "$PMGNWPL", 1, TextId::unknownFormat},
                      LoadCase{"no_dot", "no-dot", "anything", 1, TextId::unknownFormat},
                      // The four readers of rte (PCX5, OziExplorer, Magellan, Navigon) each refuse
                      // an empty file; an OziExplorer route without points is read, and holds none.
                      LoadCase{"empty_rte", "empty.rte", "", 1, TextId::readFailed},
                      LoadCase{"ozi_rte_without_points", "bare.rte",
                               "OziExplorer Route File Version 1.0\r\nWGS 84\r\nReserved 1\r\nReserved 2\r\nR,0,Bare,,\r\n", 1,
                               TextId::noItinerary}),
    test::caseLabel);

TEST(Dispatch, AFolderNamedLikeARouteIsRefused) {
    test::TemporaryFolder folder;
    std::filesystem::create_directory(folder.file("dir.itn"));
    Itinerary route;
    EXPECT_EQ(loadFile(folder.file("dir.itn"), route).messageId, TextId::readFailed);
}

TEST(Dispatch, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
    test::TemporaryFolder folder;
    // Every reader is reached: some look at a refused file once more to tell why.
    for (const FormatEntry& row : formatTable()) {
        if (!row.parse) continue;
        const std::string pipe = folder.file(std::string("pipe.") + row.extension);
        if (!std::filesystem::exists(pipe)) {
            ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        }
        Itinerary route;
        EXPECT_EQ(loadFile(pipe, route).messageId, TextId::readFailed) << row.extension;
    }
}

TEST(Dispatch, ExportReportsTheWritersFailure) {
    test::TemporaryFolder folder;
    Itinerary route;
    test::fillItinerary(route, {{1, 2, "a"}});
    const size_t tomtom = size_t(rowForKey("tomtom"));
    EXPECT_EQ(exportFile(folder.file("ok.itn"), route, tomtom, 0).messageId, TextId::none);
    DispatchResult failed = exportFile(folder.file("no/such/folder.itn"), route, tomtom, 0);
    EXPECT_NE(failed.result, 0);
    EXPECT_EQ(failed.messageId, TextId::writeFailed);
    // The system's reason, which the window's message box and the batch's line both show.
    EXPECT_EQ(failed.reason, std::strerror(ENOENT));
}

// Every writer tells why a file in a missing folder cannot be written: the system's reason,
// or (a journey, written through its compound-file layer) its own.
TEST(Dispatch, EveryWriterSaysWhyItFailed) {
    test::TemporaryFolder folder;
    Itinerary route;
    test::fillItinerary(route, {{1, 2, "a"}, {3, 4, "b"}});
    const auto table = formatTable();
    for (size_t row = 0; row < table.size(); ++row) {
        if (!table[row].writer) continue;
        SCOPED_TRACE(table[row].key);
        const DispatchResult failed =
            exportFile(folder.file(std::string("no/such/folder.") + table[row].extension), route, row, 0);
        EXPECT_NE(failed.result, 0);
        EXPECT_EQ(failed.messageId, TextId::writeFailed);
        EXPECT_FALSE(failed.reason.empty());
    }
}

// The batch checks every file a writer will create against its sources before writing: the
// row's list must be what the writer really leaves in the folder, in the order it writes them.
TEST(Dispatch, OutputPathsAreTheFilesTheWriterCreates) {
    Itinerary route;
    test::fillItinerary(route, {{1, 2, "a"}, {3, 4, "b"}, {5, 6, "c"}, {7, 8, "d"}, {9, 10, "e"}});
    const auto table = formatTable();
    struct Case {
        int32_t option;
        std::vector<std::string> tomTomNames;  // what the TomTom writer creates
    };
    const Case cases[] = {
        {0, {"out.itn"}},                                   // no split
        {5, {"out.itn"}},                                   // a count of the route's length: one file
        {3, {"out_1.itn", "out_2.itn"}},                    // 3 + 2 new waypoints
        {2, {"out_1.itn", "out_2.itn", "out_3.itn", "out_4.itn"}},
    };
    for (const Case& c : cases) {
        for (size_t row = 0; row < table.size(); ++row) {
            if (!table[row].writer) continue;
            SCOPED_TRACE(std::string(table[row].key) + " option " + std::to_string(c.option));
            test::TemporaryFolder folder;
            const std::string path = folder.file(std::string("out.") + table[row].extension);
            const int32_t option = table[row].option == WriterOption::splitCount ? c.option : 0;
            ASSERT_EQ(exportFile(path, route, row, option).result, 0);
            std::vector<std::string> written;
            for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
                written.push_back(entry.path().string());
            std::sort(written.begin(), written.end());
            std::vector<std::string> listed = outputPathsOf(row, path, route.count(), option);
            if (table[row].option == WriterOption::splitCount) {
                std::vector<std::string> expected;
                for (const std::string& name : c.tomTomNames) expected.push_back(folder.file(name));
                EXPECT_EQ(listed, expected);
            }
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(written, listed);
        }
    }
}

TEST(Dispatch, SplitCountTextTakesLeadingDigits) {
    const std::pair<const char*, int32_t> cases[] = {{"16", 16}, {"", 0}, {"48x", 48}, {" 5", 0}, {"-3", 0}, {"x1", 0}};
    for (const auto& [typed, count] : cases) EXPECT_EQ(leadingWholeNumber(typed), count) << '"' << typed << '"';
}

TEST(Dispatch, WriterRowsAreFoundByExtensionThenKey) {
    // name -> key of the row found (null: none)
    const std::pair<const char*, const char*> cases[] = {
        {"ITN", "tomtom"}, {"tomtom", "tomtom"}, {"GPX", "gpx"},     {"rte", "pcx5"},  // the first rte writer
        {"ozi", "ozi"},    {"navigon", "navigon"}, {"mag", "magellan"}, {"autoroute", "autoroute"},
        {"upt", nullptr},  {"gdb", nullptr},       {"LANG_FRENCH", nullptr}, {"", nullptr}};
    for (const auto& [name, key] : cases)
        EXPECT_EQ(writerRowFor(name), key ? rowForKey(key) : -1) << name;
}

// A drop is taken for the extensions loadFile has a reader for: the row's own extension, in any
// case; a writer-only extension, a key or an empty extension is not one.
TEST(Dispatch, ReadersAreFoundByExtension) {
    const struct {
        const char* extension;
        bool readable;
    } cases[] = {{"itn", true}, {"ITN", true}, {"Gpx", true}, {"mps", true}, {"rte", true}, {"axg", true},
                 {"tomtom", false}, {"mag", false}, {"xyz", false}, {"", false}, {"it", false}, {"itnx", false}};
    for (const auto& [extension, readable] : cases) EXPECT_EQ(hasReaderFor(extension), readable) << extension;
}

TEST(Filters, OpenFilterListsEveryReadablePatternOnce) {
    setLanguage(Language::English);
    const std::string filter = openFilter();
    const std::string allFormats =
        "All formats|*.axe;*.axg;*.ptm;*.est;*.mps;*.gdb;*.rte;*.gpx;*.itn;*.rt2;*.rte;*.upt;*.dat;*.csv;*.kml;*.tcx;*.bcr;*.rdn;*.kmz;*.geojson;*.json;*.fit|";
    EXPECT_EQ(filter.substr(0, allFormats.size()), allFormats);
    EXPECT_EQ(filter.substr(allFormats.size()),
              "AutoRoute (*.axe)|*.axe|AutoRoute GB (*.axg)|*.axg|MapPoint (*.ptm)|*.ptm|Streets & Trips (*.est)|*.est|"
              "MapSource (*.mps, *.gdb)|*.mps;*.gdb|Route PCX5 (*.rte)|*.rte|GPS eXchange (*.gpx)|*.gpx|"
              "TomTom 3, 5 & 6, Go, Rider, One (*.itn)|*.itn|OziExplorer (*.rte)|*.rte|OziExplorer CE (*.rt2)|*.rt2|"
              "Magellan SD (*.rte, *.upt)|*.rte;*.upt|Navigon MN 4 & 5, Mio (*.rte)|*.rte|Destinator PN (*.dat)|*.dat|"
              "CSV (*.csv)|*.csv|Google Earth (*.kml)|*.kml|Garmin Training Center course (*.tcx)|*.tcx|"
              "Marco Polo & Falk (*.bcr)|*.bcr|IGN Rando (*.rdn)|*.rdn|"
              "Google Earth KMZ (*.kmz)|*.kmz|GeoJSON (*.geojson, *.json)|*.geojson;*.json|"
              "Garmin FIT course (*.fit)|*.fit|"
              "All files (*.*)|*.*||");
    setLanguage(Language::French);
    EXPECT_EQ(openFilter().substr(0, 17), "Tous les formats|");
    setLanguage(Language::English);
}

TEST(Filters, ExportFilterIsTheRowsTextAndAllFiles) {
    setLanguage(Language::French);
    EXPECT_EQ(exportFilter(size_t(rowForKey("tomtom"))), "TomTom 3, 5 & 6, Go, Rider, One (*.itn)|*.itn|Tous les fichiers (*.*)|*.*||");
    setLanguage(Language::English);
    EXPECT_EQ(exportFilter(size_t(rowForKey("tomtom"))), "TomTom 3, 5 & 6, Go, Rider, One (*.itn)|*.itn|All files (*.*)|*.*||");
    EXPECT_EQ(formatDescription(size_t(rowForKey("pcx5"))), "Route PCX5 (*.rte)");
}

TEST(Texts, BothLanguagesFillTheirPlaceholders) {
    setLanguage(Language::French);
    EXPECT_EQ(textWith(TextId::waypointCount, 3), "Etapes : 3");
    EXPECT_STREQ(text(TextId::noItinerary), "Aucun itinéraire dans le fichier.");
    EXPECT_STREQ(text(TextId::longitude), "Longitude");  // no French text: the English one
    setLanguage(Language::English);
    EXPECT_EQ(textWith(TextId::fileLine, "/tmp/a.itn"), "File : /tmp/a.itn");
    EXPECT_EQ(textWith(TextId::windowTitle, programVersion), std::string("Mirovan v") + programVersion);
    EXPECT_STREQ(text(TextId::none), "");
}

// The batch's texts: each in both languages, the French one really French.
TEST(Texts, BatchTextsHaveBothLanguages) {
    for (TextId id : allTextIds) {
        if (id < TextId::noWriterForExtension || id > TextId::patternMissing) continue;
        EXPECT_STRNE(text(id, Language::English), "") << uint32_t(id);
        EXPECT_STRNE(text(id, Language::French), text(id, Language::English)) << uint32_t(id);
    }
}

}  // namespace
}  // namespace mirovan

#include "core/format_registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>

#include "core/texts.h"
#include "support/test_support.h"

namespace mirovan {
namespace {

TEST(FormatTable, HasTwentyRowsInOrder) {
    const char* extensions[] = {"axe", "axg", "ptm", "est", "gdb", "mps", "rte", "gpx", "itn", "rte",
                                "rt2", "rte", "upt", "mag", "rte", "dat", "csv", "kml", "bcr", "rdn"};
    const uint32_t filterTexts[] = {115, 136, 137, 138, 139, 0, 111, 107, 106, 149, 150, 152, 0, 152, 131, 130, 116, 117, 135, 134};
    ASSERT_EQ(formatTable().size(), 20u);
    for (size_t row = 0; row < 20; ++row) {
        EXPECT_STREQ(formatTable()[row].extension, extensions[row]) << row;
        EXPECT_EQ(formatTable()[row].filterTextId, filterTexts[row]) << row;
    }
    EXPECT_EQ(formatTable()[13].reader, nullptr);  // mag is written only
}

struct LoadCase {
    const char* name;
    const char* content;  // null: nothing created
    int32_t result;
    uint32_t message;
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
    EXPECT_EQ(loaded.isWarning, c.message == messageNoItinerary);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Dispatch,
    ::testing::Values(LoadCase{"ROUTE.ITN", "+235000|+4885660|Paris|4|\n", 0, 0},
                      LoadCase{"text.itn", "no line feed", 1, messageNoItinerary},
                      LoadCase{"empty.itn", "", 1, messageReadFailed},
                      LoadCase{"missing.itn", nullptr, 1, messageReadFailed},
                      LoadCase{"notes.xyz", "anything", 1, messageUnknownFormat},
                      LoadCase{"route.mag", "$PMGNWPL", 1, messageUnknownFormat},
                      LoadCase{"no-dot", "anything", 1, messageUnknownFormat}),
    [](const auto& parameter) {
        std::string name = parameter.param.name;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(Dispatch, AFolderNamedLikeARouteIsRefused) {
    test::TemporaryFolder folder;
    std::filesystem::create_directory(folder.file("dir.itn"));
    Itinerary route;
    EXPECT_EQ(loadFile(folder.file("dir.itn"), route).messageId, messageReadFailed);
}

TEST(Dispatch, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
    test::TemporaryFolder folder;
    // Every reader is reached: some look at a refused file once more to tell why.
    for (const FormatEntry& row : formatTable()) {
        if (!row.reader) continue;
        const std::string pipe = folder.file(std::string("pipe.") + row.extension);
        if (!std::filesystem::exists(pipe)) {
            ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        }
        Itinerary route;
        EXPECT_EQ(loadFile(pipe, route).messageId, messageReadFailed) << row.extension;
    }
}

TEST(Dispatch, ExportReportsTheWritersFailure) {
    test::TemporaryFolder folder;
    Itinerary route;
    test::fillItinerary(route, {{1, 2, "a"}});
    EXPECT_EQ(exportFile(folder.file("ok.itn"), route, 8, 0).messageId, 0u);
    DispatchResult failed = exportFile(folder.file("no/such/folder.itn"), route, 8, 0);
    EXPECT_NE(failed.result, 0);
    EXPECT_EQ(failed.messageId, messageWriteFailed);
}

TEST(Dispatch, SplitCountTextTakesLeadingDigits) {
    EXPECT_EQ(splitCountFromText("16"), 16);
    EXPECT_EQ(splitCountFromText(""), 0);
    EXPECT_EQ(splitCountFromText("48x"), 48);
    EXPECT_EQ(splitCountFromText(" 5"), 0);
}

TEST(Dispatch, WriterRowsAreFoundByExtensionThenKey) {
    EXPECT_EQ(writerRowFor("ITN"), 8);
    EXPECT_EQ(writerRowFor("tomtom"), 8);
    EXPECT_EQ(writerRowFor("LANG_FRENCH"), -1);
    EXPECT_EQ(writerRowFor("upt"), -1);
    EXPECT_EQ(writerRowFor("gdb"), -1);
    EXPECT_EQ(writerRowFor("rte"), 6);  // the first rte writer is PCX5
    EXPECT_EQ(writerRowFor("ozi"), 9);
    EXPECT_EQ(writerRowFor("navigon"), 14);
    EXPECT_EQ(writerRowFor("mag"), 13);
    EXPECT_EQ(writerRowFor("GPX"), 7);
}

TEST(Filters, OpenFilterListsEveryReadablePatternOnce) {
    setLanguage(Language::English);
    const std::string filter = openFilter();
    const std::string allFormats =
        "All formats|*.axe;*.axg;*.ptm;*.est;*.mps;*.gdb;*.rte;*.gpx;*.itn;*.rt2;*.rte;*.upt;*.dat;*.csv;*.kml;*.bcr;*.rdn|";
    EXPECT_EQ(filter.substr(0, allFormats.size()), allFormats);
    EXPECT_EQ(filter.substr(allFormats.size()),
              "AutoRoute (*.axe)|*.axe|AutoRoute GB (*.axg)|*.axg|MapPoint (*.ptm)|*.ptm|Streets & Trips (*.est)|*.est|"
              "MapSource (*.mps, *.gdb)|*.mps;*.gdb|Route PCX5 (*.rte)|*.rte|GPS eXchange (*.gpx)|*.gpx|"
              "TomTom 3, 5 & 6, Go, Rider, One (*.itn)|*.itn|OziExplorer (*.rte)|*.rte|OziExplorer CE (*.rt2)|*.rt2|"
              "Magellan SD (*.rte, *.upt)|*.rte;*.upt|Navigon MN 4 & 5, Mio (*.rte)|*.rte|Destinator PN (*.dat)|*.dat|"
              "CSV (*.csv)|*.csv|Google Earth (*.kml)|*.kml|Marco Polo & Falk (*.bcr)|*.bcr|IGN Rando (*.rdn)|*.rdn|"
              "All files (*.*)|*.*||");
    setLanguage(Language::French);
    EXPECT_EQ(openFilter().substr(0, 17), "Tous les formats|");
    setLanguage(Language::English);
}

TEST(Filters, ExportFilterIsTheRowsTextAndAllFiles) {
    setLanguage(Language::French);
    EXPECT_EQ(exportFilter(8), "TomTom 3, 5 & 6, Go, Rider, One (*.itn)|*.itn|Tous les fichiers (*.*)|*.*||");
    setLanguage(Language::English);
    EXPECT_EQ(exportFilter(8), "TomTom 3, 5 & 6, Go, Rider, One (*.itn)|*.itn|All files (*.*)|*.*||");
    EXPECT_EQ(formatDescription(6), "Route PCX5 (*.rte)");
}

TEST(Texts, BothLanguagesFillTheirPlaceholders) {
    setLanguage(Language::French);
    EXPECT_EQ(textWith(148, 3), "Etapes : 3");
    EXPECT_STREQ(text(110), "Aucun itinéraire dans le fichier.");
    EXPECT_STREQ(text(102), "Longitude");
    setLanguage(Language::English);
    EXPECT_EQ(textWith(161, "/tmp/a.itn"), "File : /tmp/a.itn");
    EXPECT_EQ(textWith(118, programVersion), "Mirovan v1.55");
    EXPECT_STREQ(text(999), "");
}

}  // namespace
}  // namespace mirovan

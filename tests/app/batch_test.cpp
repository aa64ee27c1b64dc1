// The batch conversion end to end, through the real executable.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>

#include "support/test_support.h"

namespace mirovan {
namespace {

const std::string itinerary = "+235000|+4885660|Paris|4|\n+500000|+4500000|Lyon|1|\n+725000|+4370000|Nice|3|\n";

test::ProcessResult runMirovan(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
    return test::runProgram(MIROVAN_EXECUTABLE, arguments, environment);
}

TEST(Batch, ConvertsEveryMatchingFileBesideItsOriginal) {
    test::TemporaryFolder folder;
    std::filesystem::create_directory(folder.file("My Routes"));
    const std::string a = folder.file("My Routes/a.ITN"), b = folder.file("My Routes/b.itn");
    test::writeBytes(a, itinerary);
    test::writeBytes(b, itinerary);
    test::writeBytes(folder.file("My Routes/c.gpx"), "not matched");

    test::ProcessResult run = runMirovan({folder.file("My Routes/*.itn"), "ITN", "2"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    // A target with the same extension splits into parts and leaves the original as it was.
    EXPECT_EQ(test::readBytes(a), itinerary);
    EXPECT_EQ(test::readBytes(folder.file("My Routes/a_1.itn")), "+235000|+4885660|Paris|4|\n+500000|+4500000|Lyon|3|\n");
    EXPECT_TRUE(std::filesystem::exists(folder.file("My Routes/a_2.itn")));
    EXPECT_TRUE(std::filesystem::exists(folder.file("My Routes/b_2.itn")));
}

TEST(Batch, ReportsEachFailureInTheInterfaceLanguageAndGoesOn) {
    test::TemporaryFolder folder;
    test::writeBytes(folder.file("1-good.itn"), itinerary);
    test::writeBytes(folder.file("2-empty.itn"), "");
    test::writeBytes(folder.file("3-text.itn"), "no line feed");
    std::filesystem::create_directory(folder.file("4-folder.itn"));

    test::ProcessResult run = runMirovan({"LANG_FRENCH", folder.file("*.itn"), "csv"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "mirovan: " + folder.file("2-empty.itn") + ": Erreur de lecture du fichier.\n" +
                              "mirovan: " + folder.file("3-text.itn") + ": Aucun itinéraire dans le fichier.\n" +
                              "mirovan: " + folder.file("4-folder.itn") + ": Erreur de lecture du fichier.\n");
    EXPECT_TRUE(std::filesystem::exists(folder.file("1-good.csv")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("2-empty.csv")));
}

TEST(Batch, AnUnwritableOutputIsReported) {
    test::TemporaryFolder folder;
    test::writeBytes(folder.file("a.itn"), itinerary);
    std::filesystem::create_directory(folder.file("a_1.itn"));  // the first part cannot be created
    test::ProcessResult run = runMirovan({"LANG_ENGLISH", folder.file("a.itn"), "itn", "2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "mirovan: " + folder.file("a.itn") + ": The file cannot be write.\n");
    EXPECT_EQ(test::readBytes(folder.file("a.itn")), itinerary);
}

TEST(Batch, NothingToDoExitsWithTwo) {
    test::TemporaryFolder folder;
    test::writeBytes(folder.file("a.itn"), itinerary);
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{folder.file("*.itn"), "gdb"}, "no format writes this extension"},
        {{folder.file("*.itn"), "LANG_FRENCH"}, "no format writes this extension"},
        {{folder.file("*.xyz"), "itn"}, "no file matches"},
        {{folder.file("missing/*.itn"), "itn"}, "the folder cannot be listed: No such file or directory"},
        {{folder.file("*.itn"), folder.file("a.itn")}, "names an existing file"},
        {{folder.file("*.itn"), "itn", "many"}, "must be a whole number"},
    };
    for (const Case& c : cases) {
        test::ProcessResult run = runMirovan(c.arguments);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.file("a_1.itn")));
}

TEST(Batch, InformationOptionsPrintAndSucceed) {
    test::ProcessResult help = runMirovan({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("PATTERN EXT [OPTION]"), std::string::npos);
    test::ProcessResult version = runMirovan({"--version"});
    EXPECT_EQ(version.out, "mirovan 1.55\n");
    test::ProcessResult formats = runMirovan({"--formats"});
    EXPECT_EQ(formats.status, 0);
    EXPECT_NE(formats.out.find("tomtom         itn  yes   yes   TomTom 3, 5 & 6"), std::string::npos) << formats.out;
}

TEST(Batch, BytesAreTheSameUnderACommaDecimalLocale) {
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) GTEST_SKIP() << "fr_FR.UTF-8 missing (scripts/bootstrap makes it)";
    std::setlocale(LC_ALL, "C");
    const std::string input = "+235000|+4885660|Paris|4|\n+500000|+4500000|Lyon|1|\n+725000|+4370000|Nice|3|\n";
    // The split TomTom parts, and formats that write decimal fractions (and a date).
    for (const std::string target : {"itn", "csv", "gpx", "kml"}) {
        const std::vector<std::string> arguments = target == "itn" ? std::vector<std::string>{"itn", "2"}
                                                                   : std::vector<std::string>{target};
        const std::string written = target == "itn" ? "route_1.itn" : "route." + target;
        std::string bytes[2];
        const char* locales[] = {"C", "fr_FR.UTF-8"};
        for (int run = 0; run < 2; ++run) {
            test::TemporaryFolder folder;
            test::writeBytes(folder.file("route.itn"), input);
            std::vector<std::string> command{folder.file("route.itn")};
            command.insert(command.end(), arguments.begin(), arguments.end());
            const std::string locale = locales[run];
            ASSERT_EQ(runMirovan(command, {"LC_ALL=" + locale, "LANG=" + locale, "SOURCE_DATE_EPOCH=1700000000"}).status, 0)
                << target << " " << locale;
            bytes[run] = test::readBytes(folder.file(written));
        }
        EXPECT_NE(bytes[0].find(target == "itn" ? "+235000" : "2.350000"), std::string::npos) << target << ": " << bytes[0];
        EXPECT_EQ(bytes[1], bytes[0]) << target;
    }
}

}  // namespace
}  // namespace mirovan

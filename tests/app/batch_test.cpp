// The batch conversion: end to end through the real executable, and in the process with
// fakes for the reading and the simplification where the real ones cannot show the path.
#include "app/batch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include "core/texts.h"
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

// The real simplification through the executable: the ends always stay, a bend of the road
// goes before a named stop, and named stops beyond the budget are dropped with a warning.
TEST(Batch, MaxWaypointsFitsTheRouteAndKeepsNamedStopsWhereTheyFit) {
    test::TemporaryFolder folder;
    // Paris, an unnamed point just off the line, Lyon (named), an unnamed point, Nice.
    test::writeBytes(folder.file("ride.itn"), "+235000|+4885660|Paris|4|\n+300000|+4800000||0|\n"
                                              "+483500|+4576400|Lyon|0|\n+600000|+4450000||0|\n+725000|+4370000|Nice|3|\n");
    const struct {
        const char* budget;
        const char* expected;  // the comments left, in order
        bool warned;
    } cases[] = {
        {"3", "Paris|Lyon|Nice|", false},
        {"2", "Paris|Nice|", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        test::ProcessResult run = runMirovan({"--max-waypoints", c.budget, folder.file("ride.itn"), "csv"});
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors.find("warning: named waypoints were dropped") != std::string::npos, c.warned) << run.errors;
        std::string comments;
        const std::string written = test::readBytes(folder.file("ride.csv"));
        for (size_t at = written.find(",\""); at != std::string::npos; at = written.find(",\"", at + 1)) {
            const size_t end = written.find('"', at + 2);
            comments += written.substr(at + 2, end - at - 2) + "|";
        }
        EXPECT_EQ(comments, c.expected) << written;
    }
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
                              "mirovan: " + folder.file("4-folder.itn") + ": Erreur de lecture du fichier. (" +
                              std::strerror(EISDIR) + ")\n");  // the system's reason, as the C library gives it
    EXPECT_TRUE(std::filesystem::exists(folder.file("1-good.csv")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("2-empty.csv")));
}

TEST(Batch, AnUnwritableOutputIsReported) {
    test::TemporaryFolder folder;
    test::writeBytes(folder.file("a.itn"), itinerary);
    std::filesystem::create_directory(folder.file("a_1.itn"));  // the first part cannot be created
    test::ProcessResult run = runMirovan({"LANG_ENGLISH", folder.file("a.itn"), "itn", "2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "mirovan: " + folder.file("a.itn") + ": The file cannot be write. (" + std::strerror(EISDIR) + ")\n");
    EXPECT_EQ(test::readBytes(folder.file("a.itn")), itinerary);
}

// A target the user may not write is refused with the system's reason and left as it was. Root
// may write any file, so as root the program runs as "nobody" (setpriv, from util-linux).
TEST(Batch, AReadOnlyTargetIsRefusedWithTheSystemsReason) {
    test::TemporaryFolder folder;
    std::vector<std::string> arguments = {"LANG_ENGLISH", folder.file("a.itn"), "csv"};
    std::string program = MIROVAN_EXECUTABLE;
    if (geteuid() == 0) {
        const std::vector<std::string> asNobody = {"--reuid=65534", "--regid=65534", "--clear-groups"};
        if (test::runProgram("/usr/bin/setpriv", {asNobody[0], asNobody[1], asNobody[2], "/usr/bin/test", "-x", program}).status != 0) {
            GTEST_SKIP() << "as root, and \"nobody\" cannot run " << program << " (or setpriv is missing)";
        }
        arguments.insert(arguments.begin(), program);
        arguments.insert(arguments.begin(), asNobody.begin(), asNobody.end());
        program = "/usr/bin/setpriv";
        ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    }
    test::writeBytes(folder.file("a.itn"), itinerary);
    ::chmod(folder.file("a.itn").c_str(), 0644);  // readable by "nobody"
    test::writeBytes(folder.file("a.csv"), "kept");
    ASSERT_EQ(::chmod(folder.file("a.csv").c_str(), 0444), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(::chown(folder.file("a.csv").c_str(), 65534, 65534), 0);
    }

    test::ProcessResult run = test::runProgram(program, arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "mirovan: " + folder.file("a.csv") + ": The file cannot be write. (" + std::strerror(EACCES) + ")\n");
    EXPECT_EQ(test::readBytes(folder.file("a.csv")), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 2);
}

// Standard input and output, --output and --from through the real executable. Standard input
// comes through a pipe from cat; the shell only joins the two programs, the paths are its
// positional arguments.
test::ProcessResult runMirovanOnPipe(const std::string& input, const std::vector<std::string>& arguments) {
    // $0 is the program, $1 the input, shifted off before "$@" passes the arguments on.
    std::vector<std::string> command = {"-c", "f=$1; shift; cat \"$f\" | \"$0\" \"$@\"", MIROVAN_EXECUTABLE, input};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return test::runProgram("/bin/sh", command);
}

const std::string itineraryAsCsv = "2.350000,48.856598,\"Paris\"\r\n5.000000,45.000000,\"Lyon\"\r\n7.250000,43.700001,\"Nice\"\r\n";

TEST(Batch, StandardInputAndOutputAndTheOutputOption) {
    test::TemporaryFolder folder;
    test::writeBytes(folder.file("a.itn"), itinerary);
    test::writeBytes(folder.file("b.itn"), itinerary);
    test::writeBytes(folder.file("text.txt"), "no route here\n");
    test::writeBytes(folder.file("route.csv"), itineraryAsCsv);
    std::filesystem::create_directory(folder.file("out"));
    struct Case {
        const char* label;
        const char* piped;  // file given on standard input, null: none
        std::vector<std::string> arguments;
        int status;
        std::string out;         // standard output, exactly
        const char* message;     // a part of standard error, "" for none at all
        const char* written;     // a file that must hold the CSV, null: none
    };
    const Case cases[] = {
        {"pipe_to_pipe", "a.itn", {"-", "csv"}, 0, itineraryAsCsv, "", nullptr},
        {"from_names_the_format", "route.csv", {"--from", "csv", "--output", folder.file("piped.csv"), "-", "csv"}, 0, "", "",
         "piped.csv"},
        {"no_reader_claims", "text.txt", {"-", "csv"}, 1, "", "no reader recognises this text", nullptr},
        {"from_unknown", "a.itn", {"--from=nothing", "-", "csv"}, 2, "", "--from: no format reads this key", nullptr},
        {"input_into_folder", "a.itn", {"--output", folder.file("out"), "-", "csv"}, 2, "", "not into a folder", nullptr},
        {"source_to_output", nullptr, {"--output", "-", folder.file("a.itn"), "csv"}, 0, itineraryAsCsv, "", nullptr},
        {"into_folder", nullptr, {"--output", folder.file("out"), folder.file("*.itn"), "csv"}, 0, "", "", "out/b.csv"},
        {"one_file_two_sources", nullptr, {"--output", folder.file("one.csv"), folder.file("*.itn"), "csv"}, 2, "",
         "--output names one file", nullptr},
        {"one_file_one_source", nullptr, {"--output", folder.file("one.csv"), folder.file("a.itn"), "csv"}, 0, "", "",
         "one.csv"},
        {"split_to_output", nullptr, {"--output", "-", folder.file("a.itn"), "itn", "2"}, 1, "",
         "cannot go to standard output", nullptr},
        // The self-overwrite rule holds whatever the spelling of the folder.
        {"self_overwrite", nullptr, {"--output", folder.file("out/.."), folder.file("a.itn"), "itn"}, 1, "",
         "is one of the files being converted", nullptr},
        {"output_needs_value", nullptr, {"--output"}, 2, "", "--output takes a value", nullptr},
        // Two documents back to back are no document: refused as --output FILE refuses it.
        {"stream_two_sources", nullptr, {"--output", "-", folder.file("*.itn"), "csv"}, 2, "",
         "--output - writes one route to standard output: give one source", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const test::ProcessResult run = c.piped ? runMirovanOnPipe(folder.file(c.piped), c.arguments) : runMirovan(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_EQ(run.out, c.out);
        if (*c.message) {
            EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        } else {
            EXPECT_EQ(run.errors, "");
        }
        if (c.written) {
            EXPECT_EQ(test::readBytes(folder.file(c.written)), itineraryAsCsv);
        }
    }
    EXPECT_EQ(test::readBytes(folder.file("a.itn")), itinerary);  // never written over
    EXPECT_FALSE(std::filesystem::exists(folder.file("out/a.itn")));
}

// The two-day hike of the fixtures (two tracks, a waypoint beside each): --route N takes day
// N alone with its waypoint; --parts writes a file a day, named as the TomTom parts are; the
// default keeps both days in one file where the format holds them, else joins them and says so.
TEST(Batch, RouteAndPartsTakeTheDaysOfAHike) {
    test::TemporaryFolder folder;
    const std::string hike = folder.file("hike.gpx");
    test::writeBytes(hike, test::readBytes(test::fixturePath("xml/two-days.gpx")));
    struct Case {
        std::vector<std::string> options;
        const char* key;
        int status;
        std::vector<std::pair<const char*, const char*>> files;  // each file written, and a line it holds
        const char* said;                                        // a message on standard error, or ""
    };
    const Case cases[] = {
        {{"--route", "2"}, "gpx11", 0, {{"out.gpx", "<name>Day 2</name>"}, {"out.gpx", "<name>Spring</name>"}}, ""},
        {{"--route", "1"}, "itn", 0, {{"hike.itn", "+688765|+4587821||4|"}}, "4 heights left out"},
        {{"--route", "3"}, "itn", 1, {}, "hike.gpx: the route has no part 3"},
        {{"--parts"},
         "gpx11",
         0,
         {{"out_1.gpx", "<name>Day 1</name>"},
          {"out_1.gpx", "<name>Refuge</name>"},
          {"out_2.gpx", "<name>Day 2</name>"},
          {"out_2.gpx", "<name>Spring</name>"}},
         ""},
        {{"--parts"},
         "itn",
         0,
         {{"hike_1.itn", "+688765|+4587821||4|"}, {"hike_2.itn", "+696250|+4594530||3|"}},
         "3 times left out"},
        {{}, "gpx11", 0, {{"out.gpx", "<name>Day 2</name>"}, {"out.gpx", "<name>Spring</name>"}}, ""},
        {{}, "itn", 0, {{"hike.itn", "+696250|+4594530||3|"}}, "2 parts joined into one route"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? std::string("default ") + c.key : c.options[0] + " " + c.key);
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            if (entry.path() != hike) std::filesystem::remove(entry.path());
        std::vector<std::string> arguments = c.options;
        // gpx11 writes .gpx, the source's own name: into out.gpx (out_1.gpx ... for the parts).
        const bool gpx11 = std::string(c.key) == "gpx11";
        if (gpx11) arguments.insert(arguments.end(), {"--output", folder.file("out.gpx")});
        arguments.insert(arguments.end(), {hike, c.key});
        const test::ProcessResult run = runMirovan(arguments);
        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
        for (const auto& [file, line] : c.files) {
            ASSERT_TRUE(std::filesystem::exists(folder.file(file))) << file;
            EXPECT_NE(test::readBytes(folder.file(file)).find(line), std::string::npos) << file << " lacks " << line;
        }
        if (c.files.empty()) {
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
        }
    }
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
        {{folder.file("*.itn"), "itn", "many"}, "many: the option must be a whole number"},
        {{folder.file("*.itn"), "itn", "-"}, "-: the option must be a whole number"},
        {{folder.file("*.itn"), "itn", "1.5"}, "1.5: the option must be a whole number"},
        {{folder.file("*.itn"), "gpx", "yes"}, "yes: the option must be 0 or 1 (Remove commas)"},
        {{folder.file("*.itn"), "csv", "one"}, "one: this format takes no option"},
        {{"--max-waypoints", "1", folder.file("*.itn"), "csv"},
         "--max-waypoints 1: --max-waypoints takes a whole number"},
        {{"--max-waypoints=x", folder.file("*.itn"), "csv"}, "--max-waypoints x: --max-waypoints takes"},
        {{"--force", "--max-waypoints"}, "--max-waypoints: --max-waypoints takes"},
        {{"--tolerance", "-5", folder.file("*.itn"), "csv"}, "--tolerance -5: --tolerance takes a distance"},
        {{"--tolerance=nan", folder.file("*.itn"), "csv"}, "--tolerance nan: --tolerance takes"},
        {{"--route", "0", folder.file("*.itn"), "csv"}, "--route 0: --route takes a part's number"},
        {{"--route=x", folder.file("*.itn"), "csv"}, "--route x: --route takes"},
        {{"--route", "1", "--parts", folder.file("*.itn"), "csv"}, "--route and --parts do not go together"},
        {{"--forced", folder.file("*.itn"), "csv"}, "--forced: unknown option"},
        {{"--force", folder.file("*.itn")}, "mirovan: a pattern and an extension are needed"},
        {{"LANG_FRENCH", "--force", folder.file("*.xyz"), "itn"}, "aucun fichier ne correspond"},
    };
    for (const Case& c : cases) {
        test::ProcessResult run = runMirovan(c.arguments);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    }
    // Without LANG_x the locale chooses the language of the messages too.
    test::ProcessResult french = runMirovan({folder.file("*.itn"), "gdb"}, {"LC_ALL=", "LC_MESSAGES=", "LANG=fr_FR.UTF-8"});
    EXPECT_NE(french.errors.find("aucun format n'écrit cette extension"), std::string::npos) << french.errors;
    EXPECT_FALSE(std::filesystem::exists(folder.file("a_1.itn")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("a.csv")));
}

TEST(Batch, InformationOptionsPrintAndSucceed) {
    test::ProcessResult help = runMirovan({"LANG_ENGLISH", "--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* part : {"PATTERN EXT [OPTION]", "--force", "--max-waypoints N", "--tolerance METRES"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    test::ProcessResult french = runMirovan({"LANG_FRENCH", "--help"});
    EXPECT_EQ(french.status, 0);
    EXPECT_NE(french.out.find("MOTIF EXT [OPTION]"), std::string::npos) << french.out;
    test::ProcessResult version = runMirovan({"--version"});
    EXPECT_EQ(version.out, std::string("mirovan ") + programVersion + "\n");
    test::ProcessResult formats = runMirovan({"--formats"});
    EXPECT_EQ(formats.status, 0);
    for (const char* line : {"tomtom         itn  yes   yes   TomTom 3, 5 & 6",
                             "gpx11          gpx  no    yes   GPS eXchange 1.1, track or route (*.gpx)",
                             "tcx            tcx  yes   yes   Garmin Training Center course (*.tcx)",
                             // An extension longer than the column is written whole.
                             "geojson        geojson yes   yes   GeoJSON"})
        EXPECT_NE(formats.out.find(line), std::string::npos) << line << "\n" << formats.out;
}

TEST(Batch, BytesAreTheSameUnderACommaDecimalLocale) {
    if (!test::ScopedLocale("fr_FR.UTF-8").active()) GTEST_SKIP() << "fr_FR.UTF-8 missing (scripts/bootstrap makes it)";
    const std::string input = "+235000|+4885660|Paris|4|\n+500000|+4500000|Lyon|1|\n+725000|+4370000|Nice|3|\n";
    // The split TomTom parts, and formats that write decimal fractions (and a date).
    for (const std::string target : {"itn", "csv", "gpx", "kml", "gpx11", "tcx"}) {
        const std::vector<std::string> arguments = target == "itn" ? std::vector<std::string>{"itn", "2"}
                                                                   : std::vector<std::string>{target};
        const std::string written = target == "itn" ? "route_1.itn" : target == "gpx11" ? "route.gpx" : "route." + target;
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

// A TomTom route of `count` waypoints, all named.
std::string tomTomRoute(int count) {
    std::string route;
    for (int i = 0; i < count; ++i) route += "+" + std::to_string(200000 + i * 1000) + "|+4500000|Stop " + std::to_string(i) + "|1|\n";
    return route;
}

const std::string gpxRoute =
    "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><rte><name>Loop</name>"
    "<rtept lat=\"45\" lon=\"2\"><name>A</name></rtept><rtept lat=\"45.5\" lon=\"2.5\"><name>B</name></rtept>"
    "<rtept lat=\"46\" lon=\"3\"><name>C</name></rtept></rte></gpx>\n";

TEST(Batch, NeverOverwritesItsOwnSourcesUnlessForced) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> files;  // name, bytes
        std::vector<std::string> arguments;                      // "@" stands for the folder
        int status;
        std::vector<std::pair<std::string, TextId>> messages;    // the file not written, why
        std::vector<std::string> created;                        // besides the sources
    };
    const Case cases[] = {
        {"a source of the same call", {{"a.gpx", gpxRoute}, {"a.itn", tomTomRoute(3)}}, {"@/a.*", "gpx"}, 1,
         {{"a.gpx", TextId::targetIsASource}, {"a.gpx", TextId::targetIsASource}}, {}},
        {"the source itself", {{"t.gpx", gpxRoute}}, {"@/t.gpx", "gpx"}, 1, {{"t.gpx", TextId::targetIsASource}}, {}},
        {"a split part that is a source", {{"x.itn", tomTomRoute(20)}, {"x_1.itn", tomTomRoute(3)}}, {"@/*.itn", "itn", "16"}, 1,
         {{"x_1.itn", TextId::targetIsASource}, {"x_1.itn", TextId::targetIsASource}}, {}},
        {"a source past the last part", {{"x.itn", tomTomRoute(20)}, {"x_3.itn", tomTomRoute(3)}}, {"@/*.itn", "itn", "16"}, 1,
         {{"x_3.itn", TextId::targetIsASource}}, {"x_1.itn", "x_2.itn"}},
        {"written before by the call", {{"a.gpx", gpxRoute}, {"a.itn", tomTomRoute(3)}}, {"@/a.*", "csv"}, 1,
         {{"a.csv", TextId::targetAlreadyWritten}}, {"a.csv"}},
        {"forced", {{"x.itn", tomTomRoute(20)}, {"x_1.itn", tomTomRoute(3)}}, {"--force", "@/*.itn", "itn", "16"}, 0, {},
         {"x_2.itn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const Language language : {Language::English, Language::French}) {
            test::TemporaryFolder folder;
            for (const auto& [name, bytes] : c.files) test::writeBytes(folder.file(name), bytes);
            std::vector<std::string> arguments{language == Language::French ? "LANG_FRENCH" : "LANG_ENGLISH"};
            for (std::string argument : c.arguments) {
                if (argument.rfind("@/", 0) == 0) argument.replace(0, 2, folder.file(""));
                arguments.push_back(argument);
            }
            test::ProcessResult run = runMirovan(arguments);
            EXPECT_EQ(run.status, c.status) << run.errors;
            std::string expected;
            for (const auto& [name, why] : c.messages)
                expected += "mirovan: " + folder.file(name) + ": " + text(why, language) + "\n";
            EXPECT_EQ(run.errors, expected);
            for (const auto& [name, bytes] : c.files) {
                if (c.status != 0) {
                    EXPECT_EQ(test::readBytes(folder.file(name)), bytes) << name;  // no source is replaced
                }
            }
            for (const std::string& name : c.created) EXPECT_TRUE(std::filesystem::exists(folder.file(name))) << name;
            size_t entries = 0;
            for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.file(""))) ++entries;
            EXPECT_EQ(entries, c.files.size() + c.created.size()) << "only the expected files are written";
        }
    }
}

TEST(Batch, ForcedPartsReplaceASourceWithTheFirstPart) {
    test::TemporaryFolder folder;
    test::writeBytes(folder.file("x.itn"), tomTomRoute(20));
    test::writeBytes(folder.file("x_1.itn"), tomTomRoute(3));
    ASSERT_EQ(runMirovan({"--force", folder.file("x.itn"), "itn", "16"}).status, 0);
    const std::string firstPart = test::readBytes(folder.file("x_1.itn"));
    EXPECT_EQ(std::count(firstPart.begin(), firstPart.end(), '\n'), 16) << firstPart;
}

TEST(Batch, ANegativeSplitCountWritesOneFile) {
    test::TemporaryFolder folder;
    test::writeBytes(folder.file("T.gpx"), gpxRoute);
    test::ProcessResult run = runMirovan({folder.file("T.gpx"), "tomtom", "-1"});
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::string written = test::readBytes(folder.file("T.itn"));
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 3) << written;
    EXPECT_FALSE(std::filesystem::exists(folder.file("T_1.itn")));
}

TEST(Batch, SimplifyOptionsComeInAnyOrderBeforeThePattern) {
    test::TemporaryFolder folder;
    test::writeBytes(folder.file("a.itn"), itinerary);
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--tolerance=12.5", "--force", "--max-waypoints", "48"},
                                                    std::vector<std::string>{"--max-waypoints=48", "--tolerance", "12.5"}}) {
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {folder.file("a.itn"), "csv"});
        std::filesystem::remove(folder.file("a.csv"));
        test::ProcessResult run = runMirovan(arguments);
        EXPECT_EQ(run.status, 0) << run.errors;
        // Three named waypoints fit in 48: all are kept.
        const std::string written = test::readBytes(folder.file("a.csv"));
        for (const char* name : {"Paris", "Lyon", "Nice"}) EXPECT_NE(written.find(name), std::string::npos) << written;
    }
}

// In the process: the reading and the simplification replaced by fakes.
class BatchInProcess : public ::testing::Test {
protected:
    void TearDown() override { setLanguage(Language::English); }

    static inline DispatchResult loadResult;
    static DispatchResult fakeLoad(const std::string&, Itinerary&) { return loadResult; }

    static inline SimplifyLimits limitsSeen;
    static inline int chooseCalls = 0;
    // Keeps the first and the last waypoint and says named ones had to go.
    static SimplifyOutcome keepEnds(const Itinerary& route, const SimplifyLimits& limits) {
        limitsSeen = limits;
        ++chooseCalls;
        return {{0, route.count() - 1}, 0, true};
    }
    static int keepOnly(Itinerary& route, const SimplifyOutcome& outcome) {
        for (int32_t i = route.count() - 1; i >= 0; --i)
            if (std::find(outcome.kept.begin(), outcome.kept.end(), i) == outcome.kept.end()) route.removeAt(i);
        return 1;
    }
    static int failToKeep(Itinerary&, const SimplifyOutcome&) { return 0; }

    static BatchRequest request(const std::string& pattern, const char* target, SimplifyLimits limits = {}) {
        BatchRequest made;
        made.pattern = pattern;
        made.target = target;
        made.limits = limits;
        return made;
    }
    static BatchSteps steps(decltype(BatchSteps::load) load, decltype(BatchSteps::keep) keep = keepWaypoints) {
        BatchSteps made;
        made.load = load;
        made.choose = keepEnds;
        made.keep = keep;
        return made;
    }

    test::TemporaryFolder folder;
};

TEST_F(BatchInProcess, AReadersReasonFollowsTheMessage) {
    test::writeBytes(folder.file("x.gpx"), "<gpx>");
    for (const auto& [reason, shown] : {std::pair<const char*, const char*>{"line 3, column 14: mismatched tag",
                                                                            " (line 3, column 14: mismatched tag)"},
                                        {"", ""}}) {
        loadResult = {1, TextId::readFailed, false, reason};
        std::ostringstream errors;
        EXPECT_EQ(runBatch(request(folder.file("x.gpx"), "csv"), errors, steps(fakeLoad)), batchSomeFailed);
        EXPECT_EQ(errors.str(), "mirovan: " + folder.file("x.gpx") + ": The file cannot be read." + shown + "\n");
    }
}

// Another program shortens a source between the listing and its reading (a synchronising tool,
// an editor saving): that file gets its message and the batch goes on with the others.
DispatchResult shortenTheSecondThenLoad(const std::string& path, Itinerary& route) {
    if (path.size() >= 5 && path.compare(path.size() - 5, 5, "b.gpx") == 0) truncate(path.c_str(), 60);
    return loadFile(path, route);
}

TEST_F(BatchInProcess, ASourceShortenedDuringTheBatchIsReportedAndTheOthersConvert) {
    const std::string document =
        "<?xml version=\"1.0\"?>\n<gpx><rte><rtept lat=\"48.85\" lon=\"2.35\"><name>Paris</name></rtept>"
        "<rtept lat=\"43.7\" lon=\"7.27\"><name>Nice</name></rtept></rte></gpx>\n";
    for (const char* name : {"a.gpx", "b.gpx", "c.gpx"}) test::writeBytes(folder.file(name), document);
    std::ostringstream errors;
    BatchSteps shortening;
    shortening.load = shortenTheSecondThenLoad;
    EXPECT_EQ(runBatch(request(folder.file("*.gpx"), "csv"), errors, shortening), batchSomeFailed);
    const std::string said = errors.str();
    EXPECT_EQ(said.rfind("mirovan: " + folder.file("b.gpx") + ": " + text(TextId::readFailed), 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(test::readBytes(folder.file("a.csv")).find("Nice"), std::string::npos);
    EXPECT_NE(test::readBytes(folder.file("c.csv")).find("Nice"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.file("b.csv")));
}

TEST_F(BatchInProcess, RoutesAreSimplifiedBeforeTheyAreSplitAndWritten) {
    test::writeBytes(folder.file("x.itn"), itinerary);
    setLanguage(Language::French);
    std::ostringstream errors;
    BatchRequest splitInTwo = request(folder.file("x.itn"), "itn", {48, 12.5});
    splitInTwo.option = "2";
    splitInTwo.force = true;
    EXPECT_EQ(runBatch(splitInTwo, errors, steps(loadFile, keepOnly)), batchConverted);
    EXPECT_EQ(limitsSeen.maxWaypoints, 48);
    EXPECT_EQ(limitsSeen.toleranceMetres, 12.5);
    // The warning, in the interface language; the two waypoints left fit in one part.
    EXPECT_EQ(errors.str(), "mirovan: " + folder.file("x.itn") + ": " + textWith(TextId::namedWaypointsDropped, 48) + "\n");
    EXPECT_NE(errors.str().find("attention"), std::string::npos);
    const std::string written = test::readBytes(folder.file("x.itn"));
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2) << written;
    EXPECT_EQ(written.find("Lyon"), std::string::npos) << written;
    EXPECT_FALSE(std::filesystem::exists(folder.file("x_1.itn")));
}

TEST_F(BatchInProcess, ARouteThatCannotBeSimplifiedIsNotWritten) {
    test::writeBytes(folder.file("x.itn"), itinerary);
    std::ostringstream errors;
    EXPECT_EQ(runBatch(request(folder.file("x.itn"), "csv", {48, 0}), errors, steps(loadFile, failToKeep)), batchSomeFailed);
    EXPECT_EQ(errors.str(), "mirovan: " + folder.file("x.itn") + ": the route cannot be simplified: not enough memory\n");
    EXPECT_FALSE(std::filesystem::exists(folder.file("x.csv")));
}

TEST_F(BatchInProcess, WithoutLimitsNothingIsSimplified) {
    test::writeBytes(folder.file("x.itn"), itinerary);
    chooseCalls = 0;
    std::ostringstream errors;
    EXPECT_EQ(runBatch(request(folder.file("x.itn"), "csv"), errors, steps(loadFile, failToKeep)), batchConverted);
    EXPECT_EQ(chooseCalls, 0);
    EXPECT_EQ(errors.str(), "");
}

}  // namespace
namespace {

// A run of the executable with its standard input from `input` (a file; -1: none) and its
// standard output on a pipe held here, its temporary folder (TMPDIR) `scratch`.
struct Child {
    pid_t pid = -1;
    int output = -1;  // the reading end of its standard output
    int input = -1;   // the writing end of its standard input, when given a pipe
};

Child startMirovan(const std::vector<std::string>& arguments, const std::string& scratch, int inputFile, bool inputPipe) {
    Child child;
    int outputEnds[2], inputEnds[2] = {-1, -1};
    if (::pipe(outputEnds) != 0 || (inputPipe && ::pipe(inputEnds) != 0)) return child;
    std::vector<std::string> words = {MIROVAN_EXECUTABLE, "LANG_ENGLISH"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string tmpdir = "TMPDIR=" + scratch;
    child.pid = ::fork();
    if (child.pid == 0) {
        ::dup2(outputEnds[1], 1);
        if (inputPipe) ::dup2(inputEnds[0], 0);
        else if (inputFile >= 0) ::dup2(inputFile, 0);
        const int errors = ::open("/dev/null", O_WRONLY);
        ::dup2(errors, 2);
        ::closefrom(3);
        ::signal(SIGPIPE, SIG_DFL);  // as a shell starts it, whatever this process does
        ::putenv(const_cast<char*>(tmpdir.c_str()));
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(outputEnds[1]);
    child.output = outputEnds[0];
    if (inputPipe) {
        ::close(inputEnds[0]);
        child.input = inputEnds[1];
    }
    return child;
}

int waitFor(const Child& child) {
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

// An itinerary of `count` waypoints: its GPX is far larger than a pipe holds.
std::string longItinerary(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "+" + std::to_string(235000 + i) + "|+" + std::to_string(4885660 - i) + "|Stop " + std::to_string(i) + "|1|\n";
    return text;
}

}  // namespace

// A reader that goes after a few bytes (head -c 10) ends the conversion: quietly, status 1,
// and nothing is left in the temporary folder, whether the route came from a file or from
// standard input; a reader that takes everything gets everything, status 0, nothing left.
TEST(Batch, AReaderThatGoesEarlyLeavesNothingBehind) {
    test::TemporaryFolder folder;
    const std::string source = folder.file("big.itn");
    test::writeBytes(source, longItinerary(40000));
    const struct {
        const char* label;
        bool fromInput;
        bool readAll;
        int status;
    } cases[] = {
        {"file_closed_after_10_bytes", false, false, 1},
        {"input_closed_after_10_bytes", true, false, 1},
        {"file_read_whole", false, true, 0},
        {"input_read_whole", true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::TemporaryFolder scratch;
        const int input = c.fromInput ? ::open(source.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        const std::vector<std::string> arguments =
            c.fromInput ? std::vector<std::string>{"-", "gpx"} : std::vector<std::string>{"--output", "-", source, "gpx"};
        const Child child = startMirovan(arguments, scratch.path().string(), input, false);
        ASSERT_GT(child.pid, 0);
        if (input >= 0) ::close(input);
        std::string got;
        char piece[4096];
        for (ssize_t n = 0; (c.readAll || got.size() < 10) && (n = ::read(child.output, piece, c.readAll ? sizeof piece : 10 - got.size())) > 0;)
            got.append(piece, size_t(n));
        ::close(child.output);
        const int status = waitFor(child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(got.substr(0, 5), "<?xml");
        if (c.readAll) {
            EXPECT_NE(got.find("Stop 39999"), std::string::npos);
        }
        EXPECT_EQ(entriesOf(scratch.path().string()), std::vector<std::string>{});
    }
}

// The copy of standard input goes with an interruption; SIGPIPE removes it and lets the
// program end by itself.
TEST(Batch, AnInterruptionRemovesTheCopyOfStandardInput) {
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signalNumber));
        test::TemporaryFolder scratch;
        const Child child = startMirovan({"-", "gpx"}, scratch.path().string(), -1, true);
        ASSERT_GT(child.pid, 0);
        ASSERT_EQ(::write(child.input, itinerary.data(), itinerary.size()), ssize_t(itinerary.size()));
        // Standard input stays open: the program waits for the rest with its copy made.
        while (entriesOf(scratch.path().string()).empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::kill(child.pid, signalNumber);
        if (signalNumber == SIGPIPE) ::close(child.input);
        const int status = waitFor(child);
        if (signalNumber == SIGPIPE) {
            EXPECT_TRUE(WIFEXITED(status));
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), signalNumber);
            ::close(child.input);
        }
        ::close(child.output);
        EXPECT_EQ(entriesOf(scratch.path().string()), std::vector<std::string>{});
    }
}

// Standard input has no name to choose a reader by: a reader takes it only on its format's
// marks. Each sample read from standard input gives what its file gives by its extension;
// bytes without marks are refused unless --from names the format.
TEST(Batch, StandardInputIsTakenOnlyByTheMarksOfItsFormat) {
    test::TemporaryFolder folder;
    test::writeBytes(folder.file("a.itn"), itinerary);
    for (const char* written : {"kmz", "bcr", "gpx", "navigon", "pcx5", "ozi", "ozice", "magellan", "fit", "geojson"}) {
        const test::ProcessResult made = runMirovan({"--output", folder.file(std::string("made.") + written), folder.file("a.itn"), written});
        ASSERT_EQ(made.status, 0) << written << ": " << made.errors;
    }
    std::mt19937 noise(24);
    std::string random(65536, '\0');
    for (char& byte : random) byte = static_cast<char>(noise());
    test::writeBytes(folder.file("random.bin"), random);
    test::writeBytes(folder.file("cut.itn"), "+235000|+4885660|Paris|4\n");  // the last bar missing
    test::writeBytes(folder.file("last.itn"), "+235000|+4885660|Paris|4|");
    test::writeBytes(folder.file("words.txt"), "Paris|Lyon|Nice|\n");
    const struct {
        const char* label;
        std::string sample;    // piped on standard input
        std::string fromKey;   // "" for none
        const char* extension; // the sample read as a file with this extension gives the same; null: refused
    } cases[] = {
        {"gpx", test::fixturePath("xml/route-and-track.gpx"), "", "gpx"},
        {"gpx_written", folder.file("made.gpx"), "", "gpx"},
        {"kml", test::fixturePath("xml/placemarks.kml"), "", "kml"},
        {"tcx", test::fixturePath("xml/gtrnctr-readcp.tcx"), "", "tcx"},
        {"rdn", test::fixturePath("xml/hike.rdn"), "", "rdn"},
        {"fit", test::fixturePath("binary/coursepointer-cptr001.fit"), "", "fit"},
        {"fit_written", folder.file("made.fit"), "", "fit"},
        {"mapsource", test::fixturePath("binary/gpsbabel-route-ver3.gdb"), "", "gdb"},
        {"journey", test::fixturePath("journey/two-stops.axe"), "", "axe"},
        {"journey_gb", test::fixturePath("journey/flat-two-stops.axg"), "", "axg"},
        {"kmz_written", folder.file("made.kmz"), "", "kmz"},
        {"geojson", test::fixturePath("text/gpsbabel-geojson.geojson"), "", "geojson"},
        {"geojson_written", folder.file("made.geojson"), "", "geojson"},
        {"json", test::fixturePath("text/gpsbabel-wptsequence-gpx.json"), "", "json"},
        {"pcx5", test::fixturePath("text/dms-columns.rte"), "", "rte"},
        {"pcx5_written", folder.file("made.pcx5"), "", "rte"},
        {"ozi", test::fixturePath("text/two-routes.rte"), "", "rte"},
        {"ozi_written", folder.file("made.ozi"), "", "rte"},
        {"ozice", test::fixturePath("text/two-names.rt2"), "", "rt2"},
        {"ozice_written", folder.file("made.ozice"), "", "rt2"},
        {"magellan_route", test::fixturePath("text/route-order.rte"), "", "rte"},
        {"magellan_waypoints", test::fixturePath("text/waypoints.upt"), "", "upt"},
        {"magellan_written", folder.file("made.magellan"), "", "upt"},
        {"navigon_after_a_header", test::fixturePath("text/fields.rte"), "", "rte"},
        {"navigon_written", folder.file("made.navigon"), "", "rte"},
        {"tomtom", test::fixturePath("text/mixed-lines.itn"), "", "itn"},
        {"tomtom_without_a_last_line_feed", folder.file("last.itn"), "", nullptr},  // as by its name: no line
        {"bcr_written", folder.file("made.bcr"), "", "bcr"},
        {"random_bytes", folder.file("random.bin"), "", nullptr},
        {"a_tomtom_line_cut", folder.file("cut.itn"), "", nullptr},
        {"bars_without_numbers", folder.file("words.txt"), "", nullptr},
        {"csv_has_no_marks", test::fixturePath("text/header-quotes.csv"), "", nullptr},
        {"destinator_has_no_marks", test::fixturePath("binary/gpsbabel-route.dat"), "", nullptr},
        // --from reads anything as that format.
        {"csv_named", test::fixturePath("text/header-quotes.csv"), "csv", "csv"},
        {"destinator_named", test::fixturePath("binary/gpsbabel-route.dat"), "destinator", "dat"},
        {"tomtom_cut_named", folder.file("cut.itn"), "tomtom", "itn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> arguments = {"-", "csv"};
        if (!c.fromKey.empty()) arguments.insert(arguments.begin(), {"--from", c.fromKey});
        const test::ProcessResult piped = runMirovanOnPipe(c.sample, arguments);
        if (!c.extension) {
            EXPECT_EQ(piped.status, 1);
            EXPECT_EQ(piped.out, "");
            EXPECT_NE(piped.errors.find("give --from KEY to read it as the format KEY"), std::string::npos) << piped.errors;
            continue;
        }
        const std::string named = folder.file(std::string("sample.") + c.extension);
        std::filesystem::copy_file(c.sample, named, std::filesystem::copy_options::overwrite_existing);
        const test::ProcessResult byName = runMirovan({"--output", "-", named, "csv"});
        ASSERT_EQ(byName.status, 0) << byName.errors;
        EXPECT_EQ(piped.status, 0) << piped.errors;
        EXPECT_FALSE(piped.out.empty());
        EXPECT_EQ(piped.out, byName.out);
    }
}

// A text without marks is refused on its first bytes: standard input is not spooled whole (a
// writer that never closes the pipe would otherwise hold the batch forever), while --from waits
// for the end of its input.
TEST(Batch, StandardInputWithoutMarksIsRefusedOnItsFirstBytes) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ASSERT_GE(::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20), 1 << 17);
    std::mt19937 noise(7);
    std::string random(size_t(1) << 17, '\0');  // twice the span the marks are looked for in
    for (char& byte : random) byte = static_cast<char>(noise());
    ASSERT_EQ(::write(ends[1], random.data(), random.size()), ssize_t(random.size()));
    BatchRequest request;
    request.pattern = "-";
    request.target = "csv";
    request.output = "-";
    request.inputDescriptor = ends[0];
    std::ostringstream errors;
    EXPECT_EQ(runBatch(request, errors), batchSomeFailed);  // the write end is still open
    EXPECT_NE(errors.str().find("give --from KEY"), std::string::npos) << errors.str();
    ::close(ends[0]);
    ::close(ends[1]);
}

}  // namespace mirovan

// How the command line hands the window over to the window program: found beside the real
// executable (not on PATH, not in the working folder), given the arguments as they came, and
// a clear message with exit status 2 when it is missing or when there is no display.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace mirovan {
namespace {

namespace fs = std::filesystem;

// The variables Qt could show a window with, all emptied.
const std::vector<std::string> noDisplay{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};

// A copy of mirovan in a folder of its own, so that what lies beside it is the test's choice.
std::string copyOfMirovan(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path copy = folder / "mirovan";
    fs::copy_file(MIROVAN_EXECUTABLE, copy);
    fs::permissions(copy, fs::perms::owner_all);
    return copy.string();
}

// A stand-in window program that prints its name and arguments, one a line, after `mark`.
void writeWindowStandIn(const fs::path& path, const std::string& mark) {
    test::writeBytes(path.string(), "#!/bin/sh\nprintf '%s\\n' " + mark + " \"$0\" \"$@\"\n");
    fs::permissions(path, fs::perms::owner_all);
}

TEST(WindowLaunch, RunsTheWindowProgramBesideTheRealExecutableWithTheSameArguments) {
    test::TemporaryFolder scratch;
    const std::string mirovan = copyOfMirovan(scratch.path() / "installed");
    writeWindowStandIn(scratch.path() / "installed" / "mirovan-window", "beside");
    // Decoys where a PATH look-up or the working folder would find another program.
    fs::create_directories(scratch.path() / "elsewhere");
    writeWindowStandIn(scratch.path() / "elsewhere" / "mirovan-window", "decoy");
    fs::create_symlink(mirovan, scratch.path() / "elsewhere" / "mirovan");
    const std::string started = (scratch.path() / "installed" / "mirovan-window").string();

    const std::vector<std::vector<std::string>> argumentLists{
        {}, {"route.itn"}, {"LANG_FRENCH", " My Route.gpx "}, {"\"quoted.itn\""}};
    for (const std::vector<std::string>& arguments : argumentLists) {
        const test::ProcessResult run =
            test::runProgram(scratch.file("elsewhere/mirovan"), arguments,
                             {"PATH=" + scratch.file("elsewhere")}, scratch.file("elsewhere"));
        std::string expected = "beside\n" + started + "\n";
        for (const std::string& argument : arguments) expected += argument + "\n";
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.out, expected) << "arguments: " << arguments.size();
    }
}

TEST(WindowLaunch, SaysHowToConvertWhenTheWindowCannotBeShown) {
    test::TemporaryFolder scratch;
    const std::string alone = copyOfMirovan(scratch.path() / "alone");
    struct Case {
        const char* name;
        std::string program;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        const char* expected;
    };
    const Case cases[] = {
        {"window program missing", alone, {}, {"LANG=C"}, "is not installed; to convert without a window: mirovan PATTERN EXT"},
        {"missing, in French", alone, {"LANG_FRENCH", "route.itn"}, {}, "n'est pas installé ; pour convertir sans fenêtre"},
        {"no display, through mirovan", MIROVAN_EXECUTABLE, {}, {"LANG=C"}, "no display to show the window on"},
        {"no display, window program", MIROVAN_WINDOW_EXECUTABLE, {"route.itn"}, {"LANG=C"}, "mirovan PATTERN EXT"},
        {"no display, French locale", MIROVAN_WINDOW_EXECUTABLE, {}, {"LC_ALL=fr_FR.UTF-8"}, "aucun écran où montrer la fenêtre"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> environment = noDisplay;
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        const test::ProcessResult run = test::runProgram(c.program, c.arguments, environment);
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_EQ(run.errors.rfind("mirovan: ", 0), 0u) << c.name << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.expected), std::string::npos) << c.name << ": " << run.errors;
        EXPECT_EQ(run.out, "") << c.name;
    }
}

}  // namespace
}  // namespace mirovan

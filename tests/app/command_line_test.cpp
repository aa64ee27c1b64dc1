#include "app/batch.h"
#include "app/command_line.h"
#include "app/language.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>

#include "core/texts.h"
#include "support/test_support.h"

namespace mirovan {
namespace {

struct SplitCase {
    const char* label;
    const char* commandLine;
    std::vector<std::string> arguments;
};

class CommandLineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, FollowsTheQuotingRules) {
    std::vector<std::string> arguments{"left over"};
    EXPECT_EQ(parseCommandLine(GetParam().commandLine, arguments), int32_t(GetParam().arguments.size()));
    EXPECT_EQ(arguments, GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineSplit,
    ::testing::Values(SplitCase{"ProgramAlone", "mirovan.exe", {}},
                      SplitCase{"BlanksAround", "  mirovan.exe   a.itn  ", {"a.itn"}},
                      SplitCase{"QuotedProgram", "\"C:\\Program Files\\mirovan.exe\" LANG_FRENCH x.gpx", {"LANG_FRENCH", "x.gpx"}},
                      SplitCase{"QuotedArgument", "m \"C:\\My Routes\\*.gpx\" itn", {"C:\\My Routes\\*.gpx", "itn"}},
                      SplitCase{"TabInside", "m a\tb c", {"a\tb", "c"}},  // a tab does not end an argument
                      SplitCase{"EmptyQuoted", "m \"\" b", {"b"}},        // an empty quoted argument is dropped
                      SplitCase{"InnerQuotes", "m ab\"cd\"ef g", {"ab\"cd\"ef", "g"}},  // inner quotes stay
                      SplitCase{"OpenQuote", "m \"open quote to the end", {"open quote to the end"}},
                      SplitCase{"UnclosedProgram", "\"unclosed program name", {}}),
    test::caseLabel);

TEST(CommandLine, ArgvIsTrimmedOfBlanksAndQuotes) {
    const char* argv[] = {"mirovan", " \"a b\" ", "", "\"\"", "itn"};
    EXPECT_EQ(argumentsFromArgv(5, argv), (std::vector<std::string>{"a b", "itn"}));
}

// The locale variables start unset and come back as they were, whatever a test sets.
class LanguageChoice : public ::testing::Test {
protected:
    void TearDown() override { setLanguage(Language::English); }
    test::ScopedEnvironment lcAll{"LC_ALL", nullptr}, lcMessages{"LC_MESSAGES", nullptr}, lang{"LANG", nullptr};
};

TEST_F(LanguageChoice, NamesAreMatchedExactlyElseEnglish) {
    setenv("LANG", "fr_FR.UTF-8", 1);
    chooseLanguage("LANG_FRENCH");
    EXPECT_EQ(currentLanguage(), Language::French);
    for (const char* name : {"LANG_ENGLISH", "LANG_french", "LANG_GERMAN"}) {
        chooseLanguage(name);
        EXPECT_EQ(currentLanguage(), Language::English) << name;
    }
}

TEST_F(LanguageChoice, WithoutANameTheLocaleDecides) {
    struct Case {
        const char* variable;
        const char* value;
        Language expected;
    };
    const Case cases[] = {{"LANG", "fr_FR.UTF-8", Language::French}, {"LANG", "fr", Language::French},
                          {"LC_MESSAGES", "fr_CA@euro", Language::French}, {"LANG", "de_DE.UTF-8", Language::English},
                          {"LANG", "fry_NL", Language::English}, {"LC_ALL", "", Language::English}};
    for (const Case& c : cases) {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
        setenv(c.variable, c.value, 1);
        chooseLanguage(nullptr);
        EXPECT_EQ(currentLanguage(), c.expected) << c.variable << "=" << c.value;
    }
    setenv("LC_ALL", "en_GB.UTF-8", 1);  // the first non-empty one wins
    setenv("LANG", "fr_FR.UTF-8", 1);
    chooseLanguage(nullptr);
    EXPECT_EQ(currentLanguage(), Language::English);
}

TEST_F(LanguageChoice, OnlyALeadingLangArgumentIsTaken) {
    std::vector<std::string> arguments{"LANG_FRENCH", "a.itn"};
    chooseLanguageFromArguments(arguments);
    EXPECT_EQ(currentLanguage(), Language::French);
    EXPECT_EQ(arguments, std::vector<std::string>{"a.itn"});
    arguments = {"*.itn", "LANG_FRENCH"};
    chooseLanguageFromArguments(arguments);
    EXPECT_EQ(currentLanguage(), Language::English);
    EXPECT_EQ(arguments.size(), 2u);
}

TEST(CommandLine, SimplifyValuesAreCheckedWhole) {
    const std::pair<const char*, int32_t> budgets[] = {{"2", 2}, {"255", 255}, {"1", 0}, {"0", 0}, {"-5", 0}, {"+5", 0},
                                                        {"48x", 0}, {" 48", 0}, {"", 0}, {"99999999999", 0}};
    for (const auto& [typed, expected] : budgets) {
        int32_t budget = 0;
        EXPECT_EQ(readWaypointBudget(typed, budget), expected != 0) << typed;
        EXPECT_EQ(budget, expected) << typed;
    }
    const std::pair<const char*, int32_t> parts[] = {{"1", 1}, {"12", 12}, {"0", 0}, {"-1", 0}, {"2nd", 0}, {"", 0}};
    for (const auto& [typed, expected] : parts) {
        int32_t part = 0;
        EXPECT_EQ(readPartNumber(typed, part), expected != 0) << typed;
        EXPECT_EQ(part, expected) << typed;
    }
    const std::pair<const char*, double> tolerances[] = {{"12.5", 12.5}, {"1e3", 1000}, {"0.001", 0.001}, {"0", 0},
                                                         {"-1", 0},      {"inf", 0},    {"nan", 0},      {"12,5", 0},
                                                         {"5m", 0},      {"", 0}};
    for (const auto& [typed, expected] : tolerances) {
        double metres = 0;
        EXPECT_EQ(readTolerance(typed, metres), expected != 0) << typed;
        EXPECT_EQ(metres, expected) << typed;
    }
}

TEST(CommandLine, ItAsksForTheWindowOnlyWithoutBatchArguments) {
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{}, -1}, {{"LANG_FRENCH"}, -1}, {{"route.itn"}, -1},  // the window, with or without a file
        {{"--force"}, 2}, {{"--max-waypoints", "48", "route.itn"}, 2}};  // batch options but no extension
    for (const auto& [arguments, status] : cases) {
        std::ostringstream out, errors;
        EXPECT_EQ(runCommandLine(arguments, out, errors), status) << testing::PrintToString(arguments);
        EXPECT_EQ(errors.str().empty(), status == -1) << errors.str();
    }
    setLanguage(Language::English);
}

TEST(Wildcards, MatchWithoutRegardToCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {{"*.itn", "Route.ITN", true}, {"*.itn", "route.itn.bak", false}, {"r?ute.*", "ROUTE.gpx", true},
                          {"*", "anything", true},      {"a*b*c", "aXbYc", true},         {"a*b*c", "aXbY", false},
                          {"exact.gpx", "exact.gpx", true}, {"?", "", false},             {"**.x", ".x", true},
                          // A star or question mark in a name is an ordinary byte of the name.
                          {"*.itn", "*x.itn", true},  {"*b", "*ab", true},              {"a*", "a*", true}};
    for (const Case& c : cases) EXPECT_EQ(wildcardMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(Wildcards, MatchingPathsAreSortedByName) {
    test::TemporaryFolder folder;
    for (const char* name : {"c.itn", "A.ITN", "b.itn", "d.gpx"}) test::writeBytes(folder.file(name), "x");
    std::vector<std::string> expected{folder.file("A.ITN"), folder.file("b.itn"), folder.file("c.itn")};
    EXPECT_EQ(matchingPaths(folder.file("*.itn")), expected);
    EXPECT_TRUE(matchingPaths(folder.file("none/*.itn")).empty());
}

}  // namespace
}  // namespace mirovan

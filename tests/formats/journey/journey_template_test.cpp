/*
 * Checks where the template setting is kept, how it is stored, read and cleared in an INI file,
 * and which template kinds the table offers. The location depends on environment variables, which
 * the tests set for the length of a scope, so the machine's real settings stay out of the way.
 * Several checks compare the whole file, which fixes the line endings and the spelling of
 * untouched lines too.
 */
#include "formats/journey/journey_template.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/texts.h"
#include "formats/journey/journey_test_support.h"

namespace mirovan {
namespace {

TEST(TemplateSetting, LivesInTheConfigurationFolder) {
    // Null removes the variable. It must stay unset during both inner blocks, since it would
    // decide the location by itself.
    test::ScopedEnvironment own("MIROVAN_CONFIG_DIR", nullptr);
    {
        test::ScopedEnvironment system("XDG_CONFIG_DIRS", nullptr);
        EXPECT_EQ(templateSettingsPath(), "/etc/xdg/mirovan/settings.ini");
    }
    {
        // The first absolute entry wins: the relative one and the empty one between the two colons
        // are passed over, and /etc/xdg is not reached.
        test::ScopedEnvironment system("XDG_CONFIG_DIRS", "relative/ignored::/opt/config:/etc/xdg");
        EXPECT_EQ(templateSettingsPath(), "/opt/config/mirovan/settings.ini");
    }
    test::ScopedEnvironment chosen("MIROVAN_CONFIG_DIR", "/srv/mirovan-config");
    EXPECT_EQ(templateSettingsPath(), "/srv/mirovan-config/mirovan/settings.ini");
}

TEST(TemplateSetting, StoresReadsAndClearsTheTemplatePath) {
    test::SettingsFolder settings;
    EXPECT_EQ(readTemplateSetting(), std::nullopt);
    // With no file there is nothing to clear, which counts as success.
    EXPECT_TRUE(clearTemplateSetting());
    EXPECT_FALSE(std::filesystem::exists(templateSettingsPath()));  // clearing creates nothing

    // Longer than the 199 characters an initialisation value is usually cut to.
    const std::string path = "/home/user/Documents/Mod\xC3\xA8les de trajets/" + std::string(200, 'x') + ".axt";
    // The accented letter is stored as its two UTF-8 bytes, unconverted, as the comparison of the
    // file shows.
    ASSERT_TRUE(storeTemplateSetting(path));
    EXPECT_EQ(readTemplateSetting(), path);
    EXPECT_EQ(test::readBytes(templateSettingsPath()), "[Software\\Mirovan]\r\nTemplate=" + path + "\r\n");

    ASSERT_TRUE(storeTemplateSetting("/other.ptt"));
    EXPECT_EQ(readTemplateSetting(), "/other.ptt");
    ASSERT_TRUE(clearTemplateSetting());
    EXPECT_EQ(readTemplateSetting(), std::nullopt);
    // Clearing removes the Template line but leaves the section heading.
    EXPECT_EQ(test::readBytes(templateSettingsPath()), "[Software\\Mirovan]\r\n");
}

TEST(TemplateSetting, KeepsOtherSettingsAndReadsAnEmptyValueAsNone) {
    test::SettingsFolder settings;
    std::filesystem::create_directories(settings.folder().path() / "mirovan");
    // Section and key are found whatever their case. Storing then fills in the existing line,
    // keeping its spelling, instead of adding a second one.
    test::writeBytes(templateSettingsPath(), "[Other]\r\nkey=value\r\n[software\\mirovan]\r\ntemplate=\r\n");
    EXPECT_EQ(readTemplateSetting(), std::nullopt);
    ASSERT_TRUE(storeTemplateSetting("/t.stt"));
    EXPECT_EQ(test::readBytes(templateSettingsPath()), "[Other]\r\nkey=value\r\n[software\\mirovan]\r\ntemplate=/t.stt\r\n");
}

TEST(TemplateSetting, RefusesPathsThatWouldNotReadBackTheSame) {
    test::SettingsFolder settings;
    ASSERT_TRUE(storeTemplateSetting("/kept.axt"));
    // A line break would end the value early, and blanks or tabs at either end would be lost in
    // reading. Such a path is refused before anything is written, so the earlier setting survives.
    for (const char* path : {"/a\nb.axt", "/a\rb.axt", " /lead.axt", "/trail.axt ", "/tab.axt\t"}) {
        EXPECT_FALSE(storeTemplateSetting(path)) << path;
        EXPECT_EQ(readTemplateSetting(), "/kept.axt");
    }
}

TEST(TemplateSetting, FailsQuietlyWhereTheFileCannotBeWritten) {
    test::TemporaryFolder folder;
    test::writeBytes(folder.file("plain-file"), "x");
    // The configured folder is really a plain file, so no subfolder can be created in it. Storing
    // fails, while reading finds no setting and clearing has nothing to do.
    test::ScopedEnvironment chosen("MIROVAN_CONFIG_DIR", folder.file("plain-file").c_str());
    EXPECT_FALSE(storeTemplateSetting("/t.axt"));
    EXPECT_EQ(readTemplateSetting(), std::nullopt);
    EXPECT_TRUE(clearTemplateSetting());
}

TEST(TemplateTable, ListsTheThreeTemplateKindsWithTheirTexts) {
    const auto table = templateTable();
    ASSERT_EQ(table.size(), 3u);
    const struct {
        const char* extension;
        const char* format;
        const char* filter;
        const char* label;
    } expected[] = {
        {"axt", "AutoRoute (*.axe)|*.axe|", "AutoRoute Templates (*.axt)|*.axt|", "Autoroute"},
        {"ptt", "MapPoint (*.ptm)|*.ptm|", "MapPoint Templates (*.ptt)|*.ptt|", "MapPoint"},
        {"stt", "Streets & Trips (*.est)|*.est|", "Streets & Trips Templates (*.stt)|*.stt|", "Streets && Trips"},
    };
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_STREQ(table[i].extension, expected[i].extension);
        EXPECT_STREQ(text(table[i].formatTextId, Language::English), expected[i].format);
        EXPECT_STREQ(text(table[i].filterTextId, Language::English), expected[i].filter);
        EXPECT_STREQ(table[i].label, expected[i].label);
    }
    // The second argument makes the search ignore case. Comparing addresses shows that the result
    // points into the table itself, not to a copy.
    EXPECT_EQ(findTemplateEntry("PTT", true), &table[1]);
    EXPECT_EQ(findTemplateEntry("PTT", false), nullptr);
    EXPECT_EQ(findTemplateEntry("stt", false), &table[2]);
    EXPECT_EQ(findTemplateEntry("axe", true), nullptr);
}

}  // namespace
}  // namespace mirovan

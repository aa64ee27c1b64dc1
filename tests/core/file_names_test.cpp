#include "core/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace mirovan {
namespace {

TEST(FileNames, SplitPathsAtEitherSeparator) {
    struct Case {
        const char* path;
        const char* title;
        const char* folder;
        const char* extension;
    };
    const Case cases[] = {
        {"C:\\Routes\\Paris.Nice.itn", "Paris.Nice", "C:\\Routes\\", "itn"},
        {"Trip.gpx", "Trip", "", "gpx"},
        {"/home/u/maps/a.ITN", "a", "/home/u/maps/", "ITN"},
        {"C:\\my.dir\\route", "", "C:\\my.dir\\", "dir\\route"},
        {"maps.old/route", "", "maps.old/", "old/route"},
        {"mixed\\folder/b.rte", "b", "mixed\\folder/", "rte"},
        {"noextension", "", "", "noextension"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileTitle(c.path), c.title) << c.path;
        EXPECT_EQ(folderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(extensionOf(c.path), c.extension) << c.path;
    }
    EXPECT_EQ(changeExtension("C:\\Routes\\a.gpx", "itn"), "C:\\Routes\\a.itn");
    EXPECT_EQ(changeExtension("/x/a.b.gpx", "kml"), "/x/a.b.kml");
}

TEST(FileNames, TitlesBecomeUtf8RouteNames) {
    EXPECT_EQ(routeNameFromPath("/routes/Cr\xC3\xAAte \xE2\x82\xAC.gpx"), "Cr\xC3\xAAte \xE2\x82\xAC");
    EXPECT_EQ(routeNameFromPath("/routes/\xE4\xB8\xAD.gpx"), "\xE4\xB8\xAD");  // outside 1252, kept
    EXPECT_EQ(routeNameFromPath("/routes/a\xE9.gpx"), "a\xEF\xBF\xBD");    // a path byte that is no UTF-8
    EXPECT_EQ(toWide("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), (std::u16string{0x00E9, 0x20AC, 0xD83D, 0xDE00}));
}

}  // namespace
}  // namespace mirovan

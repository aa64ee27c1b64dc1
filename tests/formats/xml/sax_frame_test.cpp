// The reading frame shared by the XML readers: faults, names, encodings and the documents it
// refuses to expand or fetch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/file_frame.h"
#include "core/format_registry.h"
#include "core/texts.h"
#include "formats/xml/gpx.h"
#include "formats/xml/kml.h"
#include "formats/xml/rdn.h"
#include "formats/xml/sax_frame.h"
#include "formats/xml/xml_test_helpers.h"
#include "support/test_support.h"

namespace mirovan::test {
namespace {

struct ReaderCase {
    const char* label;
    const char* extension;
    test::RowReader reader;
    const char* twoPointsThenBroken;  // a fault after two complete points
    const char* foreignVocabulary;    // well-formed, nothing the format knows
};

const ReaderCase readerCases[] = {
    {"gpx", "gpx", test::RowReader{"gpx"}, "<gpx><rte><rtept lat='1' lon='2'/><rtept lat='3' lon='4'/>&bad;</rte></gpx>",
     "<osm><node lat='1' lon='2'/></osm>"},
    {"kml", "kml", test::RowReader{"kml"},
     "<kml><Placemark><Point><coordinates>2,1</coordinates></Point></Placemark>"
     "<Placemark><Point><coordinates>4,3</coordinates></Point></Placemark>&bad;</kml>",
     "<kml><Document><name>only a name</name></Document></kml>"},
    {"rdn", "rdn", test::RowReader{"rdn"}, "<RANDONNEE><ETAPE><POSITION>1,2</POSITION></ETAPE><ETAPE><POSITION>3,4</POSITION></ETAPE>&bad;",
     "<RANDONNEE><INFORMATIONS><NB_ETAPES>0</NB_ETAPES></INFORMATIONS></RANDONNEE>"},
};

class XmlReaderFrameTest : public testing::TestWithParam<ReaderCase> {
protected:
    std::string write(const std::string& title, std::string_view bytes) {
        std::string path = folder.file(title + "." + GetParam().extension);
        writeBytes(path, bytes);
        return path;
    }
    TemporaryFolder folder;
};

TEST_P(XmlReaderFrameTest, AFaultFailsTheReadWithItsPlaceAndKeepsThePointsBeforeIt) {
    Itinerary itinerary;
    takeFailureReason();
    EXPECT_NE(GetParam().reader(write("Broken", GetParam().twoPointsThenBroken), itinerary), 0);
    ASSERT_EQ(itinerary.count(), 2);
    EXPECT_EQ(itinerary.latitudeAt(1), 3.0f);
    EXPECT_THAT(takeFailureReason(), testing::MatchesRegex("line 1, column [0-9]+: undefined entity"));
}

TEST_P(XmlReaderFrameTest, AForeignDocumentIsAcceptedWithoutPointsOrName) {
    Itinerary itinerary;
    EXPECT_EQ(GetParam().reader(write("Foreign", GetParam().foreignVocabulary), itinerary), 0);
    EXPECT_EQ(itinerary.count(), 0);
    EXPECT_EQ(itinerary.getName(), nullptr);
}

TEST_P(XmlReaderFrameTest, ANamePresentBeforeTheReadStays) {
    Itinerary itinerary;
    itinerary.setName("Mine");
    GetParam().reader(write("Title", GetParam().twoPointsThenBroken), itinerary);
    EXPECT_STREQ(itinerary.getName(), "Mine");
}

TEST_P(XmlReaderFrameTest, MissingAndEmptyFilesAreRefused) {
    Itinerary itinerary;
    EXPECT_NE(GetParam().reader(folder.file("absent.xml"), itinerary), 0);
    EXPECT_NE(GetParam().reader(write("empty", ""), itinerary), 0);
    EXPECT_EQ(itinerary.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Readers, XmlReaderFrameTest, testing::ValuesIn(readerCases), caseLabel);

std::string utf16LittleEndian(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes.push_back(char(unit & 0xFF));
        bytes.push_back(char(unit >> 8));
    }
    return bytes;
}

struct EncodingCase {
    const char* label;
    std::string document;  // a KML Placemark at 2,1 whose name is read
    const char* name;      // the comment in Windows-1252, or null when the read fails
    const char* reason;    // the start of the failure reason's text after the place
};

std::string placemarkNamed(std::string_view declaration, std::string_view name) {
    return std::string(declaration) + "<kml><Placemark><name>" + std::string(name) +
           "</name><Point><coordinates>2,1</coordinates></Point></Placemark></kml>";
}

std::string declaring(std::string_view encoding) {
    return "<?xml version='1.0' encoding='" + std::string(encoding) + "'?>";
}

const EncodingCase encodingCases[] = {
    {"Utf8", placemarkNamed("", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"), "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", nullptr},
    // Characters that Windows-1252 cannot hold: Greek omega, a character beyond the BMP.
    {"Utf8OutsideCp1252", placemarkNamed("", "\xCE\xA9 \xF0\x9F\x98\x80"), "\xCE\xA9 \xF0\x9F\x98\x80", nullptr},
    {"Utf16", utf16LittleEndian(u"<kml><Placemark><name>\u00E9\u20AC\u03A9</name><Point><coordinates>2,1"
                                u"</coordinates></Point></Placemark></kml>"),
     "\xC3\xA9\xE2\x82\xAC\xCE\xA9", nullptr},
    // ISO-8859-1 reads 0x80 as a control, U+0080; so do its aliases.
    {"Latin1", placemarkNamed(declaring("ISO-8859-1"), "\xE9\x80"), "\xC3\xA9\xC2\x80", nullptr},
    {"Latin1Alias", placemarkNamed(declaring("latin1"), "\xE9\x80"), "\xC3\xA9\xC2\x80", nullptr},
    {"Latin1HyphenAlias", placemarkNamed(declaring("Latin-1"), "\xE9\xA4"), "\xC3\xA9\xC2\xA4", nullptr},
    // ISO-8859-15: 0xA4 is the euro sign, 0xBD oe, 0xA6 S caron.
    {"Latin9", placemarkNamed(declaring("ISO-8859-15"), "\xA4\xBD\xA6\xE9"), "\xE2\x82\xAC\xC5\x93\xC5\xA0\xC3\xA9", nullptr},
    // 1252's undefined 0x81 is the C1 control of the same value.
    {"Windows1252", placemarkNamed(declaring("Windows-1252"), "\xE9\x80\x9C\x81"), "\xC3\xA9\xE2\x82\xAC\xC5\x93\xC2\x81",
     nullptr},
    {"Cp1252Alias", placemarkNamed(declaring("cp1252"), "\x80\x9C"), "\xE2\x82\xAC\xC5\x93", nullptr},
    {"Windows1252Alias", placemarkNamed(declaring("windows1252"), "\x80\x9C"), "\xE2\x82\xAC\xC5\x93", nullptr},
    {"UnknownEncoding", placemarkNamed(declaring("KOI8-R"), "x"), nullptr, "the encoding KOI8-R cannot be read"},
    {"MalformedUtf8", placemarkNamed("", "\xE9t\xE9"), nullptr, "not well-formed"},
};

class XmlEncodingTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(XmlEncodingTest, TextArrivesInUtf8OrTheReadSaysWhyNot) {
    Itinerary itinerary;
    takeFailureReason();
    int32_t result = parseAs("kml", GetParam().document, itinerary);
    if (!GetParam().name) {
        EXPECT_NE(result, 0);
        EXPECT_THAT(takeFailureReason(),
                    testing::MatchesRegex(std::string("line 1, column [0-9]+: ") + GetParam().reason + ".*"));
        return;
    }
    EXPECT_EQ(result, 0);
    ASSERT_EQ(itinerary.count(), 1);
    EXPECT_STREQ(itinerary.commentAt(0), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Encodings, XmlEncodingTest, testing::ValuesIn(encodingCases),
                         caseLabel);

// The interface language for the scope of a test, restored even when an assertion fails.
class ScopedLanguage {
public:
    explicit ScopedLanguage(Language language) : previous_(currentLanguage()) { setLanguage(language); }
    ~ScopedLanguage() { setLanguage(previous_); }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

private:
    Language previous_;
};

TEST(XmlFrameTest, AFaultIsPlacedByLineAndColumnInTheInterfaceLanguage) {
    const std::string broken = "<gpx>\n<rte>\n  <rtept></rte>\n</gpx>\n";
    const struct {
        Language language;
        const char* reason;
    } cases[] = {
        {Language::English, "line 3, column 12: mismatched tag"},
        {Language::French, "ligne 3, colonne 12 : mismatched tag"},
    };
    for (const auto& each : cases) {
        ScopedLanguage language(each.language);
        Itinerary itinerary;
        takeFailureReason();
        EXPECT_NE(parseAs("gpx", broken, itinerary), 0);
        EXPECT_EQ(takeFailureReason(), each.reason);
    }
}

std::string deeplyNested(int depth) {
    std::string document = "<gpx>";
    for (int i = 0; i < depth; ++i) document += "<a>";
    document += "<wpt lat='1' lon='1'/>";
    for (int i = 0; i < depth; ++i) document += "</a>";
    return document + "</gpx>";
}

struct HostileCase {
    const char* label;
    std::string document;
    const char* reason;  // the failure reason's text after the place
};

const HostileCase hostileCases[] = {
    {"EntityAmplification",
     "<!DOCTYPE gpx [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
     "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>]>"
     "<gpx><wpt lat='1' lon='1'><name>&d;&d;&d;&d;</name></wpt></gpx>",
     "entity declarations are not read"},
    {"ExternalEntity",
     "<!DOCTYPE gpx [<!ENTITY secret SYSTEM 'file:///etc/hostname'>]>"
     "<gpx><wpt lat='1' lon='1'><name>&secret;</name></wpt></gpx>",
     "entity declarations are not read"},
    {"ParameterEntity",
     "<!DOCTYPE gpx [<!ENTITY % remote SYSTEM 'http://127.0.0.1:9/x.dtd'> %remote;]>"
     "<gpx><wpt lat='1' lon='1'/></gpx>",
     "entity declarations are not read"},
    {"DeepNesting", deeplyNested(100000), "elements nested deeper than 1024 levels"},
};

class XmlHostileTest : public testing::TestWithParam<HostileCase> {};

TEST_P(XmlHostileTest, EndsWithAnErrorThatSaysWhyAndNoPoint) {
    Itinerary itinerary;
    takeFailureReason();
    EXPECT_NE(parseAs("gpx", GetParam().document, itinerary), 0);
    EXPECT_EQ(itinerary.count(), 0);
    EXPECT_THAT(takeFailureReason(),
                testing::MatchesRegex(std::string("line 1, column [0-9]+: ") + GetParam().reason));
}

INSTANTIATE_TEST_SUITE_P(Documents, XmlHostileTest, testing::ValuesIn(hostileCases),
                         caseLabel);

TEST(XmlFrameTest, AnExternalDocumentTypeIsNeitherLoadedNorRefused) {
    Itinerary itinerary;
    EXPECT_EQ(parseAs("gpx",
                      "<!DOCTYPE gpx SYSTEM 'file:///nonexistent/gpx.dtd'>"
                      "<gpx><wpt lat='1' lon='2'><name>a&undeclared;b</name></wpt></gpx>",
                      itinerary),
              0);
    EXPECT_EQ(describeItinerary(itinerary), "name: ab\n2.000000 1.000000 4 [ab]\n");
}

TEST(XmlFrameTest, NestingWithinTheLimitIsRead) {
    Itinerary itinerary;
    EXPECT_EQ(parseAs("gpx", deeplyNested(maximumXmlDepth - 2), itinerary), 0);
    EXPECT_EQ(itinerary.count(), 1);
}

}  // namespace
}  // namespace mirovan::test

// The marks a text without a name must show, at their edges: heads cut short, spellings the
// field uses, and near misses that a reader taking any text would accept.
#include "formats/content_marks.h"

#include <gtest/gtest.h>

#include <string>

namespace mirovan {
namespace {

TEST(ContentMarks, AreFoundOnlyWhereTheFormatPutsThem) {
    const struct {
        const char* label;
        const char* key;
        std::string head;
        bool marked;
    } cases[] = {
        {"gpx_after_mark_declaration_comment", "gpx",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<!DOCTYPE gpx>\n<gpx version=\"1.1\">", true},
        {"gpx_with_a_prefix", "gpx", "<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\"/>", true},
        {"gpx_name_cut_by_the_head", "gpx", "<gpx", false},
        {"declaration_cut_by_the_head", "gpx", "<?xml version=\"1.0\"", false},
        {"another_root", "gpx", "<gpxx/>", false},
        {"gpx_is_not_kml", "kml", "<gpx>", false},
        {"text_before_the_root", "kml", "x<kml>", false},
        {"tcx_root", "tcx", "<TrainingCenterDatabase xmlns=\"x\">", true},
        {"fit_header", "fit", std::string("\x0e\x10\x00\x00\x00\x00\x00\x00.FIT\x00\x00", 14), true},
        {"fit_header_of_a_wrong_size", "fit", std::string("\x0d\x10\x00\x00\x00\x00\x00\x00.FIT\x00\x00", 14), false},
        {"fit_cut", "fit", std::string("\x0e\x10\x00\x00\x00\x00\x00\x00.FI", 11), false},
        {"zip", "kmz", std::string("PK\x03\x04", 4), true},
        {"empty_zip", "kmz", std::string("PK\x05\x06", 4), false},
        {"geojson", "geojson", " \n{\"type\": \"FeatureCollection\"", true},
        {"json_without_a_type", "geojson", "{\"name\": 1}", false},
        {"tomtom_line", "tomtom", "+235000|+4885660|Paris|4|\r\n", true},
        {"tomtom_latitude_beyond_the_pole", "tomtom", "+235000|+9100000|Paris|4|\n", false},
        {"tomtom_five_fields", "tomtom", "+235000|+4885660|Paris|4|x|\n", false},
        {"tomtom_kind_not_a_number", "tomtom", "+235000|+4885660|Paris|x|\n", false},
        {"tomtom_line_without_its_feed", "tomtom", "+235000|+4885660|Paris|4|", false},
        {"tomtom_good_line_after_a_bad_one", "tomtom", "junk\n+235000|+4885660|Paris|4|\n", true},
        {"navigon_line", "navigon", "-|-|16|-|-|Paris|-|-|-|-|-|2.35000|48.85660|-|-|\r\n", true},
        {"navigon_position_not_a_number", "navigon", "-|-|16|-|-|Paris|-|-|-|-|-|east|48.85660|-|-|\n", false},
        {"navigon_too_few_fields", "navigon", "-|-|16|-|-|Paris|-|-|-|-|-|2.35000|\n", false},
        {"pcx5", "pcx5", "H  SOFTWARE NAME & VERSION\r\n", true},
        {"ozi_header_after_a_line", "ozi", "junk\nOziExplorer Route File Version 1.0\r\n", true},
        {"magellan_sentence", "magellan-upt", "$PMGNWPL,4851.498,N,00217.670,E,0000000,M,EIFFEL,,a*60\r\n", true},
        {"magellan_word_inside_a_line", "magellan-upt", "x $PMGNWPL,\n", false},
        {"bcr_section", "bcr", "[Client]\r\nREQUEST=x\r\n", true},
        {"csv_has_none", "csv", "2.35,48.85,\"Paris\"\n", false},
        {"empty", "gpx", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(hasContentMarks(c.key, c.head), c.marked) << c.label;
}

}  // namespace
}  // namespace mirovan

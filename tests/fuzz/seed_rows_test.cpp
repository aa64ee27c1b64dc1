// The fuzz seeds are named after the format they hold, and their first byte picks the row of
// the format table that parses them (its remainder by the row count). A row added before
// theirs moves them onto another format's parse without any test failing: this one does.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "core/format_registry.h"
#include "support/test_support.h"

namespace mirovan::test {
namespace {

// The rows each seed family may pick: a family is the file name before its first '-'.
const std::map<std::string, std::set<std::string>> rowsOfFamily = {
    {"bcr", {"bcr"}},
    {"csv", {"csv"}},
    {"destinator", {"destinator"}},
    {"fit", {"fit"}},
    {"geojson", {"geojson", "geojson-json"}},
    {"gpx", {"gpx"}},
    {"gpx11", {"gpx"}},  // GPX 1.1 is read by the GPX row
    {"itn", {"tomtom"}},
    {"journey", {"autoroute", "autoroute-gb", "mappoint", "streets-trips"}},
    {"kml", {"kml"}},
    {"kmz", {"kmz"}},
    {"magellan", {"magellan-rte", "magellan-upt"}},
    {"mapsource", {"mapsource", "mapsource-mps"}},
    {"navigon", {"navigon"}},
    {"ozi", {"ozi"}},
    {"ozice", {"ozice"}},
    {"pcx5", {"pcx5"}},
    {"rdn", {"rdn"}},
    {"tcx", {"tcx"}},
};

TEST(FuzzSeeds, EachSeedPicksARowOfItsOwnFormat) {
    const auto table = formatTable();
    size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(MIROVAN_FUZZ_CORPUS_DIR)) {
        const std::string name = entry.path().filename().string();
        const std::string family = name.substr(0, name.find('-'));
        const auto rows = rowsOfFamily.find(family);
        ASSERT_NE(rows, rowsOfFamily.end()) << name << ": no format family named " << family;
        const std::string bytes = readBytes(entry.path().string());
        ASSERT_FALSE(bytes.empty()) << name;
        const size_t row = static_cast<unsigned char>(bytes[0]) % table.size();
        EXPECT_TRUE(rows->second.count(table[row].key)) << name << " picks row " << row << " (" << table[row].key << ")";
        ++seeds;
    }
    EXPECT_GT(seeds, 0u) << "no seed in " << MIROVAN_FUZZ_CORPUS_DIR;
}

}  // namespace
}  // namespace mirovan::test

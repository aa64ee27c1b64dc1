// Heights from elevation tiles made here: a tilted plane (bilinear interpolation gives it back
// exactly anywhere) and a cone (exact at the grid's nodes and linear along its lines), voids,
// points on tile edges and corners, both resolutions, zipped tiles, GeoTIFF and VRT written
// with GDAL's own tools when they are installed, and the files that are no tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/itinerary.h"
#include "elevation/elevation_tiles.h"
#include "formats/archive/zip_archive.h"
#include "support/hgt_tiles.h"
#include "support/test_support.h"

namespace mirovan {
namespace {

using test::ProcessResult;
using test::TemporaryFolder;
using test::runProgram;

using test::Height;
using test::hgtBytes;
using test::plane;
using test::planeAt;
using test::planeAtPoint;

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The cone: 3000 m at the tile's centre node, 4 m lower a grid step away, rounded to the metre.
int coneAt(int row, int column) {
    return int(std::lround(std::max(0.0, 3000 - 4 * std::hypot(row - 600.0, column - 600.0))));
}

class ElevationTilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(folder.file("N45E006.hgt"), hgtBytes(1201, planeAt));
        writeFile(folder.file("s12w078.HGT"), hgtBytes(3601, planeAt));
        writeFile(folder.file("N46E006.hgt"), hgtBytes(1201, coneAt));
        writeFile(folder.file("N44E006.hgt"), hgtBytes(1201, [](int r, int c) { return r == 10 && c == 10 ? -32768 : planeAt(r, c); }));
        std::string listing;
        ASSERT_TRUE(tiles.open(folder.path().string(), problems, listing)) << listing;
        ASSERT_TRUE(problems.empty());
        ASSERT_EQ(tiles.tileCount(), 4u);
    }
    TemporaryFolder folder;
    ElevationTiles tiles;
    std::vector<TileProblem> problems;
};

TEST_F(ElevationTilesTest, ThePlaneComesBackAnywhereAtBothResolutions) {
    struct Case {
        int south, west, side;
        float longitude, latitude;
    } cases[] = {
        {45, 6, 1201, 6.5f, 45.5f},        {45, 6, 1201, 6.123456f, 45.987654f},
        {45, 6, 1201, 6.0f, 45.0f},        // the south-west corner
        {45, 6, 1201, 6.0004f, 45.9999f},  // inside the north-west cell
        {-12, -78, 3601, -77.5f, -11.5f},  {-12, -78, 3601, -77.000123f, -11.999877f},
        {-12, -78, 3601, -78.0f, -11.0f},  // the north-west corner
    };
    for (const Case& c : cases) {
        const std::optional<double> height = tiles.heightAt(c.longitude, c.latitude);
        ASSERT_TRUE(height) << c.longitude << ' ' << c.latitude;
        EXPECT_NEAR(*height, planeAtPoint(c.south, c.west, c.side, c.longitude, c.latitude), 1e-6) << c.longitude << ' ' << c.latitude;
    }
}

TEST_F(ElevationTilesTest, TheConeIsExactAtNodesAndLinearAlongGridLines) {
    for (const auto& [row, column] : std::vector<std::pair<int, int>>{{600, 600}, {600, 1000}, {0, 0}, {1200, 37}, {250, 900}}) {
        const float longitude = float(6 + column / 1200.0), latitude = float(47 - row / 1200.0);
        const std::optional<double> height = tiles.heightAt(longitude, latitude);
        ASSERT_TRUE(height);
        EXPECT_NEAR(*height, coneAt(row, column), 0.01) << row << ' ' << column;
        // Half way to the next node east: the mean of the two.
        const float between = float(6 + (column + 0.5) / 1200.0);
        if (column < 1200) {
            const std::optional<double> half = tiles.heightAt(between, latitude);
            ASSERT_TRUE(half);
            EXPECT_NEAR(*half, (coneAt(row, column) + coneAt(row, column + 1)) / 2.0, 0.01) << row << ' ' << column;
        }
    }
}

TEST_F(ElevationTilesTest, EdgesAndCornersFindTheTileThatHasThem) {
    // 46 N is the cone tile's south row (its own south edge) and the plane's north row: the
    // tile the point's degree names answers.
    EXPECT_NEAR(*tiles.heightAt(6.5f, 46.0f), coneAt(1200, 600), 0.01);
    // 47 N and 7 E name degrees without a tile: the neighbour whose edge they are answers.
    EXPECT_NEAR(*tiles.heightAt(6.5f, 47.0f), coneAt(0, 600), 0.01);
    EXPECT_NEAR(*tiles.heightAt(7.0f, 45.5f), planeAtPoint(45, 6, 1201, 7.0f, 45.5f), 1e-6);
    EXPECT_NEAR(*tiles.heightAt(7.0f, 47.0f), coneAt(0, 1200), 0.01);  // the north-east corner of all
    EXPECT_FALSE(tiles.heightAt(7.0001f, 45.5f));
    EXPECT_FALSE(tiles.heightAt(10.0f, 50.0f));
    EXPECT_FALSE(tiles.heightAt(std::nanf(""), 45.0f));
}

TEST_F(ElevationTilesTest, AVoidGivesNoHeightWhereItCounts) {
    auto at = [](int row, double column) { return std::pair{float(6 + column / 1200.0), float(45 - row / 1200.0)}; };
    const auto [voidLongitude, voidLatitude] = at(10, 10);
    EXPECT_FALSE(tiles.heightAt(voidLongitude, voidLatitude));
    const auto [cellLongitude, cellLatitude] = at(10, 10.5);  // between the void and its neighbour
    EXPECT_FALSE(tiles.heightAt(cellLongitude, cellLatitude));
    const auto [nearLongitude, nearLatitude] = at(10, 12);
    ASSERT_TRUE(tiles.heightAt(nearLongitude, nearLatitude));
    EXPECT_NEAR(*tiles.heightAt(nearLongitude, nearLatitude), planeAtPoint(44, 6, 1201, nearLongitude, nearLatitude), 1e-6);
}

TEST_F(ElevationTilesTest, FillKeepsOrReplacesTheFileHeightsAndCountsThePointsOutside) {
    auto at = [](float longitude, float latitude, std::optional<double> height = std::nullopt) {
        Waypoint w;
        w.longitude = longitude;
        w.latitude = latitude;
        w.height = height;
        return w;
    };
    auto route = [&](Itinerary& itinerary) {
        itinerary.clear();
        itinerary.append(at(6.5f, 45.5f, 5000.0));  // the file's height
        itinerary.append(at(6.25f, 45.75f));
        itinerary.append(at(10.0f, 50.0f));  // outside every tile
        itinerary.addSideWaypoint(at(6.75f, 45.25f));
    };
    Itinerary itinerary;
    route(itinerary);
    HeightFill fill = fillHeights(itinerary, tiles, false);
    EXPECT_EQ(fill.filled, 2);
    EXPECT_EQ(fill.outside, 1);
    EXPECT_EQ(itinerary.heightAt(0), 5000.0);
    EXPECT_NEAR(*itinerary.heightAt(1), planeAtPoint(45, 6, 1201, 6.25f, 45.75f), 0.001);  // kept as float
    EXPECT_FALSE(itinerary.heightAt(2));
    ASSERT_TRUE(itinerary.sideWaypointAt(0)->height);
    EXPECT_NEAR(*itinerary.sideWaypointAt(0)->height, planeAtPoint(45, 6, 1201, 6.75f, 45.25f), 1e-6);

    route(itinerary);
    fill = fillHeights(itinerary, tiles, true);
    EXPECT_EQ(fill.filled, 3);
    EXPECT_EQ(fill.outside, 1);
    EXPECT_NEAR(*itinerary.heightAt(0), planeAtPoint(45, 6, 1201, 6.5f, 45.5f), 0.001);
}

// A zip holding these members, built with the program's own zip layer.
std::string zipOf(std::vector<std::pair<std::string, std::string>> members) {
    std::vector<ZipMember> list;
    for (const auto& [name, bytes] : members) list.push_back({name, bytes, false});
    std::string archive;
    EXPECT_TRUE(buildZipArchive(list, 0, archive));
    return archive;
}

TEST(ElevationTileFiles, ZippedTilesAndTheFilesThatAreNoTiles) {
    TemporaryFolder folder;
    const std::string plane1201 = hgtBytes(1201, planeAt);
    writeFile(folder.file("N45E008.hgt.zip"), zipOf({{"N45E008.hgt", plane1201}}));
    writeFile(folder.file("srtm-n45e009.zip"), zipOf({{"readme.txt", "x"}, {"data/N45E009.hgt", plane1201}}));
    struct Bad {
        const char* name;
        std::string bytes;
        TextId reason;
    } bad[] = {
        {"N45E010.hgt", std::string(1000, '\0'), TextId::tileWrongSize},
        {"N45E011.hgt", std::string(), TextId::tileWrongSize},
        {"hello.hgt", plane1201, TextId::tileNameNotATile},
        {"N99E006.hgt", plane1201, TextId::tileNameNotATile},
        {"N45E012.hgt.zip", zipOf({{"readme.txt", "no tile here"}}), TextId::tileZipWithoutHgt},
        {"N45E013.hgt.zip", zipOf({{"N45E013.hgt", std::string(5000, '\1')}}), TextId::tileWrongSize},
        {"N45E014.hgt.zip", "PK\3\4 not a whole archive", TextId::tileZipDamaged},
        {"N45E008.hgt", plane1201, TextId::tileSameDegree},
        {"broken.tif", "II*\0 damaged", TextId::tileDamaged},
        {"remote.vrt", "<VRTDataset><SourceFilename>/vsicurl/https://example.org/a.tif</SourceFilename></VRTDataset>",
         TextId::tileMosaicReachesOut},
    };
    for (const Bad& b : bad) writeFile(folder.file(b.name), b.bytes);
    writeFile(folder.file("notes.txt"), "not looked at");
    ElevationTiles tiles;
    std::vector<TileProblem> problems;
    std::string listing;
    ASSERT_TRUE(tiles.open(folder.path().string(), problems, listing));
    // "N45E008.hgt" sorts before "N45E008.hgt.zip": the zip is the one skipped.
    for (const Bad& b : bad) {
        const std::string expected = std::string(b.name) == "N45E008.hgt" ? folder.file("N45E008.hgt.zip") : folder.file(b.name);
        const auto found = std::find_if(problems.begin(), problems.end(), [&](const TileProblem& p) { return p.path == expected; });
        ASSERT_NE(found, problems.end()) << b.name;
        EXPECT_EQ(found->reason, b.reason) << b.name << ": " << found->detail;
    }
    EXPECT_EQ(problems.size(), std::size(bad));
    EXPECT_EQ(tiles.tileCount(), 2u);  // N45E008.hgt and the zip named after no tile, by its entry
    EXPECT_NEAR(*tiles.heightAt(8.3f, 45.6f), planeAtPoint(45, 8, 1201, 8.3f, 45.6f), 1e-6);
    EXPECT_NEAR(*tiles.heightAt(9.3f, 45.6f), planeAtPoint(45, 9, 1201, 9.3f, 45.6f), 1e-6);

    std::string missing;
    EXPECT_FALSE(tiles.open(folder.file("no-such-folder"), problems, missing));
    EXPECT_FALSE(missing.empty());
}

TEST(ElevationTileFiles, TileNamesAndSizes) {
    struct Case {
        const char* name;
        bool tile;
        int south, west;
    } cases[] = {{"N45E006.hgt", true, 45, 6}, {"s01w180.HGT", true, -1, -180}, {"N89W001.hgt", true, 89, -1},
                 {"N90E000.hgt", false, 0, 0}, {"N45E180.hgt", false, 0, 0},  {"N45E06.hgt", false, 0, 0},
                 {"X45E006.hgt", false, 0, 0}, {"N4aE006.hgt", false, 0, 0},  {"N45E006.tif", false, 0, 0}};
    for (const Case& c : cases) {
        int south = 0, west = 0;
        EXPECT_EQ(hgtTileCorner(c.name, south, west), c.tile) << c.name;
        if (c.tile) {
            EXPECT_EQ(std::pair(south, west), std::pair(c.south, c.west)) << c.name;
        }
    }
    EXPECT_EQ(hgtGridSide(2884802), 1201);
    EXPECT_EQ(hgtGridSide(25934402), 3601);
    EXPECT_EQ(hgtGridSide(2884801), 0);
}

// GDAL's own tools, when installed: the plane written as GeoTIFF (DEFLATE tiled, LZW striped)
// and a VRT mosaic over one of them give what the .hgt gives; another projection is refused.
std::string gdalTool(const char* name) {
    for (const char* folder : {"/usr/bin/", "/usr/local/bin/"}) {
        const std::string path = std::string(folder) + name;
        if (std::filesystem::exists(path)) return path;
    }
    return {};
}

TEST(ElevationTileFiles, GeoTiffAndVrtThroughGdal) {
    const std::string translate = gdalTool("gdal_translate"), buildVrt = gdalTool("gdalbuildvrt");
    if (translate.empty() || buildVrt.empty()) GTEST_SKIP() << "gdal_translate or gdalbuildvrt not installed (gdal-bin)";
    TemporaryFolder source, folder, projected;
    writeFile(source.file("N45E006.hgt"), hgtBytes(1201, planeAt));
    writeFile(source.file("N43E006.hgt"), hgtBytes(1201, [](int r, int c) { return r == 10 && c == 10 ? -32768 : planeAt(r, c); }));
    const ProcessResult deflate = runProgram(translate, {"-q", "-of", "GTiff", "-ot", "Float32", "-co", "COMPRESS=DEFLATE",
                                                         "-co", "TILED=YES", source.file("N45E006.hgt"), folder.file("a-plane.tif")});
    ASSERT_EQ(deflate.status, 0) << deflate.errors;
    const ProcessResult lzw = runProgram(translate, {"-q", "-of", "GTiff", "-ot", "Float32", "-co", "COMPRESS=LZW",
                                                     source.file("N43E006.hgt"), source.file("voids.tif")});
    ASSERT_EQ(lzw.status, 0) << lzw.errors;
    const ProcessResult mosaic = runProgram(buildVrt, {"-q", folder.file("b-mosaic.vrt"), source.file("voids.tif")});
    ASSERT_EQ(mosaic.status, 0) << mosaic.errors;
    const ProcessResult mercator = runProgram(translate, {"-q", "-a_srs", "EPSG:3857", folder.file("a-plane.tif"),
                                                          folder.file("c-mercator.tif")});
    ASSERT_EQ(mercator.status, 0) << mercator.errors;

    ElevationTiles tiles;
    std::vector<TileProblem> problems;
    std::string listing;
    ASSERT_TRUE(tiles.open(folder.path().string(), problems, listing));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].path, folder.file("c-mercator.tif"));
    EXPECT_EQ(problems[0].reason, TextId::tileNotGeographic);
    ASSERT_EQ(tiles.tileCount(), 2u);
    for (const auto& [longitude, latitude] : std::vector<std::pair<float, float>>{{6.5f, 45.5f}, {6.123456f, 45.987654f}, {6.0f, 45.0f}, {7.0f, 46.0f}}) {
        const std::optional<double> height = tiles.heightAt(longitude, latitude);
        ASSERT_TRUE(height) << longitude << ' ' << latitude;
        EXPECT_NEAR(*height, planeAtPoint(45, 6, 1201, longitude, latitude), 1e-3) << longitude << ' ' << latitude;
    }
    // GDAL's own answer at grid nodes (the nearest pixel's value, so a node's own): the same.
    if (const std::string locate = gdalTool("gdallocationinfo"); !locate.empty()) {
        for (const auto& [row, column] : std::vector<std::pair<int, int>>{{0, 0}, {600, 300}, {1200, 1200}, {17, 1111}}) {
            const double longitude = 6 + column / 1200.0, latitude = 46 - row / 1200.0;
            const ProcessResult value = runProgram(locate, {"-valonly", "-wgs84", folder.file("a-plane.tif"),
                                                            std::to_string(longitude), std::to_string(latitude)});
            ASSERT_EQ(value.status, 0) << value.errors;
            EXPECT_NEAR(*tiles.heightAt(float(longitude), float(latitude)), std::stod(value.out), 0.02) << row << ' ' << column;
        }
    }
    // Through the mosaic: the LZW tile's plane and its void (GDAL keeps -32768 as no data).
    EXPECT_NEAR(*tiles.heightAt(6.4f, 43.6f), planeAtPoint(43, 6, 1201, 6.4f, 43.6f), 1e-3);
    EXPECT_FALSE(tiles.heightAt(float(6 + 10 / 1200.0), float(44 - 10 / 1200.0)));
    EXPECT_FALSE(tiles.heightAt(8.0f, 45.5f));
}

}  // namespace
}  // namespace mirovan

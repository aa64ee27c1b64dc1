// OziExplorer routes and Magellan files against GPSBabel, a converter that reads and writes
// both: what Mirovan writes, GPSBabel reads back, and the other way round.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/code_page.h"
#include "formats/format_test_support.h"
#include "formats/gpsbabel_support.h"
#include "formats/text/ozi.h"
#include "formats/text/magellan.h"

namespace mirovan::test {
namespace {

class GpsbabelInterop : public testing::Test {
protected:
    void SetUp() override {
        if (!hasGpsbabel()) GTEST_SKIP() << "gpsbabel is not installed";
    }

    // The route points (kindFlag "-r") or waypoints ("-w") of `path` as GPSBabel reads them.
    std::vector<Record> asGpsbabelReadsIt(const std::string& kindFlag, const std::string& format, const std::string& path) {
        return test::asGpsbabelReadsIt(kindFlag, format, path, folder.file("gpsbabel.csv"));
    }

    // Has GPSBabel convert the route of the GPX text to `format`; the path of its file.
    std::string writtenByGpsbabel(const std::string& format, const std::string& fileName) {
        const std::string in = folder.file("source.gpx"), out = folder.file(fileName);
        writeBytes(in, routeGpx);
        ProcessResult run = runProgram(gpsbabelPath(), {"-r", "-i", "gpx", "-f", in, "-o", format, "-F", out});
        EXPECT_EQ(run.status, 0) << run.errors;
        return out;
    }

    TemporaryFolder folder;
    // Short upper-case names, which GPSBabel's Magellan writer keeps as they are; NANTES twice.
    static constexpr std::string_view routeGpx =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.0\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/0\">\n"
        "<rte><name>Loire</name>\n"
        "<rtept lat=\"47.218400\" lon=\"-1.553600\"><name>NANTES</name></rtept>\n"
        "<rtept lat=\"47.394100\" lon=\"0.684800\"><name>TOURS</name></rtept>\n"
        "<rtept lat=\"-33.448900\" lon=\"-70.669300\"><name>SANTIAGO</name></rtept>\n"
        "<rtept lat=\"47.218400\" lon=\"-1.553600\"><name>NANTES</name></rtept>\n"
        "</rte></gpx>\n";
    const std::vector<ExpectedPoint> routeGpxPoints{
        {-1.5536, 47.2184, "NANTES"}, {0.6848, 47.3941, "TOURS"}, {-70.6693, -33.4489, "SANTIAGO"}, {-1.5536, 47.2184, "NANTES"}};
};

void fillInteropRoute(Itinerary& route) {
    fillItinerary(route, {{2.3522f, 48.8566f, "Paris, France"},
                          {-1.5536f, 47.2184f, "Nantes \xC3\xA9t\xC3\xA9"},
                          {-70.6693f, -33.4489f, "Santiago"}},
                  "Tour");
}

TEST_F(GpsbabelInterop, ReadsOziRouteWrittenByMirovan) {
    Itinerary route;
    fillInteropRoute(route);
    const std::string path = folder.file("mirovan.rte");
    ASSERT_EQ(writeOzi(path, route, 0), 0);
    const std::vector<Record> points = asGpsbabelReadsIt("-r", "ozi", path);
    ASSERT_EQ(points.size(), size_t(route.count()));
    const char* names[] = {"Paris France", "Nantes \xC3\xA9t\xC3\xA9", "Santiago"};  // GPSBabel prints UTF-8
    for (int32_t i = 0; i < route.count(); ++i) {
        const Record& point = points[size_t(i)];
        EXPECT_NEAR(std::stod(point.at("Latitude")), route.latitudeAt(i), 1e-6);
        EXPECT_NEAR(std::stod(point.at("Longitude")), route.longitudeAt(i), 1e-6);
        EXPECT_EQ(point.at("Name"), names[i]);
    }
}

// GPSBabel 1.8 knows route sentences without a route name only, and takes them from a file
// named .rte; the eXplorist form (option 1) is checked as a waypoint file (.upt).
TEST_F(GpsbabelInterop, ReadsMagellanFilesWrittenByMirovan) {
    Itinerary route;
    fillInteropRoute(route);
    struct Case {
        int32_t option;
        const char* kindFlag;
        const char* fileName;
    };
    for (const Case& c : {Case{0, "-r", "mirovan.rte"}, Case{1, "-w", "mirovan.upt"}}) {
        SCOPED_TRACE(c.option);
        const std::string written = folder.file("mirovan.mag"), path = folder.file(c.fileName);
        ASSERT_EQ(writeMagellan(written, route, c.option), 0);
        std::filesystem::rename(written, path);
        const std::vector<Record> points = asGpsbabelReadsIt(c.kindFlag, "magellan", path);
        ASSERT_EQ(points.size(), size_t(route.count()));
        const char* comments[] = {"Paris France", "Nantes ete", "Santiago"};
        for (int32_t i = 0; i < route.count(); ++i) {
            const Record& point = points[size_t(i)];
            EXPECT_NEAR(std::stod(point.at("Latitude")), route.latitudeAt(i), 1e-5);
            EXPECT_NEAR(std::stod(point.at("Longitude")), route.longitudeAt(i), 1e-5);
            EXPECT_EQ(point.at("Name"), "WPT00" + std::to_string(i + 1));
            EXPECT_EQ(point.at("Description"), comments[i]);
        }
    }
}

TEST_F(GpsbabelInterop, MirovanReadsOziRouteWrittenByGpsbabel) {
    Itinerary route;
    ASSERT_EQ(test::readAs("ozi", writtenByGpsbabel("ozi", "gpsbabel.rte"), route), 0);
    EXPECT_STREQ(route.getName(), "Loire");
    expectWaypoints(route, routeGpxPoints, 1e-6);
}

TEST_F(GpsbabelInterop, MirovanReadsMagellanRouteWrittenByGpsbabel) {
    Itinerary route;
    ASSERT_EQ(test::readAs("magellan-rte", writtenByGpsbabel("magellan", "gpsbabel.rte"), route), 0);
    EXPECT_STREQ(route.getName(), "gpsbabel");  // route sentences without a name: the file title
    expectWaypoints(route, routeGpxPoints, 1e-5);
}

}  // namespace
}  // namespace mirovan::test

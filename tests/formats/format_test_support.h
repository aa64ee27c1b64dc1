// Helpers of the format tests: the small route every line-format writer test writes, and
// reading bytes given inline through a reader.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/format_registry.h"
#include "support/test_support.h"

namespace mirovan::test {

// Commas, quotes, a line break, an accented letter, a long comment, negative coordinates and
// a point without comment.
inline void fillSampleRoute(Itinerary& route) {
    fillItinerary(route,
                  {
                      {2.3522f, 48.8566f, "Paris, France", kindDeparture},
                      {-1.5536f, 47.2184f, "Nantes \xC3\xA9t\xC3\xA9 \"Loire\""},
                      {0.6848f, 47.3941f, "Tours\r\nsecond line"},
                      {-0.5f, -5.5f, nullptr},
                      {-70.25f, -33.4489f, "A comment much longer than forty bytes, cut by PCX5", kindDestination},
                  },
                  "Loire, tour");
}

// Writes `bytes` to a file named `fileName` in `folder` and reads it with `reader`.
inline int32_t readBytesWith(test::RowReader reader, const TemporaryFolder& folder, std::string_view fileName,
                             std::string_view bytes, Itinerary& itinerary) {
    const std::string path = folder.file(fileName);
    writeBytes(path, bytes);
    return reader(path, itinerary);
}

// Writes the route with `writer` to `fileName` in `folder`, then reads that file into `back`.
inline void writeThenRead(FormatWriter writer, test::RowReader reader, const TemporaryFolder& folder,
                          std::string_view fileName, const Itinerary& route, Itinerary& back, int32_t option = 0) {
    const std::string path = folder.file(fileName);
    ASSERT_EQ(writer(path, route, option), 0);
    ASSERT_EQ(reader(path, back), 0);
}

// A waypoint as a test expects it; no comment when `comment` is empty.
struct ExpectedPoint {
    double longitude;
    double latitude;
    std::optional<std::string> comment;
};

// Positions within `tolerance` degrees of the expected values rounded to single precision
// (exact by default, as a reader rounds the same text), comments byte for byte.
inline void expectWaypoints(const Itinerary& itinerary, const std::vector<ExpectedPoint>& expected,
                            double tolerance = 0.0) {
    ASSERT_EQ(itinerary.count(), int32_t(expected.size()));
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        SCOPED_TRACE("waypoint " + std::to_string(i));
        const WaypointView w = *itinerary.waypointAt(i);
        EXPECT_NEAR(w.longitude, float(expected[size_t(i)].longitude), tolerance);
        EXPECT_NEAR(w.latitude, float(expected[size_t(i)].latitude), tolerance);
        EXPECT_EQ(w.comment, expected[size_t(i)].comment);
    }
}

// The kinds after `normalise` without drop on points read as ordinary: 4, 1, ..., 1, 3.
inline void expectNormalisedKinds(const Itinerary& itinerary) {
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        int32_t expected = i == 0 ? kindDeparture : i == itinerary.lastIndex() ? kindDestination : kindOrdinary;
        EXPECT_EQ(itinerary.kindAt(i), expected) << "waypoint " << i;
    }
}

}  // namespace mirovan::test

#include "formats/text/navigon.h"

#include <gtest/gtest.h>

#include "formats/format_test_support.h"

namespace mirovan::test {
namespace {

TEST(NavigonWriter, WritesPositionsWithFiveDecimalsAndDashes) {
    Itinerary route;
    fillSampleRoute(route);
    const std::string text = navigonText(route);
    expectMatchesGolden("text/golden/sample~navigon.rte", text);
    EXPECT_TRUE(text.starts_with("-|-|16|-|-|-|-|-|-|-|-|2.35220|48.85660|-|-|\r\n"));
    EXPECT_NE(text.find("-|-|16|-|-|-|-|-|-|-|-|-0.50000|-5.50000|-|-|\r\n"), std::string::npos);
}

TEST(NavigonReader, ReadsFieldsSixTwelveAndThirteen) {
    Itinerary route;
    ASSERT_EQ(test::readAs("navigon", fixturePath("text/fields.rte"), route), 0);
    expectWaypoints(route, {
                               {0.0, 0.0, std::nullopt},  // a header line is a point too
                               {2.35, 48.8566, "Paris"},
                               {1.5, 0.0, "Twelve bars"},  // field 13 lacks its bar
                               {0.0, 0.0, std::nullopt},   // the empty last line
                           });
    EXPECT_STREQ(route.getName(), "fields");
    expectNormalisedKinds(route);
}

}  // namespace
}  // namespace mirovan::test

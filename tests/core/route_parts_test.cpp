// The columns beside the waypoints (height, time, course-point type), the parts of a route and
// the waypoints beside it, through every edit of the itinerary.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/itinerary.h"

namespace mirovan {
namespace {

// The route as one line: each part as "[name]" ("[]" unnamed) and its waypoints, each its
// letter, then "h" and the height, "t" and the time in seconds, "*" for a type, where it has them.
std::string picture(const Itinerary& route) {
    std::string out;
    for (int32_t p = 0; p < route.partCount(); ++p) {
        if (p) out += ' ';
        const std::optional<std::string_view> name = route.partName(p);
        out += '[' + std::string(name.value_or("")) + ']';
        for (int32_t i = route.partStart(p); i < route.partEnd(p); ++i) {
            out += ' ';
            const char* comment = route.commentAt(i);
            out += comment ? comment : "-";
            if (const std::optional<double> height = route.heightAt(i))
                out += 'h' + std::to_string(std::lround(*height));
            if (const std::optional<int64_t> time = route.timeAt(i)) out += 't' + std::to_string(*time / 1000);
            if (route.pointTypeAt(i) != CoursePointType::generic) out += '*';
        }
    }
    return out;
}

Waypoint point(const char* letter, std::optional<double> height = std::nullopt,
               std::optional<int64_t> time = std::nullopt, CoursePointType type = CoursePointType::generic) {
    Waypoint w;
    w.longitude = 6.0f;
    w.latitude = 45.0f;
    w.comment = letter;
    w.height = height;
    w.time = time;
    w.pointType = type;
    return w;
}

// Two parts as a reader builds them: "Day 1" A B C, "Day 2" D E; B has no height, D no time,
// C is a summit.
void twoDays(Itinerary& route) {
    route.clear();
    route.setName("Hike");
    route.beginPart("Day 1");
    route.append(point("A", 100, 1000));
    route.append(point("B", std::nullopt, 2000));
    route.append(point("C", 300, 3000, CoursePointType::summit));
    route.beginPart("Day 2");
    route.append(point("D", 400));
    route.append(point("E", 500, 5000));
}

constexpr const char* twoDaysPicture = "[Day 1] Ah100t1 Bt2 Ch300t3* [Day 2] Dh400 Eh500t5";

TEST(RouteParts, EveryEditCarriesTheColumnsAndKeepsThePartsWhole) {
    struct Case {
        const char* label;
        std::function<int(Itinerary&)> edit;
        int result;
        const char* expected;
    };
    const Case cases[] = {
        {"as read", [](Itinerary&) { return 1; }, 1, twoDaysPicture},
        {"remove inside a part", [](Itinerary& r) { return r.removeAt(1); }, 1,
         "[Day 1] Ah100t1 Ch300t3* [Day 2] Dh400 Eh500t5"},
        {"remove a part's first", [](Itinerary& r) { return r.removeAt(3); }, 1,
         "[Day 1] Ah100t1 Bt2 Ch300t3* [Day 2] Eh500t5"},
        {"remove the route's first", [](Itinerary& r) { return r.removeAt(0); }, 1,
         "[Day 1] Bt2 Ch300t3* [Day 2] Dh400 Eh500t5"},
        {"a part emptied goes", [](Itinerary& r) { return r.removeAt(4) && r.removeAt(3); }, 1,
         "[Day 1] Ah100t1 Bt2 Ch300t3*"},
        {"the first part emptied goes", [](Itinerary& r) { return r.removeAt(0) && r.removeAt(0) && r.removeAt(0); }, 1,
         "[Day 2] Dh400 Eh500t5"},
        {"insert before a part's first joins that part", [](Itinerary& r) { return r.insertAt(3, point("X", 7)); }, 1,
         "[Day 1] Ah100t1 Bt2 Ch300t3* [Day 2] Xh7 Dh400 Eh500t5"},
        {"insert without columns", [](Itinerary& r) { return r.insertAt(1); }, 1,
         "[Day 1] Ah100t1 - Bt2 Ch300t3* [Day 2] Dh400 Eh500t5"},
        {"move: the parts keep their places", [](Itinerary& r) { return r.move(0, 5); }, 1,
         "[Day 1] Bt2 Ch300t3* Dh400 [Day 2] Eh500t5 Ah100t1"},
        {"move back", [](Itinerary& r) { return r.move(4, 0); }, 1,
         "[Day 1] Eh500t5 Ah100t1 Bt2 [Day 2] Ch300t3* Dh400"},
        {"invert reverses the parts too", [](Itinerary& r) { return r.invert(); }, 1,
         "[Day 2] Eh500t5 Dh400 [Day 1] Ch300t3* Bt2 Ah100t1"},
        {"invert twice", [](Itinerary& r) { return r.invert() && r.invert(); }, 1, twoDaysPicture},
        {"keep some of each part",
         [](Itinerary& r) {
             return r.keepOnly({0, 2, 4});
         },
         1, "[Day 1] Ah100t1 Ch300t3* [Day 2] Eh500t5"},
        {"keep none of a part",
         [](Itinerary& r) {
             return r.keepOnly({3, 4});
         },
         1, "[Day 2] Dh400 Eh500t5"},
        {"keep refuses a list out of order",
         [](Itinerary& r) {
             return r.keepOnly({2, 1});
         },
         0, twoDaysPicture},
        {"normalise drops an unplaced point with its columns",
         [](Itinerary& r) {
             r.setLongitude(3, 0.0f);
             r.setLatitude(3, 0.0f);
             r.normalise(true);
             return 1;
         },
         1, "[Day 1] Ah100t1 Bt2 Ch300t3* [Day 2] Eh500t5"},
        {"assign copies the columns", [](Itinerary& r) { return r.assignAt(1, r.waypointAt(2)); }, 1,
         "[Day 1] Ah100t1 Ch300t3* Ch300t3* [Day 2] Dh400 Eh500t5"},
        {"assign clears what the copy lacks", [](Itinerary& r) { return r.assignAt(0, r.waypointAt(3)); }, 1,
         "[Day 1] Dh400 Bt2 Ch300t3* [Day 2] Dh400 Eh500t5"},
        {"split a part", [](Itinerary& r) { return r.splitPartAt(1, "Pass"); }, 1,
         "[Day 1] Ah100t1 [Pass] Bt2 Ch300t3* [Day 2] Dh400 Eh500t5"},
        {"split at a part's start", [](Itinerary& r) { return r.splitPartAt(3); }, 0, twoDaysPicture},
        {"split at the first", [](Itinerary& r) { return r.splitPartAt(0); }, 0, twoDaysPicture},
        {"split past the end", [](Itinerary& r) { return r.splitPartAt(5); }, 0, twoDaysPicture},
        {"join keeps the first name", [](Itinerary& r) { return r.joinPartToPrevious(1); }, 1,
         "[Day 1] Ah100t1 Bt2 Ch300t3* Dh400 Eh500t5"},
        {"join the first", [](Itinerary& r) { return r.joinPartToPrevious(0); }, 0, twoDaysPicture},
        {"rename a part", [](Itinerary& r) { return r.setPartName(1, "Zwei") && r.setPartName(0, std::nullopt); }, 1,
         "[] Ah100t1 Bt2 Ch300t3* [Zwei] Dh400 Eh500t5"},
        {"set and clear values",
         [](Itinerary& r) {
             return r.setHeight(1, 250) && r.clearTime(0) && r.setPointType(4, CoursePointType::water);
         },
         1, "[Day 1] Ah100 Bh250t2 Ch300t3* [Day 2] Dh400 Eh500t5*"},
        {"a height that is no number clears", [](Itinerary& r) { return r.setHeight(0, std::nan("")); }, 1,
         "[Day 1] At1 Bt2 Ch300t3* [Day 2] Dh400 Eh500t5"},
        {"values out of range",
         [](Itinerary& r) { return r.setHeight(5, 1) + r.setTime(-1, 1) + r.setPointType(5, CoursePointType::food); },
         0, twoDaysPicture},
        {"columns dropped",
         [](Itinerary& r) {
             r.clearHeights();
             r.clearTimes();
             r.clearPointTypes();
             return 1;
         },
         1, "[Day 1] A B C [Day 2] D E"},
        {"parts dropped",
         [](Itinerary& r) {
             r.clearParts();
             return 1;
         },
         1, "[] Ah100t1 Bt2 Ch300t3* Dh400 Eh500t5"},
    };
    for (const Case& c : cases) {
        Itinerary route;
        twoDays(route);
        EXPECT_EQ(c.edit(route), c.result) << c.label;
        EXPECT_EQ(picture(route), c.expected) << c.label;
    }
}

TEST(RouteParts, CopyRangeTakesThePartsItCrosses) {
    struct Case {
        int32_t first, maximum;
        const char* expected;
    };
    const Case cases[] = {
        {2, 2, "[Day 1] Ch300t3* [Day 2] Dh400"},
        {3, -1, "[Day 2] Dh400 Eh500t5"},
        {0, 2, "[Day 1] Ah100t1 Bt2"},
        {0, -1, twoDaysPicture},
    };
    Itinerary route;
    twoDays(route);
    route.addSideWaypoint(point("Refuge", 2100));
    for (const Case& c : cases) {
        Itinerary stretch;
        ASSERT_EQ(stretch.copyRange(route, c.first, c.maximum), 1);
        EXPECT_EQ(picture(stretch), c.expected) << c.first << "+" << c.maximum;
        EXPECT_EQ(stretch.sideWaypointCount(), 0);
        EXPECT_EQ(stretch.getName(), nullptr);
    }
}

TEST(RouteParts, ReadersBeginPartsBeforeTheirFirstWaypoint) {
    Itinerary route;
    EXPECT_EQ(route.partCount(), 0);
    route.beginPart("ignored");
    route.beginPart("Track");  // before any waypoint: it names the first part
    route.append(point("A"));
    route.beginPart("never used");
    route.beginPart("Segment 2");  // replaces the one begun before it
    route.append(point("B"));
    route.append(point("C"));
    route.beginPart("empty at the end");
    EXPECT_EQ(picture(route), "[Track] A [Segment 2] B C");
    EXPECT_EQ(route.partCount(), 2);
    EXPECT_EQ(route.partOf(0), 0);
    EXPECT_EQ(route.partOf(2), 1);
    EXPECT_EQ(route.partOf(3), -1);
    EXPECT_EQ(route.partStart(2), -1);
    EXPECT_EQ(route.partEnd(-1), -1);
    EXPECT_FALSE(route.partName(2));

    Itinerary plain;
    plain.append(point("A"));
    EXPECT_EQ(plain.partCount(), 1);
    EXPECT_EQ(plain.partEnd(0), 1);
    EXPECT_FALSE(plain.partName(0));
}

TEST(RouteParts, AppendPartAddsAnotherRouteAtTheEnd) {
    struct Case {
        const char* label;
        bool emptyFirst;
        const char* otherName;
        const char* expected;
    };
    const Case cases[] = {
        {"named parts keep their names", false, nullptr,
         "[Day 1] Ah100t1 Bt2 Ch300t3* [Day 2] Dh400 Eh500t5 [Day 3] F G [] Ht9"},
        {"a named first part keeps its name over the route's", false, "Way home",
         "[Day 1] Ah100t1 Bt2 Ch300t3* [Day 2] Dh400 Eh500t5 [Day 3] F G [] Ht9"},
        {"onto an empty route", true, nullptr, "[Day 3] F G [] Ht9"},
    };
    for (const Case& c : cases) {
        Itinerary route;
        if (!c.emptyFirst) twoDays(route);
        Itinerary other;
        if (c.otherName) other.setName(c.otherName);
        other.beginPart("Day 3");
        other.append(point("F"));
        other.append(point("G"));
        other.beginPart();
        other.append(point("H", std::nullopt, 9000));
        EXPECT_EQ(route.appendPart(other), 1) << c.label;
        EXPECT_EQ(picture(route), c.expected) << c.label;
    }
    // The other route's own first part unnamed: it takes that route's name.
    Itinerary route;
    twoDays(route);
    Itinerary other;
    other.setName("Way home");
    other.append(point("F", 12));
    EXPECT_EQ(route.appendPart(other), 1);
    EXPECT_EQ(picture(route), std::string(twoDaysPicture) + " [Way home] Fh12");
    EXPECT_EQ(route.getName(), std::string("Hike"));
    Itinerary nothing;
    EXPECT_EQ(route.appendPart(nothing), 1);
    EXPECT_EQ(route.partCount(), 3);
}

TEST(RouteParts, AWaypointValueCarriesItsColumnsBothWays) {
    Itinerary route;
    twoDays(route);
    const Waypoint c = route.waypointCopyAt(2);
    EXPECT_EQ(c.height, 300.0);
    EXPECT_EQ(c.time, 3000);
    EXPECT_EQ(c.pointType, CoursePointType::summit);
    const std::optional<WaypointView> d = route.waypointAt(3);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->height, 400.0);
    EXPECT_FALSE(d->time);
    EXPECT_EQ(route.appendCopy(&c), 5);
    EXPECT_EQ(picture(route), std::string(twoDaysPicture) + " Ch300t3*");
    // A height to the centimetre stays so, far up.
    ASSERT_EQ(route.setHeight(0, 8848.86), 1);
    EXPECT_NEAR(*route.heightAt(0), 8848.86, 0.005);
    ASSERT_EQ(route.setHeight(0, -430.52), 1);
    EXPECT_NEAR(*route.heightAt(0), -430.52, 0.005);
}

TEST(RouteParts, ARouteWithoutValuesHasNone) {
    Itinerary route;
    for (int i = 0; i < 3; ++i) route.append(point("A"));
    route.setTime(1, 0);  // 1970-01-01T00:00:00Z is a time
    EXPECT_FALSE(route.hasHeights());
    EXPECT_TRUE(route.hasTimes());
    EXPECT_EQ(route.timeCount(), 1);
    EXPECT_EQ(route.heightCount(), 0);
    EXPECT_FALSE(route.hasPointTypes());
    route.clearTime(1);
    EXPECT_FALSE(route.hasTimes());
    route.setPointType(0, CoursePointType::generic);
    EXPECT_FALSE(route.hasPointTypes());
}

TEST(RouteParts, WaypointsBesideTheRouteAreTheirOwnList) {
    Itinerary route;
    twoDays(route);
    EXPECT_EQ(route.addSideWaypoint(point("Refuge", 2100)), 0);
    EXPECT_EQ(route.addSideWaypoint(point("Spring")), 1);
    route.invert();
    route.removeAt(0);
    ASSERT_EQ(route.sideWaypointCount(), 2);
    EXPECT_EQ(*route.sideWaypointAt(0)->comment, "Refuge");
    EXPECT_EQ(route.sideWaypointAt(0)->height, 2100.0);
    EXPECT_EQ(route.sideWaypointAt(2), nullptr);
    EXPECT_EQ(route.removeSideWaypoint(0), 1);
    EXPECT_EQ(*route.sideWaypointAt(0)->comment, "Spring");
    EXPECT_EQ(route.removeSideWaypoint(1), 0);
    route.clear();
    EXPECT_EQ(route.sideWaypointCount(), 0);
    EXPECT_EQ(route.partCount(), 0);
    EXPECT_FALSE(route.hasHeights());
}

}  // namespace
}  // namespace mirovan

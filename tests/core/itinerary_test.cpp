#include "core/itinerary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace mirovan {
namespace {

// The comments of the route, in order, as one text: "A,B,C".
std::string order(const Itinerary& itinerary) {
    std::string out;
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        if (i) out += ',';
        const char* comment = itinerary.commentAt(i);
        out += comment ? comment : "-";
    }
    return out;
}

std::vector<int32_t> kinds(const Itinerary& itinerary) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < itinerary.count(); ++i) out.push_back(itinerary.kindAt(i));
    return out;
}

void letters(Itinerary& itinerary, const std::string& names) {
    itinerary.clear();
    for (char c : names) {
        int32_t i = itinerary.append();
        itinerary.setComment(i, &c, 1);
        itinerary.setLongitude(i, 1.0f);
    }
}

TEST(Itinerary, NormaliseSetsTheEndsAndWithDropRemovesUnplacedPoints) {
    struct Case {
        const char* label;
        std::vector<test::Point> points;
        bool drop;
        const char* order;
        std::vector<int32_t> kinds;
    };
    const Case cases[] = {
        // Dropping also makes every inner point ordinary; a point at 0,0 is unplaced, one at 0,51.5 is not.
        {"drop", {{2, 48, "a", 7}, {0, 0, "x"}, {0, 0, "y"}, {0, 51.5f, "b", 2}, {3, 49, "c", 9}}, true, "a,b,c", {4, 1, 3}},
        {"drop all", {{0, 0, "x", 7}, {0, 0, "y", 7}}, true, "", {}},
        {"keep", {{1, 1, "a", 4}, {0, 0, "b", 7}, {1, 1, "c", 3}, {1, 1, "d", 2}}, false, "a,b,c,d", {4, 7, 3, 3}},
        {"one point is a departure", {{1, 1, "a", 3}}, false, "a", {4}},
    };
    for (const Case& c : cases) {
        Itinerary route;
        for (const test::Point& p : c.points) {
            const int32_t i = route.append();
            route.setLongitude(i, p.longitude);
            route.setLatitude(i, p.latitude);
            route.setCommentText(i, p.comment);
            route.setKind(i, p.kind);
        }
        route.normalise(c.drop);
        EXPECT_EQ(order(route), c.order) << c.label;
        EXPECT_EQ(kinds(route), c.kinds) << c.label;
    }
}

TEST(Itinerary, MoveInsertsBeforeTheTargetPosition) {
    struct Case {
        int32_t from, to;
        int result;
        const char* expected;
    };
    const Case cases[] = {
        {0, 2, 1, "B,A,C"}, {2, 0, 1, "C,A,B"}, {1, 3, 1, "A,C,B"}, {1, 2, 1, "A,B,C"},
        {1, 1, 1, "A,B,C"}, {0, 3, 1, "B,C,A"}, {3, 0, 0, "A,B,C"}, {-1, 0, 0, "A,B,C"},
    };
    for (const Case& c : cases) {
        Itinerary route;
        letters(route, "ABC");
        EXPECT_EQ(route.move(c.from, c.to), c.result) << c.from << "->" << c.to;
        EXPECT_EQ(order(route), c.expected) << c.from << "->" << c.to;
    }
}

TEST(Itinerary, InvertReversesWholeWaypointsOfAnyLength) {
    Itinerary route;
    for (const std::string names : {"", "A", "AB", "ABCD", "ABCDE"}) {
        letters(route, names);
        const int32_t n = route.count();
        for (int32_t i = 0; i < n; ++i) {  // each waypoint distinct in every field
            route.setLatitude(i, float(i));
            route.setKind(i, 10 + i);
        }
        route.invert();
        std::string reversed(names.rbegin(), names.rend());
        Itinerary expected;
        letters(expected, reversed);
        EXPECT_EQ(order(route), order(expected));
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(route.latitudeAt(i), float(n - 1 - i)) << names;
            EXPECT_EQ(route.kindAt(i), 10 + n - 1 - i) << names;
        }
    }
}

TEST(Itinerary, InsertAtAcceptsOnlyExistingIndexes) {
    Itinerary route;
    EXPECT_EQ(route.insertAt(0), 0);
    letters(route, "AB");
    EXPECT_EQ(route.insertAt(2), 0);
    EXPECT_EQ(route.insertAt(-1), 0);
    EXPECT_EQ(route.insertAt(1), 1);
    EXPECT_EQ(order(route), "A,-,B");
    EXPECT_EQ(route.kindAt(1), 1);
}

TEST(Itinerary, IndexesOutOfRangeGiveNeutralResults) {
    Itinerary route;
    letters(route, "A");
    uint32_t length = 77;
    EXPECT_FALSE(route.waypointAt(1));
    EXPECT_EQ(route.removeAt(1), 0);
    EXPECT_EQ(route.setLongitude(1, 2.0f), 0);
    EXPECT_EQ(route.setKind(-1, 2), 0);
    EXPECT_EQ(route.setComment(5, "x", 1), 0);
    EXPECT_EQ(route.longitudeAt(1), 0.0f);
    EXPECT_EQ(route.kindAt(1), 0);
    EXPECT_EQ(route.commentAt(1, &length), nullptr);
    EXPECT_EQ(route.copyCommentAt(1, nullptr, &length), 0);
    EXPECT_EQ(length, 77u);
    EXPECT_EQ(route.assignAt(1, route.waypointAt(0)), 0);
    EXPECT_EQ(route.lastIndex(), 0);
}

TEST(Itinerary, CopiesTakePositionAndCommentButNeverTheKind) {
    Itinerary route;
    test::fillItinerary(route, {{2.5f, 48.5f, "Paris", 4}, {3, 49, nullptr, 3}});
    EXPECT_EQ(route.appendCopy(route.waypointAt(0)), 2);
    EXPECT_EQ(route.kindAt(2), 1);
    EXPECT_STREQ(route.commentAt(2), "Paris");
    EXPECT_EQ(route.appendCopy(nullptr), -1);

    EXPECT_EQ(route.assignAt(0, route.waypointAt(1)), 1);
    EXPECT_EQ(route.kindAt(0), 4);
    EXPECT_EQ(route.longitudeAt(0), 3.0f);
    ASSERT_NE(route.commentAt(0), nullptr);  // an absent comment arrives as an empty one
    EXPECT_EQ(route.commentLengthAt(0), 0u);
    EXPECT_EQ(route.commentAt(1), nullptr);
}

TEST(Itinerary, CopyCommentAtCutsToTheGivenLength) {
    Itinerary route;
    test::fillItinerary(route, {{1, 1, "abcde"}, {1, 1, nullptr}});
    char buffer[8] = {};
    uint32_t length = 3;
    EXPECT_EQ(route.copyCommentAt(0, buffer, &length), 1);
    EXPECT_EQ(std::string(buffer), "abc");
    EXPECT_EQ(length, 3u);
    length = 1;
    EXPECT_EQ(route.copyCommentAt(0, nullptr, &length), 1);
    EXPECT_EQ(length, 5u);
    length = 8;
    EXPECT_EQ(route.copyCommentAt(1, buffer, &length), 0);
    EXPECT_EQ(length, 0u);
}

TEST(Itinerary, CommentsAreCountedBytes) {
    Itinerary route;
    route.append();
    const char bytes[] = {'a', '\0', 'b'};
    route.setComment(0, bytes, 3);
    uint32_t length = 0;
    EXPECT_STREQ(route.commentAt(0, &length), "a");
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(*route.waypointAt(0)->comment, std::string(bytes, 3));
}

// The comments live in one block that replaced and removed comments leave holes in, until it is
// compacted. A plain list of optional strings, edited alongside, says what each must read.
TEST(Itinerary, CommentsSurviveReplacementRemovalReorderingAndCompaction) {
    Itinerary route;
    std::vector<std::optional<std::string>> model;
    auto commentFor = [](int i, int round) -> std::optional<std::string> {
        if (i % 3 == 0) return std::nullopt;
        if (i % 5 == 0) return std::string();
        return "point " + std::to_string(i) + " round " + std::to_string(round);
    };
    for (int i = 0; i < 600; ++i) {
        const int32_t at = route.append();
        route.setLongitude(at, float(i % 7));  // every seventh point lies at 0,0
        const std::optional<std::string> comment = commentFor(i, 0);
        if (comment) route.setComment(at, comment->data(), comment->size());
        model.push_back(comment);
    }
    auto expectModel = [&](const char* step) {
        ASSERT_EQ(size_t(route.count()), model.size()) << step;
        for (int32_t i = 0; i < route.count(); ++i) {
            const std::optional<WaypointView> w = route.waypointAt(i);
            ASSERT_TRUE(w) << step;
            EXPECT_EQ(w->comment, model[size_t(i)]) << step << ", waypoint " << i;
            const char* text = route.commentAt(i);
            EXPECT_EQ(text != nullptr, model[size_t(i)].has_value()) << step << ", waypoint " << i;
            if (text) {
                EXPECT_EQ(text[model[size_t(i)]->size()], '\0') << step << ", waypoint " << i;
            }
        }
    };
    // Enough rounds for the replaced bytes to outweigh the live ones several times over.
    for (int round = 1; round <= 12; ++round) {
        for (int i = 0; i < 600; i += 2) {
            const std::optional<std::string> comment = commentFor(i + round, round);
            if (!comment) continue;
            route.setComment(i, comment->data(), comment->size());
            model[size_t(i)] = comment;
        }
    }
    expectModel("after replacing");
    for (int32_t i = 590; i > 0; i -= 37) {
        route.removeAt(i);
        model.erase(model.begin() + i);
    }
    expectModel("after removing");
    route.invert();
    std::reverse(model.begin(), model.end());
    route.move(0, route.count());
    std::rotate(model.begin(), model.begin() + 1, model.end());
    expectModel("after reordering");
    // A comment copied within the route, while the block grows under it.
    for (int32_t i = 0; i < 50; ++i) {
        route.appendCopy(route.waypointAt(i));
        model.push_back(model[size_t(i)] ? model[size_t(i)] : std::string());
    }
    expectModel("after copying");

    std::vector<std::optional<std::string>> placed;
    for (int32_t i = 0; i < route.count(); ++i)
        if (route.longitudeAt(i) != 0.0f) placed.push_back(model[size_t(i)]);
    route.normalise(true);
    model = placed;
    expectModel("after dropping the points at 0,0");
    for (int round = 13; round <= 20; ++round) {
        for (int32_t i = 0; i < route.count(); ++i) {
            const std::string comment = "again " + std::to_string(i) + "/" + std::to_string(round);
            route.setComment(i, comment.data(), comment.size());
            model[size_t(i)] = comment;
        }
    }
    expectModel("after replacing every comment");
}

TEST(Itinerary, SetNameEndsAtAZeroByte) {
    Itinerary route;
    route.setName("abc\0def", 7);
    uint32_t length = 0;
    EXPECT_STREQ(route.getName(&length), "abc");
    EXPECT_EQ(length, 3u);
    route.setName("Tour de France", 4);
    EXPECT_STREQ(route.getName(), "Tour");
    route.setName("whole");
    EXPECT_EQ(route.nameLength(), 5u);
}

TEST(Itinerary, SourceKeepsBytesAndTag) {
    Itinerary route;
    const uint8_t bytes[] = {1, 2, 3};
    route.setSource(bytes, 3, 12);
    uint32_t size = 0;
    int32_t tag = 0;
    ASSERT_NE(route.getSource(&size, &tag), nullptr);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(tag, 12);
    route.setSource(bytes, 3, -1);
    route.getSource(&size, &tag);
    EXPECT_EQ(tag, 0);
    route.setSource(nullptr, 3, 5);
    EXPECT_EQ(route.getSource(&size, &tag), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(tag, 5);
}

TEST(Itinerary, ClearDropsWaypointsNameAndSource) {
    Itinerary route;
    letters(route, "AB");
    route.setName("Tour");
    const uint8_t bytes[] = {1};
    route.setSource(bytes, 1, 14);
    route.clear();
    EXPECT_EQ(route.isEmpty(), 1);
    EXPECT_EQ(route.getName(), nullptr);
    int32_t tag = 9;
    EXPECT_EQ(route.getSource(nullptr, &tag), nullptr);
    EXPECT_EQ(tag, 0);
}

TEST(Itinerary, CopyRangeMakesANormalisedNamelessStretch) {
    Itinerary route;
    for (int i = 0; i < 20; ++i) {
        int32_t at = route.append();
        route.setLongitude(at, float(i));
        route.setKind(at, 9);
    }
    route.setName("Long");
    Itinerary stretch;
    stretch.setName("old");
    EXPECT_EQ(stretch.copyRange(route, 15, 16), 1);
    EXPECT_EQ(stretch.count(), 5);
    EXPECT_EQ(kinds(stretch), (std::vector<int32_t>{4, 1, 1, 1, 3}));
    EXPECT_EQ(stretch.longitudeAt(0), 15.0f);
    EXPECT_EQ(stretch.getName(), nullptr);
    EXPECT_EQ(stretch.copyRange(route, 0, -1), 1);
    EXPECT_EQ(stretch.count(), 20);
    EXPECT_EQ(stretch.copyRange(route, 21, 2), 0);
    EXPECT_EQ(stretch.count(), 0);
}

}  // namespace
}  // namespace mirovan

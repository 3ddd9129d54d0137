/*
 * Checks the online-player map from plain arithmetic up to drawn pixels. The first tests cover the
 * steps a player goes through: a position from their own location or country table, a small shift
 * derived from the name, then projection into a screen rectangle. Others pin the land table, its
 * triangles and the count text. The drawing test chains the same functions to work out which
 * pixels to sample in rendered frames, so a projection or jitter error shows there as well as in
 * its own test.
 */
#include "ui/world_map.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/screen_test_support.h"
#include "ui/world_map_countries.h"
#include "ui/world_map_shapes.h"

namespace kestrove {
namespace {

using test::Frame;

// Usable area 360 x 170: one pixel per degree.
constexpr Rectangle kDegreeMap{100, 50, 404, 214};

// Leaving out the location makes placement depend on the country code alone.
OnlinePlayer player(std::string name, std::string country, std::optional<GeoPoint> location = std::nullopt) {
    OnlinePlayer p;
    p.name = std::move(name);
    p.country = std::move(country);
    p.location = location;
    return p;
}

TEST(WorldMapProjection, InsetEquirectangularWithClampedCoordinates) {
    struct Case {
        GeoPoint point;
        float x;
        float y;
    };
    const Case cases[] = {
        {{0, 0}, 302, 157},          {{-180, 85}, 122, 72},   {{180, -85}, 482, 242},
        {{13.4f, 52.5f}, 315.4f, 104.5f},
        {{0, 89}, 302, 72},          // beyond 85 lands on the top inset line
        {{0, -90}, 302, 242},        {{200, 0}, 482, 157},    {{-999, 0}, 122, 157},
    };
    for (const Case& c : cases) {
        const Vector2 q = projectWorldMapPoint(kDegreeMap, c.point);
        EXPECT_NEAR(q.x, c.x, 1e-3) << c.point.longitude << "," << c.point.latitude;
        EXPECT_NEAR(q.y, c.y, 1e-3) << c.point.longitude << "," << c.point.latitude;
    }
    // 40 px wide (usable width 1) and 30 high: every point within one pixel of the inset corner.
    const Rectangle thin{10, 20, 40, 30};
    // With a 1-pixel usable size the corner is 10 + 22 = 32 across and 20 + 22 = 42 down.
    // Subtracting the insets without a floor would give a negative width and mirror the map.
    for (const float lon : {-180.0f, -45.0f, 0.0f, 90.0f, 180.0f}) {
        const Vector2 q = projectWorldMapPoint(thin, {lon, lon / 3});
        EXPECT_GE(q.x, 32);
        EXPECT_LE(q.x, 33);
        EXPECT_GE(q.y, 42);
        EXPECT_LE(q.y, 43);
    }
}

TEST(WorldMapPlacement, OwnLocationFirstThenCountryCentre) {
    struct Case {
        OnlinePlayer p;
        std::optional<GeoPoint> expected;
    };
    // An own location beats a valid country, so the first player stays at 13.4, 52.5 despite "US".
    // Codes match in any letter case, but surrounding spaces are not trimmed.
    const Case cases[] = {
        {player("berlin", "US", GeoPoint{13.4f, 52.5f}), GeoPoint{13.4f, 52.5f}},
        {player("a", "de"), GeoPoint{10.4f, 51.2f}},
        {player("b", "Gb"), GeoPoint{-2.2f, 54}},
        {player("c", "SG"), GeoPoint{103.8f, 1.35f}},
        {player("d", "XX"), std::nullopt},
        {player("e", ""), std::nullopt},
        {player("f", "UK"), std::nullopt},  // the table knows the United Kingdom as GB
        {player("g", " de"), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<GeoPoint> got = countryCoordinates(c.p);
        // The ASSERT leaves the test on a mismatch, so past the next line both optionals hold a
        // value and can be dereferenced.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.p.name;
        if (!got) continue;
        EXPECT_FLOAT_EQ(got->longitude, c.expected->longitude) << c.p.name;
        EXPECT_FLOAT_EQ(got->latitude, c.expected->latitude) << c.p.name;
    }
    EXPECT_EQ(countryCenters().size(), 47u);
}

TEST(WorldMapPlacement, NameJitterIsFixedSmallAndSeparatesNeighbours) {
    // FNV-1a 64 of "ana" = 16642942579245054725: mod 90 gives 35, div 91 mod 70 gives 19.
    const GeoPoint ana = jitteredMapPoint({10, 50}, "ana");
    // The remainders are centred by subtracting 45 and 35, so 35 becomes -10 and 19 becomes -16,
    // each scaled by 0.035 degrees.
    EXPECT_NEAR(ana.longitude, 10 - 10 * 0.035, 1e-4);
    EXPECT_NEAR(ana.latitude, 50 - 16 * 0.035, 1e-4);
    const GeoPoint empty = jitteredMapPoint({0, 0}, "");
    EXPECT_NEAR(empty.longitude, 32 * 0.035, 1e-4);
    EXPECT_NEAR(empty.latitude, -17 * 0.035, 1e-4);
    const GeoPoint again = jitteredMapPoint({10, 50}, "ana");
    // Exact equality is intended: the shift depends only on the inputs, so a dot does not wander
    // between frames.
    EXPECT_EQ(again.longitude, ana.longitude);
    EXPECT_EQ(again.latitude, ana.latitude);
    const GeoPoint bo = jitteredMapPoint({10, 50}, "bo");
    // One differing axis is enough, since two names may share a remainder on the other.
    EXPECT_TRUE(bo.longitude != ana.longitude || bo.latitude != ana.latitude);
    for (int i = 0; i < 200; ++i) {
        const GeoPoint j = jitteredMapPoint({0, 0}, "player" + std::to_string(i));
        // The extreme remainders bound the shift: 45 * 0.035 = 1.575 degrees of longitude and 35 *
        // 0.035 = 1.225 of latitude.
        EXPECT_LE(std::abs(j.longitude), 1.575f + 1e-4f);
        EXPECT_LE(std::abs(j.latitude), 1.225f + 1e-4f);
    }
}

TEST(WorldMapShapes, EveryFilledTriangleRunsCounterClockwiseOnScreen) {
    const std::vector<WorldMapShape>& shapes = worldMapShapes();
    // These totals include unfilled shapes, so any edit to the shape table must update both
    // numbers.
    ASSERT_EQ(shapes.size(), 28u);
    size_t points = 0;
    for (const WorldMapShape& shape : shapes) points += shape.points.size();
    EXPECT_EQ(points, 269u);
    for (const Rectangle map : {kDegreeMap, Rectangle{30, 170, 1500, 700}, Rectangle{0, 0, 300, 120}}) {
        for (const WorldMapShape& shape : shapes) {
            if (!shape.filled) continue;
            const std::vector<MapTriangle> triangles = mapPolygonTriangles(map, shape.points);
            // One triangle per outline point means the fan closes around a hub; fanning from a
            // corner would give two fewer.
            EXPECT_EQ(triangles.size(), shape.points.size()) << shape.region;
            // raylib culls triangles wound the other way, so a reversed one would leave a hole in
            // the land.
            for (const MapTriangle& t : triangles) EXPECT_GT(screenWinding(t.a, t.b, t.c), 0) << shape.region;
        }
    }
    EXPECT_TRUE(mapPolygonTriangles(kDegreeMap, {{0, 0}, {10, 10}}).empty());
}

TEST(WorldMapText, CountsMappedPlayers) {
    EXPECT_EQ(worldMapCountText(mappedPlayerCount({}), 0), "0 mapped / 0 online");
    const std::vector<OnlinePlayer> players = {player("a", "DE"), player("b", "XX"), player("c", "jp"),
                                               player("d", ""), player("e", "XX", GeoPoint{1, 2})};
    // "DE" and "jp" are found by country and the last player by own location, which makes three;
    // "XX" without a location and the empty code add only to the online total.
    EXPECT_EQ(worldMapCountText(mappedPlayerCount(players), players.size()), "3 mapped / 5 online");
}

class WorldMapDrawing : public ::testing::TestWithParam<test::WindowSize> {};

TEST_P(WorldMapDrawing, LandFillsAndDotsWithNamesUpToEightPlayers) {
    const auto [W, H] = GetParam();
    test::ScreenWindow window(W, H);
    ASSERT_TRUE(window.ok);
    Settings s;
    const UiPalette p = uiPalette(s);
    const Rectangle map{20, 20, static_cast<float>(W) - 40, static_cast<float>(H) - 40};
    // Mid-Pacific dots, well clear of any land shape.
    std::vector<OnlinePlayer> eight;
    // Latitudes step down by 8 degrees from 20 to -28, keeping the dots and their names apart.
    for (int i = 0; i < 7; ++i) eight.push_back(player("pacific" + std::to_string(i), "", GeoPoint{-150, 20.0f - 8 * i}));
    eight.push_back(player("nowhere", "XX"));
    std::vector<OnlinePlayer> nine = eight;
    // This player has no position, so both lists draw the same seven dots. Names still vanish,
    // because the limit counts everyone in the list, not just those mapped.
    nine.push_back(player("late", "XX"));
    auto draw = [&](const std::vector<OnlinePlayer>& players) {
        return test::renderFrame([&] {
            ClearBackground(BLACK);
            drawWorldMap(p, map, players);
        }, players.size() == 8 ? "world-map-eight" : "");
    };
    const Frame named = draw(eight);
    const Frame unnamed = draw(nine);
    const Frame empty = draw({});

    // Central Australia shows the land fill (over the map box), not the bare box.
    const Color box = test::over(BLACK, p.panelRaised, 137);
    // Colours stack in drawing order: the box over black, then land over that result, each at
    // alpha 137.
    const Color landFill = test::over(box, worldMapLandColor(p), 137);
    const Vector2 alice = projectWorldMapPoint(map, {133, -24});
    EXPECT_TRUE(test::near(named.at(int(alice.x), int(alice.y)), landFill, 4))
        << test::describe(named.at(int(alice.x), int(alice.y))) << " wanted " << test::describe(landFill);
    // Every land polygon's fan shows: each triangle's centroid differs from the bare box.
    for (const WorldMapShape& shape : worldMapShapes()) {
        if (!shape.filled) continue;
        for (const MapTriangle& t : mapPolygonTriangles(map, shape.points)) {
            if (screenWinding(t.a, t.b, t.c) < 200) continue;  // slivers may fall between pixel centres
            const int cx = int((t.a.x + t.b.x + t.c.x) / 3);
            const int cy = int((t.a.y + t.b.y + t.c.y) / 3);
            // The frame without players is sampled so that a dot or name cannot pass for land.
            EXPECT_FALSE(test::near(empty.at(cx, cy), box, 1)) << shape.region << " at " << cx << "," << cy;
        }
    }
    // A dot in accent; its name to the right with eight players, none with nine.
    const Vector2 q = projectWorldMapPoint(map, jitteredMapPoint({-150, 20}, "pacific0"));
    EXPECT_TRUE(test::near(named.at(int(q.x), int(q.y)), p.accent, 4));
    const Rectangle label{q.x + 10, q.y - 9, 60, 14};
    EXPECT_TRUE(test::anyNear(named, label, p.text, 60));
    EXPECT_FALSE(test::sameRegion(named, unnamed, label));
    EXPECT_TRUE(test::near(unnamed.at(int(q.x), int(q.y)), p.accent, 4));
    // The waiting line only when someone has no position.
    const Rectangle waiting{map.x + 20, map.y + map.height - 34, 200, 16};
    EXPECT_TRUE(test::anyNear(named, waiting, p.textDim, 40));
    EXPECT_FALSE(test::sameRegion(named, empty, waiting));
    // Dropping the eighth entry removes the only player without a position, so this corner must
    // match the empty map.
    const Frame allPlaced = draw(std::vector<OnlinePlayer>(eight.begin(), eight.begin() + 7));
    EXPECT_TRUE(test::sameRegion(allPlaced, empty, waiting));
    EXPECT_TRUE(test::anyNear(empty, {map.x + 20, map.y + 18, 120, 18}, p.accentAlt, 40));
}

// Repeats the drawing test for each listed window size, as the map rectangle and every sampled
// pixel scale with it.
INSTANTIATE_TEST_SUITE_P(Sizes, WorldMapDrawing, ::testing::ValuesIn(test::kScreenSizes), test::sizeName);

}  // namespace
}  // namespace kestrove

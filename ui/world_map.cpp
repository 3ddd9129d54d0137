/*
 * Places online players on a flat map: degrees become screen points, and the grid, land and dots
 * are drawn from those points. projectWorldMapPoint is the one place where degrees turn into
 * pixels, so these layers line up. A player becomes a dot in three steps, countryCoordinates,
 * jitteredMapPoint and then the projection; one without coordinates gets no dot and goes into the
 * waiting line. Nothing is kept between calls: drawWorldMap works everything out again and paints
 * from back to front.
 */
#include "ui/world_map.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/hash.h"
#include "ui/color_alpha.h"
#include "ui/world_map_countries.h"
#include "ui/world_map_shapes.h"

namespace kestrove {

namespace {

// The grid lines in drawWorldMap end 18 px from the box, 4 px outside this inset, so they run
// slightly past the outermost projected points.
constexpr float kInset = 22;

}  // namespace

Vector2 projectWorldMapPoint(Rectangle map, GeoPoint point) {
    const float lon = std::clamp(point.longitude, -180.0f, 180.0f);
    const float lat = std::clamp(point.latitude, -85.0f, 85.0f);
    // The floor of 1 keeps the scale positive: a map 30 px wide would otherwise give 30 - 44 = -14
    // and swap east and west.
    const float usableWidth = std::max(map.width - 2 * kInset, 1.0f);
    const float usableHeight = std::max(map.height - 2 * kInset, 1.0f);
    // Latitude is subtracted from 85 because screen y grows downward; 85 and 170 must match the
    // clamp above. On a 1044 by 214 map at the origin the usable area is 1000 by 170, so longitude
    // 90, latitude 45 lands at x = 22 + 270 / 360 * 1000 = 772 and y = 22 + 40 = 62.
    return {map.x + kInset + (lon + 180) / 360 * usableWidth, map.y + kInset + (85 - lat) / 170 * usableHeight};
}

std::optional<GeoPoint> countryCoordinates(const OnlinePlayer& player) {
    if (player.location) return player.location;
    std::string code = player.country;
    // Changes a copy, so the player's own code stays as sent. Only a to z are raised, whatever the
    // locale.
    for (char& c : code) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    const auto& table = countryCenters();
    const auto found = table.find(code);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

GeoPoint jitteredMapPoint(GeoPoint point, std::string_view name) {
    // The same name gives the same offset, so a dot does not jump between frames. The remainders
    // are taken while the hash is unsigned, so the steps run from -45 to 44 and from -35 to 34. A
    // hash of 1000 gives 10 - 45 = -35 steps, -1.225 degrees of longitude, and 1000 / 91 = 10, 10
    // - 35 = -25 steps, -0.875 degrees of latitude.
    const uint64_t h = fnv1a64(name);
    const int lonStep = static_cast<int>(h % 90) - 45;
    const int latStep = static_cast<int>((h / 91) % 70) - 35;
    return {point.longitude + static_cast<float>(lonStep) * 0.035f,
            point.latitude + static_cast<float>(latStep) * 0.035f};
}

std::vector<MapTriangle> mapPolygonTriangles(Rectangle map, const std::vector<GeoPoint>& points) {
    std::vector<MapTriangle> triangles;
    if (points.size() < 3) return triangles;
    std::vector<Vector2> projected;
    projected.reserve(points.size());
    Vector2 centre{0, 0};
    for (const GeoPoint& p : points) {
        projected.push_back(projectWorldMapPoint(map, p));
        centre.x += projected.back().x;
        centre.y += projected.back().y;
    }
    // This is the mean of the corners, not of the area, so closely spaced points pull it toward
    // them. The early return rules out a division by zero.
    centre.x /= static_cast<float>(projected.size());
    centre.y /= static_cast<float>(projected.size());
    triangles.reserve(projected.size());
    for (size_t i = 0; i < projected.size(); ++i) {
        // The remainder joins the last point back to the first, so n points give n triangles.
        MapTriangle t{centre, projected[i], projected[(i + 1) % projected.size()]};
        // A concave outline fanned from its centre has triangles of both windings.
        windCounterClockwise(t.a, t.b, t.c);
        triangles.push_back(t);
    }
    return triangles;
}

Color worldMapLandColor(const UiPalette& palette) { return lerpColor(palette.panelRaised, palette.text, 0.4f); }

// Uses the same countryCoordinates test that decides whether drawWorldMap draws a dot, so both
// reach the same number.
size_t mappedPlayerCount(const std::vector<OnlinePlayer>& players) {
    return static_cast<size_t>(std::count_if(players.begin(), players.end(),
                                             [](const OnlinePlayer& p) { return countryCoordinates(p).has_value(); }));
}

std::string worldMapCountText(size_t mapped, size_t total) {
    return std::to_string(mapped) + " mapped / " + std::to_string(total) + " online";
}

void drawMapPolygon(Rectangle map, const std::vector<GeoPoint>& points, Color fill, Color outline) {
    if (points.size() < 3) return;
    for (const MapTriangle& t : mapPolygonTriangles(map, points)) DrawTriangle(t.a, t.b, t.c, fill);
    // The outline comes after the fill to stay visible on top, and it closes itself.
    for (size_t i = 0; i < points.size(); ++i) {
        DrawLineV(projectWorldMapPoint(map, points[i]), projectWorldMapPoint(map, points[(i + 1) % points.size()]),
                  outline);
    }
}

void drawMapPolyline(Rectangle map, const std::vector<GeoPoint>& points, Color color, float width) {
    // Comparing i + 1 keeps an empty list from wrapping the unsigned size below zero. The line
    // stays open unless the last point repeats the first.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        DrawLineEx(projectWorldMapPoint(map, points[i]), projectWorldMapPoint(map, points[i + 1]), width, color);
    }
}

void drawWorldMap(const UiPalette& palette, Rectangle map, const std::vector<OnlinePlayer>& players) {
    drawPanel(map, withAlpha255(palette.panelRaised, 137), withAlpha255(palette.text, 51));
    const Color grid = withAlpha255(palette.text, 35);
    for (const float lon : {-120.0f, -60.0f, 0.0f, 60.0f, 120.0f}) {
        // Only x is used, so the latitude given here has no effect.
        const float x = projectWorldMapPoint(map, {lon, 0}).x;
        DrawLineV({x, map.y + 18}, {x, map.y + map.height - 18}, grid);
    }
    for (const float lat : {-60.0f, -30.0f, 0.0f, 30.0f, 60.0f}) {
        const float y = projectWorldMapPoint(map, {0, lat}).y;
        DrawLineV({map.x + 18, y}, {map.x + map.width - 18, y}, grid);
    }
    const Color land = worldMapLandColor(palette);
    // Table order is paint order: a later shape goes over an earlier one where they overlap.
    for (const WorldMapShape& shape : worldMapShapes()) {
        if (shape.filled) {
            drawMapPolygon(map, shape.points, withAlpha255(land, shape.fillAlpha),
                           withAlpha255(palette.text, shape.lineAlpha));
        } else {
            drawMapPolyline(map, shape.points, withAlpha255(palette.text, shape.lineAlpha), shape.lineWidth);
        }
    }
    // Counts players without a position too: nine online with two on the map show no names.
    const bool named = players.size() <= kWorldMapMaxNamedPlayers;
    size_t mapped = 0;
    for (const OnlinePlayer& player : players) {
        const std::optional<GeoPoint> p = countryCoordinates(player);
        if (!p) continue;
        // The nudge also moves a location the player sent, not just a country centre. If it goes
        // past 180 degrees, the projection's clamp holds the dot at the edge.
        const Vector2 q = projectWorldMapPoint(map, jitteredMapPoint(*p, player.name));
        DrawCircleV(q, 5, palette.accent);
        // The ring takes a whole-pixel centre, so it can sit a fraction of a pixel off the dot.
        DrawCircleLines(static_cast<int>(q.x), static_cast<int>(q.y), 9, withAlpha255(palette.accent, 112));
        if (named) drawTextAt(fitText(player.name, 12, 120), q.x + 10, q.y - 9, 12, palette.text);
        ++mapped;
    }
    drawTextAt(worldMapCountText(mapped, players.size()), map.x + 20, map.y + 18, 17, palette.accentAlt);
    // mapped cannot exceed the list size, so the unsigned subtraction does not wrap.
    if (mapped < players.size()) {
        drawTextAt(std::to_string(players.size() - mapped) + " waiting for country data", map.x + 20,
                   map.y + map.height - 34, 14, palette.textDim);
    }
}

}  // namespace kestrove

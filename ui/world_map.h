// The World Map tab of the online hub: a flat longitude-latitude map with the
// fixed land shapes and one dot per player placed by their coordinates or
// their country's centre, nudged by their name so neighbours stay apart.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "online/online_list_rows.h"
#include "ui/ui_kit.h"

namespace kestrove {

// More players than this and the dots carry no names.
inline constexpr size_t kWorldMapMaxNamedPlayers = 8;

struct MapTriangle {
    Vector2 a{};
    Vector2 b{};
    Vector2 c{};
};

// Equirectangular, 22 px inside every side of the map; longitude clamped to
// -180..180 and latitude to -85..85, north up. A map narrower or lower than
// the insets puts every point on one column or row.
Vector2 projectWorldMapPoint(Rectangle map, GeoPoint point);

// The player's own location when the backend sent one, else the centre of
// their country (code upper-cased); none for an unknown or empty code.
std::optional<GeoPoint> countryCoordinates(const OnlinePlayer& player);

// The point a player's dot is drawn at: `point` moved by up to 1.575 degrees
// of longitude and 1.225 of latitude, fixed by the FNV-1a hash of the name.
GeoPoint jitteredMapPoint(GeoPoint point, std::string_view name);

// The fan of a filled outline from the mean of its projected points, each
// triangle wound counter-clockwise on screen so none is culled. Fewer than
// three points give none.
std::vector<MapTriangle> mapPolygonTriangles(Rectangle map, const std::vector<GeoPoint>& points);

// panelRaised moved 40 % toward the text colour.
Color worldMapLandColor(const UiPalette& palette);

// How many of the players have a position on the map.
size_t mappedPlayerCount(const std::vector<OnlinePlayer>& players);
// "3 mapped / 5 online".
std::string worldMapCountText(size_t mapped, size_t total);

void drawMapPolygon(Rectangle map, const std::vector<GeoPoint>& points, Color fill, Color outline);
void drawMapPolyline(Rectangle map, const std::vector<GeoPoint>& points, Color color, float width);
// The tab: map box, graticule, land shapes, player dots, the count line and,
// when some players have no position, how many wait for country data.
void drawWorldMap(const UiPalette& palette, Rectangle map, const std::vector<OnlinePlayer>& players);

}  // namespace kestrove

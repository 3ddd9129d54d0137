// The world map's fixed land shapes: filled outlines and coast lines in
// longitude and latitude, drawn in table order every frame.
#pragma once

#include <vector>

#include "online/online_list_rows.h"

namespace kestrove {

struct WorldMapShape {
    const char* region = "";
    bool filled = false;       // a polygon with a fill; else an open polyline
    unsigned char fillAlpha = 0;  // land colour alpha, polygons only
    unsigned char lineAlpha = 0;  // text colour alpha of the outline or line
    float lineWidth = 1;          // pixels; polygon outlines are always 1 px
    std::vector<GeoPoint> points;  // clockwise on a north-up map; a closed coast repeats its first point
};

// The 28 shapes, polygons first (the twelve land masses), then the coasts.
const std::vector<WorldMapShape>& worldMapShapes();

}  // namespace kestrove

/*
 * Holds the fixed land outlines as longitude-latitude points in degrees and hands them out as one
 * shared read-only list. Each entry is made by one of two helpers, land for a filled area or coast
 * for a bare line, and the filled flag they set tells drawWorldMap which way to draw it. The
 * filled areas are added first and the lines after them, so the finer coasts are painted over the
 * coarse fills. The list is built on the first call to worldMapShapes and reused from then on.
 */
#include "ui/world_map_shapes.h"

namespace kestrove {

namespace {

// The points need not repeat the first one, since drawMapPolygon closes the outline, and they may
// run in either direction because each fill triangle is rewound. The width of 1 is only a filler:
// drawMapPolygon takes no width.
WorldMapShape land(const char* region, std::vector<GeoPoint> points, unsigned char fillAlpha = 137,
                   unsigned char lineAlpha = 86) {
    return {region, true, fillAlpha, lineAlpha, 1, std::move(points)};
}

// The fill alpha of 0 is not read for a line. The points are joined as listed and no further, so a
// closed coast must end on its first point again.
WorldMapShape coast(const char* region, unsigned char alpha, float width, std::vector<GeoPoint> points) {
    return {region, false, 0, alpha, width, std::move(points)};
}

std::vector<WorldMapShape> buildShapes() {
    std::vector<WorldMapShape> s;
    // Longitude comes first in each pair. These 11 points become 11 fill triangles around their
    // mean, so a new outline should keep each edge in plain view of that mean, or the fill spills
    // over the border.
    s.push_back(land("North America", {{-166, 68}, {-125, 70}, {-95, 72}, {-64, 60}, {-56, 52}, {-76, 35},
                                       {-80, 25}, {-88, 21}, {-83, 9}, {-105, 20}, {-124, 42}}));
    s.push_back(land("South America",
                     {{-77, 8}, {-62, 11}, {-35, -5}, {-41, -22}, {-58, -38}, {-69, -55}, {-73, -37}, {-81, -6}}));
    s.push_back(land("Greenland", {{-55, 78}, {-20, 82}, {-18, 75}, {-40, 65}, {-44, 60}, {-56, 72}}));
    s.push_back(land("Europe", {{-9, 37}, {-9, 43}, {2, 51}, {5, 62}, {28, 71}, {40, 50}, {26, 40}}));
    s.push_back(land("Africa", {{-17, 21}, {-6, 36}, {32, 31}, {51, 12}, {40, -16}, {20, -35}, {9, 4}}));
    // Stops at longitude 180 because the projection clamps and does not wrap: a point at 190 would
    // be drawn at 180, and an edge from 179 to -179 would cross the whole map.
    s.push_back(land("Asia", {{40, 67}, {70, 73}, {100, 77}, {140, 72}, {180, 68}, {163, 59}, {142, 52},
                              {122, 31}, {106, 10}, {90, 22}, {48, 30}}));
    // Three points are the fewest that mapPolygonTriangles fills. Their mean is longitude 233 / 3
    // = 77.67, latitude 51 / 3 = 17, and three triangles meet there.
    s.push_back(land("Indian subcontinent", {{67, 23}, {88, 22}, {78, 6}}));
    s.push_back(land("Australia", {{114, -22}, {137, -12}, {153, -27}, {146, -39}, {116, -35}}));
    s.push_back(land("Southeast Asian islands", {{95, 6}, {117, 7}, {150, -6}, {114, -8}}));
    s.push_back(land("Japan", {{138, 45}, {146, 39}, {142, 32}, {130, 33}}));
    s.push_back(land("New Zealand", {{167, -34}, {178, -38}, {173, -47}}));
    // Closes along the map's lower and side edges.
    s.push_back(land("Antarctica",
                     {{-180, -63}, {-130, -66}, {-72, -68}, {-20, -66}, {38, -69}, {92, -65}, {148, -67}, {180, -64},
                      {180, -85}, {-180, -85}},
                     81, 183));

    // Runs through most corners of the filled North America with extra points between them, so a
    // corner moved in one list should be moved in the other. The 24 points give 23 segments; the
    // step from the last back to the first is left to the fainter outline of the filled shape.
    s.push_back(coast("North American coast", 158, 1.25f,
                      {{-166, 68}, {-156, 71}, {-140, 70}, {-125, 70}, {-110, 68}, {-95, 72}, {-82, 68}, {-78, 62},
                       {-64, 60}, {-56, 52}, {-66, 45}, {-70, 41}, {-76, 35}, {-81, 31}, {-80, 25}, {-90, 30},
                       {-97, 27}, {-97, 19}, {-88, 16}, {-83, 9}, {-92, 15}, {-105, 20}, {-117, 32}, {-124, 42}}));
    s.push_back(coast("South American coast", 158, 1.25f,
                      {{-77, 8}, {-72, 12}, {-62, 11}, {-52, 5}, {-44, -2}, {-35, -5}, {-38, -13}, {-41, -22},
                       {-48, -26}, {-53, -33}, {-58, -38}, {-65, -42}, {-68, -50}, {-69, -55}, {-74, -50},
                       {-73, -37}, {-71, -18}, {-81, -6}, {-80, 1}}));
    // Ends on its first point, which closes the ring: 10 points, nine segments.
    s.push_back(coast("Greenland coast", 158, 1.1f,
                      {{-55, 78}, {-35, 83}, {-20, 82}, {-18, 75}, {-22, 70}, {-40, 65}, {-44, 60}, {-50, 64},
                       {-56, 72}, {-55, 78}}));
    // Left open in the east, where the land goes on into Asia; the filled shape's corner at 40, 50
    // is not part of this line.
    s.push_back(coast("European coast", 158, 1.15f,
                      {{26, 40}, {22, 37}, {16, 38}, {12, 44}, {9, 44}, {3, 43}, {-5, 36}, {-9, 37}, {-9, 43},
                       {-2, 46}, {-4, 48}, {2, 51}, {8, 54}, {5, 62}, {14, 67}, {28, 71}}));
    s.push_back(coast("African coast", 158, 1.25f,
                      {{-17, 21}, {-10, 30}, {-6, 36}, {10, 37}, {20, 32}, {32, 31}, {35, 28}, {43, 12},
                       {51, 12}, {45, 2}, {40, -10}, {40, -16}, {35, -24}, {32, -29}, {27, -34}, {20, -35},
                       {17, -29}, {12, -17}, {13, -6}, {9, 4}, {-4, 5}, {-13, 8}, {-17, 15}, {-17, 21}}));
    // Starts at 40, 67 and ends at 48, 30, leaving the western land side without a coast line.
    s.push_back(coast("Asian coast", 158, 1.2f,
                      {{40, 67},   {55, 70},  {70, 73},  {80, 73},   {100, 77}, {112, 74}, {130, 71}, {140, 72},
                       {160, 70},  {180, 68}, {178, 64}, {163, 59},  {156, 51}, {142, 52}, {135, 44}, {128, 38},
                       {122, 31},  {118, 24}, {108, 21}, {106, 10},  {100, 13}, {98, 8},   {96, 17},  {90, 22},
                       {80, 15},   {73, 20},  {66, 25},  {57, 25},   {48, 30}}));
    s.push_back(coast("Australian coast", 158, 1.25f,
                      {{114, -22}, {122, -17}, {130, -12}, {137, -12}, {142, -11}, {146, -19}, {153, -27},
                       {146, -39}, {116, -35}, {114, -22}}));
    // The region text also names a filled shape above, as it does for Japan and New Zealand, so it
    // cannot serve as a unique key.
    s.push_back(coast("Southeast Asian islands", 71, 1.0f,
                      {{95, 6}, {104, -5}, {114, -8}, {125, -9}, {140, -8}, {150, -6}, {141, -2}, {125, 1},
                       {117, 7}, {110, 2}}));
    s.push_back(coast("Japan", 71, 1.0f, {{141, 45}, {142, 40}, {140, 35}, {131, 33}, {130, 31}}));
    s.push_back(coast("New Zealand", 71, 1.0f, {{172, -34}, {178, -38}, {175, -41}, {170, -46}, {167, -46}}));
    // This island and the next two have no filled shape of their own, so only their closed outline
    // marks them.
    s.push_back(coast("Madagascar", 71, 1.0f, {{48, -13}, {50, -20}, {49, -26}, {45, -24}, {44, -17}, {48, -13}}));
    s.push_back(coast("Great Britain", 71, 1.0f, {{-5, 50}, {1, 51}, {0, 53}, {-2, 57}, {-5, 58}, {-5, 50}}));
    s.push_back(coast("Ireland", 71, 1.0f, {{-10, 52}, {-6, 52}, {-6, 55}, {-8, 55}, {-10, 54}, {-10, 52}}));
    // A single open stroke serves for the whole group, so the points must stay in drawing order.
    s.push_back(coast("Cuba and the Bahamas", 71, 1.0f, {{-85, 22}, {-78, 23}, {-74, 20}, {-77, 24}, {-78, 27}}));
    s.push_back(coast("Lesser Antilles arc", 71, 1.0f, {{-65, 18}, {-61, 16}, {-61, 13}, {-62, 11}}));
    // Leaves out the two corners at latitude -85 that the filled Antarctica needs, so this line
    // runs from one side of the map to the other without following the lower edge.
    s.push_back(coast("Antarctic coast", 51, 1.0f,
                      {{-180, -63}, {-130, -66}, {-100, -72}, {-72, -68}, {-57, -63}, {-20, -66}, {38, -69},
                       {92, -65}, {120, -66}, {148, -67}, {180, -64}}));
    return s;
}

}  // namespace

const std::vector<WorldMapShape>& worldMapShapes() {
    // A local static is initialised once even when several threads make the first call, and the
    // returned reference stays valid until the program's statics are destroyed. Callers share this
    // one list, which is why it is const.
    static const std::vector<WorldMapShape> shapes = buildShapes();
    return shapes;
}

}  // namespace kestrove

/*
 * Builds and paints note heads around a centre, with every dimension a fraction of the size except
 * the line widths. drawNoteShape picks the shape; arrows go through drawArrowPolygon, while
 * diamonds share its pattern of computing the points, filling them as a fan and then stroking the
 * outline over the fill.
 */
#include "ui/note_shapes.h"

#include <algorithm>
#include <cmath>

#include "core/options.h"
#include "ui/ui_kit.h"

namespace kestrove {

namespace {

// The closed outline of a polygon as 3-px lines.
void strokePolygon(const Vector2* points, int count, Color color) {
    // The modulo joins the last point back to the first.
    for (int i = 0; i < count; ++i) DrawLineEx(points[i], points[(i + 1) % count], 3, color);
}

Vector2 direction(int lane) {
    switch (lane) {
        case 0: return {-1, 0};
        case 1: return {0, 1};
        case 3: return {1, 0};
        default: return {0, -1};
    }
}

}  // namespace

std::array<Vector2, 7> arrowPoints(Vector2 c, int lane, float s) {
    const Vector2 d = direction(lane);
    // The lane direction turned by a quarter, so one set of along/side numbers serves all four
    // lanes.
    const Vector2 n{-d.y, d.x};
    auto at = [&](float along, float side) {
        return Vector2{c.x + along * s * d.x + side * s * n.x, c.y + along * s * d.y + side * s * n.y};
    };
    // Lane 3 at size 100 puts the tip 54 px right of the centre and the tail's end 46 px left of
    // it. The outline is concave, but straight lines from the tip to the other points stay inside
    // it, so the tip has to remain first for a fan around it to fill the arrow.
    return {at(0.54f, 0), at(0.12f, 0.46f), at(0.12f, 0.24f), at(-0.46f, 0.24f),
            at(-0.46f, -0.24f), at(0.12f, -0.24f), at(0.12f, -0.46f)};
}

std::array<Vector2, 4> diamondPoints(Vector2 c, float s) {
    return {Vector2{c.x, c.y - 0.52f * s}, Vector2{c.x + 0.52f * s, c.y}, Vector2{c.x, c.y + 0.52f * s},
            Vector2{c.x - 0.52f * s, c.y}};
}

void drawArrowPolygon(Vector2 center, int lane, float size, Color fill, Color outline, float alpha) {
    const Color f = colorWithAlpha(fill, alpha);
    const Color o = colorWithAlpha(outline, alpha);
    const std::array<Vector2, 7> points = arrowPoints(center, lane, size);
    fillTriangleFan(points.data(), 7, f);
    strokePolygon(points.data(), 7, o);
}

void drawNoteShape(Vector2 c, int lane, float s, Color fill, Color outline, float alpha, int32_t shape) {
    const Color f = colorWithAlpha(fill, alpha);
    const Color o = colorWithAlpha(outline, alpha);
    switch (static_cast<NoteShape>(shape)) {
        // drawArrowPolygon applies alpha itself, so it gets the unscaled colours.
        case NoteShape::Arrows: drawArrowPolygon(c, lane, s, fill, outline, alpha); return;
        case NoteShape::Bars: {
            const Rectangle bar{c.x - 0.58f * s, c.y - 0.25f * s, 1.16f * s, 0.5f * s};
            DrawRectangleRounded(bar, 0.22f, 8, f);
            DrawRectangleRoundedLinesEx(bar, 0.22f, 8, 3, o);
            DrawLineEx({c.x - 0.16f * s, c.y}, {c.x + 0.16f * s, c.y}, 2, colorWithAlpha(outline, 0.75f * alpha));
            return;
        }
        case NoteShape::Circles:
            DrawCircleV(c, 0.5f * s, f);
            DrawCircleLines(static_cast<int>(c.x), static_cast<int>(c.y), 0.5f * s, o);
            DrawCircleV(c, 0.16f * s, colorWithAlpha(outline, 0.42f * alpha));
            return;
        // Leaves the switch for the diamond code below, which unlisted values also reach.
        case NoteShape::Diamonds: break;
    }
    const std::array<Vector2, 4> points = diamondPoints(c, s);
    fillTriangleFan(points.data(), 4, f);
    strokePolygon(points.data(), 4, o);
}

}  // namespace kestrove

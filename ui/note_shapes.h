// Note heads in the four shapes (arrows, bars, circles, diamonds), also used
// for receptors and lane flashes. Fills go through the kit's fillTriangleFan,
// which winds every triangle the way raylib draws it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/rl/raylib.h"

namespace kestrove {

// The seven points of the arrow: the tip, then around the outline. Lane
// Left/Down/Up/Right points that way; any other lane points up.
std::array<Vector2, 7> arrowPoints(Vector2 center, int lane, float size);
// Top, right, bottom, left.
std::array<Vector2, 4> diamondPoints(Vector2 center, float size);

// One note head of the shape (NoteShape value; any other value is a diamond).
// Fill and outline are used by their R, G, B with alpha clamp(alpha) x 255.
void drawNoteShape(Vector2 center, int lane, float size, Color fill, Color outline, float alpha, int32_t shape);
void drawArrowPolygon(Vector2 center, int lane, float size, Color fill, Color outline, float alpha);

}  // namespace kestrove

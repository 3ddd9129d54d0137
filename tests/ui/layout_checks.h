// Rectangle checks for the layout tests.
#pragma once

#include "platform/rl/raylib.h"

namespace kestrove::test {

// The slack of 0.01 px absorbs float rounding in computed layouts.
inline bool inside(Rectangle inner, Rectangle outer) {
    return inner.x >= outer.x - 0.01f && inner.y >= outer.y - 0.01f &&
           inner.x + inner.width <= outer.x + outer.width + 0.01f &&
           inner.y + inner.height <= outer.y + outer.height + 0.01f;
}

// Strict comparisons: rectangles that merely share an edge do not overlap.
inline bool overlaps(Rectangle a, Rectangle b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace kestrove::test

// A colour with its alpha byte set directly (0..255), as the screens' "alpha n"
// colours are given, without the float round trip of colorWithAlpha.
#pragma once

#include "platform/rl/raylib.h"

namespace kestrove {

inline Color withAlpha255(Color color, unsigned char alpha) { return {color.r, color.g, color.b, alpha}; }

}  // namespace kestrove

// Text and bar drawing shared by the gameplay HUD (text fitting itself is
// the kit's fitFontSize / drawTextFitCentered).
#pragma once

#include <string>

#include "platform/rl/raylib.h"

namespace kestrove {

// Text fitted from `size` to `maxWidth` and centred on (centerX, centerY).
void drawTextFitAround(const std::string& text, float centerX, float centerY, int size, int maxWidth, Color color);

// A framed panel showing "label value"; with the label "Health" a thin bar
// under the text shows the value out of 100.
void drawLabelledBar(Rectangle rect, const std::string& label, int value, Color color);

}  // namespace kestrove

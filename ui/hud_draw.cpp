/*
 * Draws centred, size-fitted text and a framed value panel directly into the current raylib frame.
 */
#include "ui/hud_draw.h"

#include <algorithm>

#include "core/number_text.h"
#include "ui/ui_kit.h"

namespace kestrove {

void drawTextFitAround(const std::string& text, float centerX, float centerY, int size, int maxWidth, Color color) {
    const int fitted = fitFontSize(text, size, maxWidth);
    const int width = MeasureText(text.c_str(), fitted);
    DrawText(text.c_str(), static_cast<int>(centerX - width / 2.0f), static_cast<int>(centerY - fitted / 2.0f),
             fitted, color);
}

void drawLabelledBar(Rectangle r, const std::string& label, int value, Color color) {
    // The bar keeps its own fixed plate whatever the theme.
    DrawRectangleRounded(r, 0.18f, 16, Color{18, 24, 30, 255});
    DrawRectangleRoundedLinesEx(r, 0.18f, 16, 3, Color{221, 224, 229, 230});
    drawTextFitAround(label + " " + formatInt(value), r.x + r.width / 2, r.y + r.height / 2, 22,
                      static_cast<int>(r.width - 4), color);
    // The strip depends on this exact label text. The value is taken as a percentage and clamped:
    // 84 fills 0.84 of the inner width, 130 fills all of it and -5 none, while the text still
    // shows the unclamped number.
    if (label == "Health") {
        const float fill = std::clamp(value / 100.0f, 0.0f, 1.0f);
        DrawRectangleRounded({r.x + 12, r.y + r.height - 9, (r.width - 24) * fill, 4}, 0.8f, 4, color);
    }
}

}  // namespace kestrove

/*
 * Words and draws the hint for rows scrolled out of view; the text is cut to the rectangle before
 * it is measured, so its right edge meets the rectangle's.
 */
#include "ui/more_rows_hint.h"

#include "ui/ui_kit.h"

namespace kestrove {

std::string moreRowsText(int hidden, bool above) {
    return std::to_string(hidden) + (above ? " more above" : " more below");
}

void drawMoreRowsHint(Rectangle rect, int hidden, bool above, int fontSize, Color color) {
    if (hidden <= 0) return;
    const std::string text = fitText(moreRowsText(hidden, above), fontSize, rect.width);
    const float width = static_cast<float>(MeasureText(text.c_str(), fontSize));
    drawTextAt(text, rect.x + rect.width - width, rect.y + 1, static_cast<float>(fontSize), color);
}

}  // namespace kestrove

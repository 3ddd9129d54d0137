/*
 * Draws the panel purely from the rectangle it is given, so a caller can place it at different
 * sizes. The width decides whether the battle keys appear beside the dance lanes; the height
 * decides which lane glyphs are drawn and how the two battle rows are squeezed. Key names are read
 * from the settings on each draw through keyOf, for the dance lanes and the battle rows alike.
 */
#include "ui/key_layout_panel.h"

#include <algorithm>
#include <string>

#include "core/input_actions.h"
#include "ui/color_alpha.h"

namespace kestrove {

namespace {

// Needs the four actions of a group to have consecutive values in lane order, starting at first.
std::string keyOf(const Settings& settings, InputAction first, int lane) {
    return keyName(settings.keyFor(static_cast<InputAction>(static_cast<int32_t>(first) + lane)));
}

// One labelled row of four key buttons inside the battle area.
void laneKeyColumns(const Settings& settings, Rectangle area, const char* label, InputAction first, float y,
                    float height, Color k, const UiPalette& p) {
    DrawTextEx(GetFontDefault(), label, {area.x + 2, y + height / 2 - 7}, 13, 1, k);
    // 70 px go to the label and 4 to the right margin; an area 238 px wide leaves 41 per column
    // and 35 per button.
    const float g = (area.width - 74) / 4;
    for (int i = 0; i < 4; ++i) {
        drawSmallButton({area.x + 70 + static_cast<float>(i) * g + 3, y, g - 6, height}, keyOf(settings, first, i),
                        withAlpha255(p.panel, 209), withAlpha255(k, 122), p.text);
    }
}

}  // namespace

void drawKeyLayoutPanel(const Settings& settings, Rectangle r, const UiPalette& p) {
    if (r.width <= 0 || r.height <= 0) return;
    DrawRectangleRounded(r, 0.08f, 8, withAlpha255(p.panelRaised, 158));
    DrawRectangleRoundedLinesEx(r, 0.08f, 8, 2, withAlpha255(p.accent, 114));
    DrawTextEx(GetFontDefault(), "P1 Key Layout", {r.x + 16, r.y + 10}, 16, 1, p.text);
    DrawTextEx(GetFontDefault(), "Dance", {r.x + 18, r.y + 34}, 13, 1, p.textDim);
    // A wide panel gives the battle keys more than their 238 px, so key names are not cut.
    const float side = r.width >= 620 ? std::clamp(0.3f * r.width, 238.0f, 330.0f) : 0.0f;
    // The battle area and an 18 px gap come off the width first: a panel 800 px wide has side 240
    // and dance 506.
    const Rectangle dance{r.x + 18, r.y + 50, r.width - 36 - (side > 0 ? side + 18 : 0.0f), r.height - 66};
    DrawRectangleRounded(dance, 0.08f, 8, withAlpha255(p.panel, 102));
    DrawRectangleRoundedLinesEx(dance, 0.08f, 8, 2, withAlpha255(p.text, 40));
    const float c = dance.width / 4;
    const float offsets[4] = {0.1f, 0.36f, 0.22f, 0.02f};
    const NoteShape shape = static_cast<NoteShape>(settings.noteShape);
    for (int i = 0; i < 4; ++i) {
        const Color lane = i % 2 == 0 ? p.accent : p.accentAlt;
        const float left = dance.x + static_cast<float>(i) * c;
        const float cx = left + c / 2;
        const float t = dance.y + 7;
        const float d = dance.height - 14;
        // The button is 23 px high, which leaves 6 px below it in the lane.
        const float buttonTop = t + d - 29;
        DrawRectangleRounded({left + 6, t, c - 12, d}, 0.06f, 6, withAlpha255(p.panelRaised, i == 0 || i == 3 ? 91 : 66));
        // Without this test a low lane would draw the line upside down, over the button.
        if (d - 34 > 8) DrawLineEx({cx, t + 8}, {cx, t + d - 34}, 1, withAlpha255(p.text, 35));
        const Direction direction = static_cast<Direction>(i);
        // In a low panel the glyphs move up and shrink rather than run under the key buttons.
        float glyphY = t + 18 + 18 * offsets[i];
        float glyphSize = 18;
        // A panel 130 px high has d = 50 and the button 21 px below t: the first glyph would reach
        // t + 28.8, so it becomes 17 px, centred at t + 10.5.
        if (glyphY + 9 > buttonTop - 2) {
            glyphSize = std::min(18.0f, buttonTop - t - 4);
            glyphY = t + (buttonTop - t) / 2;
        }
        // The shrunken size can fall below zero in a very low panel, so small glyphs are skipped
        // altogether.
        if (glyphSize >= 8) {
            drawNoteGlyph({cx, glyphY}, direction, glyphSize, withAlpha255(lane, 219), withAlpha255(p.text, 178), 1, shape);
        }
        // The second glyph needs d of at least 90, which means a panel at least 170 px high.
        if (t + 52 + 7 <= buttonTop - 2) {
            drawNoteGlyph({cx, t + 52}, direction, 14, withAlpha255(p.panel, 142), withAlpha255(lane, 234), 1, shape);
        }
        drawSmallButton({left + 14, buttonTop, c - 28, 23}, keyOf(settings, InputAction::P1DanceLeft, i),
                        withAlpha255(p.panel, 204), withAlpha255(lane, 140), p.text);
    }
    if (side > 0) {
        // Ends 18 px inside the panel's right edge, matching the margin on the left.
        const Rectangle battle{dance.x + dance.width + 18, r.y + 50, side, r.height - 66};
        DrawTextEx(GetFontDefault(), "Battle", {battle.x, r.y + 34}, 13, 1, p.textDim);
        DrawRectangleRounded(battle, 0.08f, 8, withAlpha255(p.panel, 86));
        DrawRectangleRoundedLinesEx(battle, 0.08f, 8, 2, withAlpha255(p.text, 35));
        // Two rows at 17 and 55 need 92 px; a lower area splits its height between them.
        float attackY = battle.y + 17;
        float defenseY = battle.y + 55;
        float height = 25;
        if (battle.height < 92) {
            // An area 40 px high gets two 14 px rows, at 4 and 22; below 12 px the height stops at
            // zero instead of going negative.
            height = std::max(std::min(25.0f, battle.height / 2 - 6), 0.0f);
            attackY = battle.y + 4;
            defenseY = battle.y + battle.height / 2 + 2;
        }
        laneKeyColumns(settings, battle, "Attack", InputAction::P1AttackLeft, attackY, height, p.accent, p);
        laneKeyColumns(settings, battle, "Defense", InputAction::P1DefenseLeft, defenseY, height, p.accentAlt, p);
    }
}

}  // namespace kestrove

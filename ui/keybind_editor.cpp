#include "ui/keybind_editor.h"

#include <algorithm>

#include "core/input_actions.h"

namespace kestrove {

namespace {

constexpr float kRowHeight = 42;

Color alpha(Color color, int byte) { return colorWithAlpha(color, static_cast<float>(byte) / 255.0f); }

// One labelled row of four key buttons for a battle side's actions.
void laneKeyColumns(const Settings& settings, Rectangle area, const char* label, InputAction first, float y, Color colour,
                    const UiPalette& p) {
    DrawTextEx(GetFontDefault(), label, {area.x + 2, y + 5}, 13, 1, colour);
    const float g = (area.width - 74) / 4;
    for (int i = 0; i < 4; ++i) {
        const InputAction action = static_cast<InputAction>(static_cast<int>(first) + i);
        drawSmallButton({area.x + 70 + i * g + 3, y, g - 6, 25}, keyName(settings.keyFor(action)), alpha(p.panel, 209),
                        alpha(colour, 122), p.text);
    }
}

}  // namespace

std::vector<UiRow> keybindEditorLayoutFor(int width, int height, int selectedRow) {
    const int visible = std::max(1, (height - 210 - 34) / 42);
    const int first = std::clamp(selectedRow - visible / 2, 0, std::max(kInputActionCount - visible, 0));
    std::vector<UiRow> rows;
    for (int k = 0; first + k < kInputActionCount && k < visible; ++k) {
        rows.push_back({60, 142 + kRowHeight * static_cast<float>(k), std::max(0.0f, width - 120.0f), kRowHeight, first + k});
    }
    return rows;
}

std::vector<UiRow> keybindEditorLayout(int selectedRow) {
    return keybindEditorLayoutFor(GetScreenWidth(), GetScreenHeight(), selectedRow);
}

void drawKeybindEditorScreen(const Settings& settings, int selectedRow, bool capturing, std::string_view statusLine) {
    const UiPalette p = uiPalette(settings);
    const float W = static_cast<float>(GetScreenWidth());
    const float H = static_cast<float>(GetScreenHeight());
    drawBackdrop(settings, capturing ? "Press a Key" : "Keybinds", statusLine);
    drawPanel({44, 126, std::max(0.0f, W - 88), std::max(0.0f, H - 210)}, alpha(p.panel, 244), alpha(p.text, 63));
    for (const UiRow& row : keybindEditorLayout(selectedRow)) {
        const bool selected = row.index == selectedRow;
        drawPanel(rowRect(row), selected ? p.panelRaised : alpha(p.panelRaised, 142),
                         selected ? p.accent : alpha(p.text, 45));
        const InputActionInfo& info = findInputAction(static_cast<InputAction>(row.index));
        // The label stops short of the key column so a narrow window never overlaps them.
        const std::string label = fitText(info.label, 17, row.width - 190 - 24);
        DrawTextEx(GetFontDefault(), label.c_str(), {row.x + 14, row.y + 8}, 17, 1, p.text);
        const std::string key = fitText(keyName(settings.keyFor(info.action)), 17, 180);
        DrawTextEx(GetFontDefault(), key.c_str(), {row.x + row.width - 190, row.y + 8}, 17, 1, p.accentAlt);
    }
}

void drawKeyLayoutPanel(const Settings& settings, Rectangle r, const UiPalette& p) {
    drawPanel(r, alpha(p.panelRaised, 158), alpha(p.accent, 114));
    DrawTextEx(GetFontDefault(), "P1 Key Layout", {r.x + 16, r.y + 10}, 16, 1, p.text);
    DrawTextEx(GetFontDefault(), "Dance", {r.x + 18, r.y + 34}, 13, 1, p.textDim);
    const float side = r.width >= 620 ? 238 : 0;
    const Rectangle I{r.x + 18, r.y + 50, r.width - 36 - (side > 0 ? side + 18 : 0), r.height - 66};
    drawPanel(I, alpha(p.panel, 102), alpha(p.text, 40));
    const NoteShape shape = static_cast<NoteShape>(settings.noteShape);
    const float c = I.width / 4;
    const float t = I.y + 7;
    const float d = I.height - 14;
    static constexpr float kRise[] = {0.1f, 0.36f, 0.22f, 0.02f};
    for (int i = 0; i < 4; ++i) {
        const Color lane = i % 2 == 0 ? p.accent : p.accentAlt;
        const float cx = I.x + i * c + c / 2;
        DrawRectangleRounded({I.x + i * c + 6, t, c - 12, d}, 0.06f, 6,
                             alpha(p.panelRaised, i == 0 || i == 3 ? 91 : 66));
        DrawLineEx({cx, t + 8}, {cx, t + d - 34}, 1, alpha(p.text, 35));
        const Direction direction = static_cast<Direction>(i);
        // A short panel keeps the key buttons and leaves out the glyphs that would sit on them.
        const float buttonTop = t + d - 29;
        const float riseY = t + 18 + 18 * kRise[i];
        if (riseY + 10 < buttonTop) {
            drawNoteGlyph({cx, riseY}, direction, 18, alpha(lane, 219), alpha(p.text, 178), 1, shape);
        }
        if (t + 52 + 8 < buttonTop) {
            drawNoteGlyph({cx, t + 52}, direction, 14, alpha(p.panel, 142), alpha(lane, 234), 1, shape);
        }
        drawSmallButton({I.x + i * c + 14, t + d - 29, c - 28, 23}, keyName(settings.keyFor(danceAction(i))),
                        alpha(p.panel, 204), alpha(lane, 140), p.text);
    }
    if (side <= 0) return;
    DrawTextEx(GetFontDefault(), "Battle", {I.x + I.width + 18, r.y + 34}, 13, 1, p.textDim);
    const Rectangle S{I.x + I.width + 18, r.y + 50, 238, r.height - 66};
    drawPanel(S, alpha(p.panel, 86), alpha(p.text, 35));
    laneKeyColumns(settings, S, "Attack", InputAction::P1AttackLeft, S.y + 17, p.accent, p);
    laneKeyColumns(settings, S, "Defense", InputAction::P1DefenseLeft, S.y + 55, p.accentAlt, p);
}

}  // namespace kestrove

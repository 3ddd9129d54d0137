/*
 * Lays out and draws a scrolling window over the input actions, without storing a scroll position:
 * the first row follows from the selected row and the window height each time.
 * keybindEditorFrameFor derives its hidden counts and hint boxes from that same row list, so the
 * hints agree with the rows drawn. Capturing a key changes just the title here.
 */
#include "ui/keybind_editor.h"

#include <algorithm>

#include "core/input_actions.h"
#include "ui/color_alpha.h"
#include "ui/more_rows_hint.h"

namespace kestrove {

namespace {

// visibleRows divides by a literal 42, so the two must change together or the rows no longer fit
// the panel.
constexpr float kRowHeight = 42;
// 16 px below the panel's top edge, which leaves room for the 14 px hint above the first row.
constexpr float kRowsTop = 142;

// The rows leave 18 px under the last one for the more-below hint, inside the panel.
int visibleRows(int height) { return std::max(1, (height - 246) / 42); }

}  // namespace

std::vector<UiRow> keybindEditorLayoutFor(int width, int height, int selectedRow) {
    const int visible = visibleRows(height);
    // With 31 actions and 11 visible rows (a 720 px window), selecting 20 starts at 15, while 30
    // is held at 20 so the last page stays full. The inner max keeps the clamp's bounds in order
    // when everything fits.
    const int first = std::clamp(selectedRow - visible / 2, 0, std::max(kInputActionCount - visible, 0));
    std::vector<UiRow> rows;
    for (int k = 0; first + k < kInputActionCount && k < visible; ++k) {
        rows.push_back({60, kRowsTop + kRowHeight * static_cast<float>(k), std::max(0.0f, width - 120.0f), kRowHeight, first + k});
    }
    return rows;
}

std::vector<UiRow> keybindEditorLayout(int selectedRow) {
    return keybindEditorLayoutFor(GetScreenWidth(), GetScreenHeight(), selectedRow);
}

KeybindEditorFrame keybindEditorFrameFor(int width, int height, int selectedRow) {
    KeybindEditorFrame f;
    f.panel = {44, 126, std::max(0.0f, static_cast<float>(width) - 88), std::max(0.0f, static_cast<float>(height) - 210)};
    const std::vector<UiRow> rows = keybindEditorLayoutFor(width, height, selectedRow);
    if (rows.empty()) return f;
    // Indices start at 0, so the first visible index is also the number of rows above it.
    f.hiddenAbove = rows.front().index;
    f.hiddenBelow = kInputActionCount - 1 - rows.back().index;
    const float hintWidth = std::max(0.0f, static_cast<float>(width) - 120);
    if (f.hiddenAbove > 0) f.aboveHint = {60, f.panel.y + 1, hintWidth, 14};
    if (f.hiddenBelow > 0) f.belowHint = {60, rows.back().y + rows.back().height + 2, hintWidth, 14};
    return f;
}

void drawKeybindEditorScreen(const Settings& settings, int selectedRow, bool capturing, std::string_view statusLine) {
    const UiPalette p = uiPalette(settings);
    const float W = static_cast<float>(GetScreenWidth());
    const float H = static_cast<float>(GetScreenHeight());
    drawBackdrop(settings, capturing ? "Press a Key" : "Keybinds", statusLine);
    const KeybindEditorFrame frame = keybindEditorFrameFor(static_cast<int>(W), static_cast<int>(H), selectedRow);
    drawPanel(frame.panel, withAlpha255(p.panel, 244), withAlpha255(p.text, 63));
    drawMoreRowsHint(frame.aboveHint, frame.hiddenAbove, true, 13, p.accentAlt);
    drawMoreRowsHint(frame.belowHint, frame.hiddenBelow, false, 13, p.accentAlt);
    for (const UiRow& row : keybindEditorLayout(selectedRow)) {
        const bool selected = row.index == selectedRow;
        drawPanel(rowRect(row), selected ? p.panelRaised : withAlpha255(p.panelRaised, 142),
                         selected ? p.accent : withAlpha255(p.text, 45));
        // The row index is used directly as the action's value, so actions must be numbered from 0
        // without gaps.
        const InputActionInfo& info = findInputAction(static_cast<InputAction>(row.index));
        // The label stops short of the key column so a narrow window never overlaps them.
        const std::string label = fitText(info.label, 17, row.width - 190 - 24);
        DrawTextEx(GetFontDefault(), label.c_str(), {row.x + 14, row.y + 8}, 17, 1, p.text);
        // Fitted to 180 px in a column that starts 190 px from the right edge, leaving a 10 px
        // margin.
        const std::string key = fitText(keyName(settings.keyFor(info.action)), 17, 180);
        DrawTextEx(GetFontDefault(), key.c_str(), {row.x + row.width - 190, row.y + 8}, 17, 1, p.accentAlt);
    }
}

}  // namespace kestrove

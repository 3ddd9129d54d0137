#include "ui/keybind_editor.h"

#include <algorithm>

#include "core/input_actions.h"
#include "ui/color_alpha.h"

namespace kestrove {

namespace {

constexpr float kRowHeight = 42;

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
    drawPanel({44, 126, std::max(0.0f, W - 88), std::max(0.0f, H - 210)}, withAlpha255(p.panel, 244), withAlpha255(p.text, 63));
    for (const UiRow& row : keybindEditorLayout(selectedRow)) {
        const bool selected = row.index == selectedRow;
        drawPanel(rowRect(row), selected ? p.panelRaised : withAlpha255(p.panelRaised, 142),
                         selected ? p.accent : withAlpha255(p.text, 45));
        const InputActionInfo& info = findInputAction(static_cast<InputAction>(row.index));
        // The label stops short of the key column so a narrow window never overlaps them.
        const std::string label = fitText(info.label, 17, row.width - 190 - 24);
        DrawTextEx(GetFontDefault(), label.c_str(), {row.x + 14, row.y + 8}, 17, 1, p.text);
        const std::string key = fitText(keyName(settings.keyFor(info.action)), 17, 180);
        DrawTextEx(GetFontDefault(), key.c_str(), {row.x + row.width - 190, row.y + 8}, 17, 1, p.accentAlt);
    }
}

}  // namespace kestrove

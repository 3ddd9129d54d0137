// The keybind editor screen: the 31 input actions with their keys.
#pragma once

#include <string_view>
#include <vector>

#include "core/settings.h"
#include "ui/ui_kit.h"

namespace kestrove {

// The rows that fit the window, the selection kept near the middle:
// index = InputAction value, rows 42 high touching each other.
std::vector<UiRow> keybindEditorLayoutFor(int width, int height, int selectedRow);
std::vector<UiRow> keybindEditorLayout(int selectedRow);  // current window

// The framed panel of the rows, and the hints that say how many actions lie
// above and below the rows shown (a zero rectangle when none do).
struct KeybindEditorFrame {
    Rectangle panel{};
    int hiddenAbove = 0;
    int hiddenBelow = 0;
    Rectangle aboveHint{};
    Rectangle belowHint{};
};
KeybindEditorFrame keybindEditorFrameFor(int width, int height, int selectedRow);

void drawKeybindEditorScreen(const Settings& settings, int selectedRow, bool capturing, std::string_view statusLine);

}  // namespace kestrove

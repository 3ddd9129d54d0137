// Small input rules the shell's screen steps share: the row a left press hit,
// and the row menus of pause and results (move, wheel, click, back, select).
#pragma once

#include <optional>
#include <vector>

#include "app/app_state.h"

namespace kestrove {

// The index of the first row holding the pointer when the left button went
// down this frame; none otherwise.
std::optional<int> clickedRow(const std::vector<UiRow>& rows);

// One frame of a row menu over `count` rows: a click selects and activates its
// row; menu_back selects and activates row 0; else left/up and right/down
// step with wrap-around and the wheel moves, each with the menu sound; then
// menu_select activates. Returns the activated row, if any.
std::optional<int> stepRowMenu(AppState& app, int& row, int count, const std::vector<UiRow>& rows);

}  // namespace kestrove

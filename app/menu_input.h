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

// The error beep of a refused action (the Miss sound); the reason goes to the status line.
void playRefusal(AppState& app);

// One frame of a modal row menu (pause, results) from this frame's actions
// and pointer, with the menu sound on a move. Returns the activated row, if any.
std::optional<int> stepRowMenu(AppState& app, int& row, const std::vector<UiRow>& rows);

}  // namespace kestrove

// The two modal boxes drawn over a gameplay frame: the pause menu of solo play
// and the quit confirmation of every other kind of play. The caller draws the
// gameplay frame first; the input steps hit-test the same layouts.
#pragma once

#include <string_view>
#include <vector>

#include "core/settings.h"
#include "engine/match.h"
#include "ui/ui_kit.h"

namespace kestrove {

// The pause box: min(W - 80, 440) wide and centred; taller than the four rows
// plus the status line, so the status never covers the last row.
Rectangle pauseMenuBox(int width, int height);
// Four touching rows: Resume, Restart, Song Select, Main Menu.
std::vector<UiRow> pauseMenuLayoutFor(int width, int height);
std::vector<UiRow> pauseMenuLayout();
void drawPauseMenu(const Settings& settings, const Match& match, int selectedRow, std::string_view statusLine,
                   std::vector<UiRow>* outRows = nullptr);

Rectangle quitConfirmBox(int width, int height);
// Two buttons side by side: Quit Match (0), Keep Playing (1).
std::vector<UiRow> quitConfirmLayoutFor(int width, int height);
std::vector<UiRow> quitConfirmLayout();
void drawQuitConfirm(const Settings& settings, const Match& match, int selectedRow, std::string_view statusLine,
                     std::vector<UiRow>* outRows = nullptr);

}  // namespace kestrove

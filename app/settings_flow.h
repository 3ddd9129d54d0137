// The settings screen's input step: moving between categories and rows, and
// what stepping or confirming a row does, saved at once and pushed to the
// match and the audio manager in the same step.
#pragma once

#include "app/app_state.h"

namespace kestrove {

void stepSettingsMenu(AppState& app);

// Opens the settings screen at its category list with Gameplay highlighted
// (first-run setup's way in; the main menu keeps the screen's state).
void openSettingsAtStart(AppState& app);

}  // namespace kestrove

// The input steps of the main menu and of first-run setup, and the stand-in
// step of the screens this build does not have.
#pragma once

#include "app/app_state.h"

namespace kestrove {

void stepMainMenu(AppState& app);
void stepFirstRunSetup(AppState& app);
// A screen this build lacks is never shown: the step returns to the main menu.
void stepUnbuiltScreen(AppState& app);

// Once a frame on any screen: the background folder scan of first setup adds
// what it has read and, when done, reports its outcome in the status line.
void pollFirstRunScan(AppState& app);

}  // namespace kestrove

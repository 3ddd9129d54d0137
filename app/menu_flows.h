// The input steps of the main menu and of first-run setup.
#pragma once

#include "app/app_state.h"

namespace kestrove {

void stepMainMenu(AppState& app);
// The main menu's way into song select: closes the dropdown and stops a LAN
// link first, so no earlier connection lingers into the play.
void openSongSelect(AppState& app, MatchMode mode);
void stepFirstRunSetup(AppState& app);

// Once a frame on any screen: the background folder scan of first setup adds
// what it has read and, when done, reports its outcome in the status line.
void pollFirstRunScan(AppState& app);

}  // namespace kestrove

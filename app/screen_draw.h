// The shell's drawing of each screen from the AppState: the arguments every
// screen's draw function takes, gathered in one place.
#pragma once

#include "app/app_state.h"

namespace kestrove {

// The current screen as it stands (no input is read).
void drawCurrentScreen(AppState& app);
// What lies over every screen: the online overlay when it is open, then the
// performance overlay when it is on.
void drawOverlays(AppState& app);

}  // namespace kestrove

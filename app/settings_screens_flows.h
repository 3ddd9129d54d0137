// The settings screen, keybind editor, HUD layout editor, tutorial and assets
// screen as the frame loop sees them: one input step each, and their drawing.
#pragma once

#include "app/app_state.h"
#include "app/assets_flow.h"
#include "app/hud_editor_flow.h"
#include "app/keybind_flow.h"
#include "app/settings_flow.h"
#include "app/tutorial_flow.h"

namespace kestrove {

// Draws the current screen when it is one of these five (nothing otherwise).
void drawSettingsScreen(const AppState& app);

}  // namespace kestrove

// The HUD layout editor's input step: select, show and hide, reset and drag
// the sixteen HUD elements; every change is saved to settings.ini at once.
#pragma once

#include "app/app_state.h"

namespace kestrove {

void stepHudLayoutEditor(AppState& app);

}  // namespace kestrove

// The keybind editor's input step: select an action, confirm, press its new key.
#pragma once

#include "app/app_state.h"

namespace kestrove {

// While capturing, the next key pressed is bound (Backspace unbinds) and
// nothing else is read. Otherwise menu_back or Escape returns to the settings
// screen: Escape always does, so an unbound or rebound menu_back never traps
// the player here.
void stepKeybindEditor(AppState& app);

}  // namespace kestrove

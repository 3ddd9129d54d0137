// The tutorial's input step: Back (or menu_back) to the main menu, Start
// Singleplayer (or menu_select) to song select.
#pragma once

#include "app/app_state.h"

namespace kestrove {

void stepTutorial(AppState& app);

}  // namespace kestrove

// The "P1 Key Layout" panel: player one's four dance keys over their lanes
// and, in a wide panel, the attack and defense keys beside them. Shown by the
// main menu and the keybind screen.
#pragma once

#include "core/settings.h"
#include "platform/rl/raylib.h"
#include "ui/ui_kit.h"

namespace kestrove {

void drawKeyLayoutPanel(const Settings& settings, Rectangle rect, const UiPalette& palette);

}  // namespace kestrove

// The assets screen's input step: choose the active noteskin, board skin and
// hit-sound pack; each choice is saved and takes effect at once.
#pragma once

#include "app/app_state.h"

namespace kestrove {

void stepAssets(AppState& app);

// Steps the active pack of a type (Noteskin, BoardSkin or Sfx; +1 or -1 with
// wrap-around through Default) and applies it at once: a noteskin's or board
// skin's style into the settings, a sound pack into the audio manager. Saves
// nothing.
void cycleActivePack(AppState& app, AssetType type, int direction);
// "Noteskin active: <id>" or "Default noteskin active.", and the same for the
// board skin and the hit sounds.
std::string activePackStatus(const Settings& settings, AssetType type);

}  // namespace kestrove

// The gameplay screen's per-frame step: the frame's input into presses,
// bursts and held lanes of the match, the other side fed by the bot, a second
// local player, a LAN peer or a replay, the match advanced, the music and
// metronome kept in step, and the end of play when a round ends.
#pragma once

#include "app/app_state.h"

namespace kestrove {

void stepGameplay(AppState& app);

// After a cut frame, or when the played music has drifted from the clock,
// seeks the song back to where the match clock says it should be.
void keepMusicInStep(AppState& app, bool frameWasCut);

}  // namespace kestrove

// What happens when a round ends (local saves, match summaries, the status
// line), the pause and results screens' steps, and quitting the match.
#pragma once

#include <string>

#include "app/app_state.h"

namespace kestrove {

// The end of play, in the frame whose update ended the round: stores what
// the play's kind keeps, sets the status and switches to Results, where the
// play's record stays until the player leaves it.
void finishPlay(AppState& app);

void stepPause(AppState& app);
void stepResults(AppState& app);

// Ends the play and goes to the main menu with the message.
void quitMatch(AppState& app, const std::string& message);

// The results screen may retry or play on: a play of a library song that
// was not a LAN or online match.
bool canContinue(AppState& app);

// The status after a solo save: the usual sentence when every write that
// was wanted succeeded, else one that says what was saved and what was not.
std::string soloSaveStatus(bool cleared, bool scoreSaved, bool profileSaved, bool replayWanted, bool replaySaved);

}  // namespace kestrove

// What happens when a round ends (local saves, match summaries, the status
// line), the pause and results screens' steps, and the two shared actions:
// restarting the song and quitting the match.
#pragma once

#include <string>

#include "app/app_state.h"

namespace kestrove {

// The end of play, in the frame whose update ended the round: stores what
// the kind of play keeps, sets the status and switches to Results.
void finishPlay(AppState& app);

void stepPause(AppState& app);
void stepResults(AppState& app);

// The song from its start; a fresh recording unless this is a replay.
void restartSong(AppState& app);
// Ends the play and goes to the main menu with the message.
void quitMatch(AppState& app, const std::string& message);

// The results screen may retry or play on: a library song that was not a
// LAN or online match.
bool canContinue(AppState& app);

// The status after a solo save: the usual sentence when every write that
// was wanted succeeded, else one that says what was saved and what was not.
std::string soloSaveStatus(bool cleared, bool scoreSaved, bool profileSaved, bool replayWanted, bool replaySaved);

}  // namespace kestrove

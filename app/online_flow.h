// The versus screens' input steps (multiplayer menu, LAN join form, online
// lobby, account form) and the online match's share of song select, the
// gameplay frame, the round end and the quit. The lobby logic itself lives
// in online/; this file lends it the shell's state and side effects.
#pragma once

#include <string>

#include "app/app_state.h"

namespace kestrove {

// The lobby's view of this shell: references into the AppState and the
// hooks for screens, sounds, the LAN link and play start.
OnlineLobbyContext onlineLobbyContext(AppState& app);

void stepMultiplayerMenu(AppState& app);
void stepLanJoin(AppState& app);
void stepOnlineLobby(AppState& app);
void stepAccount(AppState& app);

// The main menu's Multiplayer row and the social panel's account entry.
void openMultiplayerMenu(AppState& app);
void openAccountScreen(AppState& app);

// Song select during a lobby: back returns to the lobby, a picked chart is
// locked as the shared chart instead of played, and the lobby is polled.
bool songSelectServesLobby(const AppState& app);
void returnToOnlineLobby(AppState& app);
void lockPickedChart(AppState& app, const SongRecord& song);
void stepSongSelectLobbyPoll(AppState& app);

// The online part of a gameplay frame (true while the relay runs): the skip
// key, the own burst and lanes sent up, the play poll; then the held lanes.
bool onlinePlayRuns(const AppState& app);
void pressOnlineSkip(AppState& app);
void feedOnlineInput(AppState& app);
void feedOnlineHolds(AppState& app);

// The round end of an online play: " Online finish queued." to append to
// the status, or "".
std::string finishOnlinePlay(AppState& app);
// A confirmed quit: the server is told, the lobby cleared.
void leaveOnlinePlay(AppState& app);

// Over an online play: the intro-skip prompt, which shows only once a skip was asked for.
void drawOnlinePlayOverlay(AppState& app);

// At shutdown, before the window closes: every avatar texture is freed.
void releaseAvatarTextures(AppState& app);

// The four screens' drawing; false for any other screen.
bool drawVersusScreen(AppState& app);

}  // namespace kestrove

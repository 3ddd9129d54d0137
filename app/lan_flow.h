// What the main thread does with the LAN link: the events its worker queued
// applied once per frame (status texts, the client's join, a peer's chart
// starting a play, the peer's presses and bursts, a lost link), and song
// select's sharing of a chart with the peer.
#pragma once

#include <string>

#include "app/app_state.h"

namespace kestrove {

// Once per frame, before the screen's input. Events of a link stopped since
// they were queued are dropped. The peer's presses and bursts always act on
// the side this machine does not play, whatever side the peer names.
void processLanEvents(AppState& app);

// A LAN play is in progress or on its results.
bool lanPlayRuns(const AppState& app);

// True when a chart arriving now may start a play: on song select, on the
// LAN join form, or during a LAN match (a new chart replaces it).
bool lanChartWelcome(const AppState& app);

// Sends the entry's chart, as loaded, to the connected peer and starts the
// local side's play (side 1 on a client, else 0): "LAN map shared: <title>".
// False, with the reason in the status and the Miss beep, when there is no
// connected peer or the chart cannot be loaded or sent.
bool shareChartOverLan(Match& match, AudioManager& audio, const Settings& settings, const ChartLibrary& library,
                       LanConnection& lan, const SongRecord& entry, std::string& statusLine);

// Every way the shell ends the link: stopped, and when it had a role the
// status line says so, so no "Hosting LAN practice..." outlives it. A
// handler that has its own sentence sets it afterwards.
void stopLanLink(AppState& app);

// Song select's confirm while the link has a role: the share above, then the
// shell's LAN play state with a fresh recording, and gameplay.
void startSharedLanPlay(AppState& app, const SongRecord& entry);

}  // namespace kestrove

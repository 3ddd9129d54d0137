// The song collections screen in the shell: opening it, its input step, its
// draw from the shell's models, and the per-frame step of running imports.
#pragma once

#include "app/app_state.h"

namespace kestrove {

// From the main menu: row 0 selected, the list at its top.
void openSongCollections(AppState& app);

// The screen's input step: back, up and down (wrapping over the collections
// and Back), a click as a confirm, the wheel scrolling the list, and confirm
// starting a collection's download or leaving on Back.
void stepSongCollections(AppState& app);

// Confirm on collection `row`: starts its download (status "Downloading
// <name>...") or, while that collection still downloads or imports, starts
// nothing ("That collection download is already running.").
void confirmSongCollection(AppState& app, int row);

void drawSongCollections(AppState& app);

// Once a frame, on every screen: adds imported charts a slice at a time and
// shows the status text of each finished import.
void pollSongCollections(AppState& app);

}  // namespace kestrove

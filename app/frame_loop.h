// The frame loop: one call per displayed frame runs the global keys, dropped
// files, background-job completions, menu music, then the current screen's
// input step, and draws. Every frame ends in exactly one endFrame, so the
// next frame sees fresh input even when a step switched screens.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_state.h"

namespace kestrove {

// One frame. False when the loop is to end (the window was asked to close,
// or the main menu's Quit was chosen and its frame drawn).
bool runFrame(AppState& app);

// Draws the current screen as it stands, with no input handled.
void drawScreen(AppState& app);

// Last step of a drawn frame: frame time into the stats, the overlays, present.
void endFrame(AppState& app);

// The paths of one drop, each by the first rule that takes it: an avatar
// image on the account screen, a replay file, an asset pack folder, else
// charts, which are imported in the background (dropped_charts).
void handleDroppedPaths(AppState& app, const std::vector<std::filesystem::path>& paths);

}  // namespace kestrove

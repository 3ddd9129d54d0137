// Everything that moves on a player's board: tap notes, hold bodies and
// tails, their glow, and the landed-junk blocks. Draws and keeps nothing.
#pragma once

#include "platform/rl/raylib.h"
#include "ui/board_layout.h"
#include "ui/gameplay_palette.h"

namespace kestrove {

struct Match;
struct PlayerState;
struct Settings;

// The screen y of a note at a scroll offset.
float noteY(const PlayerBoardLayout& layout, double offset);

// A note head's size for a lane width: 0.86 of the lane, at most 62 px, then
// shrunk by Mini (Mini 1 gives 52 %).
float noteHeadSize(float laneWidth, float mini);

// All notes and holds of one side, in list order.
void drawNotes(const Match& match, const PlayerState& side, const PlayerBoardLayout& layout, const Settings& settings);

// One landed-junk block; index counts from 0 within its lane.
void drawJunkMarker(Rectangle rect, int index, const GameplayPalette& palette, Color accent);

}  // namespace kestrove

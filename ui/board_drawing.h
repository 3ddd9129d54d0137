// One side's board on the gameplay screen: the plate and lane dividers, the
// four HUD panels (health, score, side stats, burst), junk and the defense-key
// cells, receptors and the hit flashes. Draws from the match and keeps nothing.
#pragma once

#include "ui/board_layout.h"

namespace kestrove {

struct Match;
struct PlayerState;
struct Settings;

// Board plate, dividers and HUD panels of one side; returns its geometry.
PlayerBoardLayout drawPlayerPanels(const PlayerState& player, Rectangle board, bool onRight, const Settings& settings,
                                   double clock);
// Incoming and landed junk, the junk label and (with showKeys) the key cells.
void drawJunkAndKeyLabels(const PlayerState& player, const PlayerBoardLayout& layout, const Settings& settings,
                          double clock, int side, bool showKeys);
// Receptor plates and heads, lane key labels and the target line.
void drawReceptorRow(const PlayerBoardLayout& layout, const Settings& settings);
// Flashes, sparks and input echo of the side's hit events.
void drawLaneFlashes(const Match& match, int side, const PlayerBoardLayout& layout, const Settings& settings);

// Height of the burst meter's fill in a track: the meter out of 100, clamped
// so a meter above its maximum never spills past the track.
float burstFillHeight(float burstMeter, float trackHeight);

}  // namespace kestrove

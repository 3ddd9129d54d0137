// Where a note is on its board: its distance from the receptor line by the
// speed mode, the board progress that distance gives, and the Hidden/Sudden fade.
#pragma once

namespace kestrove {

struct Match;
struct Settings;

// The note's distance from the receptor line in board units (8 units are the
// whole approach): XMod by beats, MMod by beats over the chart's top BPM
// (never divided by less than 1), CMod (and any other mode) by seconds.
double noteScrollOffset(const Match& match, double beat, double time, const Settings& settings);

// The same with the frame's beat and clock given, so a frame asks the match once.
struct ScrollClock {
    double beat = 0;
    double clock = 0;
    double maxBpm = 1;
};
ScrollClock scrollClockOf(const Match& match);
double noteScrollOffset(const ScrollClock& now, double beat, double time, const Settings& settings);

// 0 at the spawn line, 1 on the receptor line; clamped to 0..1.12 so held
// tails lagging behind stay near the board.
float noteProgress(double offset);

// Opacity factor 0..1 of the Hidden and Sudden modifiers at a progress.
float hiddenSuddenAlpha(float progress, const Settings& settings);

}  // namespace kestrove

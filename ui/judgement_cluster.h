// The feedback after each judged press: the judgement cluster over a board
// (judgement word, combo, accuracy, early/late text, timing bar with ticks,
// judgement counts) and the screen shake on misses, junk and bursts. Both
// follow from the ages of the match's hit events; nothing is kept.
#pragma once

#include <array>
#include <string>

#include "platform/rl/raylib.h"
#include "ui/board_layout.h"
#include "ui/gameplay_palette.h"

namespace kestrove {

struct HitEvent;
struct Match;
struct PlayerState;
struct Settings;

// The strongest shake candidate of all events of both sides: a burst 3.2,
// junk sent 0.42 per unit + 0.8, a miss 1.4, each times the event's life.
float screenShakeIntensity(const Match& match);
// The frame's camera offset; (0, 0) with visualFeedback off or below 0.01.
Vector2 screenShakeOffset(const Match& match, const Settings& settings);

// The cluster's rectangles for one board: the judgement element and its six
// parts, each with its own offset, the parts hanging from the element's corner.
struct JudgementClusterRects {
    Rectangle judgement{};
    Rectangle judgeText{};
    Rectangle comboText{};
    Rectangle accuracyText{};
    Rectangle timingText{};
    Rectangle timingBar{};
    Rectangle judgeCounts{};
};
JudgementClusterRects judgementClusterRects(Rectangle board, const Settings& settings);

// The newest event of the side no older than 0.95 s; null without one.
const HitEvent* clusterEvent(const Match& match, int side);
// Opacity of the cluster for an event's age: full until about 0.78 s, then a
// smooth fade to 0 at 0.95 s.
float clusterPop(float age);

// The timing bar's ticks: at most 18 of the side's newest events that are
// neither Miss nor Empty, newest first, each placed by its offset (pinned to
// the bar's ends beyond +-0.18 s).
struct TimingTick {
    float x = 0;
    Color color{};
    float opacity = 0;
};
struct TimingTicks {
    std::array<TimingTick, 18> ticks{};
    int count = 0;
};
TimingTicks timingBarTicks(const Match& match, int side, Rectangle bar, float pop);
// x on the bar for an offset in seconds.
float timingBarX(Rectangle bar, double offset);

// Shadowed text fitted into the rectangle: a black copy moved by (2, 2) at
// 0.58 x alpha under the colour's R, G, B at alpha.
void drawScaledText(const std::string& text, Rectangle rect, int size, Color color, float alpha);

struct ClusterContext {
    const Match& match;
    const Settings& settings;
    const GameplayPalette& palette;
};
// One side's cluster (the caller checks visualFeedback and showJudgementHud).
void drawJudgementCluster(const ClusterContext& context, int side, const PlayerBoardLayout& layout,
                          const PlayerState& player);

}  // namespace kestrove

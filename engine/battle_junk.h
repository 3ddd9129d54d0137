// Battle junk: the delivery record a side queues, and the burst meter gains.
// The junk operations themselves are members of PlayerState (receive, land,
// clear) and of Match (attack, counter, burst); they live in battle_junk.cpp.
#pragma once

#include <string>

#include "engine/chart.h"

namespace kestrove {

// One entry of a side's incoming junk queue.
struct JunkDelivery {
    int lane = 0;        // 0..3, where it lands
    int amount = 0;      // units still to land; clearing can lower it
    double arrival = 0;  // match-clock time at which it lands
    std::string label;   // shown when it lands
};

inline constexpr int kLaneJunkCap = 8;

// Burst meter gain of a judged note; 0 for Empty, Miss and unknown kinds.
float burstGain(Judgement judgement, NoteKind kind);

}  // namespace kestrove

// The texts of the judgement cluster, as pure functions of the match's
// values. Percentages come from resultPercentText and clocks from formatClock,
// so every screen shows them alike.
#pragma once

#include <string>

namespace kestrove {

struct HitEvent;
struct PlayerState;

// The cluster's judgement word: the event's label when it has one, else the
// judgement's name.
std::string judgeText(const HitEvent& event);
// "On Time", "12ms Late", "2ms Early", "Miss" or "Empty"; empty for an event
// with a label.
std::string timingText(const HitEvent& event);
// "MV 1   PF 2   GR 3   GD 4   BD 5   MS 6".
std::string judgementCountsText(const PlayerState& side);

}  // namespace kestrove

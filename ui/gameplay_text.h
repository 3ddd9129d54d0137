// The texts the gameplay HUD shows, as pure functions of the match's values.
#pragma once

#include <cstdint>
#include <string>

namespace kestrove {

struct HitEvent;
struct PlayerState;

// Hundredths of a percent of an accuracy ratio, counted from whole points:
// the ratio is first rounded to millionths, so 0.57 (stored as 0.56999...)
// counts 5700 and 0.92999999 counts 9300; then truncated toward zero, so
// 0.975369 counts 9753. A ratio that is not a finite number counts 0.
int64_t accuracyHundredths(double accuracy);
// "97.53%" from the hundredths above.
std::string accuracyPercentText(double accuracy);

// "m:ss" of whole seconds, rounded (halves away from zero); negative is 0:00.
std::string formatClock(double seconds);

// The cluster's judgement word: the event's label when it has one, else the
// judgement's name.
std::string judgeText(const HitEvent& event);
// "On Time", "12ms Late", "2ms Early", "Miss" or "Empty"; empty for an event
// with a label.
std::string timingText(const HitEvent& event);
// "MV 1   PF 2   GR 3   GD 4   BD 5   MS 6".
std::string judgementCountsText(const PlayerState& side);

}  // namespace kestrove

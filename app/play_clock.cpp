/*
 * Pure checks on frame and music times, holding no state between calls.
 */
#include "app/play_clock.h"

#include <cmath>

namespace kestrove {

double boundedMatchStep(double frameSeconds) {
    // Negated so that NaN, for which every comparison is false, returns 0 as well.
    if (!(frameSeconds > 0)) return 0;
    return frameSeconds > kMaxMatchStep ? kMaxMatchStep : frameSeconds;
}

bool matchStepWasCut(double frameSeconds) { return frameSeconds > kMaxMatchStep; }

bool musicOutOfStep(double playedSeconds, double expectedSeconds, double lengthSeconds) {
    if (!std::isfinite(playedSeconds) || !std::isfinite(expectedSeconds)) return false;
    // For a 180 second file, checking stops at 179.96; a length of 0 or less skips the end test.
    if (expectedSeconds < 0 || (lengthSeconds > 0 && expectedSeconds >= lengthSeconds - kMusicDriftLimit)) return false;
    return std::fabs(playedSeconds - expectedSeconds) > kMusicDriftLimit;
}

}  // namespace kestrove

/*
 * Turns a note's beat and time into an offset, the offset into progress and the progress into an
 * opacity, keeping no state between calls.
 */
#include "ui/note_scroll.h"

#include <algorithm>

#include "core/options.h"
#include "core/settings.h"
#include "engine/match.h"

namespace kestrove {

namespace {

float smoothstep(float g) { return g * g * (3 - 2 * g); }

}  // namespace

ScrollClock scrollClockOf(const Match& match) {
    return ScrollClock{match.currentBeat(), match.clock, match.maxBpm()};
}

double noteScrollOffset(const ScrollClock& now, double beat, double time, const Settings& settings) {
    switch (static_cast<SpeedMode>(settings.speedMode)) {
        case SpeedMode::XMod: return settings.xMod * (beat - now.beat);
        // At the chart's top BPM this equals CMod at the same number; slower parts scroll
        // proportionally slower.
        case SpeedMode::MMod: return settings.mMod * (beat - now.beat) / (now.maxBpm > 1 ? now.maxBpm : 1.0);
        case SpeedMode::CMod: break;
    }
    // With cMod 600, a note one second away is 10 units out.
    return (time - now.clock) * settings.cMod / 60.0;
}

double noteScrollOffset(const Match& match, double beat, double time, const Settings& settings) {
    return noteScrollOffset(scrollClockOf(match), beat, time, settings);
}

float noteProgress(double offset) {
    // Offset 8 gives 0 and offset 0 gives 1; the upper clamp is reached at -0.96.
    const double progress = 1.0 - offset * 0.125;
    return static_cast<float>(std::clamp(progress, 0.0, 1.12));
}

float hiddenSuddenAlpha(float progress, const Settings& settings) {
    float a = 1;
    if (settings.hidden > 0) {
        // Hidden 1 fades from progress 0.38 to nothing at 0.94; Hidden 0.5 starts at 0.46 and ends
        // at half opacity.
        const float lo = 0.54f - 0.16f * settings.hidden;
        const float g = std::clamp((progress - lo) / (0.94f - lo), 0.0f, 1.0f);
        a = 1 - settings.hidden * smoothstep(g);
    }
    if (settings.sudden > 0) {
        // Sudden 1 is invisible up to 0.08 and full from 0.60.
        const float g = std::clamp((progress - 0.08f) / (0.18f * settings.sudden + 0.42f - 0.08f), 0.0f, 1.0f);
        a *= 1 + settings.sudden * (smoothstep(g) - 1);
    }
    return std::clamp(a, 0.0f, 1.0f);
}

}  // namespace kestrove

#include "ui/gameplay_text.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "engine/chart.h"
#include "engine/match_messages.h"
#include "engine/player_state.h"

namespace kestrove {

int64_t accuracyHundredths(double accuracy) {
    if (!std::isfinite(accuracy)) return 0;
    const double millionths = std::round(accuracy * 1e6);
    return static_cast<int64_t>(std::trunc(millionths / 100.0));
}

std::string accuracyPercentText(double accuracy) {
    const int64_t hundredths = accuracyHundredths(accuracy);
    const int64_t magnitude = hundredths < 0 ? -hundredths : hundredths;
    const int64_t cents = magnitude % 100;
    return std::string(hundredths < 0 ? "-" : "") + formatInt(magnitude / 100) + "." + (cents < 10 ? "0" : "") +
           formatInt(cents) + "%";
}

std::string formatClock(double seconds) {
    const double whole = std::round(std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0);
    const int64_t r = static_cast<int64_t>(std::min(whole, 1e15));
    const int64_t s = r % 60;
    return formatInt(r / 60) + ":" + (s < 10 ? "0" : "") + formatInt(s);
}

std::string judgeText(const HitEvent& event) {
    if (!event.text.empty()) return event.text;
    return judgementName(static_cast<Judgement>(event.judgement));
}

std::string timingText(const HitEvent& event) {
    if (!event.text.empty()) return "";
    const auto judgement = static_cast<Judgement>(event.judgement);
    if (judgement == Judgement::Miss) return "Miss";
    if (judgement == Judgement::Empty) return "Empty";
    const double ms = std::round(event.offset * 1000.0);
    if (!std::isfinite(ms) || ms == 0) return "On Time";
    return formatInt(static_cast<int64_t>(std::fabs(ms))) + "ms " + (ms < 0 ? "Early" : "Late");
}

std::string judgementCountsText(const PlayerState& side) {
    return "MV " + formatInt(side.marvelousCount) + "   PF " + formatInt(side.perfectCount) + "   GR " +
           formatInt(side.greatCount) + "   GD " + formatInt(side.goodCount) + "   BD " + formatInt(side.badCount) +
           "   MS " + formatInt(side.missCount);
}

}  // namespace kestrove

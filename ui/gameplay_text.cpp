/*
 * Turns one hit event or one side's counters into short display strings, with no drawing and no
 * stored state.
 */
#include "ui/gameplay_text.h"

#include <cmath>

#include "core/number_text.h"
#include "engine/chart.h"
#include "engine/match_messages.h"
#include "engine/player_state.h"

namespace kestrove {

std::string judgeText(const HitEvent& event) {
    if (!event.text.empty()) return event.text;
    return judgementName(static_cast<Judgement>(event.judgement));
}

std::string timingText(const HitEvent& event) {
    if (!event.text.empty()) return "";
    const auto judgement = static_cast<Judgement>(event.judgement);
    if (judgement == Judgement::Miss) return "Miss";
    if (judgement == Judgement::Empty) return "Empty";
    // Rounding comes before the zero test, so 0.0004 s becomes 0 ms and reads as on time, while
    // -0.012 s gives "12ms Early". A NaN or infinite offset also leaves on the next line, before
    // the integer cast.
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

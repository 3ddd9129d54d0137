/*
 * Turns chart and match records into short display strings; it draws nothing and keeps no state.
 * Difficulties arrive as indices into the chart list, not as records.
 */
#include "ui/song_select_text.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"

namespace kestrove {

std::string bpmText(const SongRecord& chart) {
    // A range of 149.8 to 150.2 differs by 0.4 and prints as one number, taken from the maximum.
    if (std::fabs(chart.minBpm - chart.maxBpm) < 0.5) return formatDoubleFixed(chart.maxBpm, 0) + " BPM";
    return formatDoubleFixed(chart.minBpm, 0) + "-" + formatDoubleFixed(chart.maxBpm, 0) + " BPM";
}

std::string difficultyCountText(const std::vector<int32_t>& difficulties) {
    if (difficulties.size() == 1) return "1 difficulty";
    return std::to_string(difficulties.size()) + " difficulties";
}

std::string meterRangeText(const std::vector<SongRecord>& charts, const std::vector<int32_t>& difficulties) {
    bool any = false;
    int32_t low = 0;
    int32_t high = 0;
    for (const int32_t index : difficulties) {
        // An index outside the chart list is skipped, so a stale one cannot read past the end.
        if (index < 0 || static_cast<size_t>(index) >= charts.size()) continue;
        const int32_t meter = charts[static_cast<size_t>(index)].meter;
        // The first valid meter seeds both bounds, so the initial zeros never reach the result:
        // meters 7, 12 and 9 give "7-12".
        low = any ? std::min(low, meter) : meter;
        high = any ? std::max(high, meter) : meter;
        any = true;
    }
    if (!any) return "?";
    if (low == high) return std::to_string(low);
    return std::to_string(low) + "-" + std::to_string(high);
}

std::string formatMatchSummaryLine(const MatchSummary& summary) {
    const MatchSummaryStats& s = summary.stats;
    const std::string who = summary.mode == "Bot Battle" ? "Bot" : "P2";
    const std::string set = "Set P1 " + std::to_string(s.playerRoundsWon) + " - " + std::to_string(s.opponentRoundsWon) +
                            " " + who;
    return "Battle R" + std::to_string(s.roundNumber) + " " + set + "  " + summary.timestamp + "  value " +
           std::to_string(s.playerValue) + "-" + std::to_string(s.opponentValue);
}

}  // namespace kestrove

/*
 * Limits how often peer charts are accepted, by summed frame time: advanceLanChartGate adds it up,
 * and judgeLanChart spends it on Accept.
 */
#include "lan/lan_chart_gate.h"

#include <cmath>

namespace kestrove {

void advanceLanChartGate(LanChartGate& gate, double seconds) {
    // A NaN must stop here: std::fmin would return its other argument and open the gate at once.
    if (!std::isfinite(seconds) || seconds <= 0) return;
    // Capped so the sum never grows without bound over a long session.
    gate.secondsSinceAccepted = std::fmin(gate.secondsSinceAccepted + seconds, kLanChartMinSeconds);
}

LanChartVerdict judgeLanChart(LanChartGate& gate, bool receiving) {
    if (!receiving) return LanChartVerdict::NotReceiving;
    if (gate.secondsSinceAccepted < kLanChartMinSeconds) return LanChartVerdict::TooSoon;
    // Refusals keep the elapsed time, so repeated early charts don't prolong the wait.
    gate.secondsSinceAccepted = 0;
    return LanChartVerdict::Accept;
}

const char* lanChartRefusalText(LanChartVerdict verdict) {
    switch (verdict) {
        case LanChartVerdict::NotReceiving: return "LAN map refused: open song select to receive shared maps.";
        case LanChartVerdict::TooSoon: return "LAN map refused: maps arrived too fast.";
        case LanChartVerdict::Accept: break;
    }
    return "";
}

}  // namespace kestrove

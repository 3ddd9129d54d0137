// When a chart sent by a LAN peer may start a play here: only while this side
// is ready to receive one (the caller decides which screens those are) and
// not sooner than a second after the last one, so a peer cannot restart the
// local play over and over.
#pragma once

namespace kestrove {

inline constexpr double kLanChartMinSeconds = 1.0;

enum class LanChartVerdict { Accept, NotReceiving, TooSoon };

struct LanChartGate {
    double secondsSinceAccepted = kLanChartMinSeconds;  // open at first
};

// Adds one frame's duration; a value that is not a finite positive number adds nothing.
void advanceLanChartGate(LanChartGate& gate, double seconds);

// The verdict on one arriving chart; Accept closes the gate for the next second.
LanChartVerdict judgeLanChart(LanChartGate& gate, bool receiving);

// The status text of a refusal; empty for Accept.
const char* lanChartRefusalText(LanChartVerdict verdict);

}  // namespace kestrove

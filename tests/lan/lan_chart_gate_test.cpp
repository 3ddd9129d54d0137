#include "lan/lan_chart_gate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrove {
namespace {

TEST(LanChartGate, AcceptsOnlyWhileReceivingAndAtMostOnceASecond) {
    LanChartGate gate;
    EXPECT_EQ(judgeLanChart(gate, false), LanChartVerdict::NotReceiving);
    EXPECT_EQ(judgeLanChart(gate, true), LanChartVerdict::Accept);  // open from the start
    EXPECT_EQ(judgeLanChart(gate, true), LanChartVerdict::TooSoon);  // back to back
    for (int i = 0; i < 59; ++i) advanceLanChartGate(gate, 1.0 / 60.0);
    EXPECT_EQ(judgeLanChart(gate, true), LanChartVerdict::TooSoon);
    advanceLanChartGate(gate, 1.0 / 30.0);
    EXPECT_EQ(judgeLanChart(gate, true), LanChartVerdict::Accept);
    // A refusal for the screen does not close the gate.
    advanceLanChartGate(gate, 5.0);
    EXPECT_EQ(judgeLanChart(gate, false), LanChartVerdict::NotReceiving);
    EXPECT_EQ(judgeLanChart(gate, true), LanChartVerdict::Accept);
}

TEST(LanChartGate, BrokenFrameTimesNeitherOpenNorOverflowTheGate) {
    LanChartGate gate;
    ASSERT_EQ(judgeLanChart(gate, true), LanChartVerdict::Accept);
    for (const double seconds : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                 -5.0, 0.0}) {
        advanceLanChartGate(gate, seconds);
        EXPECT_EQ(judgeLanChart(gate, true), LanChartVerdict::TooSoon) << seconds;
    }
    // Hours of frames still leave a finite gate that opens at once.
    for (int i = 0; i < 100000; ++i) advanceLanChartGate(gate, 1.0);
    EXPECT_TRUE(std::isfinite(gate.secondsSinceAccepted));
    EXPECT_EQ(judgeLanChart(gate, true), LanChartVerdict::Accept);
}

}  // namespace
}  // namespace kestrove

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/player_state.h"
#include "ui/gameplay_text.h"

namespace kestrove {
namespace {

TEST(AccuracyText, CountsWholePointsThenTruncates) {
    const struct {
        double accuracy;
        const char* text;
    } cases[] = {
        {0.57, "57.00%"},        // 0.57 x 10000 is 5699.999... as a double
        {0.92999999, "93.00%"},  // within a millionth of 93 %
        {0.975369, "97.53%"},    // truncated, not rounded
        {1.0, "100.00%"},
        {0.0, "0.00%"},
        {0.0005, "0.05%"},
        {-0.5, "-50.00%"},  // misses can push the points below zero
        {-0.00005, "0.00%"},
        {std::numeric_limits<double>::quiet_NaN(), "0.00%"},
    };
    for (const auto& c : cases) EXPECT_EQ(accuracyPercentText(c.accuracy), c.text) << c.accuracy;
}

TEST(AccuracyText, AScoredSideShowsItsPoints) {
    // 57 Wife points out of 100: computed as a float division, shown as 57.00%.
    PlayerState side;
    side.points = 57;
    side.maxPoints = 100;
    EXPECT_EQ(accuracyPercentText(side.accuracy()), "57.00%");
}

TEST(FormatClock, RoundsToWholeSeconds) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{83.4, "1:23"}, {3725, "62:05"}, {59.5, "1:00"}, {0.49, "0:00"}, {-3, "0:00"},
                 {std::numeric_limits<double>::infinity(), "0:00"}};
    for (const auto& c : cases) EXPECT_EQ(formatClock(c.seconds), c.text) << c.seconds;
}

TEST(JudgementCountsText, ListsTheSixCountsWithThreeBlanks) {
    PlayerState side;
    side.marvelousCount = 1;
    side.perfectCount = 2;
    side.greatCount = 3;
    side.goodCount = 4;
    side.badCount = 5;
    side.missCount = 6;
    EXPECT_EQ(judgementCountsText(side), "MV 1   PF 2   GR 3   GD 4   BD 5   MS 6");
}

}  // namespace
}  // namespace kestrove

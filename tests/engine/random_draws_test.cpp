/*
 * Checks the random draws by comparing them with values worked out from the generator's known
 * outputs for a fixed seed, and by testing range and spread over many draws. Fixed seeds make each
 * run repeat the same numbers.
 */
#include "engine/random_draws.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrove {
namespace {

TEST(RandomDraws, UniformTakesTwoOutputsHighWordSecond) {
    RandomSource random;  // default seed 5489: outputs 3499211612, 581869302
    EXPECT_DOUBLE_EQ(drawUniform(random), 0.13547700429678045);
    RandomSource check;
    check.discard(2);
    EXPECT_EQ(random, check);
}

TEST(RandomDraws, LaneIsTheTopTwoBits) {
    RandomSource random;
    // 3499211612 divided by 2^30 is about 3.26, so the shift leaves lane 3.
    EXPECT_EQ(drawLane(random), static_cast<int>(3499211612u >> 30));
    for (int i = 0; i < 1000; ++i) {
        const int lane = drawLane(random);
        EXPECT_GE(lane, 0);
        EXPECT_LE(lane, 3);
    }
}

TEST(RandomDraws, NormalHasTheAskedSpread) {
    RandomSource random(20260514);
    const int n = 20000;
    double sum = 0;
    double squares = 0;
    for (int i = 0; i < n; ++i) {
        const double x = drawNormal(random, 0.05);
        sum += x;
        squares += x * x;
    }
    const double mean = sum / n;
    // The mean of 20000 draws strays by about 0.05 / sqrt(20000) = 0.00035, far inside 0.002.
    EXPECT_NEAR(mean, 0.0, 0.002);
    EXPECT_NEAR(std::sqrt(squares / n - mean * mean), 0.05, 0.002);
    // The same seed always gives the same deviates.
    RandomSource a(9);
    RandomSource b(9);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(drawNormal(a, 1.0), drawNormal(b, 1.0));
}

}  // namespace
}  // namespace kestrove

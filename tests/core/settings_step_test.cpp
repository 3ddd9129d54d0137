#include <gtest/gtest.h>

#include "core/settings_step.h"

namespace kestrove {
namespace {

TEST(SettingsStep, StepsCarryNoFloatDrift) {
    // Twenty steps up and twenty down return exactly, and the values stay the
    // decimal the step makes: plain float sums give 1.34999979, 0.349999964 and
    // 1.00000012 here.
    float value = 0.35f;
    for (int i = 0; i < 20; ++i) value = stepSettingNumber(value, +1, 0.05, 0.35, 1.75);
    EXPECT_EQ(value, 1.35f);
    for (int i = 0; i < 20; ++i) value = stepSettingNumber(value, -1, 0.05, 0.35, 1.75);
    EXPECT_EQ(value, 0.35f);
    value = 0.1f;
    for (int i = 0; i < 18; ++i) value = stepSettingNumber(value, +1, 0.05, 0.1, 1);
    EXPECT_EQ(value, 1.0f);
    // A value off the step's grid keeps its own decimals.
    value = 0.76f;
    for (int i = 0; i < 3; ++i) value = stepSettingNumber(value, -1, 0.05, 0.1, 1);
    EXPECT_EQ(value, 0.61f);
    value = 1;
    for (int i = 0; i < 20; ++i) value = stepSettingNumber(value, +1, 0.25, 0.25, 10);
    EXPECT_EQ(value, 6.0f);
    for (int i = 0; i < 20; ++i) value = stepSettingNumber(value, -1, 0.25, 0.25, 10);
    EXPECT_EQ(value, 1.0f);
}

TEST(SettingsStep, ClampsIntoTheRange) {
    struct Case {
        float value;
        int direction;
        double step, low, high;
        float expected;
    };
    for (const Case& c : {Case{0.25f, -1, 0.25, 0.25, 10, 0.25f}, Case{250, +1, 5, -250, 250, 250},
                          Case{-248, -1, 5, -250, 250, -250}, Case{1.58f, +1, 0.05, 0.65, 1.6, 1.6f},
                          Case{2392, +1, 8, -2400, 2400, 2400}, Case{650, -1, 25, 100, 1400, 625}}) {
        EXPECT_EQ(stepSettingNumber(c.value, c.direction, c.step, c.low, c.high), c.expected) << c.value;
    }
}

}  // namespace
}  // namespace kestrove

/*
 * Checks how stored option numbers turn into names, how cycling moves them, and how the scroll
 * settings become a speed and a label. Each test walks a table of cases, with lambdas or member
 * pointers selecting what is called, so a new option needs a new row rather than new code. The
 * number of values in an option has to agree between its name list and its count in the cycling
 * table.
 */
#include "core/option_names.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrove {
namespace {

TEST(OptionNames, EveryValueHasItsNameAndOutsideValuesFallBack) {
    struct Case {
        const char* option;
        std::function<std::string(int32_t)> name;
        std::vector<std::string> names;
        std::string fallback;
    };
    const std::vector<Case> cases = {
        {"speed mode", [](int32_t v) { return speedModeName(v); }, {"XMod", "CMod", "MMod"}, "CMod"},
        {"scroll direction", [](int32_t v) { return scrollDirectionName(v); }, {"Downscroll", "Upscroll"},
         "Downscroll"},
        {"lane mod", [](int32_t v) { return laneModName(v); },
         {"Off", "Mirror", "Left", "Right", "Shuffle", "Super Shuffle"}, "Off"},
        {"chart filter", [](int32_t v) { return chartFilterName(v); }, {"Off", "No Jacks", "No Chords", "Lighten"},
         "Off"},
        {"controller layout", [](int32_t v) { return controllerLayoutName(v); },
         {"Split", "Inverted", "Dance Only", "Off"}, "Split"},
        {"theme", [](int32_t v) { return themeName(v); }, {"Neon", "Sakura", "Voltage", "Mono"}, "Neon"},
        {"note shape", [](int32_t v) { return noteShapeName(v); }, {"Arrows", "Bars", "Diamonds", "Circles"},
         "Arrows"},
        {"lane palette", [](int32_t v) { return lanePaletteName(v); }, {"Action", "Classic", "High Contrast", "Soft"},
         "Action"},
        {"bot personality", [](int32_t v) { return std::string(botPersonalityName(v)); },
         {"Steady", "Aggressive", "Defensive", "Chaotic"}, "Steady"},
    };
    for (const Case& c : cases) {
        // A name's position in the list is the stored number, so speed mode 1 must read CMod.
        for (size_t v = 0; v < c.names.size(); ++v) EXPECT_EQ(c.name(static_cast<int32_t>(v)), c.names[v]) << c.option;
        // 7 lies past the longest list, which has six names, so it is outside for all the options.
        for (int32_t outside : {-1, static_cast<int32_t>(c.names.size()), 7, INT32_MIN, INT32_MAX}) {
            EXPECT_EQ(c.name(outside), c.fallback) << c.option << " " << outside;
        }
    }
    EXPECT_EQ(laneModName(LaneMod::SuperShuffle), "Super Shuffle");
}

TEST(OptionNames, CyclingWrapsAroundInBothDirections) {
    struct Case {
        const char* option;
        void (Settings::*cycle)(int);
        int32_t Settings::*field;
        int32_t count;
    };
    const std::vector<Case> cases = {
        {"speedMode", &Settings::cycleSpeedMode, &Settings::speedMode, 3},
        {"scrollDirection", &Settings::cycleScrollDirection, &Settings::scrollDirection, 2},
        {"laneMod", &Settings::cycleLaneMod, &Settings::laneMod, 6},
        {"chartFilter", &Settings::cycleChartFilter, &Settings::chartFilter, 4},
        {"controllerLayout", &Settings::cycleControllerLayout, &Settings::controllerLayout, 4},
        {"theme", &Settings::cycleTheme, &Settings::theme, 4},
        {"noteShape", &Settings::cycleNoteShape, &Settings::noteShape, 4},
        {"lanePalette", &Settings::cycleLanePalette, &Settings::lanePalette, 4},
        {"botPersonality", &Settings::cycleBotPersonality, &Settings::botPersonality, 4},
    };
    for (const Case& c : cases) {
        Settings settings;
        // Zero is set by hand because a default may differ, as speedMode starts at 1. One step
        // back from it has to land on the last value.
        settings.*c.field = 0;
        (settings.*c.cycle)(-1);
        EXPECT_EQ(settings.*c.field, c.count - 1) << c.option;
        (settings.*c.cycle)(+1);
        EXPECT_EQ(settings.*c.field, 0) << c.option;
        for (int32_t step = 1; step <= c.count; ++step) {
            (settings.*c.cycle)(+1);
            // With a count of 3 the steps give 1, 2 and 0, so the last round checks the wrap
            // forwards.
            EXPECT_EQ(settings.*c.field, step % c.count) << c.option;
        }
        // A value put out of range by hand still lands inside the enumeration.
        settings.*c.field = -5;
        (settings.*c.cycle)(+1);
        EXPECT_GE(settings.*c.field, 0) << c.option;
        EXPECT_LT(settings.*c.field, c.count) << c.option;
    }
}

TEST(OptionNames, EffectiveScrollSpeedFollowsTheModeWithinHalfToFive) {
    struct Case {
        int32_t mode;
        float xMod;
        float cMod;
        float mMod;
        float speed;
    };
    // Mode 0 uses xMod itself, modes 1 and 2 divide cMod or mMod by 650, and the result is held
    // within 0.5 to 5: 100 / 650 is about 0.15 and gives 0.5, 1300 / 650 gives 2. Modes 3 and -1
    // give 1 and ignore the mods, since xMod 7 would give 5 and cMod 100 would give 0.5.
    const std::vector<Case> cases = {
        {1, 1, 650, 650, 1},          {0, 0.25f, 650, 650, 0.5f}, {0, 7, 650, 650, 5},
        {0, 2.5f, 100, 100, 2.5f},    {1, 1, 100, 650, 0.5f},     {1, 1, 1400, 650, 1400.0f / 650.0f},
        {2, 1, 650, 1300, 2},         {2, 9, 650, 100, 0.5f},     {3, 7, 100, 100, 1},
        {-1, 7, 100, 100, 1},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.speedMode = c.mode;
        settings.xMod = c.xMod;
        settings.cMod = c.cMod;
        settings.mMod = c.mMod;
        EXPECT_FLOAT_EQ(settings.effectiveScrollSpeed(), c.speed) << c.mode << " " << c.xMod << " " << c.cMod;
    }
}

TEST(OptionNames, ScrollSpeedLabelTruncatesTheShownValue) {
    struct Case {
        int32_t mode;
        float value;
        const char* label;
    };
    // The X form keeps four characters: 2.999 is cut to 2.99 where rounding would show 3.00, and
    // 10 shows 10.0. The C and M forms drop the fraction. Mode 9 is labelled like CMod, although
    // an unknown mode gets the speed 1 above.
    const std::vector<Case> cases = {
        {0, 1, "X1.00"},    {0, 1.125f, "X1.12"}, {0, 2.999f, "X2.99"}, {0, 10, "X10.0"},
        {0, 0.25f, "X0.25"}, {1, 650, "C650"},    {1, 650.9f, "C650"},  {2, 100, "M100"},
        {2, 1399.99f, "M1399"}, {9, 700, "C700"},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.speedMode = c.mode;
        settings.xMod = c.value;
        settings.cMod = c.value;
        settings.mMod = c.value;
        EXPECT_EQ(scrollSpeedLabel(settings), c.label) << c.mode << " " << c.value;
    }
}

}  // namespace
}  // namespace kestrove

/*
 * Tests the quick modifier panel, where a row number and a step direction change one setting, and
 * the texts that describe the result. Most changes must reach both the Settings and a Match passed
 * alongside, and the tests check the two separately. Cases are tables of small functions that
 * prepare Settings or judge them, run on fresh objects so that no change carries over. The
 * expected texts rest on the Settings defaults, so changing a default breaks them.
 */
#include "ui/quick_mods.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrove {
namespace {

TEST(ModifierSummary, ListsActiveModifiersInOrder) {
    struct Case {
        std::function<void(Settings&)> change;
        bool includeBotStyle;
        const char* summary;
    };
    // A modifier is listed only when it differs from its default. An offset of 0.05 is too small
    // to show and gives "No mods", while -12.4 is printed as -12ms. The last case sets its fields
    // in mixed order to show that the summary keeps an order of its own.
    const Case cases[] = {
        {[](Settings&) {}, true, "No mods"},
        {[](Settings& s) {
             s.playbackRate = 1.25f;
             s.laneMod = 1;
             s.noFail = true;
         },
         false, "Rate 1.25x / Mirror / No Fail"},
        {[](Settings& s) { s.chartOffsetMs = 0.05f; }, false, "No mods"},
        {[](Settings& s) { s.chartOffsetMs = -5; }, false, "Offset -5ms"},
        {[](Settings& s) { s.chartOffsetMs = 5; }, false, "Offset +5ms"},
        {[](Settings& s) { s.patternDensity = 0.85f; }, false, "Density 85%"},
        {[](Settings& s) { s.botPersonality = 1; }, true, "Bot Aggressive"},
        {[](Settings& s) { s.botPersonality = 1; }, false, "No mods"},
        {[](Settings& s) { s.battleJunkEnabled = false; }, false, "No Junk"},
        {[](Settings& s) {
             s.botPersonality = 3;
             s.battleJunkEnabled = false;
             s.autoplay = true;
             s.chartFilter = 2;
             s.laneMod = 5;
             s.chartOffsetMs = -12.4f;
             s.playbackRate = 0.5f;
             s.patternDensity = 1.75f;
         },
         true, "Rate 0.50x / Offset -12ms / Super Shuffle / No Chords / Density 175% / Autoplay / No Junk / Bot Chaotic"},
    };
    // Indexed so that a failure can name its case; the table holds no descriptions.
    for (size_t i = 0; i < std::size(cases); ++i) {
        Settings settings;
        cases[i].change(settings);
        EXPECT_EQ(modifierSummary(settings, cases[i].includeBotStyle), cases[i].summary) << "case " << i;
    }
}

TEST(QuickMods, StepsStopAtBoundsWrapNamesAndToggleFlags) {
    struct Case {
        int row;
        int delta;
        std::function<void(Settings&)> before;
        std::function<bool(const Settings&)> after;
        const char* what;
    };
    // Only the sign of delta counts, and zero counts as up: 7 moves the offset by one 5 ms step,
    // and -4 takes lane mod from 0 to 5, not to 2. Numeric rows stop at their bounds, as when 0.52
    // less 0.05 becomes 0.5, while named options wrap. Values at a bound are compared exactly, but
    // 1.05 needs a tolerance because it comes from float addition.
    const Case cases[] = {
        {0, 1, [](Settings& s) { s.playbackRate = 2; }, [](const Settings& s) { return s.playbackRate == 2.0f; }, "rate stays at 2"},
        {0, -1, [](Settings& s) { s.playbackRate = 0.52f; }, [](const Settings& s) { return s.playbackRate == 0.5f; }, "rate stops at 0.5"},
        {0, 0, [](Settings&) {}, [](const Settings& s) { return std::abs(s.playbackRate - 1.05f) < 1e-6f; }, "zero delta steps up"},
        {1, -1, [](Settings& s) { s.chartOffsetMs = -250; }, [](const Settings& s) { return s.chartOffsetMs == -250.0f; }, "offset stays at -250"},
        {1, 7, [](Settings&) {}, [](const Settings& s) { return s.chartOffsetMs == 5.0f; }, "any positive delta is one step"},
        {2, 1, [](Settings& s) { s.laneMod = 5; }, [](const Settings& s) { return s.laneMod == 0; }, "lane mod wraps forward"},
        {2, -4, [](Settings&) {}, [](const Settings& s) { return s.laneMod == 5; }, "lane mod wraps back"},
        {3, -1, [](Settings&) {}, [](const Settings& s) { return s.chartFilter == 3; }, "filter wraps back"},
        {4, 1, [](Settings& s) { s.patternDensity = 1.74f; }, [](const Settings& s) { return s.patternDensity == 1.75f; }, "density stops at 1.75"},
        {5, -1, [](Settings&) {}, [](const Settings& s) { return s.autoplay; }, "autoplay toggles either way"},
        {6, 1, [](Settings&) {}, [](const Settings& s) { return s.noFail; }, "no fail toggles"},
        {7, -1, [](Settings&) {}, [](const Settings& s) { return !s.battleJunkEnabled; }, "junk toggles"},
        {8, -1, [](Settings& s) { s.botSkill = 0.12f; }, [](const Settings& s) { return s.botSkill == 0.1f; }, "skill stops at 0.1"},
        {9, -1, [](Settings&) {}, [](const Settings& s) { return s.botPersonality == 3; }, "style wraps back"},
        {10, 1, [](Settings& s) { s.controllerLayout = 3; }, [](const Settings& s) { return s.controllerLayout == 0; }, "layout wraps"},
    };
    for (const Case& c : cases) {
        Settings settings;
        Match match;
        c.before(settings);
        // True means that the row exists, not that a value moved: the rate already at 2 still
        // returns true.
        EXPECT_TRUE(changeQuickMod(settings, match, c.row, c.delta)) << c.what;
        EXPECT_TRUE(c.after(settings)) << c.what;
    }
}

TEST(QuickMods, RowsOutsideThePanelChangeNothing) {
    // Valid rows are 0 to 10, so -1 and 11 are the nearest misses on each side. Such a row must
    // also give an empty text and must not read past the names.
    for (const int row : {-1, 11, 40}) {
        Settings settings;
        Match match;
        EXPECT_FALSE(changeQuickMod(settings, match, row, 1));
        EXPECT_EQ(modifierSummary(settings, true), "No mods");
        EXPECT_EQ(quickModCellText(settings, row), "");
    }
}

TEST(QuickMods, StepsReachTheRunningMatchAtOnce) {
    Settings settings;
    Match match;
    // Bot battle is used because it has a bot side; the local mode at the end shows that the mode
    // decides what the match takes over.
    match.setMode(MatchMode::BotBattle);
    changeQuickMod(settings, match, 5, 1);
    EXPECT_TRUE(match.autoplay);
    changeQuickMod(settings, match, 6, 1);
    EXPECT_TRUE(match.noFail);
    changeQuickMod(settings, match, 7, 1);
    EXPECT_FALSE(match.battleJunkEnabled);
    changeQuickMod(settings, match, 8, 1);
    // The default skill of 0.76 plus one step of 0.05.
    EXPECT_NEAR(match.botSkill, 0.81, 1e-6);
    changeQuickMod(settings, match, 9, 1);
    EXPECT_EQ(match.botPersonality, BotPersonality::Aggressive);

    // Offset and controller layout wait for the next play start.
    const Match before = match;
    changeQuickMod(settings, match, 1, 1);
    changeQuickMod(settings, match, 10, 1);
    EXPECT_EQ(match.autoplay, before.autoplay);
    EXPECT_EQ(match.noFail, before.noFail);
    EXPECT_EQ(match.botSkill, before.botSkill);

    // Two local players: the setting turns on, the match keeps both sides human.
    Settings local;
    Match localMatch;
    localMatch.setMode(MatchMode::LocalMultiplayer);
    changeQuickMod(local, localMatch, 5, 1);
    // The setting and the match part ways here on purpose: the player's choice is kept for other
    // modes while this match refuses it.
    EXPECT_TRUE(local.autoplay);
    EXPECT_FALSE(localMatch.autoplay);
}

TEST(QuickMods, CellTextsShowEachOption) {
    Settings settings;
    settings.chartOffsetMs = -15;
    settings.laneMod = 4;
    // Must stay in row order with one text per row. A row added without a text would leave a null
    // pointer at the end, which cannot be compared as a string.
    const char* expected[kQuickModCount] = {
        "Playback Rate: 1.00x", "Chart Offset: -15ms", "Lane Mod: Shuffle", "Chart Filter: Off",
        "Pattern Density: 100%", "Autoplay: Off",       "No Fail: Off",      "Battle Junk: On",
        "Bot Skill: 76%",        "Bot Style: Steady",   "Controller Layout: Split",
    };
    for (int row = 0; row < kQuickModCount; ++row) EXPECT_EQ(quickModCellText(settings, row), expected[row]);
    // Zero is written with a plus sign in the panel, though the summary leaves a zero offset out.
    settings.chartOffsetMs = 0;
    EXPECT_EQ(quickModCellText(settings, 1), "Chart Offset: +0ms");
}

}  // namespace
}  // namespace kestrove

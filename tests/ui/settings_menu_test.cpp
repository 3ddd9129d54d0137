// The settings screen's row texts and its clickable geometry at both levels.
#include <gtest/gtest.h>

#include <set>

#include "layout_checks.h"
#include "screen_test_support.h"
#include "ui/more_rows_hint.h"
#include "ui/settings_menu.h"

namespace kestrove {
namespace {

// Row ids are shared by all the categories, and a set catches an id listed twice. The counts add
// up to 9 + 11 + 17 + 25 + 4 + 11 = 77, the number of row ids, so adding a row means changing its
// category's count here as well as the list of texts in the next test.
TEST(SettingsMenu, CategoriesHoldEveryRowIdOnce) {
    const size_t counts[] = {9, 11, 17, 25, 4, 11};
    std::set<int> seen;
    for (int c = 0; c < kSettingsCategoryCount; ++c) {
        EXPECT_EQ(settingsCategoryRows(c).size(), counts[c]) << settingsCategoryName(c);
        for (int id : settingsCategoryRows(c)) EXPECT_TRUE(seen.insert(id).second) << id;
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kSettingsRowIdCount));
    // These ids tie the category boundaries to the numbering: the Gameplay HUD rows run on to 65
    // and the audio rows start at 66.
    EXPECT_EQ(settingsCategoryRows(2).back(), 40);
    EXPECT_EQ(settingsCategoryRows(3).back(), 65);
    EXPECT_EQ(settingsCategoryRows(5).front(), 66);
    // An index outside the categories is answered rather than refused: the name becomes
    // "Settings", the help is empty and the rows are those of category 0.
    EXPECT_EQ(settingsCategoryName(6), "Settings");
    EXPECT_EQ(settingsCategoryHelp(-1), "");
    EXPECT_EQ(settingsCategoryRows(9), settingsCategoryRows(0));
    EXPECT_EQ(settingsCategoryName(5), "Audio / Input");
}

// Every row's text for the default settings, then for values that show the
// formats' edges: signs, rounding, names and stored pack ids.
TEST(SettingsMenu, RowTextsForDefaultAndEdgeValues) {
    const Settings defaults;
    const char* const expected[kSettingsRowIdCount] = {
        "Speed Mod: C650 (CMod)", "XMod Value: X1.00", "CMod Value: C650", "MMod Value: M650",
        "Scroll Direction: Downscroll", "Mini: 0%", "Hidden: 0%", "Sudden: 0%", "Dark: 0%",
        "Playback Rate: 1.00x", "Chart Offset: +0ms", "Lane Mod: Off", "Chart Filter: Off", "Pattern Density: 100%",
        "Autoplay: Off", "No Fail: Off", "Battle Junk: On", "Bot Skill: 76%", "Bot Style: Steady",
        "Controller Layout: Split", "Hit Feedback: On", "Theme: Neon", "Note Shape: Arrows", "Lane Palette: Action",
        "Lane Glow: On", "Background Grid: On", "Beat Pulse: On", "Progress Bar: On", "Song Timer: On",
        "Mod Badges: On", "Lane Labels: Off", "Target Line: On", "Combo Colors: On", "KPS Meter: On",
        "Input Echo: On", "Performance Overlay: Off", "Song Mini Map: On", "Difficulty Chips: On",
        "Song Leaderboard: On", "Song Replay Panel: On", "Board Opacity: 92%", "Judgement Size: 100%",
        "Gameplay HUD Scale: 100%", "HUD Layout Editor", "Judgement HUD X: +0px", "Judgement HUD Y: +0px",
        "Health HUD: On", "Score HUD: On", "Side Stats HUD: On", "Burst HUD: On", "Judgement HUD: On",
        "Judge Text: On", "Judge Combo: On", "Judge Accuracy: On", "Judge Timing Text: Off", "Timing Bar: On",
        "Judge Counts: Off", "Lane Hit Flash: On", "Gameplay Header: On", "Board Frame: On", "Lane Dividers: On",
        "Receptors: On", "Player Messages: On", "Junk Labels: On", "Noteskin: Default", "Board Skin: Default",
        "SFX Pack: Default", "Metronome: Off", "Mute Music: Off", "Mute SFX: Off", "Mute Hit Sounds: Off",
        "Music Volume: 62%", "SFX Volume: 100%", "Hit Sound Volume: 35%", "Rebind Keys", "Reset Keybinds", "Back",
    };
    // The position in the array is the row id, so a new text has to go in at its id and not simply
    // at the end. Too many texts would not compile, but too few would leave null pointers in the
    // last places.
    for (int id = 0; id < kSettingsRowIdCount; ++id) EXPECT_EQ(settingsRowText(defaults, id), expected[id]) << id;
    // Valid ids run from 0 to 76; the neighbours on both sides give an empty text.
    EXPECT_EQ(settingsRowText(defaults, -1), "");
    EXPECT_EQ(settingsRowText(defaults, 77), "");

    Settings s;
    // Row 0 shows the value of the active mode. With mode 0 it reads xMod and agrees with row 1,
    // where the defaults show the CMod value instead.
    s.speedMode = 0;
    s.xMod = 2.5f;
    s.mini = 0.25f;
    // Negative offsets carry their own minus sign, while the defaults above show that zero is
    // written with a plus.
    s.chartOffsetMs = -35;
    s.judgementHudOffsetY = -2400;
    s.botPersonality = 3;
    // An id without a display name is shown as stored, so the player can still see what is
    // selected.
    s.activeSfxPack = "gone-pack";
    s.laneMod = 5;
    s.theme = 99;  // outside the enumeration: its fallback name
    struct Case {
        int id;
        const char* text;
    };
    for (const Case& c : {Case{0, "Speed Mod: X2.50 (XMod)"}, Case{1, "XMod Value: X2.50"}, Case{5, "Mini: 25%"},
                          Case{10, "Chart Offset: -35ms"}, Case{45, "Judgement HUD Y: -2400px"},
                          Case{18, "Bot Style: Chaotic"}, Case{66, "SFX Pack: gone-pack"},
                          Case{11, "Lane Mod: Super Shuffle"}, Case{21, "Theme: Neon"}}) {
        EXPECT_EQ(settingsRowText(s, c.id), c.text) << c.id;
    }
}

TEST(SettingsMenu, LayoutOfTheTwoLevels) {
    // The last argument picks the level: false gives the category tiles, true the rows of one
    // category.
    const std::vector<UiRow> tiles = settingsMenuLayoutFor(1920, 1080, 0, 0, false);
    ASSERT_EQ(tiles.size(), 6u);
    // The panel is 920 px wide and centred, so it starts at (1920 - 920) / 2 = 500, and tiles are
    // inset 18 px on both sides. They follow each other every 64 px from y = 140.
    EXPECT_FLOAT_EQ(tiles[0].x, 500 + 18);
    EXPECT_FLOAT_EQ(tiles[5].y, 140 + 64 * 5);
    EXPECT_FLOAT_EQ(tiles[5].width, 920 - 36);
    EXPECT_EQ(tiles[5].index, 5);

    // 20 rows fit at 1080; the selection is kept near the middle.
    struct Case {
        int height;
        int selected;
        int first;
        size_t shown;
    };
    // Category 3 has 25 rows. The first one shown is the selection less half the visible count,
    // held between 0 and 25 minus that count: at 1080, 12 - 10 = 2, while 24 - 10 = 14 is held at
    // 5. At 720 ten rows fit and 24 - 5 = 19 is held at 15. However short the window, one row
    // remains, and it is the selected one.
    for (const Case& c : {Case{1080, 24, 5, 20}, Case{1080, 3, 0, 20}, Case{1080, 12, 2, 20}, Case{720, 24, 15, 10},
                          Case{360, 7, 7, 1}, Case{100, 0, 0, 1}}) {
        const std::vector<UiRow> rows = settingsMenuLayoutFor(1280, c.height, 3, c.selected, true);
        ASSERT_EQ(rows.size(), c.shown) << c.height << " " << c.selected;
        EXPECT_EQ(rows.front().index, c.first) << c.height << " " << c.selected;
        // The list starts at the same place however far it is scrolled; what changes is the index
        // of the row found there.
        EXPECT_FLOAT_EQ(rows.front().y, 216);
        EXPECT_FLOAT_EQ(rows.front().height, 36);
    }
    // A short category shows all its rows; a window narrower than the margins gives no negative widths.
    EXPECT_EQ(settingsMenuLayoutFor(1920, 1080, 4, 3, true).size(), 4u);
    for (const UiRow& row : settingsMenuLayoutFor(60, 400, 0, 0, true)) EXPECT_GE(row.width, 0);
}

// At every common size each category's rows, its more-above/below hints and
// the key help stay inside their places, and every row comes into view when
// the selection reaches it (the keys and the wheel move the selection).
TEST(SettingsMenu, EveryRowFitsAndComesIntoViewAtTheCommonSizes) {
    using test::inside;
    using test::overlaps;
    for (const test::WindowSize size : test::kScreenSizes) {
        const std::string at = std::to_string(size.width) + "x" + std::to_string(size.height);
        // The footer takes the bottom 72 px over the full width, and the key help has to end above
        // it.
        const Rectangle footer{0, static_cast<float>(size.height - 72), static_cast<float>(size.width), 72};
        // The same window description serves both levels, since the tiles use its panel and help
        // rectangles too.
        const SettingsRowWindow tiles = settingsRowWindowFor(size.width, size.height, 0, 0);
        for (const UiRow& tile : settingsMenuLayoutFor(size.width, size.height, 0, 0, false)) {
            EXPECT_TRUE(inside(rowRect(tile), tiles.panel)) << at << " tile " << tile.index;
        }
        EXPECT_FALSE(overlaps(tiles.help, tiles.panel)) << at;
        EXPECT_FALSE(overlaps(tiles.help, footer)) << at << ": the key help reaches the footer";
        for (int category = 0; category < kSettingsCategoryCount; ++category) {
            const int count = static_cast<int>(settingsCategoryRows(category).size());
            for (int selected = 0; selected < count; ++selected) {
                const SettingsRowWindow w = settingsRowWindowFor(size.width, size.height, category, selected);
                const std::vector<UiRow> rows = settingsMenuLayoutFor(size.width, size.height, category, selected, true);
                const std::string what = at + " " + settingsCategoryName(category) + " row " + std::to_string(selected);
                // Rows above, shown and below must add up to the category, so none is lost or
                // counted twice. This stops the test on a mismatch because the checks below read
                // the first shown row.
                ASSERT_EQ(w.hiddenAbove + static_cast<int>(rows.size()) + w.hiddenBelow, count) << what;
                // Indexes count from the start of the category, so the first shown index equals
                // the number of rows scrolled off above it.
                EXPECT_EQ(w.hiddenAbove, rows.front().index) << what;
                bool shown = false;
                for (const UiRow& row : rows) {
                    // Collects over all the shown rows whether one is the selected row; the answer
                    // is checked after the loop.
                    shown = shown || row.index == selected;
                    EXPECT_TRUE(inside(rowRect(row), w.panel)) << what;
                    for (const Rectangle hint : {w.aboveHint, w.belowHint}) {
                        EXPECT_FALSE(overlaps(hint, rowRect(row))) << what;
                    }
                }
                EXPECT_TRUE(shown) << what << " is out of view while selected";
                // A hint has to lie inside the panel just when rows are hidden on its side.
                // Otherwise its rectangle has no height, which the two comparisons below insist on
                // in both directions.
                if (w.hiddenAbove > 0) {
                    EXPECT_TRUE(inside(w.aboveHint, w.panel)) << what;
                }
                if (w.hiddenBelow > 0) {
                    EXPECT_TRUE(inside(w.belowHint, w.panel)) << what;
                }
                EXPECT_EQ(w.hiddenAbove > 0, w.aboveHint.height > 0) << what;
                EXPECT_EQ(w.hiddenBelow > 0, w.belowHint.height > 0) << what;
            }
        }
    }
    // Audio / Input on the short window: Rebind Keys, Reset Keybinds and Back are below at first.
    const SettingsRowWindow audio = settingsRowWindowFor(1152, 648, 5, 0);
    // Of the category's 11 rows 8 fit at this height, which leaves 11 - 8 = 3 below while the
    // first row is selected.
    EXPECT_EQ(audio.visible, 8);
    EXPECT_EQ(audio.hiddenBelow, 3);
    EXPECT_EQ(moreRowsText(audio.hiddenBelow, false), "3 more below");
    // The second argument chooses the direction, true for the rows above.
    EXPECT_EQ(moreRowsText(5, true), "5 more above");
}

}  // namespace
}  // namespace kestrove

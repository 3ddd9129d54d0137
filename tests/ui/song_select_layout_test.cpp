/*
 * Checks the song select screen's geometry, its click targets, typing in the search field and its
 * short texts against plain numbers. The layout tests start from songSelectLayout for one window
 * size and pass its regions on to the row, tile, chip, detail and hit-test functions, so a moved
 * region shows up in all that is placed from it. Tests that need charts build a small ChartLibrary
 * and call filteredSongList before asking for chips, since the chips are worked out with the same
 * SongSelectCache. The search and text tests need no layout and compare inputs with results
 * directly.
 */
#include "ui/song_select_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout_checks.h"
#include "ui/song_select_text.h"

namespace kestrove {
namespace {

using test::inside;
using test::overlaps;

// Compares field by field with a slack of 0.01 px, because the regions are float sums. A failure
// is reported at a line in this helper, the same for every caller, so the label has to say which
// region was wrong.
void expectRect(Rectangle r, Rectangle want, const std::string& what) {
    EXPECT_NEAR(r.x, want.x, 0.01) << what;
    EXPECT_NEAR(r.y, want.y, 0.01) << what;
    EXPECT_NEAR(r.width, want.width, 0.01) << what;
    EXPECT_NEAR(r.height, want.height, 0.01) << what;
}

// Title, artist, format and folder are fixed, so all charts made here share one song key and group
// into one song. Id, difficulty and meter are what tells them apart.
SongRecord chart(std::string id, std::string difficulty, int32_t meter) {
    SongRecord row;
    row.id = std::move(id);
    row.title = "Song";
    row.artist = "Band";
    row.difficulty = std::move(difficulty);
    row.meter = meter;
    row.format = "StepMania";
    row.source = "/songs/s/song.sm";
    return row;
}

struct WindowSize {
    float width;
    float height;
};
// At the first three sizes every detail block has to be shown. At the two smaller ones blocks may
// be hidden, but whatever is shown must still fit.
const WindowSize kSizes[] = {{1920, 1080}, {1280, 720}, {1152, 648}, {800, 600}, {400, 600}};

TEST(SongSelectLayout, RegionsAtTheCommonWindowSizes) {
    SongSelectLayout big = songSelectLayout(1920, 1080);
    expectRect(big.detailPanel, {44, 124, 1248, 870}, "detail 1080");
    expectRect(big.listPanel, {1316, 124, 560, 870}, "list 1080");
    expectRect(big.listHeader, {1316, 124, 560, 44}, "header 1080");
    expectRect(big.footer, {44, 1012, 1832, 48}, "footer 1080");
    // Rows start 66 px below the panel's top and follow each other every 66 px, so (870 - 66) / 66
    // = 12.18 gives 12 whole rows.
    EXPECT_EQ(songSelectVisibleRows(big), 12);

    // The widths have to add up to the window: 44 + 732.8 + 24 + 435.2 + 44 = 1280, with the same
    // margins and gap as at 1920.
    SongSelectLayout hd = songSelectLayout(1280, 720);
    EXPECT_NEAR(hd.listPanel.width, 435.2, 0.01);
    EXPECT_NEAR(hd.detailPanel.width, 732.8, 0.01);
    EXPECT_NEAR(hd.detailPanel.height, 510, 0.01);
    EXPECT_EQ(songSelectVisibleRows(hd), 6);
}

TEST(SongSelectLayout, NothingOverlapsOrLeavesTheWindowAtAnySize) {
    // Eight charts with the distinct meters 1, 3, 5 up to 15, so none is dropped as a repeat and
    // all eight chips compete for the space. Filling the library inside a lambda lets it be const
    // afterwards.
    const ChartLibrary library = [] {
        ChartLibrary l;
        const char* names[] = {"Beginner", "Easy", "Medium", "Hard", "Challenge", "Edit", "Expert Plus", "Another"};
        for (int i = 0; i < 8; ++i) l.entries.push_back(chart(std::to_string(i), names[i], 1 + 2 * i));
        ++l.generation;
        return l;
    }();
    SongSelectCache cache;
    // The eight charts are one song, so the list has a single entry, and list[0] is the chart that
    // stands for the song when the chips are laid out below.
    const std::vector<int32_t>& list = filteredSongList(library, cache, "", 0);
    Settings settings;
    for (const WindowSize size : kSizes) {
        const std::string at = std::to_string(int(size.width)) + "x" + std::to_string(int(size.height));
        const Rectangle window{0, 0, size.width, size.height};
        const SongSelectLayout l = songSelectLayout(size.width, size.height);
        for (const Rectangle r : {l.detailPanel, l.listPanel, l.listHeader, l.footer}) {
            EXPECT_GE(r.width, 0) << at;
            EXPECT_TRUE(inside(r, window)) << at;
        }
        EXPECT_FALSE(overlaps(l.detailPanel, l.listPanel)) << at;
        EXPECT_FALSE(overlaps(l.detailPanel, l.footer)) << at;
        EXPECT_FALSE(overlaps(l.listPanel, l.footer)) << at;

        // Song rows and tiles: inside the list, the selected tile clear of the detail panel.
        for (const int selected : {0, 50, 99}) {
            // Selections 0, 50 and 99 of 100 cover the list at its top, scrolled to the middle and
            // stopped at its end.
            const std::vector<UiRow> rows = songSelectRowLayout(l, 100, selected);
            ASSERT_FALSE(rows.empty()) << at;
            for (size_t k = 0; k < rows.size(); ++k) {
                EXPECT_TRUE(inside(rowRect(rows[k]), l.listPanel)) << at << " row " << rows[k].index;
                // A tile is placed by its position on the screen, k, not by its song index. The
                // selected tile reaches left past the list panel into the gap, which is why tiles
                // are tested against the detail panel and not for lying inside the list.
                const Rectangle tile = songSelectTileRect(l, static_cast<int>(k), rows[k].index == selected);
                EXPECT_FALSE(overlaps(tile, l.detailPanel)) << at;
                EXPECT_FALSE(overlaps(tile, l.listHeader)) << at;
                EXPECT_LE(tile.y + tile.height, l.listPanel.y + l.listPanel.height) << at;
            }
        }

        // Detail panel: every block inside it and clear of the others, the pills
        // clear of the hero's bottom bar, chips above the lower columns.
        const SongSelectDetailLayout dl = songSelectDetailLayout(l, settings);
        const Rectangle& d = l.detailPanel;
        if (d.height < 300) continue;  // a window too low for the panel's floor keeps only the regions' checks
        EXPECT_LE(dl.pillsY + dl.pillHeight, dl.hero.y + dl.hero.height - 4 - 4) << at << ": pills on the hero's bar";
        EXPECT_LE(dl.hero.y + dl.hero.height, dl.modsPanel.y) << at;
        for (const UiRow& cell : songSelectModsLayout(l)) {
            EXPECT_GE(cell.width, 0) << at;
            EXPECT_TRUE(inside(rowRect(cell), dl.modsPanel)) << at << " cell " << cell.index;
        }
        // Title, artist and pills get a token width of 10 px: their vertical stacking is under
        // test here, not how far a long text runs.
        std::vector<std::pair<std::string, Rectangle>> blocks = {
            {"title", {d.x + 30, dl.titleY, 10, float(dl.titleSize)}},
            {"artist", {d.x + 32, dl.artistY, 10, float(dl.artistSize)}},
            {"pills", {d.x + 30, dl.pillsY, 10, dl.pillHeight}},
            {"mods", dl.modsPanel},
        };
        const Vector2 label = difficultyChipsLabelAt(l);
        blocks.push_back({"chips label", {label.x, label.y, 90, dl.compact ? 16.0f : 18.0f}});
        const std::vector<UiRow> chips = difficultyChipLayout(l, library, list[0], cache);
        for (const UiRow& chip : chips) {
            blocks.push_back({"chip " + std::to_string(chip.index), rowRect(chip)});
            EXPECT_LE(chip.y + chip.height, dl.lowerY) << at;
        }
        if (dl.localShown) blocks.push_back({"local leaderboard", dl.localBoard});
        if (dl.onlineShown) blocks.push_back({"online leaderboard", dl.onlineBoard});
        if (dl.replayShown) blocks.push_back({"replay", dl.replayPanel});
        if (dl.miniMapShown) blocks.push_back({"mini map", dl.miniMap});
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_TRUE(inside(blocks[i].second, d)) << at << " " << blocks[i].first << " leaves the panel";
            EXPECT_LE(blocks[i].second.y + blocks[i].second.height, dl.contentBottom + 0.01f) << at << " " << blocks[i].first;
            // Starting at i + 1 tests each pair once and never a block against itself.
            for (size_t j = i + 1; j < blocks.size(); ++j) {
                EXPECT_FALSE(overlaps(blocks[i].second, blocks[j].second))
                    << at << " " << blocks[i].first << " overlaps " << blocks[j].first;
            }
        }
        // From the window a 1280x720 display opens upwards, nothing of the detail panel is left out.
        if (size.width >= 1152 && size.height >= 648) {
            EXPECT_FALSE(chips.empty()) << at;
            EXPECT_TRUE(dl.localShown && dl.onlineShown && dl.replayShown && dl.miniMapShown) << at;
            // The replay panel needs room for four line steps under its first line: lowerFirstLine
            // + 4 * 20 - 4 + 15 = lowerFirstLine + 91 when compact, and lowerFirstLine + 131 with
            // 30 px lines.
            EXPECT_GE(dl.replayPanel.height, dl.lowerFirstLine + 4 * (dl.compact ? 20 : 30) - 4 + 15) << at;
        }
    }
}

TEST(SongSelectLayout, HidingTheChipsMovesTheLowerColumnsUp) {
    Settings settings;
    const SongSelectLayout l = songSelectLayout(1920, 1080);
    const float withChips = songSelectDetailLayout(l, settings).lowerY;
    settings.songSelectDifficultyChips = false;
    // Without chips the lower columns start at 464 - 124 = 340 px below the panel's top. The chip
    // lines, at 380 and 420, lie in the band that is given up.
    EXPECT_FLOAT_EQ(withChips - songSelectDetailLayout(l, settings).lowerY, 124);
    EXPECT_FLOAT_EQ(withChips, l.detailPanel.y + 464);
}

TEST(SongSelectLayout, SelectionStaysInTheMiddleAndTheWindowStopsAtTheEnds) {
    const SongSelectLayout l = songSelectLayout(1920, 1080);  // 12 visible
    struct Case {
        int count;
        int selected;
        int first;
    };
    // With 12 rows visible the first one is selected - 6, held between 0 and count - 12. Selecting
    // 50 gives 44, 5 gives -1 and so 0, and 95 gives 89 and so 88. A list shorter than the window,
    // or an empty one, starts at 0.
    for (const Case c : {Case{100, 0, 0}, Case{100, 5, 0}, Case{100, 50, 44}, Case{100, 95, 88}, Case{100, 99, 88},
                         Case{5, 4, 0}, Case{0, 0, 0}}) {
        EXPECT_EQ(songSelectFirstRow(l, c.count, c.selected), c.first) << c.count << "/" << c.selected;
        const std::vector<UiRow> rows = songSelectRowLayout(l, c.count, c.selected);
        EXPECT_EQ(rows.size(), static_cast<size_t>(std::min(c.count, 12)));
        if (!rows.empty()) {
            EXPECT_EQ(rows.front().index, c.first);
            // The first row sits at the same height whichever song it shows, so the list moves by
            // whole rows.
            EXPECT_FLOAT_EQ(rows.front().y, l.listPanel.y + 66);
        }
    }
    // The first argument is the place on the screen. The selected tile sticks out 18 px to the
    // left of the panel while others are set in by 24 px, and place 1 lies at 66 + 66 = 132.
    const Rectangle selected = songSelectTileRect(l, 0, true);
    const Rectangle other = songSelectTileRect(l, 1, false);
    EXPECT_FLOAT_EQ(selected.x, l.listPanel.x - 18);
    EXPECT_FLOAT_EQ(other.x, l.listPanel.x + 24);
    EXPECT_FLOAT_EQ(other.y, l.listPanel.y + 132);
}

TEST(SongSelectLayout, DifficultyChipsWrapOnceAndStopWhenTwoLinesAreFull) {
    ChartLibrary library;
    // All 31 charts differ in meter, so none merges with another. At 82 px or more per chip, a
    // 1248 px panel holds at most 15 on a line, so two lines cannot take them all.
    for (int i = 0; i < 30; ++i) library.entries.push_back(chart(std::to_string(i), "Level", i));
    library.entries.push_back(chart("long", std::string(80, 'W'), 99));
    ++library.generation;
    SongSelectCache cache;
    filteredSongList(library, cache, "", 0);
    const SongSelectLayout l = songSelectLayout(1920, 1080);
    const std::vector<UiRow> chips = difficultyChipLayout(l, library, 0, cache);
    ASSERT_FALSE(chips.empty());
    EXPECT_LT(chips.size(), 31u);
    float firstLine = chips.front().y;
    for (size_t k = 0; k < chips.size(); ++k) {
        // Chips are left out from the end and not from the middle, so chip k stands for difficulty
        // k in the song's meter order.
        EXPECT_EQ(chips[k].index, static_cast<int>(k));
        EXPECT_TRUE(chips[k].y == firstLine || chips[k].y == firstLine + 40);
        EXPECT_GE(chips[k].width, 82);
        EXPECT_LE(chips[k].width, 154);
    }
    EXPECT_FLOAT_EQ(firstLine, l.detailPanel.y + 380);
    // Row 99 is outside the library's 31 entries and yields no chips.
    EXPECT_TRUE(difficultyChipLayout(l, library, 99, cache).empty());
}

TEST(SongSelectLayout, ClicksFindTheFirstTargetInOrder) {
    ChartLibrary library;
    library.entries = {chart("e", "Easy", 2), chart("h", "Hard", 9)};
    ++library.generation;
    SongSelectCache cache;
    const std::vector<int32_t>& list = filteredSongList(library, cache, "", 0);
    // Stands for a search without a match: song rows and chips are gone, but the quick mod cells
    // still take clicks.
    const std::vector<int32_t> none;
    const SongSelectLayout l = songSelectLayout(1920, 1080);
    const std::vector<UiRow> chips = difficultyChipLayout(l, library, list[0], cache);
    // Stops the test here if a chip is missing, because chips[1] is read below.
    ASSERT_EQ(chips.size(), 2u);
    const UiRow cell = songSelectModsLayout(l)[6];
    const UiRow row = songSelectRowLayout(l, 1, 0)[0];
    struct Case {
        Vector2 point;
        const std::vector<int32_t>* songs;
        SongSelectTarget target;
        int index;
    };
    // The point 171 px from the header's right edge must already belong to the search field. It
    // lies just past 170, half of the 340 px below which the header is split evenly. Targets
    // without numbered items report index -1.
    const Case cases[] = {
        {{l.listHeader.x + l.listHeader.width - 10, l.listHeader.y + 10}, &list, SongSelectTarget::SortButton, -1},
        {{l.listHeader.x + l.listHeader.width - 171, l.listHeader.y + 10}, &list, SongSelectTarget::SearchField, -1},
        {{chips[1].x + 5, chips[1].y + 5}, &list, SongSelectTarget::DifficultyChip, 1},
        {{chips[1].x + 5, chips[1].y + 5}, &none, SongSelectTarget::None, -1},  // no song, no chips
        {{cell.x + 3, cell.y + 3}, &list, SongSelectTarget::QuickModCell, 6},
        {{cell.x + 3, cell.y + 3}, &none, SongSelectTarget::QuickModCell, 6},
        {{row.x + 100, row.y + 60}, &list, SongSelectTarget::SongRow, 0},  // the gap under a tile still counts
        {{row.x + 100, row.y + 60}, &none, SongSelectTarget::None, -1},
        {{5, 5}, &list, SongSelectTarget::None, -1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SongSelectHit hit = songSelectHitTest(l, cases[i].point, library, *cases[i].songs, 0, cache);
        EXPECT_EQ(hit.target, cases[i].target) << "case " << i;
        EXPECT_EQ(hit.index, cases[i].index) << "case " << i;
    }
    // A header narrower than 340 px splits in half between search and sort.
    const SongSelectLayout narrow = songSelectLayout(400, 600);
    EXPECT_FLOAT_EQ(songSelectSortButtonRect(narrow).width, narrow.listHeader.width / 2);
}

TEST(SongSelectSearch, TypingBackspaceAndTheSlashKey) {
    struct Case {
        const char* before;
        bool focused;
        std::vector<int> typed;
        bool backspace;
        bool slash;
        const char* after;
        bool focusedAfter;
        bool changed;
    };
    // Typed characters are code points. A focused field takes a space (32) but refuses tab,
    // newline, delete, codes beyond ASCII and -1. When the slash key closes the field, text typed
    // in the same step is still kept: 'x' and '/' turn "ab" into "abx".
    const Case cases[] = {
        {"", true, {'a', 'B', ' '}, false, false, "aB ", true, true},
        {"ab", true, {'/'}, false, true, "ab", false, false},  // the closing slash adds nothing
        {"ab", true, {'x', '/'}, false, true, "abx", false, true},
        {"ab", false, {'/'}, false, true, "ab", true, false},  // opening: the field was closed
        {"ab", false, {'q'}, true, false, "ab", false, false},  // closed: keys are not text
        {"ab", true, {}, true, false, "a", true, true},
        {"", true, {}, true, false, "", true, false},
        {"", true, {9, 10, 127, 0xE9, 0x263A, -1}, false, false, "", true, false},
        {"a/b", true, {'/'}, false, false, "a/b/", true, true},  // a '/' without the slash key (other layouts) is text
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::string query = c.before;
        bool focused = c.focused;
        // The step edits query and focused in place, so each case works on fresh copies of its
        // starting values.
        const SearchTextStep step = stepSearchText(query, focused, c.typed, c.backspace, c.slash);
        EXPECT_EQ(query, c.after) << "case " << i;
        EXPECT_EQ(focused, c.focusedAfter) << "case " << i;
        // queryChanged tells of a real edit, not of a key press: backspace on an empty query
        // reports false.
        EXPECT_EQ(step.queryChanged, c.changed) << "case " << i;
        // The slash key toggles the focus both ways, so this flag equals the key in opening and
        // closing cases alike.
        EXPECT_EQ(step.focusToggled, c.slash) << "case " << i;
    }
}

TEST(SongSelectText, BpmMetersCountsAndSummaries) {
    SongRecord steady;
    steady.minBpm = 149.8;
    steady.maxBpm = 150.2;
    SongRecord changing;
    changing.minBpm = 90;
    changing.maxBpm = 180;
    // 149.8 and 150.2 both round to 150, so the text shows one number instead of a range.
    EXPECT_EQ(bpmText(steady), "150 BPM");
    EXPECT_EQ(bpmText(changing), "90-180 BPM");

    const std::vector<SongRecord> charts = {chart("a", "Easy", 3), chart("b", "Hard", 12), chart("c", "Mid", 7)};
    // The argument is a list of chart rows, not a number: {0} holds row 0 and counts as one, while
    // {} is empty and takes the plural.
    EXPECT_EQ(difficultyCountText({0}), "1 difficulty");
    EXPECT_EQ(difficultyCountText({0, 1, 2}), "3 difficulties");
    EXPECT_EQ(difficultyCountText({}), "0 difficulties");
    EXPECT_EQ(meterRangeText(charts, {}), "?");
    EXPECT_EQ(meterRangeText(charts, {2}), "7");
    // The rows are given in meter order, as songCharts returns them: rows 0, 2 and 1 have meters
    // 3, 7 and 12, which gives "3-12".
    EXPECT_EQ(meterRangeText(charts, {0, 2, 1}), "3-12");

    MatchSummary summary;
    summary.mode = "Bot Battle";
    summary.timestamp = "2026-12-20 18:00:00";
    summary.stats.roundNumber = 3;
    summary.stats.playerRoundsWon = 2;
    summary.stats.opponentRoundsWon = 1;
    summary.stats.playerValue = 12;
    summary.stats.opponentValue = 7;
    EXPECT_EQ(formatMatchSummaryLine(summary), "Battle R3 Set P1 2 - 1 Bot  2026-12-20 18:00:00  value 12-7");
    // Nothing but the mode changes, so the opponent's name is the one part of the line that may
    // differ.
    summary.mode = "Local Multiplayer";
    EXPECT_EQ(formatMatchSummaryLine(summary), "Battle R3 Set P1 2 - 1 P2  2026-12-20 18:00:00  value 12-7");

}

}  // namespace
}  // namespace kestrove

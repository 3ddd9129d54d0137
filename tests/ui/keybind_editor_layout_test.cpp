/*
 * Checks which rows of the keybind editor are visible for a window size and a selected action, and
 * how they sit in the panel. The first test pins exact row ranges and positions; the second goes
 * through every action at the shared screen sizes and checks relations instead of numbers. Rows
 * and frame come from two functions called with the same arguments, so they have to agree on what
 * is hidden.
 */
#include <gtest/gtest.h>

#include "core/input_actions.h"
#include "layout_checks.h"
#include "screen_test_support.h"
#include "ui/keybind_editor.h"

namespace kestrove {
namespace {

TEST(KeybindEditorLayout, VisibleRowsFollowTheSelection) {
    struct Case {
        int height;
        int selected;
        int first;
        int last;
    };
    // The 31 rows scroll so that the selection stays in the middle until an end is reached. At
    // 1080 there is room for 19: selection 15 shows 6 to 24, while selection 30 is held at 12 to
    // 30. At 200 the selected row alone remains.
    for (const Case& c : {Case{1080, 0, 0, 18}, Case{1080, 15, 6, 24}, Case{1080, 30, 12, 30}, Case{1600, 15, 0, 30},
                          Case{720, 30, 20, 30}, Case{200, 9, 9, 9}}) {
        const std::vector<UiRow> rows = keybindEditorLayoutFor(1280, c.height, c.selected);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front().index, c.first) << c.height << " " << c.selected;
        EXPECT_EQ(rows.back().index, c.last) << c.height << " " << c.selected;
        EXPECT_FLOAT_EQ(rows.front().y, 142);
        EXPECT_FLOAT_EQ(rows.back().y, 142 + 42.0f * (c.last - c.first));
        EXPECT_FLOAT_EQ(rows.front().width, 1160);
    }
}

// Every action's row comes into view when the selection reaches it, and the
// rows and the more-above/below hints stay inside the panel, clear of each
// other, at the common window sizes.
TEST(KeybindEditorLayout, EveryActionFitsAndComesIntoView) {
    using test::inside;
    using test::overlaps;
    for (const test::WindowSize size : test::kScreenSizes) {
        const std::string at = std::to_string(size.width) + "x" + std::to_string(size.height);
        for (int selected = 0; selected < kInputActionCount; ++selected) {
            const std::string what = at + " action " + std::to_string(selected);
            const std::vector<UiRow> rows = keybindEditorLayoutFor(size.width, size.height, selected);
            const KeybindEditorFrame f = keybindEditorFrameFor(size.width, size.height, selected);
            // No action may be lost or counted twice: at height 1080 with action 15 selected, 6
            // above, 19 shown and 6 below make 31.
            ASSERT_EQ(f.hiddenAbove + static_cast<int>(rows.size()) + f.hiddenBelow, kInputActionCount) << what;
            bool shown = false;
            for (const UiRow& row : rows) {
                shown = shown || row.index == selected;
                EXPECT_TRUE(inside(rowRect(row), f.panel)) << what;
                EXPECT_FALSE(overlaps(rowRect(row), f.aboveHint)) << what;
                EXPECT_FALSE(overlaps(rowRect(row), f.belowHint)) << what;
            }
            EXPECT_TRUE(shown) << what;
            // Zero height means that there is no hint, so the hint's place in the panel is checked
            // only when rows are hidden on that side.
            EXPECT_EQ(f.hiddenAbove > 0, f.aboveHint.height > 0) << what;
            EXPECT_EQ(f.hiddenBelow > 0, f.belowHint.height > 0) << what;
            if (f.hiddenAbove > 0) {
                EXPECT_TRUE(inside(f.aboveHint, f.panel)) << what;
            }
            if (f.hiddenBelow > 0) {
                EXPECT_TRUE(inside(f.belowHint, f.panel)) << what;
            }
        }
    }
}

}  // namespace
}  // namespace kestrove

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kestrove

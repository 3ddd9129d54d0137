// The HUD layout editor's screen at the common window sizes: the sample
// elements' home boxes keep apart, and the side panel, help, status line and
// name tags keep clear of them.
#include "ui/hud_layout_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "layout_checks.h"
#include "screen_test_support.h"
#include "ui/hud_layout.h"

namespace kestrove {
namespace {

using test::inside;
using test::overlaps;

bool inCluster(HudElement e) {
    const int i = static_cast<int>(e);
    return i >= static_cast<int>(HudElement::Judgement) && i <= static_cast<int>(HudElement::JudgeCounts);
}

// The judgement parts hang inside the Judgement box by design: they may share
// its area, and each other's.
// Judge Counts reaches 10 px past the Judgement box on each side, as gameplay
// draws it: on a board narrower than 298 px it grazes the burst column by
// 2 px, and its centred text keeps well clear.
bool mayShare(HudElement a, HudElement b) {
    if (inCluster(a) && inCluster(b)) return true;
    if ((a == HudElement::Burst && b == HudElement::JudgeCounts) ||
        (b == HudElement::Burst && a == HudElement::JudgeCounts)) {
        return true;
    }
    return (a == HudElement::Notefield && inCluster(b)) || (b == HudElement::Notefield && inCluster(a));
}

Settings everythingShown() {
    Settings s;
    for (int i = 0; i < kHudElementCount; ++i) setHudElementVisible(s, static_cast<HudElement>(i), true);
    return s;
}

TEST(HudLayoutEditor, HomeBoxesPanelHelpAndStatusKeepApartAtTheCommonSizes) {
    const Settings s = everythingShown();
    for (const test::WindowSize size : test::kScreenSizes) {
        const std::string at = std::to_string(size.width) + "x" + std::to_string(size.height);
        const Rectangle window{0, 0, static_cast<float>(size.width), static_cast<float>(size.height)};
        const std::vector<HudElementEntry> entries = hudElementEntriesFor(s, size.width, size.height);
        const Rectangle panel = hudLayoutEditorPanelFor(size.width, size.height);
        const Rectangle help = hudEditorHelpFor(size.width).rect;
        const Rectangle status = hudEditorStatusRectFor(s, size.width, size.height);
        EXPECT_GE(status.width, 200) << at << ": room for the status line";
        EXPECT_FALSE(overlaps(help, panel)) << at;
        for (size_t i = 0; i < entries.size(); ++i) {
            const HudElementEntry& a = entries[i];
            const std::string name = at + " " + hudElementName(a.element);
            EXPECT_TRUE(inside(a.rect, window)) << name << " leaves the window";
            EXPECT_FALSE(overlaps(a.rect, panel)) << name << " runs under the side panel";
            EXPECT_FALSE(overlaps(a.rect, help)) << name << " runs under the help";
            EXPECT_FALSE(overlaps(a.rect, status)) << name << " runs under the status line";
            EXPECT_TRUE(inside(hudEditorTagRect(a.rect, hudElementName(a.element)), window)) << name << " tag";
            for (size_t j = i + 1; j < entries.size(); ++j) {
                if (mayShare(a.element, entries[j].element)) continue;
                EXPECT_FALSE(overlaps(a.rect, entries[j].rect))
                    << name << " overlaps " << hudElementName(entries[j].element);
            }
        }
        for (const UiRow& row : hudLayoutEditorLayoutFor(size.width, size.height)) {
            EXPECT_TRUE(inside(rowRect(row), panel)) << at << " row " << row.index;
        }
    }
}

// A name tag stands above its box, or under it when the box touches the top.
TEST(HudLayoutEditor, TagsSitOutsideTheirBox) {
    const Rectangle low{100, 200, 120, 40};
    const Rectangle tag = hudEditorTagRect(low, "Score");
    EXPECT_LE(tag.y + tag.height, low.y);
    EXPECT_FLOAT_EQ(tag.x, low.x);
    const Rectangle top{100, 4, 120, 40};
    EXPECT_GE(hudEditorTagRect(top, "Score").y, top.y + top.height);
}

}  // namespace
}  // namespace kestrove

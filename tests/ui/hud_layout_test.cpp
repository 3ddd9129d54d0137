/*
 * Checks where the gameplay HUD elements land, how stored offsets and switches change that, and
 * what the layout editor gets to show. Positions build on each other: the window size gives the
 * notefield, the notefield gives most other elements, and the Judgement box gives its parts. An
 * offset on a parent therefore moves its children as well. Offsets and switches live in Settings,
 * so the tests change a Settings object through the setters and then compute a fresh layout from
 * it. No window is opened.
 */
#include "ui/hud_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "ui/board_layout.h"
#include "ui/layout_checks.h"

namespace kestrove {
namespace {

// Compares field by field with a small tolerance, since many expected values are fractions that a
// float cannot hold exactly.
void expectRect(Rectangle got, Rectangle want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 0.01) << what;
    EXPECT_NEAR(got.y, want.y, 0.01) << what;
    EXPECT_NEAR(got.width, want.width, 0.01) << what;
    EXPECT_NEAR(got.height, want.height, 0.01) << what;
}

// Uses default settings, so these are the home positions before any offset, scale or reversed
// scroll. The later tests start from the 1920x1080 numbers.
TEST(HudLayout, HomeRectanglesFollowTheWindowSize) {
    struct Case {
        int width, height;
        HudElement element;
        Rectangle want;
    };
    // The Judgement box is 52 px wider than the notefield, up to 350: 281.6 + 52 = 333.6 at 1280.
    // Its top lies 0.28 of the notefield's height down: 129.6 + 0.28 * 430.4 = 250.112. The timing
    // bar takes 0.6 of its width, so 228 gives 136.8 at 800x600.
    const Case cases[] = {
        {1920, 1080, HudElement::Notefield, {780, 194.4f, 360, 560}},
        {1920, 1080, HudElement::GameplayHeader, {34, 24, 650, 112}},
        {1920, 1080, HudElement::Health, {798, 124.4f, 324, 48}},
        {1920, 1080, HudElement::Score, {792, 790.4f, 336, 54}},
        {1920, 1080, HudElement::SideStats, {568, 222.4f, 112, 504}},
        {1920, 1080, HudElement::Burst, {688, 222.4f, 58, 504}},
        {1920, 1080, HudElement::Judgement, {785, 351.2f, 350, 120}},
        {1920, 1080, HudElement::JudgeText, {785, 351.2f, 350, 44}},
        {1920, 1080, HudElement::ComboText, {799, 389.2f, 154, 28}},
        {1920, 1080, HudElement::AccuracyText, {967, 389.2f, 154, 28}},
        {1920, 1080, HudElement::TimingText, {785, 418.2f, 350, 22}},
        {1920, 1080, HudElement::TimingBar, {855, 439.2f, 210, 5}},
        {1920, 1080, HudElement::JudgeCounts, {775, 445.2f, 370, 22}},
        {1920, 1080, HudElement::PlayerMessage, {780, 848.4f, 360, 32}},
        {1920, 1080, HudElement::OpponentMessage, {1234, 848.4f, 360, 32}},
        {1920, 1080, HudElement::JunkLabel, {786, 762.4f, 348, 22}},
        // w = 0.22 W and h = min(0.62 H, 0.82 H - 160) once the window is smaller than the caps.
        {1280, 720, HudElement::Notefield, {499.2f, 129.6f, 281.6f, 430.4f}},
        {1280, 720, HudElement::Health, {517.2f, 59.6f, 245.6f, 48}},
        {1280, 720, HudElement::Judgement, {473.2f, 250.112f, 333.6f, 120}},
        {1280, 720, HudElement::OpponentMessage, {874.8f, 654, 281.6f, 32}},
        {800, 600, HudElement::Notefield, {312, 108, 176, 332}},
        {800, 600, HudElement::SideStats, {100, 136, 112, 276}},
        {800, 600, HudElement::Judgement, {286, 200.96f, 228, 120}},
        {800, 600, HudElement::TimingBar, {331.6f, 288.96f, 136.8f, 5}},
        {800, 600, HudElement::JunkLabel, {318, 448, 164, 22}},
    };
    const Settings s;
    for (const Case& c : cases)
        expectRect(hudLayoutFor(s, c.width, c.height, true).rectOf(c.element),
                   c.want, std::to_string(c.width) + "x" + std::to_string(c.height) + " " + hudElementName(c.element));
}

// At the window sizes the game opens with, nothing under the notefield runs
// into the song progress bar, and the messages keep clear of the score.
TEST(HudLayout, ElementsUnderTheNotefieldClearTheProgressBar) {
    const HudElement under[] = {HudElement::Score, HudElement::JunkLabel, HudElement::PlayerMessage,
                                HudElement::OpponentMessage, HudElement::Judgement, HudElement::JudgeCounts};
    // Both scroll directions matter because the judgement cluster sits lower on the notefield when
    // scrollDirection is 1.
    for (const int32_t scroll : {0, 1}) {
        Settings s;
        s.scrollDirection = scroll;
        // The first pair fixes the type for the bare braces that follow.
        for (const auto& [W, H] : {std::pair{1920, 1080}, {1280, 720}, {1152, 648}}) {
            SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H) + " scroll " + std::to_string(scroll));
            const HudLayout layout = hudLayoutFor(s, W, H, true);
            const Rectangle bar = songProgressBar(W, H);
            for (const HudElement e : under) EXPECT_FALSE(test::overlaps(layout.rectOf(e), bar)) << hudElementName(e);
            EXPECT_FALSE(test::overlaps(layout.rectOf(HudElement::PlayerMessage), layout.rectOf(HudElement::Score)));
            // 32 is the message's height, so it has to end at least 34 px above the window's
            // bottom. That limit is 686 at 720 high, exactly where the opponent's message ends in
            // the table above (654 + 32).
            EXPECT_LE(layout.rectOf(HudElement::PlayerMessage).y + 32, H - 28 - 6);
        }
    }
}

// Scaling keeps the cluster's top and its centre line: 350 * 0.65 = 227.5, so the left edge moves
// to 960 - 113.75 = 846.25. Parts scale their distance from the corner as well; the combo's 14 and
// 38 become 9.1 and 24.7. Scroll direction 1 lowers the top from 0.28 to 0.52 of the notefield's
// height, here to 485.6.
TEST(HudLayout, ScaleAndScrollMoveTheJudgementCluster) {
    Settings s;
    s.gameplayHudScale = 0.65f;
    const HudLayout scaled = hudLayoutFor(s, 1920, 1080, true);
    expectRect(scaled.rectOf(HudElement::Judgement), {785 + 175 - 113.75f, 351.2f, 227.5f, 78}, "scaled judgement");
    expectRect(scaled.rectOf(HudElement::ComboText), {846.25f + 9.1f, 351.2f + 24.7f, 100.1f, 18.2f}, "scaled combo");
    s.gameplayHudScale = 1;
    s.scrollDirection = 1;
    EXPECT_NEAR(hudLayoutFor(s, 1920, 1080, true).rectOf(HudElement::Judgement).y, 194.4f + 560 * 0.52f, 0.01);
}

// The last argument of hudLayoutFor switches the stored offsets on, except the notefield's, which
// applies either way.
TEST(HudLayout, OffsetsMoveElementsAndTheirDependents) {
    Settings s;
    setHudElementOffset(s, HudElement::Notefield, 10, -20);
    setHudElementOffset(s, HudElement::Judgement, 5, 7);
    setHudElementOffset(s, HudElement::ComboText, 1, 2);
    setHudElementOffset(s, HudElement::GameplayHeader, 100, 0);
    const HudLayout with = hudLayoutFor(s, 1920, 1080, true);
    const HudLayout without = hudLayoutFor(s, 1920, 1080, false);
    // The notefield's offset is always applied, and everything hangs from it.
    expectRect(without.rectOf(HudElement::Notefield), {790, 174.4f, 360, 560}, "notefield without offsets");
    // Health has no offset of its own here; 798 + 10 and 124.4 - 20 come from the notefield alone.
    expectRect(without.rectOf(HudElement::Health), {808, 104.4f, 324, 48}, "health follows the notefield");
    expectRect(without.rectOf(HudElement::GameplayHeader), {34, 24, 650, 112}, "header is not tied to it");
    expectRect(with.rectOf(HudElement::GameplayHeader), {134, 24, 650, 112}, "header offset");
    // Sub-elements hang from the judgement corner.
    expectRect(with.rectOf(HudElement::JudgeText), {800, 338.2f, 350, 44}, "judge text follows judgement");
    // Three offsets add up: 799 + 10 + 5 + 1 = 815 across and 389.2 - 20 + 7 + 2 = 378.2 down.
    expectRect(with.rectOf(HudElement::ComboText), {815, 378.2f, 154, 28}, "combo text: own and judgement offset");
    // Other values: zero rectangle, "HUD", no offset, visible, nothing changes.
    EXPECT_EQ(with.rectOf(static_cast<HudElement>(16)).width, 0);
    EXPECT_EQ(with.rectOf(static_cast<HudElement>(-1)).x, 0);
    EXPECT_STREQ(hudElementName(static_cast<HudElement>(16)), "HUD");
    EXPECT_TRUE(isHudElementVisible(s, static_cast<HudElement>(99)));
    // A copy taken before the two invalid calls, to show that setters given a value outside the
    // enum leave the settings as they were.
    const Settings before = s;
    setHudElementOffset(s, static_cast<HudElement>(16), 50, 50);
    setHudElementVisible(s, static_cast<HudElement>(-1), false);
    EXPECT_EQ(hudLayoutFor(s, 1920, 1080, true).rects[2].x, hudLayoutFor(before, 1920, 1080, true).rects[2].x);
    EXPECT_EQ(s.showJudgementHud, before.showJudgementHud);
}

// Offsets are limited to 2400 px either way, and a NaN is stored as 0 so that it cannot spread
// into the rectangles computed from it.
TEST(HudLayout, OffsetsAreClampedAndStoredInTheirOwnPair) {
    Settings s;
    setHudElementOffset(s, HudElement::Health, 3000, -2500);
    EXPECT_EQ(s.healthHudOffsetX, 2400);
    EXPECT_EQ(s.healthHudOffsetY, -2400);
    setHudElementOffset(s, HudElement::OpponentMessage, 12.5f, std::nanf(""));
    // The settings fields do not share the elements' names: OpponentMessage is kept in
    // botMessageOffset, and JudgeText in judgementRatingOffset. A mapping by field order or by
    // name would go wrong.
    EXPECT_EQ(s.botMessageOffsetX, 12.5f);
    EXPECT_EQ(s.botMessageOffsetY, 0);
    setHudElementOffset(s, HudElement::JudgeText, 3, 4);
    EXPECT_EQ(s.judgementRatingOffsetX, 3);
    EXPECT_EQ(s.judgementRatingOffsetY, 4);
    EXPECT_EQ(s.gameplayHeaderOffsetX, 0) << "the file's first pair is not element 0's";
    // Every element maps to a distinct pair.
    for (int i = 0; i < kHudElementCount; ++i) {
        Settings t;
        setHudElementOffset(t, static_cast<HudElement>(i), 1, 1);
        for (int k = 0; k < kHudElementCount; ++k)
            EXPECT_EQ(hudElementOffset(t, static_cast<HudElement>(k)).x, i == k ? 1 : 0) << i << " " << k;
    }
    // The stored offset is the way from the first point to the second: 130 - 100 = 30 and 150 -
    // 200 = -50.
    dragHudElement(s, HudElement::Score, {100, 200}, {130, 150});
    EXPECT_EQ(s.scoreHudOffsetX, 30);
    EXPECT_EQ(s.scoreHudOffsetY, -50);
    resetHudElementOffset(s, HudElement::Score);
    EXPECT_EQ(s.scoreHudOffsetX, 0);
    // Health, OpponentMessage and JudgeText still hold offsets from above, so this reset has real
    // values to clear.
    resetHudLayout(s);
    for (int i = 0; i < kHudElementCount; ++i) {
        const Vector2 o = hudElementOffset(s, static_cast<HudElement>(i));
        EXPECT_EQ(o.x, 0);
        EXPECT_EQ(o.y, 0);
    }
}

// Some switches depend on others. A judgement part shows only if its own switch and the cluster's
// are on, the two messages go on and off together, and the notefield cannot be hidden.
TEST(HudLayout, VisibilitySwitchesFollowTheirRules) {
    Settings s;
    s.showJudgementHud = false;
    s.showJudgementCombo = false;
    EXPECT_FALSE(isHudElementVisible(s, HudElement::ComboText));
    EXPECT_FALSE(isHudElementVisible(s, HudElement::JudgeText)) << "hidden with its cluster";
    // Showing a part also turns its cluster on, since it would stay hidden otherwise. Hiding it
    // again leaves the cluster alone, as the checks further down confirm.
    setHudElementVisible(s, HudElement::ComboText, true);
    EXPECT_TRUE(s.showJudgementHud);
    EXPECT_TRUE(isHudElementVisible(s, HudElement::ComboText));
    setHudElementVisible(s, HudElement::ComboText, false);
    EXPECT_TRUE(isHudElementVisible(s, HudElement::Judgement));
    EXPECT_FALSE(isHudElementVisible(s, HudElement::ComboText));

    // Each half turns the pair through one element and reads it through the other, which only
    // works if they share a switch.
    setHudElementVisible(s, HudElement::PlayerMessage, false);
    EXPECT_FALSE(isHudElementVisible(s, HudElement::OpponentMessage));
    setHudElementVisible(s, HudElement::OpponentMessage, true);
    EXPECT_TRUE(isHudElementVisible(s, HudElement::PlayerMessage));

    setHudElementVisible(s, HudElement::Notefield, false);
    EXPECT_TRUE(isHudElementVisible(s, HudElement::Notefield));

    // Each switchable element turns itself off and on.
    for (int i = 1; i < kHudElementCount; ++i) {
        Settings t;
        const auto e = static_cast<HudElement>(i);
        setHudElementVisible(t, e, false);
        EXPECT_FALSE(isHudElementVisible(t, e)) << hudElementName(e);
        setHudElementVisible(t, e, true);
        EXPECT_TRUE(isHudElementVisible(t, e)) << hudElementName(e);
    }
}

// homeRect leaves out the element's own offset but keeps those of its parents, so it is the place
// the element returns to when its own offset is reset.
TEST(HudLayout, EntriesKeepOtherOffsetsInTheirHomeRectangle) {
    Settings s;
    setHudElementOffset(s, HudElement::Notefield, 0, 30);
    setHudElementOffset(s, HudElement::Judgement, 40, 0);
    setHudElementOffset(s, HudElement::TimingBar, 0, 9);
    // A hidden element still gets its entry, marked as not visible, so the count stays at 16.
    s.showScoreHud = false;
    const std::vector<HudElementEntry> entries = hudElementEntriesFor(s, 1920, 1080);
    ASSERT_EQ(entries.size(), 16u);
    // The entries follow the enum's order, which is what allows the lookups by element value
    // below.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<int>(entries[i].element), i);
    const HudElementEntry& bar = entries[static_cast<int>(HudElement::TimingBar)];
    // The bar's home at (855, 439.2) moves 40 across with Judgement and 30 down with the notefield
    // to (895, 469.2); its own 9 px then give 478.2.
    expectRect(bar.rect, {895, 478.2f, 210, 5}, "timing bar");
    expectRect(bar.homeRect, {895, 469.2f, 210, 5}, "timing bar home keeps judgement and notefield offsets");
    const HudElementEntry& notefield = entries[0];
    // The notefield has no parent, so its home ignores the 30 px stored for it.
    expectRect(notefield.homeRect, {780, 194.4f, 360, 560}, "notefield home");
    expectRect(notefield.rect, {780, 224.4f, 360, 560}, "notefield");
    EXPECT_FALSE(entries[static_cast<int>(HudElement::Score)].visible);
    EXPECT_TRUE(entries[static_cast<int>(HudElement::Health)].visible);
}

// The rows hang from the right side: 1280 - 292 = 988. They stand 32 px apart and are 26 high,
// which leaves 6 px between them; the last one runs from 654 to 680.
TEST(HudLayout, EditorRowsAndDistance) {
    const std::vector<UiRow> rows = hudLayoutEditorLayoutFor(1280);
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_FLOAT_EQ(rows[0].x, 988);
    EXPECT_FLOAT_EQ(rows[15].y, 174 + 32 * 15);
    EXPECT_FLOAT_EQ(rows[15].width, 234);
    EXPECT_FLOAT_EQ(rows[15].height, 26);
    EXPECT_EQ(rows[15].index, 15);
    // A 3-4-5 triangle: the points differ by 3 and 4, so the distance is exactly 5.
    EXPECT_FLOAT_EQ(pointDistance({1, 2}, {4, 6}), 5);
}

}  // namespace
}  // namespace kestrove

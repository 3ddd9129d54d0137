/*
 * Checks the values behind the feedback for hit events: the screen shake, the ticks on the timing
 * bar, and the texts, fade and rectangles of the judgement display. No window is needed, since the
 * tests compare returned numbers and strings and draw nothing. They write Match::hitEvents by hand
 * in arrival order, with the newest event last, and set the ages themselves. Ages and offsets are
 * in seconds, mostly chosen so that the expected fraction of a lifetime or of the bar is easy to
 * follow.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/settings.h"
#include "engine/match.h"
#include "ui/board_layout.h"
#include "ui/gameplay_text.h"
#include "ui/judgement_cluster.h"

namespace kestrove {
namespace {

// Builds one event; the defaults mean on time, no junk, no burst and no label. The judgement is
// stored as an int, which lets a test pass a value outside the enum.
HitEvent event(int side, Judgement judgement, float age, double offset = 0, int junkSent = 0, bool burst = false,
               std::string text = "") {
    HitEvent e;
    e.side = side;
    e.judgement = static_cast<int>(judgement);
    e.age = age;
    e.offset = offset;
    e.junkSent = junkSent;
    e.burst = burst;
    e.text = std::move(text);
    return e;
}

TEST(ScreenShake, StrongestEventOfEitherSideSetsTheIntensity) {
    struct Case {
        const char* what;
        std::vector<HitEvent> events;
        float expected;
    };
    // Life falls linearly from 1 to 0 over 0.65 s, or over 0.85 s for a burst. A miss aged 0.325 s
    // has life 0.5 and gives 1.4 x 0.5 = 0.7. The first burst also sent 6 junk yet expects just
    // 3.2 x 0.5 = 1.6, so the two rules do not add up. In the last case the miss gives 1.4 and the
    // junk 2.48; the result is 2.48, not the sum.
    const Case cases[] = {
        {"no events", {}, 0},
        {"a hit does not shake", {event(0, Judgement::Perfect, 0)}, 0},
        {"a miss without junk: 1.4 x life", {event(0, Judgement::Miss, 0.325f)}, 1.4f * 0.5f},
        {"a miss that lands junk uses the junk rule", {event(0, Judgement::Miss, 0, 0, 3)}, 0.42f * 3 + 0.8f},
        {"junk sent: 0.42 per unit + 0.8", {event(1, Judgement::Great, 0, 0, 2)}, 0.42f * 2 + 0.8f},
        {"a burst: 3.2 x life over 0.85 s", {event(0, Judgement::Marvelous, 0.425f, 0, 6, true)}, 3.2f * 0.5f},
        {"a burst is still shaking after 0.65 s", {event(0, Judgement::Marvelous, 0.68f, 0, 0, true)}, 3.2f * 0.2f},
        {"an expired event does not shake", {event(0, Judgement::Miss, 0.7f)}, 0},
        {"both sides count, the largest wins",
         {event(0, Judgement::Miss, 0), event(1, Judgement::Good, 0, 0, 4)},
         0.42f * 4 + 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Match match;
        match.hitEvents = c.events;
        EXPECT_NEAR(screenShakeIntensity(match), c.expected, 1e-5);
    }
}

TEST(ScreenShake, OffsetFollowsTheClockAndStopsWhenSwitchedOffOrFaint) {
    Match match;
    match.clock = 1.25;
    match.hitEvents = {event(0, Judgement::Miss, 0)};
    Settings settings;
    // The offset depends only on the match clock and the intensity, so the same moment gives the
    // same shake. The miss has age 0, hence the full amplitude of 1.4 on both axes.
    const Vector2 offset = screenShakeOffset(match, settings);
    const float t = 1.25f;
    EXPECT_NEAR(offset.x, std::sin(97 * t) * 1.4f, 1e-4);
    EXPECT_NEAR(offset.y, std::cos(131 * t) * 1.4f, 1e-4);

    settings.visualFeedback = false;
    EXPECT_EQ(screenShakeOffset(match, settings).x, 0);
    EXPECT_EQ(screenShakeOffset(match, settings).y, 0);

    settings.visualFeedback = true;
    match.hitEvents = {event(0, Judgement::Miss, 0.645f)};  // intensity 0.0107 .. just above the floor
    EXPECT_NE(screenShakeOffset(match, settings).y, 0);
    // The event is still within its 0.65 s here, so the zero comes from the intensity floor and
    // not from expiry.
    match.hitEvents = {event(0, Judgement::Miss, 0.6475f)};  // 0.0054: below it
    EXPECT_EQ(screenShakeOffset(match, settings).y, 0);
}

TEST(TimingBarTicks, NewestTimedEventsOfTheSideAtMost18PinnedToTheEnds) {
    const Rectangle bar{100, 50, 200, 5};  // centre x 200, half width 100
    Match match;
    match.hitEvents = {
        event(0, Judgement::Great, 0.5f, -0.36),   // far early: pinned to the left end
        event(1, Judgement::Perfect, 0.1f, 0.05),  // other side
        event(0, Judgement::Miss, 0.1f, 0.2),      // misses leave no tick
        event(0, Judgement::Empty, 0.1f, 0.0),     // nor empty presses
        event(0, Judgement::Good, 0.6f, 0.3),      // far late: pinned to the right end
        event(0, Judgement::Perfect, 0.0f, 0.018), // newest
    };
    // Order in the list decides what is newest, not age: the Good event is aged 0.6 s but comes
    // before the Great one aged 0.5 s, because it was added later. The three skipped events leave
    // no gaps in the result.
    const TimingTicks ticks = timingBarTicks(match, 0, bar, 1.0f);
    ASSERT_EQ(ticks.count, 3);
    EXPECT_FLOAT_EQ(ticks.ticks[0].x, 210);  // newest first: 0.018 / 0.18 of the half width
    // An offset of 0.3 s would land at 200 + 0.3 / 0.18 x 100 = 367, beyond the bar, so it is held
    // at the right end, 300. In the same way -0.36 would give 0 and is held at 100.
    EXPECT_FLOAT_EQ(ticks.ticks[1].x, 300);
    EXPECT_FLOAT_EQ(ticks.ticks[2].x, 100);
    EXPECT_NEAR(ticks.ticks[0].opacity, 0.62f, 1e-6);
    // A tick fades linearly over 1.2 s from a peak of 0.62, so at 0.6 s it is at half, 0.31.
    EXPECT_NEAR(ticks.ticks[1].opacity, (1 - 0.6f / 1.2f) * 0.62f, 1e-6);
    const Color good = judgementColor(Judgement::Good);
    EXPECT_EQ(ticks.ticks[1].color.r, good.r);

    // Side 1 sees only its own, and any nonzero side counts as player two.
    EXPECT_EQ(timingBarTicks(match, 1, bar, 1.0f).count, 1);
    EXPECT_EQ(timingBarTicks(match, 5, bar, 1.0f).count, 1);

    match.hitEvents.assign(24, event(0, Judgement::Marvelous, 0.1f, 0.01));
    // Only the last event differs, which shows where the cut is made: with 24 events and a cap of
    // 18, the six oldest are dropped. Its tick lies at 200 - 0.09 / 0.18 x 100 = 150, while the
    // others lie near 205.6.
    match.hitEvents.back().offset = -0.09;
    const TimingTicks many = timingBarTicks(match, 0, bar, 0.5f);
    EXPECT_EQ(many.count, 18);
    EXPECT_FLOAT_EQ(many.ticks[0].x, 150);  // still newest first
    // The last argument, 0.5 here, scales the opacity on top of the age fade: 0.5 x 0.917 x 0.62
    // is about 0.284.
    EXPECT_NEAR(many.ticks[0].opacity, 0.5f * (1 - 0.1f / 1.2f) * 0.62f, 1e-6);
}

TEST(JudgementCluster, EventIsTheSidesNewestAndFadesLate) {
    Match match;
    match.hitEvents = {event(0, Judgement::Good, 0.2f), event(1, Judgement::Great, 0.1f),
                       event(0, Judgement::Perfect, 0.3f)};
    ASSERT_NE(clusterEvent(match, 0), nullptr);
    // The Perfect event is older by age (0.3 s against 0.2 s) but stands later in the list, and
    // the list order wins.
    EXPECT_EQ(clusterEvent(match, 0)->judgement, static_cast<int>(Judgement::Perfect));
    EXPECT_EQ(clusterEvent(match, 1)->judgement, static_cast<int>(Judgement::Great));
    // Just past the 0.95 s at which clusterPop reaches 0, the event is no longer returned, so
    // callers must expect a null pointer.
    match.hitEvents = {event(0, Judgement::Good, 0.96f)};
    EXPECT_EQ(clusterEvent(match, 0), nullptr);

    EXPECT_FLOAT_EQ(clusterPop(0), 1);
    EXPECT_FLOAT_EQ(clusterPop(0.779f), 1);
    EXPECT_GT(clusterPop(0.85f), 0.2f);
    EXPECT_LT(clusterPop(0.85f), 0.8f);
    EXPECT_FLOAT_EQ(clusterPop(0.95f), 0);
}

TEST(JudgementCluster, TextsOfAnEvent) {
    struct Case {
        Judgement judgement;
        double offset;
        const char* label;
        const char* judge;
        const char* timing;
    };
    // Offsets are rounded to whole milliseconds before the wording is chosen: 0.0004 s becomes 0
    // and reads On Time, -0.0016 s becomes 2ms Early. A miss or an empty press repeats its name in
    // place of a timing, whatever its offset. A label replaces the judgement text and leaves the
    // timing blank.
    const Case cases[] = {
        {Judgement::Perfect, 0.012, "", "Perfect", "12ms Late"},
        {Judgement::Marvelous, 0.0004, "", "Marvelous", "On Time"},
        {Judgement::Great, -0.0016, "", "Great", "2ms Early"},
        {Judgement::Good, 0.0125, "", "Good", "13ms Late"},  // halves away from zero
        {Judgement::Good, -0.0125, "", "Good", "13ms Early"},
        {Judgement::Miss, 0.3, "", "Miss", "Miss"},
        {Judgement::Empty, 0, "", "Empty", "Empty"},
        {Judgement::Miss, 0, "JUNK x3", "JUNK x3", ""},
        {static_cast<Judgement>(9), 0, "", "Unknown", "On Time"},
    };
    for (const Case& c : cases) {
        HitEvent e = event(0, c.judgement, 0, c.offset, 0, false, c.label);
        EXPECT_EQ(judgeText(e), c.judge);
        EXPECT_EQ(timingText(e), c.timing) << c.offset;
    }
}

TEST(JudgementCluster, CountsTextListsTheSixCountsWithThreeBlanks) {
    PlayerState side;
    // Six different values, so two swapped fields would show in the text.
    side.marvelousCount = 1;
    side.perfectCount = 2;
    side.greatCount = 3;
    side.goodCount = 4;
    side.badCount = 5;
    side.missCount = 6;
    EXPECT_EQ(judgementCountsText(side), "MV 1   PF 2   GR 3   GD 4   BD 5   MS 6");
}

TEST(JudgementCluster, RectanglesHangFromTheJudgementElement) {
    Settings settings;
    // The board centre is 780 + 180 = 960, so a 350 px wide element starts at 785. Its top lies 28
    // % down the board: 194.4 + 560 x 0.28 = 351.2. The parts below are placed relative to that
    // corner, for example the combo at 785 + 0.04 x 350 = 799.
    const Rectangle board{780, 194.4f, 360, 560};
    JudgementClusterRects r = judgementClusterRects(board, settings);
    auto expectRect = [](Rectangle got, Rectangle want, const char* what) {
        EXPECT_NEAR(got.x, want.x, 1e-3) << what;
        EXPECT_NEAR(got.y, want.y, 1e-3) << what;
        EXPECT_NEAR(got.width, want.width, 1e-3) << what;
        EXPECT_NEAR(got.height, want.height, 1e-3) << what;
    };
    expectRect(r.judgement, {785, 351.2f, 350, 120}, "judgement");
    expectRect(r.judgeText, {785, 351.2f, 350, 44}, "judge text");
    expectRect(r.comboText, {799, 389.2f, 154, 28}, "combo");
    expectRect(r.accuracyText, {967, 389.2f, 154, 28}, "accuracy");
    expectRect(r.timingText, {785, 418.2f, 350, 22}, "timing text");
    expectRect(r.timingBar, {855, 439.2f, 210, 5}, "timing bar");
    expectRect(r.judgeCounts, {775, 445.2f, 370, 22}, "counts");

    // Moving the element moves every part; a part's own offset moves only it.
    settings.judgementHudOffsetX = 10;
    settings.judgementComboOffsetY = -5;
    settings.scrollDirection = 1;  // Upscroll: lower on the board
    settings.gameplayHudScale = 0.65f;
    r = judgementClusterRects(board, settings);
    // The width shrinks to 227.5 and the sizes and inner distances scale with it, but the user's
    // offsets of 10 and -5 px do not. The element starts at 960 - 113.75 + 10 = 856.25, and the
    // combo lies 24.7 - 5 = 19.7 px below its top.
    const float F = 0.65f * 350;
    expectRect(r.judgement, {780 + 180 - F / 2 + 10, 194.4f + 560 * 0.52f, F, 78}, "scaled judgement");
    expectRect(r.comboText, {r.judgement.x + 0.04f * F, r.judgement.y + 38 * 0.65f - 5, 0.44f * F, 28 * 0.65f},
               "scaled combo");
    // The combo's own offset must not leak into its neighbour.
    EXPECT_NEAR(r.judgeText.y, r.judgement.y, 1e-4);
}

}  // namespace
}  // namespace kestrove

/*
 * Tests the frame-time overlay from its data to its pixels. Recorded seconds go into a ring of
 * milliseconds; the average, the worst figure and the bars are read back from that ring, and
 * drawing places them in a box at the bottom right. The early tests need no window, while the
 * drawing test opens one per common size and compares pixels with the colours and rectangles the
 * helpers compute.
 */
#include "ui/performance_overlay.h"

#include <gtest/gtest.h>

#include "ui/screen_test_support.h"

namespace kestrove {
namespace {

using test::Frame;

TEST(FrameStats, RecordsClampedMillisecondsInARing) {
    FrameStats stats;
    EXPECT_FLOAT_EQ(latestFrameMs(stats, 7.5f), 7.5f) << "live time before the first record";
    EXPECT_EQ(averageFrameMs(stats), 0);
    EXPECT_EQ(worstFrameMs(stats), 0);
    // Input is in seconds and stored in milliseconds with a ceiling of 250, so 0.3 s does not
    // become 300.
    recordFrameTime(stats, 0.3f);
    EXPECT_FLOAT_EQ(latestFrameMs(stats, 7.5f), 250);
    recordFrameTime(stats, -0.01f);
    EXPECT_FLOAT_EQ(latestFrameMs(stats, 7.5f), 0);
    // NaN needs its own case because comparisons with it are false, so a plain clamp can let it
    // through, and one stored NaN would spoil the average. It counts as a 0 ms frame: (250 + 0 + 0
    // + 10) / 4 = 65.
    recordFrameTime(stats, std::nanf(""));
    EXPECT_FLOAT_EQ(latestFrameMs(stats, 7.5f), 0);
    recordFrameTime(stats, 0.010f);
    EXPECT_EQ(stats.count, 4);
    EXPECT_NEAR(averageFrameMs(stats), 260.0f / 4, 1e-3);
    EXPECT_FLOAT_EQ(worstFrameMs(stats), 250);

    // After the ring wraps, the figures cover exactly the last 1000 frames.
    FrameStats ring;
    recordFrameTime(ring, 0.2f);  // overwritten below
    // Together with the 200 ms frame this records one more than the ring holds. The count stops at
    // the size and the write position comes round to 1. If the first frame survived, the worst
    // figure would be 200 and not 6.
    for (int i = 0; i < kFrameStatsSize; ++i) recordFrameTime(ring, i % 2 == 0 ? 0.004f : 0.006f);
    EXPECT_EQ(ring.count, kFrameStatsSize);
    EXPECT_EQ(ring.next, 1);
    EXPECT_NEAR(averageFrameMs(ring), 5.0f, 1e-3);
    EXPECT_NEAR(worstFrameMs(ring), 6.0f, 1e-4);
    EXPECT_NEAR(latestFrameMs(ring, 0), 6.0f, 1e-4);
}

TEST(FrameStats, FrameCapAndDisplayLine) {
    struct Case {
        int refresh, cap;
        const char* line;
    };
    // The cap is 180 for the displays up to 120 Hz and the refresh rate itself from 144 Hz, so 144
    // gives a lower cap than 60 does. Zero or negative rates also get 180 and are printed as 0Hz.
    const Case cases[] = {
        {60, 180, "1280x720 180fps on display 60Hz, on 0"},
        {120, 180, "1280x720 180fps on display 120Hz, on 0"},
        {144, 144, "1280x720 144fps on display 144Hz, on 0"},
        {240, 240, "1280x720 240fps on display 240Hz, on 0"},
        {0, 180, "1280x720 180fps on display 0Hz, on 0"},
        {-5, 180, "1280x720 180fps on display 0Hz, on 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frameCapFor(c.refresh), c.cap) << c.refresh;
        EXPECT_EQ(performanceDisplayLine(1280, 720, c.refresh, 0), c.line);
    }
    const UiPalette p = uiPaletteForTheme(1);
    // Each pair brackets a colour change: one lies between 9.2 and 9.3 ms, the other between 16.8
    // and 16.9 ms.
    EXPECT_TRUE(test::near(frameTimeColor(9.2f, p), p.accentAlt, 0));
    EXPECT_TRUE(test::near(frameTimeColor(9.3f, p), p.accent, 0));
    EXPECT_TRUE(test::near(frameTimeColor(16.8f, p), p.accent, 0));
    EXPECT_TRUE(test::near(frameTimeColor(16.9f, p), p.danger, 0));
}

TEST(PerformanceOverlayLayout, BoxSitsBottomRightAndBarsShowTheLastSixty) {
    struct Case {
        int width, height;
        Rectangle box;
    };
    // The box keeps 18 px from the right and bottom: 1920 - 292 - 18 = 1610 and 1080 - 126 - 18 =
    // 936. In the tiny window the position stops at 14 and the width at 228, so the box runs past
    // the window's edge.
    const Case cases[] = {
        {1920, 1080, {1610, 936, 292, 126}},
        {1280, 720, {970, 576, 292, 126}},
        {800, 600, {490, 456, 292, 126}},
        {200, 100, {14, 14, 228, 126}},
    };
    for (const Case& c : cases) {
        const Rectangle b = performanceOverlayBox(c.width, c.height);
        EXPECT_FLOAT_EQ(b.x, c.box.x) << c.width;
        EXPECT_FLOAT_EQ(b.y, c.box.y) << c.width;
        EXPECT_FLOAT_EQ(b.width, c.box.width) << c.width;
        EXPECT_FLOAT_EQ(b.height, 126) << c.width;
    }
    const Rectangle box{100, 200, 292, 126};
    FrameStats stats;
    recordFrameTime(stats, 0.005f);
    // A single sample gives no bars; the graph starts with the second.
    EXPECT_TRUE(performanceBars(stats, box).empty());
    recordFrameTime(stats, 0.040f);
    std::vector<FrameBar> bars = performanceBars(stats, box);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_FLOAT_EQ(bars[0].rect.width, 131);  // (292 - 28) / 2 - 1
    // Height is the share of 33.4 ms in a 10 px graph, so 5 ms gives about 1.5 px. The bars stand
    // on y 312, which puts a full bar's top at 302.
    EXPECT_NEAR(bars[0].rect.height, 10 * 5 / 33.4f, 1e-3);
    EXPECT_FLOAT_EQ(bars[1].rect.height, 10) << "33.4 ms and more fill the graph";
    EXPECT_FLOAT_EQ(bars[1].rect.y, 302);
    EXPECT_FLOAT_EQ(bars[1].rect.x, 114 + 132);
    // Records 0 to 99 ms, so the last sixty are 40 to 99. Each bar then gets (292 - 28) / 60 = 4.4
    // px less a 1 px gap, 3.4.
    for (int i = 0; i < 100; ++i) recordFrameTime(stats, i / 1000.0f);
    bars = performanceBars(stats, box);
    ASSERT_EQ(bars.size(), 60u);
    EXPECT_NEAR(bars.front().ms, 40, 1e-4) << "oldest of the last sixty first";
    EXPECT_NEAR(bars.back().ms, 99, 1e-4);
    EXPECT_FLOAT_EQ(bars[0].rect.width, 3.4f);
    FrameStats idle;
    recordFrameTime(idle, 0);
    recordFrameTime(idle, 0);
    EXPECT_FLOAT_EQ(performanceBars(idle, box)[0].rect.height, 0.2f) << "a 0 ms bar keeps 2 % of the height";
    EXPECT_LE(bars.back().rect.x + bars.back().rect.width, box.x + box.width - 14 + 1e-3);
}

struct OverlayDrawing : ::testing::TestWithParam<test::WindowSize> {};

TEST_P(OverlayDrawing, DrawsOnlyWhenSwitchedOnWithItsBars) {
    const auto [W, H] = GetParam();
    test::ScreenWindow window(W, H);
    ASSERT_TRUE(window.ok);
    Settings s;
    const UiPalette p = uiPalette(s);
    FrameStats stats;
    // The last sixty of 80 frames start at i = 20, a slow one. Bar 0 is therefore 40 ms in the
    // danger colour, while bars 1 and 59 are 6 ms in accentAlt.
    for (int i = 0; i < 80; ++i) recordFrameTime(stats, i % 10 == 0 ? 0.040f : 0.006f);
    const Rectangle box = performanceOverlayBox(W, H);
    const Frame off = test::renderFrame([&] {
        ClearBackground(BLACK);
        drawPerformanceOverlay(s, stats);
    });
    // Tolerance 0: with the setting off, not one pixel of the box may change.
    EXPECT_TRUE(test::allNear(off, box, BLACK, 0));
    s.showPerformanceOverlay = true;
    const Frame on = test::renderFrame(
        [&] {
            ClearBackground(BLACK);
            drawPerformanceOverlay(s, stats);
        },
        "perf-overlay");
    EXPECT_TRUE(test::near(on.at(int(box.x + 100), int(box.y + 30)), test::over(BLACK, p.panel, 234), 3));
    const std::vector<FrameBar> bars = performanceBars(stats, box);
    ASSERT_EQ(bars.size(), 60u);
    for (const FrameBar& bar : {bars[0], bars[1], bars[59]}) {
        const Color want = frameTimeColor(bar.ms, p);
        EXPECT_TRUE(test::anyNear(on, bar.rect, want, 6)) << bar.ms;
    }
    // Text stays inside the box, even with the widest figures.
    const Color panel = test::over(BLACK, p.panel, 234);
    // The strip lies within the 14 px right margin beside the text and bars, so anything but panel
    // colour there is an overflow.
    EXPECT_TRUE(test::allNear(on, {box.x + box.width - 12, box.y + 36, 8, 64}, panel, 3));
    FrameStats slow;
    // 900 ms is clamped to 250, the largest figure the text can be asked to show.
    for (int i = 0; i < 5; ++i) recordFrameTime(slow, 0.9f);
    const Frame wide = test::renderFrame([&] {
        ClearBackground(BLACK);
        drawPerformanceOverlay(s, slow);
    });
    EXPECT_TRUE(test::allNear(wide, {box.x + box.width - 13, box.y + 36, 9, 64}, panel, 3));
}

INSTANTIATE_TEST_SUITE_P(Sizes, OverlayDrawing, ::testing::ValuesIn(test::kScreenSizes), test::sizeName);

}  // namespace
}  // namespace kestrove

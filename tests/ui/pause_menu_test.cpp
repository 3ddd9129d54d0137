/*
 * Tests the pause menu and the quit confirmation in two ways: layout tables compare row rectangles
 * with worked figures, and drawing tests render frames and sample their pixels. The drawing tests
 * run once per common window size through a parameterised fixture. They take their sample areas
 * from the same layout functions the tables check, so a layout failure should be settled before a
 * drawing failure is read. Most pixel checks compare two frames that differ in the selection or
 * the status text.
 */
#include "ui/pause_menu.h"

#include <gtest/gtest.h>

#include "ui/screen_test_support.h"

namespace kestrove {
namespace {

using test::Frame;

TEST(PauseMenuLayout, RowsFollowTheWindowAndShrinkOnNarrowWindows) {
    struct Case {
        int width, height;
        float rowX, firstY, rowWidth;
    };
    // The box is centred and the rows are inset 26 px on each side. At 1920 the box is 440 wide
    // from x 740, so rows start at 766 and are 440 - 52 = 388 wide. At 400 the box is 320 from x
    // 40, giving 66 and 268. The first row starts 63 px above the window's middle: 540 - 63 = 477.
    const Case cases[] = {
        {1920, 1080, 766, 477, 388},
        {1280, 720, 446, 297, 388},
        {800, 600, 206, 237, 388},
        {400, 300, 66, 87, 268},  // box min(W - 80, 440) = 320
    };
    for (const Case& c : cases) {
        const std::vector<UiRow> rows = pauseMenuLayoutFor(c.width, c.height);
        ASSERT_EQ(rows.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(rows[i].x, c.rowX) << c.width;
            EXPECT_FLOAT_EQ(rows[i].y, c.firstY + 48 * i) << c.width;
            EXPECT_FLOAT_EQ(rows[i].width, c.rowWidth) << c.width;
            EXPECT_FLOAT_EQ(rows[i].height, 48) << c.width;
            EXPECT_EQ(rows[i].index, i);
        }
        // The rows sit inside the box.
        const Rectangle box = pauseMenuBox(c.width, c.height);
        EXPECT_GE(rows[0].x, box.x);
        EXPECT_LE(rows[0].x + rows[0].width, box.x + box.width);
        EXPECT_LE(rows[3].y + rows[3].height, box.y + box.height);
    }
}

TEST(PauseMenuLayout, QuitButtonsSitSideBySide) {
    struct Case {
        int width, height;
        float x, y, buttonWidth;
    };
    // Two buttons and a 14 px gap share the box less 26 px on each side. The 420 px box gives (420
    // - 52 - 14) / 2 = 177, and the full 520 px box gives 227. The buttons start 39 px below the
    // window's middle, as in 540 + 39 = 579.
    const Case cases[] = {
        {1920, 1080, 726, 579, 227},
        {1280, 720, 406, 399, 227},
        {800, 600, 166, 339, 227},
        {500, 400, 66, 239, 177},  // box W - 80 = 420
    };
    for (const Case& c : cases) {
        const std::vector<UiRow> rows = quitConfirmLayoutFor(c.width, c.height);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_FLOAT_EQ(rows[0].x, c.x) << c.width;
        EXPECT_FLOAT_EQ(rows[0].y, c.y) << c.width;
        EXPECT_FLOAT_EQ(rows[0].width, c.buttonWidth) << c.width;
        EXPECT_FLOAT_EQ(rows[1].x, c.x + c.buttonWidth + 14) << c.width;
        EXPECT_FLOAT_EQ(rows[1].height, 42);
        EXPECT_EQ(rows[1].index, 1);
        const Rectangle box = quitConfirmBox(c.width, c.height);
        // The 0.01 absorbs float rounding, as the second button should end exactly on the inner
        // margin.
        EXPECT_LE(rows[1].x + rows[1].width, box.x + box.width - 26 + 0.01f);
    }
}

// Carries only the window size; the suite instantiation at the end of the file supplies the
// values.
struct PauseDrawing : ::testing::TestWithParam<test::WindowSize> {};

// Builds a match whose chart has a title, difficulty and meter but no notes, which is all these
// drawings are given.
Match titledMatch(const std::string& title) {
    Match match;
    Chart chart;
    chart.title = title;
    chart.difficulty = "Hard";
    chart.meter = 12;
    match.loadChart(chart);
    return match;
}

TEST_P(PauseDrawing, PauseMenuDimsTheFrameAndKeepsTheStatusOffTheRows) {
    const auto [W, H] = GetParam();
    test::ScreenWindow window(W, H);
    ASSERT_TRUE(window.ok);
    Settings s;
    const UiPalette p = uiPalette(s);
    // 300 wide letters overflow the box at any tested size, so the cut is always exercised.
    const Match match = titledMatch(std::string(300, 'W'));
    const Color under{200, 200, 200, 255};
    std::vector<UiRow> rows;
    const Frame withStatus = test::renderFrame(
        [&] {
            ClearBackground(under);
            drawPauseMenu(s, match, 2, "Restarting is not possible during a replay of this chart, sorry.", &rows);
        },
        "pause");
    // Same menu and selection with an empty status, so differences between the two frames come
    // from the status line. The row list is optional and left out here.
    const Frame noStatus = test::renderFrame([&] {
        ClearBackground(under);
        drawPauseMenu(s, match, 2, "");
    });
    ASSERT_EQ(rows.size(), 4u);
    // The dim layer: black at alpha 137 over the gameplay frame.
    EXPECT_TRUE(test::near(withStatus.at(3, 3), test::over(under, BLACK, 137), 2)) << test::describe(withStatus.at(3, 3));
    const Rectangle box = pauseMenuBox(W, H);
    // Selected row: accent outline on its left edge; the others text at alpha 45.
    const UiRow& sel = rows[2];
    // The 4 px wide strip straddles the row's left edge, where the outline runs. The absence check
    // uses the larger tolerance of 30, which makes it stricter: even a colour loosely like the
    // accent fails it.
    EXPECT_TRUE(test::anyNear(withStatus, {sel.x - 2, sel.y + 20, 4, 8}, p.accent, 12));
    EXPECT_FALSE(test::anyNear(withStatus, {rows[1].x - 2, rows[1].y + 20, 4, 8}, p.accent, 30));
    // The status line changes nothing inside the rows, and shows below them.
    for (const UiRow& row : rows) EXPECT_TRUE(test::sameRegion(withStatus, noStatus, rowRect(row))) << row.index;
    // The band runs from the bottom of the last row to the bottom of the box. A difference here
    // proves the status was drawn at all; without it, the row check above would also pass for a
    // missing status.
    const Rectangle statusBand{box.x, rows[3].y + rows[3].height, box.width, box.y + box.height - rows[3].y - rows[3].height};
    EXPECT_FALSE(test::sameRegion(withStatus, noStatus, statusBand));
    // The long title is cut before the box's inner edge.
    const Color panel = test::over(test::over(under, BLACK, 137), p.panel, 244);
    // The square lies between 23 and 3 px inside the right edge at title height and must be bare
    // panel. The next check finds text at the left, so an undrawn title cannot pass.
    EXPECT_TRUE(test::allNear(withStatus, {box.x + box.width - 23, box.y + 60, 20, 20}, panel, 3));
    EXPECT_TRUE(test::anyNear(withStatus, {box.x + 28, box.y + 60, 100, 20}, p.textDim, 40));
}

TEST_P(PauseDrawing, QuitConfirmOutlinesTheSelectedButtonInItsColour) {
    const auto [W, H] = GetParam();
    test::ScreenWindow window(W, H);
    ASSERT_TRUE(window.ok);
    Settings s;
    s.theme = 1;  // accent and accentAlt differ clearly
    const UiPalette p = uiPalette(s);
    const Match match = titledMatch("Song");
    const std::vector<UiRow> rows = quitConfirmLayoutFor(W, H);
    const Frame quit = test::renderFrame(
        [&] {
            ClearBackground(BLACK);
            drawQuitConfirm(s, match, 0, "Opponent disconnected.");
        },
        "quit-confirm");
    const Frame keep = test::renderFrame([&] {
        ClearBackground(BLACK);
        drawQuitConfirm(s, match, 1, "");
    });
    // A small patch across the middle of a button's top edge, where an outline shows but a label
    // does not reach.
    auto edge = [](const UiRow& r) { return Rectangle{r.x + r.width / 2, r.y - 2, 6, 4}; };
    // Quit is outlined in accent and the other button in accentAlt, so each frame is checked for
    // the selected colour and for the absence of the other button's.
    EXPECT_TRUE(test::anyNear(quit, edge(rows[0]), p.accent, 12));
    EXPECT_FALSE(test::anyNear(quit, edge(rows[1]), p.accentAlt, 30));
    EXPECT_TRUE(test::anyNear(keep, edge(rows[1]), p.accentAlt, 12));
    EXPECT_FALSE(test::anyNear(keep, edge(rows[0]), p.accent, 30));
    EXPECT_TRUE(test::near(quit.at(2, 2), test::over(BLACK, BLACK, 117), 2));
    // The status line sits below the buttons and inside the box.
    const Rectangle box = quitConfirmBox(W, H);
    const Rectangle statusBand{box.x, box.y + 200, box.width, 24};
    EXPECT_FALSE(test::sameRegion(quit, keep, statusBand));
    EXPECT_LE(rows[0].y + rows[0].height, box.y + 204);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PauseDrawing, ::testing::ValuesIn(test::kScreenSizes), test::sizeName);

}  // namespace
}  // namespace kestrove

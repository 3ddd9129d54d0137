/*
 * Checks the results screen from three sides: the rectangles its layout functions return, the
 * texts built from a match, and the pixels of frames drawn in a test window. Geometry and text
 * tests call the functions directly, while the drawing tests render one frame and search regions
 * worked out largely from the same layout functions, so those regions move with the layout. Small
 * helpers build player states with a chosen accuracy and matches with a chosen outcome. The
 * drawing suite is parameterised over window sizes, and a window must be open before a frame is
 * rendered.
 */
#include "ui/results_screen.h"

#include <gtest/gtest.h>

#include "ui/layout_checks.h"
#include "ui/screen_test_support.h"

namespace kestrove {
namespace {

using test::Frame;

// Accuracy comes out as points over maxPoints, so 114 of 200 gives 0.57. The count defaults to one
// judgement because a state with no judgements is graded "--" instead of by its accuracy.
PlayerState judged(double points, double maxPoints, int marvelous = 1) {
    PlayerState p("side");
    p.points = points;
    p.maxPoints = maxPoints;
    p.marvelousCount = marvelous;
    return p;
}

// With a maximum of 1 the points are the accuracy itself, so a test can state the ratio directly,
// negative ones included.
PlayerState withAccuracy(double accuracy) { return judged(accuracy, 1.0); }

// At the window sizes the game opens with, the status line, the summary
// lines of both panels, the main box and the buttons keep apart.
TEST(ResultsLayout, StatusAndSummaryLinesClearTheBoxAndButtons) {
    for (const auto& [W, H] : test::kScreenSizes) {
        SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
        const ResultsGeometry g = resultsGeometry(W, H);
        const Rectangle box = resultsMainBox(W, H);
        const Rectangle status = resultsStatusRect(W, H);
        EXPECT_FALSE(test::overlaps(status, box));
        for (const UiRow& row : resultsLayoutFor(W, H)) {
            EXPECT_FALSE(test::overlaps(status, rowRect(row)));
            EXPECT_FALSE(test::overlaps(box, rowRect(row)));
        }
        // The counts' numbers end 276 px (compact: 208) below the panel top, inside the box.
        const float countsEnd = g.compact ? 208 : 276;
        // The counts must end at least 4 px above the bottom edge of the box, or their last line
        // would touch its border.
        EXPECT_LE(g.panelTop + countsEnd, box.y + box.height - 4);
        EXPECT_GE(g.panelTop, g.battleY + 16 + 4) << "the battle line runs into the panels";
        EXPECT_GE(g.panelTop, g.gradePercentY + 20);
        // A single panel leaves 30 px on both sides of the box. Two panels also need a 34 px gap,
        // so 94 px go before halving: a box 1120 wide gives 1060 for solo and 513 for each battle
        // panel.
        const float soloWidth = box.width - 60, battleWidth = (box.width - 94) / 2;
        for (const float pw : {soloWidth, battleWidth}) {
            const Rectangle panel{box.x + 30, g.panelTop, pw, g.panelHeight};
            // The position depends on the text width passed in, here 220 px. Both panel widths are
            // tried because a narrow battle panel leaves less room beside the figures than a solo
            // one.
            const Vector2 at = resultSummaryPosition(panel, 220, g.compact);
            const Rectangle summary{at.x, at.y, 220, 15};
            EXPECT_TRUE(test::inside(summary, box)) << pw;
            // Clear of the counts' numbers and the figure cells.
            const Rectangle figures = g.compact ? Rectangle{panel.x, panel.y + 84, pw, 124}
                                                : Rectangle{panel.x, panel.y + 124, pw, 152};
            // The figures region covers the cells and the counts together, ending at the same
            // offset as countsEnd: 84 + 124 = 208 when compact, 124 + 152 = 276 otherwise.
            EXPECT_FALSE(test::overlaps(summary, figures)) << pw;
        }
    }
    // Pins the switch between the two arrangements: a height of 648 still gets the full one, 600
    // the compact one. The loop above takes its expected offsets from this flag, so it would not
    // notice a wrong choice by itself.
    EXPECT_FALSE(resultsGeometry(1152, 648).compact);
    EXPECT_TRUE(resultsGeometry(800, 600).compact);
}

TEST(ResultsTexts, GradeThresholdsOnWholeMillionths) {
    struct Case {
        double accuracy;
        const char* grade;
    };
    const Case cases[] = {
        {1.0, "AAAAA"},      {0.999935, "AAAAA"}, {0.999934, "AAAA++"}, {0.9998, "AAAA++"}, {0.9997, "AAAA+"},
        {0.99955, "AAAA"},   {0.999, "AAA++"},    {0.998, "AAA+"},      {0.997, "AAA"},     {0.99, "AA++"},
        {0.965, "AA+"},      {0.93, "AA"},        {0.9, "A++"},         {0.85, "A+"},       {0.8, "A"},
        {0.7, "B"},          {0.6, "C"},          {0.599999, "D"},      {-2.75, "D"},
        // Float noise just under a bound does not cost the grade shown as that percent.
        {0.92999999, "AA"},  {0.8999999999, "A++"}, {0.929998, "A++"},
    };
    for (const Case& c : cases) EXPECT_EQ(gradeText(withAccuracy(c.accuracy)), c.grade) << c.accuracy;
    // 57 of 100 points: 0.57 is not exact in binary.
    EXPECT_EQ(gradeText(judged(0.57 * 200, 200)), "D");
    EXPECT_EQ(gradeText(PlayerState("none")), "--") << "no judgements yet";
    PlayerState onlyEmpty("empty");
    onlyEmpty.emptyCount = 1;
    EXPECT_EQ(gradeText(onlyEmpty), "AAAAA") << "an empty press counts; accuracy is 1 before any note";
}

// The value is rounded to millionths first and then cut, not rounded, to hundredths of a percent.
// 0.987659 gives 98.7659 and shows 98.76, while 0.92999999 first becomes 930000 and shows 93.00. A
// tiny negative rounds to zero and loses its sign, and NaN is shown as zero.
TEST(ResultsTexts, PercentIsCutFromWholeHundredths) {
    struct Case {
        double accuracy;
        const char* text;
    };
    const Case cases[] = {
        {0.57, "57.00%"},   {0.987659, "98.76%"}, {1.0, "100.00%"}, {0.92999999, "93.00%"}, {0.0, "0.00%"},
        {0.00999, "0.99%"}, {0.1, "10.00%"},      {-0.5, "-50.00%"}, {-0.0000001, "0.00%"}, {std::nan(""), "0.00%"},
    };
    for (const Case& c : cases) EXPECT_EQ(resultPercentText(c.accuracy), c.text) << c.accuracy;
    // Accuracy built from points as the match does.
    EXPECT_EQ(resultPercentText(judged(114, 200).accuracy()), "57.00%");
    // This function takes millionths and rounds where resultPercentText cuts, so the same 987659
    // reads 98.77 here and 98.76 there. Swapping one for the other changes the last digit.
    EXPECT_EQ(accuracyPercentText(987659), "98.77%");
    EXPECT_EQ(accuracyPercentText(1000000), "100.00%");
}

// The mode is set before the outcome is written, so nothing setMode does to the match can
// overwrite the winner or the set flag.
Match battleMatch(MatchMode mode, int winner, bool setComplete) {
    Match m;
    m.setMode(mode);
    m.roundWinner = winner;
    m.setComplete = setComplete;
    return m;
}

TEST(ResultsTexts, GradeShrinksOnlyWhenTooWideForItsBox) {
    for (const char* grade : {"D", "AA", "AAA++", "AAAA++", "AAAAA", "--"}) {
        const int size = resultsGradeFontSize(grade);
        // 164 px is the width of the grade box that the drawing tests search. A grade wider than
        // that at size 48 drops to 35, and one exactly 164 wide keeps 48.
        EXPECT_EQ(size, MeasureText(grade, 48) > 164 ? 35 : 48) << grade;
    }
    // The loop takes its expectation from the measured width, so these fixed cases pin one result
    // on each side of the limit.
    EXPECT_EQ(resultsGradeFontSize("D"), 48);
    EXPECT_EQ(resultsGradeFontSize("AAAAAAAAAA"), 35);
}

TEST(ResultsTexts, BannerChartLineAndButtons) {
    struct Case {
        MatchMode mode;
        int winner;
        bool setComplete;
        const char* banner;
        const char* button1;
    };
    // Singleplayer ignores setComplete: a failed stage with the flag set still offers "Retry". In
    // the battle modes the flag chooses between set and round wording, and the mode decides
    // whether side two is called "Bot" or "Player 2".
    const Case cases[] = {
        {MatchMode::Singleplayer, 1, false, "Stage Clear", "Retry"},
        {MatchMode::Singleplayer, 2, true, "Stage Failed", "Retry"},
        {MatchMode::BotBattle, 1, true, "Player 1 Wins Set", "New Set"},
        {MatchMode::BotBattle, 2, false, "Bot Wins Round", "Next Round"},
        {MatchMode::LocalMultiplayer, 2, true, "Player 2 Wins Set", "New Set"},
        {MatchMode::LocalMultiplayer, 1, false, "Player 1 Wins Round", "Next Round"},
    };
    for (const Case& c : cases) {
        const Match m = battleMatch(c.mode, c.winner, c.setComplete);
        EXPECT_EQ(resultBannerText(m), c.banner);
        EXPECT_EQ(resultsButtonLabel(m, 1), c.button1);
        EXPECT_EQ(resultsButtonLabel(m, 0), "Back to Songs");
        EXPECT_EQ(resultsButtonLabel(m, 2), "Main Menu");
    }
    // The names are compared as C strings, because EXPECT_EQ on two char pointers would compare
    // addresses rather than characters.
    EXPECT_STREQ(gameModeName(MatchMode::Singleplayer), "Singleplayer Dance");
    EXPECT_STREQ(gameModeName(MatchMode::BotBattle), "Bot Battle");
    EXPECT_STREQ(gameModeName(MatchMode::LocalMultiplayer), "Local Multiplayer");
    // A value outside the enumeration must still give a printable name.
    EXPECT_STREQ(gameModeName(static_cast<MatchMode>(7)), "Unknown");

    const Match m;
    SongRecord song;
    song.title = "Cloudline";
    song.artist = "Ember";
    song.difficulty = "Hard";
    song.meter = 11;
    EXPECT_EQ(resultsChartLine(song, m), "Cloudline - Ember [Hard 11]");
    // An empty artist takes the " - " separator with it, so no dangling dash is left before the
    // bracket.
    song.artist.clear();
    EXPECT_EQ(resultsChartLine(song, m), "Cloudline [Hard 11]");
    song.title = " ";  // "#TITLE:;" with a blank: the chart's file name stands in
    song.source = "/songs/cloud/Cloudline Remix.sm";
    EXPECT_EQ(resultsChartLine(song, m), "Cloudline Remix [Hard 11]");
    // Without a song record there is nothing to build the line from, so the match title takes its
    // place.
    EXPECT_EQ(resultsChartLine(std::nullopt, m), m.title());
}

TEST(ResultsTexts, BattleStatusLineNamesTheRound) {
    Match m = battleMatch(MatchMode::BotBattle, 1, false);
    m.roundStats.roundNumber = 2;
    m.roundStats.reason = static_cast<int32_t>(RoundEndReason::TimeLimit);
    m.roundStats.playerRoundsWon = 1;
    m.roundStats.opponentRoundsWon = 1;
    // The duration is rounded to whole seconds before it is split: 125.5 becomes 126 and reads
    // 2:06, while 125.4 in the cases below reads 2:05.
    m.roundStats.duration = 125.5;
    m.roundStats.playerValue = 40;
    m.roundStats.opponentValue = 35;
    m.roundStats.playerPressure = 12;
    m.roundStats.opponentPressure = 3;
    EXPECT_EQ(battleStatusLine(m),
              "R2 Time limit  /  Set P1 1 - 1 Bot  /  2:06 elapsed  /  value P1 40 Bot 35  /  pressure P1 12 Bot 3");
    // The statistics are copied out and put back around the mode change, so the cases below still
    // start from round 2 at 1 - 1 whatever setMode does to them.
    const MatchSummaryStats stats = m.roundStats;
    m.setMode(MatchMode::LocalMultiplayer);
    m.roundStats = stats;
    struct Case {
        int reason;
        double duration;
        const char* start;
    };
    // A negative duration is shown as 0:00, and the codes 0 and 9 both fall back to "Round ended".
    for (const Case& c : {Case{1, 125.4, "R2 Chart complete  /  Set P1 1 - 1 P2  /  2:05 elapsed"},
                          Case{3, -4, "R2 P1 health depleted  /  Set P1 1 - 1 P2  /  0:00 elapsed"},
                          Case{4, 0, "R2 Opponent health depleted  /  "}, Case{0, 0, "R2 Round ended  /  "},
                          Case{9, 0, "R2 Round ended  /  "}}) {
        m.roundStats.reason = c.reason;
        m.roundStats.duration = c.duration;
        // Just the beginning is compared, so the value and pressure part is not pinned for local
        // matches.
        EXPECT_TRUE(battleStatusLine(m).starts_with(c.start)) << battleStatusLine(m);
    }
}

TEST(ResultsLayout, ThreeButtonsCentredAboveTheBottom) {
    struct Case {
        int width, height;
        float x0, buttonWidth;
    };
    // Buttons are at most 210 px wide with 12 px gaps, which makes 3 * 210 + 24 = 654 px in all;
    // centred in 1920 that starts at (1920 - 654) / 2 = 633. In the 300 px window the row keeps
    // its minimum of 260 px and starts at 20.
    const Case cases[] = {
        {1920, 1080, 633, 210}, {1280, 720, 313, 210}, {800, 600, 73, 210},
        {300, 400, 20, 78.6666667f},  // (max(W - 88, 260) - 24) / 3
    };
    for (const Case& c : cases) {
        const std::vector<UiRow> rows = resultsLayoutFor(c.width, c.height);
        ASSERT_EQ(rows.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(rows[i].x, c.x0 + i * (c.buttonWidth + 12), 1e-3) << c.width << " row " << i;
            EXPECT_FLOAT_EQ(rows[i].y, c.height - 62.0f);
            EXPECT_NEAR(rows[i].width, c.buttonWidth, 1e-3);
            EXPECT_FLOAT_EQ(rows[i].height, 38);
            EXPECT_EQ(rows[i].index, i);
        }
    }
    struct Box {
        int width, height;
        Rectangle box;
    };
    // The box takes the window width less 88 px, capped at 1120, and is centred: 800 gives 712
    // starting at 44, and 1920 gives 1120 starting at 400.
    for (const Box& b : {Box{1920, 1080, {400, 126, 1120, 640}}, Box{1280, 720, {80, 126, 1120, 470}},
                         Box{800, 660, {44, 126, 712, 420}}, Box{800, 600, {44, 126, 712, 362}}}) {
        const Rectangle r = resultsMainBox(b.width, b.height);
        EXPECT_FLOAT_EQ(r.x, b.box.x) << b.width;
        EXPECT_FLOAT_EQ(r.width, std::min(b.width - 88.0f, 1120.0f)) << b.width;
        EXPECT_FLOAT_EQ(r.height, b.box.height) << b.width;
    }
}

struct ResultsDrawing : ::testing::TestWithParam<test::WindowSize> {};

// A finished bot battle: player one won the set at 98.76 %, the bot is low on health.
Match finishedBattle() {
    // Side one wins the completed set, which gives the drawing tests a winner's grade to look for
    // and two health values that are coloured differently.
    Match m = battleMatch(MatchMode::BotBattle, 1, true);
    PlayerState& one = m.players[0];
    one.marvelousCount = 180;
    one.perfectCount = 52;
    one.greatCount = 12;
    one.goodCount = 2;
    one.badCount = 1;
    one.missCount = 3;
    one.maxCombo = 214;
    // Chosen to give an accuracy of 0.987659, the value that shows 98.76 when cut and 98.77 when
    // rounded.
    one.points = 0.987659 * 500;
    one.maxPoints = 500;
    one.health = 87;
    PlayerState& bot = m.players[1];
    bot.marvelousCount = 90;
    bot.missCount = 40;
    bot.points = 100;
    bot.maxPoints = 260;
    bot.health = 35;
    m.roundStats.roundNumber = 3;
    // Code 4 is the reason worded as "Opponent health depleted" in the status line test.
    m.roundStats.reason = 4;
    m.roundStats.playerRoundsWon = 2;
    m.roundStats.opponentRoundsWon = 1;
    m.roundStats.duration = 95.2;
    return m;
}

TEST_P(ResultsDrawing, BattleResultsShowGradeButtonsAndPanels) {
    const auto [W, H] = GetParam();
    test::ScreenWindow window(W, H);
    ASSERT_TRUE(window.ok);
    Settings s;
    s.theme = 2;  // Voltage: accent, accentAlt and danger all differ
    const UiPalette p = uiPalette(s);
    const Match m = finishedBattle();
    SongRecord song;
    song.title = "Cloudline";
    song.artist = "Ember";
    song.difficulty = "Hard";
    song.meter = 14;
    std::vector<UiRow> rows;
    // The draw call also fills rows with the buttons it laid out. renderFrame runs the lambda
    // before it returns, so the list is ready for the checks below.
    const Frame frame = test::renderFrame(
        [&] { drawResultsScreen(s, m, song, 1, false, "Saved replay and score.", &rows); }, "results-battle");
    ASSERT_EQ(rows.size(), 3u);
    const Rectangle box = resultsMainBox(W, H);
    const float gx = box.x + box.width - 206;
    // The grade of a winner is drawn in accent inside its box.
    EXPECT_TRUE(test::anyNear(frame, {gx, 165, 164, 60}, p.accent, 30)) << "grade in accent";
    // Row 1 is disabled while selected: the dim fill and no accent outline.
    const UiRow& next = rows[1];
    // The backdrop is sampled 6 px above the button instead of computed, so the blend expected
    // below starts from what was really drawn there. The fill is panelRaised at alpha 81, about 32
    // % over that backdrop.
    const Color backdrop = frame.at(int(next.x + next.width / 2), int(next.y - 6));
    EXPECT_TRUE(test::near(frame.at(int(next.x + 6), int(next.y + 6)), test::over(backdrop, p.panelRaised, 81), 4))
        << test::describe(frame.at(int(next.x + 6), int(next.y + 6)));
    // The strip straddles the top edge, 2 px to either side, and starts 20 px in to stay off the
    // corner. A selection outline would cross it.
    EXPECT_FALSE(test::anyNear(frame, {next.x + 20, next.y - 2, 20, 4}, p.accent, 30));
    // The bot's health of 35 is shown in danger, player one's 87 in accentAlt.
    const float pw = (box.width - 94) / 2;
    // The figures share the panel width in five equal cells and health is the fifth, hence the
    // offset of 4 * d. With a 513 px panel a cell is 102.6 px wide.
    const float d = pw / 5;
    const ResultsGeometry g = resultsGeometry(W, H);
    const float valueY = g.panelTop + (g.compact ? 84 : 124) + 22;
    const Rectangle botHealth{box.x + 30 + pw + 34 + 4 * d, valueY, d - 14, 26};
    const Rectangle oneHealth{box.x + 30 + 4 * d, valueY, d - 14, 26};
    EXPECT_TRUE(test::anyNear(frame, botHealth, p.danger, 40));
    EXPECT_TRUE(test::anyNear(frame, oneHealth, p.accentAlt, 40));
    // The two health regions sit side by side on one line, so this also shows that the danger
    // colour found above belongs to the bot's number.
    EXPECT_FALSE(test::anyNear(frame, oneHealth, p.danger, 40));
    // The status line is drawn once, centred above the buttons, not in the footer under them.
    EXPECT_TRUE(test::anyNear(frame, resultsStatusRect(W, H), p.textDim, 30));
    const Color footer = test::over(p.background, p.panel, 183);
    // The strip runs from x = 44 to 16 px short of the first button. It has to match the plain
    // footer colour throughout, so a single pixel of status text there fails the check.
    EXPECT_TRUE(test::allNear(frame, {44, H - 46.0f, rows[0].x - 60, 20}, footer, 3));
}

TEST_P(ResultsDrawing, SoloResultsHighlightTheSelectedButton) {
    const auto [W, H] = GetParam();
    test::ScreenWindow window(W, H);
    ASSERT_TRUE(window.ok);
    Settings s;
    s.theme = 2;
    const UiPalette p = uiPalette(s);
    Match m;
    m.setMode(MatchMode::Singleplayer);
    m.roundWinner = 2;
    m.players[0].missCount = 10;
    // -55 of 20 is an accuracy of -2.75, which the threshold test grades as "D".
    m.players[0].points = -55;
    m.players[0].maxPoints = 20;
    const Frame frame = test::renderFrame([&] { drawResultsScreen(s, m, std::nullopt, 1, true, ""); },
                                          "results-solo");
    // This draw call passes no list to fill, so the button positions come from the layout
    // function.
    const std::vector<UiRow> rows = resultsLayoutFor(W, H);
    EXPECT_TRUE(test::anyNear(frame, {rows[1].x + 20, rows[1].y - 2, 20, 4}, p.accent, 20)) << "selected, enabled";
    EXPECT_FALSE(test::anyNear(frame, {rows[0].x + 20, rows[0].y - 2, 20, 4}, p.accent, 30));
    // A failed stage: the banner in danger, the grade in text.
    const Rectangle box = resultsMainBox(W, H);
    EXPECT_TRUE(test::anyNear(frame, {box.x + 28, 150, 200, 34}, p.danger, 30));
    EXPECT_FALSE(test::anyNear(frame, {box.x + box.width - 206, 165, 164, 60}, p.accent, 30));
}

TEST(ResultsPanel, SummaryLineKeepsClearOfTheCountsOnShortPanels) {
    test::ScreenWindow window(900, 700);
    ASSERT_TRUE(window.ok);
    const UiPalette p = uiPaletteForTheme(0);
    const Match m = finishedBattle();
    // The heights cover the three placements of the summary: beside the figures at 256, held at
    // its minimum offset at 306, and 28 px above the panel's bottom edge at 476.
    for (float height : {256.0f, 306.0f, 476.0f}) {
        const Rectangle panel{20, 20, 500, height};
        // The frame is cleared to pure black so that a tolerance of 0 in the empty regions catches
        // anything drawn there.
        const Frame f = test::renderFrame([&] {
            ClearBackground(BLACK);
            drawPlayerResultPanel(m.players[0], "Player 1", panel, true, p);
        });
        // Counts end 276 px down (size 22 at 254); nothing is drawn between them and the summary.
        EXPECT_TRUE(test::allNear(f, {20, 20 + 280, 500, 20}, BLACK, 0)) << height;
        if (height < 294) {
            // Too short to hold it under the counts: it sits right of "Wife Score", nothing below the counts.
            EXPECT_TRUE(test::anyNear(f, {20 + 300, 20 + 84, 200, 16}, p.textDim, 40)) << height;
            EXPECT_TRUE(test::allNear(f, {20, 20 + 280, 500, 60}, BLACK, 0)) << height;
        } else {
            // For 306 the bottom edge would put the line at 278, right inside the band that must
            // stay empty, so the minimum of 302 applies. For 476 it is 448.
            const float summaryTop = std::max(height - 28, 302.0f);
            EXPECT_TRUE(test::anyNear(f, {20, 20 + summaryTop, 200, 16}, p.textDim, 40)) << height;
        }
        // The judgement colours mark their cells: Great is (153, 135, 255).
        EXPECT_TRUE(test::anyNear(f, {20 + 2 * 500 / 6.0f, 20 + 218, 40, 3}, test::over(BLACK, {153, 135, 255, 255}, 163), 6));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResultsDrawing, ::testing::ValuesIn(test::kScreenSizes), test::sizeName);

}  // namespace
}  // namespace kestrove

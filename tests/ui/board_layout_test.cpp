/*
 * Compares the gameplay screen's layout and colour functions with numbers worked out by hand,
 * without drawing a frame. Window size, settings and match mode go into gameplayBoards; a board
 * from it goes into playerBoardLayout, and the panels that come out bound the header lines. The
 * colour tests build a palette from the settings and pass both on to the functions that pick a
 * note, lane or combo colour. Each test makes its own Settings, so the tests share no state and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "ui/board_drawing.h"
#include "ui/board_layout.h"
#include "ui/gameplay_palette.h"
#include "ui/gameplay_screen.h"
#include "ui/note_drawing.h"
#include "ui/layout_checks.h"

namespace kestrove {
namespace {

// Products such as 0.22 * 1280 need not equal the decimal literal in a float, so each value may be
// off by a thousandth of a pixel.
void expectRect(Rectangle got, Rectangle want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
    EXPECT_NEAR(got.width, want.width, 1e-3) << what;
    EXPECT_NEAR(got.height, want.height, 1e-3) << what;
}

TEST(GameplayBoards, OneCentredBoardSoloTwoAroundTheMiddleOtherwise) {
    struct Case {
        int width, height;
        MatchMode mode;
        Rectangle first;
        Rectangle second;
    };
    // At 1920x1080 the boards have stopped growing at 360 by 560, since 0.22 * 1920 would be
    // 422.4. The gap is 0.08 * 1920 = 153.6, so the pair sits at 960 - 76.8 - 360 = 523.2 and 960
    // + 76.8 = 1036.8. The top is 0.18 of the window height: 194.4, 129.6 and 108. At 800 wide the
    // gap would be only 64, so the minimum of 90 applies.
    const Case cases[] = {
        {1920, 1080, MatchMode::Singleplayer, {780, 194.4f, 360, 560}, {}},
        {1920, 1080, MatchMode::BotBattle, {523.2f, 194.4f, 360, 560}, {1036.8f, 194.4f, 360, 560}},
        {1920, 1080, MatchMode::LocalMultiplayer, {523.2f, 194.4f, 360, 560}, {1036.8f, 194.4f, 360, 560}},
        // 0.22 W = 281.6, 0.82 H - 160 = 430.4 (under 0.62 H); gap 102.4.
        {1280, 720, MatchMode::BotBattle, {640 - 51.2f - 281.6f, 129.6f, 281.6f, 430.4f}, {691.2f, 129.6f, 281.6f, 430.4f}},
        // Small window: the gap never shrinks below 90.
        {800, 600, MatchMode::BotBattle, {400 - 45 - 176, 108, 176, 332}, {445, 108, 176, 332}},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        const GameplayBoards boards = gameplayBoards(c.width, c.height, Settings{}, c.mode);
        EXPECT_EQ(boards.twoSided, c.mode != MatchMode::Singleplayer) << what;
        expectRect(boards.first, c.first, what + " first");
        // The solo case leaves its second rectangle empty in the table, so it is compared only
        // when two boards are expected to show.
        if (boards.twoSided) expectRect(boards.second, c.second, what + " second");
    }
}

TEST(GameplayBoards, NotefieldOffsetMovesBothBoards) {
    Settings settings;
    settings.notefieldOffsetX = 30;
    settings.notefieldOffsetY = -20;
    const GameplayBoards boards = gameplayBoards(1920, 1080, settings, MatchMode::BotBattle);
    // The plain battle boards start at 523.2 and 1036.8 with their top at 194.4; both move by the
    // same 30 right and 20 up.
    expectRect(boards.first, {553.2f, 174.4f, 360, 560}, "first");
    expectRect(boards.second, {1066.8f, 174.4f, 360, 560}, "second");
}

TEST(PlayerBoardLayout, PanelsFollowTheBoardAndTheirOwnOffsets) {
    Settings settings;
    // This is the solo board at 1920x1080, so it ends at x = 1140. The left burst panel ends at
    // 746 and the right side stats start at 1174, each 34 px from the board.
    const Rectangle board{780, 194.4f, 360, 560};
    PlayerBoardLayout left = playerBoardLayout(board, false, settings);
    expectRect(left.health, {798, 124.4f, 324, 48}, "health");
    expectRect(left.score, {792, 790.4f, 336, 54}, "score");
    expectRect(left.sideStats, {568, 222.4f, 112, 504}, "side stats");
    expectRect(left.burst, {688, 222.4f, 58, 504}, "burst");
    EXPECT_FLOAT_EQ(left.receptorY, 194.4f + 560 - 58);
    EXPECT_FLOAT_EQ(left.spawnY, 194.4f + 42);
    EXPECT_FLOAT_EQ(left.laneWidth, 90);
    EXPECT_FLOAT_EQ(left.junkUnit, 52.75f);  // (560 - 138) / 8, under the 58 cap
    // Lane 2 is the third lane, so its centre lies two and a half lanes of 90 px in from the
    // board's left edge.
    EXPECT_FLOAT_EQ(left.laneCenter(2), 780 + 225);

    // Direction 1 swaps the ends: receptors 58 px below the top, spawn 42 px above the bottom.
    // Without its offset the right burst would start at 1294, 8 px after the side stats end at
    // 1286.
    settings.scrollDirection = 1;
    settings.burstHudOffsetX = 7;
    const PlayerBoardLayout right = playerBoardLayout(board, true, settings);
    expectRect(right.sideStats, {1174, 222.4f, 112, 504}, "right side stats");
    expectRect(right.burst, {1301, 222.4f, 58, 504}, "right burst with its offset");
    EXPECT_FLOAT_EQ(right.receptorY, 194.4f + 58);
    EXPECT_FLOAT_EQ(right.spawnY, 194.4f + 560 - 42);
}

TEST(HeaderLineLimit, StopsShortOfTheFirstBoardsPanelsOnItsRow) {
    Settings settings;
    // 1280x720 battle: health {341.6, 59.6, 245.6, 48}, side stats x 95.2 from y 157.6.
    const PlayerBoardLayout small =
        playerBoardLayout(gameplayBoards(1280, 720, settings, MatchMode::BotBattle).first, false, settings);
    EXPECT_NEAR(headerLineLimit(34, 60, 18, small, settings), small.health.x - 34 - 8, 1e-3);
    // This row starts at y 164, under the health panel that ends at 107.6 but level with the side
    // stats, so the limit is 95.2 - 34 - 8 = 53.2.
    EXPECT_NEAR(headerLineLimit(34, 164, 17, small, settings), small.sideStats.x - 34 - 8, 1e-3);
    EXPECT_GT(headerLineLimit(34, 24, 28, small, settings), 1e6);  // above every panel
    settings.showHealthHud = false;  // a hidden panel is no obstacle
    EXPECT_GT(headerLineLimit(34, 60, 18, small, settings), 1e6);

    // 1920x1080: the whole header stays clear.
    const Settings defaults;
    const PlayerBoardLayout large =
        playerBoardLayout(gameplayBoards(1920, 1080, defaults, MatchMode::BotBattle).first, false, defaults);
    // The steps are the running sums of the third values in the next test's header texts. The rows
    // at y 112, 138 and 164 meet the health panel, which starts at x 541.2, and 541.2 - 34 - 8 =
    // 499.2 still passes.
    for (int dy : {0, 36, 62, 88, 114, 140}) EXPECT_GT(headerLineLimit(34, 24.0f + dy, 18, large, defaults), 480) << dy;
}

// The header at the window sizes the game opens with, solo and in a battle:
// no line runs over a shown panel of either board or off the window, and the
// short lines (mode, timer, mods) are shown whole.
TEST(GameplayHeaderLayout, LinesKeepClearOfEveryPanel) {
    const std::vector<GameplayHeaderText> texts = {
        {"KESTROVE", 28, 36},
        {"Use your bindings from Settings. Notes fall from the top into the receptors.", 18, 26},
        {"A Rather Long Song Title - Some Artist [Hard 12]", 18, 26},
        {"Bot battle", 18, 26},
        {"Round 1:59 left", 18, 26},
        {"No mods", 17, 26},
    };
    const Settings st;
    for (const MatchMode mode : {MatchMode::Singleplayer, MatchMode::BotBattle}) {
        for (const auto& [W, H] : {std::pair{1920, 1080}, {1280, 720}, {1152, 648}}) {
            SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H) + (mode == MatchMode::BotBattle ? " battle" : ""));
            const GameplayBoards boards = gameplayBoards(W, H, st, mode);
            const PlayerBoardLayout first = playerBoardLayout(boards.first, false, st);
            // In a solo match there is no second board, so the first stands in for it and the
            // panel checks below just repeat.
            const PlayerBoardLayout last = boards.twoSided ? playerBoardLayout(boards.second, true, st) : first;
            const std::vector<GameplayHeaderLine> lines = layoutGameplayHeader(texts, 34, 24, W, first, last, st);
            std::vector<bool> whole(texts.size(), false);
            for (const GameplayHeaderLine& line : lines) {
                const Rectangle r{line.at.x, line.at.y, static_cast<float>(MeasureText(line.text.c_str(), line.size)),
                                  static_cast<float>(line.size)};
                EXPECT_GE(r.x, 0) << line.text;
                EXPECT_LE(r.x + r.width, W) << line.text;
                for (const PlayerBoardLayout* b : {&first, &last})
                    for (const Rectangle& panel : {b->board, b->health, b->sideStats, b->burst})
                        EXPECT_FALSE(test::overlaps(r, panel)) << line.text;
                // A text may be split over several lines or shortened. It counts as whole only if
                // one placed line equals the text its source index points to.
                if (line.text == texts[static_cast<size_t>(line.source)].text) whole[static_cast<size_t>(line.source)] = true;
                // Placed lines never sit on one another.
                for (const GameplayHeaderLine& other : lines) {
                    // Lines are told apart by address, so two lines with the same text at the same
                    // place would still be reported.
                    if (&other == &line) continue;
                    const Rectangle o{other.at.x, other.at.y, static_cast<float>(MeasureText(other.text.c_str(), other.size)),
                                      static_cast<float>(other.size)};
                    EXPECT_FALSE(test::overlaps(r, o)) << line.text << " / " << other.text;
                }
            }
            // Entries 1 and 2, the long hint and the song title, are left out because they may be
            // wrapped or cut.
            for (size_t i : {0u, 3u, 4u, 5u}) EXPECT_TRUE(whole[i]) << texts[i].text;
        }
    }
}

TEST(NoteHeadSize, CappedAt62ThenShrunkByMini) {
    // The base size is 0.86 of the lane: 43 for 50, and 77.4 for 90, which the cap brings to 62.
    // Mini then takes off up to 48 percent. The third case fixes the order, as shrinking first
    // would give 77.4 * 0.52 = 40.2 and never reach the cap.
    const struct {
        float laneWidth, mini, size;
    } cases[] = {{50, 0, 43}, {90, 0, 62}, {90, 1, 62 * 0.52f}, {50, 0.5f, 43 * 0.76f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(noteHeadSize(c.laneWidth, c.mini), c.size) << c.laneWidth << " " << c.mini;
}

TEST(BurstFill, ClampedToTheTrack) {
    const struct {
        float meter;
        float expected;
    } cases[] = {{0, 0}, {50, 216}, {100, 432}, {140, 432}, {-5, 0}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(burstFillHeight(c.meter, 432), c.expected) << c.meter;
    // A track with negative height gives no fill, where the plain product would be -5.
    EXPECT_FLOAT_EQ(burstFillHeight(50, -10), 0);
}

TEST(GameplayPalette, ThemesLanePalettesAndFallbacks) {
    Settings settings;
    settings.theme = 9;  // outside the themes: Neon
    const GameplayPalette neon = gameplayPalette(settings);
    EXPECT_EQ(neon.background.r, 13);
    EXPECT_EQ(neon.danceNote.g, 220);
    settings.theme = 2;
    const GameplayPalette voltage = gameplayPalette(settings);
    EXPECT_EQ(voltage.laneColors[3].r, 237);

    struct Case {
        int32_t lanePalette;
        int lane;
        NoteKind kind;
        Color expected;
    };
    const Case cases[] = {
        {0, 2, NoteKind::Attack, voltage.attackNote},   // Action: by kind
        {0, 2, NoteKind::Defense, voltage.defenseNote},
        {0, 2, NoteKind::Dance, voltage.danceNote},
        {1, 3, NoteKind::Attack, voltage.laneColors[3]},  // Classic: by lane
        {7, 1, NoteKind::Attack, voltage.laneColors[1]},  // unknown palette: as Classic
        {2, 2, NoteKind::Dance, {255, 235, 72, 255}},     // HighContrast
        {3, 0, NoteKind::Dance, {235, 133, 157, 255}},    // Soft
    };
    for (const Case& c : cases) {
        settings.lanePalette = c.lanePalette;
        const Color got = noteColor(voltage, settings, c.lane, c.kind);
        // Alpha is not compared, so a change in a note colour's opacity would pass here.
        EXPECT_TRUE(got.r == c.expected.r && got.g == c.expected.g && got.b == c.expected.b)
            << "palette " << c.lanePalette << " lane " << c.lane;
    }
    settings.lanePalette = 0;
    // With palette 0 a lane has no colour of its own, and laneColor hands back the colour passed
    // in.
    EXPECT_EQ(laneColor(voltage, settings, 1, voltage.defenseNote).b, voltage.defenseNote.b);

    EXPECT_EQ(judgementColor(Judgement::Marvelous).g, 231);
    EXPECT_EQ(judgementColor(static_cast<Judgement>(42)).a, 230);
}

TEST(ComboColor, StepsWithTheCombo) {
    Settings settings;
    const GameplayPalette p = gameplayPalette(settings);
    // 99 and 100 test both sides of the first step; 250 and 500 are checked only at the step
    // itself.
    EXPECT_EQ(comboColor(p, settings, 99).r, p.text.r);
    EXPECT_EQ(comboColor(p, settings, 100).r, 245);
    EXPECT_EQ(comboColor(p, settings, 250).g, p.danceNote.g);
    EXPECT_EQ(comboColor(p, settings, 500).r, 108);
    settings.comboColors = false;
    // 600 is past the last step, so getting the plain text colour shows that the switch wins over
    // the combo.
    EXPECT_EQ(comboColor(p, settings, 600).r, p.text.r);
}

}  // namespace
}  // namespace kestrove

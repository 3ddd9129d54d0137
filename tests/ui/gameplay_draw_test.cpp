// One drawn gameplay frame from a scripted match, checked at the pixels that
// matter, and each note shape kind drawn on its own.
#include <gtest/gtest.h>

#include <string>

#include "core/settings.h"
#include "engine/engine_fixtures.h"
#include "engine/match.h"
#include "platform/window_test_support.h"
#include "ui/board_layout.h"
#include "ui/gameplay_palette.h"
#include "ui/gameplay_screen.h"
#include "ui/judgement_cluster.h"
#include "ui/note_drawing.h"
#include "ui/note_scroll.h"
#include "ui/note_shapes.h"

namespace kestrove {
namespace {

using fixtures::chartOf;
using fixtures::hold;
using fixtures::tap;
using test::Frame;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct GameplayDraw : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(test::openTestWindow(kWidth, kHeight)); }
    void TearDown() override { CloseWindow(); }

    Frame drawFrame(const Match& match, const Settings& settings) {
        BeginDrawing();
        drawGameplayScreen(match, settings, GameplayCaptions{"", "No mods"});
        Frame frame = test::readFrame();
        EndDrawing();
        return frame;
    }
};

void expectColor(const Frame& frame, float x, float y, Color want, int tolerance, const std::string& what) {
    const Color got = frame.at(static_cast<int>(x), static_cast<int>(y));
    EXPECT_TRUE(test::near(got, want, tolerance))
        << what << " at " << x << "," << y << ": got " << test::describe(got) << ", want " << test::describe(want);
}

bool blueDominant(Color c) { return c.b > c.r + 60 && c.b > c.g + 30; }
bool greenDominant(Color c) { return c.g > c.r + 60; }

// A solo match 1 s in: a tap in lane 2 a third of a second ahead, a held
// hold in lane 3, a hold in lane 0 hit but let go just past the receptors and
// a judged tap in lane 1 at the same place.
Match soloMatch() {
    Match match;
    match.setMode(MatchMode::Singleplayer);
    match.loadChart(chartOf({tap(1.3, 2), hold(0.9, 1.6, 3), hold(0.94, 1.5, 0), tap(0.94, 1), tap(5, 0)}));
    match.clock = 1.0;
    for (Note& note : match.players[0].notes) {
        if (note.time > 1.0) continue;
        note.judged = true;
        note.holdActive = note.lane == Direction::Right;
    }
    match.players[0].health = 50;
    return match;
}

TEST_F(GameplayDraw, SoloFrameShowsNotesHoldAndHealthBarEnd) {
    Settings settings;
    const Match match = soloMatch();
    const Frame frame = drawFrame(match, settings);
    const GameplayPalette palette = gameplayPalette(settings);
    const GameplayBoards boards = gameplayBoards(kWidth, kHeight, settings, match.mode);
    const PlayerBoardLayout layout = playerBoardLayout(boards.first, false, settings);

    // The tap's head, in the Dance colour of the Action palette, at its lane.
    const float tapY = noteY(layout, noteScrollOffset(match, 0, 1.3, settings));
    expectColor(frame, layout.laneCenter(2), tapY, palette.danceNote, 2, "tap head");
    EXPECT_FALSE(greenDominant(frame.at(static_cast<int>(layout.laneCenter(1)), static_cast<int>(tapY))))
        << "no note in lane 1";

    // The held hold's body runs from the receptor line up to its tail.
    const float tailY = noteY(layout, noteScrollOffset(match, 0, 1.6, settings));
    const float bodyY = (tailY + layout.receptorY - 40) / 2;
    EXPECT_TRUE(greenDominant(frame.at(static_cast<int>(layout.laneCenter(3)), static_cast<int>(bodyY))))
        << test::describe(frame.at(static_cast<int>(layout.laneCenter(3)), static_cast<int>(bodyY)));

    // The hold that was let go keeps scrolling past the line (below the
    // receptor plates) and fades; the judged tap beside it is gone.
    const float pastY = noteY(layout, noteScrollOffset(match, 0, 0.94, settings)) + 4;
    ASSERT_GT(pastY, layout.receptorY + 0.36f * layout.laneWidth);
    const Color letGo = frame.at(static_cast<int>(layout.laneCenter(0)), static_cast<int>(pastY));
    const Color judgedTap = frame.at(static_cast<int>(layout.laneCenter(1)), static_cast<int>(pastY));
    EXPECT_GT(letGo.g, judgedTap.g + 20) << test::describe(letGo) << " vs " << test::describe(judgedTap);

    // Health 50: the bar ends half way along its track, on the fixed plate.
    const Rectangle& h = layout.health;
    const float barEnd = h.x + 12 + (h.width - 24) * 0.5f;
    const float barY = h.y + h.height - 7;
    expectColor(frame, barEnd - 3, barY, palette.danceNote, 2, "health bar before its end");
    expectColor(frame, barEnd + 3, barY, Color{18, 24, 30, 255}, 2, "plate after the bar's end");
}

TEST_F(GameplayDraw, LowHealthPaintsTheBarInTheAttackColour) {
    Settings settings;
    Match match = soloMatch();
    match.players[0].health = 35;
    const Frame frame = drawFrame(match, settings);
    const PlayerBoardLayout layout =
        playerBoardLayout(gameplayBoards(kWidth, kHeight, settings, match.mode).first, false, settings);
    const Rectangle& h = layout.health;
    expectColor(frame, h.x + 20, h.y + h.height - 7, gameplayPalette(settings).attackNote, 2, "low health bar");
}

// A bot battle with junk landed and incoming on the bot's side, a full burst
// meter beyond its maximum on the player's, and messages.
Match battleMatch() {
    Match match;
    match.setMode(MatchMode::BotBattle);
    match.loadChart(chartOf({tap(1.3, 0), tap(4, 1)}));
    match.clock = 1.0;
    std::vector<Note> notes = {tap(1.3, 0, NoteKind::Attack), tap(1.35, 3, NoteKind::Defense)};
    match.players[1].setNotes(notes);
    match.players[1].laneJunk = {0, 2, 0, 0};
    match.players[1].incomingJunk = {JunkDelivery{2, 1, 1.5, "junk"}};
    match.players[0].burstMeter = 140;
    match.playerMessage = "Perfect x12";
    match.botMessage = "Bot sent junk";
    return match;
}

TEST_F(GameplayDraw, BattleFrameShowsKindsJunkAndAClampedBurstFill) {
    Settings settings;
    const Match match = battleMatch();
    const Frame frame = drawFrame(match, settings);
    const GameplayPalette palette = gameplayPalette(settings);
    const GameplayBoards boards = gameplayBoards(kWidth, kHeight, settings, match.mode);
    ASSERT_TRUE(boards.twoSided);
    const PlayerBoardLayout p1 = playerBoardLayout(boards.first, false, settings);
    const PlayerBoardLayout p2 = playerBoardLayout(boards.second, true, settings);

    // Battle notes take the colour of their kind on the second board.
    const float y = noteY(p2, noteScrollOffset(match, 0, 1.3, settings));
    expectColor(frame, p2.laneCenter(0), y, palette.attackNote, 2, "attack note");
    const float y2 = noteY(p2, noteScrollOffset(match, 0, 1.35, settings));
    expectColor(frame, p2.laneCenter(3), y2, palette.defenseNote, 2, "defense note");

    // Landed junk fills a well at the top of lane 1 in the defense colour.
    const Color well = frame.at(static_cast<int>(p2.laneLeft(1) + 0.25f * p2.laneWidth), static_cast<int>(p2.board.y + 37));
    EXPECT_TRUE(blueDominant(well)) << test::describe(well);
    // Incoming junk 0.5 s away is a warning bar in the attack colour.
    const Color warning = frame.at(static_cast<int>(p2.laneCenter(2) - 0.2f * p2.laneWidth), static_cast<int>(p2.board.y + 15));
    EXPECT_GT(warning.r, warning.b + 60) << test::describe(warning);

    // A meter of 140 fills the whole track and no more.
    const Rectangle& b = p1.burst;
    const Rectangle track{b.x + 17, b.y + 52, b.width - 34, b.height - 72};
    EXPECT_TRUE(greenDominant(frame.at(static_cast<int>(track.x + track.width / 2), static_cast<int>(track.y + 6))));
    EXPECT_FALSE(greenDominant(frame.at(static_cast<int>(track.x + track.width / 2), static_cast<int>(track.y - 12))))
        << "the fill spilled above its track";
}

// The timing bar's marker sits where the offset puts it, in the judgement's
// colour; with the judgement HUD off nothing of the cluster shows, whatever
// its parts' switches say.
TEST_F(GameplayDraw, JudgementClusterMarkerFollowsTheOffsetAndTheHudSwitch) {
    Settings settings;
    settings.showTimingBar = true;
    Match match = soloMatch();
    HitEvent hit;
    hit.side = 0;
    hit.judgement = static_cast<int>(Judgement::Great);
    hit.offset = 0.09;  // half way to the late end
    match.hitEvents = {hit};
    const Rectangle bar =
        judgementClusterRects(gameplayBoards(kWidth, kHeight, settings, match.mode).first, settings).timingBar;
    const float x = bar.x + bar.width * 0.75f;
    const float y = bar.y + bar.height / 2;
    const Color great = judgementColor(Judgement::Great);
    expectColor(drawFrame(match, settings), x, y, great, 2, "marker");

    settings.showJudgementHud = false;
    const Color off = drawFrame(match, settings).at(static_cast<int>(x), static_cast<int>(y));
    EXPECT_FALSE(test::near(off, great, 40)) << test::describe(off);
    settings.showJudgementHud = true;
    settings.visualFeedback = false;
    const Color noFeedback = drawFrame(match, settings).at(static_cast<int>(x), static_cast<int>(y));
    EXPECT_FALSE(test::near(noFeedback, great, 40)) << test::describe(noFeedback);
}

// First column from `fromX` on whose pixel in row y is bright (the board's outline).
int firstBrightX(const Frame& frame, int y, int fromX) {
    for (int x = fromX; x < frame.width; ++x)
        if (frame.at(x, y).r > 120) return x;
    return -1;
}

// A burst shakes the whole playfield through the camera: at a clock where
// sin(97 t) = 1 the board sits 3 px (3.2 rounded down by the pixel grid) right.
TEST_F(GameplayDraw, BurstShakesTheBoard) {
    Settings settings;
    settings.showSideHud = settings.showBurstHud = false;  // nothing else bright left of the board
    Match match;
    match.setMode(MatchMode::Singleplayer);
    match.clock = 1.5707963 / 97;
    const Rectangle board = gameplayBoards(kWidth, kHeight, settings, match.mode).first;
    const int row = static_cast<int>(board.y + board.height / 2);
    const int from = static_cast<int>(board.x) - 20;
    const int still = firstBrightX(drawFrame(match, settings), row, from);
    HitEvent burst;
    burst.burst = true;
    match.hitEvents = {burst};
    const int shaken = firstBrightX(drawFrame(match, settings), row, from);
    ASSERT_GE(still, from);
    EXPECT_GE(shaken - still, 3);
    EXPECT_LE(shaken - still, 4);
    settings.visualFeedback = false;
    EXPECT_EQ(firstBrightX(drawFrame(match, settings), row, from), still);
}

TEST_F(GameplayDraw, EndBannerNamesTheWinnerByMode) {
    struct Case {
        MatchMode mode;
        int winner;
        const char* title;
    } const cases[] = {{MatchMode::Singleplayer, 0, ""},          {MatchMode::Singleplayer, 1, "CLEARED"},
                       {MatchMode::Singleplayer, 2, "FAILED"},    {MatchMode::BotBattle, 1, "P1 WINS"},
                       {MatchMode::BotBattle, 2, "BOT WINS"},     {MatchMode::LocalMultiplayer, 2, "P2 WINS"}};
    for (const Case& c : cases) {
        Match match;
        match.mode = c.mode;
        match.roundWinner = c.winner;
        EXPECT_EQ(endBannerTitle(match), c.title);
    }
    // The banner's dim layer covers the screen, unshaken.
    Settings settings;
    Match match = soloMatch();
    match.roundWinner = 1;
    const Frame frame = drawFrame(match, settings);
    const Color corner = frame.at(2, kHeight / 2);
    EXPECT_TRUE(test::near(corner, Color{13, 18, 23, 255}, 6)) << test::describe(corner);
}

// Every note shape shows in every lane, and the fills are wound the way raylib
// draws triangles (counter-clockwise on screen), so none would be culled.
TEST_F(GameplayDraw, EveryNoteShapeShowsInEveryLane) {
    const Color fill{200, 40, 90, 255};
    const Color outline{255, 255, 255, 255};
    const float size = 60;
    for (int32_t shape = 0; shape < 4; ++shape) {
        for (int lane = 0; lane < 4; ++lane) {
            SCOPED_TRACE("shape " + std::to_string(shape) + " lane " + std::to_string(lane));
            BeginDrawing();
            ClearBackground(BLACK);
            rl::flushBatch();
            const Vector2 c{200, 200};
            drawNoteShape(c, lane, size, fill, outline, 1, shape);
            if (shape == 0 || shape == 2) {
                // The fill's fan comes first in the batch: 5 triangles for the arrow, 2 for the diamond.
                const std::vector<SDL_Vertex>& v = rl::drawState().vertices;
                const size_t triangles = shape == 0 ? 5 : 2;
                ASSERT_GE(v.size(), triangles * 3);
                for (size_t t = 0; t < triangles; ++t) {
                    const SDL_FPoint a = v[3 * t].position, b = v[3 * t + 1].position, d = v[3 * t + 2].position;
                    EXPECT_LT((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x), 0) << "triangle " << t;
                }
            }
            const Frame frame = test::readFrame();
            EndDrawing();
            // Off the centre dot and tick; for arrows one point in the head, one in the shaft.
            Vector2 probes[2] = {{c.x + 0.3f * size, c.y}, {c.x - 0.2f * size, c.y + 0.12f * size}};
            if (shape == 0) {
                const std::array<Vector2, 7> p = arrowPoints(c, lane, size);
                probes[0] = {(p[0].x * 2 + p[1].x + p[6].x) / 4, (p[0].y * 2 + p[1].y + p[6].y) / 4};
                probes[1] = {(p[3].x + p[4].x + p[2].x + p[5].x) / 4, (p[3].y + p[4].y + p[2].y + p[5].y) / 4};
            }
            for (const Vector2& probe : probes) expectColor(frame, probe.x, probe.y, fill, 2, "fill");
        }
    }
}

TEST_F(GameplayDraw, JunkMarkerShowsItsArrowTip) {
    Settings settings;
    const GameplayPalette palette = gameplayPalette(settings);
    const Color accent{34, 98, 242, 255};
    BeginDrawing();
    ClearBackground(BLACK);
    const Rectangle r{100, 100, 60, 24};
    drawJunkMarker(r, 0, palette, accent);
    const Frame frame = test::readFrame();
    EndDrawing();
    // Inside the tip triangle near the right end, the accent shows at alpha 183 over the inner fill.
    const Color tip = frame.at(static_cast<int>(r.x + r.width - 3 - 5), static_cast<int>(r.y + r.height / 2 - 3));
    EXPECT_TRUE(blueDominant(tip)) << test::describe(tip);
    EXPECT_GT(tip.b, 150) << test::describe(tip);
}

}  // namespace
}  // namespace kestrove

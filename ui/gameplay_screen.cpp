#include "ui/gameplay_screen.h"

#include <algorithm>
#include <cmath>

#include "core/settings.h"
#include "engine/match.h"
#include "ui/board_drawing.h"
#include "ui/board_layout.h"
#include "ui/gameplay_palette.h"
#include "ui/gameplay_text.h"
#include "ui/hud_draw.h"
#include "ui/judgement_cluster.h"
#include "ui/note_drawing.h"
#include "ui/ui_kit.h"

namespace kestrove {

namespace {

void drawBackground(const Match& match, const Settings& st, const GameplayPalette& palette, float W, float H) {
    if (st.backgroundGrid) {
        const Color vertical = withAlphaByte(palette.text, 8);
        const Color horizontal = withAlphaByte(palette.text, 7);
        for (float x = 0; x < W; x += 72) DrawLineV({x, 0}, {x, H}, vertical);
        for (float y = 0; y < H; y += 52) DrawLineV({0, y}, {W, y}, horizontal);
    }
    if (st.beatPulse) {
        const double beat = match.currentBeat();
        const float frac = static_cast<float>(beat - std::floor(beat));
        const float g = 1 - frac;
        DrawRectangleRec({0, frac * H * 0.76f + H * 0.12f, W, 2}, colorWithAlpha(palette.danceNote, 0.1f * g));
        DrawRectangleRec({0, 0, W, H}, colorWithAlpha(palette.danceNote, 0.025f * g));
    }
}

// A header line cut with "..." where it would run under the first board's panels.
void drawHeaderLine(const std::string& text, int x, int y, int size, Color color, const PlayerBoardLayout& first,
                    const Settings& st) {
    const float limit = headerLineLimit(static_cast<float>(x), static_cast<float>(y), static_cast<float>(size), first, st);
    const std::string shown = MeasureText(text.c_str(), size) > limit ? fitText(text, size, limit) : text;
    if (!shown.empty()) DrawText(shown.c_str(), x, y, size, color);
}

void drawHeader(const Match& match, const Settings& st, const GameplayPalette& palette,
                const GameplayCaptions& captions, float W, const PlayerBoardLayout& first) {
    const int hx = static_cast<int>(st.gameplayHeaderOffsetX + 34);
    const int hy = static_cast<int>(st.gameplayHeaderOffsetY + 24);
    auto line = [&](const std::string& text, int dy, int size, Color color) {
        drawHeaderLine(text, hx, hy + dy, size, color, first, st);
    };
    line("KESTROVE", 0, 28, palette.text);
    line("Use your bindings from Settings. Notes fall from the top into the receptors.", 36, 18,
         withAlphaByte(palette.text, 165));
    line(match.title(), 62, 18, withAlphaByte(palette.text, 198));
    switch (match.mode) {
        case MatchMode::BotBattle: line("Bot battle", 88, 18, withAlphaByte(palette.text, 173)); break;
        case MatchMode::LocalMultiplayer: line("Local multiplayer", 88, 18, palette.danceNote); break;
        default: line("Dance single", 88, 18, palette.danceNote); break;
    }
    if (st.showSongTimer) {
        const std::string timer = match.mode == MatchMode::Singleplayer
                                      ? formatClock(match.clock) + " / " + formatClock(match.chartEndTime())
                                      : "Round " + formatClock(match.remainingTime()) + " left";
        line(timer, 114, 18, withAlphaByte(palette.text, 183));
    }
    if (st.showModBadges) {
        const bool none = captions.modSummary == "No mods";
        line(captions.modSummary, st.showSongTimer ? 140 : 114, 17,
             none ? withAlphaByte(palette.textDim, 178) : palette.danceNote);
    }
    if (!captions.topRight.empty()) {
        const int width = MeasureText(captions.topRight.c_str(), 18);
        DrawText(captions.topRight.c_str(), static_cast<int>(W - width - 34), 32, 18, palette.danceNote);
    }
}

void drawMessage(const std::string& text, Rectangle rect, const GameplayPalette& palette, float opacity) {
    drawTextFitCentered(text, rect, 20, colorWithAlpha(palette.text, opacity));
}

// Notes, junk, receptors and flashes of one side over its panels.
PlayerBoardLayout drawSide(const Match& match, const Settings& st, int side, Rectangle board, bool onRight,
                           bool twoSided, bool showKeys) {
    const PlayerState& player = match.players[side];
    const PlayerBoardLayout layout = drawPlayerPanels(player, board, onRight, st, match.clock);
    drawNotes(match, player, layout, st);
    if (twoSided) drawJunkAndKeyLabels(player, layout, st, match.clock, side, showKeys);
    if (st.showReceptors) drawReceptorRow(layout, st);
    drawLaneFlashes(match, side, layout, st);
    return layout;
}

}  // namespace

void drawGameplayScreen(const Match& match, const Settings& st, const GameplayCaptions& captions) {
    const GameplayPalette palette = gameplayPalette(st);
    const float W = static_cast<float>(GetScreenWidth());
    const float H = static_cast<float>(GetScreenHeight());
    ClearBackground(palette.background);
    BeginMode2D(Camera2D{screenShakeOffset(match, st), {0, 0}, 0, 1});

    drawBackground(match, st, palette, W, H);
    const GameplayBoards boards = gameplayBoards(GetScreenWidth(), GetScreenHeight(), st, match.mode);
    if (st.showGameplayHeader)
        drawHeader(match, st, palette, captions, W, playerBoardLayout(boards.first, false, st));

    const PlayerBoardLayout first = drawSide(match, st, 0, boards.first, false, boards.twoSided, true);
    const float messageOpacity = std::clamp(1.0f - 0.5f * match.messageAge, 0.35f, 1.0f);
    const float messageY = boards.first.y + boards.first.height + 94;
    PlayerBoardLayout second;
    if (boards.twoSided) {
        second = drawSide(match, st, 1, boards.second, true, true, match.mode == MatchMode::LocalMultiplayer);
        if (st.showPlayerMessages)
            drawMessage(match.botMessage,
                        {boards.second.x + st.botMessageOffsetX, messageY + st.botMessageOffsetY, boards.second.width, 32},
                        palette, messageOpacity);
    }
    if (st.showPlayerMessages)
        drawMessage(match.playerMessage,
                    {boards.first.x + st.playerMessageOffsetX, messageY + st.playerMessageOffsetY, boards.first.width, 32},
                    palette, messageOpacity);

    if (st.visualFeedback && st.showJudgementHud) {
        const ClusterContext context{match, st, palette};
        drawJudgementCluster(context, 0, first, match.players[0]);
        if (boards.twoSided) drawJudgementCluster(context, 1, second, match.players[1]);
    }

    if (st.showBurstHud && match.players[0].burstMeter >= 100) {
        const Rectangle& burst = first.burst;
        drawTextFitAround("BURST READY", burst.x + burst.width / 2, burst.y - 22, 18,
                          std::max(1, static_cast<int>(burst.width - 4)), palette.danceNote);
    }

    if (st.showProgressBar) {
        const float p = static_cast<float>(match.progress());
        DrawRectangleRounded({0.18f * W, H - 28, 0.64f * W, 7}, 0.6f, 8, withAlphaByte(palette.panelRaised, 209));
        DrawRectangleRounded({0.18f * W, H - 28, 0.64f * W * p, 7}, 0.6f, 8, withAlphaByte(palette.danceNote, 234));
    }
    EndMode2D();
    drawEndBanner(match);
}

float headerLineLimit(float x, float y, float height, const PlayerBoardLayout& first, const Settings& st) {
    const Rectangle panels[4] = {first.board, first.health, first.sideStats, first.burst};
    const bool shown[4] = {true, st.showHealthHud, st.showSideHud, st.showBurstHud};
    float limit = 1e9f;
    for (int i = 0; i < 4; ++i) {
        const Rectangle& r = panels[i];
        if (!shown[i] || r.y >= y + height || r.y + r.height <= y || r.x + r.width <= x) continue;
        limit = std::min(limit, r.x - x - 8);
    }
    return limit;
}

std::string endBannerTitle(const Match& match) {
    if (match.roundWinner == 0) return "";
    if (match.mode == MatchMode::Singleplayer) return match.roundWinner == 1 ? "CLEARED" : "FAILED";
    if (match.roundWinner == 1) return "P1 WINS";
    return match.mode == MatchMode::BotBattle ? "BOT WINS" : "P2 WINS";
}

void drawEndBanner(const Match& match) {
    if (match.roundWinner == 0) return;
    const float W = static_cast<float>(GetScreenWidth());
    const float H = static_cast<float>(GetScreenHeight());
    DrawRectangleRec({0, 0, W, H}, Color{13, 18, 23, 198});
    const Color title = match.roundWinner == 1 ? Color{92, 220, 160, 255} : Color{232, 28, 35, 255};
    const int limit = static_cast<int>(W - 4);
    drawTextFitAround(endBannerTitle(match), W / 2, 0.42f * H + 29, 54, limit, title);
    drawTextFitAround("Use restart or back from your keybinds", W / 2, 0.52f * H + 17, 24, limit,
                      Color{221, 224, 229, 230});
}

}  // namespace kestrove

/*
 * Paints a gameplay frame from back to front and works out where header lines fit around the
 * boards. drawGameplayScreen fetches the palette once and draws the background, header, sides,
 * messages and HUD inside one 2D camera, so they shake together; the end banner follows after the
 * camera closes and stays still. The header is painted before the boards, so layoutGameplayHeader
 * asks the two limit functions how far text can run before a panel would cover it. drawSide
 * returns the layout it drew with, which the judgement clusters and the burst caption reuse.
 */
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
        // Position within the current beat, 0 on the beat and close to 1 just before the next.
        // floor keeps it in range for negative beats too: -0.25 gives 0.75.
        const float frac = static_cast<float>(beat - std::floor(beat));
        const float g = 1 - frac;
        // The line sweeps from 12% to 88% of the height during a beat while it fades. Halfway
        // through a beat in a window 1000 px high it is at y 500 with opacity 0.05.
        DrawRectangleRec({0, frac * H * 0.76f + H * 0.12f, W, 2}, colorWithAlpha(palette.danceNote, 0.1f * g));
        DrawRectangleRec({0, 0, W, H}, colorWithAlpha(palette.danceNote, 0.025f * g));
    }
}

void drawHeader(const Match& match, const Settings& st, const GameplayPalette& palette,
                const GameplayCaptions& captions, float W, const PlayerBoardLayout& first,
                const PlayerBoardLayout& last) {
    // Both vectors grow together in add, so a placed line's source index finds its colour even
    // after wrapping has made two lines of one text.
    std::vector<GameplayHeaderText> texts;
    std::vector<Color> colors;
    auto add = [&](std::string text, int size, Color color, float gap = 26) {
        texts.push_back({std::move(text), size, gap});
        colors.push_back(color);
    };
    add("KESTROVE", 28, palette.text, 36);
    add("Use your bindings from Settings. Notes fall from the top into the receptors.", 18,
        withAlphaByte(palette.text, 165));
    add(match.title(), 18, withAlphaByte(palette.text, 198));
    switch (match.mode) {
        case MatchMode::BotBattle: add("Bot battle", 18, withAlphaByte(palette.text, 173)); break;
        case MatchMode::LocalMultiplayer: add("Local multiplayer", 18, palette.danceNote); break;
        default: add("Dance single", 18, palette.danceNote); break;
    }
    if (st.showSongTimer) {
        // Singleplayer counts up towards the chart's end, while the other modes show the time left
        // in the round.
        const std::string timer = match.mode == MatchMode::Singleplayer
                                      ? formatClock(match.clock) + " / " + formatClock(match.chartEndTime())
                                      : "Round " + formatClock(match.remainingTime()) + " left";
        add(timer, 18, withAlphaByte(palette.text, 183));
    }
    if (st.showModBadges) {
        // The dim colour depends on this exact text, so it must match what the caller puts in
        // modSummary when no modifier is on.
        const bool none = captions.modSummary == "No mods";
        add(captions.modSummary, 17, none ? withAlphaByte(palette.textDim, 178) : palette.danceNote);
    }
    // The offsets move only the left-hand lines; the right column and the top-right caption keep
    // their places.
    const float hx = st.gameplayHeaderOffsetX + 34;
    const float hy = st.gameplayHeaderOffsetY + 24;
    for (const GameplayHeaderLine& line : layoutGameplayHeader(texts, hx, hy, W, first, last, st))
        if (!line.text.empty())
            DrawText(line.text.c_str(), static_cast<int>(line.at.x), static_cast<int>(line.at.y), line.size,
                     colors[static_cast<size_t>(line.source)]);
    if (!captions.topRight.empty()) {
        // Measured at the drawing size, so that the text's right edge lands 34 px from the
        // window's edge.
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
    // The panels go first because the later layers are painted over them, and their layout is
    // passed on so that those layers line up with it.
    const PlayerBoardLayout layout = drawPlayerPanels(player, board, onRight, st, match.clock);
    drawNotes(match, player, layout, st);
    // showKeys has an effect only with two sides: a one-sided board skips this call, whatever
    // value was passed.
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
    // With target and rotation zero and zoom 1, the camera does nothing but shift the drawing by
    // the shake offset.
    BeginMode2D(Camera2D{screenShakeOffset(match, st), {0, 0}, 0, 1});

    drawBackground(match, st, palette, W, H);
    const GameplayBoards boards = gameplayBoards(GetScreenWidth(), GetScreenHeight(), st, match.mode);
    if (st.showGameplayHeader) {
        // The layout is computed here, ahead of drawSide, because the header needs it before the
        // boards are painted. With one side, the first layout also serves as the last, so the
        // right column avoids that same board.
        const PlayerBoardLayout firstLayout = playerBoardLayout(boards.first, false, st);
        drawHeader(match, st, palette, captions, W, firstLayout,
                   boards.twoSided ? playerBoardLayout(boards.second, true, st) : firstLayout);
    }

    const PlayerBoardLayout first = drawSide(match, st, 0, boards.first, false, boards.twoSided, true);
    // Starts at full opacity, is 0.5 at age 1 and stays at 0.35 from age 1.3 on. Both messages
    // share this value.
    const float messageOpacity = std::clamp(1.0f - 0.5f * match.messageAge, 0.35f, 1.0f);
    const float messageY = boards.first.y + boards.first.height + 94;
    // Filled only when there are two sides; the judgement cluster code below tests the same flag
    // before reading it.
    PlayerBoardLayout second;
    if (boards.twoSided) {
        // The second board shows key labels only when a local player, not the bot, uses it.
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
        // Centred on the burst panel and placed 22 px above its top. The lower bound of 1 keeps
        // the width limit positive when the panel is under 5 px wide.
        drawTextFitAround("BURST READY", burst.x + burst.width / 2, burst.y - 22, 18,
                          std::max(1, static_cast<int>(burst.width - 4)), palette.danceNote);
    }

    if (st.showProgressBar) {
        const float p = static_cast<float>(match.progress());
        const Rectangle bar = songProgressBar(GetScreenWidth(), GetScreenHeight());
        DrawRectangleRounded(bar, 0.6f, 8, withAlphaByte(palette.panelRaised, 209));
        // The fill shares the track's left edge and takes its share of the width: progress 0.25 on
        // a 400 px bar fills 100 px.
        DrawRectangleRounded({bar.x, bar.y, bar.width * p, bar.height}, 0.6f, 8, withAlphaByte(palette.danceNote, 234));
    }
    EndMode2D();
    drawEndBanner(match);
}

namespace {

// rects[i] and shown[i] describe the same panel, and both limit functions loop over exactly four,
// so a new panel needs both arrays and both loops extended.
struct ShownPanels {
    Rectangle rects[4];
    bool shown[4];
};
// The board itself always blocks text, while a panel hidden by its setting gives its room back to
// the header.
ShownPanels shownPanels(const PlayerBoardLayout& board, const Settings& st) {
    return {{board.board, board.health, board.sideStats, board.burst},
            {true, st.showHealthHud, st.showSideHud, st.showBurstHud}};
}
// Touching edges do not count as overlap: text at y 82 with height 18 clears a panel that starts
// at y 100.
bool onRow(const Rectangle& r, float y, float height) { return r.y < y + height && r.y + r.height > y; }

constexpr float kMinLeftRoom = 120;
constexpr float kRightColumnTop = 58;  // under the top-right caption
constexpr float kRightMargin = 34;

}  // namespace

float headerLineLimit(float x, float y, float height, const PlayerBoardLayout& first, const Settings& st) {
    const ShownPanels panels = shownPanels(first, st);
    // Stands for "nothing in the way" and is wider than any real header text, so the width test in
    // layoutGameplayHeader passes.
    float limit = 1e9f;
    for (int i = 0; i < 4; ++i) {
        const Rectangle& r = panels.rects[i];
        if (!panels.shown[i] || !onRow(r, y, height) || r.x + r.width <= x) continue;
        // Keeps 8 px clear: a line at x 34 before a panel at x 400 gets 358 px. A panel that
        // already spans x gives a negative limit, which sends the line to the right column.
        limit = std::min(limit, r.x - x - 8);
    }
    return limit;
}

float headerLineLimitFromRight(float right, float y, float height, const PlayerBoardLayout& board,
                               const Settings& st) {
    const ShownPanels panels = shownPanels(board, st);
    float limit = 1e9f;
    for (int i = 0; i < 4; ++i) {
        const Rectangle& r = panels.rects[i];
        if (!panels.shown[i] || !onRow(r, y, height) || r.x >= right) continue;
        // The nearest panel edge wins, again less 8 px: with right at 1246 and a panel ending at
        // 900, 338 px remain.
        limit = std::min(limit, right - (r.x + r.width) - 8);
    }
    return limit;
}

std::vector<GameplayHeaderLine> layoutGameplayHeader(const std::vector<GameplayHeaderText>& lines, float x, float y,
                                                     float windowWidth, const PlayerBoardLayout& first,
                                                     const PlayerBoardLayout& last, const Settings& st) {
    std::vector<GameplayHeaderLine> placed;
    const float right = windowWidth - kRightMargin;
    // The right column has its own cursor. A line moved there leaves y alone, so the next line
    // tries the same left row again.
    float rightY = kRightColumnTop;
    for (size_t i = 0; i < lines.size(); ++i) {
        const GameplayHeaderText& line = lines[i];
        const int source = static_cast<int>(i);
        const auto size = static_cast<float>(line.size);
        const float width = static_cast<float>(MeasureText(line.text.c_str(), line.size));
        const float limit = headerLineLimit(x, y, size, first, st);
        // An empty text measures 0 and normally ends here: it still uses up its gap, though
        // drawHeader paints nothing for it.
        if (width <= limit) {
            placed.push_back({source, line.text, {x, y}, line.size});
            y += line.gapAfter;
            continue;
        }
        // Room on the row a wrapped second line would occupy, which can differ because other
        // panels may cross that row.
        const float nextLimit = headerLineLimit(x, y + line.gapAfter, size, first, st);
        if (limit >= kMinLeftRoom && nextLimit < kMinLeftRoom) {
            // No room for a second line under it: cut to one.
            placed.push_back({source, fitText(line.text, line.size, limit), {x, y}, line.size});
            y += line.gapAfter;
            continue;
        }
        if (limit >= kMinLeftRoom) {
            // Two lines within the room of both rows; whatever is left is cut.
            const float room = std::min(limit, nextLimit);
            // wrapText takes a single width, so both rows use the narrower one: limits of 400 and
            // 250 wrap the text at 250.
            std::vector<std::string> wrapped = wrapText(line.text, line.size, room);
            if (wrapped.size() > 2) {
                // The surplus rows are joined back onto the second before fitting, so that fitText
                // sees the overlong text and cuts it rather than the remainder vanishing unmarked.
                for (size_t k = 2; k < wrapped.size(); ++k) wrapped[1] += " " + wrapped[k];
                wrapped.resize(2);
                wrapped[1] = fitText(wrapped[1], line.size, room);
            }
            for (const std::string& part : wrapped) {
                placed.push_back({source, part, {x, y}, line.size});
                // Each row advances y, so a wrapped line takes up two gaps and the next line
                // starts below both.
                y += line.gapAfter;
            }
            continue;
        }
        // No useful room left beside the board: the line goes to the right column.
        const float roomRight = std::min(right, headerLineLimitFromRight(right, rightY, size, last, st));
        // Panels can leave negative room here, so it is raised to 0 before it reaches fitText.
        const std::string shown = width > roomRight ? fitText(line.text, line.size, std::max(roomRight, 0.0f)) : line.text;
        // Measured again because a cut text is narrower, and the right edge must still meet the
        // margin.
        const float shownWidth = static_cast<float>(MeasureText(shown.c_str(), line.size));
        placed.push_back({source, shown, {right - shownWidth, rightY}, line.size});
        rightY += line.gapAfter;
    }
    return placed;
}

std::string endBannerTitle(const Match& match) {
    if (match.roundWinner == 0) return "";
    // Winner 1 is the first side; any other nonzero value counts as its loss, here and in the
    // modes below.
    if (match.mode == MatchMode::Singleplayer) return match.roundWinner == 1 ? "CLEARED" : "FAILED";
    if (match.roundWinner == 1) return "P1 WINS";
    return match.mode == MatchMode::BotBattle ? "BOT WINS" : "P2 WINS";
}

void drawEndBanner(const Match& match) {
    // drawGameplayScreen calls this on each frame, so a running round has to leave before the dim
    // layer is drawn.
    if (match.roundWinner == 0) return;
    const float W = static_cast<float>(GetScreenWidth());
    const float H = static_cast<float>(GetScreenHeight());
    DrawRectangleRec({0, 0, W, H}, Color{13, 18, 23, 198});
    // The colour follows the first side's result, so a P2 win in local multiplayer is red as well.
    const Color title = match.roundWinner == 1 ? Color{92, 220, 160, 255} : Color{232, 28, 35, 255};
    const int limit = static_cast<int>(W - 4);
    drawTextFitAround(endBannerTitle(match), W / 2, 0.42f * H + 29, 54, limit, title);
    // Both heights scale with the window, so the distance between title and hint grows with it: 60
    // px at a height of 720, 88 px at 1000.
    drawTextFitAround("Use restart or back from your keybinds", W / 2, 0.52f * H + 17, 24, limit,
                      Color{221, 224, 229, 230});
}

}  // namespace kestrove

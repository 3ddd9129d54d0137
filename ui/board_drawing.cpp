/*
 * Draws one side's board in separate passes that share a single PlayerBoardLayout.
 * drawPlayerPanels computes that layout, paints the plate and HUD panels and returns it; the junk,
 * receptor and flash passes take it as input, so it has to run first. Later passes paint over
 * earlier ones, which makes the call order the stacking order. Colours come from the palette built
 * from the settings, and the settings also decide which parts are shown. Nothing here changes the
 * match or the player.
 */
#include "ui/board_drawing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/input_actions.h"
#include "core/number_text.h"
#include "core/options.h"
#include "core/settings.h"
#include "engine/match.h"
#include "ui/gameplay_palette.h"
#include "ui/gameplay_text.h"
#include "ui/hud_draw.h"
#include "ui/note_drawing.h"
#include "ui/note_shapes.h"
#include "ui/results_screen.h"
#include "ui/ui_kit.h"

namespace kestrove {

namespace {

// The first index is the side and the second the lane, in the order left, down, up, right. The
// order must match the lane numbers, because drawJunkAndKeyLabels uses the lane as the index.
constexpr InputAction kDefenseKeys[2][4] = {
    {InputAction::P1DefenseLeft, InputAction::P1DefenseDown, InputAction::P1DefenseUp, InputAction::P1DefenseRight},
    {InputAction::P2DefenseLeft, InputAction::P2DefenseDown, InputAction::P2DefenseUp, InputAction::P2DefenseRight}};
constexpr InputAction kDanceKeys[4] = {InputAction::P1DanceLeft, InputAction::P1DanceDown, InputAction::P1DanceUp,
                                       InputAction::P1DanceRight};

void drawFramedPanel(Rectangle r, float roundness, Color fill, Color outline) {
    DrawRectangleRounded(r, roundness, 16, fill);
    DrawRectangleRoundedLinesEx(r, roundness, 16, 3, outline);
}

void drawSideStats(const PlayerState& player, const PlayerBoardLayout& layout, const Settings& st,
                   const GameplayPalette& palette, float opacity, double clock) {
    const Rectangle& r = layout.sideStats;
    const float s = st.gameplayHudScale;
    drawFramedPanel(r, 0.1f, colorWithAlpha(palette.panel, opacity), withAlphaByte(palette.text, 224));
    // The 112 px panel less 8 px on each side leaves the 96 px used below, so x0 + 48 is the
    // centre line of the text.
    const float x0 = r.x + 8, y0 = r.y + 18;
    const float iw = 96;
    const double kps = player.keysPerSecond(clock);
    drawTextFitAround("KPS " + formatDoubleFixed(kps, 1), x0 + 48, y0 + 20, static_cast<int>(16 * s),
                      static_cast<int>(iw - 4), withAlphaByte(palette.text, 204));
    if (st.showKpsMeter) {
        DrawRectangleRounded({x0 + 8, y0 + 34, 80, 5}, 0.8f, 4, withAlphaByte(palette.panelRaised, 193));
        // The meter is full at 16 keys a second: 8 give 40 of the 80 px, and faster play stays at
        // 80 instead of leaving the track.
        const float fill = 80 * std::clamp(static_cast<float>(kps) / 16.0f, 0.0f, 1.0f);
        DrawRectangleRounded({x0 + 8, y0 + 34, fill, 5}, 0.8f, 4, withAlphaByte(palette.danceNote, 219));
    }
    drawTextFitAround(formatInt(player.combo) + "x", x0 + 48, y0 + 58, static_cast<int>(22 * s),
                      static_cast<int>(iw - 4), comboColor(palette, st, player.combo));
    drawTextFitCentered("WIFE " + resultPercentText(player.accuracy()), {x0, y0 + 82, 96, 24},
                        static_cast<int>(16 * s), withAlphaByte(palette.text, 204));
    // Misses are left out of this sum; they have their own cell below.
    const int hits =
        player.marvelousCount + player.perfectCount + player.greatCount + player.goodCount + player.badCount;
    drawTextFitCentered("Hits " + formatInt(hits), {x0, y0 + 112, 96, 22}, static_cast<int>(14 * s),
                        withAlphaByte(palette.text, 198));
    const struct {
        const char* label;
        int count;
        Judgement judgement;
    } cells[6] = {{"MV ", player.marvelousCount, Judgement::Marvelous}, {"PF ", player.perfectCount, Judgement::Perfect},
                  {"GR ", player.greatCount, Judgement::Great},         {"GD ", player.goodCount, Judgement::Good},
                  {"BD ", player.badCount, Judgement::Bad},             {"MS ", player.missCount, Judgement::Miss}};
    for (int i = 0; i < 6; ++i) {
        // Six cells fill two columns and three rows: i % 2 picks the column and the integer
        // division i / 2 the row. Cell 3 (GD) lands at x0 + 48, y0 + 166.
        const Rectangle cell{x0 + 48 * (i % 2), y0 + 142 + 24 * (i / 2), 48, 22};
        drawTextFitCentered(cells[i].label + formatInt(cells[i].count), cell, static_cast<int>(13 * s),
                            judgementColor(cells[i].judgement));
    }
}

void drawBurstPanel(const PlayerState& player, const PlayerBoardLayout& layout, const Settings& st,
                    const GameplayPalette& palette, float opacity) {
    const Rectangle& r = layout.burst;
    drawFramedPanel(r, 0.1f, colorWithAlpha(palette.panel, opacity), withAlphaByte(palette.text, 224));
    drawTextFitAround("Burst", r.x + 4 + (r.width - 8) / 2, r.y + 30, static_cast<int>(14 * st.gameplayHudScale),
                      static_cast<int>(r.width - 12), palette.text);
    // The track starts below the caption and leaves 20 px under it, since 72 is the 52 px above
    // plus those 20.
    const Rectangle track{r.x + 17, r.y + 52, r.width - 34, r.height - 72};
    DrawRectangleRounded(track, 0.2f, 8, withAlphaByte(palette.panelRaised, 209));
    const float fill = burstFillHeight(player.burstMeter, track.height);
    // The fill grows upwards, so its top moves while its bottom stays on the track's end. In a 200
    // px track a meter of 25 gives 50 px, starting 150 px down.
    DrawRectangleRounded({track.x, track.y + track.height - fill, track.width, fill}, 0.18f, 12,
                         withAlphaByte(palette.danceNote, 219));
}

}  // namespace

float burstFillHeight(float burstMeter, float trackHeight) {
    // Written as a negation so that a NaN height also returns 0, along with zero and negative
    // ones.
    if (!(trackHeight > 0)) return 0;
    // An infinite or NaN meter counts as empty, not full. Finite values are clamped: 150 fills the
    // track and -10 leaves it empty.
    const float share = std::isfinite(burstMeter) ? std::clamp(burstMeter / 100.0f, 0.0f, 1.0f) : 0.0f;
    return share * trackHeight;
}

PlayerBoardLayout drawPlayerPanels(const PlayerState& player, Rectangle board, bool onRight, const Settings& st,
                                   double clock) {
    const PlayerBoardLayout layout = playerBoardLayout(board, onRight, st);
    const GameplayPalette palette = gameplayPalette(st);
    // Clamped once here and handed on, so the plate, burst and side panels share the same opacity.
    const float opacity = std::clamp(st.boardOpacity, 0.0f, 1.0f);
    const Rectangle& B = layout.board;
    if (st.showBoardFrame) {
        DrawRectangleRounded(B, 0.08f, 16, colorWithAlpha(palette.panel, opacity));
        DrawRectangleRoundedLinesEx(B, 0.08f, 16, 3, withAlphaByte(palette.text, 224));
    }
    if (st.showLaneDividers)
        for (int k = 1; k <= 3; ++k) {
            const float x = B.x + k * layout.laneWidth;
            DrawLineEx({x, B.y + 18}, {x, B.y + B.height - 18}, 1, withAlphaByte(palette.textDim, 76));
        }
    if (st.showHealthHud)
        drawLabelledBar(layout.health, "Health", player.health, player.health < 36 ? palette.attackNote : palette.danceNote);
    if (st.showScoreHud) {
        drawFramedPanel(layout.score, 0.18f, palette.panel, palette.text);
        drawTextFitCentered("Wife " + resultPercentText(player.accuracy()), layout.score, 22, palette.text);
    }
    if (st.showBurstHud) drawBurstPanel(player, layout, st, palette, opacity);
    if (st.showSideHud) drawSideStats(player, layout, st, palette, opacity, clock);
    return layout;
}

void drawJunkAndKeyLabels(const PlayerState& player, const PlayerBoardLayout& layout, const Settings& st, double clock,
                          int side, bool showKeys) {
    const GameplayPalette palette = gameplayPalette(st);
    const Rectangle& B = layout.board;
    const float lw = layout.laneWidth;

    // Counts the bars already drawn in each lane, so several deliveries to one lane stack 10 px
    // apart in list order instead of covering each other.
    std::array<int, 4> drawn{0, 0, 0, 0};
    for (const JunkDelivery& junk : player.incomingJunk) {
        if (junk.lane < 0 || junk.lane > 3) continue;
        const int n = drawn[junk.lane]++;
        // Runs from 0 at 2.4 seconds or more before arrival to 1 at arrival and after. With 0.6
        // seconds left it is 0.75, past the 0.68 mark where the warning colour takes over; that
        // mark lies about 0.77 seconds before arrival.
        const float t = std::clamp(1.0f - static_cast<float>(std::max(junk.arrival - clock, 0.0)) / 2.4f, 0.0f, 1.0f);
        const Color k = t > 0.68f ? palette.attackNote : Color{245, 190, 68, 255};
        const Rectangle bar{layout.laneLeft(junk.lane) + 0.18f * lw, B.y + 12 + 10.0f * n, 0.64f * lw, 6};
        DrawRectangleRounded(bar, 0.8f, 4, colorWithAlpha(k, 0.42f + 0.46f * t));
        DrawRectangleRoundedLinesEx(bar, 0.8f, 4, 1.2f, colorWithAlpha(k, 0.52f + 0.34f * t));
        DrawCircleV({layout.laneCenter(junk.lane), B.y + 15 + 10.0f * n}, 2 + 1.6f * t, withAlphaByte(k, 209));
    }

    // Marker height follows the board through junkUnit but stays within 18 to 26 px. A junkUnit of
    // 32.75 would give about 15 and is raised to 18.
    const float e = std::clamp(0.46f * layout.junkUnit, 18.0f, 26.0f);
    for (int lane = 0; lane < 4; ++lane) {
        const int count = player.laneJunk[lane];
        if (count <= 0) continue;
        const Color accent = laneColor(palette, st, lane, palette.defenseNote);
        const float x = layout.laneLeft(lane) + 0.18f * lw;
        // Each marker takes its height plus a 5 px gap, with 18 px of padding: three markers of 26
        // px make 111. The outer max keeps the height from going negative on a board shorter than
        // 130 px.
        const float wellHeight = std::max(std::min(count * (e + 5) + 18, B.height - 130), 0.0f);
        DrawRectangleRounded({x, B.y + 34, 0.64f * lw, wellHeight}, 0.18f, 8,
                             colorWithAlpha(accent, std::min(0.7f + 0.025f * count, 0.88f)));
        for (int j = 0; j < count; ++j) drawJunkMarker({x, B.y + 42 + j * (e + 5), 0.64f * lw, e}, j, palette, accent);
    }

    const int landed = player.landedJunk();
    const int pending = player.pendingJunk();
    // Returning here also skips the key cells, so they appear only while there is junk to report
    // and labels are on.
    if (!st.showJunkLabels || (landed <= 0 && pending <= 0)) return;
    const Rectangle L{B.x + 6 + st.junkLabelOffsetX, B.y + B.height + 8 + st.junkLabelOffsetY, B.width - 12, 22};
    DrawRectangleRounded(L, 0.42f, 8, withAlphaByte(palette.panel, 183));
    DrawRectangleRoundedLinesEx(L, 0.42f, 8, 1, withAlphaByte(palette.text, 56));
    const std::string text =
        pending <= 0 ? "junk " + formatInt(landed) : "junk " + formatInt(landed) + "  inc " + formatInt(pending);
    // With key cells the text keeps the left 34 percent of the strip; without them it has the
    // whole width.
    const float tw = showKeys ? 0.34f * L.width : L.width;
    drawTextFitAround(text, L.x + 8 + (tw - 8) / 2, L.y + 11, 12, static_cast<int>(tw - 12),
                      withAlphaByte(palette.text, 188));
    if (!showKeys) return;
    // 17 covers the three 3 px gaps between the cells and 8 px of space at the right end.
    const float cw = (L.width - tw - 17) / 4;
    for (int i = 0; i < 4; ++i) {
        const Rectangle cell{L.x + tw + i * (cw + 3), L.y + 3, cw, 16};
        const int junk = player.laneJunk[i];
        const bool has = junk >= 1;
        const Color accent = laneColor(palette, st, i, palette.defenseNote);
        // Looked up through the settings, so the cell shows the key now bound to the action. Any
        // non-zero side uses the second row of the table.
        const std::string key = keyName(st.keyFor(kDefenseKeys[side != 0 ? 1 : 0][i]));
        DrawRectangleRounded(cell, 0.38f, 7, colorWithAlpha(accent, has ? 0.18f : 0.07f));
        DrawRectangleRoundedLinesEx(cell, 0.38f, 7, 1, colorWithAlpha(accent, has ? 0.46f : 0.2f));
        drawTextFitAround(has ? key + " " + formatInt(junk) : key, cell.x + cw / 2, L.y + 11, 10,
                          static_cast<int>(cw - 4), colorWithAlpha(palette.text, has ? 0.78f : 0.4f));
    }
}

void drawReceptorRow(const PlayerBoardLayout& layout, const Settings& st) {
    const GameplayPalette palette = gameplayPalette(st);
    // The floor of 0.08 keeps the receptors faintly visible even when dark is 1. The factor scales
    // every alpha in this function.
    const float e = std::clamp(1 - st.dark, 0.08f, 1.0f);
    const float lw = layout.laneWidth;
    const float ry = layout.receptorY;
    const bool upscroll = st.scrollDirection == static_cast<int32_t>(ScrollDirection::Upscroll);
    for (int lane = 0; lane < 4; ++lane) {
        const float cx = layout.laneCenter(lane);
        const Color lc = laneColor(palette, st, lane, palette.danceNote);
        // Plate, glow and note shape are painted in this order, so the shape ends up on top.
        DrawRectangleRounded({cx - 0.46f * lw, ry - 0.36f * lw, 0.92f * lw, 0.72f * lw}, 0.18f, 8,
                             colorWithAlpha(palette.panelRaised, 0.8f * e));
        if (st.laneGlow) DrawCircleV({cx, ry}, std::min(0.45f * lw, 34.0f), colorWithAlpha(lc, 0.13f * e));
        drawNoteShape({cx, ry}, lane, std::min(0.68f * lw, 52.0f), palette.panel, lc, 0.92f * e, st.noteShape);
        if (st.showLaneLabels) {
            // Labels sit on the side away from the notes' path: above the receptor when notes
            // rise, below it otherwise. In a 90 px lane the text centre is about 47 px above or 40
            // px below the receptor.
            const float ly = upscroll ? ry - 0.62f * lw : ry + 0.35f * lw;
            drawTextFitAround(keyName(st.keyFor(kDanceKeys[lane])), cx, ly + 9, 13, static_cast<int>(0.92f * lw - 4),
                              colorWithAlpha(palette.text, 0.7f * e));
        }
    }
    if (st.showTargetLine)
        DrawLineEx({layout.board.x + 12, ry - 36}, {layout.board.x + layout.board.width - 12, ry - 36}, 2,
                   colorWithAlpha(palette.text, 0.5f * e));
}

void drawLaneFlashes(const Match& match, int side, const PlayerBoardLayout& layout, const Settings& st) {
    if (!st.visualFeedback || !st.showLaneFlash) return;
    const float lw = layout.laneWidth;
    const float ry = layout.receptorY;
    const Rectangle& B = layout.board;
    const bool upscroll = st.scrollDirection == static_cast<int32_t>(ScrollDirection::Upscroll);
    for (const HitEvent& event : match.hitEvents) {
        // Both sides are reduced to zero or non-zero before comparing, and the lane check guards
        // the lane positions computed below.
        if ((event.side != 0) != (side != 0) || event.lane < 0 || event.lane > 3) continue;
        // Strength falls from 1 to 0 over 0.85 seconds for a burst hit and 0.65 for others. A
        // normal hit aged 0.325 is at 0.5; older events stay at 0 and so draw fully transparent.
        const float b = std::clamp(1.0f - event.age / (event.burst ? 0.85f : 0.65f), 0.0f, 1.0f);
        const Color c = judgementColor(static_cast<Judgement>(event.judgement));
        const float cx = layout.laneCenter(event.lane);
        DrawRectangleRounded({layout.laneLeft(event.lane) + 5, ry - 0.5f * lw, lw - 10, lw}, 0.16f, 8,
                             colorWithAlpha(c, 0.28f * b));
        drawNoteShape({cx, ry}, event.lane, std::min((0.58f + 0.36f * (1 - b)) * lw, 58.0f), c, c, b, st.noteShape);
        const int sparks = event.burst ? 12 : 7;
        // Sparks lengthen as they fade, from 26 to 46 px, or from 44 to 78 px for a burst.
        const float length = event.burst ? 34 * (1 - b) + 44 : 20 * (1 - b) + 26;
        const Color spark = colorWithAlpha(c, 0.58f * b);
        for (int i = 0; i < sparks; ++i) {
            // Spreads the sparks evenly around the circle and turns the pattern by 0.43 radians
            // per lane, so neighbouring lanes do not look alike.
            const float angle = 2 * static_cast<float>(M_PI) * i / sparks + 0.43f * event.lane;
            DrawLineEx({cx, ry}, {cx + std::cos(angle) * length, ry + std::sin(angle) * length}, event.burst ? 3.0f : 2.0f,
                       spark);
        }
        if (st.showInputEcho)
            DrawCircleV({cx, upscroll ? B.y + 18 : B.y + B.height - 18}, 5 + 8 * (1 - b), colorWithAlpha(c, 0.72f * b));
    }
}

}  // namespace kestrove

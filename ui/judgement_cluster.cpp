/*
 * Computes and draws the feedback for judged presses from match.hitEvents, read anew on each call.
 * Screen shake takes the strongest event of the whole list, while a cluster belongs to one side:
 * clusterEvent picks its newest recent event, clusterPop turns that event's age into an opacity,
 * and judgementClusterRects places the parts. The timing ticks are the exception, since they reach
 * back over several events of the side. Both backward walks need hitEvents to be in order of time,
 * newest last.
 */
#include "ui/judgement_cluster.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "core/options.h"
#include "core/settings.h"
#include "engine/match.h"
#include "ui/gameplay_text.h"
#include "ui/hud_draw.h"
#include "ui/results_screen.h"
#include "ui/ui_kit.h"

namespace kestrove {

namespace {

// Sides are compared as zero or nonzero, so 1 and 2 would count as the same side.
bool isSide(const HitEvent& event, int side) { return (event.side != 0) == (side != 0); }

bool isTimed(const HitEvent& event) {
    const auto judgement = static_cast<Judgement>(event.judgement);
    return judgement != Judgement::Miss && judgement != Judgement::Empty;
}

// Falls in a straight line from 1 to 0 over 0.85 s for a burst and 0.65 s otherwise: a plain event
// aged 0.325 s has 0.5 left.
float eventLife(const HitEvent& event) {
    return std::clamp(1.0f - event.age / (event.burst ? 0.85f : 0.65f), 0.0f, 1.0f);
}

}  // namespace

float screenShakeIntensity(const Match& match) {
    float intensity = 0;
    for (const HitEvent& event : match.hitEvents) {
        const float life = eventLife(event);
        float candidate = 0;
        // The branches exclude each other: a burst that also sent junk counts as a burst alone.
        if (event.burst) {
            candidate = 3.2f * life;
        } else if (event.junkSent >= 1) {
            // A fresh event with 4 junk gives 0.42 * 4 + 0.8 = 2.48; from 6 junk on (3.32) it
            // outweighs a burst of the same life.
            candidate = (0.42f * event.junkSent + 0.8f) * life;
        } else if (static_cast<Judgement>(event.judgement) == Judgement::Miss) {
            candidate = 1.4f * life;
        }
        // The maximum, not a sum, so a cluster of simultaneous events shakes no harder than its
        // strongest one.
        intensity = std::max(intensity, candidate);
    }
    return intensity;
}

Vector2 screenShakeOffset(const Match& match, const Settings& settings) {
    if (!settings.visualFeedback) return {0, 0};
    const float intensity = screenShakeIntensity(match);
    if (!(intensity > 0.01f)) return {0, 0};
    const float t = static_cast<float>(match.clock);
    // Unequal frequencies keep the two axes from swinging in step, and each stays within the
    // intensity. The phase comes from the match clock alone, so the same clock and events give the
    // same offset.
    return {std::sin(97 * t) * intensity, std::cos(131 * t) * intensity};
}

JudgementClusterRects judgementClusterRects(Rectangle board, const Settings& st) {
    const float s = st.gameplayHudScale;
    // The 350 cap comes before the HUD scale: a 300 px board gives 350, and 525 at scale 1.5.
    const float F = std::min(board.width + 52, 350.0f) * s;
    const bool upscroll = st.scrollDirection == static_cast<int32_t>(ScrollDirection::Upscroll);
    JudgementClusterRects r;
    r.judgement = {board.x + board.width / 2 - F / 2 + st.judgementHudOffsetX,
                   board.y + board.height * (upscroll ? 0.52f : 0.28f) + st.judgementHudOffsetY, F, 120 * s};
    // The parts start from the corner with its own offset already added, so moving the judgement
    // element moves them all. User offsets are plain pixels and do not grow with the scale.
    const float jx = r.judgement.x, jy = r.judgement.y;
    r.judgeText = {jx + st.judgementRatingOffsetX, jy + st.judgementRatingOffsetY, F, 44 * s};
    // Combo spans 0.04 to 0.48 of F and accuracy 0.52 to 0.96, side by side with a small gap when
    // their offsets are zero.
    r.comboText = {jx + 0.04f * F + st.judgementComboOffsetX, jy + 38 * s + st.judgementComboOffsetY, 0.44f * F,
                   28 * s};
    r.accuracyText = {jx + 0.52f * F + st.judgementAccuracyOffsetX, jy + 38 * s + st.judgementAccuracyOffsetY,
                      0.44f * F, 28 * s};
    r.timingText = {jx + st.judgementTimingTextOffsetX, jy + 67 * s + st.judgementTimingTextOffsetY, F, 22 * s};
    r.timingBar = {jx + 0.2f * F + st.judgementTimingBarOffsetX, jy + 88 * s + st.judgementTimingBarOffsetY,
                   0.6f * F, 5 * s};
    r.judgeCounts = {jx - 10 * s + st.judgementCountsOffsetX, jy + 94 * s + st.judgementCountsOffsetY,
                     F + 20 * s, 22 * s};
    return r;
}

const HitEvent* clusterEvent(const Match& match, int side) {
    // The result points into match.hitEvents, so it must not be kept once that list changes.
    for (auto it = match.hitEvents.rbegin(); it != match.hitEvents.rend(); ++it)
        if (isSide(*it, side) && it->age <= 0.95f) return &*it;
    return nullptr;
}

float clusterPop(float age) {
    const float life = std::clamp(1.0f - age / 0.95f, 0.0f, 1.0f);
    // The last 18% of the life is stretched to 0..1 and then smoothed: at age 0.8645 life is 0.09,
    // g is 0.5 and the opacity 0.5.
    const float g = std::clamp(life / 0.18f, 0.0f, 1.0f);
    return g * g * (3 - 2 * g);
}

float timingBarX(Rectangle bar, double offset) {
    const float cx = bar.x + bar.width / 2;
    // Positive offsets go right of the centre: 0.09 s on a 200 px bar lands 50 px from it.
    return cx + bar.width * 0.5f * static_cast<float>(std::clamp(offset / 0.18, -1.0, 1.0));
}

TimingTicks timingBarTicks(const Match& match, int side, Rectangle bar, float pop) {
    TimingTicks result;
    for (auto it = match.hitEvents.rbegin(); it != match.hitEvents.rend(); ++it) {
        // Checked before the slot is taken, which keeps count within the array.
        if (result.count >= static_cast<int>(result.ticks.size())) break;
        if (!isSide(*it, side) || !isTimed(*it)) continue;
        TimingTick& tick = result.ticks[result.count++];
        tick.x = timingBarX(bar, it->offset);
        tick.color = judgementColor(static_cast<Judgement>(it->judgement));
        // Each tick fades by its own age and also with the cluster: aged 0.6 s at full pop it has
        // 0.5 * 0.62 = 0.31.
        tick.opacity = pop * std::clamp(1.0f - it->age / 1.2f, 0.0f, 1.0f) * 0.62f;
    }
    return result;
}

void drawScaledText(const std::string& text, Rectangle rect, int size, Color color, float alpha) {
    drawTextFitCentered(text, {rect.x + 2, rect.y + 2, rect.width, rect.height}, size,
                        colorWithAlpha(BLACK, 0.58f * alpha));
    drawTextFitCentered(text, rect, size, colorWithAlpha(color, alpha));
}

void drawJudgementCluster(const ClusterContext& context, int side, const PlayerBoardLayout& layout,
                          const PlayerState& player) {
    const HitEvent* event = clusterEvent(context.match, side);
    if (!event) return;
    const Settings& st = context.settings;
    const GameplayPalette& palette = context.palette;
    const float s = st.gameplayHudScale;
    const float pop = clusterPop(event->age);
    const Color c = judgementColor(static_cast<Judgement>(event->judgement));
    const JudgementClusterRects r = judgementClusterRects(layout.board, st);

    if (st.showJudgementRating)
        drawScaledText(judgeText(*event), r.judgeText, static_cast<int>(34 * st.judgementScale * s), c, pop);
    // Combo and accuracy are the player's current values, not those at the time of the event, so
    // they can change while the cluster fades.
    if (st.showJudgementCombo)
        drawScaledText(formatInt(player.combo) + " COMBO", r.comboText, static_cast<int>(20 * s),
                       comboColor(palette, st, player.combo), pop);
    if (st.showJudgementAccuracy)
        drawScaledText(resultPercentText(player.accuracy()), r.accuracyText, static_cast<int>(20 * s),
                       palette.text, pop);
    const std::string timing = timingText(*event);
    if (st.showJudgementTimingText && !timing.empty())
        drawScaledText(timing, r.timingText, static_cast<int>(16 * s), palette.text, pop);
    if (st.showTimingBar) {
        const Rectangle& bar = r.timingBar;
        const float cx = bar.x + bar.width / 2;
        DrawRectangleRounded(bar, 0.5f, 6, colorWithAlpha(palette.panelRaised, 0.48f * pop));
        DrawLineEx({cx, bar.y - 3 * s}, {cx, bar.y + bar.height + 3 * s}, std::max(2 * s, 1.0f),
                   colorWithAlpha(palette.text, 0.42f * pop));
        const TimingTicks ticks = timingBarTicks(context.match, side, bar, pop);
        for (int i = 0; i < ticks.count; ++i) {
            const TimingTick& tick = ticks.ticks[i];
            DrawLineEx({tick.x, bar.y - 4 * s}, {tick.x, bar.y + bar.height + 4 * s}, std::max(1.4f * s, 1.0f),
                       colorWithAlpha(tick.color, tick.opacity));
        }
        // After a Miss or Empty the dot is left out, but ticks of earlier presses still show.
        // Drawn after the ticks, the dot lies on top of them.
        if (isTimed(*event))
            DrawCircleV({timingBarX(bar, event->offset), bar.y + bar.height / 2}, bar.height,
                        colorWithAlpha(c, pop));
    }
    if (st.showJudgementCounts)
        drawScaledText(judgementCountsText(player), r.judgeCounts, static_cast<int>(13 * s), palette.textDim, pop);
}

}  // namespace kestrove

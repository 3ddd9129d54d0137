/*
 * Turns a window size and the Settings into rectangles for the gameplay HUD, and carries out the
 * edits that move, hide or reset its elements. hudLayoutFor places the notefield first, derives
 * the other rectangles from it and adds the stored offsets on the way. Reading and writing an
 * offset go through one lookup, offsetFields, so both agree on which pair belongs to an element.
 * The editor's entries join that layout with each element's home position and visibility. No state
 * is kept here; it lives in the Settings passed in.
 */
#include "ui/hud_layout.h"

#include <algorithm>
#include <cmath>

#include "core/options.h"
#include "ui/board_layout.h"

namespace kestrove {

namespace {

// The limit is applied when an offset is set, not when it is read: hudElementOffset returns
// whatever Settings holds.
constexpr float kOffsetLimit = 2400;

bool inRange(HudElement element) {
    const int i = static_cast<int>(element);
    return i >= 0 && i < kHudElementCount;
}

// The settings pair that holds an element's offset (const or not).
template <typename S>
auto offsetFields(S& s, HudElement element) {
    using F = decltype(&s.notefieldOffsetX);
    // F is a pointer to const when S is const and a plain pointer otherwise, so one switch serves
    // both the reader and the writer. Every offset field must have the type of notefieldOffsetX
    // for this to compile.
    struct Pair {
        F x;
        F y;
    };
    switch (element) {
        case HudElement::Notefield: return Pair{&s.notefieldOffsetX, &s.notefieldOffsetY};
        case HudElement::GameplayHeader: return Pair{&s.gameplayHeaderOffsetX, &s.gameplayHeaderOffsetY};
        case HudElement::Health: return Pair{&s.healthHudOffsetX, &s.healthHudOffsetY};
        case HudElement::Score: return Pair{&s.scoreHudOffsetX, &s.scoreHudOffsetY};
        case HudElement::SideStats: return Pair{&s.sideHudOffsetX, &s.sideHudOffsetY};
        case HudElement::Burst: return Pair{&s.burstHudOffsetX, &s.burstHudOffsetY};
        case HudElement::Judgement: return Pair{&s.judgementHudOffsetX, &s.judgementHudOffsetY};
        case HudElement::JudgeText: return Pair{&s.judgementRatingOffsetX, &s.judgementRatingOffsetY};
        case HudElement::ComboText: return Pair{&s.judgementComboOffsetX, &s.judgementComboOffsetY};
        case HudElement::AccuracyText: return Pair{&s.judgementAccuracyOffsetX, &s.judgementAccuracyOffsetY};
        case HudElement::TimingText: return Pair{&s.judgementTimingTextOffsetX, &s.judgementTimingTextOffsetY};
        case HudElement::TimingBar: return Pair{&s.judgementTimingBarOffsetX, &s.judgementTimingBarOffsetY};
        case HudElement::JudgeCounts: return Pair{&s.judgementCountsOffsetX, &s.judgementCountsOffsetY};
        case HudElement::PlayerMessage: return Pair{&s.playerMessageOffsetX, &s.playerMessageOffsetY};
        case HudElement::OpponentMessage: return Pair{&s.botMessageOffsetX, &s.botMessageOffsetY};
        case HudElement::JunkLabel: return Pair{&s.junkLabelOffsetX, &s.junkLabelOffsetY};
    }
    // Reached only by a value that is no enumerator. Both callers test x for null before they
    // dereference either pointer.
    return Pair{nullptr, nullptr};
}

}  // namespace

Rectangle HudLayout::rectOf(HudElement element) const {
    if (!inRange(element)) return {0, 0, 0, 0};
    return rects[static_cast<std::size_t>(element)];
}

const char* hudElementName(HudElement element) {
    switch (element) {
        case HudElement::Notefield: return "Notefield";
        case HudElement::GameplayHeader: return "Gameplay Header";
        case HudElement::Health: return "Health";
        case HudElement::Score: return "Score";
        case HudElement::SideStats: return "Side Stats";
        case HudElement::Burst: return "Burst";
        case HudElement::Judgement: return "Judgement";
        case HudElement::JudgeText: return "Judge Text";
        case HudElement::ComboText: return "Combo Text";
        case HudElement::AccuracyText: return "Accuracy Text";
        case HudElement::TimingText: return "Timing Text";
        case HudElement::TimingBar: return "Timing Bar";
        case HudElement::JudgeCounts: return "Judge Counts";
        case HudElement::PlayerMessage: return "Player Message";
        case HudElement::OpponentMessage: return "Opponent Message";
        case HudElement::JunkLabel: return "Junk Label";
    }
    return "HUD";
}

Vector2 hudElementOffset(const Settings& settings, HudElement element) {
    const auto pair = offsetFields(settings, element);
    if (!pair.x) return {0, 0};
    return {*pair.x, *pair.y};
}

HudLayout hudLayoutFor(const Settings& settings, int width, int height, bool applyOffsets) {
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    const float s = settings.gameplayHudScale;
    auto off = [&](HudElement e) {
        // Even with applyOffsets false, a moved notefield carries the elements placed from N with
        // it, because its offset is already part of N.
        if (!applyOffsets && e != HudElement::Notefield) return Vector2{0, 0};
        return hudElementOffset(settings, e);
    };
    HudLayout layout;
    auto set = [&](HudElement e, float x, float y, float w, float h) {
        const Vector2 o = off(e);
        // Offsets move an element but never resize it. There is no range check on the index, so
        // set may only be given real enumerators.
        layout.rects[static_cast<std::size_t>(e)] = {x + o.x, y + o.y, w, h};
    };
    const auto [w, h] = notefieldSize(width, height);
    set(HudElement::Notefield, W / 2 - w / 2, 0.18f * H, w, h);
    // N is read back after the offset went in, so what follows is relative to the board where it
    // really stands. The notefield must therefore be set before this line.
    const Rectangle N = layout.rectOf(HudElement::Notefield);
    set(HudElement::Health, N.x + 18, N.y - 70, w - 36, 48);
    // 650 wide where the window allows; on a narrower one it stops 12 px short
    // of the board instead of running under the health bar.
    set(HudElement::GameplayHeader, 34, 24, std::clamp(N.x - 12 - 34, 0.0f, 650.0f), 112);
    set(HudElement::Score, N.x + 12, N.y + h + 36, w - 24, 54);
    set(HudElement::SideStats, N.x - 212, N.y + 28, 112, h - 56);
    set(HudElement::Burst, N.x - 212 + 120, N.y + 28, 58, h - 56);
    // The cap comes before the scale: a board 360 wide gives min(412, 350) = 350, which becomes
    // 525 at HUD scale 1.5.
    const float F = std::min(w + 52, 350.0f) * s;
    const bool upscroll = settings.scrollDirection == static_cast<int32_t>(ScrollDirection::Upscroll);
    // The cluster starts further down the board for upscroll. On a board 600 px high it begins 312
    // px below the top, against 168 px otherwise.
    const float baseY = N.y + h * (upscroll ? 0.52f : 0.28f);
    set(HudElement::Judgement, N.x + w / 2 - F / 2, baseY, F, 120 * s);
    // Read back like N, so each part inherits the cluster's offset and adds its own: a cluster
    // moved by 10 and a combo text moved by 5 put the combo 15 px from its default place. Combo
    // (4% to 48% of F) and accuracy (52% to 96%) share one row, side by side.
    const Rectangle J = layout.rectOf(HudElement::Judgement);
    set(HudElement::JudgeText, J.x, J.y, F, 44 * s);
    set(HudElement::ComboText, J.x + 0.04f * F, J.y + 38 * s, 0.44f * F, 28 * s);
    set(HudElement::AccuracyText, J.x + 0.52f * F, J.y + 38 * s, 0.44f * F, 28 * s);
    set(HudElement::TimingText, J.x, J.y + 67 * s, F, 22 * s);
    set(HudElement::TimingBar, J.x + 0.2f * F, J.y + 88 * s, 0.6f * F, 5 * s);
    set(HudElement::JudgeCounts, J.x - 10 * s, J.y + 94 * s, F + 20 * s, 22 * s);
    set(HudElement::PlayerMessage, N.x, N.y + h + 94, w, 32);
    set(HudElement::OpponentMessage, N.x + w + 94, N.y + h + 94, w, 32);
    set(HudElement::JunkLabel, N.x + 6, N.y + h + 8, w - 12, 22);
    return layout;
}

HudLayout hudLayout(const Settings& settings, bool applyOffsets) {
    return hudLayoutFor(settings, GetScreenWidth(), GetScreenHeight(), applyOffsets);
}

// A judgement part shows only if both the cluster's switch and its own are on. The two messages
// share one switch, so they appear and vanish together. Code that draws an element has to apply
// the same conditions.
bool isHudElementVisible(const Settings& s, HudElement element) {
    const bool judgement = s.showJudgementHud;
    switch (element) {
        case HudElement::Notefield: return true;
        case HudElement::GameplayHeader: return s.showGameplayHeader;
        case HudElement::Health: return s.showHealthHud;
        case HudElement::Score: return s.showScoreHud;
        case HudElement::SideStats: return s.showSideHud;
        case HudElement::Burst: return s.showBurstHud;
        case HudElement::Judgement: return judgement;
        case HudElement::JudgeText: return judgement && s.showJudgementRating;
        case HudElement::ComboText: return judgement && s.showJudgementCombo;
        case HudElement::AccuracyText: return judgement && s.showJudgementAccuracy;
        case HudElement::TimingText: return judgement && s.showJudgementTimingText;
        case HudElement::TimingBar: return judgement && s.showTimingBar;
        case HudElement::JudgeCounts: return judgement && s.showJudgementCounts;
        case HudElement::PlayerMessage:
        case HudElement::OpponentMessage: return s.showPlayerMessages;
        case HudElement::JunkLabel: return s.showJunkLabels;
    }
    return true;
}

void setHudElementVisible(Settings& s, HudElement element, bool visible) {
    // Set only for parts of the judgement cluster, which need the extra step after the switch. The
    // other cases write their switch and return, and a value outside the enum leaves this null and
    // changes nothing.
    bool* judgementPart = nullptr;
    switch (element) {
        case HudElement::GameplayHeader: s.showGameplayHeader = visible; return;
        case HudElement::Health: s.showHealthHud = visible; return;
        case HudElement::Score: s.showScoreHud = visible; return;
        case HudElement::SideStats: s.showSideHud = visible; return;
        case HudElement::Burst: s.showBurstHud = visible; return;
        case HudElement::Judgement: s.showJudgementHud = visible; return;
        case HudElement::JudgeText: judgementPart = &s.showJudgementRating; break;
        case HudElement::ComboText: judgementPart = &s.showJudgementCombo; break;
        case HudElement::AccuracyText: judgementPart = &s.showJudgementAccuracy; break;
        case HudElement::TimingText: judgementPart = &s.showJudgementTimingText; break;
        case HudElement::TimingBar: judgementPart = &s.showTimingBar; break;
        case HudElement::JudgeCounts: judgementPart = &s.showJudgementCounts; break;
        case HudElement::PlayerMessage:
        case HudElement::OpponentMessage: s.showPlayerMessages = visible; return;
        case HudElement::JunkLabel: s.showJunkLabels = visible; return;
        // The notefield has no switch, and isHudElementVisible reports it as visible in every
        // case.
        case HudElement::Notefield: return;
    }
    if (!judgementPart) return;
    *judgementPart = visible;
    // A part shown inside a hidden cluster would stay invisible, so showing it shows the cluster.
    if (visible) s.showJudgementHud = true;
}

void setHudElementOffset(Settings& settings, HudElement element, float x, float y) {
    const auto pair = offsetFields(settings, element);
    if (!pair.x) return;
    // A NaN from a bad drag must not end up in the file: it counts as 0.
    auto clamp = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -kOffsetLimit, kOffsetLimit); };
    *pair.x = clamp(x);
    *pair.y = clamp(y);
}

void resetHudElementOffset(Settings& settings, HudElement element) { setHudElementOffset(settings, element, 0, 0); }

void resetHudLayout(Settings& settings) {
    for (int i = 0; i < kHudElementCount; ++i) resetHudElementOffset(settings, static_cast<HudElement>(i));
}

// homeOrigin must be the corner the element has with its own offset at zero, as in
// HudElementEntry::homeRect. With home x 100 and point x 150 the stored offset is 50. Passing the
// present corner, say 130, would store 20 and put the element at 120 instead.
void dragHudElement(Settings& settings, HudElement element, Vector2 homeOrigin, Vector2 point) {
    setHudElementOffset(settings, element, point.x - homeOrigin.x, point.y - homeOrigin.y);
}

std::vector<HudElementEntry> hudElementEntriesFor(const Settings& settings, int width, int height) {
    const HudLayout current = hudLayoutFor(settings, width, height, true);
    std::vector<HudElementEntry> entries;
    entries.reserve(kHudElementCount);
    for (int i = 0; i < kHudElementCount; ++i) {
        const auto element = static_cast<HudElement>(i);
        // Home is found by laying out everything again with just this element's offset cleared on
        // a copy. The offsets it inherits stay in: the home of the combo text still follows a
        // moved cluster or notefield. The caller's settings are not touched.
        Settings home = settings;
        resetHudElementOffset(home, element);
        entries.push_back({element, current.rectOf(element), hudLayoutFor(home, width, height, true).rectOf(element),
                           isHudElementVisible(settings, element)});
    }
    return entries;
}

std::vector<HudElementEntry> hudElementEntries(const Settings& settings) {
    return hudElementEntriesFor(settings, GetScreenWidth(), GetScreenHeight());
}

HudElementEntry hudElementById(const Settings& settings, HudElement element) {
    const std::vector<HudElementEntry> entries = hudElementEntries(settings);
    for (const HudElementEntry& e : entries)
        if (e.element == element) return e;
    // The list holds kHudElementCount entries in enum order, so it is never empty and its front is
    // the notefield.
    return entries.front();
}

Rectangle hudLayoutEditorPanelFor(int width, int height) {
    const float W = static_cast<float>(width);
    // The cluster at HUD scale 1 and no offsets: what the player sees on entering.
    const float clusterRight = W / 2 + std::min(std::min(0.22f * W, 360.0f) + 52, 350.0f) / 2;
    // At W = 1280 the first term wins: 974 against about 819. At W = 800 the cluster ends at 514,
    // so the panel starts at 526 instead of 494 and its width drops from 262 to 230.
    const float x = std::max(W - 306, clusterRight + 12);
    // 204 is the 116 px above the panel plus 88 px below it. Both sizes stop at zero, so a tiny
    // window never yields a negative rectangle.
    return {x, 116, std::max(0.0f, std::min(262.0f, W - 44 - x)), std::max(0.0f, static_cast<float>(height) - 204)};
}

std::vector<UiRow> hudLayoutEditorLayoutFor(int width) {
    std::vector<UiRow> rows;
    // Only the panel's x and width are used, and neither depends on the height, so 0 will do.
    const Rectangle panel = hudLayoutEditorPanelFor(width, 0);
    for (int i = 0; i < kHudElementCount; ++i) {
        rows.push_back({panel.x + 14, 174 + 32.0f * i, std::max(0.0f, panel.width - 28), 26, i});
    }
    return rows;
}

std::vector<UiRow> hudLayoutEditorLayoutFor(int width, int height) {
    std::vector<UiRow> rows = hudLayoutEditorLayoutFor(width);
    // Below about 800 px the rows would run past the side panel (which ends
    // 88 px above the bottom) into the help lines: the pitch shrinks to fit.
    const float pitch = std::clamp((static_cast<float>(height) - 88 - 8 - 174) / kHudElementCount, 20.0f, 32.0f);
    // Full pitch needs a height of 782 px, as (782 - 270) / 16 = 32. At 720 px the pitch is
    // 28.125, and from 590 px down it stays at 20.
    if (pitch >= 32) return rows;
    for (UiRow& row : rows) {
        row.y = 174 + pitch * static_cast<float>(row.index);
        // Keeps the 6 px gap of the full-size rows, which are 26 high at a pitch of 32.
        row.height = pitch - 6;
    }
    return rows;
}

std::vector<UiRow> hudLayoutEditorLayout() { return hudLayoutEditorLayoutFor(GetScreenWidth(), GetScreenHeight()); }

float pointDistance(Vector2 a, Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace kestrove

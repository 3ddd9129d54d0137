// The gameplay HUD's sixteen movable elements: their names, home rectangles
// from the window size and HUD scale, the offsets and visibility switches kept
// in Settings, and the operations the layout editor uses to change them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/settings.h"
#include "platform/rl/raylib.h"
#include "ui/ui_kit.h"

namespace kestrove {

enum class HudElement : int {
    Notefield = 0,
    GameplayHeader = 1,
    Health = 2,
    Score = 3,
    SideStats = 4,
    Burst = 5,
    Judgement = 6,
    JudgeText = 7,
    ComboText = 8,
    AccuracyText = 9,
    TimingText = 10,
    TimingBar = 11,
    JudgeCounts = 12,
    PlayerMessage = 13,
    OpponentMessage = 14,
    JunkLabel = 15,
};
inline constexpr int kHudElementCount = 16;

// Sixteen rectangles indexed by HudElement.
struct HudLayout {
    std::array<Rectangle, kHudElementCount> rects{};
    Rectangle rectOf(HudElement element) const;  // zero rectangle outside 0..15
};

// One element as the layout editor sees it.
struct HudElementEntry {
    HudElement element = HudElement::Notefield;
    Rectangle rect{};      // with every offset applied
    Rectangle homeRect{};  // with its own offset taken as zero, the others kept
    bool visible = true;
};

// "Notefield", "Gameplay Header", ...; "HUD" outside 0..15.
const char* hudElementName(HudElement element);

// Layout of one Singleplayer board for a window size. The notefield's offset
// is always applied; the others only with applyOffsets.
HudLayout hudLayoutFor(const Settings& settings, int width, int height, bool applyOffsets);
HudLayout hudLayout(const Settings& settings, bool applyOffsets);  // for the current window

// Offsets and switches live in Settings; these change them without saving.
// Values outside 0..15 are visible, have no offset and change nothing.
bool isHudElementVisible(const Settings& settings, HudElement element);
void setHudElementVisible(Settings& settings, HudElement element, bool visible);
Vector2 hudElementOffset(const Settings& settings, HudElement element);
void setHudElementOffset(Settings& settings, HudElement element, float x, float y);  // each clamped to +-2400
void resetHudElementOffset(Settings& settings, HudElement element);
void resetHudLayout(Settings& settings);
// Moves the element so its top-left corner lands on the point.
void dragHudElement(Settings& settings, HudElement element, Vector2 homeOrigin, Vector2 point);

std::vector<HudElementEntry> hudElementEntriesFor(const Settings& settings, int width, int height);
std::vector<HudElementEntry> hudElementEntries(const Settings& settings);
// The entry of that element; the Notefield entry when none matches.
HudElementEntry hudElementById(const Settings& settings, HudElement element);

// The editor's side panel: {W - 306, 116, 262, H - 204}; on a window so
// narrow that the sample judgement cluster would run under it, it starts
// 12 px right of the cluster and narrows.
Rectangle hudLayoutEditorPanelFor(int width, int height);
// The editor's element list: row i = {panel x + 14, 174 + 32 i, panel width - 28, 26}
// (W - 292 and 234 wide on a window wide enough).
std::vector<UiRow> hudLayoutEditorLayoutFor(int width);
// The same, the pitch shrunk on a window too low for 16 rows of 32 px.
std::vector<UiRow> hudLayoutEditorLayoutFor(int width, int height);
std::vector<UiRow> hudLayoutEditorLayout();  // current window

float pointDistance(Vector2 a, Vector2 b);

}  // namespace kestrove

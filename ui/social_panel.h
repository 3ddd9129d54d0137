// The main menu's account button at the top right and its social dropdown:
// four fixed entries and up to six lines of the list last fetched. Layouts
// take the window width, so drawing and clicks share them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/settings.h"
#include "online/online_account.h"
#include "platform/rl/raylib.h"
#include "ui/ui_kit.h"

namespace kestrove {

inline constexpr int kSocialVisibleLines = 6;

// The button {max(W - 330, 44), 24, 286, 58}.
Rectangle socialButtonRect(float width);
// The dropdown under it: 228 px tall with no lines, 25 more per line up to six.
// It starts 58 px left of the button but never left of the window.
Rectangle socialDropdownRect(float width, int lineCount);
// The first visible line for a scroll value: 0..max(count - 6, 0).
int clampSocialScroll(int scroll, int lineCount);

// One hit row: kind 0..3 for the four entries (userIndex -1), kind 0 with the
// line's index for a list line.
struct SocialDropdownRow {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    int kind = 0;
    int userIndex = -1;
};
std::vector<SocialDropdownRow> socialDropdownLayout(float width, bool open, int lineCount, int scroll);

// What a left click does to the panel, tested before the menu rows.
enum class SocialClick : int32_t {
    Outside = 0,      // not the panel's: closes an open dropdown and goes on to the menu rows
    ToggleButton,     // the account button
    Line,             // a list line: its text goes to the status line
    Account,          // entry 0: the account screen
    OnlinePlayers,    // entries 1 to 3: the lists
    Friends,
    Rankings,
    InsidePanel,      // inside the open dropdown but on nothing: the click ends there
};
struct SocialHit {
    SocialClick click = SocialClick::Outside;
    int lineIndex = -1;
};
SocialHit socialPanelHitTest(float width, bool open, int lineCount, int scroll, Vector2 point);

// Draws the button (the avatar texture may be none) and, when open, the dropdown. When `rows` is given it
// receives the four entry rectangles (index 0..3).
void drawAccountSocialPanel(const Settings& settings, const OnlineAccount& account, const Texture2D* avatar,
                            const SocialPanelState& panel, std::vector<UiRow>* rows = nullptr);

}  // namespace kestrove

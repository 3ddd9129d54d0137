// The online hub overlay drawn over any screen: dim layer, panel, profile
// line, six tabs, the tab's list or world map, the hint line and the chat
// line or hub status. Layouts are pure; the input step lives in the shell.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/settings.h"
#include "online/online_account.h"
#include "online/online_hub.h"
#include "ui/ui_kit.h"

namespace kestrove {

inline constexpr int kHubTabCount = 6;
inline constexpr float kHubRowPitch = 27;

// "Players", "World Map", "Chat", "Friends", "Achievements", "Leaderboard";
// "Online" for any other value.
std::string hubTabName(int32_t tab);

// The hub panel: width min(max(0.78 W, 760), W - 42), height
// min(max(0.76 H, 600), H - 64), centred, 32 from the top; never negative.
Rectangle onlineHubRect(int width, int height);
// The six tab rectangles, index = tab.
std::vector<UiRow> onlineHubTabLayout(int width, int height);

// Everything the overlay draws and hit-tests, from the window size. The hint
// sits between the content area and the bottom line, so neither the last
// row nor the chat line is covered; rectangles never get a negative size.
struct HubOverlayLayout {
    Rectangle panel{};
    Rectangle closeBox{};
    std::vector<UiRow> tabs;
    Rectangle content{};
    Rectangle hint{};
    bool showHint = false;  // false when the panel is too low to hold it
    Rectangle bottomLine{};  // the chat input box
    // A panel too low for them shows neither the tabs nor the bottom line
    // (nor takes clicks on them), rather than drawing them over each other.
    bool showTabs = true;
    bool showBottomLine = true;
    int visibleRows = 0;     // rows of a list tab that fit the content area
};
HubOverlayLayout hubOverlayLayout(int width, int height);

// The first list row shown for a scroll value: the list never scrolls past
// its end nor before its start, whatever the stored value.
int hubFirstVisibleRow(int rowCount, int visibleRows, int32_t scroll);

// The rows a list tab shows (Players and any unknown tab: the online users).
const std::vector<std::string>& hubTabRows(const OnlineHubState& hub);

// What the chat line shows of the typed text at font size 15 within the
// width: all of it, or its end with "..." in front, so the characters being
// typed stay in view.
std::string hubChatLineText(const std::string& chatInput, float maxWidth);

// The line under the title: the account summary, or the login hint.
std::string hubProfileLine(const OnlineAccount& account);

// Draws the overlay when the hub is open; nothing otherwise.
void drawOnlineHub(const Settings& settings, const OnlineAccount& account, const OnlineHubState& hub);

}  // namespace kestrove

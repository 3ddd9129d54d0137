#include "ui/hub_overlay.h"

#include <algorithm>
#include <cmath>

#include "ui/color_alpha.h"
#include "ui/world_map.h"

namespace kestrove {

namespace {

constexpr float kTabTop = 86;
constexpr float kContentTop = 134;
constexpr float kBottomLineFromBottom = 52;
constexpr float kHintHeight = 32;
constexpr float kHintGap = 8;  // between the content area and the hint box
constexpr const char* kHintSpeaker = "Pell";
constexpr const char* kHintText = "Try /help, /online, /where, /version, or /me.";

float nonNegative(float v) { return std::max(v, 0.0f); }

// Centred labels are placed at whole pixels from the measured width.
void drawCentredLabel(const std::string& text, float centreX, float top, int size, Color color) {
    const int width = MeasureText(text.c_str(), size);
    DrawText(text.c_str(), static_cast<int>(centreX - static_cast<float>(width) / 2), static_cast<int>(top), size,
             color);
}

void drawBox(Rectangle rect, Color fill, Color outline) {
    if (rect.width <= 0 || rect.height <= 0) return;
    drawPanel(rect, fill, outline);
}

void drawListTab(const UiPalette& palette, const HubOverlayLayout& layout, const OnlineHubState& hub) {
    const Rectangle c = layout.content;
    drawBox(c, withAlpha255(palette.panelRaised, 127), withAlpha255(palette.text, 30));
    const std::vector<std::string>& rows = hubTabRows(hub);
    const int n = static_cast<int>(rows.size());
    const int first = hubFirstVisibleRow(n, layout.visibleRows, hub.scroll);
    const Color textColor = hub.tab == static_cast<int32_t>(HubTab::Chat) ? palette.text : palette.textDim;
    for (int k = 0; k < layout.visibleRows && first + k < n; ++k) {
        const float top = c.y + 16 + kHubRowPitch * static_cast<float>(k);
        DrawRectangleRec({c.x + 10, top - 4, nonNegative(c.width - 20), 23},
                         withAlpha255(palette.panel, k % 2 == 0 ? 71 : 30));
        drawTextAt(fitText(rows[static_cast<size_t>(first + k)], 15, c.width - 34), c.x + 18, top, 15, textColor);
    }
}

}  // namespace

std::string hubTabName(int32_t tab) {
    switch (tab) {
        case 0: return "Players";
        case 1: return "World Map";
        case 2: return "Chat";
        case 3: return "Friends";
        case 4: return "Achievements";
        case 5: return "Leaderboard";
        default: return "Online";
    }
}

Rectangle onlineHubRect(int width, int height) {
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    const float w = nonNegative(std::min(std::max(0.78f * W, 760.0f), W - 42));
    const float h = nonNegative(std::min(std::max(0.76f * H, 600.0f), H - 64));
    return {(W - w) / 2, 32, w, h};
}

std::vector<UiRow> onlineHubTabLayout(int width, int height) {
    const Rectangle p = onlineHubRect(width, height);
    const float tw = nonNegative(p.width - 44) / kHubTabCount;
    std::vector<UiRow> tabs;
    for (int i = 0; i < kHubTabCount; ++i) {
        tabs.push_back({p.x + 22 + static_cast<float>(i) * tw, p.y + kTabTop, nonNegative(tw - 6), 34, i});
    }
    return tabs;
}

HubOverlayLayout hubOverlayLayout(int width, int height) {
    HubOverlayLayout l;
    l.panel = onlineHubRect(width, height);
    const Rectangle p = l.panel;
    const float innerWidth = nonNegative(p.width - 44);
    l.closeBox = {p.x + p.width - 76, p.y + 14, 54, 34};
    l.tabs = onlineHubTabLayout(width, height);
    l.bottomLine = {p.x + 22, p.y + p.height - kBottomLineFromBottom, innerWidth, 34};
    l.hint = {p.x + 22, l.bottomLine.y - 10 - kHintHeight, innerWidth, kHintHeight};
    // The content area gives up the hint's room, so the hint covers no row.
    l.content = {p.x + 22, p.y + kContentTop, innerWidth, nonNegative(l.hint.y - kHintGap - (p.y + kContentTop))};
    l.showHint = l.content.height > 0;
    l.showTabs = p.height >= kTabTop + 34 + 8;
    l.showBottomLine = l.bottomLine.y >= p.y + kContentTop;
    // Each row's band reaches 4 px above its text and 19 below; every band stays inside the area.
    l.visibleRows = l.content.height >= 12 + kHubRowPitch
                        ? static_cast<int>(std::floor((l.content.height - 12) / kHubRowPitch))
                        : 0;
    return l;
}

int hubFirstVisibleRow(int rowCount, int visibleRows, int32_t scroll) {
    return std::min(std::max(rowCount - visibleRows, 0), std::max(scroll, 0));
}

std::string hubChatLineText(const std::string& chatInput, float maxWidth) {
    constexpr int kSize = 15;
    if (!(maxWidth > 0)) return "";
    const int limit = static_cast<int>(std::min(maxWidth, 1.0e9f));
    if (MeasureText(chatInput.c_str(), kSize) <= limit) return chatInput;
    // The line holds printable ASCII only, so any byte is a character boundary.
    for (size_t cut = 1; cut < chatInput.size(); ++cut) {
        const std::string candidate = "..." + chatInput.substr(cut);
        if (MeasureText(candidate.c_str(), kSize) <= limit) return candidate;
    }
    return fitText("...", kSize, maxWidth);
}

const std::vector<std::string>& hubTabRows(const OnlineHubState& hub) {
    switch (static_cast<HubTab>(hub.tab)) {
        case HubTab::Chat: return hub.chat;
        case HubTab::Leaderboard: return hub.leaderboard;
        case HubTab::Friends: return hub.friends;
        case HubTab::Achievements: return hub.achievements;
        default: return hub.users;
    }
}

std::string hubProfileLine(const OnlineAccount& account) {
    return account.loggedIn ? accountSummaryLine(account) : "Login required for friends and chat";
}

void drawOnlineHub(const Settings& settings, const OnlineAccount& account, const OnlineHubState& hub) {
    if (!hub.open) return;
    const int W = GetScreenWidth();
    const int H = GetScreenHeight();
    const UiPalette palette = uiPalette(settings);
    const HubOverlayLayout layout = hubOverlayLayout(W, H);
    const Rectangle p = layout.panel;

    DrawRectangle(0, 0, W, H, Color{0, 0, 0, 91});
    drawBox(p, withAlpha255(palette.panel, 249), withAlpha255(palette.accentAlt, 147));
    drawTextAt(fitText("Kestrove Online", 28, p.width - 44 - 76), p.x + 22, p.y + 16, 28, palette.text);
    drawTextAt(fitText(hubProfileLine(account), 15, p.width - 24 - 146 - 12), p.x + 24, p.y + 52, 15,
               account.loggedIn ? palette.accentAlt : palette.textDim);
    drawTextAt(fitText(std::to_string(hub.players.size()) + " online", 15, 146 - 22), p.x + p.width - 146, p.y + 52,
               15, palette.accent);

    drawBox(layout.closeBox, withAlpha255(palette.panelRaised, 178), withAlpha255(palette.text, 45));
    drawCentredLabel("F9", layout.closeBox.x + 27, p.y + 23, 16, palette.textDim);

    for (const UiRow& tab : layout.tabs) {
        if (!layout.showTabs) break;
        const bool current = hub.tab == tab.index;
        drawBox(rowRect(tab), withAlpha255(palette.panelRaised, current ? 249 : 122),
                current ? palette.accent : withAlpha255(palette.text, 35));
        drawCentredLabel(fitText(hubTabName(tab.index), 14, tab.width - 12), tab.x + tab.width / 2, p.y + 96, 14,
                         current ? palette.text : palette.textDim);
    }

    if (hub.tab == static_cast<int32_t>(HubTab::WorldMap)) {
        if (layout.content.width > 0 && layout.content.height > 0) {
            drawWorldMap(palette, layout.content, hub.players);
        }
    } else {
        drawListTab(palette, layout, hub);
    }

    if (layout.showHint) {
        const Rectangle h = layout.hint;
        drawBox(h, withAlpha255(palette.panelRaised, 122), withAlpha255(palette.accentAlt, 45));
        drawTextAt(fitText(kHintSpeaker, 15, h.width - 24), h.x + 12, h.y + 8, 15, palette.accentAlt);
        drawTextAt(fitText(kHintText, 15, h.width - 86 - 12), h.x + 86, h.y + 8, 15, palette.textDim);
    }

    if (!layout.showBottomLine) return;
    if (hub.tab == static_cast<int32_t>(HubTab::Chat) || hub.chatFocused) {
        drawBox(layout.bottomLine, withAlpha255(palette.panelRaised, hub.chatFocused ? 249 : 158),
                hub.chatFocused ? palette.accentAlt : withAlpha255(palette.text, 51));
        const float textWidth = p.width - 66;
        if (hub.chatInput.empty()) {
            drawTextAt(fitText("Enter to chat...", 15, textWidth), p.x + 34, p.y + p.height - 43, 15, palette.textDim);
        } else {
            drawTextAt(hubChatLineText(hub.chatInput, textWidth), p.x + 34, p.y + p.height - 43, 15, palette.text);
        }
    } else {
        drawTextAt(fitText(hub.statusText, 15, p.width - 44), p.x + 24, p.y + p.height - 44, 15, palette.textDim);
    }
}

}  // namespace kestrove

/*
 * Places, hit-tests and draws the account button with its drop-down of four entries and a
 * scrolling list of lines. The hit test takes its rows from socialDropdownLayout, while the
 * drawing places its entries and lines with its own offsets from the box, so a change to one set
 * of numbers needs the same change in the other. Both pass the scroll through clampSocialScroll,
 * which makes the line under the pointer the line that is reported. Opening, scrolling and acting
 * on a hit are left to the caller.
 */
#include "ui/social_panel.h"

#include <algorithm>

#include "online/online_list_rows.h"
#include "ui/color_alpha.h"

namespace kestrove {

namespace {

// Lines the 344 px drop-down up with the button's right edge: at 1280 px it starts at 892 and the
// button at 950, and both end at 1236. Below 388 px it stays at the window's left edge.
float dropdownX(float width) { return std::max(std::max(width - 330, 44.0f) - 58, 0.0f); }

bool holds(const SocialDropdownRow& row, Vector2 p) {
    return CheckCollisionPointRec(p, {row.x, row.y, row.width, row.height});
}

}  // namespace

Rectangle socialButtonRect(float width) { return {std::max(width - 286 - 44, 44.0f), 24, 286, 58}; }

// The height grows by 25 px per shown line on top of 228 px, which holds the entries, the title
// and the space for the wheel hint.
Rectangle socialDropdownRect(float width, int lineCount) {
    const int shown = std::clamp(lineCount, 0, kSocialVisibleLines);
    return {dropdownX(width), 94, 344, std::max(228.0f + 25.0f * static_cast<float>(shown), 196.0f)};
}

// The last allowed start leaves a full page: with three lines more than fit, a scroll of 10
// becomes 3. When everything fits, the result is 0.
int clampSocialScroll(int scroll, int lineCount) {
    return std::clamp(scroll, 0, std::max(lineCount - kSocialVisibleLines, 0));
}

// Entries cover y 104 to 256 and lines start at 296; the title is drawn in the gap, which belongs
// to no row. Entries carry userIndex -1, lines their index in the full list with the scroll
// included.
std::vector<SocialDropdownRow> socialDropdownLayout(float width, bool open, int lineCount, int scroll) {
    std::vector<SocialDropdownRow> rows;
    if (!open) return rows;
    const float x = dropdownX(width);
    for (int i = 0; i < 4; ++i) rows.push_back({x, 104 + 38 * static_cast<float>(i), 344, 38, i, -1});
    const int start = clampSocialScroll(scroll, lineCount);
    const int shown = std::min(std::max(lineCount, 0), kSocialVisibleLines);
    for (int j = 0; j < shown; ++j) rows.push_back({x, 296 + 25 * static_cast<float>(j), 344, 25, 0, start + j});
    return rows;
}

// The button is tested first and answers whether or not the panel is open. The box comes last
// because it surrounds the rows: tested earlier, it would claim their clicks, while here it
// catches only the title and the padding.
SocialHit socialPanelHitTest(float width, bool open, int lineCount, int scroll, Vector2 point) {
    if (CheckCollisionPointRec(point, socialButtonRect(width))) return {SocialClick::ToggleButton, -1};
    if (!open) return {};
    for (const SocialDropdownRow& row : socialDropdownLayout(width, open, lineCount, scroll)) {
        if (!holds(row, point)) continue;
        // Has to precede the switch: lines have kind 0 as well and would otherwise be reported as
        // Account.
        if (row.userIndex >= 0) return {SocialClick::Line, row.userIndex};
        switch (row.kind) {
            case 0: return {SocialClick::Account, -1};
            case 1: return {SocialClick::OnlinePlayers, -1};
            case 2: return {SocialClick::Friends, -1};
            default: return {SocialClick::Rankings, -1};
        }
    }
    if (CheckCollisionPointRec(point, socialDropdownRect(width, lineCount))) return {SocialClick::InsidePanel, -1};
    return {};
}

void drawAccountSocialPanel(const Settings& settings, const OnlineAccount& account, const Texture2D* avatar,
                            const SocialPanelState& panel, std::vector<UiRow>* rows) {
    const UiPalette p = uiPalette(settings);
    const float W = static_cast<float>(GetScreenWidth());
    const Rectangle button = socialButtonRect(W);
    const float bx = button.x;
    drawPanel(button, withAlpha255(p.panel, 244), account.loggedIn ? withAlpha255(p.accentAlt, 191) : withAlpha255(p.text, 71));
    float textX = bx + 18;
    if (account.loggedIn) {
        drawAvatarBox(p, {bx + 12, 34, 38, 38}, avatar, account.username, p.accentAlt);
        textX = bx + 58;
    }
    // Ends the text 6 px before the arrow at bx + 256: 192 px beside the avatar, 232 px without
    // it.
    const float textWidth = std::max(bx + 250 - textX, 44.0f);
    if (account.loggedIn) {
        drawTextAt(fitText(account.username, 20, textWidth), textX, 35, 20, p.accentAlt);
        const std::string figures = "Lv " + std::to_string(account.level) + " / Skill " + decimalText(account.rating) +
                                    " / Elo " + std::to_string(account.elo);
        const int size = fitFontSize(figures, 15, static_cast<int>(textWidth));
        drawTextAt(fitText(figures, size, textWidth), textX, 58, static_cast<float>(size), p.textDim);
    } else {
        drawTextAt("Login", textX, 35, 20, p.text);
        drawTextAt(fitText("Account / social", 15, textWidth), textX, 58, 15, p.textDim);
    }
    drawTextAt(panel.open ? "^" : "v", bx + 256, 44, 18, p.text);
    // A closed panel adds nothing to rows.
    if (!panel.open) return;

    const int count = static_cast<int>(panel.lines.size());
    const Rectangle box = socialDropdownRect(W, count);
    drawPanel(box, withAlpha255(p.panel, 249), withAlpha255(p.accentAlt, 107));
    const char* entries[4] = {account.loggedIn ? "Account Settings" : "Login", "Online Players", "Friends", "Rankings"};
    for (int i = 0; i < 4; ++i) {
        // With the box at y 94, the first entry is drawn from 108 to 139, inside its 104 to 142
        // click row.
        const Rectangle entry{box.x + 12, box.y + 14 + 38 * static_cast<float>(i), box.width - 24, 31};
        drawPanel(entry, withAlpha255(p.panelRaised, 147), withAlpha255(p.text, 35));
        drawTextAt(fitText(entries[i], 16, box.width - 48), box.x + 24, entry.y + 7, 16, p.text);
        // Appends only the four entries, with indices 0 to 3 and their drawn size; the list is not
        // cleared first, and lines are not added.
        if (rows) rows->push_back({entry.x, entry.y, entry.width, entry.height, i});
    }
    drawTextAt(fitText(panel.title.empty() ? std::string("Social") : panel.title, 16, box.width - 36), box.x + 18,
               box.y + 180, 16, p.accentAlt);
    // The clamped value serves this drawing alone; panel.scroll keeps what the caller stored.
    const int first = clampSocialScroll(panel.scroll, count);
    for (int j = 0; j < kSocialVisibleLines && first + j < count; ++j) {
        drawTextAt(fitText(panel.lines[static_cast<size_t>(first + j)], 15, box.width - 36), box.x + 18,
                   box.y + 208 + 25 * static_cast<float>(j), 15, p.textDim);
    }
    if (count > kSocialVisibleLines) {
        drawTextAt("Mouse wheel for more", box.x + 18, box.y + box.height - 22, 13, withAlpha255(p.textDim, 183));
    }
}

}  // namespace kestrove

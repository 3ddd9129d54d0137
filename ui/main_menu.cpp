/*
 * Lays out and draws the main menu: the item list at the left, the setup panel at the right and
 * the account panel last. mainMenuScreenLayout holds the sizes that both mainMenuLayout and the
 * drawing use, so rows computed without drawing follow the same positions. A chosen row's index
 * leads to its label and its action alike. The setup panel drops content from the bottom up as the
 * window gets shorter.
 */
#include "ui/main_menu.h"

#include <algorithm>
#include <cmath>

#include "core/option_names.h"
#include "online/online_services.h"
#include "ui/color_alpha.h"
#include "ui/key_layout_panel.h"

namespace kestrove {

namespace {

constexpr float kListTop = 156;
constexpr float kMinSetupWidth = 320;

}  // namespace

std::string mainMenuItemLabel(int index) {
    static const char* const labels[kMainMenuItemCount] = {
        "Singleplayer Dance", "Bot Battle", "Multiplayer", "Tutorial", "Song Collections", "Assets", "Settings", "Quit"};
    if (index < 0 || index >= kMainMenuItemCount) return {};
    return labels[index];
}

// The index is cast straight to the action, so the enumerators must keep the order of the labels
// above.
MainMenuAction mainMenuItemAction(int index) {
    if (index < 0 || index >= kMainMenuItemCount) return MainMenuAction::None;
    return static_cast<MainMenuAction>(index);
}

MainMenuLayout mainMenuScreenLayout(float width, float height) {
    MainMenuLayout layout;
    // Eight rows end 12 px above the 72-px footer.
    const float room = height - 72 - 12 - kListTop;
    // A 720 px window has 480 px of room and a step of 60. Below 576 px the minimum of 42 wins and
    // the list runs past the footer margin.
    layout.rowStep = std::clamp(std::floor(room / kMainMenuItemCount), 42.0f, 70.0f);
    layout.rowHeight = layout.rowStep - 12;
    float listWidth = std::min(width - 88, 600.0f);
    // The list gives up width before the panel does: at 1000 px it shrinks from 600 to 514 so the
    // panel keeps 320. At 700 px the list stops at 240 and the panel gets 294.
    if (width - 64 - listWidth - 102 < kMinSetupWidth) {
        listWidth = std::max(width - 64 - 102 - kMinSetupWidth, std::min(width - 88, 240.0f));
    }
    layout.listWidth = std::max(listWidth, 0.0f);
    // 102 is the list's left margin of 64 plus a 38 px gap.
    const float px = layout.listWidth + 102;
    const float pw = std::max(width - 64 - px, 0.0f);
    layout.setupPanel = {px, kListTop, pw, std::clamp(height - 72 - 12 - kListTop, 0.0f, 480.0f)};
    return layout;
}

std::vector<UiRow> mainMenuLayout(float width, float height) {
    const MainMenuLayout layout = mainMenuScreenLayout(width, height);
    std::vector<UiRow> rows;
    for (int i = 0; i < kMainMenuItemCount; ++i) {
        // The height is the full step, including the 12 px gap, so neighbouring rows touch.
        rows.push_back({64, kListTop + layout.rowStep * static_cast<float>(i), layout.listWidth, layout.rowStep, i});
    }
    return rows;
}

void drawMainMenuScreen(const MainMenuView& v, std::vector<UiRow>* rows) {
    const UiPalette p = uiPalette(v.settings);
    const float W = static_cast<float>(GetScreenWidth());
    const float H = static_cast<float>(GetScreenHeight());
    const MainMenuLayout layout = mainMenuScreenLayout(W, H);
    drawBackdrop(v.settings, "4-key chart combat", v.statusLine);

    std::vector<std::string> labels;
    for (int i = 0; i < kMainMenuItemCount; ++i) labels.push_back(mainMenuItemLabel(i));
    std::vector<UiRow> drawn = drawMenuList(v.settings, labels, v.selectedItem, 64, kListTop, layout.listWidth,
                                            layout.rowHeight);
    // rows may be null when the caller has no use for them.
    if (rows) *rows = std::move(drawn);

    const Rectangle panel = layout.setupPanel;
    // Under 200 px there is no room for the label and value columns, so the whole panel is left
    // out.
    if (panel.width >= 200 && panel.height > 0) {
        const float px = panel.x;
        const float bottom = panel.y + panel.height - 8;
        drawPanel(panel, withAlpha255(p.panel, 242), withAlpha255(p.text, 63));
        DrawTextEx(GetFontDefault(), "Current Setup", {px + 24, 178}, 24, 1, p.text);
        const std::string profile =
            v.profile ? v.profile->displayName + " / " + std::to_string(v.profile->totalPlays) + " plays" : std::string();
        struct Line {
            float y;
            const char* label;
            std::string value;
            Color color;
        };
        // These are window positions, not offsets from the panel, so changing kListTop means
        // moving them too. They must stay in ascending order for the early break below.
        const Line lines[] = {
            {232, "Theme", themeName(v.settings.theme), p.accent},
            {268, "Speed", scrollSpeedLabel(v.settings) + " " + scrollDirectionName(v.settings.scrollDirection),
             p.accentAlt},
            {304, "Notes", noteShapeName(v.settings.noteShape) + " / " + lanePaletteName(v.settings.lanePalette), p.text},
            {340, "Imported Maps", std::to_string(v.chartCount), p.text},
            {376, "Asset Packs", std::to_string(v.assetPackCount), p.text},
            {412, "Local Profile", profile, p.accentAlt},
            {442, "Version", std::string(kClientVersion), p.accent},
        };
        const float valueWidth = std::max(panel.width - 220, 40.0f);
        for (const Line& line : lines) {
            // In a 500 px window bottom is 408: Asset Packs ends at 394 and is drawn, Local
            // Profile would end at 430 and stops the loop.
            if (line.y + 18 > bottom) break;
            drawTextAt(line.label, px + 24, line.y, 16, p.textDim);
            drawTextAt(fitText(line.value, 18, valueWidth), px + 190, line.y, 18, line.color);
        }
        // The key panel and the drop hint only where the panel has room for them.
        if (474 + 130 <= bottom) drawKeyLayoutPanel(v.settings, {px + 24, 474, panel.width - 48, 130}, p);
        // Needs a window of at least 714 px, while the key panel needs 696, so a 700 px window
        // shows the keys without this line.
        if (606 + 16 <= bottom) {
            drawTextAt(fitText("Drop charts, song folders, or asset packs anywhere to import.", 16, panel.width - 48),
                       px + 24, 606, 16, p.textDim);
        }
    }
    drawAccountSocialPanel(v.settings, v.account, v.avatar, v.social);
}

}  // namespace kestrove

// The main menu: the eight items on the left, the "Current Setup" panel with
// the active options, library counts, profile, version and key layout, and
// the account button with its social dropdown at the top right.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/profile_store.h"
#include "core/settings.h"
#include "online/online_account.h"
#include "platform/rl/raylib.h"
#include "ui/social_panel.h"
#include "ui/ui_kit.h"

namespace kestrove {

inline constexpr int kMainMenuItemCount = 8;

// "Singleplayer Dance", "Bot Battle", "Multiplayer", "Tutorial", "Song
// Collections", "Assets", "Settings", "Quit"; empty for any other index.
std::string mainMenuItemLabel(int index);

// What choosing an item does.
enum class MainMenuAction : int32_t {
    None = -1,
    PlaySingle = 0,   // song select in Singleplayer
    PlayBotBattle,    // song select in BotBattle
    Multiplayer,
    Tutorial,
    SongCollections,
    Assets,
    Settings,
    Quit,
};
MainMenuAction mainMenuItemAction(int index);

// Rows every 70 px from y 156 (58 drawn, the gap below counts as the row),
// closer together in a window too low for eight of them above the footer.
// The list is up to 600 px wide, narrower when the setup panel would get
// under 320 px; the panel's width never goes below 0.
struct MainMenuLayout {
    float listWidth = 0;
    float rowStep = 70;
    float rowHeight = 58;  // drawn height; the hit rows are rowStep tall
    Rectangle setupPanel{};
};
MainMenuLayout mainMenuScreenLayout(float width, float height);
// The eight hit rows (index = item).
std::vector<UiRow> mainMenuLayout(float width, float height);

struct MainMenuView {
    const Settings& settings;
    int chartCount = 0;
    int assetPackCount = 0;
    const Profile* profile = nullptr;  // the active local profile
    const OnlineAccount& account;
    const Texture2D* avatar = nullptr;  // the account's avatar, when loaded
    const SocialPanelState& social;
    int selectedItem = 0;
    std::string_view statusLine{};
};

void drawMainMenuScreen(const MainMenuView& view, std::vector<UiRow>* rows = nullptr);

}  // namespace kestrove

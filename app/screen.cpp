/*
 * Answers questions about a screen or match from the arguments alone, so the functions can be
 * called in any order.
 */
#include "app/screen.h"

namespace kestrove {

bool isPlayScreen(Screen screen) { return screen == Screen::Gameplay || screen == Screen::Pause; }

bool isSongSelectScreen(Screen screen) { return screen == Screen::SongSelect; }

// The mode alone is not enough: the two flags also rule out a match that carries the singleplayer
// mode while a LAN or online match is active.
bool canPause(MatchMode mode, bool lanMatchActive, bool onlineMatchActive) {
    return mode == MatchMode::Singleplayer && !lanMatchActive && !onlineMatchActive;
}

std::string screenTitle(Screen screen) {
    // There is no default, so a compiler can warn when a new screen lacks a title. A number
    // outside the enum, such as 16, falls through to "Unknown".
    switch (screen) {
        case Screen::FirstRunSetup: return "First Setup";
        case Screen::MainMenu: return "Main Menu";
        case Screen::SongCollections: return "Song Collections";
        case Screen::Assets: return "Assets";
        case Screen::MultiplayerMenu: return "Multiplayer";
        case Screen::OnlineLobby: return "Online Lobby";
        case Screen::SongSelect: return "Song Select";
        case Screen::Account: return "Account";
        case Screen::SettingsMenu: return "Settings";
        case Screen::HudLayoutEditor: return "HUD Layout Editor";
        case Screen::KeybindEditor: return "Keybinds";
        case Screen::LanJoin: return "LAN Join";
        case Screen::Tutorial: return "Tutorial";
        case Screen::Gameplay: return "Gameplay";
        case Screen::Pause: return "Pause";
        case Screen::Results: return "Results";
    }
    return "Unknown";
}

}  // namespace kestrove

// The screens of the game as one state machine, and the predicates the frame
// loop and the gameplay flow ask about the current one.
#pragma once

#include <cstdint>
#include <string>

#include "engine/match_types.h"

namespace kestrove {

enum class Screen : int32_t {
    FirstRunSetup = 0,
    MainMenu = 1,
    SongCollections = 2,
    Assets = 3,
    MultiplayerMenu = 4,
    OnlineLobby = 5,
    SongSelect = 6,
    Account = 7,
    SettingsMenu = 8,
    HudLayoutEditor = 9,
    KeybindEditor = 10,
    LanJoin = 11,
    Tutorial = 12,
    Gameplay = 13,
    Pause = 14,
    Results = 15,
};

inline constexpr int kScreenCount = 16;

// Gameplay and Pause: the screens on which the song music belongs to the match.
bool isPlayScreen(Screen screen);
bool isSongSelectScreen(Screen screen);
// Only a solo play that is neither a LAN nor an online match can pause.
bool canPause(MatchMode mode, bool lanMatchActive, bool onlineMatchActive);

// "Settings", "Song Collections", ...: the name a player knows the screen by.
std::string screenTitle(Screen screen);

}  // namespace kestrove

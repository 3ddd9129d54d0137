// Everything the program owns for the whole run: the stores, the match, the
// audio, the network and presence clients, the job list and the shell's own
// variables. The entry function keeps one AppState as a local and lends its
// members by reference; nothing here is ever moved while the loop runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/audio_manager.h"
#include "app/collection_tasks.h"
#include "app/dropped_charts.h"
#include "app/first_run_scan.h"
#include "app/play_record.h"
#include "app/rich_presence.h"
#include "app/screen.h"
#include "app/settings_screens_state.h"
#include "content/asset_catalog.h"
#include "content/chart_library.h"
#include "content/profile_store.h"
#include "content/replay_store.h"
#include "core/settings.h"
#include "engine/match.h"
#include "lan/lan_chart_gate.h"
#include "lan/lan_connection.h"
#include "online/avatars.h"
#include "online/online_account.h"
#include "online/online_hub.h"
#include "online/online_jobs.h"
#include "online/online_lobby.h"
#include "online/online_services.h"
#include "online/update_check.h"
#include "presence/presence_client.h"
#include "online/social_dropdown.h"
#include "ui/performance_overlay.h"
#include "ui/song_list.h"
#include "ui/ui_kit.h"

namespace kestrove {

inline constexpr const char* kFirstStatusLine = "Drop Etterna/StepMania or 4K osu!mania maps to import.";
inline constexpr const char* kPresenceApplicationId = "1325210000000000000";

// Song-select state of the shell, kept for the whole run and never saved.
struct SongSelectState {
    int32_t selectedSongRow = 0;
    int32_t selectedDifficulty = 0;
    int32_t songSortMode = 0;
    std::string songSearchQuery;
    bool songSearchFocused = false;
    bool quickModsFocused = false;
    int32_t quickModRow = 0;
    std::string previewChartId;
};

struct AppState {
    std::filesystem::path dataDir;
    std::filesystem::path settingsPath;
    Settings settings;
    bool settingsLoaded = false;
    ProfileStore profiles;
    ChartLibrary library;
    AssetCatalog assets;
    ReplayStore replays;
    Match match;
    FrameStats frameStats;
    AudioManager audio;
    LanConnection lan;
    OnlineAccount account;
    std::string clientHash;
    std::string deviceId;
    PresenceClient presence{kPresenceApplicationId};
    RichPresenceState richPresence;
    OnlineHubState hub;
    OnlineServices services;  // backend and download addresses with the device identity
    SongLeaderboardState songLeaderboard;
    SongSelectCache songSelectCache;
    std::vector<std::filesystem::path> libraryFolders;

    std::string statusLine = kFirstStatusLine;
    Screen screen = Screen::FirstRunSetup;
    // The play in progress or on its results screen; none on the menus.
    std::optional<Play> play;
    LanChartGate lanChartGate;  // how soon a peer's next chart may start a play
    float presenceTimer = 0;
    int jobCounter = 0;
    UpdateState update;  // what the version check found
    bool overlayBusy = false;
    TextureSlot songSelectBackground;

    MatchMode playMode = MatchMode::Singleplayer;
    bool songSelectReopened = false;
    SongSelectState songSelect;
    int mainMenuItem = 0;
    SocialPanelState social;  // the main menu's account button and dropdown
    int firstRunRow = 0;
    // Versus screens: the online lobby with its avatars, the multiplayer
    // menu's row, the LAN join form's host text and the account form.
    OnlineLobbyState onlineLobby;
    AvatarTextures avatars;
    int multiplayerRow = 0;
    std::string lanJoinHost;
    int accountRow = 0;
    std::string accountPassword;  // memory only
    std::string avatarPath;
    LibraryScanJob libraryScan;  // first setup's background scan of song folders
    DroppedChartImports droppedCharts;  // charts dropped on the window, imported in the background
    SettingsScreensState settingsScreens;
    CollectionsState collections;  // the song collections screen and its downloads
    // Set by the main menu's Quit: the frame loop ends after drawing this frame.
    bool quitRequested = false;
    // Tests fix the frame's duration; the game reads the window's frame time.
    std::optional<float> fixedFrameSeconds;

    // The job list is last so it is destroyed first: its running jobs are
    // waited for while everything their work copied from is still alive.
    OnlineJobList jobs;

    AppState() = default;
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;
};

// The duration of the frame that just ended: the fixed one when set.
float frameSeconds(const AppState& app);

// The kind the play in progress (or on its results) began with; Solo
// without a play.
PlayKind currentPlayKind(const AppState& app);

// Marks both halves of the song-list cache stale after any library change.
void markSongListStale(AppState& app);

}  // namespace kestrove

// The song select screen: the selected chart's details, quick mods,
// difficulties, leaderboards and replay on the left, the song list on the
// right, key hints and the status line in the footer. Draws only; the
// positions come from ui/song_select_layout.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "content/chart_library.h"
#include "content/replay_store.h"
#include "core/settings.h"
#include "engine/match_types.h"
#include "lan/lan_status.h"
#include "ui/song_list.h"
#include "ui/ui_kit.h"

namespace kestrove {

// The LAN link as the screen shows it (the shell asks the connection).
struct SongSelectLanLine {
    LanRole role = LanRole::None;
    bool connected = false;
    LanStatus status = LanStatus::Idle;
    std::string statusText;
};

// Everything one frame of the screen shows; the screen only reads it.
struct SongSelectView {
    const Settings& settings;
    const ChartLibrary& library;
    const ReplayStore& replays;
    const std::vector<int32_t>& songList;  // from filteredSongList
    const SongSelectCache& cache;
    int selectedRow = 0;
    int selectedDifficulty = 0;
    MatchMode playMode = MatchMode::Singleplayer;
    std::string_view statusLine{};
    std::string_view searchQuery{};
    bool searchFocused = false;
    int32_t sortMode = 0;
    int quickModRow = 0;
    bool quickModsFocused = false;
    const Texture2D* background = nullptr;  // the selected chart's banner or background, when loaded
    SongSelectLanLine lan{};
    const std::vector<std::string>* onlineLeaderboardLines = nullptr;
};

// "Song Select - Bot Battle", with "LAN Host - " or "LAN Client - " in front while linked.
std::string songSelectTitle(MatchMode playMode, LanRole role);

// Draws the whole screen inside the current frame. When `rows` is given it
// receives one row per drawn tile (tile rectangle, song row).
void drawSongSelectScreen(const SongSelectView& view, std::vector<UiRow>* rows = nullptr);

}  // namespace kestrove

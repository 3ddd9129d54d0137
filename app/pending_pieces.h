// Stand-ins for pieces other branches are building at the same time, with the
// names and shapes those pieces will have. Each goes when its piece lands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "content/replay_file.h"
#include "engine/chart.h"
#include "engine/match_types.h"

namespace kestrove {

struct AudioManager;
struct ChartLibrary;
struct LanConnection;
struct Match;
struct ReplayStore;
struct Settings;
struct SongRecord;

// Performance overlay's frame-time ring.
struct FrameStats {
    std::array<float, 1000> frameMs{};
    int next = 0;
    int count = 0;
};
void recordFrameStats(FrameStats& stats, float frameSeconds);
// 180 unless the monitor runs above 120 Hz, then its own rate.
int frameCapForRefreshRate(int refreshRate);

// The signed-in account.
struct OnlineAccount {
    bool loggedIn = false;
    std::string username;
    std::string token;
};

// The online overlay's state.
struct OnlineHubState {
    bool open = false;
    bool chatFocused = false;
    int32_t scroll = 0;
    float refreshTimer = 0;
};

// Play start and lane input.
using LaneInputCallback = std::function<void(Direction, NoteKind, double)>;
void startPlay(Match& match, AudioManager& audio, const Settings& settings, Chart chart, MatchMode mode,
               int localSide);
bool playSelectedChart(Match& match, AudioManager& audio, const Settings& settings, const ChartLibrary& library,
                       const SongRecord& entry, MatchMode mode, std::string& status);
bool startReplayPlayback(Match& match, AudioManager& audio, const Settings& settings, const ChartLibrary& library,
                         const SongRecord& entry, const Replay& replay, std::string& status);
void pollLocalLaneKeys(Match& match, AudioManager& audio, const Settings& settings, int side, ReplayStore* replays);
void pollLaneKeys(Match& match, AudioManager& audio, const Settings& settings, LanConnection& lan, int side,
                  ReplayStore* replays);
void feedReplayInputs(Match& match, AudioManager& audio, const std::vector<ReplayInput>& inputs, size_t& nextIndex,
                      double songTime);
void feedHeldLanes(Match& match, const Settings& settings, int side);
void feedAllLanesHeld(Match& match, int side);

}  // namespace kestrove

#include "app/pending_pieces.h"

#include <algorithm>

#include "app/audio_manager.h"
#include "app/lane_input.h"
#include "content/chart_library.h"
#include "content/replay_store.h"
#include "core/settings.h"
#include "engine/match.h"
#include "lan/lan_connection.h"

namespace kestrove {

void recordFrameStats(FrameStats& stats, float frameSeconds) {
    stats.frameMs[static_cast<size_t>(stats.next)] = std::clamp(frameSeconds * 1000.0f, 0.0f, 250.0f);
    stats.next = (stats.next + 1) % 1000;
    stats.count = std::min(stats.count + 1, 1000);
}

int frameCapForRefreshRate(int refreshRate) { return refreshRate > 120 ? refreshRate : 180; }

void startPlay(Match& match, AudioManager& audio, const Settings& settings, Chart chart, MatchMode mode,
               int localSide) {
    chart.applyModifiers(settings);
    match.setMode(mode);
    match.setScrollSpeed(settings.effectiveScrollSpeed());
    match.setAutoplay(settings.autoplay && mode != MatchMode::LocalMultiplayer);
    match.setNoFail(settings.noFail);
    match.setLocalSide(localSide);
    match.setBattleJunkEnabled(settings.battleJunkEnabled);
    match.loadChart(chart);
    match.setBotSkill(settings.botSkill);
    match.setBotPersonality(static_cast<BotPersonality>(settings.botPersonality));
    audio.setPitch(settings.playbackRate);
    audio.loadSongMusic(match);
    audio.resetMusic();
    audio.playStart();
}

namespace {

void missBeep(AudioManager& audio) {
    HitResult miss;
    miss.judgement = Judgement::Miss;
    audio.playJudgement(miss);
}

}  // namespace

bool playSelectedChart(Match& match, AudioManager& audio, const Settings& settings, const ChartLibrary& library,
                       const SongRecord& entry, MatchMode mode, std::string& status) {
    std::string error;
    std::optional<Chart> chart = library.loadChartForEntry(entry, &error);
    if (!chart) {
        status = error.empty() ? "Could not load selected chart." : error;
        missBeep(audio);
        return false;
    }
    startPlay(match, audio, settings, std::move(*chart), mode, 0);
    status = "Playing " + entry.title;
    return true;
}

bool startReplayPlayback(Match& match, AudioManager& audio, const Settings& settings, const ChartLibrary& library,
                         const SongRecord& entry, const Replay& replay, std::string& status) {
    std::string error;
    std::optional<Chart> chart = library.loadChartForEntry(entry, &error);
    if (!chart) {
        status = error.empty() ? "Could not load selected chart for replay." : error;
        missBeep(audio);
        return false;
    }
    startPlay(match, audio, settings, std::move(*chart), MatchMode::Singleplayer, 0);
    status = "Replaying " + entry.title + " - " + replay.timestamp;
    return true;
}

void pollLocalLaneKeys(Match& match, AudioManager& audio, const Settings& settings, int side, ReplayStore* replays) {
    for (int lane = 0; lane < 4; ++lane) {
        const std::optional<NoteKind> kind = laneKeyPress(match, settings, side, lane, match.clock);
        if (!kind) continue;
        audio.playJudgement(match.press(side, lane, *kind, match.clock));
        if (replays) replays->recordInput(side, static_cast<Direction>(lane), *kind, match.clock);
    }
}

void pollLaneKeys(Match& match, AudioManager& audio, const Settings& settings, LanConnection& lan, int side,
                  ReplayStore* replays) {
    for (int lane = 0; lane < 4; ++lane) {
        const std::optional<NoteKind> kind = laneKeyPress(match, settings, side, lane, match.clock);
        if (!kind) continue;
        audio.playJudgement(match.press(side, lane, *kind, match.clock));
        lan.sendInput(side != 0, static_cast<Direction>(lane), *kind, match.clock);
        if (replays) replays->recordInput(side, static_cast<Direction>(lane), *kind, match.clock);
    }
}

void feedReplayInputs(Match& match, AudioManager& audio, const std::vector<ReplayInput>& inputs, size_t& nextIndex,
                      double songTime) {
    while (nextIndex < inputs.size() && inputs[nextIndex].time <= songTime + 0.0005) {
        const ReplayInput& input = inputs[nextIndex];
        audio.playJudgement(match.press(input.player, static_cast<int>(input.direction), input.kind, input.time));
        ++nextIndex;
    }
}

void feedHeldLanes(Match& match, const Settings& settings, int side) {
    const bool two = side != 0;
    LaneFlags dance{}, attack{}, defense{};
    for (int lane = 0; lane < 4; ++lane) {
        dance[lane] = settings.actionDown(danceAction(lane));
        attack[lane] = settings.actionDown(static_cast<InputAction>((two ? 19 : 10) + lane));
        defense[lane] = settings.actionDown(static_cast<InputAction>((two ? 23 : 14) + lane));
    }
    match.updateHolds(side, dance, attack, defense);
}

void feedAllLanesHeld(Match& match, int side) {
    const LaneFlags all{true, true, true, true};
    match.updateHolds(side, all, all, all);
}

}  // namespace kestrove

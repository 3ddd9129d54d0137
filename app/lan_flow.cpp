#include "app/lan_flow.h"

#include <optional>
#include <utility>
#include <vector>

#include "app/play_start.h"
#include "content/chart_fingerprint.h"
#include "lan/lan_chart_gate.h"

namespace kestrove {

namespace {

int sideForRole(LanRole role) { return role == LanRole::Client ? 1 : 0; }

// The shell's state of a LAN play that has just started on `side`.
void enterLanPlay(AppState& app, int side, std::optional<SongRecord> entry, const std::string& chartId,
                  const std::string& chartTitle) {
    app.playMode = MatchMode::LocalMultiplayer;
    app.lanLocalSide = side;
    app.lanMatchActive = true;
    app.currentSong = std::move(entry);
    app.resultHandled = true;
    app.startedByOnlineMatch = false;
    app.replayPlaybackActive = false;
    app.playbackReplay.reset();
    app.playbackNextInput = 0;
    app.quitConfirmOpen = false;
    app.metronomeLastBeat = kNoBeat;
    app.replays.cancelRecording();
    app.replays.beginRecording(chartId, chartTitle, MatchMode::LocalMultiplayer);
    app.screen = Screen::Gameplay;
}

void handleInfo(AppState& app, const LanEvent& event) {
    app.statusLine = event.text;
    if (app.lan.role() == LanRole::Client && app.screen == Screen::LanJoin) {
        app.playMode = MatchMode::LocalMultiplayer;
        app.screen = Screen::SongSelect;
        app.songSelectReopened = true;
        app.statusLine = "Connected. Pick a LAN map or wait for the host.";
    }
}

void handleLinkLost(AppState& app, const LanEvent& event) {
    app.statusLine = event.text;
    if (app.lanMatchActive) {
        app.audio.stopMusic();
        app.match.restart();
        // The play will never end, so its recording must not be finished later.
        app.replays.cancelRecording();
        app.playMode = MatchMode::Singleplayer;
        app.screen = Screen::MultiplayerMenu;
        app.currentSong.reset();
        app.resultHandled = true;
        app.songSelectReopened = false;
        app.quitConfirmOpen = false;
        app.statusLine += " Match stopped.";
    }
    app.lanMatchActive = false;
}

void handleChart(AppState& app, LanEvent& event) {
    if (const LanChartVerdict verdict = judgeLanChart(app.lanChartGate, lanChartWelcome(app));
        verdict != LanChartVerdict::Accept) {
        app.statusLine = lanChartRefusalText(verdict);
        return;
    }
    Chart chart = std::move(event.chart);
    const std::string chartId = chartFingerprint(chart);
    std::optional<SongRecord> entry = app.library.findById(chartId);
    std::string status;
    if (entry) {
        // The player's own copy wins: its row, file and music stay as they are.
        status = "LAN map found in your library: " + entry->title;
    } else {
        ImportResult result;
        entry = app.library.importTransferredChart(chart, &result);
        markSongListStale(app);
        status = entry ? "LAN map downloaded and imported: " + entry->title : "LAN map received. " + result.message;
    }
    if (entry) {
        // The stored chart carries the stored file's paths.
        if (std::optional<Chart> loaded = app.library.loadChartForEntry(*entry)) chart = std::move(*loaded);
    }
    const int side = sideForRole(app.lan.role());
    const std::string title = entry ? entry->title : chart.title;
    startPlay(app.match, app.audio, app.settings, chart, MatchMode::LocalMultiplayer, side);
    enterLanPlay(app, side, std::move(entry), chartId, title);
    app.statusLine = std::move(status);
}

// The peer only ever plays the side this machine does not.
int remoteSide(const AppState& app) { return app.lanLocalSide == 0 ? 1 : 0; }

}  // namespace

bool lanChartWelcome(const AppState& app) {
    if (app.screen == Screen::SongSelect || app.screen == Screen::LanJoin) return true;
    return app.lanMatchActive && (app.screen == Screen::Gameplay || app.screen == Screen::Results);
}

void processLanEvents(AppState& app) {
    advanceLanChartGate(app.lanChartGate, frameSeconds(app));
    const uint64_t generation = app.lan.currentGeneration();
    std::vector<LanEvent> events = app.lan.drainEvents();
    for (LanEvent& event : events) {
        if (event.linkGeneration != generation) continue;
        switch (event.kind) {
            case LanEventKind::Info: handleInfo(app, event); break;
            case LanEventKind::Disconnected:
            case LanEventKind::Error: handleLinkLost(app, event); break;
            case LanEventKind::ChartReceived: handleChart(app, event); break;
            case LanEventKind::RemoteInput:
                if (app.lanMatchActive) {
                    app.audio.playJudgement(app.match.press(remoteSide(app), static_cast<int>(event.direction),
                                                            event.noteKind, event.songTime));
                }
                break;
            case LanEventKind::RemoteBurst:
                if (app.lanMatchActive && app.match.burst(remoteSide(app))) app.audio.playBurst();
                break;
        }
    }
}

bool shareChartOverLan(Match& match, AudioManager& audio, const Settings& settings, const ChartLibrary& library,
                       LanConnection& lan, const SongRecord& entry, std::string& statusLine) {
    if (!lan.isConnected()) {
        statusLine = "Connect to a LAN player before sharing a map.";
        audio.playJudgement(HitResult{});
        return false;
    }
    std::optional<Chart> chart = loadEntryChart(audio, library, entry, "Could not load selected chart.", statusLine);
    if (!chart) return false;
    if (!lan.sendChart(*chart)) {
        statusLine = "Could not send chart to client.";
        audio.playJudgement(HitResult{});
        return false;
    }
    startPlay(match, audio, settings, std::move(*chart), MatchMode::LocalMultiplayer, sideForRole(lan.role()));
    statusLine = "LAN map shared: " + entry.title;
    return true;
}

void startSharedLanPlay(AppState& app, const SongRecord& entry) {
    if (!shareChartOverLan(app.match, app.audio, app.settings, app.library, app.lan, entry, app.statusLine)) return;
    enterLanPlay(app, sideForRole(app.lan.role()), entry, entry.id, entry.title);
}

}  // namespace kestrove

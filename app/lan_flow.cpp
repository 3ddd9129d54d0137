/*
 * Applies the LAN link's queued events on the main thread and starts the plays the two peers
 * share. Each frame the queue is drained and events of the current link go to a handler: texts
 * reach the status line, a chart passes the gate and starts a play, and the peer's presses and
 * bursts reach the match. In the other direction, sharing sends a chart and starts the same play
 * here. Both ways start the match first and then go through enterLanPlay; handleLinkLost takes the
 * shell back out of that state.
 */
#include "app/lan_flow.h"

#include <optional>
#include <utility>
#include <vector>

#include "app/play_start.h"
#include "content/chart_fingerprint.h"
#include "lan/lan_chart_gate.h"

namespace kestrove {

namespace {

// The client gets side 1 and the host side 0, so the two machines play opposite sides. Having no
// role also gives 0.
int sideForRole(LanRole role) { return role == LanRole::Client ? 1 : 0; }

// A LAN play has just started on `side`: song select's mode follows it and
// a fresh play record with its own recording begins.
void enterLanPlay(AppState& app, int side, std::optional<SongRecord> entry, const std::string& chartId,
                  const std::string& chartTitle) {
    app.playMode = MatchMode::LocalMultiplayer;
    PlayStart start;
    start.kind = PlayKind::Lan;
    start.song = std::move(entry);
    start.localSide = side;
    // Passed along even with a library entry. A received chart that could not be imported has no
    // entry, and then these carry its id and title.
    start.unlistedChartId = chartId;
    start.unlistedChartTitle = chartTitle;
    beginPlay(app, std::move(start));
    app.screen = Screen::Gameplay;
}

void handleInfo(AppState& app, const LanEvent& event) {
    app.statusLine = event.text;
    // Only a client still on the join form is moved on; anywhere else an info event changes just
    // the status line.
    if (app.lan.role() == LanRole::Client && app.screen == Screen::LanJoin) {
        app.playMode = MatchMode::LocalMultiplayer;
        app.screen = Screen::SongSelect;
        app.songSelectReopened = true;
        app.statusLine = "Connected. Pick a LAN map or wait for the host.";
    }
}

void handleLinkLost(AppState& app, const LanEvent& event) {
    app.statusLine = event.text;
    // Outside a LAN play there is nothing to stop, so the player stays on the current screen.
    if (!lanPlayRuns(app)) return;
    // The play will never end, so its recording must not be finished later.
    endPlay(app);
    app.match.restart();
    app.playMode = MatchMode::Singleplayer;
    app.screen = Screen::MultiplayerMenu;
    app.songSelectReopened = false;
    // Appended, so the reason for the loss stays in front.
    app.statusLine += " Match stopped.";
}

void handleChart(AppState& app, LanEvent& event) {
    // The gate is asked before the chart is moved or the library touched, so a refused chart is
    // neither imported nor played.
    if (const LanChartVerdict verdict = judgeLanChart(app.lanChartGate, lanChartWelcome(app));
        verdict != LanChartVerdict::Accept) {
        app.statusLine = lanChartRefusalText(verdict);
        return;
    }
    Chart chart = std::move(event.chart);
    // Taken from the chart as received, before the stored copy can replace it below. It serves
    // both to find a library entry and to identify the play.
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
    // If the stored chart cannot be loaded, the received one is played instead.
    if (entry) {
        // The stored chart carries the stored file's paths.
        if (std::optional<Chart> loaded = app.library.loadChartForEntry(*entry)) chart = std::move(*loaded);
    }
    const int side = sideForRole(app.lan.role());
    // Read before entry is moved into enterLanPlay.
    const std::string title = entry ? entry->title : chart.title;
    startPlay(app.match, app.audio, app.settings, chart, MatchMode::LocalMultiplayer, side);
    enterLanPlay(app, side, std::move(entry), chartId, title);
    noteMissingMusic(app.match, status);
    app.statusLine = std::move(status);
}

// The peer only ever plays the side this machine does not.
int remoteSide(const AppState& app) { return app.play->localSide == 0 ? 1 : 0; }

}  // namespace

bool lanPlayRuns(const AppState& app) { return currentPlayKind(app) == PlayKind::Lan; }

bool lanChartWelcome(const AppState& app) {
    if (app.screen == Screen::SongSelect || app.screen == Screen::LanJoin) return true;
    // The kind of play is checked along with the screen: a chart arriving during a solo game on
    // the gameplay screen is not welcome.
    return lanPlayRuns(app) && (app.screen == Screen::Gameplay || app.screen == Screen::Results);
}

void processLanEvents(AppState& app) {
    // Advanced by the frame time even when no event arrived.
    advanceLanChartGate(app.lanChartGate, frameSeconds(app));
    const uint64_t generation = app.lan.currentGeneration();
    std::vector<LanEvent> events = app.lan.drainEvents();
    for (LanEvent& event : events) {
        // With the link at generation 4, an event stamped 3 is skipped, so a stopped link cannot
        // start or end a play on its successor.
        if (event.linkGeneration != generation) continue;
        switch (event.kind) {
            case LanEventKind::Info: handleInfo(app, event); break;
            case LanEventKind::Disconnected:
            case LanEventKind::Error: handleLinkLost(app, event); break;
            case LanEventKind::ChartReceived: handleChart(app, event); break;
            case LanEventKind::RemoteInput:
                // remoteSide dereferences app.play, so the running LAN play is checked first;
                // presses outside one are dropped.
                if (lanPlayRuns(app)) {
                    app.audio.playJudgement(app.match.press(remoteSide(app), static_cast<int>(event.direction),
                                                            event.noteKind, event.songTime));
                }
                break;
            case LanEventKind::RemoteBurst:
                if (lanPlayRuns(app) && app.match.burst(remoteSide(app))) app.audio.playBurst();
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
    // Sent before the local play starts, so a failed send leaves the current match as it was. The
    // chart is moved away only after this.
    if (!lan.sendChart(*chart)) {
        statusLine = "Could not send chart to client.";
        audio.playJudgement(HitResult{});
        return false;
    }
    startPlay(match, audio, settings, std::move(*chart), MatchMode::LocalMultiplayer, sideForRole(lan.role()));
    statusLine = "LAN map shared: " + entry.title;
    noteMissingMusic(match, statusLine);
    return true;
}

void stopLanLink(AppState& app) {
    // Read before stop, so the sentence chosen below does not depend on the role that stop leaves
    // behind. Without a role the status line is kept.
    const LanRole role = app.lan.role();
    app.lan.stop();
    if (role == LanRole::Host) app.statusLine = "LAN hosting stopped.";
    else if (role == LanRole::Client) app.statusLine = "LAN connection closed.";
}

void startSharedLanPlay(AppState& app, const SongRecord& entry) {
    // On failure the reason is already in the status line, and the screen and play state stay
    // unchanged.
    if (!shareChartOverLan(app.match, app.audio, app.settings, app.library, app.lan, entry, app.statusLine)) return;
    enterLanPlay(app, sideForRole(app.lan.role()), entry, entry.id, entry.title);
}

}  // namespace kestrove

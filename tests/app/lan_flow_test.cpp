// The LAN flow through the real shell, with the other machine played by a
// bare LanConnection on loopback; the shell's own link is started directly,
// as the multiplayer menu and the LAN join form leave it.
#include "app/lan_flow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_harness.h"
#include "app/lane_input.h"
#include "app/song_select_flow.h"
#include "content/chart_fingerprint.h"
#include "engine/stepmania_reader.h"
#include "test_support/lan_peer.h"

namespace kestrove::test {
namespace {

namespace fs = std::filesystem;

// One shell with two songs of its own ("Owned Song", "Second Song") and a
// peer that either hosts for the shell's client or joins the shell's host.
struct LanShell {
    AppHarness h;
    LanConnection peer;
    uint16_t port = freeLoopbackPort();

    LanShell() {
        peer.hostAddress = "127.0.0.1";
        startWithSongs(h, {"Owned Song", "Second Song"});
        h.app->lan.hostAddress = "127.0.0.1";
    }
    ~LanShell() { peer.stop(); }

    // A chart as the peer would send it, read from a file of the peer's own.
    Chart peerChart(const std::string& title) {
        const fs::path file = writeFile(h.temp.path / "peer" / title / (title + ".sm"), shortSong(title));
        std::vector<Chart> charts = loadStepManiaCharts(file);
        EXPECT_EQ(charts.size(), 1u);
        return charts.empty() ? Chart{} : charts[0];
    }

    // The shell joins the peer's host from the LAN join form.
    void join() {
        ASSERT_TRUE(startListeningHost(peer, port));
        ASSERT_TRUE(h.app->lan.startClient("127.0.0.1", port));
        ASSERT_TRUE(waitFor([&] { return peer.isConnected() && h.app->lan.isConnected(); }));
        ASSERT_TRUE(waitForQueued(h.app->lan, 1));
        h.app->screen = Screen::LanJoin;
        h.frame();
        ASSERT_EQ(h.screen(), Screen::SongSelect);
        peer.drainEvents();
    }

    // The peer's line reaches the shell and one frame handles it.
    void deliver(size_t events = 1) {
        ASSERT_TRUE(waitForQueued(h.app->lan, events));
        h.frame();
    }

    void receive(const Chart& chart) {
        ASSERT_TRUE(peer.sendChart(chart));
        deliver();
    }

    // Frames enough for the chart gate to open again.
    void letGateOpen() { h.run(static_cast<int>(kLanChartMinSeconds / kTestFrameSeconds) + 2); }

    fs::path networkMap(const Chart& chart) const { return h.dataDir / "network_maps" / (chartFingerprint(chart) + ".kvc"); }
};

const SongRecord& rowTitled(AppHarness& h, const std::string& title) {
    for (const SongRecord& row : h.app->library.entries) {
        if (row.title == title) return row;
    }
    ADD_FAILURE() << "no row " << title;
    return h.app->library.entries.front();
}

TEST(LanFlow, JoiningOpensSongSelectAndAReceivedChartIsStoredAndPlayedAsPlayerTwo) {
    LanShell s;
    ASSERT_NO_FATAL_FAILURE(s.join());
    EXPECT_EQ(s.h.status(), "Connected. Pick a LAN map or wait for the host.");
    EXPECT_EQ(s.h.app->playMode, MatchMode::LocalMultiplayer);

    const Chart fresh = s.peerChart("Fresh Song");
    ASSERT_NO_FATAL_FAILURE(s.receive(fresh));
    AppState& app = *s.h.app;
    EXPECT_EQ(s.h.screen(), Screen::Gameplay);
    EXPECT_EQ(s.h.status(), "LAN map downloaded and imported: Fresh Song");
    ASSERT_TRUE(app.play);
    EXPECT_EQ(app.play->kind, PlayKind::Lan);
    EXPECT_EQ(app.play->localSide, 1);
    EXPECT_EQ(app.match.mode, MatchMode::LocalMultiplayer);
    EXPECT_EQ(app.match.localSide, 1);
    EXPECT_TRUE(fs::is_regular_file(s.networkMap(fresh)));
    ASSERT_TRUE(app.play->song);
    EXPECT_EQ(app.play->song->id, chartFingerprint(fresh));
    EXPECT_EQ(app.play->song->source, fs::weakly_canonical(s.networkMap(fresh)));
    EXPECT_EQ(app.library.indexOfId(chartFingerprint(fresh)) >= 0, true);
    // The receiver records its own side of the play.
    ASSERT_TRUE(app.replays.recording);
    EXPECT_EQ(app.replays.recording->chartId, chartFingerprint(fresh));
}

TEST(LanFlow, ThePeersPressesAndBurstsActOnlyOnTheRemoteSideWhateverSideTheyName) {
    LanShell s;
    ASSERT_NO_FATAL_FAILURE(s.join());
    ASSERT_NO_FATAL_FAILURE(s.receive(s.peerChart("Fresh Song")));
    AppState& app = *s.h.app;
    ASSERT_EQ(app.play->localSide, 1);
    const Note first = app.match.players[0].notes.front();

    // An honest press (host is player one) and one claiming the client's side.
    ASSERT_TRUE(s.peer.sendInput(false, first.lane, first.kind, first.time));
    ASSERT_NO_FATAL_FAILURE(s.deliver());
    const Note second = app.match.players[0].notes[1];
    ASSERT_TRUE(s.peer.sendInput(true, second.lane, second.kind, second.time));
    ASSERT_NO_FATAL_FAILURE(s.deliver());
    const PlayerState& remote = app.match.players[0];
    const PlayerState& local = app.match.players[1];
    EXPECT_EQ(remote.marvelousCount, 2) << "presses judged at the times the peer sent";
    EXPECT_EQ(remote.combo, 2);
    EXPECT_EQ(local.marvelousCount + local.perfectCount + local.greatCount + local.goodCount + local.badCount +
                  local.emptyCount,
              0);

    // A burst claiming the client's side fires the host's.
    app.match.players[0].burstMeter = 100;
    app.match.players[1].burstMeter = 100;
    ASSERT_TRUE(s.peer.sendBurst(true));
    ASSERT_NO_FATAL_FAILURE(s.deliver());
    EXPECT_LT(app.match.players[0].burstMeter, 100);
    EXPECT_EQ(app.match.players[1].burstMeter, 100);
}

TEST(LanFlow, TheJoiningPlayerPlaysWithPlayerOnesKeysAndPressesAsPlayerTwo) {
    LanShell s;
    ASSERT_NO_FATAL_FAILURE(s.join());
    ASSERT_NO_FATAL_FAILURE(s.receive(s.peerChart("Fresh Song")));
    AppState& app = *s.h.app;
    ASSERT_EQ(app.play->localSide, 1);
    const PlayerState& own = app.match.players[1];
    const std::vector<Note> notes(own.notes.begin(), own.notes.end());
    ASSERT_FALSE(notes.empty());

    // Player two's keys are the other player's, at another keyboard.
    for (int lane = 0; lane < 4; ++lane) {
        pushKey(app.settings.keyFor(attackAction(1, lane)), true);
        pushKey(app.settings.keyFor(attackAction(1, lane)), false);
    }
    s.h.settle();
    EXPECT_EQ(own.emptyCount, 0);
    ASSERT_TRUE(app.replays.recording);
    EXPECT_TRUE(app.replays.recording->inputs.empty());

    // Player one's attack and defense keys hit side two's notes on time.
    std::vector<bool> pushed(notes.size(), false);
    for (int frame = 0; frame < 600 && s.h.screen() == Screen::Gameplay; ++frame) {
        for (size_t i = 0; i < notes.size(); ++i) {
            const Note& note = notes[i];
            if (pushed[i] || std::abs(note.time - (app.match.clock + kTestFrameSeconds)) > kTestFrameSeconds / 2 + 1e-9)
                continue;
            const int lane = static_cast<int>(note.lane);
            const InputAction action = note.kind == NoteKind::Defense ? defenseAction(0, lane) : attackAction(0, lane);
            pushKey(app.settings.keyFor(action), true);
            pushKey(app.settings.keyFor(action), false);
            pushed[i] = true;
        }
        s.h.frame();
    }
    EXPECT_EQ(own.marvelousCount + own.perfectCount, static_cast<int>(notes.size()));
    EXPECT_EQ(own.emptyCount, 0);

    // The side still decides what goes out: every press as player two's.
    std::vector<LanEvent> seen;
    ASSERT_TRUE(waitFor([&] {
        for (LanEvent& e : s.peer.drainEvents()) {
            if (e.kind == LanEventKind::RemoteInput) seen.push_back(std::move(e));
        }
        return seen.size() >= notes.size();
    }));
    for (const LanEvent& e : seen) EXPECT_TRUE(e.playerTwo);
}

TEST(LanFlow, AChartTheReceiverOwnsPlaysItsOwnRowAndLeavesItAlone) {
    LanShell s;
    ASSERT_NO_FATAL_FAILURE(s.join());
    AppState& app = *s.h.app;
    const SongRecord before = rowTitled(s.h, "Owned Song");
    const size_t rows = app.library.entries.size();
    const std::string maps = readFile(s.h.dataDir / "maps.tsv");

    const Chart owned = s.peerChart("Owned Song");
    ASSERT_EQ(chartFingerprint(owned), before.id);
    ASSERT_NO_FATAL_FAILURE(s.receive(owned));
    EXPECT_EQ(s.h.screen(), Screen::Gameplay);
    EXPECT_EQ(s.h.status(), "LAN map found in your library: Owned Song");
    ASSERT_TRUE(app.play && app.play->song);
    EXPECT_EQ(app.play->song->source, before.source);
    EXPECT_EQ(app.match.musicPath(), loadStepManiaCharts(before.source).at(0).musicPath);
    EXPECT_EQ(app.library.entries.size(), rows);
    const SongRecord after = rowTitled(s.h, "Owned Song");
    EXPECT_EQ(after.source, before.source);
    EXPECT_EQ(after.music, before.music);
    EXPECT_EQ(after.format, before.format);
    EXPECT_EQ(readFile(s.h.dataDir / "maps.tsv"), maps);
    EXPECT_FALSE(fs::exists(s.networkMap(owned)));
}

TEST(LanFlow, ChartsAreRefusedAwayFromSongSelectAndWhenTheyComeTooFast) {
    LanShell s;
    ASSERT_NO_FATAL_FAILURE(s.join());
    AppState& app = *s.h.app;
    const size_t rows = app.library.entries.size();

    // The link is up but the player has gone to the main menu.
    app.screen = Screen::MainMenu;
    ASSERT_NO_FATAL_FAILURE(s.receive(s.peerChart("Pushed Song")));
    EXPECT_EQ(s.h.screen(), Screen::MainMenu);
    EXPECT_EQ(s.h.status(), "LAN map refused: open song select to receive shared maps.");
    EXPECT_EQ(app.library.entries.size(), rows);
    EXPECT_FALSE(app.play);

    // Two charts in one frame: the first starts, the second is refused.
    app.screen = Screen::SongSelect;
    ASSERT_TRUE(s.peer.sendChart(s.peerChart("First Song")));
    ASSERT_TRUE(s.peer.sendChart(s.peerChart("Flood Song")));
    ASSERT_NO_FATAL_FAILURE(s.deliver(2));
    EXPECT_EQ(s.h.screen(), Screen::Gameplay);
    ASSERT_TRUE(app.play && app.play->song);
    EXPECT_EQ(app.play->song->title, "First Song");
    EXPECT_EQ(s.h.status(), "LAN map refused: maps arrived too fast.");

    // A second later a new chart replaces the running LAN match.
    s.letGateOpen();
    ASSERT_NO_FATAL_FAILURE(s.receive(s.peerChart("Next Song")));
    EXPECT_EQ(app.play->song->title, "Next Song");
    EXPECT_LT(app.match.clock, 0.05);
}

TEST(LanFlow, WhatAStoppedLinkQueuedNeverReachesTheScreen) {
    LanShell s;
    ASSERT_NO_FATAL_FAILURE(s.join());
    AppState& app = *s.h.app;
    // Leaving song select stops the link; its worker's "Disconnected." comes
    // after the stop and must not replace what the screen shows.
    s.h.tap(KEY_ESCAPE);
    ASSERT_EQ(s.h.screen(), Screen::MainMenu);
    EXPECT_EQ(app.lan.role(), LanRole::None);
    const std::string shown = s.h.status();
    s.h.run(3);
    EXPECT_EQ(s.h.status(), shown);

    // A chart that arrived just before a handler stopped the link (after this
    // frame's drain) is dropped with the rest of that link's queue.
    ASSERT_NO_FATAL_FAILURE(s.join());
    const Chart late = s.peerChart("Late Song");
    ASSERT_TRUE(s.peer.sendChart(late));
    ASSERT_TRUE(waitForQueued(app.lan, 1));
    app.lan.stop();
    app.statusLine = "marker";
    s.h.run(3);
    EXPECT_EQ(s.h.screen(), Screen::SongSelect);
    EXPECT_EQ(s.h.status(), "marker");
    EXPECT_FALSE(fs::exists(s.networkMap(late)));
    EXPECT_EQ(queuedLanEvents(app.lan), 0u);
}

TEST(LanFlow, LosingThePeerDuringAMatchStopsItAndLeavesForTheMultiplayerMenu) {
    LanShell s;
    ASSERT_NO_FATAL_FAILURE(s.join());
    ASSERT_NO_FATAL_FAILURE(s.receive(s.peerChart("Fresh Song")));
    AppState& app = *s.h.app;
    s.h.run(30);
    ASSERT_EQ(s.h.screen(), Screen::Gameplay);
    s.peer.stop();
    ASSERT_NO_FATAL_FAILURE(s.deliver());
    EXPECT_EQ(s.h.status(), "Disconnected. Match stopped.");
    EXPECT_FALSE(app.play);
    EXPECT_EQ(app.playMode, MatchMode::Singleplayer);
    EXPECT_FALSE(app.replays.recording);
    EXPECT_EQ(app.match.clock, 0);
    EXPECT_EQ(s.h.screen(), Screen::MultiplayerMenu);
}

TEST(LanFlow, TheHostSharesTheSelectedChartOnceAPeerIsThereAndSendsItsPlay) {
    LanShell s;
    AppState& app = *s.h.app;
    // As hosting from the multiplayer menu leaves it.
    ASSERT_TRUE(startListeningHost(app.lan, s.port));
    app.playMode = MatchMode::LocalMultiplayer;
    app.screen = Screen::SongSelect;
    s.h.run(2);
    s.h.tap(KEY_ENTER);
    EXPECT_EQ(s.h.screen(), Screen::SongSelect);
    EXPECT_EQ(s.h.status(), "Connect to a LAN player before sharing a map.");

    ASSERT_TRUE(s.peer.startClient("127.0.0.1", s.port));
    ASSERT_TRUE(waitFor([&] { return app.lan.isConnected() && s.peer.isConnected(); }));
    ASSERT_NO_FATAL_FAILURE(s.deliver());
    EXPECT_EQ(s.h.status(), "Client connected.");
    EXPECT_EQ(s.h.screen(), Screen::SongSelect);  // the host stays where it is

    const SongRecord selected = app.library.entries[static_cast<size_t>(selectedSongChartIndex(app))];
    s.h.tap(KEY_ENTER);
    ASSERT_EQ(s.h.screen(), Screen::Gameplay) << s.h.status();
    EXPECT_EQ(s.h.status(), "LAN map shared: " + selected.title);
    ASSERT_TRUE(app.play);
    EXPECT_EQ(app.play->kind, PlayKind::Lan);
    EXPECT_EQ(app.match.localSide, 0);
    ASSERT_TRUE(app.replays.recording);
    EXPECT_EQ(app.replays.recording->chartId, selected.id);

    std::vector<LanEvent> seen;
    ASSERT_TRUE(waitFor([&] {
        for (LanEvent& e : s.peer.drainEvents()) seen.push_back(std::move(e));
        return !seen.empty() && seen.back().kind == LanEventKind::ChartReceived;
    }));
    EXPECT_EQ(chartFingerprint(seen.back().chart), selected.id);

    // A lane press and a burst of the host go to the peer as player one's.
    app.match.players[0].burstMeter = 100;
    pushKey(app.settings.keyFor(InputAction::P1Burst), true);
    pushKey(app.settings.keyFor(attackAction(0, 2)), true);
    s.h.settle();
    seen.clear();
    ASSERT_TRUE(waitFor([&] {
        for (LanEvent& e : s.peer.drainEvents()) seen.push_back(std::move(e));
        return seen.size() >= 2;
    }));
    ASSERT_EQ(seen[0].kind, LanEventKind::RemoteBurst);
    EXPECT_FALSE(seen[0].burstPlayerTwo);
    ASSERT_EQ(seen[1].kind, LanEventKind::RemoteInput);
    EXPECT_FALSE(seen[1].playerTwo);
    EXPECT_EQ(seen[1].direction, Direction::Up);
    EXPECT_GT(seen[1].songTime, 0);
    EXPECT_LE(seen[1].songTime, app.match.clock);
}

}  // namespace
}  // namespace kestrove::test

#include "app/play_start.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/audio_manager.h"
#include "content/chart_library.h"
#include "content/library_fixtures.h"
#include "content/replay_store.h"
#include "core/settings.h"
#include "engine/match.h"
#include "lan/lan_connection.h"
#include "platform/audio_test_support.h"
#include "platform/rl/raylib.h"
#include "platform/rl/rl_input_state.h"
#include "test_support/lan_peer.h"
#include "test_support/note_fixtures.h"
#include "test_support/temp_dir.h"
#include "test_support/wait_for.h"

// The system's audio drivers keep allocations for the life of the process.
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "detect_leaks=0"; }

namespace kestrove {
namespace {

namespace fs = std::filesystem;

// A frame of no duration: its presses land on the match clock as it stands.
constexpr double kNoStep = 0;
// Where the test frames' input is collected on the input clock.
constexpr double kCollectedAt = 100.0;

// Five single-note chords: the first four become Attack notes in battle
// play, the fifth (Up at 6.0 s) a Defense note. Left at 3.0 s is an Attack note.
Chart battleChart() {
    Chart chart;
    chart.title = "Battle";
    chart.audioLeadIn = 2.0;
    chart.notes = {makeNote(0, 1, 0, 2.0), makeNote(0, 0, 1, 3.0), makeNote(0, 3, 2, 4.0),
                   makeNote(0, 1, 3, 5.0), makeNote(0, 2, 4, 6.0)};
    chart.sortNotes();
    return chart;
}

struct PlayStart : ::testing::Test {
    void SetUp() override {
        test::useHeadlessAudio();
        InitAudioDevice();
        ASSERT_TRUE(IsAudioDeviceReady());
        audio.generateDefaultSounds();
        rl::rlInputReset();
        // Player one's defense keys apart from its dance keys, so a dance key
        // can be pressed alone.
        settings.setKey(InputAction::P1DefenseLeft, KEY_Z);
        settings.setKey(InputAction::P1DefenseDown, KEY_X);
        settings.setKey(InputAction::P1DefenseUp, KEY_C);
        settings.setKey(InputAction::P1DefenseRight, KEY_V);
        replays.open(dir.path / "data");
    }
    void TearDown() override {
        rl::rlInputReset();
        audio.shutdown();
        CloseAudioDevice();
    }

    // A frame in which exactly these keys went down, `age` seconds before the
    // frame's input was collected.
    static void pressKeys(const std::vector<int>& keys, double age = 0) {
        rl::rlInputReset();
        rl::rlInputNewFrame(kCollectedAt);
        for (int key : keys) rl::rlInputKeyAt(key, true, kCollectedAt - age);
    }

    bool slotPlaying(SoundSlot s) { return IsSoundPlaying(audio.sounds[static_cast<size_t>(s)]); }
    bool anySoundPlaying() {
        for (const Sound& sound : audio.sounds) {
            if (IsSoundPlaying(sound)) return true;
        }
        return false;
    }
    void stopSounds() {
        for (const Sound& sound : audio.sounds) StopSound(sound);
    }

    void startBattle(MatchMode mode) {
        startPlay(match, audio, settings, battleChart(), mode, 0);
        stopSounds();
        replays.beginRecording("battle", "Battle", mode);
    }
    const std::vector<ReplayInput>& recorded() { return replays.recording->inputs; }

    TempDir dir;
    Settings settings;
    Match match;
    AudioManager audio;
    ReplayStore replays;
};

TEST_F(PlayStart, StartPlayAppliesTheOptionsAndPreparesTheMusic) {
    const fs::path music = dir.path / "song.wav";
    test::writeWav(music, test::sineSamples(1.0, 440), 1);
    Chart chart = battleChart();
    chart.musicPath = music;
    settings.playbackRate = 1.5f;
    settings.noFail = true;
    settings.battleJunkEnabled = false;
    settings.botSkill = 0.5f;
    settings.botPersonality = static_cast<int32_t>(BotPersonality::Chaotic);
    settings.speedMode = 0;  // XMod
    settings.xMod = 2.5f;
    match.clock = 40;

    startPlay(match, audio, settings, chart, MatchMode::BotBattle, 1);

    ASSERT_TRUE(match.chart.has_value());
    EXPECT_EQ(match.mode, MatchMode::BotBattle);
    EXPECT_EQ(match.clock, 0);
    // The rate moves notes after the lead-in; the caller's chart stays as it was.
    EXPECT_NEAR(match.chart->notes.back().time, 2.0 + 4.0 / 1.5, 1e-9);
    EXPECT_EQ(chart.notes.back().time, 6.0);
    EXPECT_EQ(match.players[0].notes.size(), 5u);
    EXPECT_FLOAT_EQ(match.scrollSpeed, settings.effectiveScrollSpeed());
    EXPECT_TRUE(match.noFail);
    EXPECT_FALSE(match.battleJunkEnabled);
    EXPECT_EQ(match.localSide, 1);
    EXPECT_DOUBLE_EQ(match.botSkill, 0.5);
    EXPECT_EQ(match.botPersonality, BotPersonality::Chaotic);
    EXPECT_FLOAT_EQ(audio.pitch, 1.5f);
    EXPECT_TRUE(audio.musicLoaded);
    EXPECT_EQ(audio.musicPath, music.string());
    EXPECT_FALSE(audio.musicPlaying);  // it starts at the lead-in
    EXPECT_TRUE(slotPlaying(SoundSlot::Start));
}

TEST_F(PlayStart, AutoplayIsNeverOnForTwoLocalPlayers) {
    struct Case {
        MatchMode mode;
        bool setting;
        bool expected;
    };
    const Case cases[] = {
        {MatchMode::Singleplayer, true, true},
        {MatchMode::BotBattle, true, true},
        {MatchMode::LocalMultiplayer, true, false},
        {MatchMode::Singleplayer, false, false},
    };
    for (const Case& c : cases) {
        settings.autoplay = c.setting;
        startPlay(match, audio, settings, battleChart(), c.mode, 0);
        EXPECT_EQ(match.autoplay, c.expected) << static_cast<int>(c.mode) << " " << c.setting;
    }
}

TEST_F(PlayStart, LibraryEntryPlaysOrLeavesTheMatchAsItWas) {
    ChartLibrary library;
    library.open(dir.path / "lib");
    const fs::path song = writeTestFile(dir.path / "songs" / "tune.sm", smSong("Tune", {"Easy", "Hard"}));
    library.importPath(song);
    ASSERT_EQ(library.entries.size(), 2u);
    const SongRecord hard = library.entries[1];

    std::string status;
    ASSERT_TRUE(playSelectedChart(match, audio, settings, library, hard, MatchMode::BotBattle, status));
    EXPECT_EQ(status, "Playing Tune. Music file not found: song.ogg.");
    ASSERT_TRUE(match.chart.has_value());
    EXPECT_EQ(match.chart->difficulty, hard.difficulty);
    EXPECT_EQ(match.mode, MatchMode::BotBattle);
    EXPECT_EQ(match.localSide, 0);

    // A music file that is there is not reported, even when it cannot be played.
    writeTestFile(dir.path / "songs" / "song.ogg", "");
    Replay replay;
    replay.timestamp = "2026-12-26 15:00:00";
    replay.mode = "Bot Battle";
    ASSERT_TRUE(startReplayPlayback(match, audio, settings, library, hard, replay, status));
    EXPECT_EQ(status, "Replaying Tune - 2026-12-26 15:00:00");
    EXPECT_EQ(match.mode, MatchMode::Singleplayer);  // whatever it was recorded in

    // Failures: the loader's reason when it gives one, else the fixed text.
    SongRecord unreadable = hard;
    unreadable.source = dir.path / "songs" / "notes.txt";
    writeTestFile(unreadable.source, "not a chart");
    SongRecord vanished = hard;
    vanished.source = dir.path / "songs" / "gone.sm";
    std::string loaderReason;
    ASSERT_FALSE(library.loadChartForEntry(vanished, &loaderReason).has_value());
    ASSERT_FALSE(loaderReason.empty());

    match.clock = 12.5;
    struct Case {
        const SongRecord* entry;
        bool replay;
        std::string expected;
    };
    const Case cases[] = {
        {&vanished, false, loaderReason},
        {&unreadable, false, "Could not load selected chart."},
        {&vanished, true, loaderReason},
        {&unreadable, true, "Could not load selected chart for replay."},
    };
    for (const Case& c : cases) {
        stopSounds();
        status = "before";
        const bool started = c.replay
                                 ? startReplayPlayback(match, audio, settings, library, *c.entry, replay, status)
                                 : playSelectedChart(match, audio, settings, library, *c.entry,
                                                     MatchMode::LocalMultiplayer, status);
        EXPECT_FALSE(started);
        EXPECT_EQ(status, c.expected);
        EXPECT_TRUE(slotPlaying(SoundSlot::Miss));
        EXPECT_EQ(match.clock, 12.5);
        EXPECT_EQ(match.mode, MatchMode::Singleplayer);
        EXPECT_EQ(match.chart->difficulty, hard.difficulty);
    }
}

TEST_F(PlayStart, LanePressKindsInBattlePlay) {
    struct Case {
        const char* name;
        MatchMode mode;
        int side;
        std::vector<int> keys;
        double clock;
        bool pressed;
        NoteKind kind;
        int lane;
    };
    const Case cases[] = {
        // A dance key hits the nearby Attack note in its own kind.
        {"dance key near an attack note", MatchMode::BotBattle, 0, {KEY_LEFT}, 2.9, true, NoteKind::Attack, 0},
        // Nothing within 0.18 s: no press, no sound, no recording.
        {"dance key far from battle notes", MatchMode::BotBattle, 0, {KEY_LEFT}, 3.5, false, NoteKind::Dance, 0},
        {"player one attack key", MatchMode::BotBattle, 0, {KEY_S}, 9.0, true, NoteKind::Attack, 1},
        {"player one defense key", MatchMode::BotBattle, 0, {KEY_V}, 9.0, true, NoteKind::Defense, 3},
        // Both keys without junk: the nearest note's kind, here Defense.
        {"both keys, defense note nearest", MatchMode::LocalMultiplayer, 1, {KEY_I, KEY_KP_8}, 6.05, true,
         NoteKind::Defense, 2},
        {"both keys, no note near", MatchMode::LocalMultiplayer, 1, {KEY_I, KEY_KP_8}, 9.0, true, NoteKind::Attack,
         2},
        {"player two has no dance keys", MatchMode::LocalMultiplayer, 1, {KEY_UP}, 6.0, false, NoteKind::Dance, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startBattle(c.mode);
        match.clock = c.clock;
        pressKeys(c.keys);
        pollLocalLaneKeys(match, audio, settings, c.side, &replays, kNoStep);
        if (!c.pressed) {
            EXPECT_TRUE(recorded().empty());
            EXPECT_FALSE(anySoundPlaying());
            EXPECT_TRUE(match.hitEvents.empty());
            continue;
        }
        ASSERT_EQ(recorded().size(), 1u);
        const ReplayInput& input = recorded()[0];
        EXPECT_EQ(input.player, c.side);
        EXPECT_EQ(input.direction, static_cast<Direction>(c.lane));
        EXPECT_EQ(input.kind, c.kind);
        EXPECT_EQ(input.time, c.clock);
        EXPECT_TRUE(anySoundPlaying());
    }
}

TEST_F(PlayStart, DanceKeyPressNearAnAttackNoteIsJudged) {
    startBattle(MatchMode::BotBattle);
    match.clock = 2.9;
    pressKeys({KEY_LEFT});
    pollLocalLaneKeys(match, audio, settings, 0, nullptr, kNoStep);
    ASSERT_FALSE(match.hitEvents.empty());
    EXPECT_GE(match.hitEvents.back().judgement, static_cast<int>(Judgement::Bad));
    EXPECT_TRUE(match.players[0].notes[1].judged);
}

TEST_F(PlayStart, OnlinePressesReachTheCallbackAfterTheRecording) {
    startBattle(MatchMode::LocalMultiplayer);
    match.clock = 4.0;
    // Slot two, alone at its keyboard, presses player one's attack Left and
    // Right (player two's keys do nothing), 3 ms before a collection that a
    // 10 ms frame step reaches: pressed, recorded and sent at 4.007 s.
    pressKeys({KEY_J, KEY_L}, 0.003);
    pollLaneKeysWithCallback(match, audio, settings, 1, nullptr, 0.010,
                             [](Direction, NoteKind, double) { FAIL() << "player two's keys were sent"; });
    pressKeys({settings.keyFor(InputAction::P1AttackLeft), settings.keyFor(InputAction::P1AttackRight)}, 0.003);
    std::vector<ReplayInput> sent;
    std::vector<size_t> recordedBefore;
    pollLaneKeysWithCallback(match, audio, settings, 1, &replays, 0.010,
                             [&](Direction direction, NoteKind kind, double t) {
                                 sent.push_back({t, 1, direction, kind});
                                 recordedBefore.push_back(recorded().size());
                             });
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].direction, Direction::Left);
    EXPECT_EQ(sent[1].direction, Direction::Right);
    EXPECT_EQ(sent[0].kind, NoteKind::Attack);
    EXPECT_NEAR(sent[0].time, 4.007, 1e-9);
    EXPECT_EQ(recorded()[0].time, sent[0].time);
    EXPECT_EQ(recordedBefore, (std::vector<size_t>{1, 2}));

    // Without a store nothing is recorded, and the presses still go out.
    sent.clear();
    pollLaneKeysWithCallback(match, audio, settings, 1, nullptr, kNoStep,
                             [&](Direction direction, NoteKind kind, double t) {
                                 sent.push_back({t, 1, direction, kind});
                             });
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(recorded().size(), 2u);
}

TEST_F(PlayStart, LanPressesGoToThePeerAndAreRecorded) {
    // Without a link the press still counts and is recorded.
    LanConnection offline;
    startBattle(MatchMode::LocalMultiplayer);
    match.clock = 9.0;
    pressKeys({KEY_W});
    pollLaneKeys(match, audio, settings, offline, 0, &replays, kNoStep);
    ASSERT_EQ(recorded().size(), 1u);
    EXPECT_EQ(recorded()[0].kind, NoteKind::Attack);

    LanConnection host;
    LanConnection client;
    host.hostAddress = "127.0.0.1";
    const uint16_t port = test::freeLoopbackPort();
    ASSERT_TRUE(host.startHost(port));
    // The host listens once its worker has bound the port.
    ASSERT_TRUE(waitFor([&] { return host.statusText() == "Waiting for client on port " + std::to_string(port); }));
    ASSERT_TRUE(client.startClient("127.0.0.1", port));
    ASSERT_TRUE(waitFor([&] { return host.isConnected() && client.isConnected(); }));

    // The client plays side two, alone at its keyboard: with player one's
    // keys, not player two's. The press went down 4 ms before a collection
    // 16 ms on.
    match.clock = 6.5;
    pressKeys({KEY_KP_8}, 0.004);
    pollLaneKeys(match, audio, settings, client, 1, &replays, 0.016);
    EXPECT_EQ(recorded().size(), 1u);
    pressKeys({settings.keyFor(InputAction::P1DefenseUp)}, 0.004);
    pollLaneKeys(match, audio, settings, client, 1, &replays, 0.016);
    ASSERT_EQ(recorded().size(), 2u);
    EXPECT_EQ(recorded()[1].player, 1);
    std::vector<LanEvent> seen;
    ASSERT_TRUE(waitFor([&] {
        for (LanEvent& event : host.drainEvents()) {
            if (event.kind == LanEventKind::RemoteInput) seen.push_back(std::move(event));
        }
        return !seen.empty();
    }));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].playerTwo);
    EXPECT_EQ(seen[0].direction, Direction::Up);
    EXPECT_EQ(seen[0].noteKind, NoteKind::Defense);
    EXPECT_NEAR(seen[0].songTime, 6.512, 1e-9);
    EXPECT_EQ(seen[0].songTime, recorded()[1].time);  // the line carries the time exactly
    client.stop();
    host.stop();
}

TEST_F(PlayStart, ReplayInputsAreJudgedAtTheirRecordedTime) {
    startPlay(match, audio, settings, battleChart(), MatchMode::Singleplayer, 0);
    const std::vector<ReplayInput> inputs = {
        {2.0, 0, Direction::Down, NoteKind::Dance},
        {3.0, 0, Direction::Left, NoteKind::Dance},
        {4.0, 0, Direction::Right, NoteKind::Dance},
    };
    size_t next = 0;
    struct Step {
        double songTime;
        size_t next;
    };
    // 3.0 s is due in the frame at 2.9996 s; 4.0 s not in the frame at 3.9994 s.
    const Step steps[] = {{1.0, 0}, {2.9996, 2}, {2.9996, 2}, {3.9994, 2}, {5.0, 3}, {9.0, 3}};
    for (const Step& step : steps) {
        feedReplayInputs(match, audio, inputs, next, step.songTime);
        EXPECT_EQ(next, step.next) << step.songTime;
    }
    // Each press was judged at its own time, so all three landed dead on.
    for (const Note& note : match.players[0].notes) {
        if (note.time > 4.5) continue;
        EXPECT_TRUE(note.judged) << note.time;
    }
    EXPECT_EQ(match.players[0].judgementCount(Judgement::Marvelous), 3);
}

TEST_F(PlayStart, HeldLanesKeepTheHoldsOfTheirKind) {
    Chart holdChart;
    holdChart.title = "Holds";
    holdChart.notes = {makeNote(0, 2, 0, 2.0, 4, 4.0)};
    holdChart.sortNotes();
    struct Case {
        const char* name;
        MatchMode mode;
        int side;
        NoteKind kind;
        std::vector<int> held;  // none with `all`: feedAllLanesHeld
        bool all;
        bool kept;
    };
    const Case cases[] = {
        {"solo dance key", MatchMode::Singleplayer, 0, NoteKind::Dance, {KEY_UP}, false, true},
        {"solo, other lane", MatchMode::Singleplayer, 0, NoteKind::Dance, {KEY_LEFT}, false, false},
        {"player two attack key", MatchMode::LocalMultiplayer, 1, NoteKind::Attack, {KEY_I}, false, true},
        {"player two wrong kind", MatchMode::LocalMultiplayer, 1, NoteKind::Attack, {KEY_KP_8}, false, false},
        {"player one's attack key for side two", MatchMode::LocalMultiplayer, 1, NoteKind::Attack, {KEY_W}, false,
         false},
        {"everything held", MatchMode::LocalMultiplayer, 1, NoteKind::Attack, {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startPlay(match, audio, settings, holdChart, c.mode, 0);
        match.press(c.side, 2, c.kind, 2.0);
        const Note& hold = match.players[static_cast<size_t>(c.side)].notes[0];
        ASSERT_TRUE(hold.holdActive);
        match.clock = 2.5;  // past the grace after the head
        pressKeys(c.held);
        if (c.all) {
            feedAllLanesHeld(match, c.side);
        } else {
            feedHeldLanes(match, settings, c.side, kNoStep);
        }
        EXPECT_EQ(hold.holdActive, c.kept);
    }
}

}  // namespace
}  // namespace kestrove

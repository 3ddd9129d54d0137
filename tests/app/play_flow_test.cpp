// Whole plays through the real shell: song select to results, pause and
// results rows, battles, replays and the status texts of the end of play.
#include <gtest/gtest.h>

#include <functional>

#include "app/end_of_play.h"
#include "app/online_flow.h"
#include "app_harness.h"
#include "online/online_match_play.h"
#include "platform/rl/rl_input_state.h"
#include "platform/rl/rl_screen_recording.h"
#include "test_support/lan_peer.h"
#include "ui/intro_prompts.h"
#include "ui/results_screen.h"

// AddressSanitizer calls this hook at startup for its default options; here it turns leak
// detection off. Being weak, it gives way to a strong definition elsewhere in the link instead of
// clashing with it.
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "detect_leaks=0"; }

namespace kestrove::test {
namespace {

// Counts the .kvr files directly in the replays folder. The error_code overload makes a folder
// that does not exist yield an empty range, so the count is 0 and no exception is thrown.
size_t replayFileCount(const std::filesystem::path& dataDir) {
    size_t count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir / "replays", ec)) {
        if (entry.path().extension() == ".kvr") ++count;
    }
    return count;
}

// The first half checks what a finished play leaves in memory and on disk. The second stops the
// app and starts it again on the same data folder without naming a song, so the entry, score, play
// count and replay found there must have been read back from disk.
TEST(PlayFlow, ASoloPlayIsScoredSavedAndFoundOnTheNextVisit) {
    AppHarness h;
    startWithSongs(h, {"Alpha"});
    startFirstSong(h);
    EXPECT_EQ(h.status(), "Playing Alpha");
    playOn(h, true);
    ASSERT_EQ(h.screen(), Screen::Results);
    EXPECT_EQ(h.status(), "Score and replay saved.");
    const PlayerState& one = h.app->match.players[0];
    EXPECT_GT(one.score, 900000);
    EXPECT_EQ(one.maxCombo, 4);
    EXPECT_EQ(replayFileCount(h.dataDir), 1u);
    EXPECT_EQ(h.app->profiles.active().totalPlays, 1);
    h.stop();

    h.start();
    ASSERT_EQ(h.app->library.entries.size(), 1u);
    const std::vector<ScoreRecord> best = h.app->library.topScores(h.app->library.entries[0], 3);
    ASSERT_EQ(best.size(), 1u);
    EXPECT_GT(best[0].score, 900000);
    EXPECT_EQ(h.app->profiles.active().totalPlays, 1);
    EXPECT_TRUE(h.app->replays.loadLatestReplay(h.app->library.entries[0].id).has_value());
}

// Gamepad state is set straight into the layer between frames; the next frame reads it.
void padTap(AppHarness& h, int button) {
    // One frame sees the button down and the next sees it up. Without the second frame, a
    // following tap of the same button would not be a new press.
    rl::rlInputGamepadButton(button, true);
    h.frame();
    rl::rlInputGamepadButton(button, false);
    h.frame();
}

// The first two taps go from the main menu to song select and from there into the play. No
// keyboard input is sent, so each step must be reachable from the pad.
TEST(PlayFlow, AGamepadAloneCarriesASoloPlayToItsResults) {
    AppHarness h;
    startWithSongs(h, {"Alpha"});
    rl::rlInputGamepadConnected(true);
    padTap(h, GAMEPAD_BUTTON_RIGHT_FACE_DOWN);
    ASSERT_EQ(h.screen(), Screen::SongSelect);
    padTap(h, GAMEPAD_BUTTON_RIGHT_FACE_DOWN);
    ASSERT_EQ(h.screen(), Screen::Gameplay);
    // Indexed by lane number, in the order left, down, up, right.
    const int dpad[4] = {GAMEPAD_BUTTON_LEFT_FACE_LEFT, GAMEPAD_BUTTON_LEFT_FACE_DOWN, GAMEPAD_BUTTON_LEFT_FACE_UP,
                         GAMEPAD_BUTTON_LEFT_FACE_RIGHT};
    std::vector<int> held;
    // The frame limit keeps a play that never ends from hanging the run; the screen check after
    // the loop then reports it.
    for (int i = 0; i < 1200 && h.screen() == Screen::Gameplay; ++i) {
        // Last frame's buttons are released before the due lanes are looked up, so each button
        // stays down for a single frame.
        for (int lane : held) rl::rlInputGamepadButton(dpad[lane], false);
        held = dueLanes(h, 0);
        for (int lane : held) rl::rlInputGamepadButton(dpad[lane], true);
        h.frame();
    }
    ASSERT_EQ(h.screen(), Screen::Results);
    EXPECT_EQ(h.app->match.players[0].maxCombo, 4);
    EXPECT_EQ(h.status(), "Score and replay saved.");
    padTap(h, GAMEPAD_BUTTON_RIGHT_FACE_LEFT);  // back
    EXPECT_EQ(h.screen(), Screen::SongSelect);
    // The pad state belongs to the input layer and not to this harness, so it is switched off
    // again for the tests that follow.
    rl::rlInputGamepadConnected(false);
}

TEST(PlayFlow, EscapeOnPauseResumesThePlayAndDoesNotPauseAgain) {
    AppHarness h;
    startWithSongs(h, {"Alpha"});
    startFirstSong(h);
    h.run(10);
    h.tap(KEY_ESCAPE);
    ASSERT_EQ(h.screen(), Screen::Pause);
    EXPECT_EQ(h.status(), "Paused.");
    const double pausedAt = h.app->match.clock;
    h.run(5);
    // Compared exactly on purpose: even one small step during the five paused frames would show.
    EXPECT_EQ(h.app->match.clock, pausedAt);  // the match stands still under the menu
    h.tap(KEY_ESCAPE);
    EXPECT_EQ(h.screen(), Screen::Gameplay);
    EXPECT_EQ(h.status(), "Resumed.");
    // Some further frames are run because a leftover Escape press would only open the pause menu
    // again on a later frame.
    h.run(3);
    EXPECT_EQ(h.screen(), Screen::Gameplay);
    EXPECT_GT(h.app->match.clock, pausedAt);
}

TEST(PlayFlow, EscapeOnResultsGoesBackToSongSelectWithTheQueryKept) {
    AppHarness h;
    startWithSongs(h, {"Alpha", "Beta"});
    h.tap(KEY_ENTER);  // Singleplayer Dance
    ASSERT_EQ(h.screen(), Screen::SongSelect);
    h.tap(KEY_SLASH);
    EXPECT_TRUE(h.app->songSelect.songSearchFocused);
    h.type("Bet");
    // Key down, character and key up are queued together and handled in one go, the way a real
    // keystroke delivers both a key and its text. The query must stay "Bet", without a trailing
    // slash.
    pushKey(KEY_SLASH, true);
    pushText("/");  // the slash key's own character closes the field and is not typed
    pushKey(KEY_SLASH, false);
    h.settle();
    EXPECT_FALSE(h.app->songSelect.songSearchFocused);
    EXPECT_EQ(h.app->songSelect.songSearchQuery, "Bet");
    // With the field closed, Enter starts the song the query left in the list: Beta, although
    // Alpha was added first.
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::Gameplay);
    EXPECT_EQ(h.app->play->song->title, "Beta");
    playOn(h, false);
    ASSERT_EQ(h.screen(), Screen::Results);
    h.tap(KEY_ESCAPE);
    EXPECT_EQ(h.screen(), Screen::SongSelect);
    EXPECT_EQ(h.status(), "Back to song select.");
    // The same Escape must not also leave song select, which would show within these frames.
    h.run(3);
    EXPECT_EQ(h.screen(), Screen::SongSelect);
    EXPECT_EQ(h.app->songSelect.songSearchQuery, "Bet");
}

TEST(PlayFlow, PauseRowsResumeRestartAndLeave) {
    // The number of Down taps equals the row reached: 0 resume, 1 restart, 2 song select, 3 main
    // menu. Each case gets its own harness, since most rows end the play or reset it.
    struct Case {
        int downs;
        Screen screen;
        const char* status;
    };
    for (const Case& c : {Case{0, Screen::Gameplay, "Resumed."}, Case{1, Screen::Gameplay, "Restarted."},
                          Case{2, Screen::SongSelect, "Back to song select."},
                          Case{3, Screen::MainMenu, "Returned to main menu."}}) {
        AppHarness h;
        startWithSongs(h, {"Alpha"});
        startFirstSong(h);
        h.run(30);
        h.tap(KEY_ESCAPE);
        ASSERT_EQ(h.screen(), Screen::Pause);
        for (int i = 0; i < c.downs; ++i) h.tap(KEY_DOWN);
        EXPECT_EQ(h.app->play->pauseRow, c.downs);
        h.tap(KEY_ENTER);
        EXPECT_EQ(h.screen(), c.screen) << c.status;
        EXPECT_EQ(h.status(), c.status);
        // A restart sets the clock back. It is compared with a small limit and not with zero
        // because frames may pass while Enter is tapped.
        if (c.downs == 1) {
            EXPECT_LT(h.app->match.clock, 0.1);
        }
        // Leaving drops the unfinished recording, so a partial run cannot be saved as a replay
        // later.
        if (c.downs >= 2) {
            EXPECT_FALSE(h.app->replays.recording.has_value());
        }
    }
}

TEST(PlayFlow, ResultsRowsRetryOrGoToTheMainMenu) {
    AppHarness h;
    startWithSongs(h, {"Alpha"});
    startFirstSong(h);
    playOn(h, false);
    ASSERT_EQ(h.screen(), Screen::Results);
    // Row 1 of the results is the one that carries on: a retry after a solo play, the next round
    // in a battle.
    h.click(resultsLayout()[1]);
    EXPECT_EQ(h.screen(), Screen::Gameplay);
    EXPECT_EQ(h.status(), "Playing Alpha");
    EXPECT_TRUE(h.app->replays.recording.has_value());
    // The flag has to be clear again after a retry, otherwise the second result would count as
    // already handled and would not be saved.
    EXPECT_FALSE(h.app->play->resultHandled);
    playOn(h, false);
    ASSERT_EQ(h.screen(), Screen::Results);
    // Two steps from the first row reach row 2, the main menu. That the steps start at row 0 also
    // depends on the retry having reset the row.
    h.tap(KEY_RIGHT);
    h.tap(KEY_RIGHT);
    h.tap(KEY_ENTER);
    EXPECT_EQ(h.screen(), Screen::MainMenu);
    EXPECT_EQ(h.status(), "Returned to main menu.");
}

TEST(PlayFlow, ABotBattleRoundStoresItsSummaryAndPlaysTheNextRound) {
    AppHarness h;
    startWithSongs(h, {"Alpha"});
    startFirstSong(h, 1);
    EXPECT_EQ(h.app->match.mode, MatchMode::BotBattle);
    h.tap(KEY_ESCAPE);  // no pause in battle: the quit dialog opens
    EXPECT_EQ(h.screen(), Screen::Gameplay);
    EXPECT_TRUE(h.app->play->quitConfirmOpen);
    EXPECT_EQ(h.status(), "Confirm quit match.");
    h.tap(KEY_ESCAPE);
    EXPECT_FALSE(h.app->play->quitConfirmOpen);
    EXPECT_EQ(h.status(), "Quit cancelled.");
    playOn(h, false);
    ASSERT_EQ(h.screen(), Screen::Results);
    EXPECT_EQ(h.status(), resultBannerText(h.app->match) + ". Match summary saved.");
    EXPECT_EQ(h.app->replays.summaries.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(h.dataDir / "match_summaries.tsv"));
    // The set must still be open after one round, because only then does the next row offer round
    // 2.
    ASSERT_FALSE(h.app->match.setComplete);
    h.tap(KEY_RIGHT);
    h.tap(KEY_ENTER);
    EXPECT_EQ(h.screen(), Screen::Gameplay);
    EXPECT_EQ(h.status(), "Round 2. Set P1 " + std::to_string(h.app->match.playerRoundsWon) + " - Opponent " +
                              std::to_string(h.app->match.opponentRoundsWon) + ".");
    // In a battle the flag is set from the start of the round, unlike in a solo play, since only
    // solo results go through the score saving it guards.
    EXPECT_TRUE(h.app->play->resultHandled);
}

TEST(PlayFlow, TwoLocalPlayersQuitThroughTheConfirmation) {
    AppHarness h;
    startWithSongs(h, {"Alpha"});
    h.tap(KEY_ENTER);
    // The mode is changed after song select has opened and before the Enter that starts the play,
    // which is when it is read.
    h.app->playMode = MatchMode::LocalMultiplayer;
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::Gameplay);
    EXPECT_EQ(h.app->match.mode, MatchMode::LocalMultiplayer);
    EXPECT_TRUE(h.app->replays.recording.has_value());
    h.tap(KEY_ESCAPE);
    ASSERT_TRUE(h.app->play->quitConfirmOpen);
    const double before = h.app->match.clock;
    h.tap(KEY_RIGHT);  // flips the row while the play goes on underneath
    EXPECT_EQ(h.app->play->quitConfirmRow, 1);
    EXPECT_GT(h.app->match.clock, before);
    // Row 0 confirms the quit, so the selection is moved back before Enter.
    h.tap(KEY_LEFT);
    h.tap(KEY_ENTER);
    EXPECT_EQ(h.screen(), Screen::MainMenu);
    EXPECT_EQ(h.status(), "Match quit.");
    // Quitting discards the recording that was running since the start of the match.
    EXPECT_FALSE(h.app->replays.recording.has_value());
}

// Plays a run, then watches its replay with no further input. An equal score shows that the
// recorded inputs were applied at the right times; unchanged score and replay counts show that
// watching is not stored as a play of its own.
TEST(PlayFlow, ASavedReplayPlaysBackToTheSameScore) {
    AppHarness h;
    startWithSongs(h, {"Alpha"});
    startFirstSong(h);
    playOn(h, true);
    ASSERT_EQ(h.screen(), Screen::Results);
    const int played = h.app->match.players[0].score;
    h.tap(KEY_ESCAPE);
    ASSERT_EQ(h.screen(), Screen::SongSelect);
    h.tap(KEY_P);
    ASSERT_EQ(h.screen(), Screen::Gameplay) << h.status();
    EXPECT_EQ(h.app->play->kind, PlayKind::Replay);
    // rfind with position 0 tests for a prefix; the part after the dash varies and is left open.
    EXPECT_EQ(h.status().rfind("Replaying Alpha - ", 0), 0u) << h.status();
    const int scoresBefore = static_cast<int>(h.app->library.scores.size());
    playOn(h, false);
    ASSERT_EQ(h.screen(), Screen::Results);
    EXPECT_EQ(h.status(), "Replay complete.");
    EXPECT_EQ(h.app->match.players[0].score, played);
    EXPECT_EQ(static_cast<int>(h.app->library.scores.size()), scoresBefore);
    EXPECT_EQ(replayFileCount(h.dataDir), 1u);
}

TEST(PlayFlow, NoReplayYetIsSaidAndNothingStarts) {
    AppHarness h;
    startWithSongs(h, {"Alpha"});
    h.tap(KEY_ENTER);
    h.run(1);
    h.tap(KEY_P);
    EXPECT_EQ(h.screen(), Screen::SongSelect);
    EXPECT_EQ(h.status(), "No replay saved for this chart yet.");
}

TEST(PlayFlow, AutoplayRunsAreNotSaved) {
    AppHarness h;
    startWithSongs(h, {"Alpha"});
    // Autoplay has to be on before the song starts, because the decision whether to record is made
    // there.
    h.app->settings.autoplay = true;
    startFirstSong(h);
    EXPECT_FALSE(h.app->replays.recording.has_value());
    playOn(h, false);
    ASSERT_EQ(h.screen(), Screen::Results);
    EXPECT_EQ(h.status(), "Autoplay run not saved.");
    EXPECT_TRUE(h.app->library.scores.empty());
    EXPECT_EQ(replayFileCount(h.dataDir), 0u);
}

TEST(PlayFlow, AFailedWriteIsNeverReportedAsSaved) {
    AppHarness h;
    startWithSongs(h, {"Alpha"});
    // A folder where the scores file goes: the rename over it fails.
    std::filesystem::remove(h.dataDir / "scores.tsv");
    // The folder also gets a child, so it is not empty and cannot simply be replaced by the new
    // file. Only the score write is blocked; the profile and the replay still succeed, which the
    // status has to tell apart.
    std::filesystem::create_directories(h.dataDir / "scores.tsv" / "blocked");
    startFirstSong(h);
    playOn(h, true);
    ASSERT_EQ(h.screen(), Screen::Results);
    EXPECT_EQ(h.status(), "Profile and replay saved; could not save the score.");
}

TEST(PlayFlow, SoloSaveStatusNamesWhatWasNotSaved) {
    // The score, profile and replay flags say what was written, and replayWanted says whether a
    // replay was expected at all. Without that wish a missing replay is not mentioned. In these
    // cases one failure is reported next to what was saved, while two failures are named alone.
    struct Case {
        bool cleared, score, profile, replayWanted, replay;
        const char* text;
    };
    for (const Case& c : {Case{true, true, true, true, true, "Score and replay saved."},
                          Case{false, true, true, true, true, "Failed run saved with replay."},
                          Case{true, true, true, false, false, "Score saved."},
                          Case{false, true, true, false, false, "Failed run saved."},
                          Case{true, true, true, true, false, "Score and profile saved; could not save the replay."},
                          Case{false, true, false, true, false, "Could not save the profile or the replay."},
                          Case{true, false, false, false, false, "Could not save the score or the profile."}}) {
        EXPECT_EQ(soloSaveStatus(c.cleared, c.score, c.profile, c.replayWanted, c.replay), c.text);
    }
}


// An online match of the harness's first song as the lobby starts it, with
// requests aimed at a closed loopback port.
void startOnlineMatch(AppHarness& h, int slot) {
    AppState& app = *h.app;
    // The login is filled in directly, with no request made. The token is the same text a later
    // test passes when it ends the session.
    app.account.loggedIn = true;
    app.account.username = "gus";
    app.account.token = "tok-gus";
    app.onlineLobby.matchId = "m-1";
    app.onlineLobby.slot = slot;
    OnlineLobbyContext context = onlineLobbyContext(app);
    const SongRecord song = app.library.entries.at(0);
    const std::optional<Chart> chart = app.library.loadChartForEntry(song);
    // A fatal failure returns only from this helper. Callers that have to stop as well wrap the
    // call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(chart);
    ASSERT_TRUE(startOnlineMatchPlay(context, song, *chart, "Online map ready."));
    ASSERT_EQ(h.screen(), Screen::Gameplay);
}

// A record as an earlier play may leave it: the quit dialog open on its
// second row, the pause and results rows moved, a metronome beat heard and a
// replay cursor part way.
void leaveEarlierPlayDirty(AppState& app) {
    // The values are chosen to differ from those a new play starts with, so a field carried over
    // from the old record fails a check in expectFreshPlay.
    ASSERT_TRUE(app.play);
    Play& play = *app.play;
    play.quitConfirmOpen = true;
    play.quitConfirmRow = 1;
    play.pauseRow = 3;
    play.resultsRow = 2;
    play.metronomeLastBeat = 7;
    play.replayNextInput = 3;
}

void expectFreshPlay(const AppState& app, PlayKind kind) {
    ASSERT_TRUE(app.play);
    const Play& play = *app.play;
    EXPECT_EQ(play.kind, kind);
    EXPECT_FALSE(play.quitConfirmOpen);
    EXPECT_EQ(play.quitConfirmRow, 0);
    EXPECT_EQ(play.pauseRow, 0);
    EXPECT_EQ(play.resultsRow, 0);
    EXPECT_EQ(play.metronomeLastBeat, kNoBeat);
    EXPECT_EQ(play.replayNextInput, 0u);
    // Two fields depend on the kind: only a replay holds replay data, and only a solo play begins
    // with its result still to be handled.
    EXPECT_EQ(play.replay.has_value(), kind == PlayKind::Replay);
    EXPECT_EQ(play.resultHandled, kind != PlayKind::Solo) << "only a solo play saves its result";
}

// Song select in the mode, entered the way a jump between screens leaves it,
// with the earlier play's record still there.
void openSongSelectIn(AppHarness& h, MatchMode mode) {
    // Mode and screen are set directly, bypassing the menus and any clean-up they do, so the new
    // play cannot owe its fresh record to that clean-up. One frame then lets song select run
    // before a key arrives.
    h.app->playMode = mode;
    h.app->screen = Screen::SongSelect;
    h.run(1);
}

TEST(PlayFlow, EveryWayAPlayBeginsGivesAFreshRecord) {
    // One route into a play: the kind it must produce and the steps that lead there. The steps
    // start from the results of a finished solo play whose record was made dirty.
    struct Way {
        const char* name;
        PlayKind kind;
        std::function<void(AppHarness&)> begin;
    };
    const auto fromSongSelect = [](MatchMode mode) {
        // The mode is captured by value because the returned function runs long after this call
        // has ended.
        return [mode](AppHarness& h) {
            openSongSelectIn(h, mode);
            h.tap(KEY_ENTER);
        };
    };
    const std::vector<Way> ways = {
        {"solo", PlayKind::Solo, fromSongSelect(MatchMode::Singleplayer)},
        {"bot battle", PlayKind::BotBattle, fromSongSelect(MatchMode::BotBattle)},
        {"local two players", PlayKind::LocalTwoPlayer, fromSongSelect(MatchMode::LocalMultiplayer)},
        {"replay", PlayKind::Replay,
         [](AppHarness& h) {
             openSongSelectIn(h, MatchMode::Singleplayer);
             h.tap(KEY_P);
         }},
        {"LAN", PlayKind::Lan,
         [](AppHarness& h) {
             AppState& app = *h.app;
             // The host listens on a free loopback port and a second connection joins it. Both
             // ends must report the link before Enter, since the same mode without a link starts a
             // local two-player match instead.
             const uint16_t port = freeLoopbackPort();
             app.lan.hostAddress = "127.0.0.1";
             ASSERT_TRUE(startListeningHost(app.lan, port));
             LanConnection peer;
             ASSERT_TRUE(peer.startClient("127.0.0.1", port));
             ASSERT_TRUE(waitFor([&] { return app.lan.isConnected() && peer.isConnected(); }));
             openSongSelectIn(h, MatchMode::LocalMultiplayer);
             h.tap(KEY_ENTER);
         }},
        {"online", PlayKind::Online, [](AppHarness& h) { startOnlineMatch(h, 2); }},
        {"restart", PlayKind::Solo,
         [](AppHarness& h) {
             openSongSelectIn(h, MatchMode::Singleplayer);
             h.tap(KEY_ENTER);
             h.run(20);
             // Starting this play already replaced the earlier dirty record, so the new one is
             // made dirty again for the restart to clear.
             leaveEarlierPlayDirty(*h.app);
             h.tap(KEY_R);
             EXPECT_LT(h.app->match.clock, 0.1);
         }},
        {"next round", PlayKind::BotBattle,
         [](AppHarness& h) {
             openSongSelectIn(h, MatchMode::BotBattle);
             h.tap(KEY_ENTER);
             playOn(h, false);
             ASSERT_EQ(h.screen(), Screen::Results);
             ASSERT_FALSE(h.app->match.setComplete);
             leaveEarlierPlayDirty(*h.app);
             // A click picks its row directly. Keys would start from the row that was just set to
             // 2.
             h.click(resultsLayout()[1]);
             EXPECT_EQ(h.status().rfind("Round 2.", 0), 0u) << h.status();
         }},
        {"play again", PlayKind::Solo, [](AppHarness& h) { h.click(resultsLayout()[1]); }},
    };
    for (const Way& way : ways) {
        // Names the route in each failure message, including those raised inside the shared
        // helpers.
        SCOPED_TRACE(way.name);
        AppHarness h;
        startWithSongs(h, {"Alpha"});
        // The earlier play: a solo run to its results, which also saves the replay.
        startFirstSong(h);
        playOn(h, true);
        ASSERT_EQ(h.screen(), Screen::Results);
        leaveEarlierPlayDirty(*h.app);
        way.begin(h);
        EXPECT_EQ(h.screen(), Screen::Gameplay) << h.status();
        expectFreshPlay(*h.app, way.kind);
        h.app->lan.stop();
    }
}

// The open dialog is part of the play's record. Both ways on from the results are tried, the next
// round and a new play from the main menu, and neither may inherit the dialog.
TEST(PlayFlow, AQuitDialogLeftOpenEndsWithItsPlay) {
    AppHarness h;
    startWithSongs(h, {"Alpha"});
    startFirstSong(h, 1);
    h.tap(KEY_ESCAPE);
    ASSERT_TRUE(h.app->play->quitConfirmOpen);
    playOn(h, false);  // no input: the round runs out under the dialog
    ASSERT_EQ(h.screen(), Screen::Results);
    ASSERT_FALSE(h.app->match.setComplete);
    h.tap(KEY_RIGHT);
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::Gameplay);
    EXPECT_EQ(h.status().rfind("Round 2.", 0), 0u) << h.status();
    EXPECT_FALSE(h.app->play->quitConfirmOpen);
    // This tap tells the two states apart: with a leftover dialog it would close it and report a
    // cancelled quit, with a fresh round it opens one.
    h.tap(KEY_ESCAPE);
    EXPECT_TRUE(h.app->play->quitConfirmOpen) << "Escape opens the dialog of round 2 rather than closing the old one";
    EXPECT_EQ(h.status(), "Confirm quit match.");

    // Left open again to the end, then a fresh play from the main menu.
    playOn(h, false);
    ASSERT_EQ(h.screen(), Screen::Results);
    h.tap(KEY_DOWN);
    h.tap(KEY_DOWN);
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::MainMenu);
    // The main menu holds no play at all, so code running there must not expect a record.
    EXPECT_FALSE(h.app->play);
    startFirstSong(h, 1);
    EXPECT_FALSE(h.app->play->quitConfirmOpen);
    h.tap(KEY_ESCAPE);
    EXPECT_TRUE(h.app->play->quitConfirmOpen);
}

// Runs three plays in a row: a solo run that supplies the replay, an online match, and then the
// replay. Afterwards the retry row must follow the replay and not the online match, whose own
// results offer no way to continue.
TEST(PlayFlow, AReplayWatchedAfterAnOnlinePlayIsRetriedAsASoloPlay) {
    AppHarness h;
    startWithSongs(h, {"Alpha"});
    startFirstSong(h);
    playOn(h, true);
    ASSERT_EQ(h.screen(), Screen::Results);
    h.tap(KEY_ESCAPE);
    ASSERT_EQ(h.screen(), Screen::SongSelect);

    ASSERT_NO_FATAL_FAILURE(startOnlineMatch(h, 1));
    playOn(h, false);
    ASSERT_EQ(h.screen(), Screen::Results);
    EXPECT_FALSE(canContinue(*h.app));
    h.tap(KEY_ESCAPE);
    ASSERT_EQ(h.screen(), Screen::SongSelect) << h.status();
    h.tap(KEY_ESCAPE);
    ASSERT_EQ(h.screen(), Screen::MainMenu);

    // Selects the first menu item, which leads to single play, so the song select opened next does
    // not depend on what was selected before the match.
    h.app->mainMenuItem = 0;
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::SongSelect);
    h.tap(KEY_P);
    ASSERT_EQ(h.screen(), Screen::Gameplay) << h.status();
    EXPECT_EQ(h.app->play->kind, PlayKind::Replay);
    playOn(h, false);
    ASSERT_EQ(h.screen(), Screen::Results);
    EXPECT_EQ(h.status(), "Replay complete.");
    EXPECT_TRUE(canContinue(*h.app));
    // One step right is the retry row. Retrying a replay starts a normal solo play with a
    // recording of its own, not another viewing.
    h.tap(KEY_RIGHT);
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::Gameplay) << h.status();
    EXPECT_EQ(h.status(), "Playing Alpha");
    expectFreshPlay(*h.app, PlayKind::Solo);
    EXPECT_TRUE(h.app->replays.recording.has_value());
}

TEST(PlayFlow, AnOnlineMatchWhoseLoginWasLostIsLeftFromTheResults) {
    AppHarness h;
    startWithSongs(h, {"Alpha"});
    ASSERT_NO_FATAL_FAILURE(startOnlineMatch(h, 1));
    h.run(30);
    // The backend refuses the token mid-match: the session ends, the relay stops.
    OnlineResult refused;
    // 401 is the HTTP status for missing or refused credentials. The token passed along is the one
    // the account holds, so the refusal applies to the current login and ends it.
    refused.status = 401;
    ASSERT_TRUE(endSessionIfTokenRefused(h.app->account, refused, "tok-gus", h.app->statusLine));
    playOn(h, false);
    ASSERT_EQ(h.screen(), Screen::Results);
    EXPECT_EQ(h.status().find("Online finish queued."), std::string::npos) << "no finish without a login";
    EXPECT_FALSE(canContinue(*h.app));
    // With the login gone, the way back leads to the main menu. After a match that kept its login,
    // the same key returns to song select.
    h.tap(KEY_ESCAPE);
    EXPECT_EQ(h.screen(), Screen::MainMenu);
    EXPECT_EQ(h.status(), "Online match ended.");
    // Leaving must also clear the match from the lobby, or the app would still consider itself
    // part of it.
    EXPECT_FALSE(h.app->onlineLobby.onlineMatch);
    EXPECT_TRUE(h.app->onlineLobby.matchId.empty());
    EXPECT_FALSE(h.app->play);
}

// The frame as the loop draws it now, without advancing anything.
std::vector<uint8_t> drawnPixels(AppHarness& h, int& width) {
    std::vector<uint8_t> rgba;
    int height = 0;
    for (int pass = 0; pass < 2; ++pass) {  // the second pass draws every text from the atlas
        BeginDrawing();
        drawScreen(*h.app);
        // Read before EndDrawing, while the frame just drawn is still the current one. The width
        // goes back to the caller, who needs it as the row length.
        EXPECT_TRUE(rl::readFrameRgba(width, height, rgba));
        EndDrawing();
    }
    return rgba;
}

// The pixels of a rectangle, row by row.
std::vector<uint8_t> pixelsIn(const std::vector<uint8_t>& rgba, int width, Rectangle r) {
    // Copies the rectangle without its right and bottom edges. It has to lie inside the frame, as
    // nothing is clipped. Each pixel takes four bytes: in a frame 1280 wide, pixel (10, 2) starts
    // at (2 * 1280 + 10) * 4 = 10280.
    std::vector<uint8_t> out;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y) {
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
            out.insert(out.end(), rgba.begin() + static_cast<long>(at), rgba.begin() + static_cast<long>(at + 4));
        }
    }
    return out;
}

TEST(PlayFlow, AnOnlinePlayShowsTheSkipPromptOnlyOnceASkipWasAsked) {
    AppHarness h;
    h.writeSetupDone();
    // A song whose first note comes late enough for the intro to be skipped.
    const std::string song = "#TITLE:Intro;\n#OFFSET:0;\n#BPMS:0=60;\n#NOTES:\n     dance-single:\n     :\n"
                             "     Easy:\n     3:\n     0,0,0,0,0:\n0000\n,\n0000\n,\n1000\n,\n0100\n;\n";
    // At 60 beats per minute a measure of four beats lasts 4 s. Two empty measures come first, so
    // the first note falls at 8 s.
    h.start({writeFile(h.temp.path / "songs" / "intro.sm", song).string()});
    ASSERT_NO_FATAL_FAILURE(startOnlineMatch(h, 1));
    AppState& app = *h.app;
    ASSERT_TRUE(canSkipIntro(app.match));
    const Rectangle hint = skipIntroButtonRect();
    // The area in the middle of the screen where the prompt appears: 520 wide, so it starts 260
    // left of the centre.
    const Rectangle prompt{static_cast<float>(GetScreenWidth()) / 2 - 260, 116, 520, 92};
    // Draws the same moment of the match as if the play were of another kind, then sets the kind
    // back to online. No frame is advanced between draws, so two results differ only through the
    // kind or the skip request.
    const auto drawnAs = [&](PlayKind kind) {
        app.play->kind = kind;
        int width = 0;
        std::vector<uint8_t> rgba = drawnPixels(h, width);
        app.play->kind = PlayKind::Online;
        return std::make_pair(pixelsIn(rgba, width, hint), pixelsIn(rgba, width, prompt));
    };
    // A LAN play draws neither; a solo play draws the hint.
    const auto bare = drawnAs(PlayKind::Lan);
    // Shows that the hint would be visible in this area at this moment. Without it, the equality
    // below could hold simply because nothing is ever drawn there.
    ASSERT_NE(drawnAs(PlayKind::Solo).first, bare.first);
    EXPECT_EQ(drawnAs(PlayKind::Online), bare) << "no hint box, no prompt before anyone asked";
    app.onlineLobby.skipRequested = true;
    const auto asked = drawnAs(PlayKind::Online);
    EXPECT_EQ(asked.first, bare.first);
    EXPECT_NE(asked.second, bare.second) << "the prompt shows the request that went out";
}

TEST(PlayFlow, AMissingMusicFileIsNamedAndThePlayRunsOnTheClock) {
    AppHarness h;
    h.writeSetupDone();
    std::string song = shortSong("Quiet");
    // Adds the music line to the song header just before the offset. The named file is never
    // written, so loading has to fail.
    song.insert(song.find("#OFFSET"), "#MUSIC:gone.ogg;\n");
    h.start({writeFile(h.temp.path / "songs" / "quiet" / "quiet.sm", song).string()});
    startFirstSong(h);
    EXPECT_EQ(h.status(), "Playing Quiet. Music file not found: gone.ogg.");
    EXPECT_FALSE(h.app->audio.musicLoaded);
    // The match advances without a stream to follow, and all four notes can still be hit in time.
    playOn(h, true);
    ASSERT_EQ(h.screen(), Screen::Results);
    EXPECT_EQ(h.app->match.players[0].maxCombo, 4);
}

}  // namespace
}  // namespace kestrove::test

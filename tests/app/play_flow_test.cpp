// Whole plays through the real shell: song select to results, pause and
// results rows, battles, replays and the status texts of the end of play.
#include <gtest/gtest.h>

#include "app/end_of_play.h"
#include "app_harness.h"
#include "platform/rl/rl_input_state.h"
#include "ui/results_screen.h"

extern "C" __attribute__((weak)) const char* __asan_default_options() { return "detect_leaks=0"; }

namespace kestrove::test {
namespace {

size_t replayFileCount(const std::filesystem::path& dataDir) {
    size_t count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir / "replays", ec)) {
        if (entry.path().extension() == ".kvr") ++count;
    }
    return count;
}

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
    rl::rlInputGamepadButton(button, true);
    h.frame();
    rl::rlInputGamepadButton(button, false);
    h.frame();
}

TEST(PlayFlow, AGamepadAloneCarriesASoloPlayToItsResults) {
    AppHarness h;
    startWithSongs(h, {"Alpha"});
    rl::rlInputGamepadConnected(true);
    padTap(h, GAMEPAD_BUTTON_RIGHT_FACE_DOWN);
    ASSERT_EQ(h.screen(), Screen::SongSelect);
    padTap(h, GAMEPAD_BUTTON_RIGHT_FACE_DOWN);
    ASSERT_EQ(h.screen(), Screen::Gameplay);
    const int dpad[4] = {GAMEPAD_BUTTON_LEFT_FACE_LEFT, GAMEPAD_BUTTON_LEFT_FACE_DOWN, GAMEPAD_BUTTON_LEFT_FACE_UP,
                         GAMEPAD_BUTTON_LEFT_FACE_RIGHT};
    std::vector<int> held;
    for (int i = 0; i < 1200 && h.screen() == Screen::Gameplay; ++i) {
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
    EXPECT_EQ(h.app->match.clock, pausedAt);  // the match stands still under the menu
    h.tap(KEY_ESCAPE);
    EXPECT_EQ(h.screen(), Screen::Gameplay);
    EXPECT_EQ(h.status(), "Resumed.");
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
    pushKey(KEY_SLASH, true);
    pushText("/");  // the slash key's own character closes the field and is not typed
    pushKey(KEY_SLASH, false);
    h.settle();
    EXPECT_FALSE(h.app->songSelect.songSearchFocused);
    EXPECT_EQ(h.app->songSelect.songSearchQuery, "Bet");
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::Gameplay);
    EXPECT_EQ(h.app->currentSong->title, "Beta");
    playOn(h, false);
    ASSERT_EQ(h.screen(), Screen::Results);
    h.tap(KEY_ESCAPE);
    EXPECT_EQ(h.screen(), Screen::SongSelect);
    EXPECT_EQ(h.status(), "Back to song select.");
    h.run(3);
    EXPECT_EQ(h.screen(), Screen::SongSelect);
    EXPECT_EQ(h.app->songSelect.songSearchQuery, "Bet");
}

TEST(PlayFlow, PauseRowsResumeRestartAndLeave) {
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
        EXPECT_EQ(h.app->pauseRow, c.downs);
        h.tap(KEY_ENTER);
        EXPECT_EQ(h.screen(), c.screen) << c.status;
        EXPECT_EQ(h.status(), c.status);
        if (c.downs == 1) {
            EXPECT_LT(h.app->match.clock, 0.1);
        }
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
    h.click(resultsLayout()[1]);
    EXPECT_EQ(h.screen(), Screen::Gameplay);
    EXPECT_EQ(h.status(), "Playing Alpha");
    EXPECT_TRUE(h.app->replays.recording.has_value());
    EXPECT_FALSE(h.app->resultHandled);
    playOn(h, false);
    ASSERT_EQ(h.screen(), Screen::Results);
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
    EXPECT_TRUE(h.app->quitConfirmOpen);
    EXPECT_EQ(h.status(), "Confirm quit match.");
    h.tap(KEY_ESCAPE);
    EXPECT_FALSE(h.app->quitConfirmOpen);
    EXPECT_EQ(h.status(), "Quit cancelled.");
    playOn(h, false);
    ASSERT_EQ(h.screen(), Screen::Results);
    EXPECT_EQ(h.status(), resultBannerText(h.app->match) + ". Match summary saved.");
    EXPECT_EQ(h.app->replays.summaries.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(h.dataDir / "match_summaries.tsv"));
    ASSERT_FALSE(h.app->match.setComplete);
    h.tap(KEY_RIGHT);
    h.tap(KEY_ENTER);
    EXPECT_EQ(h.screen(), Screen::Gameplay);
    EXPECT_EQ(h.status(), "Round 2. Set P1 " + std::to_string(h.app->match.playerRoundsWon) + " - Opponent " +
                              std::to_string(h.app->match.opponentRoundsWon) + ".");
    EXPECT_TRUE(h.app->resultHandled);
}

TEST(PlayFlow, TwoLocalPlayersQuitThroughTheConfirmation) {
    AppHarness h;
    startWithSongs(h, {"Alpha"});
    h.tap(KEY_ENTER);
    h.app->playMode = MatchMode::LocalMultiplayer;
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::Gameplay);
    EXPECT_EQ(h.app->match.mode, MatchMode::LocalMultiplayer);
    EXPECT_TRUE(h.app->replays.recording.has_value());
    h.tap(KEY_ESCAPE);
    ASSERT_TRUE(h.app->quitConfirmOpen);
    const double before = h.app->match.clock;
    h.tap(KEY_RIGHT);  // flips the row while the play goes on underneath
    EXPECT_EQ(h.app->quitConfirmRow, 1);
    EXPECT_GT(h.app->match.clock, before);
    h.tap(KEY_LEFT);
    h.tap(KEY_ENTER);
    EXPECT_EQ(h.screen(), Screen::MainMenu);
    EXPECT_EQ(h.status(), "Match quit.");
    EXPECT_FALSE(h.app->replays.recording.has_value());
}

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
    EXPECT_TRUE(h.app->replayPlaybackActive);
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
    std::filesystem::create_directories(h.dataDir / "scores.tsv" / "blocked");
    startFirstSong(h);
    playOn(h, true);
    ASSERT_EQ(h.screen(), Screen::Results);
    EXPECT_EQ(h.status(), "Profile and replay saved; could not save the score.");
}

TEST(PlayFlow, SoloSaveStatusNamesWhatWasNotSaved) {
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

}  // namespace
}  // namespace kestrove::test

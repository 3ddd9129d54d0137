// Dropped files, global keys, and the menu screens' steps of the real shell.
#include <gtest/gtest.h>

#include "app/menu_flows.h"
#include "ui/first_run_setup.h"
#include "ui/main_menu.h"
#include "app_harness.h"
#include "content/library_fixtures.h"
#include "ui/song_select_layout.h"
#include "content/replay_store.h"

// Weak linkage lets several test files define this function and still be linked into one program;
// a strong definition elsewhere would take precedence.
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "detect_leaks=0"; }

namespace kestrove::test {
namespace {

// A replay file of another data folder, named in capitals.
std::filesystem::path writeReplayElsewhere(const std::filesystem::path& folder) {
    // A second store, opened on its own folder, records the replay, so the app under test has not
    // seen it before the drop.
    ReplayStore other;
    other.open(folder / "other-data");
    other.beginRecording("chart-x", "Dropped Tune", MatchMode::Singleplayer);
    other.recordInput(0, Direction::Left, NoteKind::Dance, 1.0);
    const std::optional<Replay> written = other.finishRecordingWithFigures(1000, 1, 100, 0.5);
    EXPECT_TRUE(written.has_value());
    const std::filesystem::path dropped = folder / "DROPPED.KVR";
    // The copy gets a name and extension in capitals, so the import has to recognise a replay
    // whatever the case of its extension.
    std::filesystem::copy_file(written->file, dropped);
    return dropped;
}

TEST(ShellDrops, EachDroppedPathGoesToItsOwnImport) {
    AppHarness h;
    h.writeSetupDone();
    h.start();
    const auto chart = writeFile(h.temp.path / "in" / "one.sm", shortSong("One"));
    h.drop({chart});
    EXPECT_EQ(h.status(), "Imported 1 new, updated 0, skipped 0.");

    // Two charts in separate subfolders: the import has to walk down from the dropped folder to
    // find them.
    writeFile(h.temp.path / "folder" / "a" / "a.sm", shortSong("Folder A"));
    writeFile(h.temp.path / "folder" / "b" / "b.sm", shortSong("Folder B"));
    h.drop({h.temp.path / "folder"});
    EXPECT_EQ(h.status(), "Imported 2 new, updated 0, skipped 0.");
    // One chart from the first drop and two from the folder, so a later drop adds to the library
    // and does not replace it.
    EXPECT_EQ(h.app->library.entries.size(), 3u);

    h.drop({writeReplayElsewhere(h.temp.path)});
    EXPECT_EQ(h.status(), "Replay imported: Dropped Tune");
    EXPECT_EQ(h.app->replays.replays.size(), 1u);

    // The pack is dropped as a folder; its manifest.ini is what sets it apart from a folder of
    // songs.
    const auto pack = h.temp.path / "clicky";
    writeFile(pack / "manifest.ini", "type=sfx\nid=clicky\nname=Clicky\npreset=soft\n");
    h.drop({pack});
    // Only the end of the message is looked for, and the pack's id is read from the settings
    // below, so the test does not depend on the name the import gives the installed pack.
    EXPECT_NE(h.status().find(" SFX pack is active."), std::string::npos) << h.status();
    EXPECT_EQ(h.app->settings.activeSfxPack, h.app->assets.findById(h.app->settings.activeSfxPack)->id);
    EXPECT_NE(readFile(h.dataDir / "settings.ini").find("activeSfxPack=" + h.app->settings.activeSfxPack),
              std::string::npos);
}

TEST(ShellDrops, SeveralPathsInOneDropLeaveTheLastMessage) {
    AppHarness h;
    h.writeSetupDone();
    h.start();
    const auto chart = writeFile(h.temp.path / "in" / "one.sm", shortSong("One"));
    // The paths are handled in order. The chart is imported first, as the library count shows, and
    // then the message for the second path replaces the one for the chart.
    h.drop({chart, h.temp.path / "nothing-here.txt"});
    EXPECT_EQ(h.app->library.entries.size(), 1u);
    EXPECT_EQ(h.status(), "Path was not a chart file or folder.");
}

TEST(ShellKeys, EscapeNeverClosesTheWindowOnAnyScreen) {
    AppHarness h;
    const auto chart = writeFile(h.temp.path / "in" / "one.sm", shortSong("One"));
    // No setup-done file is written, so the app opens on the first-run setup, while the chart
    // passed at the start gives the later steps something to play.
    h.start({chart.string()});
    // raylib closes the window on Escape unless its exit key is changed, so both the app's own
    // running flag and raylib's answer are checked. Two presses also cover the screen that the
    // first press leads to.
    auto escapeTwice = [&](const char* where) {
        h.tap(KEY_ESCAPE);
        h.tap(KEY_ESCAPE);
        EXPECT_TRUE(h.running) << where;
        EXPECT_FALSE(WindowShouldClose()) << where;
    };
    escapeTwice("first setup");
    h.app->screen = Screen::MainMenu;
    escapeTwice("main menu");
    // The menu is still on its first row, so one Enter opens song select and the next starts the
    // only song.
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::SongSelect);
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::Gameplay);
    h.tap(KEY_ESCAPE);
    ASSERT_EQ(h.screen(), Screen::Pause);
    escapeTwice("pause and gameplay");  // resumed, then paused again
    // The two presses before went from pause to gameplay and back to pause; this one resumes, so
    // the song can be played to its end.
    h.tap(KEY_ESCAPE);
    ASSERT_EQ(h.screen(), Screen::Gameplay);
    playOn(h, false);
    ASSERT_EQ(h.screen(), Screen::Results);
    // The first Escape goes from the results to song select and the second from there to the main
    // menu.
    escapeTwice("results and song select");
    EXPECT_EQ(h.screen(), Screen::MainMenu);
}

TEST(ShellKeys, F3TogglesThePerformanceOverlayAndSavesIt) {
    AppHarness h;
    h.writeSetupDone();
    h.start();
    h.tap(KEY_F3);
    EXPECT_TRUE(h.app->settings.showPerformanceOverlay);
    EXPECT_EQ(h.status(), "Performance overlay on.");
    // The file is read while the overlay is on, before the second press turns it off again.
    EXPECT_NE(readFile(h.dataDir / "settings.ini").find("showPerformanceOverlay=1"), std::string::npos);
    h.tap(KEY_F3);
    EXPECT_EQ(h.status(), "Performance overlay off.");
}

TEST(MainMenuStep, RowsWrapAndOpenTheirScreens) {
    AppHarness h;
    h.writeSetupDone();
    h.start();
    // The menu has eight rows, 0 to 7, so up from 0 wraps to 7 and down wraps back to 0.
    h.tap(KEY_UP);
    EXPECT_EQ(h.app->mainMenuItem, 7);
    h.tap(KEY_DOWN);
    EXPECT_EQ(h.app->mainMenuItem, 0);
    // The layout is asked for at the window's current size, so the click lands on the row where it
    // is drawn. Row 1 opens song select for a battle against the bot.
    h.click(mainMenuLayout(static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight()))[1]);
    EXPECT_EQ(h.screen(), Screen::SongSelect);
    EXPECT_EQ(h.app->playMode, MatchMode::BotBattle);
    h.app->screen = Screen::MainMenu;
    h.app->mainMenuItem = 7;
    h.tap(KEY_ENTER);
    EXPECT_FALSE(h.running);  // Quit: the frame is drawn, then the loop ends
}

TEST(FirstRunStep, RowsSetUpTheLibraryAndLeaveForTheMainMenu) {
    AppHarness h;
    h.start();
    ASSERT_EQ(h.screen(), Screen::FirstRunSetup);
    // Four rows: up from 0 wraps to 3, then two downs go to 0 and 1.
    h.tap(KEY_UP);
    EXPECT_EQ(h.app->firstRunRow, 3);
    h.tap(KEY_DOWN);
    h.tap(KEY_DOWN);  // row 1: detection toggle
    // The starting value is remembered, not assumed, so the test holds whichever way the default
    // is set.
    const bool before = h.app->settings.autoScanLibraries;
    h.tap(KEY_ENTER);
    EXPECT_NE(h.app->settings.autoScanLibraries, before);
    EXPECT_EQ(h.status(), before ? "Known path detection disabled." : "Known path detection enabled.");
    // Changing the detection option alone does not finish the setup; the click on row 2 below
    // does, and saves it.
    EXPECT_FALSE(h.app->settings.setupComplete);
    h.click(firstRunSetupLayout(GetScreenWidth())[2]);
    EXPECT_EQ(h.screen(), Screen::MainMenu);
    EXPECT_EQ(h.status(), "Setup saved. Drop song folders or asset packs anytime.");
    EXPECT_NE(readFile(h.dataDir / "settings.ini").find("setupComplete=1"), std::string::npos);
}

TEST(FirstRunStep, ScanRunsInTheBackgroundWhileFramesGoOn) {
    AppHarness h;
    writeFile(h.temp.path / "mine" / "a" / "a.sm", shortSong("Mine A"));
    writeFile(h.temp.path / "mine" / "b" / "b.sm", shortSong("Mine B"));
    // The settings file is written by hand before the start. It names a library folder but not a
    // finished setup, so the app still opens on the setup screen.
    writeFile(h.dataDir / "settings.ini", "autoScanLibraries=1\nsongLibraryPaths=" + (h.temp.path / "mine").string() + "\n");
    h.start();
    ASSERT_EQ(h.screen(), Screen::FirstRunSetup);
    h.tap(KEY_ENTER);
    // The setup counts as complete as soon as the scan is started, not when it ends.
    EXPECT_TRUE(h.app->settings.setupComplete);
    int frames = 0;
    // The limit of 600 frames turns a scan that does not end into a failed check below, not a test
    // that hangs.
    while (h.app->libraryScan.running && frames < 600) {
        h.frame();
        ++frames;
    }
    EXPECT_FALSE(h.app->libraryScan.running);
    EXPECT_EQ(h.app->library.entries.size(), 2u);
    EXPECT_NE(h.status().find("2 new"), std::string::npos) << h.status();
    // A finished scan leaves the user on the setup screen; only the message changes.
    EXPECT_EQ(h.screen(), Screen::FirstRunSetup);
}

TEST(FirstRunStep, OpenSettingsKeepsSetupAndOpensTheSettingsAtTheirStart) {
    AppHarness h;
    h.start();
    // The menu is put deep inside a category first, so the checks below show that opening from the
    // setup goes back to the list and its first entry.
    h.app->settingsScreens.menu = {4, 2, true};
    h.app->firstRunRow = 3;
    h.tap(KEY_ENTER);
    EXPECT_EQ(h.screen(), Screen::SettingsMenu);
    EXPECT_EQ(h.app->settingsScreens.menu.settingsCategory, 0);
    EXPECT_EQ(h.app->settingsScreens.menu.settingsRow, 0);
    EXPECT_FALSE(h.app->settingsScreens.menu.settingsInCategory);
    EXPECT_TRUE(h.app->settings.setupComplete);
    EXPECT_EQ(h.status(), "Setup saved. Settings opened.");
}

TEST(SongSelectStep, BackClosesSearchThenClearsTheQueryThenLeaves) {
    AppHarness h;
    startWithSongs(h, {"Alpha", "Beta"});
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::SongSelect);
    h.tap(KEY_SLASH);
    h.type("al");
    EXPECT_EQ(h.app->songSelect.songSearchQuery, "al");
    // The press and release are pushed one after the other, then settled together; they must
    // remove exactly one letter, from "al" to "a".
    pushKey(KEY_BACKSPACE, true);
    pushKey(KEY_BACKSPACE, false);
    h.settle();
    EXPECT_EQ(h.app->songSelect.songSearchQuery, "a");
    // Each Escape undoes one layer. The first only takes the focus from the search and keeps its
    // text, the second clears the text, and the third leaves the screen.
    h.tap(KEY_ESCAPE);
    EXPECT_FALSE(h.app->songSelect.songSearchFocused);
    EXPECT_EQ(h.app->songSelect.songSearchQuery, "a");
    h.tap(KEY_ESCAPE);
    EXPECT_EQ(h.app->songSelect.songSearchQuery, "");
    EXPECT_EQ(h.screen(), Screen::SongSelect);
    h.tap(KEY_ESCAPE);
    EXPECT_EQ(h.screen(), Screen::MainMenu);
}

TEST(SongSelectStep, ASingleDifficultyMakesLeftAndRightSortAndRowsMove) {
    AppHarness h;
    startWithSongs(h, {"Alpha", "Beta"});
    h.tap(KEY_ENTER);
    // The sort modes run from 0 to 3 and wrap: right gives 1, two lefts give 0 and then 3, and one
    // more right returns to 0.
    h.tap(KEY_RIGHT);
    EXPECT_EQ(h.app->songSelect.songSortMode, 1);
    h.tap(KEY_LEFT);
    h.tap(KEY_LEFT);
    EXPECT_EQ(h.app->songSelect.songSortMode, 3);
    h.tap(KEY_RIGHT);
    // With two songs, up from row 0 wraps to row 1 and down wraps back.
    h.tap(KEY_UP);
    EXPECT_EQ(h.app->songSelect.selectedSongRow, 1);
    h.tap(KEY_DOWN);
    EXPECT_EQ(h.app->songSelect.selectedSongRow, 0);
}

TEST(SongSelectStep, TwoDifficultiesMakeLeftAndRightChangeTheDifficulty) {
    AppHarness h;
    h.writeSetupDone();
    // One song file with two charts, since left and right change the difficulty only when there is
    // more than one to choose from.
    const auto song = writeFile(h.temp.path / "song" / "duo.sm",
                                smSong("Duo", {"Easy", "Hard"}));
    h.start({song.string()});
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::SongSelect);
    h.tap(KEY_RIGHT);
    EXPECT_EQ(h.app->songSelect.selectedDifficulty, 1);
    EXPECT_EQ(h.status(), "Difficulty Hard");
    h.run(3);  // the choice stays over the following frames
    EXPECT_EQ(h.app->songSelect.selectedDifficulty, 1);
    // The same key that sorts a list of single-difficulty songs must leave the sort mode alone
    // here.
    EXPECT_EQ(h.app->songSelect.songSortMode, 0);
    h.tap(KEY_RIGHT);  // wraps round
    EXPECT_EQ(h.status(), "Difficulty Easy");
    // Left from Easy wraps to Hard, and the game has to start with that chart, not the first one
    // in the file.
    h.tap(KEY_LEFT);
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::Gameplay);
    EXPECT_EQ(h.app->play->song->difficulty, "Hard");
}

TEST(SongSelectStep, TheFrameThatReopensSongSelectIgnoresSelectBackAndClicks) {
    AppHarness h;
    startWithSongs(h, {"Alpha"});
    h.tap(KEY_ENTER);
    // A confirm, a back and a click all arriving with the switch into song select.
    h.app->screen = Screen::SongSelect;
    h.app->songSelectReopened = true;
    pushKey(KEY_ENTER, true);
    pushKey(KEY_ESCAPE, true);
    pushMouseButton(GetScreenWidth() - 100.0f, 200, true);
    // The inputs pushed above are read at the end of this frame, so they can act only in the next
    // one. This frame also uses up the reopened flag, which is why it is set again before the
    // second run.
    h.run(1);  // events read at this frame's end
    h.app->songSelectReopened = true;
    h.run(1);
    EXPECT_EQ(h.screen(), Screen::SongSelect);
    // The flag covers a single frame, after which input counts again.
    EXPECT_FALSE(h.app->songSelectReopened);
    // The held keys and button are released first, so the Enter that follows is a new press.
    pushKey(KEY_ENTER, false);
    pushKey(KEY_ESCAPE, false);
    pushMouseButton(GetScreenWidth() - 100.0f, 200, false);
    h.settle();
    h.tap(KEY_ENTER);
    EXPECT_EQ(h.screen(), Screen::Gameplay);
}

TEST(SongSelectStep, ClickingARowSelectsItAndASecondClickStartsIt) {
    AppHarness h;
    startWithSongs(h, {"Alpha", "Beta"});
    h.tap(KEY_ENTER);
    // A frame runs before the first click, so song select has been through its own update with the
    // songs listed.
    h.run(1);
    const SongSelectLayout layout =
        songSelectLayout(static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight()));
    const std::vector<UiRow> rows = songSelectRowLayout(layout, 2, 0);
    ASSERT_EQ(rows.size(), 2u);
    h.click(rows[1]);
    EXPECT_EQ(h.app->songSelect.selectedSongRow, 1);
    EXPECT_EQ(h.screen(), Screen::SongSelect);
    // The positions are worked out again with row 1 selected, because the layout takes the
    // selection into account. The click then lands on the row already selected and starts it.
    h.click(songSelectRowLayout(layout, 2, 1)[1]);
    EXPECT_EQ(h.screen(), Screen::Gameplay);
    EXPECT_EQ(h.app->play->song->title, "Beta");
}

}  // namespace
}  // namespace kestrove::test

// Thousands of frames of seeded random input over every screen of the
// shell: nothing may crash, and every store must load afterwards.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "app/collections_flow.h"
#include "app/song_select_flow.h"
#include "app_harness.h"
#include "test_support/lan_peer.h"
#include "content/replay_store.h"
#include "online/test_backend.h"

extern "C" __attribute__((weak)) const char* __asan_default_options() { return "detect_leaks=0"; }

namespace kestrove::test {
namespace {

constexpr int kScreenCases = 17;  // the cases of enterScreen
constexpr int kFramesPerScreen = 300;
// Twice round the cases: an odd count of them puts each screen once under the
// online overlay and once without it.
constexpr int kFrames = 2 * kScreenCases * kFramesPerScreen;

// Keys a player reaches; F12 (screenshots into the working folder) is left out.
const int kKeys[] = {KEY_UP,   KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_ENTER, KEY_ESCAPE, KEY_SLASH, KEY_M,
                     KEY_P,    KEY_R,    KEY_TAB,  KEY_SPACE, KEY_BACKSPACE, KEY_A,  KEY_J,     KEY_F3,
                     KEY_U,    KEY_F9,   KEY_KP_4, KEY_RIGHT_SHIFT};

// Puts the shell on the screen by the route a player takes to it.
void enterScreen(AppHarness& h, int which) {
    AppState& app = *h.app;
    switch (which % kScreenCases) {
        case 0: app.screen = Screen::FirstRunSetup; break;
        case 1: app.screen = Screen::MainMenu; break;
        case 2:
            app.screen = Screen::SongSelect;
            app.songSelectReopened = true;
            break;
        case 7: app.screen = Screen::SettingsMenu; break;
        case 8: app.screen = Screen::KeybindEditor; break;
        case 9: app.screen = Screen::HudLayoutEditor; break;
        case 10: app.screen = Screen::Tutorial; break;
        case 11: app.screen = Screen::Assets; break;
        case 12: app.screen = Screen::MainMenu; openSongCollections(app); break;
        case 6:  // a play left to run out, then random input on its results
            app.playMode = MatchMode::Singleplayer;
            app.screen = Screen::SongSelect;
            startSelectedChart(app);
            playOn(h, false);
            break;
        case 13: app.screen = Screen::MultiplayerMenu; break;
        case 14: app.screen = Screen::LanJoin; break;
        case 15:  // a lobby of a signed-in player whose requests fail at once
            app.account.loggedIn = true;
            app.account.username = "fuzz";
            app.account.token = "tok-fuzz";
            app.onlineLobby.matchId = "m-fuzz";
            app.onlineLobby.slot = 1;
            app.screen = Screen::OnlineLobby;
            break;
        case 16: app.screen = Screen::Account; break;
        default:
            app.playMode = which % kScreenCases == 3 ? MatchMode::Singleplayer
                           : which % kScreenCases == 4 ? MatchMode::BotBattle
                                            : MatchMode::LocalMultiplayer;
            app.screen = Screen::SongSelect;
            startSelectedChart(app);
            break;
    }
}

TEST(RandomInput, EveryScreenSurvivesSeededRandomInputAndTheStoresStillLoad) {
    // Collection downloads the run starts go to a loopback port where nothing listens.
    setenv("KESTROVE_PACKS_URL", ("https://127.0.0.1:" + std::to_string(closedLoopbackPort())).c_str(), 1);
    AppHarness h;
    setenv("KESTROVE_BACKEND_URL", "https://127.0.0.1:9", 1);  // online requests fail at once
    h.writeSetupDone();
    const auto songs = h.temp.path / "songs";
    writeFile(songs / "a" / "a.sm", shortSong("Alpha"));
    writeFile(songs / "b" / "b.sm", shortSong("Beta", "Hard", 9));
    // A small window: cheaper frames, and every layout pressed for room.
    h.start({songs.string()}, 800, 450);
    h.app->account.loggedIn = true;  // the overlay's chat line takes input only when logged in
    h.app->account.username = "fuzz";
    h.app->account.token = "fuzz-token";
    h.app->services.backend = {"127.0.0.1", 9};  // no request leaves the machine
    h.app->lan.hostAddress = "127.0.0.1";        // nor does a LAN host listen beyond it
    h.app->settings.networkPort = freeLoopbackPort();  // nor on the port tests beside it use
    const std::vector<std::filesystem::path> drops = {
        writeFile(h.temp.path / "drop" / "c.sm", shortSong("Gamma")),
        writeFile(h.temp.path / "drop" / "broken.kvr", "KESTROVE_REPLAY 2\nnot a replay\n"),
        writeFile(h.temp.path / "pack" / "manifest.ini", "type=sfx\nid=fuzz\nname=Fuzz\n").parent_path(),
        h.temp.path / "missing" / "nothing.osu",
        songs,
    };
    std::mt19937 random(20261226u);
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    const float w = static_cast<float>(GetScreenWidth());
    const float hgt = static_cast<float>(GetScreenHeight());
    std::set<Screen> seen;
    std::set<Screen> underOverlay;
    for (int frame = 0; frame < kFrames; ++frame) {
        if (frame % kFramesPerScreen == 0) {
            enterScreen(h, frame / kFramesPerScreen);
            // Every other screen starts under the online overlay, on a tab of its own.
            if ((frame / kFramesPerScreen) % 2 == 1 && !h.app->hub.open) {
                h.app->hub.open = true;
                h.app->hub.tab = static_cast<int32_t>((frame / kFramesPerScreen) % 6);
            }
        }
        if (chance(30)) {
            const int key = kKeys[random() % std::size(kKeys)];
            pushKey(key, true);
            if (chance(80)) pushKey(key, false);
        }
        // On the LAN join form typed text would name the host to join: the run
        // joins only loopback (an empty field), so it types nothing there.
        if (h.screen() == Screen::LanJoin) h.app->lanJoinHost.clear();
        if (chance(5) && h.screen() != Screen::LanJoin) pushText(std::string(1, static_cast<char>(32 + random() % 95)));
        if (chance(10)) pushMouseMove(static_cast<float>(random() % static_cast<unsigned>(w)),
                                      static_cast<float>(random() % static_cast<unsigned>(hgt)));
        if (chance(5)) {
            const float x = static_cast<float>(random() % static_cast<unsigned>(w));
            const float y = static_cast<float>(random() % static_cast<unsigned>(hgt));
            pushMouseButton(x, y, true);
            pushMouseButton(x, y, false);
        }
        if (chance(3)) pushWheel(chance(50) ? 1.0f : -1.0f);
        if (chance(1)) pushDrop({drops[random() % drops.size()]});
        h.frame();
        seen.insert(h.screen());
        if (h.app->hub.open) underOverlay.insert(h.screen());
        if (!h.running) {  // Quit from the main menu: the run goes on
            h.app->quitRequested = false;
            h.running = true;
        }
    }
    // Every screen there is, so a new one cannot be left out of the run.
    for (int i = 0; i < kScreenCount; ++i) {
        const auto s = static_cast<Screen>(i);
        EXPECT_TRUE(seen.count(s)) << screenTitle(s);
    }
    EXPECT_GE(underOverlay.size(), 4u);
    h.stop();

    Settings settings;
    EXPECT_TRUE(settings.load(h.dataDir / "settings.ini"));
    ChartLibrary library;
    EXPECT_TRUE(library.open(h.dataDir));
    EXPECT_GE(library.entries.size(), 2u);
    EXPECT_TRUE(library.loadScores());
    ProfileStore profiles;
    profiles.load(h.dataDir, settings.username);
    EXPECT_FALSE(profiles.profiles.empty());
    ReplayStore replays;
    replays.open(h.dataDir);
    for (const Replay& replay : replays.replays) EXPECT_TRUE(replays.readReplayFile(replay).has_value()) << replay.id;
}

}  // namespace
}  // namespace kestrove::test

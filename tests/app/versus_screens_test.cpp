// The multiplayer menu, LAN join form, online lobby and account screen
// through the real frame loop: keys, clicks and typing, what they store and
// start, and a fixed-seed run of random input over all four.
#include <gtest/gtest.h>

#include <random>

#include "app/end_of_play.h"
#include "app/online_flow.h"
#include "app_harness.h"
#include "test_support/lan_peer.h"
#include "online/online_match_play.h"
#include "ui/online_screens.h"

namespace kestrove::test {
namespace {

// No backend answers here: requests fail at once instead of leaving the machine.
void aimAtNothing(AppHarness& h) {
    h.app->services.backend = {"127.0.0.1", 9};
    h.app->lan.hostAddress = "127.0.0.1";  // a LAN host listens on loopback only
    // A port of its own: tests running beside this one host on the default port.
    h.app->settings.networkPort = freeLoopbackPort();
}

int jobsNamed(const AppHarness& h, const std::string& name) {
    int count = 0;
    for (const OnlineJob& job : h.app->jobs.jobs) count += job.name == name ? 1 : 0;
    return count;
}

struct VersusScreens : ::testing::Test {
    AppHarness h;
    void SetUp() override {
        h.writeSetupDone();
        h.start();
        aimAtNothing(h);
    }
    void openMultiplayer() {
        h.app->mainMenuItem = 2;
        h.tap(KEY_ENTER);
        ASSERT_EQ(h.screen(), Screen::MultiplayerMenu);
    }
    UiRow menuRow(int i) { return multiplayerMenuLayout(GetScreenWidth(), GetScreenHeight())[static_cast<size_t>(i)]; }
};

TEST_F(VersusScreens, PortRowStepsByKeyAndClickWithinItsRangeAndSaves) {
    openMultiplayer();
    h.app->settings.networkPort = 1026;
    h.app->multiplayerRow = 4;
    h.tap(KEY_LEFT);
    EXPECT_EQ(h.app->settings.networkPort, 1024);
    h.tap(KEY_LEFT);
    EXPECT_EQ(h.app->settings.networkPort, 1024);
    EXPECT_NE(readFile(h.dataDir / "settings.ini").find("networkPort=1024"), std::string::npos);
    h.tap(KEY_ENTER);  // select on the port row does nothing
    EXPECT_EQ(h.screen(), Screen::MultiplayerMenu);
    h.app->settings.networkPort = 65533;
    h.tap(KEY_RIGHT);
    EXPECT_EQ(h.app->settings.networkPort, 65535);
    const UiRow port = menuRow(4);
    h.click(port.x + 10, port.y + 20);
    EXPECT_EQ(h.app->settings.networkPort, 65530);
    h.click(port.x + port.width - 10, port.y + 20);
    EXPECT_EQ(h.app->settings.networkPort, 65535);
    EXPECT_EQ(h.screen(), Screen::MultiplayerMenu);
    EXPECT_NE(readFile(h.dataDir / "settings.ini").find("networkPort=65535"), std::string::npos);
}

TEST_F(VersusScreens, RowsOpenTheirScreensAndOnlineNeedsALogin) {
    openMultiplayer();
    h.click(menuRow(0));
    EXPECT_EQ(h.status(), "Login before joining a server-owned online match.");
    EXPECT_EQ(h.screen(), Screen::MultiplayerMenu);

    h.click(menuRow(1));
    EXPECT_EQ(h.screen(), Screen::SongSelect);
    EXPECT_EQ(h.app->playMode, MatchMode::LocalMultiplayer);
    h.tap(KEY_ESCAPE);
    openMultiplayer();

    h.app->settings.networkPort = 40123;
    h.app->lan.startClient("127.0.0.1", 40999);
    h.click(menuRow(2));
    EXPECT_EQ(h.screen(), Screen::SongSelect);
    EXPECT_EQ(h.app->lan.role(), LanRole::Host);  // the client was stopped first
    EXPECT_EQ(h.status(), "Hosting LAN practice. For online PvP, use Online Match (Server).");
    h.app->lan.stop();
    h.app->screen = Screen::MultiplayerMenu;

    h.app->settings.networkHost = "127.0.0.7";
    h.click(menuRow(3));
    EXPECT_EQ(h.screen(), Screen::LanJoin);
    EXPECT_EQ(h.app->lanJoinHost, "127.0.0.7");
    h.tap(KEY_ESCAPE);
    EXPECT_EQ(h.screen(), Screen::MultiplayerMenu);
    h.click(menuRow(5));
    EXPECT_EQ(h.screen(), Screen::MainMenu);
}

TEST_F(VersusScreens, LanJoinTypesHostCharactersAndAnEmptyFieldConnectsToLoopback) {
    h.app->lanJoinHost = "";
    h.app->screen = Screen::LanJoin;
    h.type("my host:80");
    EXPECT_EQ(h.app->lanJoinHost, "myhost80");
    for (int i = 0; i < 8; ++i) h.tap(KEY_BACKSPACE);
    EXPECT_EQ(h.app->lanJoinHost, "");
    h.tap(KEY_ENTER);
    EXPECT_EQ(h.app->settings.networkHost, "127.0.0.1");
    EXPECT_NE(readFile(h.dataDir / "settings.ini").find("networkHost=127.0.0.1"), std::string::npos);
    EXPECT_EQ(h.app->lan.role(), LanRole::Client);
    EXPECT_EQ(h.status(), "Connecting to LAN host...");
    EXPECT_EQ(h.screen(), Screen::LanJoin);
    h.click(lanJoinLayout(GetScreenWidth())[1]);
    EXPECT_EQ(h.screen(), Screen::MultiplayerMenu);
    EXPECT_EQ(h.app->lan.role(), LanRole::None);
    EXPECT_EQ(h.status(), "LAN connection closed.");
}

TEST_F(VersusScreens, StoppedHostingNoLongerReadsAsHosting) {
    openMultiplayer();
    h.click(menuRow(2));
    ASSERT_EQ(h.screen(), Screen::SongSelect);
    ASSERT_EQ(h.status(), "Hosting LAN practice. For online PvP, use Online Match (Server).");
    h.tap(KEY_ESCAPE);
    EXPECT_EQ(h.screen(), Screen::MainMenu);
    EXPECT_EQ(h.app->lan.role(), LanRole::None);
    EXPECT_EQ(h.status(), "LAN hosting stopped.");
    h.run(3);
    EXPECT_EQ(h.status(), "LAN hosting stopped.");
}

TEST_F(VersusScreens, LeavingSongSelectForTheMainMenuLeavesAnOnlineMatch) {
    h.app->account.loggedIn = true;
    h.app->account.username = "gus";
    h.app->account.token = "tok-gus";
    OnlineLobbyState& lobby = h.app->onlineLobby;
    lobby.matchId = "m-7";
    lobby.slot = 1;
    lobby.onlineMatch = true;  // what an online play left behind
    h.app->screen = Screen::SongSelect;
    h.run(1);
    h.tap(KEY_ESCAPE);
    EXPECT_EQ(h.screen(), Screen::MainMenu);
    EXPECT_TRUE(lobby.matchId.empty());
    EXPECT_FALSE(lobby.onlineMatch);
    int leaves = 0;
    for (const OnlineJob& job : h.app->jobs.jobs) leaves += job.name.rfind("leave-", 0) == 0 ? 1 : 0;
    EXPECT_EQ(leaves, 1) << "the server is told before the lobby is cleared";
}

TEST_F(VersusScreens, AccountRowsTakeOnlyTheirCharacters) {
    h.app->settings.username.clear();
    h.app->screen = Screen::Account;
    h.app->accountRow = 0;
    h.type("a b!");
    EXPECT_EQ(h.app->settings.username, "ab");
    EXPECT_EQ(h.app->account.username, "ab");
    h.app->accountRow = 1;
    h.type("a b!");
    EXPECT_EQ(h.app->accountPassword, "ab!");
    h.app->accountRow = 2;
    h.type("a b!");
    EXPECT_EQ(h.app->avatarPath, "a b!");
    h.app->accountRow = 0;
    h.tap(KEY_BACKSPACE);
    EXPECT_EQ(h.app->settings.username, "a");
    EXPECT_NE(readFile(h.dataDir / "settings.ini").find("username=a\n"), std::string::npos);
    h.app->accountRow = 4;
    h.tap(KEY_ENTER);
    EXPECT_EQ(h.status(), "Login before uploading an avatar.");
    h.tap(KEY_ESCAPE);
    EXPECT_EQ(h.screen(), Screen::MainMenu);
}

TEST_F(VersusScreens, AnImageDroppedOnTheAccountScreenBecomesTheAvatarPath) {
    h.app->screen = Screen::Account;
    const auto image = writeFile(h.temp.path / "me.PNG", "not really a picture");
    h.drop({image});
    EXPECT_EQ(h.app->avatarPath, image.string());
    EXPECT_EQ(h.status(), "Avatar image selected.");
    const auto chart = writeFile(h.temp.path / "in" / "one.sm", shortSong("One"));
    h.drop({chart});  // anything else is imported as everywhere
    EXPECT_EQ(h.app->avatarPath, image.string());
    EXPECT_EQ(h.app->library.entries.size(), 1u);
}

TEST_F(VersusScreens, EnterOnThePasswordRowLogsInOnce) {
    h.app->screen = Screen::Account;
    h.app->accountRow = 1;
    h.app->settings.username.clear();
    pushKey(KEY_ENTER, true);
    pushKey(KEY_ENTER, false);
    h.run(2);
    EXPECT_EQ(h.app->accountRow, 3);
    // Jobs complete before the screen's step, so a second activation in the same
    // step would have been refused with "Account request already running.".
    EXPECT_EQ(h.status(), "Logging in...");
}

TEST_F(VersusScreens, LobbyKeysByRoleAndNoPollWithoutAMatch) {
    h.app->screen = Screen::OnlineLobby;
    h.app->account.loggedIn = true;
    h.app->account.username = "gus";
    h.app->account.token = "tok-gus";
    h.run(90);  // 1.5 s with no match id: no poll
    EXPECT_EQ(jobsNamed(h, "lobby-poll"), 0);

    OnlineLobbyState& lobby = h.app->onlineLobby;
    lobby.matchId = "m-1";
    lobby.slot = 2;
    lobby.host = "hana";
    h.tap(KEY_ENTER);  // a guest toggles ready
    EXPECT_EQ(h.status(), "Readying...");
    lobby.host = "gus";
    lobby.chartTitle.clear();
    h.tap(KEY_ENTER);  // a host without a chart picks one
    EXPECT_EQ(h.screen(), Screen::SongSelect);
    EXPECT_EQ(h.status(), "Pick the online lobby chart.");
    h.tap(KEY_ESCAPE);  // back on song select returns to the lobby
    EXPECT_EQ(h.screen(), Screen::OnlineLobby);
    EXPECT_EQ(h.status(), "Returned to online lobby.");
    h.tap(KEY_ESCAPE);
    EXPECT_EQ(h.screen(), Screen::MultiplayerMenu);
    EXPECT_EQ(h.status(), "Left online lobby.");
    EXPECT_TRUE(lobby.matchId.empty());
}

// Random keys, typing and clicks over the four screens: none may crash, leave
// the loop or reach a screen outside the state machine.
TEST(VersusScreensRandom, FixedSeedInputKeepsTheShellSound) {
    AppHarness h;
    h.writeSetupDone();
    h.start();
    aimAtNothing(h);
    std::mt19937 random(1906);
    const int keys[] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_ENTER, KEY_BACKSPACE, KEY_ESCAPE, KEY_A};
    const Screen screens[] = {Screen::MultiplayerMenu, Screen::LanJoin, Screen::OnlineLobby, Screen::Account};
    for (int step = 0; step < 240; ++step) {
        if (step % 60 == 0) h.app->screen = screens[step / 60];
        // Typed text never names a host to join: a join goes to loopback only.
        h.app->lanJoinHost.clear();
        switch (random() % 3) {
            case 0: pushKey(keys[random() % 8], true); pushKey(keys[random() % 8], false); break;
            case 1: pushText(std::string(1, static_cast<char>(32 + random() % 95))); break;
            default: {
                const float x = static_cast<float>(random() % 1280);
                const float y = static_cast<float>(random() % 720);
                pushMouseMove(x, y);
                pushMouseButton(x, y, true);
                pushMouseButton(x, y, false);
            }
        }
        h.run(1);
        ASSERT_TRUE(h.running) << step;
        ASSERT_GE(static_cast<int>(h.screen()), 0) << step;
        ASSERT_LT(static_cast<int>(h.screen()), kScreenCount) << step;
        // A LAN link the rows started is ended, so no listener outlives its screen.
        if (h.app->lan.role() != LanRole::None && h.screen() != Screen::LanJoin && h.screen() != Screen::SongSelect)
            h.app->lan.stop();
        // Screens these lead to are other tests' business; the run stays on its four.
        if (h.screen() == Screen::Gameplay || h.screen() == Screen::SongSelect || h.screen() == Screen::MainMenu) {
            h.app->screen = screens[step / 60];
        }
    }
}

}  // namespace
}  // namespace kestrove::test

namespace kestrove::test {
namespace {

// The lobby's start sentence keeps the shell's word on a missing music file.
TEST(VersusOnlinePlay, AMissingMusicFileIsNamedAtTheStart) {
    AppHarness h;
    h.writeSetupDone();
    std::string song = shortSong("Hushed");
    song.insert(song.find("#OFFSET"), "#MUSIC:gone.ogg;\n");
    h.start({writeFile(h.temp.path / "songs" / "hushed" / "hushed.sm", song).string()});
    AppState& app = *h.app;
    app.account.loggedIn = true;
    app.account.token = "tok";
    app.onlineLobby.matchId = "m-1";
    app.onlineLobby.slot = 1;
    OnlineLobbyContext context = onlineLobbyContext(app);
    ASSERT_FALSE(app.library.entries.empty());
    const SongRecord entry = app.library.entries[0];
    const std::optional<Chart> chart = app.library.loadChartForEntry(entry);
    ASSERT_TRUE(chart);
    ASSERT_TRUE(startOnlineMatchPlay(context, entry, *chart, "Online map ready."));
    EXPECT_EQ(h.screen(), Screen::Gameplay);
    EXPECT_EQ(h.status(), "Online map ready. Music file not found: gone.ogg.");
}

// An online play in the real shell: own presses go out as input jobs, the
// round end queues the finish and resets the lobby, the results follow.
TEST(VersusOnlinePlay, PressesAreSentAndTheRoundEndQueuesTheFinish) {
    AppHarness h;
    startWithSongs(h, {"Relay"});
    aimAtNothing(h);
    AppState& app = *h.app;
    app.account.loggedIn = true;
    app.account.username = "gus";
    app.account.token = "tok-gus";
    app.onlineLobby.matchId = "m-1";
    app.onlineLobby.slot = 2;
    OnlineLobbyContext context = onlineLobbyContext(app);
    ASSERT_FALSE(app.library.entries.empty());
    const SongRecord song = app.library.entries[0];
    const std::optional<Chart> chart = app.library.loadChartForEntry(song);
    ASSERT_TRUE(chart);
    ASSERT_TRUE(startOnlineMatchPlay(context, song, *chart, "Online map ready."));
    EXPECT_EQ(h.screen(), Screen::Gameplay);
    EXPECT_EQ(app.match.localSide, 1);
    EXPECT_EQ(app.play->localSide, 1);
    EXPECT_TRUE(app.replays.recording.has_value());

    // Slot two plays with player one's attack key for lane 0 while the first
    // note is near.
    int sent = 0;
    for (int frame = 0; frame < 1200 && h.screen() == Screen::Gameplay; ++frame) {
        if (frame == 40 && std::getenv("KESTROVE_UI_SHOTS")) {
            const std::filesystem::path dir = std::getenv("KESTROVE_UI_SHOTS");
            std::filesystem::create_directories(dir);
            TakeScreenshot((dir / "online-gameplay-1280x720.png").string().c_str());
        }
        if (frame == 50) {
            pushKey(app.settings.keyFor(InputAction::P1AttackLeft), true);
            pushKey(app.settings.keyFor(InputAction::P1AttackLeft), false);
        }
        for (const OnlineJob& job : app.jobs.jobs) sent += job.name.rfind("input-", 0) == 0 ? 1 : 0;
        h.frame();
    }
    EXPECT_GE(sent, 1);
    if (const char* dir = std::getenv("KESTROVE_UI_SHOTS"); dir && *dir) {
        std::filesystem::create_directories(dir);
        TakeScreenshot((std::filesystem::path(dir) / "online-results-1280x720.png").string().c_str());
    }
    ASSERT_EQ(h.screen(), Screen::Results);
    EXPECT_NE(h.status().find("Online finish queued."), std::string::npos) << h.status();
    EXPECT_FALSE(app.onlineLobby.onlineMatch);
    EXPECT_TRUE(app.onlineLobby.matchId.empty());
    EXPECT_FALSE(canContinue(app));  // no retry of an online play
}

}  // namespace
}  // namespace kestrove::test

// Two real shells on one machine, each in its own process with its own data
// folder, linked over 127.0.0.1: this process hosts, a copy of this test
// binary started with a filter plays the client. They pace each other through
// marker files in a shared folder. Both reach the link through the main menu,
// the multiplayer menu and (the client) the LAN join form.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app_harness.h"
#include "app/lane_input.h"
#include "app/play_start.h"
#include "content/chart_fingerprint.h"
#include "test_support/lan_peer.h"
#include "ui/main_menu.h"

extern char** environ;

namespace kestrove::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kPortVariable = "KESTROVE_LAN_PEER_PORT";
constexpr const char* kFolderVariable = "KESTROVE_LAN_PEER_DIR";

// Marker files: one side writes, the other waits for it.
struct Markers {
    fs::path folder;
    void raise(const std::string& name) const { writeFile(folder / name, "1"); }
    bool await(const std::string& name, std::chrono::milliseconds limit = 30000ms) const {
        return waitFor([&] { return fs::exists(folder / name); }, limit);
    }
};

int totalJudged(const PlayerState& side) {
    return side.marvelousCount + side.perfectCount + side.greatCount + side.goodCount + side.badCount +
           side.missCount + side.emptyCount;
}

// Plays the side's first note at the note's time with the key a LAN player
// uses on either side (player one's), then stops: true once the press was
// judged Marvelous or Perfect.
bool pressFirstNote(AppHarness& h, int side) {
    Match& match = h.app->match;
    const Note note = match.players[static_cast<size_t>(side)].notes.front();
    const int lane = static_cast<int>(note.lane);
    const int keys = networkPlayKeysSide();
    const InputAction action = note.kind == NoteKind::Defense ? defenseAction(keys, lane) : attackAction(keys, lane);
    const PlayerState& own = match.players[static_cast<size_t>(side)];
    bool pushed = false;
    for (int i = 0; i < 600 && own.marvelousCount + own.perfectCount == 0; ++i) {
        if (!pushed && std::abs(note.time - (match.clock + kTestFrameSeconds)) <= kTestFrameSeconds / 2 + 1e-9) {
            pushKey(h.app->settings.keyFor(action), true);
            pushKey(h.app->settings.keyFor(action), false);
            pushed = true;
        }
        h.frame();
    }
    if (own.marvelousCount + own.perfectCount != 1) {
        ADD_FAILURE() << "side " << side << " note at " << note.time << " kind " << static_cast<int>(note.kind)
                      << " clock " << match.clock << " pushed " << pushed << " great " << own.greatCount << " good "
                      << own.goodCount << " bad " << own.badCount << " miss " << own.missCount << " empty "
                      << own.emptyCount << " screen " << static_cast<int>(h.app->screen) << " " << h.status();
    }
    return own.marvelousCount + own.perfectCount == 1;
}

// The peer's next line reaches this shell and one frame handles it.
void deliver(AppHarness& h) {
    ASSERT_TRUE(waitForQueued(h.app->lan, 1)) << h.app->lan.statusText() << " / " << h.status();
    h.frame();
}

// Frames, each after the peer's next line arrived, until the condition holds
// (the line may also have come in during earlier frames).
bool framesUntil(AppHarness& h, const std::function<bool()>& done) {
    for (int i = 0; i < 50 && !done(); ++i) {
        if (!waitForQueued(h.app->lan, 1)) break;
        h.frame();
    }
    return done();
}

bool remotePressJudged(const PlayerState& side) { return side.marvelousCount + side.perfectCount == 1; }

// A shell on the main menu with its songs imported and the LAN port set.
void startLanShell(AppHarness& h, const std::vector<std::string>& titles, uint16_t port) {
    writeFile(h.dataDir / "settings.ini", "setupComplete=1\nnetworkPort=" + std::to_string(port) + "\n");
    std::vector<std::string> paths;
    for (const std::string& title : titles) {
        paths.push_back(writeFile(h.temp.path / "songs" / title / (title + ".sm"), shortSong(title)).string());
    }
    h.start(paths);
    // The link's listening address is a tunable: loopback only in tests.
    h.app->lan.hostAddress = "127.0.0.1";
}

// Main menu, then the multiplayer menu's row (2 hosts, 3 opens the join form).
void openMultiplayerRow(AppHarness& h, int row) {
    for (int item = 0; item < 16; ++item) {
        if (mainMenuItemAction(item) == MainMenuAction::Multiplayer) h.app->mainMenuItem = item;
    }
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::MultiplayerMenu);
    h.app->multiplayerRow = row;
    h.tap(KEY_ENTER);
}

// The client side, run only inside the process the host test starts.
TEST(LanTwoShellsPeer, ClientScript) {
    const char* portText = std::getenv(kPortVariable);
    const char* folderText = std::getenv(kFolderVariable);
    if (portText == nullptr || folderText == nullptr) GTEST_SKIP() << "runs as the client of LanTwoShells only";
    const Markers markers{folderText};
    const auto port = static_cast<uint16_t>(std::atoi(portText));

    AppHarness h;
    startLanShell(h, {"Both Own"}, port);
    AppState& app = *h.app;
    const SongRecord ownRow = app.library.entries.at(0);

    // Join through the form (its host field starts at 127.0.0.1) and land on song select.
    ASSERT_TRUE(markers.await("hosting"));
    ASSERT_NO_FATAL_FAILURE(openMultiplayerRow(h, 3));
    ASSERT_EQ(h.screen(), Screen::LanJoin);
    ASSERT_EQ(app.lanJoinHost, "127.0.0.1");
    h.tap(KEY_ENTER);
    EXPECT_EQ(app.lan.role(), LanRole::Client);
    ASSERT_TRUE(framesUntil(h, [&] { return h.screen() == Screen::SongSelect; })) << h.status();
    EXPECT_EQ(h.status(), "Connected. Pick a LAN map or wait for the host.");
    markers.raise("client-joined");

    // The host's chart, which this side does not own.
    ASSERT_NO_FATAL_FAILURE(deliver(h));
    ASSERT_EQ(h.screen(), Screen::Gameplay) << h.status();
    EXPECT_EQ(h.status(), "LAN map downloaded and imported: Host Only");
    EXPECT_EQ(app.play->localSide, 1);
    EXPECT_EQ(app.match.localSide, 1);
    ASSERT_TRUE(app.play && app.play->song);
    EXPECT_TRUE(fs::is_regular_file(h.dataDir / "network_maps" / (app.play->song->id + ".kvc")));
    markers.raise("client-playing");

    // Each side presses its first note; the other's press is judged at its time.
    ASSERT_TRUE(pressFirstNote(h, 1));
    markers.raise("client-pressed");
    ASSERT_TRUE(markers.await("host-pressed"));
    EXPECT_TRUE(framesUntil(h, [&] { return remotePressJudged(app.match.players[0]); }));

    // The host's burst: this side's copy of the host's meter is full too.
    app.match.players[0].burstMeter = 100;
    markers.raise("client-primed");
    ASSERT_TRUE(markers.await("host-burst"));
    EXPECT_TRUE(framesUntil(h, [&] { return app.match.players[0].burstMeter < 100; }));

    const std::string mapsBefore = readFile(h.dataDir / "maps.tsv");
    // A press that claims to be the host's own.
    const Note hostNote = app.match.players[0].notes[1];
    ASSERT_TRUE(app.lan.sendInput(false, hostNote.lane, hostNote.kind, hostNote.time));
    markers.raise("client-spoofed");

    // Time for the chart gate, then the host shares a chart this side owns.
    h.run(70);
    ASSERT_TRUE(markers.await("host-shared-owned"));
    EXPECT_TRUE(framesUntil(h, [&] { return h.status() == "LAN map found in your library: Both Own"; }))
        << h.status();
    ASSERT_TRUE(app.play && app.play->song);
    EXPECT_EQ(app.play->song->source, ownRow.source);
    EXPECT_EQ(app.library.findById(ownRow.id)->music, ownRow.music);
    EXPECT_EQ(readFile(h.dataDir / "maps.tsv"), mapsBefore);
    EXPECT_FALSE(fs::exists(h.dataDir / "network_maps" / (ownRow.id + ".kvc")));

    if (!::testing::Test::HasFailure()) markers.raise("client-ok");
    markers.raise("client-done");
    // The host ends this process from here.
    markers.await("never", 60000ms);
}

TEST(LanTwoShells, HostAndClientShareChartsRelayPlayAndSeeTheOtherGo) {
    TempDir shared;
    const Markers markers{shared.path};
    const uint16_t port = freeLoopbackPort();
    ASSERT_NE(port, 0);

    ::setenv(kPortVariable, std::to_string(port).c_str(), 1);
    ::setenv(kFolderVariable, shared.path.c_str(), 1);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=LanTwoShellsPeer.ClientScript";
    std::vector<char*> argv{self.data(), filter.data(), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ);
    ::unsetenv(kPortVariable);
    ::unsetenv(kFolderVariable);
    ASSERT_EQ(spawned, 0);
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid <= 0) return;  // reaped already; never a group or every process
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reaper{child};

    AppHarness h;
    startLanShell(h, {"Both Own", "Host Only"}, port);
    AppState& app = *h.app;
    // Hosting from the multiplayer menu leaves the host on song select.
    ASSERT_NO_FATAL_FAILURE(openMultiplayerRow(h, 2));
    ASSERT_EQ(h.screen(), Screen::SongSelect);
    EXPECT_EQ(h.status(), "Hosting LAN practice. For online PvP, use Online Match (Server).");
    ASSERT_TRUE(waitFor([&] { return app.lan.statusText().rfind("Waiting", 0) == 0; }));
    markers.raise("hosting");
    ASSERT_TRUE(markers.await("client-joined"));
    ASSERT_NO_FATAL_FAILURE(deliver(h));
    EXPECT_EQ(h.status(), "Client connected.");

    // Share the second song ("Host Only"), which the client lacks.
    h.tap(KEY_DOWN);
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::Gameplay) << h.status();
    EXPECT_EQ(h.status(), "LAN map shared: Host Only");
    EXPECT_EQ(app.match.localSide, 0);
    ASSERT_TRUE(markers.await("client-playing"));

    ASSERT_TRUE(pressFirstNote(h, 0));
    markers.raise("host-pressed");
    ASSERT_TRUE(markers.await("client-pressed"));
    EXPECT_TRUE(framesUntil(h, [&] { return remotePressJudged(app.match.players[1]); }));

    ASSERT_TRUE(markers.await("client-primed"));
    app.match.players[0].burstMeter = 100;
    pushKey(app.settings.keyFor(InputAction::P1Burst), true);
    pushKey(app.settings.keyFor(InputAction::P1Burst), false);
    h.settle();
    EXPECT_LT(app.match.players[0].burstMeter, 100);
    markers.raise("host-burst");

    // The spoofed press lands on the client's side, never on the host's.
    ASSERT_TRUE(markers.await("client-spoofed"));
    const int hostBefore = totalJudged(app.match.players[0]);
    const int clientBefore = totalJudged(app.match.players[1]);
    EXPECT_TRUE(framesUntil(h, [&] { return totalJudged(app.match.players[1]) == clientBefore + 1; }));
    EXPECT_EQ(totalJudged(app.match.players[0]), hostBefore);

    // Back on song select with the link up, the host shares a chart the client owns.
    app.screen = Screen::SongSelect;
    app.songSelect.selectedSongRow = 0;
    h.run(2);
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::Gameplay) << h.status();
    EXPECT_EQ(h.status(), "LAN map shared: Both Own");
    markers.raise("host-shared-owned");

    // The client's checks passed; then it goes away mid-match.
    ASSERT_TRUE(markers.await("client-done"));
    EXPECT_TRUE(fs::exists(shared.path / "client-ok")) << "the client's own checks failed (see its output above)";
    ASSERT_GT(child, 0);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    reaper.pid = -1;
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(framesUntil(h, [&] { return !app.play; }));
    EXPECT_EQ(h.status(), "Disconnected. Match stopped.");
    EXPECT_FALSE(app.play);
    EXPECT_EQ(h.screen(), Screen::MultiplayerMenu);
}

}  // namespace
}  // namespace kestrove::test

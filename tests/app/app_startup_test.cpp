// Start-up, the first screen, the command-line import and shutdown of the
// real shell, headless.
#include <gtest/gtest.h>

#include <chrono>

#include "app/app_lifecycle.h"
#include "app_harness.h"
#include "platform/net/tcp_socket.h"
#include "ui/performance_overlay.h"

// AddressSanitizer asks this hook for its options at start; leak detection is off for the whole
// test binary.
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "detect_leaks=0"; }

namespace kestrove::test {
namespace {

TEST(AppStartup, EmptyDataFolderWritesEverySettingAndOpensFirstSetup) {
    AppHarness h;
    h.start();
    EXPECT_EQ(h.screen(), Screen::FirstRunSetup);
    EXPECT_EQ(h.status(), "Drop Etterna/StepMania or 4K osu!mania maps to import.");
    const std::string ini = readFile(h.dataDir / "settings.ini");
    for (const char* key : {"setupComplete=0", "noteSpeed=", "musicVolume=", "key.menu_back=", "key.skip_intro="}) {
        EXPECT_NE(ini.find(key), std::string::npos) << key;
    }
    EXPECT_TRUE(std::filesystem::exists(h.dataDir / "profiles.tsv"));
    h.run(3);
    EXPECT_TRUE(h.running);
}

// The third case has a settings file without the flag: a missing key counts as setup not done,
// just like 0.
TEST(AppStartup, FirstScreenFollowsTheSavedSetupFlag) {
    struct Case {
        const char* ini;
        Screen first;
    };
    for (const Case& c : {Case{"setupComplete=1\n", Screen::MainMenu}, Case{"setupComplete=0\n", Screen::FirstRunSetup},
                          Case{"# nothing\n", Screen::FirstRunSetup}}) {
        AppHarness h;
        writeFile(h.dataDir / "settings.ini", c.ini);
        h.start();
        EXPECT_EQ(h.screen(), c.first) << c.ini;
    }
}

TEST(AppStartup, FrameCapIsTheMonitorRateOnlyAbove120Hz) {
    struct Case {
        int refresh;
        int cap;
    };
    // 120 itself still gets the fixed cap of 180; from the tested 144 upwards the rate passes
    // through unchanged.
    for (const Case& c : {Case{0, 180}, Case{60, 180}, Case{120, 180}, Case{144, 144}, Case{240, 240}}) {
        EXPECT_EQ(frameCapFor(c.refresh), c.cap) << c.refresh;
    }
}

TEST(AppStartup, WindowIsFittedInsideASmallerDisplay) {
    struct Case {
        int monitorWidth, monitorHeight, width, height;
    };
    // A size that fits is kept, even when it fills the display exactly. The shrunken results match
    // 90 % of the tighter side at 16:9: 1366x768 gives a height of 691 and a width of 1228,
    // 1280x1024 gives a width of 1152 and a height of 648.
    for (const Case& c : {Case{1920, 1080, 1920, 1080}, Case{2560, 1440, 1920, 1080}, Case{1366, 768, 1228, 691},
                          Case{1280, 1024, 1152, 648}, Case{0, 0, 1920, 1080}}) {
        const WindowSize size = fittedWindowSize(1920, 1080, c.monitorWidth, c.monitorHeight);
        EXPECT_EQ(size.width, c.width) << c.monitorWidth << "x" << c.monitorHeight;
        EXPECT_EQ(size.height, c.height) << c.monitorWidth << "x" << c.monitorHeight;
        // With a monitor size of 0 the requested size is kept, so the bound can't be checked
        // there.
        EXPECT_TRUE(c.monitorWidth == 0 || (size.width <= c.monitorWidth && size.height <= c.monitorHeight));
    }
}

TEST(AppStartup, CommandLinePathsAreImportedInOrderAndTheStatusSumsThem) {
    AppHarness h;
    const auto a = writeFile(h.temp.path / "songs" / "a" / "a.sm", shortSong("Alpha"));
    const auto b = writeFile(h.temp.path / "songs" / "b" / "b.sm", shortSong("Beta"));
    const auto missing = h.temp.path / "songs" / "missing.sm";
    // The missing file counts as skipped, not as a failure of the whole import: 2 new and 1
    // skipped make up the 3 paths.
    h.start({a.string(), b.string(), missing.string()});
    ASSERT_EQ(h.app->library.entries.size(), 2u);
    EXPECT_EQ(h.app->library.entries[0].title, "Alpha");
    EXPECT_EQ(h.status(), "Imported 2 new, updated 0, skipped 1 from 3 paths.");
    // Stopping saves the library into this harness's data folder, which the next start reads;
    // without those rows the charts would count as new again.
    h.stop();

    // The same charts again are updated, not added.
    h.start({a.string(), b.string()});
    EXPECT_EQ(h.status(), "Imported 0 new, updated 2, skipped 0 from 2 paths.");

    // One path keeps its own message.
    AppHarness second;
    // A second harness has its own temporary folder and so an empty library, which makes the same
    // file new once more.
    second.start({a.string()});
    EXPECT_EQ(second.status(), "Imported 1 new, updated 0, skipped 0.") << second.status();
    AppHarness third;
    third.start({missing.string()});
    EXPECT_EQ(third.status(), "Path was not a chart file or folder.");
}

TEST(AppStartup, AFullDataFolderIsReadBackOnTheNextStart) {
    AppHarness h;
    h.writeSetupDone();
    const auto a = writeFile(h.temp.path / "songs" / "a.sm", shortSong("Alpha"));
    h.start({a.string()});
    h.app->library.addScore(h.app->library.entries[0], 900000, 4, 80);
    h.app->settings.username = "renamed";
    h.stop();  // shutdown saves every store

    // No paths are passed this time, so the entry and its score can only come from the data
    // folder.
    h.start();
    EXPECT_EQ(h.screen(), Screen::MainMenu);
    ASSERT_EQ(h.app->library.entries.size(), 1u);
    ASSERT_EQ(h.app->library.scores.size(), 1u);
    EXPECT_EQ(h.app->library.scores[0].score, 900000);
    EXPECT_EQ(h.app->settings.username, "renamed");
    EXPECT_FALSE(h.app->profiles.profiles.empty());
}

TEST(AppStartup, ClosingTheWindowEndsTheLoopAndSavesTheStores) {
    AppHarness h;
    h.writeSetupDone();
    h.start();
    h.app->settings.musicVolume = 0.25f;
    // Start-up has already run, so finding this file again at the end proves that shutdown wrote
    // it.
    std::filesystem::remove(h.dataDir / "maps.tsv");
    pushQuit();
    // The quit event is read at the end of a frame and acted on later, hence more than one frame;
    // `run` stops early once the loop has ended.
    h.run(3);
    EXPECT_FALSE(h.running);
    h.stop();
    EXPECT_NE(readFile(h.dataDir / "settings.ini").find("musicVolume=0.25"), std::string::npos);
    for (const char* file : {"profiles.tsv", "maps.tsv", "scores.tsv"}) {
        EXPECT_TRUE(std::filesystem::exists(h.dataDir / file)) << file;
    }
}

TEST(AppShutdown, AHangingDownloadDoesNotHoldTheExit) {
    // A server that takes the connection and never answers.
    NetSocket server = netOpenTcpSocket();
    // Port 0 lets the system pick a free port, which netLocalPort reads back for the URL.
    // Connections complete in the listen backlog although nothing accepts them, so the client is
    // left waiting for an answer.
    ASSERT_TRUE(netBindAndListen(server, "127.0.0.1", 0, 4));
    const std::string url = "https://127.0.0.1:" + std::to_string(netLocalPort(server));
    // Overwriting is needed because the harness header has already given this variable a closed
    // port.
    setenv("KESTROVE_DOWNLOAD_URL", url.c_str(), 1);
    AppHarness h;
    h.writeSetupDone();
    h.start();
    unsetenv("KESTROVE_DOWNLOAD_URL");
    // Filled in by hand so that the U key has an update to download without a version check first.
    h.app->update = UpdateState{"9.9.9", "/builds/kestrove-9.9.9.zip", true};
    h.tap(KEY_U);
    // Without a running job the timing below would prove nothing.
    ASSERT_FALSE(h.app->jobs.jobs.empty()) << h.status();
    const auto start = std::chrono::steady_clock::now();
    h.stop();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 3.0);  // the download's own limits would hold it for 30 s and more
    // Closed only after the measurement, since closing it sooner could end the download and hide a
    // blocked exit.
    netClose(server);
}

}  // namespace
}  // namespace kestrove::test

// Runs the real AppState in-process on a hidden headless window: start-up on
// a temporary data folder, frames of a fixed duration, and input pushed as
// system events that the window layer reads at the end of a frame.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app_lifecycle.h"
#include "app/frame_loop.h"
#include "platform/rl/raylib.h"
#include "platform/pushed_events.h"
#include "test_support/temp_dir.h"
#include "test_support/wait_for.h"

namespace kestrove::test {

inline constexpr float kTestFrameSeconds = 1.0f / 60.0f;  // what headlessStartOptions fixes

// The shell's online services point at a closed loopback port unless a test
// names its own server, so no test looks up or reaches the compiled-in hosts.
inline const bool kServicesOnLoopback = [] {
    for (const char* name : {"KESTROVE_BACKEND_URL", "KESTROVE_DOWNLOAD_URL", "KESTROVE_PACKS_URL"}) {
        ::setenv(name, "https://127.0.0.1:9", 0);
    }
    return true;
}();

inline std::filesystem::path writeFile(const std::filesystem::path& path, const std::string& text) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A short single-difficulty StepMania song without music: taps at 1, 1.5,
// 2 and 2.5 s (120 BPM, beats 2 to 5), in lanes 0 to 3.
inline std::string shortSong(const std::string& title, const std::string& difficulty = "Easy", int meter = 3) {
    return "#TITLE:" + title + ";\n#ARTIST:Harness;\n#OFFSET:0;\n#BPMS:0=120;\n#NOTES:\n"
           "     dance-single:\n     :\n     " + difficulty + ":\n     " + std::to_string(meter) +
           ":\n     0,0,0,0,0:\n0000\n0000\n1000\n0000\n,\n0100\n0000\n0010\n0000\n,\n0001\n0000\n0000\n0000\n;\n";
}

// Saves the current window as NAME-WxH.png into the folder KESTROVE_UI_SHOTS
// names, for a person to look at; nothing when it is unset.
inline void saveUiShot(const std::string& name) {
    const char* dir = std::getenv("KESTROVE_UI_SHOTS");
    if (!dir || !*dir) return;
    std::filesystem::create_directories(dir);
    const std::string file = name + "-" + std::to_string(GetScreenWidth()) + "x" + std::to_string(GetScreenHeight());
    TakeScreenshot((std::filesystem::path(dir) / (file + ".png")).string().c_str());
}

struct AppHarness {
    TempDir temp;
    std::filesystem::path dataDir = temp.path / "data";
    std::unique_ptr<AppState> app;
    bool running = true;
    int frames = 0;

    AppHarness() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("ALSOFT_DRIVERS", "null", 0);
    }
    ~AppHarness() { stop(); }
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    // A settings file that skips first setup.
    void writeSetupDone() { writeFile(dataDir / "settings.ini", "setupComplete=1\n"); }

    void start(const std::vector<std::string>& arguments = {}, int width = 1280, int height = 720) {
        std::vector<const char*> argv{"kestrove"};
        for (const std::string& a : arguments) argv.push_back(a.c_str());
        app = std::make_unique<AppState>();
        startUp(*app, static_cast<int>(argv.size()), argv.data(), headlessStartOptions(dataDir, width, height));
        SetTargetFPS(0);  // tests run frames back to back; the frame time is fixed anyway
        ASSERT_TRUE(IsWindowReady());
    }

    void stop() {
        if (!app) return;
        shutDown(*app);
        app.reset();
    }

    // One frame of the real loop; false once the loop has ended.
    bool frame() {
        if (!running) return false;
        running = runFrame(*app);
        ++frames;
        return running;
    }
    void run(int count) {
        for (int i = 0; i < count && frame(); ++i) {
        }
    }
    // Events pushed now are read at the end of the next frame and acted on in
    // the frame after it: `settle` runs both.
    void settle() { run(2); }

    void tap(int key) {
        pushKey(key, true);
        pushKey(key, false);
        settle();
    }
    void type(const std::string& text) {
        pushText(text);
        settle();
    }
    void click(float x, float y) {
        pushMouseMove(x, y);
        pushMouseButton(x, y, true);
        pushMouseButton(x, y, false);
        settle();
    }
    void click(const UiRow& row) { click(row.x + row.width / 2, row.y + row.height / 2); }
    // Charts among the paths are imported in the background: frames run
    // until that import has ended.
    void drop(const std::vector<std::filesystem::path>& paths) {
        pushDrop(paths);
        settle();
        finishDroppedCharts();
    }
    void finishDroppedCharts() {
        EXPECT_TRUE(waitFor([&] { return !frame() || !droppedChartsPending(app->droppedCharts); }));
    }

    Screen screen() const { return app->screen; }
    const std::string& status() const { return app->statusLine; }
};

}  // namespace kestrove::test

namespace kestrove::test {

// The lanes whose next note of player one lies where input given now is
// judged: pushed events are read at the end of the next frame and act one
// frame later (delay 1); state set straight into the layer acts in the next
// frame (delay 0). Input taken at a frame's collection is judged at the
// clock that frame's step reaches.
inline std::vector<int> dueLanes(AppHarness& h, int delayFrames = 1) {
    std::vector<int> lanes;
    const Match& match = h.app->match;
    const double dt = kTestFrameSeconds;
    const double actsAt = match.clock + dt * (delayFrames + 1);
    for (int lane = 0; lane < 4; ++lane) {
        for (const Note& note : match.players[0].notes) {
            if (note.judged || static_cast<int>(note.lane) != lane) continue;
            if (std::abs(note.time - actsAt) <= dt / 2 + 1e-9) lanes.push_back(lane);
            break;
        }
    }
    return lanes;
}

// Presses each lane key of player one in the frame that lands on its note.
inline void pressDueNotes(AppHarness& h) {
    for (int lane : dueLanes(h)) {
        const int key = h.app->settings.keyFor(danceAction(lane));
        pushKey(key, true);
        pushKey(key, false);
    }
}

// Frames of gameplay until the screen changes or the frame budget is spent.
inline void playOn(AppHarness& h, bool pressNotes, int maxFrames = 1200) {
    for (int i = 0; i < maxFrames && h.screen() == Screen::Gameplay; ++i) {
        if (pressNotes) pressDueNotes(h);
        if (!h.frame()) return;
    }
}

// From the main menu: the first song of song select started in `item`'s mode.
inline void startFirstSong(AppHarness& h, int item = 0) {
    h.app->mainMenuItem = item;
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::SongSelect);
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::Gameplay) << h.status();
}

// A started harness on the main menu with the given songs imported.
inline void startWithSongs(AppHarness& h, const std::vector<std::string>& titles) {
    h.writeSetupDone();
    std::vector<std::string> paths;
    for (const std::string& title : titles) {
        paths.push_back(writeFile(h.temp.path / "songs" / title / (title + ".sm"), shortSong(title)).string());
    }
    h.start(paths);
}

}  // namespace kestrove::test

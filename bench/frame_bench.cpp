// Frame cost of the real shell, headless on generated data: start-up to the
// first drawn frame with a 100,000-row library; song select with 50,000
// charts while a five-letter search is typed, the sort changed and the list
// scrolled (and the song-list update of one keystroke on its own); song
// select with 100,000 charts: the longest frame while the song list follows a
// library change, and the song-list update per search keystroke; a chart
// file and a folder of 1,000 charts dropped on it; gameplay
// solo and battle of the sample chart under autoplay; results. Prints per
// screen the mean, p99 and worst frame time and the drawing thread's CPU per
// frame (the shell draws on its main thread).
// Usage: frame_bench [--sample CHART] [--frames N] [--size WxH]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/generated_songs.h"
#include "app/app_lifecycle.h"
#include "app/frame_loop.h"
#include "app/song_select_flow.h"
#include "platform/rl/raylib.h"
#include "platform/rl/rl_input_state.h"
#include "platform/rl/rl_renderer.h"

namespace {

using kestrove::bench::threadCpuMs;
using kestrove::bench::nowMs;

using namespace kestrove;
namespace fs = std::filesystem;

// A data folder whose library lists `rows` charts (files that need not exist).
void writeLibrary(const fs::path& dataDir, int rows) {
    static const char* const words[] = {"neon", "lantern", "river", "storm", "echo", "violet", "ember", "drift",
                                        "solar", "pulse", "quartz", "harbor", "mirage", "cinder", "glacier", "nova"};
    ChartLibrary library;
    library.open(dataDir);
    library.entries.reserve(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        SongRecord row;
        row.id = "bench" + std::to_string(i);
        row.title = std::string(words[i % 16]) + " " + words[(i / 16) % 16] + " " + std::to_string(i / 4);
        row.artist = std::string("Artist ") + words[(i / 7) % 16];
        row.difficulty = i % 4 == 0 ? "Easy" : i % 4 == 1 ? "Medium" : i % 4 == 2 ? "Hard" : "Challenge";
        row.meter = 1 + i % 14;
        row.format = i % 3 == 0 ? "osu!mania" : "StepMania";
        row.source = dataDir / "songs" / std::to_string(i / 4) / "song.sm";
        row.chartIndex = i % 4;
        row.minBpm = row.maxBpm = 120 + i % 80;
        library.entries.push_back(row);
    }
    library.sortEntries();
    library.save();
    std::ofstream(dataDir / "settings.ini") << "setupComplete=1\n";
}

struct Figures {
    std::vector<double> frameMs;
    double cpuMs = 0;
};

double measureFrame(AppState& app, Figures& f) {
    const double cpu0 = threadCpuMs();
    const double wall0 = nowMs();
    runFrame(app);
    rl::finishDrawing();
    const double wall = nowMs() - wall0;
    f.frameMs.push_back(wall);
    f.cpuMs += threadCpuMs() - cpu0;
    return wall;
}

void print(const char* screen, const Figures& f) {
    if (f.frameMs.empty()) return;
    const kestrove::bench::FrameSpread spread = kestrove::bench::frameSpread(f.frameMs);
    const double n = static_cast<double>(spread.frames);
    std::printf("%s %dx%d (%s), %zu frames: mean %.2f ms, p99 %.2f ms, worst %.2f ms; drawing-thread CPU %.2f ms/frame\n",
                screen, GetScreenWidth(), GetScreenHeight(), rl::rendererName(), spread.frames, spread.meanMs,
                spread.p99Ms, spread.worstMs, f.cpuMs / n);
}

// Input set straight into the layer's state between frames, read by the next one.
void pressKey(int key) { rl::rlInputKey(key, true); }
void releaseKey(int key) { rl::rlInputKey(key, false); }

void benchStartUp(const fs::path& root, int width, int height) {
    const fs::path dataDir = root / "startup";
    writeLibrary(dataDir, 100000);
    const char* argv[] = {"frame_bench"};
    AppState app;
    const double t0 = nowMs();
    startUp(app, 1, argv, headlessStartOptions(dataDir, width, height));
    SetTargetFPS(0);
    Figures first;
    measureFrame(app, first);
    std::printf("start-up to the first drawn frame, %zu library rows: %.0f ms\n", app.library.entries.size(),
                nowMs() - t0);
    shutDown(app);
}

// Frames of song select until the song list lists `songs` songs (at most
// `limit` frames), each frame begun by the song list's own request, which
// does the frame's song-list work; the longest frame and the longest of those
// requests.
struct RebuildFigures {
    double longestFrameMs = 0;
    double longestListMs = 0;
    int frames = 0;
};

RebuildFigures framesUntilListed(AppState& app, size_t songs, int limit) {
    RebuildFigures figures;
    for (; figures.frames < limit; ++figures.frames) {
        const double t0 = nowMs();
        const size_t listed = filteredSongList(app.library, app.songSelectCache, app.songSelect.songSearchQuery,
                                               app.songSelect.songSortMode)
                                  .size();
        const double listMs = nowMs() - t0;
        Figures f;
        const double frameMs = listMs + measureFrame(app, f);
        figures.longestListMs = std::max(figures.longestListMs, listMs);
        figures.longestFrameMs = std::max(figures.longestFrameMs, frameMs);
        if (listed == songs) break;
    }
    ++figures.frames;
    return figures;
}

// The shell started on a generated library of `rows` charts, on song select.
void startOnSongSelect(AppState& app, const fs::path& dataDir, int rows, int width, int height) {
    writeLibrary(dataDir, rows);
    const char* argv[] = {"frame_bench"};
    startUp(app, 1, argv, headlessStartOptions(dataDir, width, height));
    SetTargetFPS(0);
    app.screen = Screen::SongSelect;
    app.songSelectReopened = true;
}

void benchSongSelect(const fs::path& root, int width, int height, int frames) {
    AppState app;
    startOnSongSelect(app, root / "songselect", 50000, width, height);
    framesUntilListed(app, app.library.entries.size(), 5000);
    Figures f;
    for (int i = 0; i < 30; ++i) measureFrame(app, f);
    f = Figures{};
    // The search: open it, five letters, one every 6 frames; then close it.
    pressKey(KEY_SLASH);
    measureFrame(app, f);
    releaseKey(KEY_SLASH);
    for (char c : std::string("storm")) {
        rl::rlInputChar(c);
        for (int i = 0; i < 6; ++i) measureFrame(app, f);
    }
    pressKey(KEY_SLASH);
    measureFrame(app, f);
    releaseKey(KEY_SLASH);
    print("song select 50,000 charts, typing a five-letter search", f);
    Figures sort;
    for (int i = 0; i < 4; ++i) {
        pressKey(KEY_RIGHT);
        measureFrame(app, sort);
        releaseKey(KEY_RIGHT);
        for (int k = 0; k < 5; ++k) measureFrame(app, sort);
    }
    print("song select 50,000 charts, changing the sort", sort);
    app.songSelect.songSearchQuery.clear();
    app.songSelectCache.listDirty = true;
    Figures scroll;
    for (int i = 0; i < frames; ++i) {
        rl::rlInputMouseWheel(i % 40 < 20 ? -1.0f : 1.0f);
        measureFrame(app, scroll);
    }
    print("song select 50,000 charts, scrolling", scroll);
    // The list model alone, one keystroke at a time.
    std::string query;
    double worst = 0, total = 0;
    for (char c : std::string("storm")) {
        query.push_back(c);
        const double t0 = nowMs();
        filteredSongList(app.library, app.songSelectCache, query, app.songSelect.songSortMode);
        const double ms = nowMs() - t0;
        total += ms;
        worst = std::max(worst, ms);
    }
    std::printf("song-list update per keystroke at 50,000 charts: mean %.3f ms, worst %.3f ms\n", total / 5, worst);
    shutDown(app);
}

void benchSongList100000(const fs::path& root, int width, int height) {
    const fs::path dataDir = root / "songlist";
    AppState app;
    startOnSongSelect(app, dataDir, 100000, width, height);
    // Every generated chart has a title of its own, so each is a song.
    const size_t songs = app.library.entries.size();
    const RebuildFigures first = framesUntilListed(app, songs, 5000);
    std::printf("song list first build 100000: longest frame %.2f ms (song list %.2f ms), %d frames\n",
                first.longestFrameMs, first.longestListMs, first.frames);
    Figures steady;
    for (int i = 0; i < 60; ++i) measureFrame(app, steady);
    // A chart arrives, as from a LAN peer: one more song, the rows re-sorted.
    SongRecord row = app.library.entries.front();
    row.id = "arrived";
    row.title = "Arrived Late";
    row.source = dataDir / "songs" / "arrived" / "song.sm";
    app.library.entries.push_back(row);
    app.library.sortEntries();
    markSongListStale(app);
    const RebuildFigures rebuild = framesUntilListed(app, songs + 1, 5000);
    std::printf("song list rebuild 100000: longest frame %.2f ms (song list %.2f ms), %d frames; "
                "steady frames before it: worst %.2f ms\n",
                rebuild.longestFrameMs, rebuild.longestListMs, rebuild.frames,
                kestrove::bench::frameSpread(steady.frameMs).worstMs);

    // The list model alone, one keystroke at a time: typing, deleting, typing again.
    std::vector<std::string> queries;
    std::string query;
    for (char c : std::string("storm")) queries.push_back(query += c);
    while (!query.empty()) {
        query.pop_back();
        queries.push_back(query);
    }
    for (char c : std::string("lantern 2")) queries.push_back(query += c);
    double worst = 0, total = 0;
    for (const std::string& typed : queries) {
        const double t0 = nowMs();
        filteredSongList(app.library, app.songSelectCache, typed, app.songSelect.songSortMode);
        const double ms = nowMs() - t0;
        total += ms;
        worst = std::max(worst, ms);
    }
    std::printf("keystroke 100000: mean %.3f ms, worst %.3f ms (%zu keystrokes)\n",
                total / static_cast<double>(queries.size()), worst, queries.size());
    shutDown(app);
}

// The first frame takes the drop (the dropped path handled as the frame
// loop does, then the frame itself); frames follow until the import has
// been reported and its save is on disk (5,000 at most).
void dropAndFinish(AppState& app, const char* label, const fs::path& dropped) {
    const size_t before = app.library.entries.size();
    Figures f;
    const double t0 = nowMs();
    handleDroppedPaths(app, {dropped});
    const double dropMs = nowMs() - t0;
    measureFrame(app, f);
    f.frameMs.back() += dropMs;
    while (f.frameMs.size() < 5000 &&
           (droppedChartsPending(app.droppedCharts) || libraryFileWriteRunning(app.library.pendingWrite))) {
        measureFrame(app, f);
    }
    std::printf("%s into %zu: longest frame %.2f ms, %zu frames (%zu rows after; %s)\n", label, before,
                kestrove::bench::frameSpread(f.frameMs).worstMs, f.frameMs.size(), app.library.entries.size(),
                app.statusLine.c_str());
}

// Charts dropped on song select with 100,000 charts: one chart file, then a
// folder of 1,000.
void benchDrops(const fs::path& root, int width, int height) {
    AppState app;
    startOnSongSelect(app, root / "drops", 100000, width, height);
    framesUntilListed(app, app.library.entries.size(), 5000);
    Figures steady;
    for (int i = 0; i < 30; ++i) measureFrame(app, steady);
    kestrove::bench::writeGeneratedSongs(root / "drop-one", 1);
    dropAndFinish(app, "drop 1 chart", root / "drop-one" / "Pack 0" / "Song 0" / "song.sm");
    kestrove::bench::writeGeneratedSongs(root / "drop-folder", 1000, 1);
    dropAndFinish(app, "drop a folder of 1000 charts", root / "drop-folder");
    shutDown(app);
}

void benchPlay(const fs::path& root, const std::string& sample, MatchMode mode, int width, int height, int frames) {
    const fs::path dataDir = root / (mode == MatchMode::Singleplayer ? "solo" : "battle");
    fs::create_directories(dataDir);
    std::ofstream(dataDir / "settings.ini") << "setupComplete=1\nautoplay=1\n";
    const char* argv[] = {"frame_bench", sample.c_str()};
    AppState app;
    startUp(app, 2, argv, headlessStartOptions(dataDir, width, height));
    SetTargetFPS(0);
    if (app.library.entries.empty()) {
        std::printf("%s: the sample chart %s gave no chart\n", mode == MatchMode::Singleplayer ? "solo" : "battle",
                    sample.c_str());
        shutDown(app);
        return;
    }
    app.playMode = mode;
    app.screen = Screen::SongSelect;
    startSelectedChart(app);
    Figures play;
    for (int i = 0; i < frames && app.screen == Screen::Gameplay; ++i) measureFrame(app, play);
    print(mode == MatchMode::Singleplayer ? "gameplay solo" : "gameplay battle", play);
    if (mode == MatchMode::BotBattle) {
        while (app.screen == Screen::Gameplay) runFrame(app);
        Figures results;
        for (int i = 0; i < frames && app.screen == Screen::Results; ++i) measureFrame(app, results);
        print("results", results);
    }
    shutDown(app);
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 600;
    int width = 1920;
    int height = 1080;
    std::string sample = "samples/lantern-run/lantern-run.sm";
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(10, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--sample") == 0) sample = argv[i + 1];
        if (std::strcmp(argv[i], "--size") == 0) std::sscanf(argv[i + 1], "%dx%d", &width, &height);
    }
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    const fs::path root = fs::temp_directory_path() / ("kestrove-frame-bench-" + std::to_string(getpid()));
    benchStartUp(root, width, height);
    benchSongSelect(root, width, height, frames);
    benchSongList100000(root, width, height);
    benchDrops(root, width, height);
    benchPlay(root, sample, MatchMode::Singleplayer, width, height, frames);
    benchPlay(root, sample, MatchMode::BotBattle, width, height, frames);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}

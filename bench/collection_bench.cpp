// A song collection of 10,000 generated charts served as one ZIP by a
// loopback HTTPS server, downloaded, unpacked and imported by the real shell
// while its frame loop runs: each stage's time and the longest frame meanwhile.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_lifecycle.h"
#include "app/app_state.h"
#include "app/collections_flow.h"
#include "app/frame_loop.h"
#include "app/song_select_flow.h"
#include "bench/bench_clock.h"
#include "core/atomic_file.h"
#include "online/test_backend.h"
#include "platform/archive/zip_archive.h"
#include "platform/rl/raylib.h"
#include "test_support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The result is signed, so the earlier mark has to be passed first.
double secondsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// One dance-single chart of 16 measures whose pattern differs per song.
std::string chartText(int song) {
    std::string text = "#TITLE:Pack Song " + std::to_string(song) + ";\n#ARTIST:Bench;\n#MUSIC:song.ogg;\n";
    // Tempo repeats every 90 songs and meter every 12: song 95 gets 100 + 5 = 105 BPM and meter 1
    // + 11 = 12.
    text += "#OFFSET:0;\n#BPMS:0=" + std::to_string(100 + song % 90) + ";\n#NOTES:\n     dance-single:\n     :\n"
            "     Hard:\n     " + std::to_string(1 + song % 12) + ":\n     0,0,0,0,0:\n";
    for (int measure = 0; measure < 16; ++measure) {
        for (int row = 0; row < 8; ++row) {
            std::string cells = "0000";
            // Each row holds one tap, and the quotient changes the starting column between
            // measures. Song 5 starts measure 0 in column 5 % 4 = 1 and measure 1 in column 5 / 2
            // = 2.
            cells[static_cast<size_t>((song / (measure + 1) + row) % 4)] = '1';
            text += cells + "\n";
        }
        // A comma separates measures; the semicolon after the sixteenth ends the #NOTES value.
        text += measure + 1 < 16 ? ",\n" : ";\n";
    }
    return text;
}

}  // namespace

int main() {
    using namespace kestrove;
    // The final 0 keeps a driver already set in the environment, so a run can still be pointed at
    // a real display or sound device.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    TempDir temp;
    constexpr int kCharts = 10000;

    const Clock::time_point zipStart = Clock::now();
    std::vector<ZipWriteEntry> entries;
    for (int song = 0; song < kCharts; ++song) {
        entries.push_back({"Bench Pack/Song " + std::to_string(song) + "/song.sm", chartText(song)});
    }
    std::string error;
    if (!writeZipFile(temp.path / "pack.zip", entries, error)) {
        std::printf("could not write the ZIP: %s\n", error.c_str());
        return 1;
    }
    // The chart texts are released before the timed part; from here on only the packed bytes are
    // needed.
    entries.clear();
    const std::string zip = *readWholeFile(temp.path / "pack.zip");
    // This time covers generating the texts, writing the ZIP and reading it back.
    std::printf("generate ZIP of %d charts: %.2f s (%.1f MB)\n", kCharts, secondsBetween(zipStart, Clock::now()),
                static_cast<double>(zip.size()) / 1e6);

    TestBackend backend;
    const SongCollection& collection = builtInCollections()[0];
    backend.answer(collection.urlPath, replyWith(200, zip));
    // Unlike the driver defaults above, this replaces a value already set, because the port is
    // known only once the backend exists.
    setenv("KESTROVE_PACKS_URL", ("https://127.0.0.1:" + std::to_string(backend.port)).c_str(), 1);

    AppState app;
    StartOptions options;
    options.dataDir = temp.path / "data";
    options.hiddenWindow = true;
    options.windowWidth = 1280;
    options.windowHeight = 720;
    options.versionCheck = false;
    const char* argv[] = {"collection_bench"};
    startUp(app, 1, argv, options);
    app.screen = Screen::SongCollections;

    // The first frames load the font and fill caches; the measure starts after them.
    for (int i = 0; i < 10; ++i) runFrame(app);
    // Index 0 has to stay the collection whose path the backend answers above. The clock starts
    // after this call, so the call's own time is in none of the stage figures.
    confirmSongCollection(app, 0);
    const Clock::time_point start = Clock::now();
    // A default time point means "not seen yet"; the loop fills each mark once and derives the
    // current stage from them.
    Clock::time_point downloaded{}, unpacked{};
    double longestFrame = 0;
    double longest[3] = {0, 0, 0};  // while downloading, unpacking, importing (the last frame included)
    double lastFrame = 0;           // the frame that reported the import
    double longestBeforeLast = 0;
    int frames = 0;
    double longestCpuMs = 0;  // main-thread processor time, which a loaded machine does not stretch
    double longestCpuStageMs[3] = {0, 0, 0};
    // The loop runs frames for as long as the task is listed, so an empty task list is what ends
    // the measurement.
    while (!app.collections.tasks.empty()) {
        const Clock::time_point frameStart = Clock::now();
        const double cpuStart = kestrove::bench::threadCpuMs();
        runFrame(app);
        const Clock::time_point frameEnd = Clock::now();
        const double cpuMs = kestrove::bench::threadCpuMs() - cpuStart;
        longestCpuMs = std::max(longestCpuMs, cpuMs);
        const double took = secondsBetween(frameStart, frameEnd);
        // The list was filled when this pass began, so finding it empty here means this very frame
        // finished the task. Its time is kept apart because the rebuild is later subtracted from
        // it alone.
        if (app.collections.tasks.empty()) {
            lastFrame = took;
        } else {
            longestBeforeLast = std::max(longestBeforeLast, took);
        }
        longestFrame = std::max(longestFrame, took);
        // The marks still stand as earlier frames left them, so the frame in which a change of
        // stage is noticed counts toward the stage it began in.
        const int stage = unpacked != Clock::time_point{} ? 2 : downloaded != Clock::time_point{} ? 1 : 0;
        longest[stage] = std::max(longest[stage], took);
        longestCpuStageMs[stage] = std::max(longestCpuStageMs[stage], cpuMs);
        ++frames;
        // This has to come before front(), which is undefined on an empty vector or deque.
        if (app.collections.tasks.empty()) break;
        const CollectionTask& task = app.collections.tasks.front();
        // The flag is looked at once per frame, so the mark is the end of the frame that noticed
        // the change and can lag the change itself by about a frame.
        if (downloaded == Clock::time_point{} && task.transfer->unpacking.load()) downloaded = frameEnd;
        if (unpacked == Clock::time_point{} && task.importing) unpacked = frameEnd;
    }
    const Clock::time_point done = Clock::now();
    std::printf("download: %.2f s\n", secondsBetween(start, downloaded));
    std::printf("unpack: %.2f s\n", secondsBetween(downloaded, unpacked));
    std::printf("import: %.2f s\n", secondsBetween(unpacked, done));
    std::printf("unpack + import: %.2f s\n", secondsBetween(downloaded, done));
    std::printf("frames: %d, longest frame: %.1f ms (downloading %.1f, unpacking %.1f, importing %.1f)\n", frames,
                longestFrame * 1000, longest[0] * 1000, longest[1] * 1000, longest[2] * 1000);
    // The frame that reports the import also rebuilds the song-list index once;
    // the same rebuild timed alone is taken off that frame for the second figure.
    const Clock::time_point rebuildStart = Clock::now();
    // Marking the list stale first makes the next call do the rebuild; without it the timing would
    // cover an index that is already current.
    markSongListStale(app);
    clampSongSelection(app);
    const double rebuild = secondsBetween(rebuildStart, Clock::now());
    std::printf("longest frame: %.1f ms\n", longestFrame * 1000);
    // With a last frame of 80 ms, a rebuild of 30 ms and 45 ms as the longest earlier frame, this
    // prints max(45, 80 - 30) = 50 ms.
    std::printf("longest frame without the song-list index rebuild: %.1f ms (last frame %.1f ms, rebuild %.1f ms)\n",
                std::max(longestBeforeLast, lastFrame - rebuild) * 1000, lastFrame * 1000, rebuild * 1000);
    // These values are already in milliseconds, so they are not multiplied by 1000 like the wall
    // times.
    std::printf("longest frame in main-thread processor time: %.1f ms (downloading %.1f, unpacking %.1f, importing %.1f)\n",
                longestCpuMs, longestCpuStageMs[0], longestCpuStageMs[1], longestCpuStageMs[2]);
    std::printf("status: %s\n", app.statusLine.c_str());
    std::printf("library rows: %zu\n", app.library.entries.size());
    // The last import frame sorts and saves the whole library; on their own:
    Clock::time_point t0 = Clock::now();
    app.library.sortEntries();
    Clock::time_point t1 = Clock::now();
    app.library.save();
    Clock::time_point t2 = Clock::now();
    std::printf("sort %zu rows: %.1f ms, save: %.1f ms\n", app.library.entries.size(), secondsBetween(t0, t1) * 1000,
                secondsBetween(t1, t2) * 1000);
    shutDown(app);
    return 0;
}

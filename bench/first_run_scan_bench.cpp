// The first-run scan in the background: a generated tree of 10,000 StepMania
// charts scanned while a stand-in frame loop polls the job once a frame, with
// the mean and worst time one poll takes from a frame, the final poll (sort
// and save) on its own, and the scan's wall time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "app/first_run_scan.h"
#include "bench/bench_clock.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One song file of two dance-single charts of 32 measures each.
std::string songText(int song) {
    std::string text = "#TITLE:Scan Song " + std::to_string(song) + ";\n#ARTIST:Bench;\n#MUSIC:song.ogg;\n";
    text += "#OFFSET:0;\n#BPMS:0=" + std::to_string(120 + song % 60) + ";\n";
    for (int chart = 0; chart < 2; ++chart) {
        // The meters are 1 for Easy and 9 for Hard.
        text += "#NOTES:\n     dance-single:\n     :\n     " + std::string(chart == 0 ? "Easy" : "Hard") +
                ":\n     " + std::to_string(1 + chart * 8) + ":\n     0,0,0,0,0:\n";
        for (int measure = 0; measure < 32; ++measure) {
            for (int row = 0; row < 8; ++row) {
                std::string cells = "0000";
                // The tap moves one column per row and wraps after four. Song 2, measure 1, row 3
                // of the second chart gives (2 + 1 + 3 + 1) % 4 = 3, the last column.
                cells[static_cast<size_t>((song + measure + row + chart) % 4)] = '1';
                text += cells + "\n";
            }
            text += measure + 1 < 32 ? ",\n" : ";\n";
        }
    }
    return text;
}

}  // namespace

int main() {
    // The process id keeps runs at the same time out of each other's tree, which matters because
    // the whole tree is removed at the end.
    const fs::path root = fs::temp_directory_path() / ("kestrove-scan-bench-" + std::to_string(getpid()));
    // Two charts per song make the 10,000 charts.
    constexpr int kSongs = 5000;
    for (int song = 0; song < kSongs; ++song) {
        // Integer division puts 500 songs in each pack: songs 0 to 499 go to pack0 and song 4999
        // to pack9.
        const fs::path folder = root / "songs" / ("pack" + std::to_string(song / 500)) / ("song" + std::to_string(song));
        fs::create_directories(folder);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the scan starts.
        std::ofstream(folder / "song.sm") << songText(song);
    }
    std::vector<fs::path> folders;
    for (int pack = 0; pack < kSongs / 500; ++pack) folders.push_back(root / "songs" / ("pack" + std::to_string(pack)));

    kestrove::ChartLibrary library;
    // The library's data folder lies beside "songs", not under it, so it is outside the folders
    // being scanned.
    library.open(root / "data");
    kestrove::LibraryScanJob job;
    // The clock starts before the job does, so the wall time includes starting it.
    const Clock::time_point start = Clock::now();
    kestrove::startLibraryScan(job, folders);
    int frames = 0;
    double worst = 0;
    double total = 0;
    double last = 0;
    double worstCpu = 0;
    for (;;) {
        const Clock::time_point poll = Clock::now();
        const double cpuBefore = kestrove::bench::threadCpuMs();
        const auto result = kestrove::pollLibraryScan(job, library);
        const double ms = msSince(poll);
        worstCpu = std::max(worstCpu, kestrove::bench::threadCpuMs() - cpuBefore);
        ++frames;
        total += ms;
        // An empty result means the scan is still going. The poll that returns one is kept in last
        // and never reaches worst, while worstCpu above has already taken it in.
        if (result) {
            last = ms;
            std::printf("scan outcome: %s\n", result->message.c_str());
            break;
        }
        worst = std::max(worst, ms);
        // The end is noticed only at a poll, so the wall time can include up to about one such
        // sleep after the background work is done.
        std::this_thread::sleep_for(std::chrono::milliseconds(16));  // the rest of a 60 Hz frame
    }
    std::printf("scan of %zu charts in %zu folders: %.2f s over %d frames\n", library.entries.size(), folders.size(),
                msSince(start) / 1000.0, frames);
    std::printf("poll while scanning: mean %.3f ms, worst %.3f ms\n", total / frames, worst);
    std::printf("final poll (sort and save): %.3f ms\n", last);
    std::printf("scan %zu: %.2f s, worst frame work %.3f ms\n", library.entries.size(), msSince(start) / 1000.0,
                std::max(worst, last));
    std::printf("worst frame work in main-thread processor time: %.3f ms\n", worstCpu);
    std::error_code ec;
    // The error_code overload reports failure without throwing, so a leftover folder does not turn
    // a finished run into a crash.
    fs::remove_all(root, ec);
    return 0;
}

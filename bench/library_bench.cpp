// Chart library figures: importing a generated tree of StepMania charts cold
// and again, import time as the tree grows, and loading and saving large
// "maps.tsv" and "scores.tsv" files, sorting 1,000 new rows into them, with
// the peak memory of a process that only loads the large "maps.tsv" (run as
// a child of its own, so nothing the other figures needed counts).
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/generated_songs.h"
#include "content/chart_library.h"
#include "core/atomic_file.h"

namespace {

namespace fs = std::filesystem;
using kestrove::ChartLibrary;
using kestrove::ImportResult;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long peakMemoryMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void printImport(const char* label, int charts, double seconds, const ImportResult& result) {
    std::printf("%s %d charts: %.3f s (%.1f us/chart; %d new, %d updated, %d skipped)\n", label, charts, seconds,
                seconds * 1e6 / charts, result.newCount, result.updatedCount, result.skippedCount);
}

// The child's part: load the index as at start-up, look one id up (which
// builds the id index) and print the process's peak resident memory.
int loadOnly(const fs::path& dataRoot) {
    ChartLibrary library;
    library.dataRoot = dataRoot;
    library.mapsPath = dataRoot / "maps.tsv";
    library.scoresPath = dataRoot / "scores.tsv";
    const bool ok = library.loadEntries();
    const bool found = !library.entries.empty() && library.indexOfId(library.entries.back().id) >= 0;
    std::printf("peak after load %zu: %ld MiB%s\n", library.entries.size(), peakMemoryMiB(),
                ok && found ? "" : " FAILED");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--load-only") == 0) return loadOnly(argv[2]);
    const fs::path root = fs::temp_directory_path() / ("kestrove-library-bench-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(root, ec);

    // Import time as the tree grows: each size in a tree and a library of its own.
    for (const int songs : {1000, 2000, 5000, 10000}) {
        const fs::path tree = root / ("tree-" + std::to_string(songs));
        kestrove::bench::writeGeneratedSongs(tree, songs);
        ChartLibrary library;
        library.open(root / ("data-" + std::to_string(songs)));
        auto start = std::chrono::steady_clock::now();
        const ImportResult cold = library.importPath(tree);
        const double coldSeconds = secondsSince(start);
        printImport("import cold", songs, coldSeconds, cold);
        if (songs == 10000) std::printf("import 10000 cold: %.3f s\n", coldSeconds);
        if (songs == 10000) {
            start = std::chrono::steady_clock::now();
            const ImportResult again = library.importPath(tree);
            printImport("import again", songs, secondsSince(start), again);
        }
    }

    // Large stores: 100,000 index rows and 100,000 scores.
    ChartLibrary loaded;
    std::string error;
    bool ok = false;
    auto start = std::chrono::steady_clock::now();
    {
        ChartLibrary big;
        big.open(root / "data-big");
        for (int i = 0; i < 100000; ++i) {
            kestrove::SongRecord row;
            row.id = std::to_string(1000000007ULL * static_cast<unsigned long long>(i + 1) % 0xffffffffffffULL);
            row.title = "Generated Song " + std::to_string(i);
            row.artist = "Bench \"Quoted\" Artist";
            row.difficulty = "Hard";
            row.meter = i % 20;
            row.format = "StepMania";
            row.source = root / "Songs" / ("Song " + std::to_string(i)) / "song.sm";
            row.music = root / "Songs" / ("Song " + std::to_string(i)) / "song.ogg";
            row.banner = root / "Songs" / ("Song " + std::to_string(i)) / "banner.png";
            row.previewStart = 12.345 + i % 30;
            row.previewLength = 15;
            row.minBpm = 120;
            row.maxBpm = 180.5;
            big.entries.push_back(std::move(row));
            big.scores.push_back(
                {big.entries.back().id, "Singleplayer", 1000000 - i, i % 900, i % 101, "2026-12-21 20:00:00"});
        }
        start = std::chrono::steady_clock::now();
        ok = big.save(&error);
        std::printf("save maps.tsv + scores.tsv, 100000 rows each: %.3f s%s\n", secondsSince(start),
                    ok ? "" : (" FAILED: " + error).c_str());
        start = std::chrono::steady_clock::now();
        ok = big.saveScores(&error);
        std::printf("save scores.tsv 100000 rows: %.3f s%s\n", secondsSince(start), ok ? "" : " FAILED");
        // Loading as at start-up: into a library that holds nothing yet.
        loaded.dataRoot = big.dataRoot;
        loaded.mapsPath = big.mapsPath;
        loaded.scoresPath = big.scoresPath;
    }
    start = std::chrono::steady_clock::now();
    ok = loaded.loadEntries();
    std::printf("load maps.tsv 100000 rows: %.3f s (%zu rows)%s\n", secondsSince(start), loaded.entries.size(),
                ok ? "" : " FAILED");
    start = std::chrono::steady_clock::now();
    ok = loaded.loadScores();
    std::printf("load scores.tsv 100000 rows: %.3f s (%zu rows)%s\n", secondsSince(start), loaded.scores.size(),
                ok ? "" : " FAILED");
    start = std::chrono::steady_clock::now();
    size_t found = 0;
    for (const auto& row : loaded.entries) found += loaded.indexOfId(row.id) >= 0 ? 1 : 0;
    std::printf("id lookups 100000 rows: %.3f s (%zu found)\n", secondsSince(start), found);
    // What a library of 100,000 rows costs the frames that take in an import
    // of 1,000 new charts: the two sort steps and the first id lookup after
    // them. The new rows come as an import adds them; their titles either all
    // sort after the old ones or lie spread through them.
    loaded.sortEntries();
    auto sortNew = [&loaded](const char* label, const std::string& idPrefix, auto titleOf) {
        const size_t before = loaded.entries.size();
        int32_t added = 0;
        int32_t updated = 0;
        for (int i = 0; i < 1000; ++i) {
            kestrove::SongRecord row = loaded.entries[static_cast<size_t>(i) * 97 % before];
            row.id = idPrefix + std::to_string(i);
            row.title = titleOf(i);
            loaded.addOrUpdateRow(std::move(row), added, updated);
        }
        auto start = std::chrono::steady_clock::now();
        const kestrove::LibrarySortPlan plan = loaded.planSort();
        const double planSeconds = secondsSince(start);
        start = std::chrono::steady_clock::now();
        loaded.applySort(plan);
        const double applySeconds = secondsSince(start);
        start = std::chrono::steady_clock::now();
        const bool found = loaded.indexOfId(idPrefix + "999") >= 0;
        std::printf("%s %zu: plan %.1f ms, apply %.1f ms, first id lookup %.1f ms%s\n", label, before,
                    planSeconds * 1000, applySeconds * 1000, secondsSince(start) * 1000, found ? "" : " (not found)");
    };
    sortNew("sort 1000 new into", "new", [](int i) { return "Imported " + std::to_string(i * 7919 % 1000); });
    sortNew("sort 1000 new spread through", "spread",
            [](int i) { return "Generated Song " + std::to_string(i * 7919 % 100000) + " again"; });
    std::printf("maps.tsv size: %.1f MiB, scores.tsv size: %.1f MiB\n",
                static_cast<double>(fs::file_size(loaded.mapsPath)) / (1 << 20),
                static_cast<double>(fs::file_size(loaded.scoresPath)) / (1 << 20));
    std::printf("peak memory: %ld MiB\n", peakMemoryMiB());
    std::fflush(stdout);
    const std::string child = "'" + fs::read_symlink("/proc/self/exe").string() + "' --load-only '" +
                              loaded.dataRoot.string() + "'";
    if (std::system(child.c_str()) != 0) std::printf("peak after load 100000: FAILED\n");

    fs::remove_all(root, ec);
    return 0;
}

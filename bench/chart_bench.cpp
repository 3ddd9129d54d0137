// Reads every chart file under the given files and folders. Without --dump it
// prints how fast the readers went (the mean pass, and as "read speed" the
// best one), then the same figures for generated
// StepMania files of hostile shapes (many chart blocks sharing long timing,
// many minimal blocks), whose cost must grow only linearly; with --dump it
// prints every chart and note so the readers can be compared with another
// program's note times.
//
//   chart_bench [--dump] [PATH...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "content/chart_files.h"
#include "engine/stepmania_reader.h"

namespace fs = std::filesystem;
using namespace kestrove;

namespace {

std::vector<fs::path> chartFilesUnder(const fs::path& root) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (fs::is_regular_file(root, ec)) {
        files.push_back(root);
        return files;
    }
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && isChartFile(it->path())) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void dumpFile(const fs::path& file) {
    std::printf("file %s\n", file.string().c_str());
    std::string error;
    const std::vector<Chart> charts = loadChartsFromFile(file, &error);
    if (charts.empty()) {
        std::printf("error %s\n", error.c_str());
        return;
    }
    for (const Chart& chart : charts) {
        std::printf("chart %d %s %s %s %d leadin=%.6f notes=%zu\n", chart.chartIndex, chart.format.c_str(),
                    chart.stepType.c_str(), chart.difficulty.c_str(), chart.meter, chart.audioLeadIn,
                    chart.notes.size());
        for (const Note& note : chart.notes) {
            std::printf("note %d %d %.6f %.6f %.6f\n", static_cast<int>(note.lane), static_cast<int>(note.kind),
                        note.beat, note.time, note.endTime);
        }
    }
}

// About `bytes` of .sm text: `tempoChanges` tempo changes a row apart in the
// song header, then chart blocks that each place one note after the last
// change, as many as fill the size (at most `maxBlocks`).
std::string generatedSong(size_t bytes, int tempoChanges, int maxBlocks) {
    std::string text = "#TITLE:Generated;\n#BPMS:0=120";
    for (int i = 1; i < tempoChanges; ++i) {
        text += "," + std::to_string(i / 48.0) + "=" + std::to_string(100 + i % 100);
    }
    text += ";\n";
    std::string block = "#NOTES:dance-single:::1::\n";
    for (int m = 0; m * 192 < tempoChanges; ++m) block += "0000\n,\n";
    block += "1000\n;\n";
    for (int b = 0; b < maxBlocks && text.size() + block.size() <= bytes; ++b) text += block;
    return text;
}

void printGeneratedFigures() {
    struct Shape {
        const char* name;
        size_t bytes;
        int tempoChanges;
        int maxBlocks;
    };
    // The last shape lies past the chart-block cap on purpose: it shows how
    // fast such a file is refused.
    const Shape shapes[] = {
        {"blocks sharing 1000 tempo changes", 64u << 10, 1000, 1000},
        {"blocks sharing 4000 tempo changes", 256u << 10, 4000, 1000},
        {"blocks sharing 16000 tempo changes", 1u << 20, 16000, 1000},
        {"minimal blocks", 16u << 10, 1, 1000},
        {"minimal blocks", 32u << 10, 1, 1000},
        {"minimal blocks", 1u << 20, 1, 1 << 30},
    };
    for (const Shape& shape : shapes) {
        const std::string text = generatedSong(shape.bytes, shape.tempoChanges, shape.maxBlocks);
        constexpr int kPasses = 5;
        size_t charts = 0;
        std::string error;
        StepManiaReadWork work;
        const auto start = std::chrono::steady_clock::now();
        for (int pass = 0; pass < kPasses; ++pass) {
            work = StepManiaReadWork{};
            charts = loadStepManiaChartsFromText(text, "generated.sm", &error, &work).size();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kPasses;
        std::printf("generated %s, %.0f KiB: %zu charts, %zu timing builds, %zu timing steps, %.4f s a read%s%s\n",
                    shape.name, static_cast<double>(text.size()) / 1024, charts, work.timingBuilds,
                    work.timingSteps, seconds, charts == 0 ? ", refused: " : "", charts == 0 ? error.c_str() : "");
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool dump = false;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dump") {
            dump = true;
            continue;
        }
        const auto found = chartFilesUnder(arg);
        files.insert(files.end(), found.begin(), found.end());
    }
    if (files.empty() && dump) {
        std::fprintf(stderr, "usage: chart_bench [--dump] [PATH...]  (no chart files found)\n");
        return 2;
    }
    if (files.empty()) {
        printGeneratedFigures();
        return 0;
    }
    if (dump) {
        for (const fs::path& file : files) dumpFile(file);
        return 0;
    }

    uintmax_t bytes = 0;
    for (const fs::path& file : files) {
        std::error_code ec;
        const auto size = fs::file_size(file, ec);
        if (!ec) bytes += size;
    }
    // Several passes so small corpora still give a stable figure.
    const int passes = bytes < (64u << 20) ? std::max(1, static_cast<int>((64u << 20) / std::max<uintmax_t>(bytes, 1))) : 1;
    const int rounds = std::min(passes, 50);
    size_t charts = 0;
    size_t notes = 0;
    double total = 0;
    double best = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (const fs::path& file : files) {
            const std::vector<Chart> read = loadChartsFromFile(file);
            if (round == 0) {
                charts += read.size();
                for (const Chart& chart : read) notes += chart.notes.size();
            }
        }
        const double pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total += pass;
        best = round == 0 ? pass : std::min(best, pass);
    }
    const double seconds = total / rounds;
    std::printf("files: %zu, charts: %zu, notes: %zu, %.2f MB of chart text\n", files.size(), charts, notes,
                static_cast<double>(bytes) / 1e6);
    std::printf("read time per pass: %.4f s (%d passes)\n", seconds, rounds);
    std::printf("files per second: %.0f\n", static_cast<double>(files.size()) / seconds);
    std::printf("charts per second: %.0f\n", static_cast<double>(charts) / seconds);
    std::printf("notes per second: %.0f\n", static_cast<double>(notes) / seconds);
    std::printf("megabytes per second: %.1f\n", static_cast<double>(bytes) / 1e6 / seconds);
    // The best pass, as other programs' readers are timed for comparison.
    std::printf("read speed: %.1f MB/s (best of %d passes)\n", static_cast<double>(bytes) / 1e6 / best, rounds);
    printGeneratedFigures();
    return 0;
}

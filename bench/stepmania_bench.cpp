// How fast StepMania files are read: the shared corpus from memory and from
// disk, and synthetic charts of growing size with dense timing (the rate must
// stay flat as they grow). Usage: stepmania_bench [corpus folder]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "engine/stepmania_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A chart of `measures` 16-row measures with a BPM change, a stop and a delay
// every measure, so the timing lists grow with the file.
std::string syntheticChart(int measures) {
    std::string bpms = "0=150";
    std::string stops;
    std::string delays;
    for (int m = 1; m < measures; ++m) {
        // A measure is four beats, so measure 3 puts a change to 123 BPM on beat 12, a stop on
        // beat 13 and a delay on beat 14. The BPM at beat 0 is already in the list, which is why
        // only the other two lists check for a leading comma.
        const std::string beat = std::to_string(m * 4);
        bpms += "," + beat + "=" + std::to_string(120 + m % 90);
        stops += (stops.empty() ? "" : ",") + std::to_string(m * 4 + 1) + "=0.05";
        delays += (delays.empty() ? "" : ",") + std::to_string(m * 4 + 2) + "=0.02";
    }
    std::string text = "#TITLE:Bench;\n#OFFSET:-0.1;\n#BPMS:" + bpms + ";\n#STOPS:" + stops + ";\n#DELAYS:" + delays +
                       ";\n#NOTES:\n     dance-single:\n     :\n     Hard:\n     9:\n     0,0,0,0,0:\n";
    static const char* kRows[] = {"1000", "0100", "0010", "0001", "2000", "0000", "3000", "1001"};
    for (int m = 0; m < measures; ++m) {
        for (int r = 0; r < 16; ++r) {
            // The eight rows run twice through a measure, and the starting row moves on by one per
            // measure: measure 0 begins with "1000", measure 1 with "0100".
            text += kRows[(m + r) % 8];
            text += '\n';
        }
        // A comma separates measures; the semicolon after the last one closes the #NOTES value.
        text += m + 1 < measures ? ",\n" : ";\n";
    }
    return text;
}

// Reads `texts` over and over for at least `minSeconds`; returns MB/s.
double rateFromMemory(const std::vector<std::string>& texts, double minSeconds, size_t* notesOut) {
    size_t bytes = 0;
    size_t notes = 0;
    const auto start = Clock::now();
    // The time is checked only between full passes, so there is at least one pass and the last may
    // overrun minSeconds. The rate stays right because bytes and elapsed time both include it.
    do {
        for (const std::string& text : texts) {
            const auto charts = kestrove::loadStepManiaChartsFromText(text, "bench.sm");
            for (const auto& chart : charts) notes += chart.notes.size();
            bytes += text.size();
        }
    } while (secondsSince(start) < minSeconds);
    // The sum covers all passes, so it grows with the machine's speed and is not the number of
    // notes in the texts.
    if (notesOut) *notesOut = notes;
    return static_cast<double>(bytes) / 1e6 / secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    // Without an argument the path is derived from where this source was compiled: two levels
    // above bench, then shared/corpus.
    const std::filesystem::path corpus =
        argc > 1 ? std::filesystem::path(argv[1])
                 : std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "shared" / "corpus";
    std::vector<std::filesystem::path> files;
    std::vector<std::string> texts;
    size_t corpusBytes = 0;
    for (const char* folder : {"stepmania", "reamber/sm", "simfile-testdata"}) {
        std::error_code ec;
        // With the error code a missing folder is skipped instead of throwing, and an error midway
        // ends that folder's walk but keeps the files found so far.
        for (std::filesystem::recursive_directory_iterator it(corpus / folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (!it->is_regular_file()) continue;
            files.push_back(it->path());
            // A file that gives no text still adds an empty string, which keeps texts[i] matched
            // to files[i] for the disk loop below.
            texts.push_back(kestrove::readWholeFile(it->path()).value_or(std::string{}));
            corpusBytes += texts.back().size();
        }
    }
    if (files.empty()) {
        std::printf("no corpus files under %s\n", corpus.string().c_str());
        return 1;
    }

    size_t notes = 0;
    const double memoryRate = rateFromMemory(texts, 2.0, &notes);
    std::printf("corpus: %zu files, %.2f MB\n", files.size(), static_cast<double>(corpusBytes) / 1e6);
    std::printf("corpus from memory: %.1f MB/s\n", memoryRate);

    size_t bytes = 0;
    const auto start = Clock::now();
    do {
        for (size_t i = 0; i < files.size(); ++i) {
            // The files were read once already while collecting the texts, so this mostly measures
            // reading through the system's file cache, not a cold disk.
            kestrove::loadStepManiaCharts(files[i]);
            bytes += texts[i].size();
        }
    } while (secondsSince(start) < 2.0);
    std::printf("corpus from files: %.1f MB/s\n", static_cast<double>(bytes) / 1e6 / secondsSince(start));

    // Sizes grow fourfold, so parsing time that grows faster than the text shows up as a falling
    // MB/s figure.
    for (int measures : {1000, 4000, 16000, 64000}) {
        const std::vector<std::string> one = {syntheticChart(measures)};
        const double rate = rateFromMemory(one, 1.0, nullptr);
        std::printf("synthetic %d measures (%.2f MB, %d timing events): %.1f MB/s\n", measures,
                    static_cast<double>(one[0].size()) / 1e6, 3 * measures, rate);
    }
    (void)notes;
    return 0;
}

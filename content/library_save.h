// Saving the library without holding up a frame: the main thread writes the
// rows into the texts of "maps.tsv" and "scores.tsv" a slice per step, and a
// worker thread writes the two files. Every save of the library waits for
// such a write first, so the files on disk follow the order of the saves.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace kestrove {

struct ChartLibrary;

// Rows (index rows and scores together) one step writes into the texts.
inline constexpr size_t kSaveRowsPerStep = 2048;

// The two files being written by a worker.
struct LibraryFileWrite {
    struct Outcome {
        std::atomic<bool> done{false};
        bool ok = true;
        std::string error;  // why a file could not be written
    };
    std::thread worker;
    std::shared_ptr<Outcome> outcome;

    LibraryFileWrite() = default;
    ~LibraryFileWrite();
    LibraryFileWrite(LibraryFileWrite&& other) noexcept = default;
    LibraryFileWrite& operator=(LibraryFileWrite&& other) noexcept;
};

// Writes "maps.tsv", then "scores.tsv" (only when the first was written),
// each atomically, on a worker; waits for a write already running first.
void startLibraryFileWrite(LibraryFileWrite& write, const ChartLibrary& library, std::string maps,
                           std::string scores);
// True while a started write has not finished.
bool libraryFileWriteRunning(const LibraryFileWrite& write);
// Waits for the write (none running: true) and gives its outcome, the reason in `error`.
bool finishLibraryFileWrite(LibraryFileWrite& write, std::string* error = nullptr);

// One save of the library spread over steps.
struct LibrarySaveSlices {
    bool started = false;
    uint64_t generation = 0;  // of the rows in `maps`
    size_t scoreCount = 0;    // of the scores in `scores`
    size_t nextRow = 0;
    size_t nextScore = 0;
    std::string maps;
    std::string scores;
    bool writing = false;
    std::shared_ptr<LibraryFileWrite::Outcome> outcome;  // of this save's write, once it runs
};

// One step of the save, main thread: up to kSaveRowsPerStep rows into the
// texts (started again when the rows or scores changed meanwhile), then the
// write, once no other save's write runs. Nothing while it goes on; then
// whether both files were written, the reason in `error` when not.
std::optional<bool> stepLibrarySave(ChartLibrary& library, LibrarySaveSlices& save, std::string* error = nullptr);

// One step of the save an import asked for with the library's `saveWanted`
// (in its `wantedSave`), as stepLibrarySave: nothing while none is asked for
// or it goes on, then whether it was written. A change asked for while the
// rows are still being written into the texts goes into the same save; one
// asked for once its write has begun gets a save of its own after it.
std::optional<bool> stepWantedLibrarySave(ChartLibrary& library, std::string* error = nullptr);

}  // namespace kestrove

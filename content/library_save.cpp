/*
 * Saves the library in two stages: the calling thread formats rows into two strings in bounded
 * slices, then a worker thread writes the strings to disk. The worker has its own copies of the
 * paths and texts and shares only an Outcome with the caller, which may read the result once the
 * done flag is up or the thread is joined. Calling a step function again and again drives a save
 * until it returns a value.
 */
#include "content/library_save.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "content/chart_library.h"
#include "content/local_scores.h"
#include "content/maps_file.h"
#include "core/atomic_file.h"

namespace kestrove {

LibraryFileWrite::~LibraryFileWrite() {
    // Destroying a std::thread that is still joinable ends the program, so the write is waited
    // for.
    if (worker.joinable()) worker.join();
}

LibraryFileWrite& LibraryFileWrite::operator=(LibraryFileWrite&& other) noexcept {
    if (this != &other) {
        // Moving into a joinable std::thread ends the program too, so the old write is joined
        // before its worker is replaced.
        if (worker.joinable()) worker.join();
        worker = std::move(other.worker);
        outcome = std::move(other.outcome);
    }
    return *this;
}

void startLibraryFileWrite(LibraryFileWrite& write, const ChartLibrary& library, std::string maps,
                           std::string scores) {
    finishLibraryFileWrite(write);
    // Each write gets an Outcome of its own, so a save still holding an earlier one keeps reading
    // its own result.
    auto outcome = std::make_shared<LibraryFileWrite::Outcome>();
    write.outcome = outcome;
    write.worker = std::thread([outcome, folder = library.dataRoot, mapsPath = library.mapsPath,
                                scoresPath = library.scoresPath, maps = std::move(maps),
                                scores = std::move(scores)] {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::string reason;
        outcome->ok = writeFileAtomically(mapsPath, maps, reason) && writeFileAtomically(scoresPath, scores, reason);
        if (!outcome->ok) outcome->error = reason;
        // Raised last: ok and error are plain fields, and this atomic store makes them visible to
        // a thread that sees done as true.
        outcome->done = true;
    });
}

bool libraryFileWriteRunning(const LibraryFileWrite& write) {
    // A finished thread stays joinable until it is joined, so done has to be asked as well.
    return write.worker.joinable() && write.outcome && !write.outcome->done.load();
}

bool finishLibraryFileWrite(LibraryFileWrite& write, std::string* error) {
    // The outcome is kept after the join, so a second call gives the same result without waiting.
    if (write.worker.joinable()) write.worker.join();
    if (!write.outcome) return true;
    const bool ok = write.outcome->ok;
    if (!ok && error) *error = write.outcome->error;
    return ok;
}

std::optional<bool> stepLibrarySave(ChartLibrary& library, LibrarySaveSlices& save, std::string* error) {
    if (save.writing) {
        if (!save.outcome->done.load()) return std::nullopt;
        // Another save may have taken over pendingWrite since, so the join is made only while it
        // still holds this save's outcome.
        if (library.pendingWrite.outcome == save.outcome) finishLibraryFileWrite(library.pendingWrite);
        const bool ok = save.outcome->ok;
        if (!ok && error) *error = save.outcome->error;
        save = LibrarySaveSlices{};
        return ok;
    }
    if (!save.started || save.generation != library.generation) {
        save.started = true;
        save.generation = library.generation;
        save.nextRow = 0;
        save.maps.assign(kMapsFileHeader);
        save.maps.reserve(kMapsFileHeader.size() + library.entries.size() * 256);
    }
    // The empty text catches the first step, where a count of 0 would already match an empty score
    // list. The header then keeps the text from being empty.
    if (save.scoreCount != library.scores.size() || save.scores.empty()) {
        save.scoreCount = library.scores.size();
        save.nextScore = 0;
        save.scores.assign(kScoresFileHeader);
    }
    size_t budget = kSaveRowsPerStep;
    // Rows go first and scores use what is left: 3000 rows and 100 scores take 2048 rows in one
    // step, then 952 rows and the 100 scores in the next. Entries that shrink must come with a new
    // generation, or this subtraction wraps around.
    const size_t rows = std::min(budget, library.entries.size() - save.nextRow);
    appendMapsRows(save.maps, library.entries, save.nextRow, save.nextRow + rows);
    save.nextRow += rows;
    budget -= rows;
    const size_t scores = std::min(budget, library.scores.size() - save.nextScore);
    appendScoresRows(save.scores, library.scores, save.nextScore, save.nextScore + scores);
    save.nextScore += scores;
    if (save.nextRow < library.entries.size() || save.nextScore < library.scores.size()) return std::nullopt;
    // Starting now would wait for the other write on this thread.
    if (libraryFileWriteRunning(library.pendingWrite)) return std::nullopt;
    startLibraryFileWrite(library.pendingWrite, library, std::move(save.maps), std::move(save.scores));
    save.outcome = library.pendingWrite.outcome;
    save.writing = true;
    return std::nullopt;
}

std::optional<bool> stepWantedLibrarySave(ChartLibrary& library, std::string* error) {
    LibrarySaveSlices& save = library.wantedSave;
    // A save under way goes on although its request was already taken in.
    if (!save.started && !library.saveWanted) return std::nullopt;
    // Every import that asks raises the generation, which starts the texts
    // again, so until the write begins the request is taken in.
    if (!save.writing) library.saveWanted = false;
    return stepLibrarySave(library, save, error);
}

}  // namespace kestrove

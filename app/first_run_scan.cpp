#include "app/first_run_scan.h"

#include <string>
#include <utility>

#include "content/data_folder.h"

namespace kestrove {

namespace {

// Adds ready rows up to the budget (and always one file's); true once every
// root has come. A file that would go past the budget waits for the next poll.
bool applyReadyRows(LibraryScanJob& job, ChartLibrary& library) {
    // Growing a long list moves every row into new memory, which is then a
    // poll's work of its own; a short one grows as rows come.
    std::vector<SongRecord>& entries = library.entries;
    if (entries.size() > 8 * kScanRowsPerPoll && entries.capacity() - entries.size() < kScanRowsPerPoll) {
        entries.reserve(entries.capacity() * 2);
        return false;
    }
    size_t rows = 0;
    ChartReadStep& step = job.carried;
    while (true) {
        if (!job.hasCarried) {
            const ChartReadStatus status = nextChartRead(job.reads, step, false);
            if (status == ChartReadStatus::Finished) return true;
            if (status == ChartReadStatus::Pending) return false;
        }
        job.hasCarried = rows > 0 && rows + step.rows.size() > kScanRowsPerPoll;
        if (job.hasCarried) return false;
        rows += step.rows.size();
        job.chartsFound += static_cast<int32_t>(step.rows.size());
        applyChartReadStep(library, step, job.root);
        if (step.kind == ChartReadStep::Kind::RootDone) {
            addImportCounts(job.applied, job.root);
            job.lastRoot = std::move(job.root);
            job.root = ImportResult{};
            ++job.foldersDone;
        }
    }
}

}  // namespace

bool startLibraryScan(LibraryScanJob& job, std::vector<std::filesystem::path> folders) {
    if (job.running) return false;
    stopChartReads(job.reads);
    job.folders = std::move(folders);
    job.foldersDone = 0;
    job.chartsFound = 0;
    job.walkDone = false;
    job.hasCarried = false;
    job.sorted = false;
    job.sortPlan.reset();
    job.save = LibrarySaveSlices{};
    job.applied = ImportResult{};
    job.root = ImportResult{};
    job.lastRoot = ImportResult{};
    job.running = true;
    // One hardware thread is left to the frame loop, which the workers would
    // otherwise keep waiting for a core while it applies their rows.
    const size_t workers = chartReadWorkerCount();
    startChartReads(job.reads, job.folders, workers > 1 ? workers - 1 : 1);
    return true;
}

std::optional<ImportResult> pollLibraryScan(LibraryScanJob& job, ChartLibrary& library) {
    if (!job.running) return std::nullopt;
    if (!job.walkDone) {
        job.walkDone = applyReadyRows(job, library);
        // The sort waits for a frame of its own.
        if (!job.walkDone || !job.folders.empty()) return std::nullopt;
    }
    ImportResult& result = job.applied;
    if (!job.folders.empty()) {
        if (!job.sorted) {
            // Planned in one poll and applied a share a poll from the next; rows
            // changed in between mean planning again.
            const LibrarySortStep step =
                job.sortPlan ? library.applySortStep(*job.sortPlan, kSortRowsPerPoll) : LibrarySortStep::Stale;
            if (step == LibrarySortStep::Done) {
                job.sorted = true;
                job.sortPlan.reset();
            } else if (step == LibrarySortStep::Stale) {
                job.sortPlan = library.planSort();
            }
            return std::nullopt;
        }
        std::string saveError;
        const std::optional<bool> saved = stepLibrarySave(library, job.save, &saveError);
        if (!saved) return std::nullopt;
        if (!*saved) result.saveError = saveError.empty() ? "unknown error." : saveError;
    }
    stopChartReads(job.reads);
    job.running = false;
    result.message = scanLibrariesMessage(job.folders.size(), result);
    return result;
}

LibraryScanProgress libraryScanProgress(const LibraryScanJob& job) {
    LibraryScanProgress progress;
    progress.running = job.running;
    progress.folderCount = static_cast<int32_t>(job.folders.size());
    progress.foldersDone = job.foldersDone;
    progress.chartsFound = job.chartsFound;
    return progress;
}

void stopLibraryScan(LibraryScanJob& job) {
    stopChartReads(job.reads);
    job.running = false;
    job.hasCarried = false;
    job.carried = ChartReadStep{};
    job.sortPlan.reset();
    job.save = LibrarySaveSlices{};
}

}  // namespace kestrove

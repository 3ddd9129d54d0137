#include "app/first_run_scan.h"

#include <string>
#include <utility>

#include "content/chart_files.h"
#include "content/data_folder.h"

namespace kestrove {

namespace {

namespace fs = std::filesystem;

void scanFolders(LibraryScanJob& job) {
    ImportResult walk;
    for (const fs::path& folder : job.folders) {
        if (job.stopRequested.load()) break;
        const bool walked = walkChartFiles(normalizeImportPath(folder), walk, [&job, &walk](const fs::path& file) {
            std::string ignored;
            std::vector<Chart> charts = loadChartsFromFile(file, &ignored);
            if (charts.empty()) ++walk.skippedCount;
            for (Chart& chart : charts) {
                std::unique_lock lock(job.mutex);
                job.room.wait(lock, [&job] { return job.ready.size() < kScanQueueCharts || job.stopRequested.load(); });
                if (job.stopRequested.load()) return false;
                job.ready.push_back(std::move(chart));
                job.chartsFound.fetch_add(1);
            }
            return !job.stopRequested.load();
        });
        if (!walked) ++walk.skippedCount;
        job.foldersDone.fetch_add(1);
    }
    std::lock_guard lock(job.mutex);
    job.walk = std::move(walk);
    job.walkDone = true;
}

}  // namespace

LibraryScanJob::~LibraryScanJob() { stopLibraryScan(*this); }

bool startLibraryScan(LibraryScanJob& job, std::vector<fs::path> folders) {
    if (job.running) return false;
    job.folders = std::move(folders);
    job.foldersDone = 0;
    job.chartsFound = 0;
    job.stopRequested = false;
    job.ready.clear();
    job.walk = ImportResult{};
    job.applied = ImportResult{};
    job.walkDone = job.folders.empty();
    job.running = true;
    if (!job.walkDone) job.worker = std::thread(scanFolders, std::ref(job));
    return true;
}

std::optional<ImportResult> pollLibraryScan(LibraryScanJob& job, ChartLibrary& library) {
    if (!job.running) return std::nullopt;
    std::vector<Chart> batch;
    bool done = false;
    {
        std::lock_guard lock(job.mutex);
        size_t notes = 0;
        while (!job.ready.empty() && (batch.empty() || notes + job.ready.front().notes.size() <= kScanNotesPerPoll)) {
            notes += job.ready.front().notes.size();
            batch.push_back(std::move(job.ready.front()));
            job.ready.pop_front();
        }
        done = job.walkDone && job.ready.empty();
    }
    job.room.notify_all();
    for (const Chart& chart : batch) library.addOrUpdate(chart, job.applied.newCount, job.applied.updatedCount);
    // The outcome comes once the walk is over and every chart is in.
    if (!done) return std::nullopt;
    if (job.worker.joinable()) job.worker.join();
    job.running = false;

    ImportResult result = job.applied;
    result.skippedCount = job.walk.skippedCount;
    result.unreadableFolders = job.walk.unreadableFolders;
    if (!job.folders.empty()) {
        library.sortEntries();
        std::string saveError;
        if (!library.save(&saveError)) result.saveError = saveError.empty() ? "unknown error." : saveError;
    }
    result.message = scanLibrariesMessage(job.folders.size(), result);
    return result;
}

LibraryScanProgress libraryScanProgress(const LibraryScanJob& job) {
    LibraryScanProgress progress;
    progress.running = job.running;
    progress.folderCount = static_cast<int32_t>(job.folders.size());
    progress.foldersDone = job.foldersDone.load();
    progress.chartsFound = job.chartsFound.load();
    return progress;
}

void stopLibraryScan(LibraryScanJob& job) {
    {
        std::lock_guard lock(job.mutex);
        job.stopRequested = true;
    }
    job.room.notify_all();
    if (job.worker.joinable()) job.worker.join();
    std::lock_guard lock(job.mutex);
    job.ready.clear();
    job.running = false;
}

}  // namespace kestrove

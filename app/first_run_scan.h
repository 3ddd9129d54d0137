// The first-run scan of song folders as a background job: a worker thread
// walks the folders and reads every chart file, the frame loop polls it once
// a frame without waiting, adds the charts read so far to the library on the
// main thread and, once the walk is over, sorts and saves the library and
// reports the scan's outcome. The window never waits for the disk.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "content/chart_library.h"
#include "engine/chart.h"
#include "ui/first_run_setup.h"

namespace kestrove {

// Charts the worker may hold read but not yet added; it waits while the
// queue is full, so a huge library never sits in memory twice.
inline constexpr size_t kScanQueueCharts = 256;
// Notes one poll adds to the library at most (and always one chart), so the
// per-frame cost follows the work, whatever the chart sizes: adding a chart
// fingerprints every note.
inline constexpr size_t kScanNotesPerPoll = 8192;

struct LibraryScanJob {
    std::thread worker;
    std::vector<std::filesystem::path> folders;  // what the running scan walks
    bool running = false;                         // started and not yet reported
    std::atomic<int32_t> foldersDone{0};
    std::atomic<int32_t> chartsFound{0};
    std::atomic<bool> stopRequested{false};
    // Guards the fields from here to `walk`.
    std::mutex mutex;
    std::condition_variable room;
    std::deque<Chart> ready;
    bool walkDone = false;
    ImportResult walk;  // files and folders passed over
    // Main thread only: the rows added so far.
    ImportResult applied;

    LibraryScanJob() = default;
    ~LibraryScanJob();
    LibraryScanJob(const LibraryScanJob&) = delete;
    LibraryScanJob& operator=(const LibraryScanJob&) = delete;
};

// Starts scanning the folders; false (nothing changed) while a scan runs.
// An empty list starts no thread and reports the no-folder text at the next poll.
bool startLibraryScan(LibraryScanJob& job, std::vector<std::filesystem::path> folders);

// Once a frame, main thread: adds charts read so far to the library, up to
// kScanNotesPerPoll notes.
// When the walk is over: joins the worker, sorts and saves the library and
// returns the outcome, its message as a scan of the folders gives it. None
// while the scan runs or when none was started.
std::optional<ImportResult> pollLibraryScan(LibraryScanJob& job, ChartLibrary& library);

// What the first-run screen draws of the scan.
LibraryScanProgress libraryScanProgress(const LibraryScanJob& job);

// Ends the worker promptly (at shutdown); what it read and was not added is
// dropped, and no outcome is reported. Safe when nothing runs.
void stopLibraryScan(LibraryScanJob& job);

}  // namespace kestrove

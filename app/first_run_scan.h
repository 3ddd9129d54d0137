// The first-run scan of song folders as a background job: a pool of worker
// threads walks the folders and reads, parses and fingerprints every chart
// file; the frame loop polls it once a frame without waiting, adds the rows
// read so far to the library on the main thread and, once the walk is over,
// sorts the library and saves it, each a share per frame (the files written
// by a worker), before it reports the scan's outcome. The window never waits
// for the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "content/chart_library.h"
#include "content/chart_read_pool.h"
#include "content/library_save.h"
#include "ui/first_run_setup.h"

namespace kestrove {

// Rows one poll adds to the library at most: adding a row is a look-up and a
// move, so the per-frame cost follows this count, whatever the chart sizes.
inline constexpr size_t kScanRowsPerPoll = 512;
// Rows already in order one poll moves at most while the new ones are sorted
// in among them: a few string moves a row, a millisecond or two a poll.
inline constexpr size_t kSortRowsPerPoll = 16384;

struct LibraryScanJob {
    ChartReadPool reads;
    std::vector<std::filesystem::path> folders;  // what the running scan walks
    bool running = false;                         // started and not yet reported
    // Main thread only, from here on.
    int32_t foldersDone = 0;
    int32_t chartsFound = 0;
    ChartReadStep carried;  // a file read but left for the next poll's budget
    bool hasCarried = false;
    bool walkDone = false;  // every row is in; sorting and saving follow
    std::optional<LibrarySortPlan> sortPlan;  // made in one poll, applied a share a poll from the next
    bool sorted = false;
    LibrarySaveSlices save;
    ImportResult applied;   // the rows added and the files and folders passed over, by the roots done
    ImportResult root;      // the same for the root being walked
    ImportResult lastRoot;  // the same for the last root done
};

// Starts scanning the folders; false (nothing changed) while a scan runs.
// An empty list starts no thread and reports the no-folder text at the next poll.
bool startLibraryScan(LibraryScanJob& job, std::vector<std::filesystem::path> folders);

// Once a frame, main thread: adds rows read so far to the library, up to
// kScanRowsPerPoll. When the walk is over: sorts the library, then saves it
// over the next polls, and returns the outcome, its message as a scan of the
// folders gives it. None while the scan runs or when none was started.
std::optional<ImportResult> pollLibraryScan(LibraryScanJob& job, ChartLibrary& library);

// What the first-run screen draws of the scan.
LibraryScanProgress libraryScanProgress(const LibraryScanJob& job);

// Ends the workers promptly (at shutdown); what they read and was not added
// is dropped, and no outcome is reported (rows already added stay, for the
// next save). Safe when nothing runs.
void stopLibraryScan(LibraryScanJob& job);

}  // namespace kestrove

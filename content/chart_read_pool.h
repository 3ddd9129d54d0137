// Chart files read on every core: a pool of worker threads lists the folders
// of an import and reads, parses and fingerprints its chart files into
// library rows. The rows come back in the order a walk of the folders on one
// thread meets the files (sub-folders entered as they are met, entries in the
// file system's order, links to folders never entered), so the library, which
// only the consumer changes, ends exactly as after such a walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "content/song_record.h"

namespace kestrove {

// Files read ahead of the consumer at most, so a library of any size is never
// held twice in memory.
inline constexpr size_t kChartReadWindow = 512;
// Steps the consumer takes from the workers at a time.
inline constexpr size_t kChartReadBatch = 64;

// One step of the walk, in walk order.
struct ChartReadStep {
    enum class Kind : uint8_t {
        ChartFile,         // a chart file was read: its rows, none when it gave no chart
        UnreadableFolder,  // a folder that could not be opened or listed
        NotAChartFile,     // a root that is a file but no chart file
        RootDone,          // every step of one root has come
    };
    Kind kind = Kind::ChartFile;
    std::filesystem::path path;     // the file or folder (RootDone: the root, normalised)
    std::vector<SongRecord> rows;   // ChartFile
    bool rootWalked = true;         // RootDone: false when the root was neither a file nor a folder
};

struct ChartReadState;  // the walk shared by the workers and the consumer

struct ChartReadPool {
    std::unique_ptr<ChartReadState> state;
    std::vector<std::thread> workers;
    std::deque<ChartReadStep> taken;  // the consumer's, taken from the walk and not yet handed out

    ChartReadPool();
    ~ChartReadPool();
    ChartReadPool(const ChartReadPool&) = delete;
    ChartReadPool& operator=(const ChartReadPool&) = delete;
};

// Workers for this machine: one a hardware thread, at least one.
size_t chartReadWorkerCount();

// Starts walking the roots in order with `workers` threads (at least one).
// Each root is normalised first; a pool already running is stopped first.
void startChartReads(ChartReadPool& pool, const std::vector<std::filesystem::path>& roots, size_t workers);

enum class ChartReadStatus { Step, Pending, Finished };

// The next step in walk order: Step with `out` filled, Pending when it is not
// read yet (only when `wait` is false; with `wait` it blocks until it is), or
// Finished after the last root's RootDone.
ChartReadStatus nextChartRead(ChartReadPool& pool, ChartReadStep& out, bool wait);

// Files read and not yet taken by the consumer (at most kChartReadWindow).
size_t chartReadsWaiting(ChartReadPool& pool);

// Ends the workers (a file being read is finished first) and drops the rest.
// Safe when nothing runs.
void stopChartReads(ChartReadPool& pool);

}  // namespace kestrove

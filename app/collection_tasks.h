// Song collections from confirm to "Imported": a background job downloads the
// ZIP and unpacks it into a fresh folder that replaces the collection's
// folder; then a background walk reads its charts, which the frame loop adds
// to the library a slice per frame. The old rows of the collection leave the
// library first, so charts a newer copy dropped or changed disappear.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/first_run_scan.h"
#include "content/chart_library.h"
#include "content/song_collections.h"
#include "online/online_client.h"
#include "online/online_jobs.h"
#include "platform/http/service_address.h"

namespace kestrove {

// A download may be far larger than the other files the game fetches.
inline constexpr uint64_t kCollectionDownloadLimitBytes = 16ULL << 30;

// Shared by a collection's job work and the main thread.
struct CollectionTransfer {
    std::atomic<int64_t> bytesReceived{0};
    std::atomic<bool> unpacking{false};
    UnpackProgress unpack;
    // Written by the work before its result is ready, read after.
    bool unpacked = false;
    std::string unpackError;
};

// One collection between its confirm and its final status text.
struct CollectionTask {
    SongCollection collection;
    std::filesystem::path folder;
    std::filesystem::path doneMarker;
    std::shared_ptr<CollectionTransfer> transfer = std::make_shared<CollectionTransfer>();
    bool importing = false;
    std::vector<SongRecord> previousRows;  // the collection's rows, taken out when the import began
    LibraryScanJob scan;
};

struct CollectionsState {
    int row = 0;       // 0..n-1 the collections, n Back
    int firstRow = 0;  // the row shown at the top of the list
    std::list<CollectionTask> tasks;
};

// The collection's ZIP from the packs host: the game's own HTTPS download,
// then, when that failed (and no shutdown stopped it), the command-line
// download into "<zip>.part", moved into place when it arrived. The first
// route's failure is what a failure of both reports.
OnlineResult downloadCollection(const OnlineClient& client, const ServiceAddress& packs,
                                const SongCollection& collection, const std::filesystem::path& zip,
                                std::atomic<int64_t>* receivedBytes, const std::atomic<bool>* stop);

// The task of this collection, or nullptr.
CollectionTask* findCollectionTask(CollectionsState& state, const std::string& name);

// Starts the job "collection-" + name unless that collection's download or
// import still runs. The work downloads from `packs` with `client`'s limits
// and unpacks; `done` runs on the main thread with the job's result.
bool startCollectionTask(CollectionsState& state, OnlineJobList& jobs, const OnlineClient& client,
                         const ServiceAddress& packs, const std::filesystem::path& dataDir,
                         const SongCollection& collection, OnlineCompletion done);

// The job's completion for the task: a failure's status text, or the start of
// the import walk (the collection's old rows leave the library first). Empty
// while the import goes on.
std::optional<std::string> onCollectionDownloaded(CollectionsState& state, const std::string& name,
                                                  const OnlineResult& result, ChartLibrary& library);

// Once a frame: adds the charts read so far; returns the status texts of the
// imports that finished (their markers written), in start order.
std::vector<std::string> pollCollectionImports(CollectionsState& state, ChartLibrary& library);

// What a task shows on its row while it runs.
std::string collectionTaskProgress(const CollectionTask& task);

// Ends every import walk at once (shutdown). Rows an unfinished import took
// out come back where their chart file still exists and no row of that id is
// there, so a library saved next loses nothing that is on disk.
void stopCollectionImports(CollectionsState& state, ChartLibrary& library);

}  // namespace kestrove

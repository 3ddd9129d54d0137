/*
 * Downloads a song collection, unpacks it and imports its charts, with one CollectionTask
 * following each through these stages. startCollectionTask puts download and unpacking into an
 * online job, which shares a CollectionTransfer with the task. onCollectionDownloaded then takes
 * the folder's old rows out of the library and starts a scan, whose result pollCollectionImports
 * picks up. The removed rows stay in previousRows, both to tell updated charts from new ones and
 * to be put back if shutdown cuts the scan short.
 */
#include "app/collection_tasks.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "core/atomic_file.h"
#include "core/number_text.h"
#include "online/online_request.h"
#include "platform/process/run_program.h"
#include "content/chart_files.h"
#include "ui/song_collections_screen.h"

namespace kestrove {

namespace {

namespace fs = std::filesystem;

std::string collectionJobName(const SongCollection& collection) { return "collection-" + collection.name; }

// Library rows hold absolute, lexically normal sources, so a prefix test is
// enough and stays cheap over a library of many thousand rows.
struct FolderPrefix {
    std::string text;
    // The closing slash keeps sibling folders apart: "/songs/pack/" is no prefix of
    // "/songs/pack2/a.sm", while "/songs/pack" would be.
    explicit FolderPrefix(const fs::path& folder) : text(normalizeImportPath(folder).native() + "/") {}
    bool holds(const SongRecord& row) const { return row.source.native().starts_with(text); }
};

// Has to follow any direct edit of entries. The id index described the old rows, so it is emptied,
// and the new generation marks the change.
void libraryRowsChanged(ChartLibrary& library) {
    library.idIndex.clear();
    library.indexedCount = 0;
    ++library.generation;
}

// Takes the collection's rows out of the library, so the walk re-adds exactly
// what the new copy holds.
std::vector<SongRecord> takeRowsUnder(ChartLibrary& library, const fs::path& folder) {
    std::vector<SongRecord> taken;
    const FolderPrefix prefix(folder);
    const auto inside = [&prefix](const SongRecord& row) { return prefix.holds(row); };
    for (const SongRecord& row : library.entries) {
        if (inside(row)) taken.push_back(row);
    }
    // A first import finds no rows and leaves the index and generation untouched.
    if (taken.empty()) return taken;
    std::erase_if(library.entries, inside);
    libraryRowsChanged(library);
    return taken;
}

std::string finishImport(CollectionTask& task, ChartLibrary& library, const ImportResult& walked) {
    // The walk counted every re-added chart as new: those the library held
    // before count as updated.
    std::unordered_set<std::string> previousIds;
    for (const SongRecord& row : task.previousRows) previousIds.insert(row.id);
    int32_t again = 0;
    const FolderPrefix prefix(task.folder);
    for (const SongRecord& row : library.entries) {
        if (prefix.holds(row) && previousIds.count(row.id) > 0) ++again;
    }
    // If the walk reports 10 new charts and 7 of the ids were there before, this gives 3 new and 7
    // updated. The lower bound keeps the count from going negative when more known ids are found
    // than the walk counted as new.
    const int32_t added = std::max(walked.newCount - again, 0);
    const int32_t updated = walked.updatedCount + again;
    // The marker is written only when the walk reported no save error, so it does not vouch for an
    // import whose library never reached the disk. A failure to write the marker itself does not
    // change the message.
    if (walked.saveError.empty()) {
        std::string error;
        writeFileAtomically(task.doneMarker, "imported\n", error);
    }
    return "Imported " + task.collection.name + ": " + formatInt(added) + " new, " + formatInt(updated) +
           " updated, " + formatInt(walked.skippedCount) + " skipped." + importResultNotes(walked);
}

}  // namespace

// Tries the client's own download first and then an external program, both under the same size
// limit. Success by either route leaves the finished file at zip.
OnlineResult downloadCollection(const OnlineClient& client, const ServiceAddress& packs,
                                const SongCollection& collection, const fs::path& zip,
                                std::atomic<int64_t>* receivedBytes, const std::atomic<bool>* stop) {
    OnlineResult first = client.downloadOnlineFile(packs.host, packs.port, collection.urlPath, zip,
                                                   kCollectionDownloadLimitBytes, receivedBytes);
    // A download the shutdown stopped is not tried again by the other route.
    if (first.ok || (stop && stop->load())) return first;

    std::error_code ec;
    fs::create_directories(zip.parent_path(), ec);
    if (ec) return failedOnlineResult("Could not create collection download folder.");
    // The program writes beside the target, as in "a.zip.part" for "a.zip", so a broken transfer
    // never carries the final name. Remains of an earlier attempt are removed first.
    fs::path part = zip;
    part += ".part";
    fs::remove(part, ec);
    const OnlineLimits& limits = client.limits;
    const int status = runDownloadProgram(buildOnlineUrl(packs.host, packs.port, collection.urlPath), part,
                                          kCollectionDownloadLimitBytes, limits.downloadLowSpeedBytesPerSecond,
                                          limits.downloadLowSpeedSeconds, stop);
    if (status != 0) {
        fs::remove(part, ec);
        // When both routes fail, the client's error is the one reported, as it carries a message
        // and the program only a status number.
        return first;
    }
    fs::rename(part, zip, ec);
    if (ec) {
        // An older file may be in the way of the rename, so it is removed and the rename tried
        // once more.
        fs::remove(zip, ec);
        fs::rename(part, zip, ec);
        if (ec) {
            fs::remove(part, ec);
            return failedOnlineResult("Could not finish collection download.");
        }
    }
    OnlineResult result;
    result.ok = true;
    result.message = "Downloaded collection file.";
    result.lines.push_back("path=" + zip.string());
    return result;
}

CollectionTask* findCollectionTask(CollectionsState& state, const std::string& name) {
    for (CollectionTask& task : state.tasks) {
        if (task.collection.name == name) return &task;
    }
    return nullptr;
}

bool startCollectionTask(CollectionsState& state, OnlineJobList& jobs, const OnlineClient& client,
                         const ServiceAddress& packs, const fs::path& dataDir, const SongCollection& collection,
                         OnlineCompletion done) {
    // The job alone would allow a second start once the download is over and
    // the import still walks the folder the second one would replace.
    if (findCollectionTask(state, collection.name)) return false;
    // Owned by both the job and the task, so the job can go on writing its progress even if the
    // task is erased first.
    auto transfer = std::make_shared<CollectionTransfer>();
    const fs::path zip = collectionZipPath(dataDir, collection);
    const fs::path folder = collectionImportFolder(dataDir, collection);
    const fs::path marker = collectionDoneMarker(dataDir, collection);
    // The work captures copies and shared pointers, with no reference to the state or the library,
    // so it does not depend on the caller's objects staying alive.
    OnlineWork work = [client, packs, collection, zip, folder, marker, transfer, stop = jobs.stopping] {
        OnlineResult result = downloadCollection(client, packs, collection, zip, &transfer->bytesReceived, stop.get());
        if (!result.ok) return result;
        transfer->unpacking = true;
        transfer->unpacked = unpackCollection(zip, folder, marker, &transfer->unpackError, UnpackLimits{},
                                              &transfer->unpack, stop.get());
        // A failed unpack still returns the download's success; onCollectionDownloaded finds the
        // failure in unpacked and unpackError.
        return result;
    };
    // The task is added only once the job is accepted, so a refused start leaves no task behind to
    // block the next attempt.
    if (!startOnlineJob(jobs, collectionJobName(collection), std::move(work), std::move(done), true)) return false;
    CollectionTask& task = state.tasks.emplace_back();
    task.collection = collection;
    task.folder = folder;
    task.doneMarker = marker;
    task.transfer = std::move(transfer);
    return true;
}

// A returned text means the task has failed and is gone. No text means either that the import has
// begun or that no task has this name.
std::optional<std::string> onCollectionDownloaded(CollectionsState& state, const std::string& name,
                                                  const OnlineResult& result, ChartLibrary& library) {
    auto it = std::find_if(state.tasks.begin(), state.tasks.end(),
                           [&name](const CollectionTask& task) { return task.collection.name == name; });
    if (it == state.tasks.end()) return std::nullopt;
    CollectionTask& task = *it;
    std::optional<std::string> text;
    if (!result.ok) {
        text = "Collection download failed: " + result.message;
    } else if (!task.transfer->unpacked) {
        text = "Downloaded " + name + ", but import failed: " + task.transfer->unpackError + ".";
    }
    if (text) {
        // The text is complete before this, because task refers to the erased element.
        state.tasks.erase(it);
        return text;
    }
    // Waits until the new copy is unpacked, so a failed download or unpack leaves the library's
    // rows alone. It must also precede the scan, which would otherwise meet the old rows.
    task.previousRows = takeRowsUnder(library, task.folder);
    task.importing = true;
    startLibraryScan(task.scan, {task.folder});
    return std::nullopt;
}

std::vector<std::string> pollCollectionImports(CollectionsState& state, ChartLibrary& library) {
    std::vector<std::string> texts;
    for (auto it = state.tasks.begin(); it != state.tasks.end();) {
        if (!it->importing) {
            ++it;
            continue;
        }
        const std::optional<ImportResult> walked = pollLibraryScan(it->scan, library);
        if (!walked) {
            ++it;
            continue;
        }
        texts.push_back(finishImport(*it, library, *walked));
        // erase returns the following task, so this branch does not advance the iterator itself.
        // The message is made first because it reads the task.
        it = state.tasks.erase(it);
    }
    return texts;
}

std::string collectionTaskProgress(const CollectionTask& task) {
    // Checked first because unpacking is never reset: it is still true during the import and would
    // show the wrong stage.
    if (task.importing) return collectionImportText(libraryScanProgress(task.scan).chartsFound);
    const CollectionTransfer& transfer = *task.transfer;
    if (transfer.unpacking.load()) {
        return collectionUnpackText(transfer.unpack.entriesDone.load(), transfer.unpack.entryCount.load());
    }
    return collectionDownloadText(transfer.bytesReceived.load());
}

void stopCollectionImports(CollectionsState& state, ChartLibrary& library) {
    for (CollectionTask& task : state.tasks) {
        // The scan is stopped before the rows are compared, so that it no longer works on the
        // folder while they are restored.
        stopLibraryScan(task.scan);
        if (!task.importing) continue;
        std::unordered_set<std::string> present;
        for (const SongRecord& row : library.entries) present.insert(row.id);
        bool restored = false;
        for (SongRecord& row : task.previousRows) {
            std::error_code ec;
            // Puts back only rows that the scan had not re-added and whose file still exists. Of
            // 10 old rows, with 4 re-added and 1 file gone, 5 return.
            if (present.count(row.id) > 0 || !fs::is_regular_file(row.source, ec)) continue;
            // Recording the id keeps a second old row with the same id from being added as well.
            present.insert(row.id);
            library.entries.push_back(std::move(row));
            restored = true;
        }
        task.previousRows.clear();
        task.importing = false;
        if (restored) {
            libraryRowsChanged(library);
            // Restored rows were appended at the end, so the library's order has to be set up
            // again.
            library.sortEntries();
        }
    }
}

}  // namespace kestrove

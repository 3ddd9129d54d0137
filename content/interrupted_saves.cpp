/*
 * Clears away temporary files that interrupted atomic writes left in the data folder, then has the
 * replay store pick up unlisted replays. storeFolders decides where to look, and
 * removeTemporaryFilesIn cleans each of those folders without descending further.
 */
#include "content/interrupted_saves.h"

#include <system_error>
#include <vector>

#include "core/atomic_file.h"

namespace kestrove {

namespace fs = std::filesystem;

namespace {

// symlink_status reports a link as a link, so a linked folder fails here, as does a missing one.
bool isRealFolder(const fs::path& folder) {
    std::error_code ec;
    return fs::symlink_status(folder, ec).type() == fs::file_type::directory;
}

size_t removeTemporaryFilesIn(const fs::path& folder) {
    size_t removed = 0;
    std::error_code ec;
    // A folder that can't be opened or read further ends the loop quietly, keeping the count so
    // far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statusError;
        if (it->symlink_status(statusError).type() != fs::file_type::regular) continue;
        if (!isAtomicWriteTemporaryName(it->path().filename().string())) continue;
        std::error_code removeError;
        // Counts only files really deleted; one that is already gone or can't be removed adds
        // nothing.
        if (fs::remove(it->path(), removeError)) ++removed;
    }
    return removed;
}

// Every folder a store of the data folder writes with the atomic write; a
// folder reached through a link is left out, since it may lie anywhere.
std::vector<fs::path> storeFolders(const fs::path& dataDir) {
    std::vector<fs::path> folders{dataDir};
    for (const fs::path& folder : {dataDir / "replays", dataDir / "downloads" / "collections" / "imported"}) {
        if (isRealFolder(folder)) folders.push_back(folder);
    }
    const fs::path networkMaps = dataDir / "network_maps";
    if (!isRealFolder(networkMaps)) return folders;
    folders.push_back(networkMaps);
    std::error_code ec;
    for (fs::directory_iterator it(networkMaps, ec), end; !ec && it != end; it.increment(ec)) {
        if (!isRealFolder(it->path())) continue;
        folders.push_back(it->path());
        if (isRealFolder(it->path() / "assets")) folders.push_back(it->path() / "assets");
    }
    return folders;
}

}  // namespace

// Must not run during a save, whose temporary file would match too.
size_t removeInterruptedSaveFiles(const fs::path& dataDir) {
    size_t removed = 0;
    for (const fs::path& folder : storeFolders(dataDir)) removed += removeTemporaryFilesIn(folder);
    return removed;
}

void recoverInterruptedSaves(const fs::path& dataDir, ReplayStore& replays) {
    removeInterruptedSaveFiles(dataDir);
    replays.recoverUnlistedReplays();
}

}  // namespace kestrove

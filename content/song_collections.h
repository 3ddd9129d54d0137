// The built-in song collections: downloadable chart packs, their file names
// under the data folder, and the hardened unpacking of a downloaded ZIP into
// a fresh folder that replaces the collection's folder only when complete.
// Downloading and importing are wired by the shell (app/collections_flow).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrove {

struct SongCollection {
    std::string name;         // shown; also part of the job name and the folder key
    std::string description;  // one line under the name
    std::string source;       // where the pack comes from; kept, not shown
    std::string urlPath;      // percent-encoded path on the packs host, beginning "/ranked/"
};

// The seven packs in screen order; built once, kept for the whole run.
const std::vector<SongCollection>& builtInCollections();

// The ZIP's file name: the text after the last '/', with every "%20" (and no
// other escape) decoded; "collection.zip" when that leaves nothing.
std::string downloadFileName(std::string_view urlPath);

// dataDir/"downloads"/"collections"/downloadFileName(urlPath).
std::filesystem::path collectionZipPath(const std::filesystem::path& dataDir, const SongCollection& collection);
// dataDir/"downloads"/"collections"/"imported"/fileNameKey(name).
std::filesystem::path collectionImportFolder(const std::filesystem::path& dataDir, const SongCollection& collection);
// The file beside the import folder ("<key>.done") that says its unpacking and
// import both succeeded; removed before a newer copy replaces the folder.
std::filesystem::path collectionDoneMarker(const std::filesystem::path& dataDir, const SongCollection& collection);
// A collection counts as downloaded once its marker exists, not its ZIP.
bool isCollectionDownloaded(const std::filesystem::path& dataDir, const SongCollection& collection);

// What an archive may hold before it is refused unopened.
struct UnpackLimits {
    uint64_t maxEntries = 200000;
    uint64_t maxTotalBytes = 16ULL << 30;
    // An entry above ratioFloorBytes may be at most this many times its
    // compressed size (text compresses ~10x; bombs ~1000x).
    uint64_t maxRatio = 200;
    uint64_t ratioFloorBytes = 1ULL << 20;
    // What the unpacked files must leave free on the destination's disk.
    uint64_t diskMarginBytes = 1ULL << 30;
    // The disk's free bytes, when set, instead of asking the file system (tests).
    std::optional<uint64_t> freeBytes;
};

// Counters a running unpack updates, read by the main thread for progress.
struct UnpackProgress {
    std::atomic<int64_t> entriesDone{0};
    std::atomic<int64_t> entryCount{0};
    std::atomic<int64_t> bytesWritten{0};
};

// Where an entry named `name` lands under `destination`, or empty when the
// name is empty, absolute, has a drive letter or holds a ".." component (split
// on '/' and '\\'), or would resolve outside the destination.
std::optional<std::filesystem::path> safeEntryTarget(const std::filesystem::path& destination, std::string_view name);

// Unpacks every entry of the ZIP into `destination` (created when missing).
// The whole listing is checked before anything is written: an unsafe name, a
// link or special file, a name given twice, too many entries, too many bytes,
// a ratio past the limits or more bytes than the destination's disk has free
// beyond the margin refuse the archive with "ZIP refused: <why>"; a
// file libzip cannot read fails with "ZIP extraction failed: <reason>". Bytes
// are counted while written too, so a header that lies about sizes stops at
// the cap. Stops early when *stop becomes true ("stopped"). On failure the
// destination may hold part of the archive: the caller removes it.
bool extractZip(const std::filesystem::path& zip, const std::filesystem::path& destination, std::string* error,
                const UnpackLimits& limits = {}, UnpackProgress* progress = nullptr,
                const std::atomic<bool>* stop = nullptr);

// Unpacks into a sibling "<folder>.new" and swaps it in for `folder`, removing
// the collection's marker first and the old folder after, so charts a newer
// copy dropped go with it. A failure leaves the old folder as it was (the
// sibling removed) and its reason in `error`.
bool unpackCollection(const std::filesystem::path& zip, const std::filesystem::path& folder,
                      const std::filesystem::path& doneMarker, std::string* error, const UnpackLimits& limits = {},
                      UnpackProgress* progress = nullptr, const std::atomic<bool>* stop = nullptr);

}  // namespace kestrove

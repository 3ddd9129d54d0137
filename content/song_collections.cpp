/*
 * Lists the song packs on offer, derives where each one's ZIP, import folder and done marker live,
 * and unpacks a ZIP into place. Unpacking first checks the whole ZIP listing against the limits,
 * then streams each entry to disk while checking the real byte counts. unpackCollection does this
 * in a sibling ".new" folder and swaps it in by renaming, so a failed unpack leaves the existing
 * folder alone. The done marker, not the folder, decides whether a collection counts as
 * downloaded.
 */
#include "content/song_collections.h"

#include <fstream>
#include <set>
#include <system_error>

#include "core/number_text.h"
#include "core/path_safety.h"
#include "core/text.h"
#include "platform/archive/zip_archive.h"

namespace kestrove {

namespace {

namespace fs = std::filesystem;

fs::path collectionsFolder(const fs::path& dataDir) { return dataDir / "downloads" / "collections"; }

// Appends to the last name without a separator, so "x/pack" with ".new" gives the sibling
// "x/pack.new". A dot within the name stays, which replacing the extension would not ensure.
fs::path withSuffix(const fs::path& path, std::string_view suffix) {
    fs::path changed = path;
    changed += std::string(suffix);
    return changed;
}

// Returns false so that callers can report and leave in one statement.
bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

std::string inQuotes(std::string_view name) { return "'" + std::string(name) + "'"; }

// Bytes as MiB with one decimal, rounded up so a small size never reads as 0.
std::string mebibytes(uint64_t bytes) {
    // Adding one less than a MiB before the shift rounds up to the next tenth: 1 byte gives 1
    // tenth, shown as "0.1 MiB", and exactly 1.5 MiB stays 15 tenths.
    const uint64_t tenths = (bytes * 10 + (1ULL << 20) - 1) >> 20;
    return formatInt(static_cast<int64_t>(tenths / 10)) + "." + formatInt(static_cast<int64_t>(tenths % 10)) + " MiB";
}

// Checks the whole listing before anything is written; the reason when refused.
std::optional<std::string> refusal(const ZipReader& reader, const fs::path& destination, const UnpackLimits& limits) {
    if (reader.entries.size() > limits.maxEntries) {
        return "more than " + formatInt(static_cast<int64_t>(limits.maxEntries)) + " entries";
    }
    std::set<std::string> targets;
    uint64_t total = 0;
    for (const ZipEntryInfo& entry : reader.entries) {
        const std::optional<fs::path> target = safeEntryTarget(destination, entry.name);
        if (!target) return "entry " + inQuotes(entry.name) + " has an unsafe name";
        if (entry.isLink) return "entry " + inQuotes(entry.name) + " is a link";
        if (entry.isSpecial) return "entry " + inQuotes(entry.name) + " is not a plain file";
        // Names are compared as normalised targets, so "a/b" and "a/./b" collide. Directories may
        // repeat, as ZIPs often list them more than once; a file may not, because it would
        // overwrite what came before.
        if (!targets.insert(target->lexically_normal().generic_string()).second && !entry.isDirectory) {
            return "entry " + inQuotes(entry.name) + " appears twice";
        }
        if (entry.isDirectory) continue;
        total += entry.size;
        if (total > limits.maxTotalBytes) {
            return "more than " + formatInt(static_cast<int64_t>(limits.maxTotalBytes)) + " bytes unpacked";
        }
        // Dividing the size avoids the overflow that multiplying compressedSize could cause. With
        // a maxRatio of 100, an entry of 10 compressed bytes passes up to 1099 bytes, as 1099 /
        // 100 is 10, if the floor lies below that. Entries up to ratioFloorBytes skip this test.
        if (entry.size > limits.ratioFloorBytes && entry.size / limits.maxRatio > entry.compressedSize) {
            return "entry " + inQuotes(entry.name) + " expands too far (a ZIP bomb?)";
        }
    }
    // The caps above still allow gigabytes from a small download: the disk must hold them.
    std::optional<uint64_t> free = limits.freeBytes;
    // A free size given in the limits is used instead of asking the disk. If asking fails, the
    // space test is skipped and the unpacking goes on.
    if (!free) {
        std::error_code ec;
        const fs::space_info space = fs::space(destination, ec);
        if (!ec) free = space.available;
    }
    // The margin is compared first because the values are unsigned: with 50 free and a margin of
    // 100 the subtraction would wrap to a huge number and let everything through.
    if (free && (*free < limits.diskMarginBytes || total > *free - limits.diskMarginBytes)) {
        return "it unpacks to " + mebibytes(total) + ", but the disk has only " + mebibytes(*free) + " free and " +
               mebibytes(limits.diskMarginBytes) + " must stay free";
    }
    return std::nullopt;
}

}  // namespace

const std::vector<SongCollection>& builtInCollections() {
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid.
    static const std::vector<SongCollection> table = [] {
        const std::string source = "EtternaOnline ranked";
        return std::vector<SongCollection>{
            {"2013 Animi Pack II", "Smaller ranked starter pack from EtternaOnline.", source,
             "/ranked/2013%20Animi%20Pack%20II.zip"},
            {"EtternaOnline Community Pack 1", "Community ranked starter set with technical 4K keyboard charts.",
             source, "/ranked/EtternaOnline%20Community%20Pack%201.zip"},
            {"Ace Megapack", "Ranked keyboard pack with broad chart coverage.", source, "/ranked/Ace%20Megapack.zip"},
            {"3guys1pack", "Current ranked community pack from EtternaOnline.", source, "/ranked/3guys1pack.zip"},
            {"10Dollar Dump Dump Revolutions 2", "Compact ranked 4K keyboard pack.", source,
             "/ranked/10Dollar%20Dump%20Dump%20Revolutions%202.zip"},
            {"10Dollar Dump Dump Revolutions 3", "More ranked keyboard charts from the 10Dollar series.", source,
             "/ranked/10Dollar%20Dump%20Dump%20Revolutions%203.zip"},
            {"10Dollar Dump Dump Revolutions 4", "Follow-up ranked 4K keyboard pack.", source,
             "/ranked/10Dollar%20Dump%20Dump%20Revolutions%204.zip"},
        };
    }();
    return table;
}

std::string downloadFileName(std::string_view urlPath) {
    const std::string segment = lastPathSegment(urlPath);
    std::string name;
    for (size_t i = 0; i < segment.size(); ++i) {
        // Turns "Ace%20Megapack.zip" into "Ace Megapack.zip"; the extra 2 plus the loop's own step
        // skip the three characters. Other escapes stay as text, so "%2F" cannot become a path
        // separator.
        if (segment.compare(i, 3, "%20") == 0) {
            name.push_back(' ');
            i += 2;
        } else {
            name.push_back(segment[i]);
        }
    }
    return name.empty() ? "collection.zip" : name;
}

fs::path collectionZipPath(const fs::path& dataDir, const SongCollection& collection) {
    return collectionsFolder(dataDir) / fs::path(downloadFileName(collection.urlPath));
}

fs::path collectionImportFolder(const fs::path& dataDir, const SongCollection& collection) {
    return collectionsFolder(dataDir) / "imported" / fileNameKey(collection.name);
}

fs::path collectionDoneMarker(const fs::path& dataDir, const SongCollection& collection) {
    // The marker stands beside the import folder, not in it, so it is not among the unpacked files
    // and can be removed separately.
    return withSuffix(collectionImportFolder(dataDir, collection), ".done");
}

bool isCollectionDownloaded(const fs::path& dataDir, const SongCollection& collection) {
    std::error_code ec;
    // Looks at the marker alone, not at the folder or the ZIP. An error while looking counts as
    // not downloaded.
    return fs::is_regular_file(collectionDoneMarker(dataDir, collection), ec);
}

std::optional<fs::path> safeEntryTarget(const fs::path& destination, std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
    if (name.size() >= 2 && name[1] == ':') return std::nullopt;  // "C:..." names a drive
    size_t start = 0;
    // Splits at both kinds of slash whatever the platform and compares whole segments: "a/../b" is
    // refused, while "a..b" passes. Running up to and including the size handles a trailing slash
    // as an empty last segment.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return std::nullopt;
        start = end + 1;
    }
    std::optional<fs::path> target = resolveInsideFolder(destination, name);
    if (!target || !isPathInside(*target, destination)) return std::nullopt;
    return target;
}

bool extractZip(const fs::path& zip, const fs::path& destination, std::string* error, const UnpackLimits& limits,
                UnpackProgress* progress, const std::atomic<bool>* stop) {
    std::error_code ec;
    fs::create_directories(destination, ec);
    if (ec || !fs::is_directory(destination, ec)) return fail(error, "could not create import folder");

    ZipReader reader;
    std::string reason;
    if (!openZipReader(reader, zip, reason)) return fail(error, "ZIP extraction failed: " + reason);
    // Runs before the first entry is written, so a listing that breaks a limit leaves nothing
    // behind but the destination folder.
    if (const std::optional<std::string> why = refusal(reader, destination, limits)) {
        return fail(error, "ZIP refused: " + *why);
    }
    if (progress) progress->entryCount = static_cast<int64_t>(reader.entries.size());

    uint64_t total = 0;
    for (size_t i = 0; i < reader.entries.size(); ++i) {
        if (stop && stop->load()) return fail(error, "stopped");
        const ZipEntryInfo& entry = reader.entries[i];
        // Dereferenced without a test because refusal has already resolved each name against this
        // same destination.
        const fs::path target = *safeEntryTarget(destination, entry.name);
        if (entry.isDirectory) {
            fs::create_directories(target, ec);
            if (ec) return fail(error, "ZIP extraction failed: could not create " + inQuotes(entry.name));
        } else {
            // A ZIP need not list the folders its files lie in, so the parent is created for each
            // file.
            fs::create_directories(target.parent_path(), ec);
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            if (ec || !out) return fail(error, "ZIP extraction failed: could not write " + inQuotes(entry.name));
            uint64_t written = 0;
            std::string why;
            const bool read = readZipEntry(reader, i, [&](std::string_view chunk) {
                written += chunk.size();
                // total runs across all entries while written restarts with each one, so both the
                // overall cap and the entry's stated size are enforced.
                total += chunk.size();
                // Headers can lie about sizes: the caps hold for what really arrives.
                if (written > entry.size || total > limits.maxTotalBytes) {
                    why = "ZIP refused: entry " + inQuotes(entry.name) + " holds more than its header says";
                    return false;
                }
                if (stop && stop->load()) {
                    why = "stopped";
                    return false;
                }
                out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                if (progress) progress->bytesWritten.fetch_add(static_cast<int64_t>(chunk.size()));
                return out.good();
            }, reason);
            out.close();
            if (!read) {
                // The callback's own reason is tested first, then the reader's; when both are
                // empty, what remains is a chunk that could not be written.
                if (!why.empty()) return fail(error, why);
                if (!reason.empty()) return fail(error, "ZIP extraction failed: " + reason);
                return fail(error, "ZIP extraction failed: could not write " + inQuotes(entry.name));
            }
            // The stream buffers its output, so a full disk may show up only when close flushes
            // the rest.
            if (out.fail()) return fail(error, "ZIP extraction failed: could not write " + inQuotes(entry.name));
        }
        if (progress) progress->entriesDone.fetch_add(1);
    }
    return true;
}

bool unpackCollection(const fs::path& zip, const fs::path& folder, const fs::path& doneMarker, std::string* error,
                      const UnpackLimits& limits, UnpackProgress* progress, const std::atomic<bool>* stop) {
    // Siblings share the parent folder, so the swap can be done with renames instead of copying
    // files.
    const fs::path fresh = withSuffix(folder, ".new");
    const fs::path old = withSuffix(folder, ".old");
    std::error_code ec;
    // Clears what an interrupted run may have left, so old files do not mix with the new ones.
    fs::remove_all(fresh, ec);
    if (!extractZip(zip, fresh, error, limits, progress, stop)) {
        fs::remove_all(fresh, ec);
        return false;
    }
    // The marker goes before the folders are touched, so an interruption during the swap does not
    // leave the collection marked as done. It is not written again here; that is up to the caller
    // after success.
    fs::remove(doneMarker, ec);
    // A leftover ".old" folder would block the rename below. It is removed only now that the new
    // content is completely unpacked.
    fs::remove_all(old, ec);
    if (fs::exists(folder, ec)) {
        fs::rename(folder, old, ec);
        if (ec) {
            fs::remove_all(fresh, ec);
            return fail(error, "could not replace the import folder");
        }
    }
    fs::rename(fresh, folder, ec);
    if (ec) {
        std::error_code ignored;
        // Puts the previous folder back; on a first import there is none, and the failure of this
        // rename is ignored.
        fs::rename(old, folder, ignored);
        fs::remove_all(fresh, ignored);
        return fail(error, "could not replace the import folder");
    }
    fs::remove_all(old, ec);
    return true;
}

}  // namespace kestrove

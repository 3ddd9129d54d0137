/*
 * Stores charts received from another machine as snapshot files and enters them in the library.
 * Both imports change a copy of each chart, name its file after the copy's fingerprint, write that
 * file and only then call addOrUpdate, so a failed write adds no row. A package also writes its
 * assets first and notes each in a PackagePathMap, which remapPackagePath uses to redirect the
 * charts' media paths. Sorting and saving happen once, after the last addOrUpdate.
 */
#include "content/transferred_charts.h"

#include <system_error>

#include "content/chart_files.h"
#include "content/chart_fingerprint.h"
#include "content/chart_library.h"
#include "core/atomic_file.h"
#include "core/hash.h"
#include "core/number_text.h"
#include "core/path_safety.h"
#include "engine/chart_snapshot.h"

namespace kestrove {

namespace {

namespace fs = std::filesystem;

// The sender may use either separator, so both are searched: index 2 with "C:\songs\My Song.ogg"
// gives "2-My_Song.ogg". The index keeps two assets of the same name apart, and turns a name such
// as ".." into the ordinary "0-..".
std::string packageAssetFileName(size_t index, const fs::path& fileName) {
    const std::string sent = fileName.string();
    const size_t slash = sent.find_last_of("/\\");
    std::string name = slash == std::string::npos ? sent : sent.substr(slash + 1);
    if (name.empty()) name = "asset.bin";
    for (char& c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool keep = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_';
        if (!keep) c = '_';
    }
    return formatInt(static_cast<int64_t>(index)) + "-" + name;
}

ImportResult failure(int32_t skipped, std::string message) {
    ImportResult result;
    result.skippedCount = skipped;
    result.message = std::move(message);
    return result;
}

// Callers that want only the record pass null, and the result is dropped.
void report(ImportResult* out, ImportResult result) {
    if (out) *out = std::move(result);
}

}  // namespace

// Tries the normalised form first, then the path's own text, the two keys the package import
// stores for each written asset.
void remapPackagePath(fs::path& path, const PackagePathMap& written) {
    if (path.empty()) return;
    if (const auto found = written.find(normalizeImportPath(path).string()); found != written.end()) {
        path = found->second;
        return;
    }
    if (const auto found = written.find(path.string()); found != written.end()) {
        path = found->second;
        return;
    }
    path.clear();
}

std::optional<SongRecord> ChartLibrary::importTransferredChart(const Chart& chart, ImportResult* out) {
    if (chart.notes.empty()) {
        report(out, failure(1, "Transferred chart had no notes."));
        return std::nullopt;
    }
    const fs::path folder = dataRoot / "network_maps";
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Both calls report through ec instead of throwing, and the second test makes sure that what
    // now exists is a directory.
    if (ec || !fs::is_directory(folder, ec)) {
        report(out, failure(1, "Could not create network map cache."));
        return std::nullopt;
    }
    Chart copy = chart;
    copy.format = "Kestrove Transfer";
    copy.musicPath.clear();
    copy.bannerPath.clear();
    copy.backgroundPath.clear();
    // Taken once the format and media paths are settled; the same id names the file and finds the
    // row at the end.
    const std::string id = chartFingerprint(copy);
    copy.sourcePath = normalizeImportPath(folder / (id + ".kvc"));
    std::string writeError;
    if (!writeFileAtomically(copy.sourcePath, writeChartSnapshot(copy), writeError)) {
        report(out, failure(1, "Could not write transferred chart cache."));
        return std::nullopt;
    }
    ImportResult result;
    addOrUpdate(copy, result.newCount, result.updatedCount);
    sortAndSaveAfterImport(result);
    result.message = "Imported transferred chart: " + copy.title + "." + importResultNotes(result);
    report(out, std::move(result));
    return findById(id);
}

// An empty or oversized package, or a folder that can't be made, fails the import as a whole.
// After that, one bad asset or chart is passed over and the rest still go in.
std::optional<SongRecord> ChartLibrary::importTransferredPackage(const ChartPackage& package,
                                                                 std::string_view preferredChartId, ImportResult* out) {
    const int32_t chartCount = static_cast<int32_t>(package.charts.size());
    if (package.charts.empty()) {
        report(out, failure(1, "Transferred package had no charts."));
        return std::nullopt;
    }
    uint64_t assetBytes = 0;
    for (const PackageAsset& asset : package.assets) assetBytes += asset.bytes.size();
    // A total exactly equal to the budget is accepted. The check comes before the first folder is
    // made, so a refused package leaves nothing on disk.
    if (assetBytes > kPackageAssetBudget) {
        report(out, failure(chartCount, "Transferred package was too large."));
        return std::nullopt;
    }

    std::string idText;
    // The folder name depends on the charts' fingerprints and their order, not on the assets. The
    // same charts in the same order share a folder, and files of the same name there are replaced.
    for (const Chart& chart : package.charts) idText += chartFingerprint(chart) + "|";
    const fs::path packageFolder = dataRoot / "network_maps" / fnv1aHex(idText);
    const fs::path assetFolder = packageFolder / "assets";
    std::error_code ec;
    fs::create_directories(assetFolder, ec);
    if (ec || !fs::is_directory(assetFolder, ec)) {
        report(out, failure(chartCount, "Could not create network map package cache."));
        return std::nullopt;
    }

    PackagePathMap written;
    const fs::path assetRoot = normalizeImportPath(assetFolder);
    for (size_t i = 0; i < package.assets.size(); ++i) {
        const PackageAsset& asset = package.assets[i];
        const fs::path target = assetRoot / packageAssetFileName(i, asset.fileName);
        // An asset skipped here or by a failed write gets no map entry, so charts that refer to it
        // end up with an empty path instead of one from the sender's machine.
        if (!isPathInside(target, assetRoot)) continue;
        std::string writeError;
        if (!writeFileAtomically(target, asset.bytes, writeError)) continue;
        // Both spellings lead to the same copy. When two assets carry the same source path, the
        // later one takes the key.
        written[normalizeImportPath(asset.sourcePath).string()] = target;
        written[asset.sourcePath.string()] = target;
    }

    ImportResult result;
    std::optional<SongRecord> firstStored;
    const fs::path chartFolder = normalizeImportPath(packageFolder);
    for (const Chart& chart : package.charts) {
        if (chart.notes.empty()) {
            ++result.skippedCount;
            continue;
        }
        Chart copy = chart;
        copy.format = "Kestrove Transfer";
        remapPackagePath(copy.musicPath, written);
        remapPackagePath(copy.bannerPath, written);
        remapPackagePath(copy.backgroundPath, written);
        // Computed after remapping, from the copy that is written, so it can't be replaced by the
        // fingerprint used for the folder name.
        const std::string id = chartFingerprint(copy);
        copy.sourcePath = chartFolder / (id + ".kvc");
        std::string writeError;
        if (!writeFileAtomically(copy.sourcePath, writeChartSnapshot(copy), writeError)) {
            ++result.skippedCount;
            continue;
        }
        addOrUpdate(copy, result.newCount, result.updatedCount);
        // Keeps a copy of the record, which stays valid when the library is sorted below.
        if (!firstStored) firstStored = findById(id);
    }

    sortAndSaveAfterImport(result);
    result.message = "Imported transferred package: " + formatInt(result.newCount + result.updatedCount) +
                     " chart(s)." + importResultNotes(result);
    report(out, std::move(result));
    // An id that isn't found falls back to the first chart stored. With none stored either, the
    // result is empty, although the message is still reported.
    if (!preferredChartId.empty()) {
        if (auto preferred = findById(preferredChartId)) return preferred;
    }
    return firstStored;
}

}  // namespace kestrove

#include "content/chart_library.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <system_error>

#include "content/chart_files.h"
#include "content/chart_fingerprint.h"
#include "content/maps_file.h"
#include "core/atomic_file.h"

namespace kestrove {

namespace {

bool saveFile(const std::filesystem::path& folder, const std::filesystem::path& file, const std::string& bytes,
              std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string reason;
    if (writeFileAtomically(file, bytes, reason)) return true;
    if (error) *error = reason;
    return false;
}

bool libraryOrderLess(const SongRecord& a, const SongRecord& b) {
    // std::string compares bytes as unsigned char, which is the library order.
    if (const int byTitle = a.title.compare(b.title); byTitle != 0) return byTitle < 0;
    if (a.meter != b.meter) return a.meter < b.meter;
    return a.difficulty.compare(b.difficulty) < 0;
}

}  // namespace

bool ChartLibrary::open(const std::filesystem::path& dataFolder) {
    dataRoot = dataFolder;
    mapsPath = dataRoot / "maps.tsv";
    scoresPath = dataRoot / "scores.tsv";
    std::error_code ec;
    std::filesystem::create_directories(dataRoot, ec);
    const bool mapsRead = loadEntries();
    const bool scoresRead = loadScores();
    return mapsRead || scoresRead;
}

bool ChartLibrary::loadEntries() {
    entries.clear();
    idIndex.clear();
    indexedCount = 0;
    ++generation;
    return readMapsFile(mapsPath, entries);
}

bool ChartLibrary::save(std::string* error) {
    finishLibraryFileWrite(pendingWrite);
    if (!saveFile(dataRoot, mapsPath, formatMapsFile(entries), error)) return false;
    return saveScores(error);
}

int64_t ChartLibrary::indexOfId(std::string_view id) const {
    if (indexedCount != entries.size()) {
        idIndex.clear();
        idIndex.reserve(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) idIndex.emplace(entries[i].id, i);
        indexedCount = entries.size();
    }
    const auto found = idIndex.find(id);
    if (found == idIndex.end()) return -1;
    if (found->second < entries.size() && entries[found->second].id == id) {
        return static_cast<int64_t>(found->second);
    }
    // The list was changed behind the index: fall back to a scan and rebuild next time.
    indexedCount = static_cast<size_t>(-1);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].id == id) return static_cast<int64_t>(i);
    }
    return -1;
}

SongRecord songRecordOf(const Chart& chart) {
    SongRecord row;
    row.id = chartFingerprint(chart);
    row.title = chart.title;
    row.artist = chart.artist;
    row.difficulty = chart.difficulty.empty() ? "Chart" : chart.difficulty;
    row.meter = chart.meter;
    row.format = chart.format;
    row.source = normalizeImportPath(chart.sourcePath);
    row.music = normalizeImportPath(chart.musicPath);
    row.banner = normalizeImportPath(chart.bannerPath);
    row.background = normalizeImportPath(chart.backgroundPath);
    row.previewStart = chart.previewStart;
    row.previewLength = chart.previewLength;
    row.chartIndex = chart.chartIndex;
    row.minBpm = chart.minBpm;
    row.maxBpm = chart.maxBpm;
    return row;
}

void ChartLibrary::addOrUpdate(const Chart& chart, int32_t& newCount, int32_t& updatedCount) {
    addOrUpdateRow(songRecordOf(chart), newCount, updatedCount);
}

void ChartLibrary::addOrUpdateRow(SongRecord row, int32_t& newCount, int32_t& updatedCount) {
    ++generation;
    const int64_t existing = indexOfId(row.id);
    if (existing >= 0) {
        entries[static_cast<size_t>(existing)] = std::move(row);
        ++updatedCount;
        return;
    }
    entries.push_back(std::move(row));
    if (indexedCount == entries.size() - 1) {
        idIndex.emplace(entries.back().id, entries.size() - 1);
        indexedCount = entries.size();
    }
    ++newCount;
}

std::optional<SongRecord> ChartLibrary::findById(std::string_view id) const {
    const int64_t index = indexOfId(id);
    if (index < 0) return std::nullopt;
    return entries[static_cast<size_t>(index)];
}

LibrarySortPlan ChartLibrary::planSort() const {
    // The same order as one stable sort of all rows: a library sorted by its
    // last import only has its new rows at the end out of order, so only those
    // are sorted, to be merged in later with earlier rows first among equals.
    LibrarySortPlan plan;
    plan.generation = generation;
    plan.rowCount = entries.size();
    size_t sortedRows = entries.empty() ? 0 : 1;
    while (sortedRows < entries.size() && !libraryOrderLess(entries[sortedRows], entries[sortedRows - 1])) ++sortedRows;
    plan.sortedRows = sortedRows;
    // The keys sit side by side with the title's first bytes, so most
    // comparisons never reach the rows themselves.
    struct Key {
        uint64_t titleStart;
        std::string_view title;
        std::string_view difficulty;
        int32_t meter;
        size_t at;
    };
    std::vector<Key> keys;
    keys.reserve(entries.size() - sortedRows);
    for (size_t at = sortedRows; at < entries.size(); ++at) {
        const SongRecord& row = entries[at];
        uint64_t start = 0;
        for (size_t i = 0; i < 8; ++i) {
            start = start << 8 | (i < row.title.size() ? static_cast<unsigned char>(row.title[i]) : 0u);
        }
        keys.push_back({start, row.title, row.difficulty, row.meter, at});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.titleStart != b.titleStart) return a.titleStart < b.titleStart;
        if (const int byTitle = a.title.compare(b.title); byTitle != 0) return byTitle < 0;
        if (a.meter != b.meter) return a.meter < b.meter;
        return a.difficulty.compare(b.difficulty) < 0;
    });
    plan.tailOrder.reserve(keys.size());
    for (const Key& key : keys) plan.tailOrder.push_back(key.at);
    return plan;
}

bool ChartLibrary::applySort(const LibrarySortPlan& plan) {
    if (plan.generation != generation || plan.rowCount != entries.size()) return false;
    if (!plan.tailOrder.empty()) {
        // One pass moves every row once: the sorted rows in order, the new
        // ones merged in after any equal sorted row.
        std::vector<SongRecord> merged;
        merged.reserve(entries.size());
        size_t next = 0;
        for (const size_t at : plan.tailOrder) {
            while (next < plan.sortedRows && !libraryOrderLess(entries[at], entries[next])) {
                merged.push_back(std::move(entries[next++]));
            }
            merged.push_back(std::move(entries[at]));
        }
        while (next < plan.sortedRows) merged.push_back(std::move(entries[next++]));
        entries.swap(merged);
    }
    indexedCount = static_cast<size_t>(-1);
    ++generation;
    return true;
}

void ChartLibrary::sortEntries() { applySort(planSort()); }

std::optional<Chart> ChartLibrary::loadChartForEntry(const SongRecord& entry, std::string* error) const {
    std::vector<Chart> charts = loadChartsFromFile(entry.source, error);
    if (charts.empty()) return std::nullopt;
    // Scores and replays are stored under the row's id, so the chart with that
    // id plays first; the row's position in the file is the fallback for the
    // same chart edited since its import. Any other chart would store results
    // against the wrong chart, so none is taken.
    for (Chart& chart : charts) {
        if (chartFingerprint(chart) == entry.id) return std::move(chart);
    }
    for (Chart& chart : charts) {
        if (chart.chartIndex == entry.chartIndex) return std::move(chart);
    }
    if (error) *error = "The chart file no longer holds this chart.";
    return std::nullopt;
}

std::vector<Chart> ChartLibrary::loadSongCharts(const SongRecord& entry, std::string* error) const {
    std::vector<std::filesystem::path> files;
    std::set<std::string> collected;
    auto collect = [&](const std::filesystem::path& path) {
        if (path.empty()) return;
        if (collected.insert(normalizeImportPath(path).string()).second) files.push_back(path);
    };
    collect(entry.source);
    const std::filesystem::path ownSource = normalizeImportPath(entry.source);
    const std::filesystem::path folder = ownSource.parent_path();
    for (const SongRecord& row : entries) {
        if (row.id == entry.id) continue;
        const std::filesystem::path rowSource = normalizeImportPath(row.source);
        const bool sameFile = rowSource == ownSource;
        const bool sameSong = !folder.empty() && rowSource.parent_path() == folder && row.title == entry.title &&
                              row.artist == entry.artist;
        if (sameFile || sameSong) collect(row.source);
    }

    std::vector<Chart> charts;
    std::set<std::string> fingerprints;
    for (const std::filesystem::path& file : files) {
        std::string reason;
        std::vector<Chart> loaded = loadChartsFromFile(file, &reason);
        if (loaded.empty()) {
            if (error && error->empty()) *error = reason;
            continue;
        }
        for (Chart& chart : loaded) {
            if (fingerprints.insert(chartFingerprint(chart)).second) charts.push_back(std::move(chart));
        }
    }
    return charts;
}

}  // namespace kestrove

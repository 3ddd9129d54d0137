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
    const std::string id = row.id;
    entries.push_back(std::move(row));
    if (indexedCount == entries.size() - 1) {
        idIndex.emplace(id, entries.size() - 1);
        indexedCount = entries.size();
    }
    ++newCount;
}

std::optional<SongRecord> ChartLibrary::findById(std::string_view id) const {
    const int64_t index = indexOfId(id);
    if (index < 0) return std::nullopt;
    return entries[static_cast<size_t>(index)];
}

void ChartLibrary::sortEntries() {
    // The same order as one stable sort of all rows: a library sorted by its
    // last import only has its new rows at the end out of order, so those are
    // sorted (by position, which moves each row once) and merged in, earlier
    // rows first among equals.
    size_t sortedRows = entries.empty() ? 0 : 1;
    while (sortedRows < entries.size() && !libraryOrderLess(entries[sortedRows], entries[sortedRows - 1])) ++sortedRows;
    if (sortedRows < entries.size()) {
        const auto tail = entries.begin() + static_cast<std::ptrdiff_t>(sortedRows);
        std::vector<size_t> order(entries.size() - sortedRows);
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&tail](size_t a, size_t b) { return libraryOrderLess(tail[a], tail[b]); });
        std::vector<SongRecord> sortedTail;
        sortedTail.reserve(order.size());
        for (const size_t at : order) sortedTail.push_back(std::move(tail[at]));
        std::move(sortedTail.begin(), sortedTail.end(), tail);
        std::inplace_merge(entries.begin(), tail, entries.end(), libraryOrderLess);
    }
    indexedCount = static_cast<size_t>(-1);
    ++generation;
}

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

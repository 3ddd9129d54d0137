#include "content/chart_library.h"

#include <algorithm>
#include <iterator>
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

// The end of the run of rows in library order that starts at the front and
// is known to reach `from`.
size_t orderedRun(const std::vector<SongRecord>& rows, size_t from) {
    size_t end = std::max<size_t>(from, rows.empty() ? 0 : 1);
    while (end < rows.size() && !libraryOrderLess(rows[end], rows[end - 1])) ++end;
    return end;
}

// Puts the plan's rows (at and after row sortedRows) in their order where
// they are, a cycle of moves at a time: one move a row, and no copy of them,
// which a large first import would first have to fault into memory.
template <class T>
void orderTailInPlace(std::vector<T>& rows, const LibrarySortPlan& plan) {
    constexpr size_t kDone = static_cast<size_t>(-1);
    const size_t first = plan.sortedRows;
    std::vector<size_t> from = plan.tailOrder;  // the row each place takes; kDone once it has it
    for (size_t j = 0; j < from.size(); ++j) {
        if (from[j] == kDone || from[j] == first + j) continue;
        T held = std::move(rows[first + j]);
        size_t at = j;
        while (from[at] != first + j) {
            const size_t source = from[at];
            rows[first + at] = std::move(rows[source]);
            from[at] = kDone;
            at = source - first;
        }
        rows[first + at] = std::move(held);
        from[at] = kDone;
    }
}

// Places the plan's rows that go at or above row `cut` (those from `split`
// on), so that only rows from `cut` on move; the rest of the plan's rows are
// put side by side at `cut`.
template <class T>
void moveSortShare(std::vector<T>& rows, const LibrarySortPlan& plan, size_t cut, size_t split) {
    if (split == 0 && plan.sortedRows - cut < plan.tailOrder.size()) {
        // Fewer sorted rows to pass than rows to place (a first import, or
        // rows that all go last): the new rows are ordered where they are and
        // the sorted rows, held aside, merged in from the front.
        orderTailInPlace(rows, plan);
        std::vector<T> held(std::make_move_iterator(rows.begin() + static_cast<ptrdiff_t>(cut)),
                            std::make_move_iterator(rows.begin() + static_cast<ptrdiff_t>(plan.sortedRows)));
        size_t write = cut;
        size_t next = 0;
        for (size_t j = 0; j < plan.tailOrder.size(); ++j) {
            while (cut + next < plan.insertAt[j]) rows[write++] = std::move(held[next++]);
            if (write != plan.sortedRows + j) rows[write] = std::move(rows[plan.sortedRows + j]);
            ++write;
        }
        while (next < held.size()) rows[write++] = std::move(held[next++]);
        return;
    }
    // Otherwise from the back, each row from `cut` on moved once.
    std::vector<T> tail;
    tail.reserve(plan.tailOrder.size());
    for (const size_t at : plan.tailOrder) tail.push_back(std::move(rows[at]));
    auto row = [&rows](size_t at) { return rows.begin() + static_cast<ptrdiff_t>(at); };
    size_t write = plan.sortedRows + tail.size();
    size_t sortedEnd = plan.sortedRows;
    for (size_t j = tail.size(); j-- > split;) {
        const size_t before = plan.insertAt[j];
        std::move_backward(row(before), row(sortedEnd), row(write));
        write -= sortedEnd - before;
        sortedEnd = before;
        rows[--write] = std::move(tail[j]);
    }
    std::move_backward(row(cut), row(sortedEnd), row(write));
    for (size_t j = 0; j < split; ++j) rows[cut + j] = std::move(tail[j]);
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
    const bool read = readMapsFile(mapsPath, entries);
    // A file the game saved is in library order, which the next import's sort
    // can then skip; the id index is built here too, so that no frame waits for it.
    orderedRows = orderedRun(entries, 0);
    orderedGeneration = generation;
    indexOfId({});
    return read;
}

bool ChartLibrary::save(std::string* error) {
    finishLibraryFileWrite(pendingWrite);
    if (!saveFile(dataRoot, mapsPath, formatMapsFile(entries), error)) return false;
    return saveScores(error);
}

int64_t ChartLibrary::indexOfId(std::string_view id) const {
    if (indexedCount != entries.size() || indexedGeneration != generation) {
        buildIdIndex(idIndex, entries);
        indexedCount = entries.size();
        indexedGeneration = generation;
    }
    const IdIndexHit hit = findInIdIndex(idIndex, entries, id);
    if (hit.row >= 0 || !hit.mismatch) return hit.row;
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
    const bool orderKnown = orderedGeneration == generation && orderedRows <= entries.size();
    const int64_t existing = indexOfId(row.id);
    const bool indexFits = indexedCount == entries.size() && indexedGeneration == generation;
    ++generation;
    if (orderKnown) orderedGeneration = generation;
    if (existing >= 0) {
        const auto at = static_cast<size_t>(existing);
        SongRecord& old = entries[at];
        if (at < orderedRows && (old.title != row.title || old.meter != row.meter || old.difficulty != row.difficulty)) {
            orderedRows = at;
        }
        old = std::move(row);
        if (indexFits) indexedGeneration = generation;
        ++updatedCount;
        return;
    }
    entries.push_back(std::move(row));
    if (indexFits) {
        appendToIdIndex(idIndex, entries);
        indexedCount = entries.size();
        indexedGeneration = generation;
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
    // are sorted, each to go in after the sorted rows it does not sort before.
    LibrarySortPlan plan;
    plan.generation = generation;
    plan.rowCount = entries.size();
    const bool orderKnown = orderedGeneration == generation && orderedRows <= entries.size();
    const size_t sortedRows = orderedRun(entries, orderKnown ? orderedRows : 0);
    plan.sortedRows = sortedRows;
    // The keys sit side by side with the title's first bytes, so most
    // comparisons never reach the rows themselves.
    struct Key {
        uint64_t titleStart;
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
        keys.push_back({start, at});
    }
    std::stable_sort(keys.begin(), keys.end(), [this](const Key& a, const Key& b) {
        if (a.titleStart != b.titleStart) return a.titleStart < b.titleStart;
        return libraryOrderLess(entries[a.at], entries[b.at]);
    });
    plan.tailOrder.reserve(keys.size());
    plan.insertAt.reserve(keys.size());
    // The tail in order has its places in order too, so each search starts at the last place.
    auto low = entries.begin();
    const auto sortedEnd = entries.begin() + static_cast<ptrdiff_t>(sortedRows);
    for (const Key& key : keys) {
        low = std::upper_bound(low, sortedEnd, entries[key.at], libraryOrderLess);
        plan.tailOrder.push_back(key.at);
        plan.insertAt.push_back(static_cast<size_t>(low - entries.begin()));
    }
    return plan;
}

bool ChartLibrary::applySort(const LibrarySortPlan& plan) {
    LibrarySortPlan whole = plan;
    return applySortStep(whole, static_cast<size_t>(-1)) == LibrarySortStep::Done;
}

LibrarySortStep ChartLibrary::applySortStep(LibrarySortPlan& plan, size_t rows) {
    if (plan.generation != generation || plan.rowCount != entries.size()) return LibrarySortStep::Stale;
    rows = std::max<size_t>(rows, 1);
    const bool indexFits = indexedCount == entries.size() && indexedGeneration == generation;
    size_t cut = plan.sortedRows;
    size_t split = 0;
    if (!plan.tailOrder.empty()) {
        // This share: the sorted rows from `cut` on, and the rows to place
        // among them. A row left over sorts below every row from `cut` on, so
        // the order the shares give is the order of one merge.
        cut = std::max(plan.sortedRows - std::min(plan.sortedRows, rows), plan.insertAt.front());
        split = static_cast<size_t>(std::lower_bound(plan.insertAt.begin(), plan.insertAt.end(), cut) -
                                    plan.insertAt.begin());
        moveSortShare(entries, plan, cut, split);
        // The slots move with their rows, so the index needs no hashing again.
        if (indexFits) {
            moveSortShare(idIndex.rowSlot, plan, cut, split);
            renumberIdIndexRows(idIndex, cut);
        }
    }
    ++generation;
    // With an id on several rows the sort may change which comes first, so that index is built again.
    if (indexFits && !idIndex.sharedIds) {
        indexedGeneration = generation;
    } else {
        indexedCount = static_cast<size_t>(-1);
    }
    orderedGeneration = generation;
    plan.generation = generation;
    if (split == 0) {
        orderedRows = entries.size();
        plan.sortedRows = entries.size();
        plan.tailOrder.clear();
        plan.insertAt.clear();
        return LibrarySortStep::Done;
    }
    orderedRows = cut;
    plan.sortedRows = cut;
    plan.tailOrder.resize(split);
    for (size_t j = 0; j < split; ++j) plan.tailOrder[j] = cut + j;
    plan.insertAt.resize(split);
    return LibrarySortStep::Moved;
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

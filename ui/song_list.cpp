#include "ui/song_list.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "content/chart_display_name.h"
#include "core/hash.h"
#include "core/text.h"

namespace kestrove {

namespace {

// Search results kept for typing on and deleting back.
constexpr size_t kSearchMemos = 8;

int32_t sortModeSlot(int32_t sortMode) {
    return sortMode >= 0 && sortMode < kSongSortModeCount ? sortMode : 0;
}

bool difficultyOrderLess(const std::vector<SongRecord>& charts, int32_t a, int32_t b) {
    const SongRecord& x = charts[static_cast<size_t>(a)];
    const SongRecord& y = charts[static_cast<size_t>(b)];
    if (x.meter != y.meter) return x.meter < y.meter;
    return x.difficulty.compare(y.difficulty) < 0;
}

void sortDifficulties(const std::vector<SongRecord>& charts, std::vector<int32_t>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [&](int32_t a, int32_t b) { return difficultyOrderLess(charts, a, b); });
}

bool sameDifficulty(const SongRecord& a, const SongRecord& b) {
    return a.meter == b.meter && a.difficulty == b.difficulty;
}

bool inLibrary(const ChartLibrary& library, int32_t chartIndex) {
    return chartIndex >= 0 && static_cast<size_t>(chartIndex) < library.entries.size();
}

// The index and its places describe the library as it is now.
bool placesFit(const SongSelectCache& cache, const ChartLibrary& library) {
    return cache.index && !cache.groupsDirty && cache.placesGeneration == library.generation &&
           cache.placesCount == library.entries.size();
}

int32_t rowOf(const SongSelectCache& cache, int32_t chart) {
    return cache.places.same ? chart : cache.places.rowOfChart[static_cast<size_t>(chart)];
}

// The library's id index describes its rows as they are, each id on one row.
bool idSlotsFit(const ChartLibrary& library) {
    return library.idIndex.numbering != 0 && !library.idIndex.sharedIds &&
           library.indexedCount == library.entries.size() && library.indexedGeneration == library.generation &&
           library.idIndex.rowSlot.size() == library.entries.size();
}

// Notes the id index slot of each placed chart's row, so that the next change
// of the rows is followed through the slots, which stay with their rows,
// instead of comparing every id again. Only for an index of unique ids.
void keepChartSlots(SongIndexPlaces& places, const SongIndex& index, const ChartLibrary& library) {
    places.slotNumbering = 0;
    places.slotOfChart.clear();
    if (!idSlotsFit(library) || std::find(index.idShared.begin(), index.idShared.end(), 1) != index.idShared.end()) {
        return;
    }
    const std::vector<uint32_t>& rowSlot = library.idIndex.rowSlot;
    const size_t charts = index.chartCount();
    places.slotOfChart.assign(charts, UINT32_MAX);
    for (size_t chart = 0; chart < charts; ++chart) {
        const int32_t row = places.same ? static_cast<int32_t>(chart) : places.rowOfChart[chart];
        if (row >= 0 && static_cast<size_t>(row) < rowSlot.size()) places.slotOfChart[chart] = rowSlot[static_cast<size_t>(row)];
    }
    places.slotNumbering = library.idIndex.numbering;
}

// The places now describe the library as it is.
void notePlaces(SongSelectCache& cache, const ChartLibrary& library) {
    keepChartSlots(cache.places, *cache.index, library);
    cache.placesGeneration = library.generation;
    cache.placesCount = library.entries.size();
    ++cache.stamp;
}

void takeIndex(SongSelectCache& cache, std::shared_ptr<const SongIndex> index, const ChartLibrary& library) {
    cache.index = std::move(index);
    cache.indexGeneration = library.generation;
    cache.groupedCount = library.entries.size();
    cache.places = SongIndexPlaces{};
    notePlaces(cache, library);
}

// A replaced rebuild is told to stop and left to end on its own, so the
// frame never waits for it.
void stopRebuild(SongSelectCache& cache) {
    if (!cache.rebuild) return;
    if (std::unique_ptr<SongIndexJob> job = std::move(cache.rebuild->job)) {
        job->worker.request_stop();
        cache.stopping.push_back(std::move(job));
    }
    cache.rebuild.reset();
}

// Finds each chart of the index again in the changed library by its id (and,
// for charts sharing an id, its file). Rows mostly keep their order, so the
// next chart in index order is tried first and the id lookup is the rare case.
void placeIndexCharts(SongSelectCache& cache, const ChartLibrary& library) {
    const SongIndex& index = *cache.index;
    const std::vector<SongRecord>& entries = library.entries;
    SongIndexPlaces& places = cache.places;
    const size_t charts = index.chartCount();
    const bool followSlots = places.slotNumbering == library.idIndex.numbering && places.slotOfChart.size() == charts &&
                             idSlotsFit(library);
    places.same = false;
    places.rowOfChart.assign(charts, -1);
    places.chartOfRow.assign(entries.size(), -1);
    auto fits = [&](size_t chart, const SongRecord& row) {
        return !index.idShared[chart] || index.sharedIdSource(static_cast<int32_t>(chart)) == row.source.native();
    };
    auto place = [&](size_t chart, size_t row) {
        places.rowOfChart[chart] = static_cast<int32_t>(row);
        places.chartOfRow[row] = static_cast<int32_t>(chart);
    };
    if (followSlots) {
        // Each id on one row and one chart: a chart's row is where its slot
        // went, and a row no slot reached (one added since) can only be the
        // row of a chart that had none.
        const std::vector<uint32_t>& slotRow = library.idIndex.slotRow;
        for (size_t chart = 0; chart < charts; ++chart) {
            const uint32_t slot = places.slotOfChart[chart];
            if (slot < slotRow.size() && slotRow[slot] < entries.size()) place(chart, slotRow[slot]);
        }
        for (size_t r = 0; r < entries.size(); ++r) {
            if (places.chartOfRow[r] >= 0) continue;
            for (const int32_t c : chartsWithId(index, entries[r].id)) {
                if (places.rowOfChart[static_cast<size_t>(c)] < 0) place(static_cast<size_t>(c), r);
                break;
            }
        }
        notePlaces(cache, library);
        return;
    }
    size_t next = 0;
    for (size_t r = 0; r < entries.size(); ++r) {
        // The ids lie apart from the rows; fetch one a little ahead.
        if (r + 8 < entries.size()) __builtin_prefetch(entries[r + 8].id.data());
        const SongRecord& row = entries[r];
        while (next < charts && places.rowOfChart[next] >= 0) ++next;
        if (next < charts && index.id(next) == row.id && fits(next, row)) {
            place(next, r);
            ++next;
            continue;
        }
        int32_t pick = -1;
        int32_t firstFree = -1;
        for (const int32_t c : chartsWithId(index, row.id)) {
            if (places.rowOfChart[static_cast<size_t>(c)] >= 0) continue;
            if (firstFree < 0) firstFree = c;
            if (fits(static_cast<size_t>(c), row)) {
                pick = c;
                break;
            }
        }
        if (pick < 0) pick = firstFree;
        if (pick < 0) continue;
        place(static_cast<size_t>(pick), r);
        if (static_cast<size_t>(pick) >= next) next = static_cast<size_t>(pick) + 1;
    }
    notePlaces(cache, library);
}

void startRebuildJob(SongIndexRebuild& rebuild) {
    rebuild.job = std::make_unique<SongIndexJob>();
    SongIndexJob* job = rebuild.job.get();
    job->worker = std::jthread([job, rows = std::move(rebuild.rows)](std::stop_token stop) mutable {
        try {
            job->result = buildSongIndex(std::move(rows), stop);
        } catch (...) {
            // Out of memory: the previous index stays; the next request starts again.
            job->result = nullptr;
        }
        job->done.store(true, std::memory_order_release);
        job->done.notify_all();
    });
}

// Brings the index up to the library: at once for a small library, else one
// step of the rebuild (copy a slice, start the worker, or take its index).
void updateSongIndex(SongSelectCache& cache, const ChartLibrary& library) {
    std::erase_if(cache.stopping, [](const std::unique_ptr<SongIndexJob>& job) {
        return job->done.load(std::memory_order_acquire);
    });
    const size_t n = library.entries.size();
    if (songIndexIsValid(cache, library)) {
        // A list marked stale after a change it had already taken in starts a rebuild that nothing needs.
        stopRebuild(cache);
        return;
    }
    if (n <= cache.inlineCharts) {
        rebuildSongIndex(cache, library);
        return;
    }
    if (cache.groupsDirty || !cache.rebuild || cache.rebuild->generation != library.generation ||
        cache.rebuild->chartCount != n) {
        cache.groupsDirty = false;
        stopRebuild(cache);
        SongIndexRebuild& rebuild = cache.rebuild.emplace();
        rebuild.generation = library.generation;
        rebuild.chartCount = n;
        rebuild.rows.ends.reserve(n * SongIndexRows::FieldCount);
        rebuild.rows.meters.reserve(n);
        if (cache.index) {
            // Finding the charts again is this request's share; copying starts with the next one.
            placeIndexCharts(cache, library);
            return;
        }
    }
    SongIndexRebuild& rebuild = *cache.rebuild;
    if (!rebuild.job) {
        const size_t begin = rebuild.rows.count();
        const size_t end = std::min(n, begin + kSongIndexCopyRows);
        for (size_t i = begin; i < end; ++i) appendSongIndexRow(rebuild.rows, library.entries[i]);
        // Room for all rows at the first slice's size a row and a quarter more,
        // so that the text is not copied again and again as it grows.
        if (begin == 0 && end < n) rebuild.rows.text.reserve(rebuild.rows.text.size() / end * n / 4 * 5);
        if (rebuild.rows.count() == n) startRebuildJob(rebuild);
        return;
    }
    if (!rebuild.job->done.load(std::memory_order_acquire)) return;
    std::shared_ptr<const SongIndex> result = std::move(rebuild.job->result);
    cache.rebuild.reset();
    if (result) takeIndex(cache, std::move(result), library);
}

// The charts of the index whose search text holds `needle`, from a kept
// result when one fits.
const std::vector<int32_t>& matchingCharts(SongSelectCache& cache, const std::string& needle) {
    SongListScratch& scratch = cache.scratch;
    std::vector<SongSearchMemo>& memos = scratch.memos;
    if (scratch.memoStamp != cache.stamp) {
        memos.clear();
        scratch.memoStamp = cache.stamp;
    }
    const auto same = std::find_if(memos.begin(), memos.end(), [&](const SongSearchMemo& m) { return m.needle == needle; });
    if (same != memos.end()) {
        std::rotate(same, same + 1, memos.end());
        return memos.back().charts;
    }
    // A kept result for a text this one contains holds every chart that can
    // match; it is worth walking only while it is well under the library's size,
    // since checking one chart's text alone costs two to three times its share
    // of a scan of the whole buffer.
    const size_t charts = cache.index->chartCount();
    const SongSearchMemo* within = nullptr;
    for (const SongSearchMemo& memo : memos) {
        if (memo.charts.size() > charts / 3 || needle.find(memo.needle) == std::string::npos) continue;
        if (!within || memo.charts.size() < within->charts.size()) within = &memo;
    }
    SongSearchMemo found;
    found.needle = needle;
    findSongIndexCharts(*cache.index, needle, within ? &within->charts : nullptr, found.charts);
    if (memos.size() == kSearchMemos) memos.erase(memos.begin());
    memos.push_back(std::move(found));
    return memos.back().charts;
}

void fillSongList(SongSelectCache& cache, std::string_view query, int32_t sortMode, std::vector<int32_t>& list) {
    list.clear();
    if (!cache.index) return;
    const SongIndex& index = *cache.index;
    const std::vector<int32_t>& matched = matchingCharts(cache, toLower(query));
    const size_t mode = static_cast<size_t>(sortModeSlot(sortMode));
    if (matched.size() == index.chartCount() && cache.places.same) {
        list = index.allSongs[mode];
        return;
    }
    SongListScratch& scratch = cache.scratch;
    if (scratch.songSeen.size() != index.songCount() || scratch.pass == UINT32_MAX) {
        scratch.songSeen.assign(index.songCount(), 0);
        scratch.pass = 0;
    }
    const uint32_t pass = ++scratch.pass;
    scratch.placeBits.assign((index.chartCount() + 63) / 64, 0);
    const std::vector<int32_t>& place = index.sortPlace[mode];
    // Each song once, for its first matching chart in library order, marked
    // at that chart's place in the sort order, which the marks then give.
    size_t songs = 0;
    for (const int32_t chart : matched) {
        const size_t c = static_cast<size_t>(chart);
        if (rowOf(cache, chart) < 0) continue;
        uint32_t& seen = scratch.songSeen[static_cast<size_t>(index.songOfChart[c])];
        if (seen == pass) continue;
        seen = pass;
        const size_t at = static_cast<size_t>(place[c]);
        scratch.placeBits[at / 64] |= uint64_t{1} << (at % 64);
        ++songs;
    }
    list.reserve(songs);
    const std::vector<int32_t>& order = index.chartsBySortMode[mode];
    for (size_t word = 0; word < scratch.placeBits.size(); ++word) {
        for (uint64_t bits = scratch.placeBits[word]; bits != 0; bits &= bits - 1) {
            list.push_back(rowOf(cache, order[word * 64 + static_cast<size_t>(__builtin_ctzll(bits))]));
        }
    }
}

}  // namespace

std::string songKey(const SongRecord& chart) {
    return songKeyOf(chart.title, chart.artist, chart.format, chart.source.native());
}

std::string songSortName(int32_t sortMode) {
    switch (sortMode) {
        case 1: return "Artist";
        case 2: return "Meter";
        case 3: return "Format";
        default: return "Title";
    }
}

int32_t stepSongSortMode(int32_t sortMode, int delta) {
    const int32_t current = sortModeSlot(sortMode);
    const int32_t step = delta < 0 ? kSongSortModeCount - 1 : 1;
    return (current + step) % kSongSortModeCount;
}

void rebuildSongIndex(SongSelectCache& cache, const ChartLibrary& library) {
    stopRebuild(cache);
    SongIndexRows rows;
    rows.ends.reserve(library.entries.size() * SongIndexRows::FieldCount);
    rows.meters.reserve(library.entries.size());
    for (const SongRecord& chart : library.entries) appendSongIndexRow(rows, chart);
    cache.groupsDirty = false;
    takeIndex(cache, buildSongIndex(std::move(rows)), library);
}

bool songIndexIsValid(const SongSelectCache& cache, const ChartLibrary& library) {
    return cache.index && !cache.groupsDirty && cache.indexGeneration == library.generation &&
           cache.groupedCount == library.entries.size();
}

void finishSongIndexRebuild(SongSelectCache& cache, const ChartLibrary& library) {
    updateSongIndex(cache, library);
    while (cache.rebuild) {
        if (cache.rebuild->job) cache.rebuild->job->done.wait(false, std::memory_order_acquire);
        updateSongIndex(cache, library);
    }
}

const std::vector<int32_t>& filteredSongList(const ChartLibrary& library, SongSelectCache& cache,
                                             std::string_view query, int32_t sortMode) {
    updateSongIndex(cache, library);
    const size_t n = library.entries.size();
    if (!cache.listDirty && cache.query == query && cache.sortMode == sortMode &&
        cache.listGeneration == library.generation && cache.chartCount == n && cache.listStamp == cache.stamp) {
        return cache.songList;
    }
    cache.query = std::string(query);
    cache.sortMode = sortMode;
    cache.listGeneration = library.generation;
    cache.chartCount = n;
    cache.listStamp = cache.stamp;
    fillSongList(cache, query, sortMode, cache.songList);
    cache.listDirty = false;
    return cache.songList;
}

std::vector<int32_t> buildSongList(const ChartLibrary& library, std::string_view query, int32_t sortMode,
                                   SongSelectCache& cache) {
    updateSongIndex(cache, library);
    std::vector<int32_t> list;
    fillSongList(cache, query, sortMode, list);
    return list;
}

bool songListLess(const std::vector<SongRecord>& charts, int32_t sortMode, int32_t a, int32_t b) {
    const SongRecord& x = charts[static_cast<size_t>(a)];
    const SongRecord& y = charts[static_cast<size_t>(b)];
    // A blank title shows, and so sorts, as its file name.
    const std::string titleX = shownChartTitle(x);
    const std::string titleY = shownChartTitle(y);
    auto byThenTitle = [&](const std::string& first, const std::string& second) {
        if (const int order = first.compare(second); order != 0) return order < 0;
        return titleX.compare(titleY) < 0;
    };
    switch (sortMode) {
        case 1: return byThenTitle(x.artist, y.artist);
        case 2:
            if (x.meter != y.meter) return x.meter < y.meter;
            return titleX.compare(titleY) < 0;
        case 3: return byThenTitle(x.format, y.format);
        default:
            if (const int order = titleX.compare(titleY); order != 0) return order < 0;
            return x.meter < y.meter;
    }
}

bool isSameSong(const SongRecord& a, const SongRecord& b) {
    if (toLower(a.title) != toLower(b.title) || toLower(a.artist) != toLower(b.artist)) return false;
    return a.source == b.source || a.source.parent_path() == b.source.parent_path();
}

std::vector<int32_t> songCharts(const ChartLibrary& library, int32_t chartIndex, const SongSelectCache& cache) {
    if (!inLibrary(library, chartIndex)) return {};
    const size_t index = static_cast<size_t>(chartIndex);
    if (placesFit(cache, library)) {
        const SongIndex& songIndex = *cache.index;
        const int32_t chart = cache.places.same ? chartIndex : cache.places.chartOfRow[index];
        // A chart that came after the index was built has no song in it yet.
        if (chart < 0) return {chartIndex};
        const size_t song = static_cast<size_t>(songIndex.songOfChart[static_cast<size_t>(chart)]);
        std::vector<int32_t> list;
        list.reserve(songIndex.difficultyStarts[song + 1] - songIndex.difficultyStarts[song]);
        for (uint32_t k = songIndex.difficultyStarts[song]; k < songIndex.difficultyStarts[song + 1]; ++k) {
            const int32_t row = rowOf(cache, songIndex.difficultyCharts[k]);
            if (row >= 0) list.push_back(row);
        }
        return list;
    }
    // A scan of every row costs too much per frame in a large library.
    if (cache.index && library.entries.size() > cache.inlineCharts) return {chartIndex};
    const std::vector<SongRecord>& charts = library.entries;
    const SongRecord& chart = charts[index];
    std::vector<int32_t> list;
    for (size_t q = 0; q < charts.size(); ++q) {
        if (!isSameSong(charts[q], chart)) continue;
        const auto earlier = std::find_if(list.begin(), list.end(), [&](int32_t kept) {
            return sameDifficulty(charts[static_cast<size_t>(kept)], charts[q]);
        });
        if (earlier == list.end()) {
            list.push_back(static_cast<int32_t>(q));
        } else if (q == index) {
            // The asked-for chart stands for its difficulty, so it is always in its own list.
            *earlier = static_cast<int32_t>(q);
        }
    }
    sortDifficulties(charts, list);
    return list;
}

int32_t selectedChartIndex(const ChartLibrary& library, const std::vector<int32_t>& songList, int32_t row,
                           int32_t difficulty, const SongSelectCache& cache) {
    if (row < 0 || static_cast<size_t>(row) >= songList.size()) return -1;
    const int32_t representative = songList[static_cast<size_t>(row)];
    if (!inLibrary(library, representative)) return -1;
    const std::vector<int32_t> difficulties = songCharts(library, representative, cache);
    if (difficulties.empty()) return representative;
    const int32_t last = static_cast<int32_t>(difficulties.size()) - 1;
    return difficulties[static_cast<size_t>(std::clamp(difficulty, 0, last))];
}

int32_t difficultyPositionOf(const ChartLibrary& library, int32_t chartIndex, const SongSelectCache& cache) {
    if (!inLibrary(library, chartIndex)) return 0;
    const std::vector<int32_t> difficulties = songCharts(library, chartIndex, cache);
    const auto same = std::find(difficulties.begin(), difficulties.end(), chartIndex);
    if (same != difficulties.end()) return static_cast<int32_t>(same - difficulties.begin());
    const SongRecord& chart = library.entries[static_cast<size_t>(chartIndex)];
    for (size_t k = 0; k < difficulties.size(); ++k) {
        if (sameDifficulty(library.entries[static_cast<size_t>(difficulties[k])], chart)) return static_cast<int32_t>(k);
    }
    return 0;
}

uint32_t songDisplayHash(const SongRecord& chart) {
    return fnv1a32(chart.id + "|" + chart.title + "|" + chart.artist);
}

Color songTileColor(const SongRecord& chart, const UiPalette& palette, int index) {
    const uint32_t h = songDisplayHash(chart) >> ((5 * static_cast<uint32_t>(index)) % 32);
    const Color base{static_cast<unsigned char>((h & 0x5F) + 0x52), static_cast<unsigned char>(((h >> 8) & 0x67) + 0x4A),
                     static_cast<unsigned char>(((h >> 16) & 0x6F) + 0x6E), 255};
    return lerpColor(base, index % 2 == 0 ? palette.accent : palette.accentAlt, 0.38f);
}

}  // namespace kestrove

// The song list of song select: library charts grouped into songs, each song
// with its difficulties, filtered by the search text and sorted. Everything
// works on chart indices into ChartLibrary::entries, which stay valid only
// until the library changes; the cache notices a change by the library's
// generation number, so a re-import that keeps the row count is seen too.
//
// A small library's song index is rebuilt at once. A larger one's is built
// on a worker from a copy of its rows, taken a slice at each list request, so
// no frame waits for it. Until the new index is in, the list is the one the
// previous index gives, each chart found again by its id where it now stands
// (charts that arrived since wait for the new index); before the first index
// the list is empty. A library change restarts the rebuild.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "content/chart_library.h"
#include "content/song_record.h"
#include "ui/song_index.h"
#include "ui/ui_kit.h"

namespace kestrove {

enum class SongSortMode : int32_t { Title = 0, Artist = 1, Meter = 2, Format = 3 };

// Libraries up to this many charts get their index at once, in the request
// that finds it stale (about a millisecond).
inline constexpr size_t kSongIndexInlineCharts = 500;
// Rows a list request copies for a larger library's rebuild.
inline constexpr size_t kSongIndexCopyRows = 2048;

// One index being built on a worker.
struct SongIndexJob {
    std::shared_ptr<const SongIndex> result;  // null when stopped
    std::atomic<bool> done{false};
    std::jthread worker;  // last member: stopped and joined before the others go
};

// A rebuild on its way: the rows copied so far, then the worker.
struct SongIndexRebuild {
    uint64_t generation = 0;  // the library state it is for
    size_t chartCount = 0;
    SongIndexRows rows;
    std::unique_ptr<SongIndexJob> job;
};

// Where the index's charts stand in the library as it is now.
struct SongIndexPlaces {
    bool same = true;                 // the library is the one the index was built from
    std::vector<int32_t> rowOfChart;  // index chart -> library row; -1 when it is gone
    std::vector<int32_t> chartOfRow;  // library row -> index chart; -1 when it is new
    // Index chart -> the library id index's slot of its row (UINT32_MAX: none),
    // valid while that index keeps the numbering and fits the rows.
    std::vector<uint32_t> slotOfChart;
    uint64_t slotNumbering = 0;  // 0: no slots kept
};

// The charts one search text matched, kept so that typing on narrows it and
// deleting finds it again.
struct SongSearchMemo {
    std::string needle;
    std::vector<int32_t> charts;
};

// What list building reuses from request to request, so a keystroke makes
// no allocation per chart.
struct SongListScratch {
    std::vector<SongSearchMemo> memos;  // most recent last
    uint64_t memoStamp = 0;
    std::vector<uint32_t> songSeen;  // per song: the pass that listed it
    uint32_t pass = 0;
    std::vector<uint64_t> placeBits;  // a bit per place of the sort order
};

struct SongSelectCache {
    // The song list last handed out and what it was built for.
    std::string query;
    int32_t sortMode = 0;  // SongSortMode::Title
    uint64_t listGeneration = 0;
    size_t chartCount = 0;
    bool listDirty = true;  // set to force the next request to rebuild the list
    std::vector<int32_t> songList;  // one chart index per song, filtered and sorted
    uint64_t listStamp = 0;         // `stamp` the list was built at

    // The song index, rebuilt once per library change so a keystroke only scans.
    bool groupsDirty = true;  // set to force the next request to rebuild the index
    std::shared_ptr<const SongIndex> index;  // the newest complete one; null before the first
    uint64_t indexGeneration = 0;            // the library state it was built from
    size_t groupedCount = 0;
    SongIndexPlaces places;
    uint64_t placesGeneration = 0;  // the library state `places` describe
    size_t placesCount = 0;
    uint64_t stamp = 0;  // raised whenever the index or the places change
    std::optional<SongIndexRebuild> rebuild;
    std::vector<std::unique_ptr<SongIndexJob>> stopping;  // replaced rebuilds winding down
    size_t inlineCharts = kSongIndexInlineCharts;
    SongListScratch scratch;
};

// Title, artist, format and parent folder of the source, each lower-cased and
// joined by '|': charts with equal keys are one song.
std::string songKey(const SongRecord& chart);

// "Title", "Artist", "Meter", "Format"; "Title" for any other value.
std::string songSortName(int32_t sortMode);
// The next (+1) or previous (any negative delta) sort mode, with wrap-around.
int32_t stepSongSortMode(int32_t sortMode, int delta);

// Rebuilds the song index from the library's rows at once, on this thread,
// dropping any rebuild on its way.
void rebuildSongIndex(SongSelectCache& cache, const ChartLibrary& library);
// True when the index was built for exactly this library state.
bool songIndexIsValid(const SongSelectCache& cache, const ChartLibrary& library);
// Brings a rebuild on its way to its end now: copies the remaining rows,
// waits for the worker and takes its index. For tests and benchmarks.
void finishSongIndexRebuild(SongSelectCache& cache, const ChartLibrary& library);

// The current song list, rebuilt only when the library, the query or the sort
// mode changed, a dirty flag is set or a new index came in; otherwise
// returned without any work. Each call also moves a rebuild on.
const std::vector<int32_t>& filteredSongList(const ChartLibrary& library, SongSelectCache& cache,
                                             std::string_view query, int32_t sortMode);
// One fresh song list from the cache's index (moved on as above): every song
// with a chart whose search text holds the lower-cased query, represented by
// its first such chart in library order, in the sort mode's order.
std::vector<int32_t> buildSongList(const ChartLibrary& library, std::string_view query, int32_t sortMode,
                                   SongSelectCache& cache);

// The song list's order of two charts; byte-wise, case-sensitive texts, the
// title as the list shows it (shownChartTitle). Ties are left to the caller's
// stable order (library order).
bool songListLess(const std::vector<SongRecord>& charts, int32_t sortMode, int32_t a, int32_t b);

// Same title and artist ignoring case, and the same source or parent folder.
bool isSameSong(const SongRecord& a, const SongRecord& b);

// The difficulties of the chart's song in display order, one chart per
// difficulty text and meter (the first in library order). Empty for an index
// outside the library. Without an index that fits the library it is worked
// out from the rows, with the given chart always in its own list; a library
// above the inline size gives the chart alone instead of scanning every row.
std::vector<int32_t> songCharts(const ChartLibrary& library, int32_t chartIndex, const SongSelectCache& cache);

// The chart the selection stands for: the row's song, the difficulty clamped
// into its list; -1 for an empty list or a row or entry outside it.
int32_t selectedChartIndex(const ChartLibrary& library, const std::vector<int32_t>& songList, int32_t row,
                           int32_t difficulty, const SongSelectCache& cache);

// Where the chart stands in its song's difficulties (a chart the list replaced
// by an earlier one of equal difficulty text and meter gives that one's
// place); 0 when it is not found or outside the library.
int32_t difficultyPositionOf(const ChartLibrary& library, int32_t chartIndex, const SongSelectCache& cache);

// FNV-1a 32 over id, '|', title, '|', artist: the seed of a song's colours.
uint32_t songDisplayHash(const SongRecord& chart);

// A tint of the song from its display hash (index 0 and 1 give its two
// colours), blended 38% toward the palette's accent (even) or accentAlt (odd).
Color songTileColor(const SongRecord& chart, const UiPalette& palette, int index);

}  // namespace kestrove

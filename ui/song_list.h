// The song list of song select: library charts grouped into songs, each song
// with its difficulties, filtered by the search text and sorted. Everything
// works on chart indices into ChartLibrary::entries, which stay valid only
// until the library changes; the cache notices a change by the library's
// generation number, so a re-import that keeps the row count is seen too.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/chart_library.h"
#include "content/song_record.h"
#include "ui/ui_kit.h"

namespace kestrove {

enum class SongSortMode : int32_t { Title = 0, Artist = 1, Meter = 2, Format = 3 };
inline constexpr int32_t kSongSortModeCount = 4;

struct SongSelectCache {
    // The song list last handed out and what it was built for.
    std::string query;
    int32_t sortMode = 0;  // SongSortMode::Title
    uint64_t listGeneration = 0;
    size_t chartCount = 0;
    bool listDirty = true;  // set to force the next request to rebuild the list
    std::vector<int32_t> songList;  // one chart index per song, filtered and sorted

    // The song index: built once per library change so a keystroke only scans.
    bool groupsDirty = true;  // set to force the next request to rebuild the index
    uint64_t indexGeneration = 0;
    size_t groupedCount = 0;
    std::vector<int32_t> songOfChart;  // per chart: the number of its song
    // Per song: its difficulties (chart indices), by meter, then difficulty text.
    std::vector<std::vector<int32_t>> songDifficulties;
    // Every chart's lower-cased search text, back to back; chart i's text runs
    // from searchOffsets[i] to searchOffsets[i + 1].
    std::string searchTexts;
    std::vector<size_t> searchOffsets;
    // Per sort mode, every chart in that order (ties in library order), so a
    // list of any mode is one pass over it.
    std::array<std::vector<int32_t>, kSongSortModeCount> chartsBySortMode;
};

// Title, artist, format and parent folder of the source, each lower-cased and
// joined by '|': charts with equal keys are one song.
std::string songKey(const SongRecord& chart);

// "Title", "Artist", "Meter", "Format"; "Title" for any other value.
std::string songSortName(int32_t sortMode);
// The next (+1) or previous (any negative delta) sort mode, with wrap-around.
int32_t stepSongSortMode(int32_t sortMode, int delta);

// Rebuilds the song index from the library's rows.
void rebuildSongIndex(SongSelectCache& cache, const ChartLibrary& library);
// True when the index was built for exactly this library state.
bool songIndexIsValid(const SongSelectCache& cache, const ChartLibrary& library);

// The current song list, rebuilt only when the library, the query or the sort
// mode changed or a dirty flag is set; otherwise returned without any work.
const std::vector<int32_t>& filteredSongList(const ChartLibrary& library, SongSelectCache& cache,
                                             std::string_view query, int32_t sortMode);
// One fresh song list (the index is rebuilt first when stale): every song
// with a chart whose search text holds the lower-cased query, represented by
// its first such chart in library order, in the sort mode's order.
std::vector<int32_t> buildSongList(const ChartLibrary& library, std::string_view query, int32_t sortMode,
                                   SongSelectCache& cache);

// The song list's order of two charts; byte-wise, case-sensitive texts. Ties
// are left to the caller's stable order (library order).
bool songListLess(const std::vector<SongRecord>& charts, int32_t sortMode, int32_t a, int32_t b);

// Same title and artist ignoring case, and the same source or parent folder.
bool isSameSong(const SongRecord& a, const SongRecord& b);

// The difficulties of the chart's song in display order, one chart per
// difficulty text and meter (the first in library order). Empty for an index
// outside the library. Without a valid index it is worked out from the rows,
// with the given chart always in its own list.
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

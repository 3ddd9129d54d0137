// The song index behind the song list: which song every chart belongs to,
// each song's difficulties, every chart's search text and its place in each
// sort order. It is built from a copy of the fields it reads, so a worker can
// build it while the frame goes on, and never changes once built; the search
// over it looks at every chart's text in one pass over one buffer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "content/song_record.h"

namespace kestrove {

inline constexpr int32_t kSongSortModeCount = 4;

// The fields of each chart the index reads, in library order, copied into
// one buffer.
struct SongIndexRows {
    enum Field : size_t { Id, Title, Artist, Difficulty, Format, Source, FieldCount };
    std::string text;
    std::vector<size_t> ends;  // FieldCount per chart: where each field ends in `text`
    std::vector<int32_t> meters;

    size_t count() const { return meters.size(); }
    std::string_view field(size_t chart, Field which) const;
};

void appendSongIndexRow(SongIndexRows& rows, const SongRecord& chart);

struct SongIndex {
    std::vector<int32_t> songOfChart;
    // Per song, its difficulty charts (one per difficulty text and meter, the
    // first in library order wins) by meter, then difficulty text: song s has
    // difficultyCharts[difficultyStarts[s] .. difficultyStarts[s + 1]).
    std::vector<uint32_t> difficultyStarts;
    std::vector<int32_t> difficultyCharts;
    // Every chart's lower-cased search text, each followed by a zero byte;
    // chart i's text starts at searchStarts[i].
    std::string searchText;
    std::vector<size_t> searchStarts;  // one more than the charts
    // Per byte value, which charts' search texts hold it (a bit per chart;
    // empty for a byte no text holds).
    std::array<std::vector<uint64_t>, 256> chartsWithByte;
    // Per sort mode, every chart in that order (ties in library order), and
    // each chart's place in it.
    std::array<std::vector<int32_t>, kSongSortModeCount> chartsBySortMode;
    std::array<std::vector<int32_t>, kSongSortModeCount> sortPlace;
    // Per sort mode, every song once by its first chart: the list of a
    // search every chart matches.
    std::array<std::vector<int32_t>, kSongSortModeCount> allSongs;
    // To find the charts again after the library changed: every chart's id
    // back to back (chart i's ends at idEnds[i]), every chart by id, then
    // library order, and the file of each chart that shares its id. Flat, like
    // everything here, so that dropping an index frees a few large blocks
    // rather than a node per chart.
    std::string idText;
    std::vector<size_t> idEnds;
    std::vector<int32_t> chartsById;
    std::vector<uint8_t> idShared;  // per chart: another chart has the same id
    std::vector<std::pair<int32_t, std::string>> sharedIdSources;  // by chart

    std::string_view id(size_t chart) const {
        const size_t begin = chart == 0 ? 0 : idEnds[chart - 1];
        return std::string_view(idText).substr(begin, idEnds[chart] - begin);
    }
    // The file of a chart that shares its id with another.
    std::string_view sharedIdSource(int32_t chart) const;

    size_t chartCount() const { return songOfChart.size(); }
    size_t songCount() const { return difficultyStarts.empty() ? 0 : difficultyStarts.size() - 1; }
};

// The lower-cased title, artist, format and parent folder of the source, joined
// by '|': charts with equal keys are one song.
std::string songKeyOf(std::string_view title, std::string_view artist, std::string_view format,
                      std::string_view sourcePath);

// The index of these rows; null when `stop` was requested before it was done.
std::shared_ptr<const SongIndex> buildSongIndex(SongIndexRows rows, std::stop_token stop = {});

// The charts with this id, in library order.
std::span<const int32_t> chartsWithId(const SongIndex& index, std::string_view id);

// The charts whose search text holds `needle` (compared byte for byte, so
// the caller lower-cases it), ascending. `within`, when given, holds every
// chart that can match (the result of a needle this one contains): only
// those are looked at.
void findSongIndexCharts(const SongIndex& index, std::string_view needle, const std::vector<int32_t>* within,
                         std::vector<int32_t>& out);

}  // namespace kestrove

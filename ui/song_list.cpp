#include "ui/song_list.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/hash.h"
#include "core/text.h"

namespace kestrove {

namespace {

int32_t sortModeSlot(int32_t sortMode) {
    return sortMode >= 0 && sortMode < kSongSortModeCount ? sortMode : 0;
}

std::string searchTextOf(const SongRecord& chart) {
    return toLower(chart.title + " " + chart.artist + " " + chart.difficulty + " " + chart.format);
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

// Each chart's place among the distinct values of one text field, in byte
// order: comparing places orders charts as comparing the texts would.
template <typename Field>
std::vector<int32_t> textRanks(const std::vector<SongRecord>& charts, Field field) {
    std::unordered_map<std::string_view, int32_t> places;
    for (const SongRecord& chart : charts) places.emplace(field(chart), 0);
    std::vector<std::string_view> distinct;
    distinct.reserve(places.size());
    for (const auto& entry : places) distinct.push_back(entry.first);
    std::sort(distinct.begin(), distinct.end());
    for (size_t i = 0; i < distinct.size(); ++i) places[distinct[i]] = static_cast<int32_t>(i);
    std::vector<int32_t> ranks(charts.size());
    for (size_t i = 0; i < charts.size(); ++i) ranks[i] = places[field(charts[i])];
    return ranks;
}

// Every chart in each sort mode's order, ties in library order, sorted on
// integer ranks so a sort change needs no text comparison at all.
void buildSortOrders(const std::vector<SongRecord>& charts, SongSelectCache& cache) {
    const std::vector<int32_t> title = textRanks(charts, [](const SongRecord& c) -> std::string_view { return c.title; });
    const std::vector<int32_t> artist = textRanks(charts, [](const SongRecord& c) -> std::string_view { return c.artist; });
    const std::vector<int32_t> format = textRanks(charts, [](const SongRecord& c) -> std::string_view { return c.format; });
    auto meter = [&](int32_t i) { return charts[static_cast<size_t>(i)].meter; };
    auto order = [&](auto key) {
        std::vector<int32_t> list(charts.size());
        std::iota(list.begin(), list.end(), 0);
        std::sort(list.begin(), list.end(), [&](int32_t a, int32_t b) {
            const auto ka = key(a);
            const auto kb = key(b);
            return ka != kb ? ka < kb : a < b;
        });
        return list;
    };
    auto at = [](const std::vector<int32_t>& ranks, int32_t i) { return ranks[static_cast<size_t>(i)]; };
    cache.chartsBySortMode[0] = order([&](int32_t i) { return std::pair(at(title, i), meter(i)); });
    cache.chartsBySortMode[1] = order([&](int32_t i) { return std::pair(at(artist, i), at(title, i)); });
    cache.chartsBySortMode[2] = order([&](int32_t i) { return std::pair(meter(i), at(title, i)); });
    cache.chartsBySortMode[3] = order([&](int32_t i) { return std::pair(at(format, i), at(title, i)); });
}

}  // namespace

std::string songKey(const SongRecord& chart) {
    std::string key = toLower(chart.title);
    key += '|';
    key += toLower(chart.artist);
    key += '|';
    key += toLower(chart.format);
    key += '|';
    key += toLower(chart.source.parent_path().string());
    return key;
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
    const std::vector<SongRecord>& charts = library.entries;
    const size_t n = charts.size();
    cache.songOfChart.assign(n, 0);
    cache.songDifficulties.clear();
    cache.searchTexts.clear();
    cache.searchOffsets.assign(1, 0);
    cache.searchOffsets.reserve(n + 1);

    std::unordered_map<std::string, int32_t> songNumbers;
    songNumbers.reserve(n);
    // The first chart of each difficulty text and meter within a song wins.
    std::unordered_set<std::string> difficultiesSeen;
    difficultiesSeen.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const SongRecord& chart = charts[i];
        const auto [found, added] =
            songNumbers.emplace(songKey(chart), static_cast<int32_t>(cache.songDifficulties.size()));
        if (added) cache.songDifficulties.emplace_back();
        const int32_t song = found->second;
        cache.songOfChart[i] = song;

        std::string difficultyKey = std::to_string(song);
        difficultyKey += '\n';
        difficultyKey += chart.difficulty;
        difficultyKey += '|';
        difficultyKey += std::to_string(chart.meter);
        if (difficultiesSeen.insert(std::move(difficultyKey)).second) {
            cache.songDifficulties[static_cast<size_t>(song)].push_back(static_cast<int32_t>(i));
        }

        cache.searchTexts += searchTextOf(chart);
        cache.searchOffsets.push_back(cache.searchTexts.size());
    }
    for (auto& list : cache.songDifficulties) sortDifficulties(charts, list);
    buildSortOrders(charts, cache);

    cache.groupedCount = n;
    cache.indexGeneration = library.generation;
    cache.groupsDirty = false;
}

bool songIndexIsValid(const SongSelectCache& cache, const ChartLibrary& library) {
    const size_t n = library.entries.size();
    return !cache.groupsDirty && cache.indexGeneration == library.generation && cache.groupedCount == n &&
           cache.songOfChart.size() == n && cache.searchOffsets.size() == n + 1;
}

const std::vector<int32_t>& filteredSongList(const ChartLibrary& library, SongSelectCache& cache,
                                             std::string_view query, int32_t sortMode) {
    if (!songIndexIsValid(cache, library)) rebuildSongIndex(cache, library);
    const size_t n = library.entries.size();
    if (!cache.listDirty && cache.query == query && cache.sortMode == sortMode &&
        cache.listGeneration == library.generation && cache.chartCount == n) {
        return cache.songList;
    }
    cache.query = std::string(query);
    cache.sortMode = sortMode;
    cache.listGeneration = library.generation;
    cache.chartCount = n;
    cache.songList = buildSongList(library, query, sortMode, cache);
    cache.listDirty = false;
    return cache.songList;
}

std::vector<int32_t> buildSongList(const ChartLibrary& library, std::string_view query, int32_t sortMode,
                                   SongSelectCache& cache) {
    if (!songIndexIsValid(cache, library)) rebuildSongIndex(cache, library);
    const size_t n = library.entries.size();
    const std::string needle = toLower(query);
    const std::string_view texts = cache.searchTexts;

    // One pass in library order picks each song's first matching chart; the
    // presorted chart order then lists them without a sort per keystroke.
    std::vector<char> songSeen(cache.songDifficulties.size(), 0);
    std::vector<char> represents(n, 0);
    size_t songs = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t song = static_cast<size_t>(cache.songOfChart[i]);
        if (songSeen[song]) continue;
        if (!needle.empty()) {
            const std::string_view text = texts.substr(cache.searchOffsets[i], cache.searchOffsets[i + 1] - cache.searchOffsets[i]);
            if (text.find(needle) == std::string_view::npos) continue;
        }
        songSeen[song] = 1;
        represents[i] = 1;
        ++songs;
    }

    std::vector<int32_t> list;
    list.reserve(songs);
    for (const int32_t chart : cache.chartsBySortMode[static_cast<size_t>(sortModeSlot(sortMode))]) {
        if (represents[static_cast<size_t>(chart)]) list.push_back(chart);
    }
    return list;
}

bool songListLess(const std::vector<SongRecord>& charts, int32_t sortMode, int32_t a, int32_t b) {
    const SongRecord& x = charts[static_cast<size_t>(a)];
    const SongRecord& y = charts[static_cast<size_t>(b)];
    auto byThenTitle = [&](const std::string& first, const std::string& second) {
        if (const int order = first.compare(second); order != 0) return order < 0;
        return x.title.compare(y.title) < 0;
    };
    switch (sortMode) {
        case 1: return byThenTitle(x.artist, y.artist);
        case 2:
            if (x.meter != y.meter) return x.meter < y.meter;
            return x.title.compare(y.title) < 0;
        case 3: return byThenTitle(x.format, y.format);
        default:
            if (const int order = x.title.compare(y.title); order != 0) return order < 0;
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
    if (songIndexIsValid(cache, library)) {
        return cache.songDifficulties[static_cast<size_t>(cache.songOfChart[index])];
    }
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

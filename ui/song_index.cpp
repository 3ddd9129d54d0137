/*
 * Groups charts into songs, orders them and finds them by text or id, all from one packed copy of
 * their fields. Charts are named by their position in library order. The build keeps a fixed order
 * because later tables read earlier ones: the byte sets need the finished search text, the song
 * lists need the sort orders and song numbers. The queries only read the finished index, and the
 * views and spans they return point into it, so they last no longer than it does.
 */
#include "ui/song_index.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <numeric>
#include <tuple>
#include <unordered_map>

#include "content/chart_display_name.h"
#include "core/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrove {

namespace {

// Work between two looks at the stop request.
constexpr size_t kStopCheckCharts = 4096;

// The parent folder as std::filesystem::path gives it; a plain "a/b/c" path is
// cut at its last '/' without building a path.
std::string parentFolder(std::string_view path) {
    // Paths with no slash, with their last slash at the very start or end, or with a doubled one
    // go to std::filesystem, because a plain cut would differ: a//b cut at its last slash leaves
    // a/, where the path's parent is a.
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == path.size() || path[slash - 1] == '/') {
        return std::filesystem::path(path).parent_path().native();
    }
    return std::string(path.substr(0, slash));
}

// Only the ASCII letters A to Z change, so the length stays the same and other UTF-8 bytes pass
// through.
void appendLower(std::string& out, std::string_view text) {
    const size_t at = out.size();
    out.resize(at + text.size());
    std::transform(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(at),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
}

// Each chart's place among the distinct values of one text, in byte order:
// comparing places orders charts as comparing the texts would.
std::vector<int32_t> textRanks(const std::vector<std::string_view>& texts) {
    std::unordered_map<std::string_view, int32_t> places;
    places.reserve(texts.size());
    std::vector<int32_t*> placeOf(texts.size());
    // Pointers to the map's values survive its growth, so the places filled in after the sort are
    // read back without another lookup. For the texts b, a, b the ranks come out as 1, 0, 1.
    for (size_t i = 0; i < texts.size(); ++i) placeOf[i] = &places.try_emplace(texts[i], 0).first->second;
    std::vector<std::pair<std::string_view, int32_t*>> distinct;
    distinct.reserve(places.size());
    for (auto& entry : places) distinct.emplace_back(entry.first, &entry.second);
    std::sort(distinct.begin(), distinct.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t k = 0; k < distinct.size(); ++k) *distinct[k].second = static_cast<int32_t>(k);
    std::vector<int32_t> ranks(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) ranks[i] = *placeOf[i];
    return ranks;
}

// Every chart in each sort mode's order, ties in library order, sorted on
// integer ranks so that no text is compared more than once.
void buildSortOrders(SongIndex& index, const SongIndexRows& rows, const std::vector<std::string_view>& shownTitles) {
    const size_t n = rows.count();
    std::vector<std::string_view> artists(n);
    std::vector<std::string_view> formats(n);
    for (size_t i = 0; i < n; ++i) {
        artists[i] = rows.field(i, SongIndexRows::Artist);
        formats[i] = rows.field(i, SongIndexRows::Format);
    }
    const std::vector<int32_t> title = textRanks(shownTitles);
    const std::vector<int32_t> artist = textRanks(artists);
    const std::vector<int32_t> format = textRanks(formats);
    const std::vector<int32_t>& meter = rows.meters;
    auto order = [&](const std::vector<int32_t>& first, const std::vector<int32_t>& second) {
        std::vector<int32_t> list(n);
        std::iota(list.begin(), list.end(), 0);
        std::sort(list.begin(), list.end(), [&](int32_t a, int32_t b) {
            const size_t x = static_cast<size_t>(a);
            const size_t y = static_cast<size_t>(b);
            if (first[x] != first[y]) return first[x] < first[y];
            if (second[x] != second[y]) return second[x] < second[y];
            // Comparing chart numbers last leaves no two charts equal; std::sort by itself keeps
            // no order among equals.
            return a < b;
        });
        return list;
    };
    index.chartsBySortMode[0] = order(title, meter);
    index.chartsBySortMode[1] = order(artist, title);
    index.chartsBySortMode[2] = order(meter, title);
    index.chartsBySortMode[3] = order(format, title);
    for (size_t mode = 0; mode < index.chartsBySortMode.size(); ++mode) {
        // The inverse of the order: for the list 2, 0, 1 the places are 1, 2, 0.
        std::vector<int32_t>& place = index.sortPlace[mode];
        place.resize(n);
        const std::vector<int32_t>& list = index.chartsBySortMode[mode];
        for (size_t k = 0; k < n; ++k) place[static_cast<size_t>(list[k])] = static_cast<int32_t>(k);
    }
}

void buildByteSets(SongIndex& index) {
    const size_t n = index.chartCount();
    const size_t words = (n + 63) / 64;
    for (size_t i = 0; i < n; ++i) {
        // The chart's bytes are gathered first, so a shared set is touched once per distinct byte,
        // not once per character. Byte 97 is bit 33 of part 1.
        uint64_t present[4] = {0, 0, 0, 0};
        const size_t end = index.searchStarts[i + 1] - 1;  // the chart's zero byte is not its text
        for (size_t k = index.searchStarts[i]; k < end; ++k) {
            const unsigned char byte = static_cast<unsigned char>(index.searchText[k]);
            present[byte / 64] |= uint64_t{1} << (byte % 64);
        }
        for (size_t part = 0; part < 4; ++part) {
            for (uint64_t bits = present[part]; bits != 0; bits &= bits - 1) {
                std::vector<uint64_t>& set = index.chartsWithByte[part * 64 + static_cast<size_t>(__builtin_ctzll(bits))];
                // A set gets its words on first use; one that stays empty makes a one-byte search
                // find nothing.
                if (set.empty()) set.assign(words, 0);
                set[i / 64] |= uint64_t{1} << (i % 64);
            }
        }
    }
}

// Calls `take(at)` for places in text[begin, end) where `needle` (not empty)
// starts, in order; `take` returns where to go on looking (`end` stops).
template <typename Take>
void forEachMatch(const char* text, size_t begin, size_t end, std::string_view needle, Take take) {
    const size_t length = needle.size();
    // Without this test the subtraction below would wrap around when the needle is longer than the
    // range.
    if (end < begin + length) return;
    const size_t lastStart = end - length;
    size_t pos = begin;
    size_t from = begin;  // places before this one are passed over
#if defined(__SSE2__)
    // Compare the needle's first and last byte at 16 places at once and check
    // the middle only where both agree.
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i last = _mm_set1_epi8(needle.back());
    // Up to this bound the second load ends no later than lastStart + length - 1, the last byte of
    // the range, so neither load reads past it.
    while (pos + 15 <= lastStart) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + pos));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + pos + length - 1));
        for (unsigned mask = static_cast<unsigned>(
                 _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
             mask != 0; mask &= mask - 1) {
            const size_t at = pos + static_cast<size_t>(__builtin_ctz(mask));
            // A match already taken in this block may have moved the search on, past places still
            // set in the mask.
            if (at < from) continue;
            // The first and last byte are known to agree, so one or two bytes need no more; the
            // test also keeps length - 2 from wrapping at length 1.
            if (length <= 2 || std::memcmp(text + at + 1, needle.data() + 1, length - 2) == 0) from = take(at);
        }
        pos = std::max(pos + 16, from);
    }
#endif
    // Takes the places left after the block loop, or the whole range without SSE2. Stopping at
    // lastStart keeps the full comparison inside the range.
    while (true) {
        pos = std::max(pos, from);
        if (pos > lastStart) return;
        const void* found = std::memchr(text + pos, needle.front(), lastStart - pos + 1);
        if (!found) return;
        const size_t at = static_cast<size_t>(static_cast<const char*>(found) - text);
        if (std::memcmp(text + at, needle.data(), length) == 0) from = take(at);
        pos = at + 1;
    }
}

// The whole buffer in one pass; once a chart matched, the rest of its text
// is passed over. A needle without a zero byte cannot run from one chart's
// text into the next.
void scanAllCharts(const SongIndex& index, std::string_view needle, std::vector<int32_t>& out) {
    const size_t* starts = index.searchStarts.data();
    // Matches come in ascending order, so this only moves forward. With starts 0, 20, 45 a match
    // at 30 belongs to chart 1 and the search goes on at 45, so no chart is listed twice.
    size_t chart = 0;
    forEachMatch(index.searchText.data(), 0, starts[index.chartCount()], needle, [&](size_t at) {
        while (starts[chart + 1] <= at) ++chart;
        out.push_back(static_cast<int32_t>(chart));
        return starts[chart + 1];
    });
}

bool chartHolds(const SongIndex& index, size_t chart, std::string_view needle) {
    const size_t end = index.searchStarts[chart + 1] - 1;
    bool found = false;
    forEachMatch(index.searchText.data(), index.searchStarts[chart], end, needle, [&](size_t) {
        found = true;
        return end;
    });
    return found;
}

}  // namespace

std::string_view SongIndexRows::field(size_t chart, Field which) const {
    // A field starts where the slot before it stopped, even when that belongs to the previous
    // chart. With six fields, chart 1's title is slot 7, between ends[6] and ends[7].
    const size_t slot = chart * FieldCount + which;
    const size_t begin = slot == 0 ? 0 : ends[slot - 1];
    return std::string_view(text).substr(begin, ends[slot] - begin);
}

void appendSongIndexRow(SongIndexRows& rows, const SongRecord& chart) {
    // The order here has to be that of the Field enum, since field() finds a text by its position
    // alone.
    for (const std::string_view field : {std::string_view(chart.id), std::string_view(chart.title),
                                         std::string_view(chart.artist), std::string_view(chart.difficulty),
                                         std::string_view(chart.format), std::string_view(chart.source.native())}) {
        rows.text += field;
        rows.ends.push_back(rows.text.size());
    }
    rows.meters.push_back(chart.meter);
}

// The folder keeps equal songs in different folders apart, while files of one folder can join one
// song. A source of Packs/One/x.sm adds packs/one to the key.
std::string songKeyOf(std::string_view title, std::string_view artist, std::string_view format,
                      std::string_view sourcePath) {
    std::string key;
    key.reserve(title.size() + artist.size() + format.size() + sourcePath.size() + 3);
    appendLower(key, title);
    key += '|';
    appendLower(key, artist);
    key += '|';
    appendLower(key, format);
    key += '|';
    appendLower(key, parentFolder(sourcePath));
    return key;
}

// Takes the rows by value because the build reads views into their text up to the end; whatever
// the index keeps is copied out of them.
std::shared_ptr<const SongIndex> buildSongIndex(SongIndexRows rows, std::stop_token stop) {
    auto index = std::make_shared<SongIndex>();
    const SongIndexRows& r = rows;
    const size_t n = r.count();
    auto stopped = [&](size_t i) { return i % kStopCheckCharts == 0 && stop.stop_requested(); };

    // Titles as the player reads them: what the list shows, sorts and finds.
    std::deque<std::string> fileNameTitles;
    // These views point into the rows or into the deque, which does not move its strings when it
    // grows at the end; a vector could, and leave the views dangling.
    std::vector<std::string_view> shownTitles(n);
    for (size_t i = 0; i < n; ++i) {
        const std::string_view title = r.field(i, SongIndexRows::Title);
        if (!trimView(title).empty()) {
            shownTitles[i] = title;
        } else {
            shownTitles[i] = fileNameTitles.emplace_back(
                shownChartTitle(title, std::filesystem::path(r.field(i, SongIndexRows::Source))));
        }
    }

    std::unordered_map<std::string, int32_t> songNumbers;
    songNumbers.reserve(n);
    index->songOfChart.resize(n);
    for (size_t i = 0; i < n; ++i) {
        if (stopped(i)) return nullptr;
        // The map's size is read before the insertion, so new keys are numbered 0, 1, 2 in order
        // of first appearance. The key takes the stored title, not the shown one, so blank titles
        // do not split a song by file name.
        const auto found = songNumbers.try_emplace(
            songKeyOf(r.field(i, SongIndexRows::Title), r.field(i, SongIndexRows::Artist),
                      r.field(i, SongIndexRows::Format), r.field(i, SongIndexRows::Source)),
            static_cast<int32_t>(songNumbers.size()));
        index->songOfChart[i] = found.first->second;
    }
    // Sorted by song, meter, difficulty text and library order, the first chart
    // of each difficulty text and meter within a song (the one that wins) heads
    // its run, and the kept charts stand in display order.
    std::vector<int32_t> charts(n);
    std::iota(charts.begin(), charts.end(), 0);
    auto key = [&](int32_t c) {
        const size_t i = static_cast<size_t>(c);
        return std::tuple(index->songOfChart[i], r.meters[i], r.field(i, SongIndexRows::Difficulty));
    };
    std::sort(charts.begin(), charts.end(), [&](int32_t a, int32_t b) {
        const auto x = key(a);
        const auto y = key(b);
        return x != y ? x < y : a < b;
    });
    std::vector<int32_t>& kept = index->difficultyCharts;
    kept.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        // If charts 4 and 9 of a song both have meter 12 and the text Hard, 4 is kept and 9
        // dropped. A dropped chart still has its search text and sort places.
        if (k == 0 || key(charts[k]) != key(charts[k - 1])) kept.push_back(charts[k]);
    }
    const size_t songs = songNumbers.size();
    // Counts go in one slot late so that the running sum turns them into starts: songs with 2 and
    // 3 kept charts give 0, 2, 3 and then 0, 2, 5.
    index->difficultyStarts.assign(songs + 1, 0);
    for (const int32_t chart : kept) {
        ++index->difficultyStarts[static_cast<size_t>(index->songOfChart[static_cast<size_t>(chart)]) + 1];
    }
    for (size_t s = 0; s < songs; ++s) index->difficultyStarts[s + 1] += index->difficultyStarts[s];
    if (stop.stop_requested()) return nullptr;

    index->searchStarts.reserve(n + 1);
    index->searchStarts.push_back(0);
    for (size_t i = 0; i < n; ++i) {
        if (stopped(i)) return nullptr;
        // The shown title is indexed, so a chart with a blank title is found by the displayed one.
        // The spaces let a needle run from one field into the next.
        appendLower(index->searchText, shownTitles[i]);
        index->searchText += ' ';
        appendLower(index->searchText, r.field(i, SongIndexRows::Artist));
        index->searchText += ' ';
        appendLower(index->searchText, r.field(i, SongIndexRows::Difficulty));
        index->searchText += ' ';
        appendLower(index->searchText, r.field(i, SongIndexRows::Format));
        index->searchText += '\0';
        index->searchStarts.push_back(index->searchText.size());
    }
    buildByteSets(*index);
    if (stop.stop_requested()) return nullptr;

    buildSortOrders(*index, rows, shownTitles);
    std::vector<int32_t> firstOfSong(songs, -1);
    // Going backwards lets the lowest chart number of each song be written last and stay.
    for (size_t i = n; i-- > 0;) firstOfSong[static_cast<size_t>(index->songOfChart[i])] = static_cast<int32_t>(i);
    for (size_t mode = 0; mode < index->allSongs.size(); ++mode) {
        std::vector<int32_t>& list = index->allSongs[mode];
        list.reserve(songs);
        for (const int32_t chart : index->chartsBySortMode[mode]) {
            // A song stands where its first chart in library order stands: with charts 3 (meter
            // 10) and 5 (meter 2) it is listed under meter 10.
            if (firstOfSong[static_cast<size_t>(index->songOfChart[static_cast<size_t>(chart)])] == chart) {
                list.push_back(chart);
            }
        }
    }
    if (stop.stop_requested()) return nullptr;

    index->idEnds.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        index->idText += r.field(i, SongIndexRows::Id);
        index->idEnds.push_back(index->idText.size());
    }
    std::vector<int32_t>& byId = index->chartsById;
    byId.resize(n);
    std::iota(byId.begin(), byId.end(), 0);
    auto idOf = [&](int32_t c) { return index->id(static_cast<size_t>(c)); };
    std::sort(byId.begin(), byId.end(), [&](int32_t a, int32_t b) {
        const std::string_view x = idOf(a);
        const std::string_view y = idOf(b);
        return x != y ? x < y : a < b;
    });
    index->idShared.assign(n, 0);
    // Equal ids are neighbours after the sort, so marking both sides of each equal pair covers
    // groups of any size.
    for (size_t k = 1; k < n; ++k) {
        if (idOf(byId[k]) != idOf(byId[k - 1])) continue;
        index->idShared[static_cast<size_t>(byId[k])] = 1;
        index->idShared[static_cast<size_t>(byId[k - 1])] = 1;
    }
    // Filled in ascending chart order, which the binary search in sharedIdSource relies on.
    for (size_t i = 0; i < n; ++i) {
        if (index->idShared[i]) {
            index->sharedIdSources.emplace_back(static_cast<int32_t>(i), r.field(i, SongIndexRows::Source));
        }
    }
    return index;
}

std::string_view SongIndex::sharedIdSource(int32_t chart) const {
    // The search gives the first entry at or after the chart, so a chart with an id of its own
    // needs the equality test to get an empty view.
    const auto found = std::lower_bound(sharedIdSources.begin(), sharedIdSources.end(), chart,
                                        [](const auto& entry, int32_t c) { return entry.first < c; });
    return found != sharedIdSources.end() && found->first == chart ? std::string_view(found->second)
                                                                   : std::string_view();
}

std::span<const int32_t> chartsWithId(const SongIndex& index, std::string_view id) {
    auto idOf = [&](int32_t c) { return index.id(static_cast<size_t>(c)); };
    // Relies on chartsById being sorted by id, then library order. An unknown id gives an empty
    // span.
    const auto first = std::lower_bound(index.chartsById.begin(), index.chartsById.end(), id,
                                        [&](int32_t c, std::string_view key) { return idOf(c) < key; });
    auto last = first;
    while (last != index.chartsById.end() && idOf(*last) == id) ++last;
    return {first, last};
}

void findSongIndexCharts(const SongIndex& index, std::string_view needle, const std::vector<int32_t>* within,
                         std::vector<int32_t>& out) {
    // Clears before reading `within`, so the two must be different vectors.
    out.clear();
    const size_t n = index.chartCount();
    if (needle.empty()) {
        if (within) {
            out = *within;
        } else {
            out.resize(n);
            std::iota(out.begin(), out.end(), 0);
        }
        return;
    }
    if (needle.find('\0') != std::string_view::npos) {
        // The one needle that could run across the zero byte between texts.
        const std::string_view text = index.searchText;
        // The closing zero is left out, so such a needle matches only a text with a zero byte
        // inside it.
        auto holds = [&](size_t c) {
            return text.substr(index.searchStarts[c], index.searchStarts[c + 1] - 1 - index.searchStarts[c])
                       .find(needle) != std::string_view::npos;
        };
        if (within) {
            for (const int32_t c : *within) {
                if (holds(static_cast<size_t>(c))) out.push_back(c);
            }
        } else {
            for (size_t c = 0; c < n; ++c) {
                if (holds(c)) out.push_back(static_cast<int32_t>(c));
            }
        }
        return;
    }
    if (within) {
        // Keeps the order of `within`, so the result ascends only if that list does.
        for (const int32_t c : *within) {
            if (chartHolds(index, static_cast<size_t>(c), needle)) out.push_back(c);
        }
        return;
    }
    if (needle.size() == 1) {
        // Read straight from the bit sets, lowest bit first: bit 5 of word 1 is chart 69.
        const std::vector<uint64_t>& set = index.chartsWithByte[static_cast<unsigned char>(needle.front())];
        for (size_t word = 0; word < set.size(); ++word) {
            for (uint64_t bits = set[word]; bits != 0; bits &= bits - 1) {
                out.push_back(static_cast<int32_t>(word * 64 + static_cast<size_t>(__builtin_ctzll(bits))));
            }
        }
        return;
    }
    scanAllCharts(index, needle, out);
}

}  // namespace kestrove

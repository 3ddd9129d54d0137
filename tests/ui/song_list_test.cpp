#include "ui/song_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/text.h"

namespace kestrove {
namespace {

SongRecord chart(std::string id, std::string title, std::string artist, std::string difficulty, int32_t meter,
                 std::string folder = "/songs/a", std::string format = "StepMania") {
    SongRecord row;
    row.id = std::move(id);
    row.title = std::move(title);
    row.artist = std::move(artist);
    row.difficulty = std::move(difficulty);
    row.meter = meter;
    row.format = std::move(format);
    row.source = std::filesystem::path(folder) / "song.sm";
    return row;
}

ChartLibrary libraryOf(std::vector<SongRecord> rows) {
    ChartLibrary library;
    library.entries = std::move(rows);
    ++library.generation;
    return library;
}

// The ids of the listed representatives, joined by spaces.
std::string listedIds(const ChartLibrary& library, const std::vector<int32_t>& list) {
    std::string out;
    for (const int32_t i : list) {
        if (!out.empty()) out += ' ';
        out += library.entries[static_cast<size_t>(i)].id;
    }
    return out;
}

std::string listFor(const ChartLibrary& library, std::string_view query, int32_t sortMode = 0) {
    SongSelectCache cache;
    return listedIds(library, filteredSongList(library, cache, query, sortMode));
}

TEST(SongList, ChartsGroupIntoSongsByTitleArtistFormatAndFolder) {
    const ChartLibrary library = libraryOf({
        chart("a1", "Alpha", "Band", "Easy", 2),
        chart("a2", "ALPHA", "band", "Hard", 9),                          // same song: case is ignored
        chart("b1", "Alpha", "Band", "Easy", 2, "/songs/b"),              // another folder
        chart("c1", "Alpha", "Band", "Easy", 2, "/songs/a", "osu!mania"),  // same folder, other format
        chart("d1", "Beta", "Band", "Easy", 1, "/songs/A"),              // folders compare lower-cased
        chart("d2", "Beta", "Band", "Hard", 7, "/songs/a"),
    });
    EXPECT_EQ(listFor(library, ""), "a1 b1 c1 d1");
    EXPECT_EQ(songKey(library.entries[0]), "alpha|band|stepmania|/songs/a");
    SongRecord noSource = chart("x", "T", "A", "D", 1);
    noSource.source.clear();
    EXPECT_EQ(songKey(noSource), "t|a|stepmania|");
}

TEST(SongList, SearchMatchesAnyPartOfTitleArtistDifficultyAndFormat) {
    const ChartLibrary library = libraryOf({
        chart("s1", "Sunrise", "Kai", "Easy", 3, "/s"),
        chart("s2", "Sunrise", "Kai", "Challenge", 12, "/s"),
        chart("m1", "Moon", "Lumen", "Hard", 8, "/m", "osu!mania"),
        chart("r1", "Rain", "Kai", "Beginner", 1, "/r"),
    });
    struct Case {
        const char* query;
        const char* listed;
    };
    const Case cases[] = {
        {"", "m1 r1 s1"},
        {" ", "m1 r1 s1"},  // the separating spaces are part of every search text
        {"KAI", "r1 s1"},
        {"kai", "r1 s1"},
        {"moon lumen", "m1"},  // a query may span two fields
        {"osu!", "m1"},
        {"challenge", "s2"},  // a later chart of the song stands for it when only it matches
        {"sunrise kai easy stepmania", "s1"},
        {"nothing like it", ""},
        {"sunrise kai easy stepmania and more", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(listFor(library, c.query), c.listed) << "query \"" << c.query << "\"";
}

TEST(SongList, SortModesOrderByTheirFieldThenTitleAndKeepLibraryOrderOnTies) {
    const ChartLibrary library = libraryOf({
        chart("t1", "apple", "Zed", "Easy", 5, "/1", "osu!mania"),
        chart("t2", "Zebra", "abe", "Easy", 9, "/2", "StepMania"),
        chart("t3", "Mango", "Abe", "Easy", 5, "/3", "Etterna"),
        chart("t4", "Mango", "Abe", "Easy", 2, "/4", "Etterna"),
        chart("t5", "Mango", "Abe", "Easy", 2, "/5", "Etterna"),
    });
    struct Case {
        int32_t mode;
        const char* name;
        const char* listed;
    };
    const Case cases[] = {
        {0, "Title", "t4 t5 t3 t2 t1"},   // capitals first; equal titles by meter, then library order
        {1, "Artist", "t3 t4 t5 t1 t2"},  // "Abe" < "Zed" < "abe"; equal artists by title
        {2, "Meter", "t4 t5 t3 t1 t2"},   // equal meters by title ("Mango" < "apple")
        {3, "Format", "t3 t4 t5 t2 t1"},  // "Etterna" < "StepMania" < "osu!mania"
        {7, "Title", "t4 t5 t3 t2 t1"},
        {-1, "Title", "t4 t5 t3 t2 t1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(listFor(library, "", c.mode), c.listed) << "mode " << c.mode;
        EXPECT_EQ(songSortName(c.mode), c.name);
    }
}

TEST(SongList, SortModeStepsWrapAround) {
    EXPECT_EQ(stepSongSortMode(0, 1), 1);
    EXPECT_EQ(stepSongSortMode(3, 1), 0);
    EXPECT_EQ(stepSongSortMode(0, -1), 3);
    EXPECT_EQ(stepSongSortMode(2, -1), 1);
    EXPECT_EQ(stepSongSortMode(9, 1), 1);  // an unknown mode counts as Title
}

TEST(SongList, DifficultiesAreOnePerTextAndMeterOrderedByMeterThenText) {
    const ChartLibrary library = libraryOf({
        chart("h", "Song", "A", "Hard", 9),
        chart("e", "Song", "A", "Easy", 3),
        chart("e2", "Song", "A", "Easy", 3),  // repeats Easy 3: the first in library order stays
        chart("x", "Song", "A", "Easy", 9),   // same meter as Hard: "Easy" < "Hard"
        chart("ex", "Song", "A", "Easyish", 3),  // a text that extends another sorts after it
        chart("o", "Other", "A", "Easy", 1),
    });
    SongSelectCache cache;
    const auto& list = filteredSongList(library, cache, "", 0);
    ASSERT_EQ(listedIds(library, list), "o h");
    const std::vector<int32_t> expected = {1, 4, 3, 0};
    for (const int32_t member : {0, 1, 2, 3, 4}) EXPECT_EQ(songCharts(library, member, cache), expected);
    EXPECT_EQ(songCharts(library, 5, cache), std::vector<int32_t>{5});
    EXPECT_TRUE(songCharts(library, 6, cache).empty());
    EXPECT_TRUE(songCharts(library, -1, cache).empty());

    // Row 1 is the song; the difficulty cursor is clamped into its four charts.
    struct Case {
        int32_t difficulty;
        int32_t chart;
    };
    for (const Case c : {Case{-3, 1}, Case{0, 1}, Case{2, 3}, Case{3, 0}, Case{99, 0}}) {
        EXPECT_EQ(selectedChartIndex(library, list, 1, c.difficulty, cache), c.chart) << c.difficulty;
    }
    EXPECT_EQ(selectedChartIndex(library, list, 2, 0, cache), -1);
    EXPECT_EQ(selectedChartIndex(library, list, -1, 0, cache), -1);

    // The representative's place, and the dropped repeat takes the place of the chart it repeats.
    EXPECT_EQ(difficultyPositionOf(library, 0, cache), 3);
    EXPECT_EQ(difficultyPositionOf(library, 2, cache), 0);
    EXPECT_EQ(difficultyPositionOf(library, 99, cache), 0);
}

TEST(SongList, EmptyLibraryListsNothingAndSelectsNothing) {
    const ChartLibrary library;
    SongSelectCache cache;
    const auto& list = filteredSongList(library, cache, "", 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(selectedChartIndex(library, list, 0, 0, cache), -1);
    EXPECT_EQ(difficultyPositionOf(library, 0, cache), 0);
}

TEST(SongList, ChartsSharingAnIdKeepTheirOwnSongs) {
    // The same chart file copied into two folders has one fingerprint but is two songs;
    // a lookup by id would hand one folder's difficulties to the other.
    const ChartLibrary library = libraryOf({
        chart("same", "Copy", "A", "Easy", 2, "/one"),
        chart("hard1", "Copy", "A", "Hard", 8, "/one"),
        chart("same", "Copy", "A", "Easy", 2, "/two"),
    });
    SongSelectCache cache;
    const auto& list = filteredSongList(library, cache, "", 0);
    ASSERT_EQ(list, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(songCharts(library, 0, cache), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(songCharts(library, 2, cache), (std::vector<int32_t>{2}));
    EXPECT_EQ(selectedChartIndex(library, list, 1, 1, cache), 2);
    EXPECT_EQ(difficultyPositionOf(library, 2, cache), 0);
}

TEST(SongList, WithoutAValidIndexDifficultiesAreWorkedOutFromTheRows) {
    ChartLibrary library = libraryOf({
        chart("h", "Song", "A", "Hard", 9),
        chart("e", "song", "a", "Easy", 3),
        chart("e2", "Song", "A", "Easy", 3),
        chart("o", "Song", "A", "Easy", 3, "/other"),
    });
    SongSelectCache cached;
    filteredSongList(library, cached, "", 0);
    const SongSelectCache stale;  // never built
    EXPECT_EQ(songCharts(library, 0, stale), songCharts(library, 0, cached));
    EXPECT_EQ(songCharts(library, 3, stale), songCharts(library, 3, cached));
    // The fallback keeps the asked-for chart in its own list; the index keeps the first.
    EXPECT_EQ(songCharts(library, 2, stale), (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(songCharts(library, 2, cached), (std::vector<int32_t>{1, 0}));

    EXPECT_TRUE(isSameSong(library.entries[0], library.entries[1]));
    EXPECT_FALSE(isSameSong(library.entries[0], library.entries[3]));
    SongRecord otherFormat = library.entries[0];
    otherFormat.format = "osu!mania";
    EXPECT_TRUE(isSameSong(library.entries[0], otherFormat));  // unlike the song key

    // A library change makes the index stale: lookups fall back instead of using old positions.
    std::swap(library.entries[0], library.entries[3]);
    ++library.generation;
    EXPECT_FALSE(songIndexIsValid(cached, library));
    EXPECT_EQ(songCharts(library, 3, cached), (std::vector<int32_t>{1, 3}));
}

TEST(SongList, ListIsRebuiltWhenTheLibraryQueryOrSortChangesAndOnlyThen) {
    ChartLibrary library = libraryOf({
        chart("a", "Alpha", "A", "Easy", 1, "/a"),
        chart("b", "Beta", "B", "Easy", 1, "/b"),
    });
    SongSelectCache cache;
    const std::vector<int32_t>* first = &filteredSongList(library, cache, "", 0);
    const int32_t* data = first->data();
    EXPECT_EQ(listedIds(library, *first), "a b");
    // Nothing changed: the very same list comes back.
    EXPECT_EQ(filteredSongList(library, cache, "", 0).data(), data);

    // A re-import replaces a row in place: the count stays, the generation moves.
    library.entries[1].title = "Aardvark";
    ++library.generation;
    EXPECT_EQ(listedIds(library, filteredSongList(library, cache, "", 0)), "b a");
    EXPECT_EQ(listedIds(library, filteredSongList(library, cache, "aard", 0)), "b");

    // A forced rebuild through the dirty flags.
    EXPECT_EQ(listedIds(library, filteredSongList(library, cache, "", 0)), "b a");
    library.entries[0].title = "Aaa";  // changed behind the library's back
    cache.groupsDirty = true;
    cache.listDirty = true;
    EXPECT_EQ(listedIds(library, filteredSongList(library, cache, "", 0)), "a b");
    EXPECT_EQ(cache.query, "");
    EXPECT_EQ(cache.chartCount, 2u);
}

// The list as the plain rule gives it: a set of seen song keys and a stable sort.
std::vector<int32_t> referenceList(const std::vector<SongRecord>& charts, const std::string& query, int32_t mode) {
    const std::string q = toLower(query);
    std::set<std::string> seen;
    std::vector<int32_t> list;
    for (size_t i = 0; i < charts.size(); ++i) {
        const SongRecord& c = charts[i];
        const std::string text = toLower(c.title + " " + c.artist + " " + c.difficulty + " " + c.format);
        if (!q.empty() && text.find(q) == std::string::npos) continue;
        if (seen.insert(songKey(c)).second) list.push_back(static_cast<int32_t>(i));
    }
    std::stable_sort(list.begin(), list.end(),
                     [&](int32_t a, int32_t b) { return songListLess(charts, mode, a, b); });
    return list;
}

TEST(SongList, FiftyThousandChartsFilterPerKeystrokeWithoutRebuildingTheIndex) {
    std::mt19937 random(20261226);
    const char* words[] = {"Neon", "rush", "Velvet", "echo", "Storm", "drift", "Halo", "pulse", "Orbit", "zero"};
    const char* difficulties[] = {"Beginner", "Easy", "Medium", "Hard", "Challenge"};
    const char* formats[] = {"StepMania", "osu!mania", "Kestrove"};
    std::vector<SongRecord> rows;
    rows.reserve(50000);
    for (int song = 0; rows.size() < 50000; ++song) {
        const std::string title = std::string(words[random() % 10]) + " " + words[random() % 10] + " " +
                                  std::to_string(song % 977);
        const std::string artist = std::string(words[random() % 10]) + " " + std::to_string(song % 131);
        const std::string folder = "/songs/pack" + std::to_string(song % 40) + "/" + std::to_string(song);
        const std::string format = formats[random() % 3];
        const int charts = 1 + static_cast<int>(random() % 5);
        for (int d = 0; d < charts && rows.size() < 50000; ++d) {
            rows.push_back(chart(std::to_string(rows.size()), title, artist, difficulties[random() % 5],
                                 static_cast<int32_t>(1 + random() % 30), folder, format));
        }
    }
    const ChartLibrary library = libraryOf(rows);
    SongSelectCache cache;
    EXPECT_EQ(filteredSongList(library, cache, "", 0), referenceList(library.entries, "", 0));
    const uint64_t indexBuilt = cache.indexGeneration;
    const std::vector<int32_t>& titleOrder = cache.chartsBySortMode[0];
    const int32_t* titleOrderData = titleOrder.data();

    std::string typed;
    for (const char c : std::string("VeLv 1")) {
        typed += c;
        EXPECT_EQ(filteredSongList(library, cache, typed, 0), referenceList(library.entries, typed, 0)) << typed;
    }
    // Typing scanned the index: neither it nor the presorted order was built again.
    EXPECT_EQ(cache.indexGeneration, indexBuilt);
    EXPECT_EQ(cache.chartsBySortMode[0].data(), titleOrderData);

    for (int32_t mode = 1; mode < kSongSortModeCount; ++mode) {
        EXPECT_EQ(filteredSongList(library, cache, "echo", mode), referenceList(library.entries, "echo", mode));
    }
}

}  // namespace
}  // namespace kestrove

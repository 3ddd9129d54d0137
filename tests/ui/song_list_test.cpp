#include "ui/song_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "content/chart_display_name.h"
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
    // The folder part is the source's parent folder exactly as a path gives it.
    for (const char* source : {"/Songs/Pack/a.sm", "Songs/a.sm", "a.sm", "/a.sm", "/", "/Songs/Pack/", "/x//y.sm",
                               "/x/./y.sm", "/x/y/..", "//z.sm"}) {
        SongRecord row = chart("x", "T", "A", "D", 1);
        row.source = source;
        EXPECT_EQ(songKey(row), "t|a|stepmania|" + toLower(std::filesystem::path(source).parent_path().string()))
            << source;
    }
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

// The list as the plain rule gives it: every chart's search text made on the
// spot, a set of seen song keys and a stable sort.
std::vector<int32_t> referenceList(const std::vector<SongRecord>& charts, const std::string& query, int32_t mode) {
    const std::string q = toLower(query);
    std::set<std::string> seen;
    std::vector<int32_t> list;
    for (size_t i = 0; i < charts.size(); ++i) {
        const SongRecord& c = charts[i];
        const std::string text = toLower(shownChartTitle(c) + " " + c.artist + " " + c.difficulty + " " + c.format);
        if (!q.empty() && text.find(q) == std::string::npos) continue;
        if (seen.insert(songKey(c)).second) list.push_back(static_cast<int32_t>(i));
    }
    std::stable_sort(list.begin(), list.end(),
                     [&](int32_t a, int32_t b) { return songListLess(charts, mode, a, b); });
    return list;
}

std::vector<std::string> idsOf(const ChartLibrary& library, const std::vector<int32_t>& list) {
    std::vector<std::string> ids;
    for (const int32_t i : list) ids.push_back(library.entries.at(static_cast<size_t>(i)).id);
    return ids;
}

// A library of songs with one to five charts each, from a fixed seed: mixed
// case, UTF-8 and blank titles, shared ids, titles repeated across folders
// and formats.
std::vector<SongRecord> generatedCharts(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    const char* words[] = {"Neon", "rush", "Velvet", "echo", "Storm", "drift", "Halo", "pulse", "Orbit", "zero",
                           "Caf\xc3\xa9", "\xe6\x9d\xb1\xe4\xba\xac", "\xc3\x89t\xc3\xa9", "MIX"};
    const char* difficulties[] = {"Beginner", "Easy", "Medium", "Hard", "Challenge", "Edit"};
    const char* formats[] = {"StepMania", "osu!mania", "Kestrove"};
    std::vector<SongRecord> rows;
    rows.reserve(count);
    for (int song = 0; rows.size() < count; ++song) {
        std::string title = std::string(words[random() % 14]) + " " + words[random() % 14] + " " +
                            std::to_string(song % 977);
        if (random() % 40 == 0) title = random() % 2 ? "" : "  ";  // shown as the file name
        const std::string artist = random() % 30 == 0 ? "" : std::string(words[random() % 14]) + " " +
                                                                 std::to_string(song % 131);
        const std::string folder = "/songs/pack" + std::to_string(song % 40) + "/" + std::to_string(song % 3001);
        const std::string format = formats[random() % 3];
        const int charts = 1 + static_cast<int>(random() % 5);
        for (int d = 0; d < charts && rows.size() < count; ++d) {
            SongRecord row = chart(std::to_string(rows.size()), title, artist, difficulties[random() % 6],
                                   static_cast<int32_t>(1 + random() % 30), folder, format);
            row.source = std::filesystem::path(folder) / ("chart" + std::to_string(d % 2) + ".sm");
            if (random() % 50 == 0 && !rows.empty()) row.id = rows[random() % rows.size()].id;
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

TEST(SongList, TheIndexedListEqualsThePlainRuleForEveryQueryAndSort) {
    const ChartLibrary library = libraryOf(generatedCharts(12000, 20261226));
    SongSelectCache cache;
    // Typing, deleting and typing again, so kept results are narrowed and found again.
    std::vector<std::string> queries = {"", " ", "ECHO", "echo", "halo 1", "drift e", "caf\xc3\xa9", "\xe6\x9d\xb1",
                                        "\xc3\x89T", "osu!mania", "  ", "nothing like it", "chart0", "chart1 "};
    std::string typed;
    for (const char c : std::string("VeLv 1")) queries.push_back(typed += c);
    while (!typed.empty()) {
        typed.pop_back();
        queries.push_back(typed);
    }
    for (const char c : std::string("pulse h")) queries.push_back(typed += c);
    filteredSongList(library, cache, "", 0);
    finishSongIndexRebuild(cache, library);
    ASSERT_TRUE(songIndexIsValid(cache, library));
    for (const std::string& query : queries) {
        EXPECT_EQ(filteredSongList(library, cache, query, 0), referenceList(library.entries, query, 0))
            << "query \"" << query << "\"";
    }
    for (const int32_t mode : {1, 2, 3, 9}) {
        for (const std::string query : {"", "ECHO", "halo 1", "\xe6\x9d\xb1"}) {
            EXPECT_EQ(filteredSongList(library, cache, query, mode), referenceList(library.entries, query, mode))
                << "query \"" << query << "\" mode " << mode;
        }
    }
}

TEST(SongList, BlankTitlesSortAndSearchAsTheFileNameTheRowShows) {
    const ChartLibrary library = libraryOf({
        chart("b", "Beta", "A", "Easy", 1, "/b"),
        chart("blank", "", "A", "Easy", 1, "/e"),  // shows as "song", its file name
        chart("sp", " ", "A", "Easy", 1, "/s"),
        chart("z", "Zulu", "A", "Easy", 1, "/z"),
    });
    EXPECT_EQ(listFor(library, ""), "b z blank sp");  // "Beta" < "Zulu" < "song" = "song", library order
    EXPECT_EQ(listFor(library, "SONG"), "blank sp");
    EXPECT_EQ(listFor(library, "", 1), "b z blank sp");  // equal artists: by the shown title
    EXPECT_EQ(library.entries[1].title, "");
}

// A library whose index is built on a worker however small it is.
struct BackgroundLibrary {
    ChartLibrary library;
    SongSelectCache cache;
    BackgroundLibrary(std::vector<SongRecord> rows) {
        library = libraryOf(std::move(rows));
        cache.inlineCharts = 0;
    }
    const std::vector<int32_t>& list(std::string_view query = "", int32_t mode = 0) {
        return filteredSongList(library, cache, query, mode);
    }
    // A chart arrives and the rows are sorted again, as an import does.
    void add(SongRecord row) {
        library.entries.push_back(std::move(row));
        library.sortEntries();
    }
};

// Four songs, and as many fillers as asked: with more than kSongIndexCopyRows
// rows, the first list requests of a rebuild only copy rows, so its worker
// has not started and cannot have finished.
std::vector<SongRecord> fourSongs(int fillers = 0) {
    std::vector<SongRecord> rows = {
        chart("m1", "Moon", "Lumen", "Easy", 2, "/m"), chart("m2", "Moon", "Lumen", "Hard", 9, "/m"),
        chart("r1", "Rain", "Kai", "Easy", 1, "/r"),   chart("s1", "Sunrise", "Kai", "Hard", 7, "/s"),
        chart("t1", "Tide", "Ola", "Easy", 3, "/t"),
    };
    for (int i = 0; i < fillers; ++i) {
        rows.push_back(chart("f" + std::to_string(i), "Filler " + std::to_string(i), "Zed", "Easy", 1,
                             "/f/" + std::to_string(i)));
    }
    return rows;
}

TEST(SongList, TheFirstBackgroundBuildListsNothingUntilItIsIn) {
    BackgroundLibrary b(fourSongs());
    const std::vector<int32_t>& first = b.list();
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(b.cache.rebuild.has_value());
    EXPECT_EQ(selectedChartIndex(b.library, first, 0, 0, b.cache), -1);
    finishSongIndexRebuild(b.cache, b.library);
    EXPECT_FALSE(b.cache.rebuild.has_value());
    EXPECT_EQ(listedIds(b.library, b.list()), "m1 r1 s1 t1");
}

TEST(SongList, WhileARebuildRunsThePreviousListStaysWithEveryChartWhereItNowStands) {
    BackgroundLibrary b(fourSongs(5000));
    b.list();
    finishSongIndexRebuild(b.cache, b.library);
    const std::vector<std::string> before = idsOf(b.library, b.list());
    ASSERT_EQ(before.size(), 5004u);

    // "Aurora" sorts first, so every earlier row moves down one place.
    b.add(chart("a1", "Aurora", "Kai", "Easy", 4, "/a"));
    const std::vector<int32_t> previous = b.list();
    ASSERT_TRUE(b.cache.rebuild.has_value());
    EXPECT_FALSE(b.cache.rebuild->job);
    EXPECT_EQ(idsOf(b.library, previous), before);
    const int32_t moonRow = static_cast<int32_t>(std::find(before.begin(), before.end(), "m1") - before.begin());
    const int32_t moon = previous[static_cast<size_t>(moonRow)];
    EXPECT_EQ(idsOf(b.library, songCharts(b.library, moon, b.cache)), (std::vector<std::string>{"m1", "m2"}));
    EXPECT_EQ(b.library.entries[static_cast<size_t>(selectedChartIndex(b.library, previous, moonRow, 1, b.cache))].id,
              "m2");
    EXPECT_EQ(difficultyPositionOf(b.library, moon, b.cache), 0);
    // The newcomer has no song in the previous index: it stands alone.
    const int32_t aurora = static_cast<int32_t>(b.library.indexOfId("a1"));
    EXPECT_EQ(songCharts(b.library, aurora, b.cache), std::vector<int32_t>{aurora});

    // Queries typed meanwhile search the previous charts, placed as they are now.
    EXPECT_EQ(listedIds(b.library, b.list("KAI")), "r1 s1");
    EXPECT_EQ(listedIds(b.library, b.list("kai", 2)), "r1 s1");  // this request set the worker going
    EXPECT_TRUE(b.cache.rebuild.has_value());

    finishSongIndexRebuild(b.cache, b.library);
    EXPECT_EQ(listedIds(b.library, b.list("kai", 2)), "r1 a1 s1");
    EXPECT_EQ(b.list(), referenceList(b.library.entries, "", 0));
}

TEST(SongList, ChartsSharingAnIdAreFoundAgainByTheirFile) {
    std::vector<SongRecord> rows = fourSongs(5000);
    rows.push_back(chart("same", "Copy", "A", "Easy", 2, "/one"));
    rows.push_back(chart("hard1", "Copy", "A", "Hard", 8, "/one"));
    rows.push_back(chart("same", "Copy", "A", "Easy", 2, "/two"));
    BackgroundLibrary b(std::move(rows));
    b.library.sortEntries();
    b.list();
    finishSongIndexRebuild(b.cache, b.library);
    const std::vector<std::string> before = idsOf(b.library, b.list("copy"));
    ASSERT_EQ(before, (std::vector<std::string>{"same", "same"}));

    // The twins also trade places, so only their files tell them apart.
    b.add(chart("a1", "Aurora", "Kai", "Easy", 4, "/a"));
    std::vector<SongRecord>& entries = b.library.entries;
    const auto one = std::find_if(entries.begin(), entries.end(),
                                  [](const SongRecord& r) { return r.id == "same" && r.source.parent_path() == "/one"; });
    const auto two = std::find_if(entries.begin(), entries.end(),
                                  [](const SongRecord& r) { return r.id == "same" && r.source.parent_path() == "/two"; });
    std::iter_swap(one, two);
    ++b.library.generation;
    const std::vector<int32_t> copies = b.list("copy");
    ASSERT_TRUE(b.cache.rebuild.has_value());
    ASSERT_EQ(copies.size(), 2u);
    std::set<std::string> folders;
    for (const int32_t row : copies) {
        const SongRecord& copy = b.library.entries[static_cast<size_t>(row)];
        folders.insert(copy.source.parent_path().string());
        const std::vector<std::string> own = idsOf(b.library, songCharts(b.library, row, b.cache));
        EXPECT_EQ(own, copy.source.parent_path() == "/one" ? (std::vector<std::string>{"same", "hard1"})
                                                          : (std::vector<std::string>{"same"}));
    }
    EXPECT_EQ(folders, (std::set<std::string>{"/one", "/two"}));
}

// Once the library keeps its id index, a change of the rows is followed
// through the index's slots rather than by comparing every id again; the
// charts must land on exactly the rows a comparison of every id gives,
// through new rows, rows replaced in place and sorts a share at a time.
TEST(SongList, FollowingRowsByTheirIdSlotsPlacesEveryChartWhereComparingIdsDoes) {
    std::vector<SongRecord> rows = generatedCharts(3000, 11);
    for (size_t i = 0; i < rows.size(); ++i) rows[i].id = "c" + std::to_string(i);
    ChartLibrary library = libraryOf(std::move(rows));
    library.sortEntries();
    library.indexOfId("");
    SongSelectCache slots;
    SongSelectCache compared;
    for (SongSelectCache* cache : {&slots, &compared}) {
        cache->inlineCharts = 0;
        filteredSongList(library, *cache, "", 0);
        finishSongIndexRebuild(*cache, library);
    }
    ASSERT_NE(slots.places.slotNumbering, 0u);

    std::mt19937 random(7);
    int32_t added = 0;
    int32_t updated = 0;
    int serial = 0;
    std::optional<LibrarySortPlan> plan;
    for (int step = 0; step < 60; ++step) {
        const unsigned op = random() % 4;
        if (op == 0 || plan) {
            if (!plan) plan = library.planSort();
            const LibrarySortStep moved = library.applySortStep(*plan, 1 + random() % 700);
            if (moved != LibrarySortStep::Moved) plan.reset();
        } else if (op == 1) {
            SongRecord row = library.entries[random() % library.entries.size()];
            row.title = "Retitled " + std::to_string(serial++);
            library.addOrUpdateRow(std::move(row), added, updated);
        } else {
            for (int i = 0; i < 1 + static_cast<int>(random() % 40); ++i) {
                library.addOrUpdateRow(chart("new" + std::to_string(serial++), "Aurora " + std::to_string(random() % 9),
                                             "Kai", "Easy", 4, "/new"),
                                       added, updated);
            }
        }
        compared.places.slotNumbering = 0;
        filteredSongList(library, slots, "", 0);
        filteredSongList(library, compared, "", 0);
        ASSERT_EQ(slots.index->chartCount(), compared.index->chartCount()) << "step " << step;
        ASSERT_NE(slots.places.slotNumbering, 0u) << "step " << step;
        ASSERT_EQ(slots.places.rowOfChart, compared.places.rowOfChart) << "step " << step;
        ASSERT_EQ(slots.places.chartOfRow, compared.places.chartOfRow) << "step " << step;
    }
    EXPECT_GT(updated, 0);
}

TEST(SongList, ALibraryChangeDuringARebuildStartsAFreshOne) {
    BackgroundLibrary b(generatedCharts(6000, 7));
    b.list();
    finishSongIndexRebuild(b.cache, b.library);
    b.add(chart("x1", "Xylo", "Kai", "Easy", 4, "/x"));
    b.list();
    ASSERT_TRUE(b.cache.rebuild.has_value());
    while (!b.cache.rebuild->job) b.list();  // every row copied, the worker at it
    // A second change: the running build is told to stop and a new one starts.
    b.add(chart("y1", "Yarrow", "Kai", "Easy", 4, "/y"));
    const std::vector<int32_t> meanwhile = b.list();
    EXPECT_EQ(b.cache.rebuild->generation, b.library.generation);
    EXPECT_FALSE(b.cache.rebuild->job);
    EXPECT_EQ(b.cache.stopping.size(), 1u);  // left to end on its own; its index is never taken
    std::set<std::string> previousIds;
    for (const std::string& id : idsOf(b.library, meanwhile)) previousIds.insert(id);
    EXPECT_EQ(previousIds.count("x1") + previousIds.count("y1"), 0u);

    finishSongIndexRebuild(b.cache, b.library);
    EXPECT_TRUE(songIndexIsValid(b.cache, b.library));
    for (const int32_t mode : {0, 1}) {
        EXPECT_EQ(b.list("kai", mode), referenceList(b.library.entries, "kai", mode)) << mode;
    }
    // A cache dropped with a rebuild still running stops it and does not hang.
    b.add(chart("z1", "Zest", "Kai", "Easy", 4, "/z"));
    while (!b.cache.rebuild->job) b.list();
}

TEST(SongList, ALargeLibraryNeverScansEveryRowForDifficulties) {
    BackgroundLibrary b(fourSongs());
    b.list();
    finishSongIndexRebuild(b.cache, b.library);
    // Changed behind the cache and asked before any list request: no index fits.
    b.add(chart("a1", "Aurora", "Kai", "Easy", 4, "/a"));
    const int32_t moon = static_cast<int32_t>(b.library.indexOfId("m1"));
    EXPECT_EQ(songCharts(b.library, moon, b.cache), std::vector<int32_t>{moon});
    b.cache.inlineCharts = kSongIndexInlineCharts;  // a small library scans its rows instead
    EXPECT_EQ(idsOf(b.library, songCharts(b.library, moon, b.cache)), (std::vector<std::string>{"m1", "m2"}));
}

}  // namespace
}  // namespace kestrove

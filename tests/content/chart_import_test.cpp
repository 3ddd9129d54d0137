/*
 * Runs importPath and the loading calls of ChartLibrary on small song folders written into a
 * temporary directory, and once on the corpus. A typical test opens a library on its own data
 * folder, imports a path, and compares the three counts of the ImportResult, its message and the
 * rows in entries. Later tests go the other way and read charts back from the files that rows
 * name. Opening comes before importing, because the import saves into the folder given to open.
 * TooDeepFolder changes the working directory of the whole process for a while, so code using
 * relative paths must not run beside it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "content/chart_files.h"
#include "content/chart_fingerprint.h"
#include "content/chart_library.h"
#include "content/library_fixtures.h"
#include "core/atomic_file.h"
#include "engine/chart_snapshot.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;

// The expected counts in the order new, updated, skipped, so that a case can write them as {4, 1,
// 2}.
struct Counts {
    int32_t added;
    int32_t updated;
    int32_t skipped;
};

// Uses EXPECT rather than ASSERT so that one wrong count does not hide the other two. The import's
// own message is printed with each, as it often tells why a file was left out.
void expectCounts(const ImportResult& result, Counts expected, const char* what = "") {
    EXPECT_EQ(result.newCount, expected.added) << what << " " << result.message;
    EXPECT_EQ(result.updatedCount, expected.updated) << what << " " << result.message;
    EXPECT_EQ(result.skippedCount, expected.skipped) << what << " " << result.message;
}

TEST(ChartImport, WalksEveryDepthSkipsUnplayableFilesAndNeverFollowsFolderLinks) {
    TempDir dir;
    ChartLibrary library;
    library.open(dir.path / "data");
    const fs::path songs = dir.path / "songs";
    // One file with three charts gives three rows. The 7-key map below has a chart extension but
    // is refused by the reader, so it counts as skipped.
    writeTestFile(songs / "three" / "song.sm", smSong("Three", {"Easy", "Medium", "Hard"}));
    writeTestFile(songs / "three" / "seven.osu", osuMap("Seven", "7K", 7));
    writeTestFile(songs / "a" / "b" / "c" / "deep.OSU", osuMap("Deep", "Normal"));
    writeTestFile(songs / "a" / "readme.txt", "not a chart");
    writeTestFile(songs / "a" / "cover.png", "\x89PNG");
    writeTestFile(songs / "empty.ssc", "");
    // A link back up would loop forever if it were entered; a link to a chart
    // file counts as the file.
    fs::create_directory_symlink(songs, songs / "a" / "b" / "loop");
    fs::create_symlink(songs / "a" / "b" / "c" / "deep.OSU", songs / "linked.osu");

    const ImportResult first = library.importPath(songs);
    // New are the three charts of song.sm and the one of deep.OSU. That last chart is met twice,
    // through the file and through the link, and whichever comes second is the update. Skipped are
    // seven.osu and empty.ssc. The text and picture files are not counted at all during a folder
    // walk.
    expectCounts(first, {4, 1, 2});  // the linked file re-imports the same chart
    EXPECT_EQ(first.message, "Imported 4 new, updated 1, skipped 2.");
    ASSERT_EQ(library.entries.size(), 4u);
    // The import leaves the rows sorted by title and then by meter, so Deep stands before the
    // three charts of Three.
    EXPECT_EQ(library.entries[0].title, "Deep");
    EXPECT_EQ(library.entries[1].title, "Three");
    EXPECT_EQ(library.entries[1].meter, 1);
    EXPECT_EQ(library.entries[3].difficulty, "Hard");

    // Importing again changes no row count: every chart is an update.
    const ImportResult second = library.importPath(songs);
    // Five chart reads succeed again, four charts plus the link, and each finds its row already
    // there.
    expectCounts(second, {0, 5, 2});
    EXPECT_EQ(library.entries.size(), 4u);

    // The saved index holds what was imported.
    ChartLibrary reopened;
    // No test code called save, so these rows can only come from the save inside importPath.
    reopened.open(dir.path / "data");
    EXPECT_EQ(reopened.entries.size(), 4u);
}

TEST(ChartImport, SingleFilesAndMissingPaths) {
    TempDir dir;
    const fs::path text = writeTestFile(dir.path / "notes.txt", "hello");
    const fs::path chart = writeTestFile(dir.path / "One.SM", smSong("One", {"Hard"}));
    const fs::path broken = writeTestFile(dir.path / "broken.osu", "garbage");
    // The walk meets a folder inside the folder, which must not count as a skipped file.
    fs::create_directories(dir.path / "nothing" / "here");
    struct Case {
        const char* what;
        fs::path path;
        Counts counts;
        const char* message;
    };
    // A file named directly counts as skipped when it is not a chart, unlike the same kind of file
    // met in a folder walk. A missing path also counts as one skipped, but with a message of its
    // own.
    const Case cases[] = {
        {"chart file in capitals", chart, {1, 0, 0}, "Imported 1 new, updated 0, skipped 0."},
        {"other file", text, {0, 0, 1}, "Imported 0 new, updated 0, skipped 1."},
        {"unreadable chart", broken, {0, 0, 1}, "Imported 0 new, updated 0, skipped 1."},
        {"folder without charts", dir.path / "nothing", {0, 0, 0}, "Imported 0 new, updated 0, skipped 0."},
        {"missing path", dir.path / "missing.sm", {0, 0, 1}, "Path was not a chart file or folder."},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh library and data folder, so no rows or saved files carry over
        // from the case before.
        ChartLibrary library;
        const fs::path data = dir.path / (std::string("data-") + c.what);
        library.open(data);
        const ImportResult result = library.importPath(c.path);
        expectCounts(result, c.counts, c.what);
        EXPECT_EQ(result.message, c.message) << c.what;
        EXPECT_TRUE(fs::exists(data / "maps.tsv")) << c.what;  // saved in every case
    }
}

TEST(ChartImport, ReportsALibraryThatCouldNotBeSaved) {
    TempDir dir;
    // A regular file at the data path keeps the folder from being created, so the import succeeds
    // in memory and only its save fails.
    const fs::path notAFolder = writeTestFile(dir.path / "data", "a file where the folder should be");
    ChartLibrary library;
    library.open(notAFolder);
    const ImportResult result = library.importPath(writeTestFile(dir.path / "a.sm", smSong("A", {"Hard"})));
    expectCounts(result, {1, 0, 0});
    // Only the start is compared, because the reason after the colon comes from the failed save.
    EXPECT_TRUE(result.message.starts_with("Imported 1 new, updated 0, skipped 0. The library could not be saved: "))
        << result.message;
    EXPECT_EQ(library.entries.size(), 1u);  // kept in memory for the next save
}

// A folder whose full path is longer than the system allows cannot be opened,
// not even by root; it stands in for any folder the walk cannot read.
struct TooDeepFolder {
    fs::path top;
    // 22 levels of 200 letters and a slash make 4422 bytes, more than the 4096 of PATH_MAX on
    // Linux, while one name stays below the usual limit of 255 bytes.
    static constexpr int kLevels = 22;
    std::string segment = std::string(200, 'd');

    // Builds the tree by stepping into each level and making the next one by its short relative
    // name, since the full path of the lower levels would be refused. The old working directory is
    // put back at the end.
    explicit TooDeepFolder(const fs::path& parent) : top(parent) {
        fs::create_directories(top);
        const fs::path before = fs::current_path();
        // A constructor cannot use ASSERT macros, because they return from the function, so
        // failures are only recorded here.
        EXPECT_EQ(chdir(top.c_str()), 0);
        for (int i = 0; i < kLevels; ++i) {
            EXPECT_EQ(mkdir(segment.c_str(), 0755), 0);
            EXPECT_EQ(chdir(segment.c_str()), 0);
        }
        // The relative name puts this map in the deepest folder. It is a good map, so it would
        // raise the count of new charts if the walk ever got there.
        writeTestFile("hidden.osu", osuMap("Hidden", "Normal"));
        fs::current_path(before);
    }
    // Takes the tree down from the bottom, again by relative names. It leaves top itself, now
    // empty. In the test the TempDir is declared first and so is destroyed after this, when the
    // deep levels are gone.
    ~TooDeepFolder() {
        const fs::path before = fs::current_path();
        if (chdir(top.c_str()) != 0) return;
        // depth counts the levels really entered, so a tree that was only partly built is cleaned
        // up as far as it goes.
        int depth = 0;
        while (depth < kLevels && chdir(segment.c_str()) == 0) ++depth;
        unlink("hidden.osu");
        // rmdir takes only empty folders, so each turn steps up first and then removes the level
        // it just left.
        for (; depth > 0; --depth) {
            if (chdir("..") != 0) break;
            rmdir(segment.c_str());
        }
        fs::current_path(before);
    }
};

TEST(ChartImport, WalkGoesOnPastFoldersItCannotReadAndNamesThem) {
    TempDir dir;
    const fs::path songs = dir.path / "songs";
    writeTestFile(songs / "a" / "first.osu", osuMap("First", "Normal"));
    writeTestFile(songs / "z" / "last.osu", osuMap("Last", "Normal"));
    const TooDeepFolder deep(songs / "m");
    // Works out which folder the message should name. Each level adds 201 bytes: if the path to m
    // has 40, twenty levels give 4060, which still fits, and the next gives 4261. PATH_MAX
    // includes the closing null byte, so a path of exactly that length is already too long.
    fs::path firstUnreadable = songs / "m";
    for (int i = 0; i < TooDeepFolder::kLevels; ++i) {
        firstUnreadable /= deep.segment;
        if (firstUnreadable.string().size() >= PATH_MAX) break;
    }

    ChartLibrary library;
    library.open(dir.path / "data");
    const ImportResult result = library.importPath(songs);
    // The one skipped item is the unreadable folder itself, and hidden.osu below it is never seen.
    expectCounts(result, {2, 0, 1});
    EXPECT_EQ(result.message,
              "Imported 2 new, updated 0, skipped 1. Could not read 1 folder: " + firstUnreadable.string() + ".");
    ASSERT_EQ(result.unreadableFolders.size(), 1u);

    // Root can read a folder whatever its permission bits say, so this part would prove nothing
    // there.
    if (geteuid() != 0) {
        // Without root, a folder without read permission is the usual case.
        const fs::path locked = songs / "locked";
        writeTestFile(locked / "inside.osu", osuMap("Inside", "Normal"));
        fs::permissions(locked, fs::perms::none);
        const ImportResult again = library.importPath(songs);
        // The permissions come back before the checks, so that the temporary directory can be
        // removed even when one of them fails.
        fs::permissions(locked, fs::perms::owner_all);
        // The too-deep folder is met again beside the locked one. The two updates are first.osu
        // and last.osu, as inside.osu cannot be reached.
        EXPECT_EQ(again.unreadableFolders.size(), 2u) << again.message;
        EXPECT_EQ(again.updatedCount, 2);
    }
}

TEST(ChartFiles, ExtensionPicksTheReader) {
    TempDir dir;
    const fs::path osu = writeTestFile(dir.path / "m.osu", osuMap("M", "Hard"));
    std::vector<Chart> charts = loadChartsFromFile(osu);
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0].format, "osu!mania");

    // A snapshot keeps its chart but takes this file's path and the transfer format.
    Chart chart = charts[0];
    // The snapshot text is written with this foreign path in it, so the check below shows that
    // loading replaces it.
    chart.sourcePath = "/sender/m.osu";
    const fs::path snapshot = writeTestFile(dir.path / "sub" / ".." / "copy.KVC", writeChartSnapshot(chart));
    charts = loadChartsFromFile(snapshot);
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0].format, "Kestrove Transfer");
    // The ".." in the path given to the loader is folded away in sourcePath.
    EXPECT_EQ(charts[0].sourcePath, dir.path / "copy.KVC");
    EXPECT_EQ(chartFingerprint(charts[0]), chartFingerprint(chart));

    struct Case {
        fs::path path;
        const char* error;
    };
    const Case cases[] = {
        {writeTestFile(dir.path / "bad.kvc", "not a snapshot"), "Chart snapshot header missing."},
        {dir.path / "missing.kvc", "Could not open transferred chart snapshot."},
        {writeTestFile(dir.path / "empty.sm", ""), "Chart file is empty or could not be read."},
        {writeTestFile(dir.path / "seven.osu", osuMap("S", "7K", 7)),
         "Only 4K osu!mania maps are supported right now."},
        {writeTestFile(dir.path / "song.mp3", "x"), "untouched"},
    };
    for (const Case& c : cases) {
        // A preset text tells a loader that leaves the error alone from one that clears it. The
        // .mp3 case expects it unchanged.
        std::string error = "untouched";
        EXPECT_TRUE(loadChartsFromFile(c.path, &error).empty()) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
    EXPECT_TRUE(isChartFile("a/B.Ssc"));
    // A name that is only a dot and letters has no extension to std::filesystem, so ".sm" is a
    // hidden file rather than a chart.
    EXPECT_FALSE(isChartFile("a/.sm"));
    EXPECT_FALSE(isChartFile("a/sm"));
}

TEST(ChartLibrary, LoadChartForEntryPlaysOnlyTheRowsChart) {
    TempDir dir;
    ChartLibrary library;
    library.open(dir.path / "data");
    const fs::path song = writeTestFile(dir.path / "song.sm", smSong("Song", {"Easy", "Medium", "Hard"}));
    library.importPath(song);
    ASSERT_EQ(library.entries.size(), 3u);
    // A copy of the row, which the cases below change one field at a time. Sorting by meter put
    // Hard last.
    const SongRecord hard = library.entries[2];
    ASSERT_EQ(hard.difficulty, "Hard");

    std::string error;
    auto chart = library.loadChartForEntry(hard, &error);
    ASSERT_TRUE(chart) << error;
    EXPECT_EQ(chartFingerprint(*chart), hard.id);

    // A stale index does not matter while the id is found in the file.
    SongRecord moved = hard;
    moved.chartIndex = 0;
    chart = library.loadChartForEntry(moved, &error);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->difficulty, "Hard");

    // The chart was edited: its row's position in the file is the fallback.
    SongRecord edited = hard;
    edited.id = "0";
    chart = library.loadChartForEntry(edited, &error);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->chartIndex, hard.chartIndex);

    // Neither the id nor the position exists: no other chart plays under the row.
    edited.chartIndex = 9;
    // Cleared first, so that a text found afterwards must come from this call.
    error.clear();
    EXPECT_FALSE(library.loadChartForEntry(edited, &error));
    EXPECT_FALSE(error.empty());

    SongRecord gone = hard;
    gone.source = dir.path / "gone.sm";
    EXPECT_FALSE(library.loadChartForEntry(gone, &error));
    EXPECT_EQ(error, "No .sm or .ssc chart file found.");

    // An existing file that is no chart file fails without a message, unlike the missing file
    // above.
    SongRecord other = hard;
    other.source = writeTestFile(dir.path / "song.txt", "x");
    error.clear();
    EXPECT_FALSE(library.loadChartForEntry(other, &error));
    EXPECT_EQ(error, "");
}

TEST(ChartLibrary, LoadSongChartsGathersTheSongsFilesInItsFolder) {
    TempDir dir;
    ChartLibrary library;
    library.open(dir.path / "data");
    writeTestFile(dir.path / "map" / "easy.osu", osuMap("Tune", "Easy", 4, 1000));
    writeTestFile(dir.path / "map" / "hard.osu", osuMap("Tune", "Hard", 4, 2000));
    writeTestFile(dir.path / "map" / "other.osu", osuMap("Other Tune", "Hard", 4, 3000));
    writeTestFile(dir.path / "elsewhere" / "insane.osu", osuMap("Tune", "Insane", 4, 4000));
    library.importPath(dir.path);
    ASSERT_EQ(library.entries.size(), 4u);
    for (const SongRecord& entry : library.entries) {
        // Leaves the two rows whose charts should be found together. The row for Insane has the
        // same title but lies in another folder, and other.osu shares the folder but not the
        // title.
        if (entry.title != "Tune" || entry.difficulty == "Insane") continue;
        std::string error;
        const std::vector<Chart> charts = library.loadSongCharts(entry, &error);
        ASSERT_EQ(charts.size(), 2u) << entry.difficulty;
        EXPECT_EQ(charts[0].difficulty, entry.difficulty);  // its own file first
    }
}

// Workers read the files in any order, yet the rows land as one thread walking
// the folders would add them: equal sort keys keep the walk's order, and a
// chart found in several files keeps the source of the last one met.
TEST(ChartImport, ImportOnEveryCoreLeavesTheLibraryAsOneThreadWalkingWould) {
    TempDir dir;
    const fs::path songs = dir.path / "songs";
    for (int pack = 0; pack < 6; ++pack) {
        // The last argument of the tie maps runs from 1000 to 1539 and never repeats, because song
        // stays below 100. That makes 240 different charts with equal sort keys, while copy.osu is
        // the same text in each folder.
        for (int song = 0; song < 40; ++song) {
            const fs::path folder = songs / ("pack" + std::to_string(pack)) / ("song" + std::to_string(song));
            // One title and difficulty everywhere: only the walk order tells the rows apart.
            writeTestFile(folder / "tie.osu", osuMap("Same", "Hard", 4, 1000 + pack * 100 + song));
            writeTestFile(folder / "copy.osu", osuMap("Copy", "Normal"));
            if (song % 7 == 0) writeTestFile(folder / "deeper" / "more.sm", smSong("Deep", {"Easy", "Hard"}));
            if (song % 11 == 0) writeTestFile(folder / "broken.sm", "#TITLE:Nothing;\n");
        }
    }
    ChartLibrary parallel;
    parallel.open(dir.path / "parallel");
    const ImportResult result = parallel.importPath(songs);

    ChartLibrary reference;
    reference.open(dir.path / "reference");
    ImportResult expected;
    // The reference imports one file after another in the order of this walk, and then sorts once.
    // Ties keep the order in which they were added, so any reordering by the workers shows up
    // below.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(songs)) {
        if (entry.is_regular_file() && isChartFile(entry.path())) reference.importChartFile(entry.path(), expected);
    }
    reference.sortEntries();

    expectCounts(result, {expected.newCount, expected.updatedCount, expected.skippedCount});
    ASSERT_EQ(parallel.entries.size(), reference.entries.size());
    for (size_t i = 0; i < reference.entries.size(); ++i) {
        EXPECT_EQ(parallel.entries[i].id, reference.entries[i].id) << i;
        EXPECT_EQ(parallel.entries[i].source, reference.entries[i].source) << i;
    }
    // importPath has already saved the parallel library, but the reference was filled file by file
    // and is saved here. Comparing the two files also covers the fields not checked above.
    ASSERT_TRUE(reference.save());
    EXPECT_EQ(*readWholeFile(parallel.mapsPath), *readWholeFile(reference.mapsPath));
}

// Real song folders: every row found loads back as the very chart it names.
TEST(ChartImport, CorpusRowsLoadBackAsTheirOwnCharts) {
    TempDir dir;
    ChartLibrary library;
    library.open(dir.path / "data");
    const ImportResult result = library.importPath(fs::path(KESTROVE_CORPUS_DIR) / "reamber");
    EXPECT_GT(result.newCount, 8) << result.message;
    EXPECT_GE(result.skippedCount, 3) << result.message;  // the 7-key maps at least
    EXPECT_TRUE(result.unreadableFolders.empty());
    // The library began empty, so the number of rows must equal the number of new charts, however
    // many updates there were.
    ASSERT_EQ(library.entries.size(), static_cast<size_t>(result.newCount));
    for (const SongRecord& entry : library.entries) {
        std::string error;
        const auto chart = library.loadChartForEntry(entry, &error);
        ASSERT_TRUE(chart) << entry.source << ": " << error;
        EXPECT_EQ(chartFingerprint(*chart), entry.id) << entry.source;
        // An absolute source can still be opened when the program later starts in another
        // directory.
        EXPECT_TRUE(entry.source.is_absolute());
    }
}

}  // namespace
}  // namespace kestrove

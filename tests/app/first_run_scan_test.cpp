/*
 * Runs library scans over temporary song folders and checks that the background scan ends with the
 * same message and charts as the direct one. Worker threads read chart files ahead into a bounded
 * window, while the library itself changes only inside pollLibraryScan. The tests therefore start
 * a job, poll it until it gives a result, and then look at the library, often reopening it from
 * disk to see what was saved. A result is handed out once, after which the same job can start
 * again. Stopping a job, or letting it go out of scope, ends its workers without a result.
 */
#include "app/first_run_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "content/data_folder.h"
#include "content/library_fixtures.h"
#include "test_support/temp_dir.h"
#include "test_support/wait_for.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;

// Polls as a frame loop would until the scan reports.
ImportResult pollToEnd(LibraryScanJob& job, ChartLibrary& library) {
    std::optional<ImportResult> result;
    EXPECT_TRUE(waitFor([&] {
        // The result has to be kept as soon as it appears, because a later poll would return
        // nothing.
        result = pollLibraryScan(job, library);
        return result.has_value();
    }));
    // If the wait runs out, the failure is already recorded, and an empty result lets the caller
    // go on without reading an empty optional.
    return result.value_or(ImportResult{});
}

struct FirstRunScan : ::testing::Test {
    TempDir dir;
    // Songs lie apart from the libraries' own data folders, so a scan never walks over files that
    // a library saves.
    fs::path songs(const std::string& name) { return dir.path / "songs" / name; }

    // `count` song files of two charts each in one folder.
    fs::path bigFolder(int count) {
        const fs::path folder = songs("big");
        for (int i = 0; i < count; ++i) {
            writeTestFile(folder / ("song" + std::to_string(i)) / "song.sm",
                          smSong("Song " + std::to_string(i), {"Easy", "Hard"}));
        }
        return folder;
    }
};

TEST_F(FirstRunScan, BackgroundScanGivesWhatTheDirectScanGives) {
    writeTestFile(songs("sm") / "a" / "a.sm", smSong("Alpha", {"Easy", "Hard"}));
    writeTestFile(songs("sm") / "b" / "b.sm", smSong("Beta", {"Medium"}));
    writeTestFile(songs("sm") / "broken" / "broken.sm", "#TITLE:Nothing here;\n");
    writeTestFile(songs("sm") / "notes.txt", "not a chart");
    writeTestFile(songs("osu") / "map.osu", osuMap("Gamma", "Hard"));
    writeTestFile(songs("osu") / "seven.osu", osuMap("Seven", "7K", 7));
    const std::vector<fs::path> folders = {songs("sm"), songs("osu"), songs("missing")};

    // Both libraries already hold one of the charts, which the scan updates.
    ChartLibrary direct;
    direct.open(dir.path / "direct");
    direct.importPath(songs("sm") / "b" / "b.sm");
    ChartLibrary background;
    background.open(dir.path / "background");
    background.importPath(songs("sm") / "b" / "b.sm");

    const ImportResult expected = scanLibraryFolders(direct, folders);
    LibraryScanJob job;
    ASSERT_TRUE(startLibraryScan(job, folders));
    // The refused call must leave the running job as it was; the message below still speaks of
    // three libraries.
    EXPECT_FALSE(startLibraryScan(job, {songs("osu")}));  // one scan at a time
    const ImportResult got = pollToEnd(job, background);

    EXPECT_EQ(got.message, expected.message);
    // The new charts are Alpha's two and one of the two osu! maps, and the updated one is Beta,
    // imported beforehand. The missing folder still counts as one of the three libraries.
    EXPECT_EQ(got.message, "Scanned 3 libraries: 3 new, 1 updated, 3 skipped.");
    EXPECT_EQ(got.newCount, 3);
    EXPECT_EQ(got.updatedCount, 1);
    ASSERT_EQ(background.entries.size(), direct.entries.size());
    // The ids must match position by position, so the order in which the workers happen to finish
    // must not show in the library.
    for (size_t i = 0; i < direct.entries.size(); ++i) EXPECT_EQ(background.entries[i].id, direct.entries[i].id) << i;
    // The library was saved: a fresh open reads every row.
    ChartLibrary reopened;
    reopened.open(dir.path / "background");
    EXPECT_EQ(reopened.entries.size(), direct.entries.size());

    // Progress can still be read after the result was handed out; the charts found are the 3 new
    // and the 1 updated.
    const LibraryScanProgress done = libraryScanProgress(job);
    EXPECT_FALSE(done.running);
    EXPECT_EQ(done.foldersDone, 3);
    EXPECT_EQ(done.folderCount, 3);
    EXPECT_EQ(done.chartsFound, 4);
    EXPECT_EQ(pollLibraryScan(job, background), std::nullopt);  // reported once

    // A second scan may start once the first has reported.
    ASSERT_TRUE(startLibraryScan(job, {songs("osu")}));
    // The folder was scanned before, so its accepted map now counts as updated and nothing is new.
    EXPECT_EQ(pollToEnd(job, background).message, "Scanned 1 libraries: 0 new, 1 updated, 1 skipped.");
}

TEST_F(FirstRunScan, NoFoldersReportsAtTheFirstPollAndSavesNothing) {
    ChartLibrary library;
    library.open(dir.path / "data");
    LibraryScanJob job;
    // An empty list is a valid job. It counts as running until a poll collects its result, and a
    // single poll is enough because there is nothing to read.
    ASSERT_TRUE(startLibraryScan(job, {}));
    EXPECT_TRUE(libraryScanProgress(job).running);
    const std::optional<ImportResult> result = pollLibraryScan(job, library);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->message, "No Etterna, StepMania, or osu! song folders were found.");
    EXPECT_FALSE(fs::exists(dir.path / "data" / "maps.tsv"));
}

TEST_F(FirstRunScan, WorkersReadAheadOnlyAWindowAndTheLibraryChangesOnlyWhenPolled) {
    // The 88 files above the window ensure that the workers run out of room. At two charts a file,
    // the 1200 charts expected below come from 600 files.
    const fs::path folder = bigFolder(static_cast<int>(kChartReadWindow) + 88);
    ChartLibrary library;
    library.open(dir.path / "data");
    LibraryScanJob job;
    ASSERT_TRUE(startLibraryScan(job, {folder}));
    // Nobody polls: the workers fill the window and wait there.
    ASSERT_TRUE(waitFor([&] { return chartReadsWaiting(job.reads) == kChartReadWindow; }));
    const LibraryScanProgress midway = libraryScanProgress(job);
    EXPECT_TRUE(midway.running);
    // The only folder cannot be done while some of its files are still unread.
    EXPECT_EQ(midway.foldersDone, 0);
    // A full window of files has been read by now, yet nothing enters the library before the first
    // poll.
    EXPECT_TRUE(library.entries.empty());

    const ImportResult result = pollToEnd(job, library);
    EXPECT_EQ(result.message, "Scanned 1 libraries: 1200 new, 0 updated, 0 skipped.");
    EXPECT_EQ(library.entries.size(), 1200u);
}

// `charts` dance-single charts of one note each, in one file.
std::string manyChartSong(const std::string& title, int charts) {
    std::string text = "#TITLE:" + title + ";\n#BPMS:0=120;\n";
    for (int i = 0; i < charts; ++i) {
        // The number in each block rises with `i`, which sets the charts of one file apart: the
        // first gets 1 and the fiftieth 50.
        text += "#NOTES:\n dance-single:\n :\n Edit:\n " + std::to_string(i + 1) + ":\n 0,0,0,0,0:\n";
        text += i % 2 ? "1000\n;\n" : "0001\n;\n";
    }
    return text;
}

TEST_F(FirstRunScan, PollsAddAtMostTheirRowBudgetAndTheSaveTakesChangesMadeMeanwhile) {
    const fs::path folder = songs("many");
    // With 50 charts in each file, the extra 20 files put the total about 1000 rows above the
    // budget, so one poll cannot take them all.
    const int files = static_cast<int>(kScanRowsPerPoll / 50) + 20;  // above one poll's budget
    for (int i = 0; i < files; ++i) {
        writeTestFile(folder / ("song" + std::to_string(i) + ".sm"), manyChartSong("Many " + std::to_string(i), 50));
    }
    ChartLibrary library;
    library.open(dir.path / "data");
    LibraryScanJob job;
    ASSERT_TRUE(startLibraryScan(job, {folder}));
    int32_t largestStep = 0;
    int pollsWithRows = 0;
    std::optional<ImportResult> result;
    bool addedDuringSave = false;
    ASSERT_TRUE(waitFor([&] {
        const size_t before = library.entries.size();
        result = pollLibraryScan(job, library);
        // Measured before the late chart goes in below, so the step counts only rows that the poll
        // itself added.
        const auto added = static_cast<int32_t>(library.entries.size() - before);
        largestStep = std::max(largestStep, added);
        if (added > 0) ++pollsWithRows;
        // A chart added while the library is being saved reaches the file too.
        if (!result && job.sorted && !addedDuringSave) {
            int32_t added = 0;
            int32_t updated = 0;
            Chart late;
            late.title = "Late";
            late.artist = "Band";
            library.addOrUpdate(late, added, updated);
            addedDuringSave = true;
        }
        return result.has_value();
    }));
    ASSERT_TRUE(result.has_value());
    // The late chart is not part of the scan's count, but it does appear as the extra one in the
    // reopened library.
    EXPECT_EQ(result->newCount, files * 50);
    EXPECT_LE(largestStep, static_cast<int32_t>(kScanRowsPerPoll));
    // At least two polls must have brought rows, which shows that the work was really split up.
    EXPECT_GE(pollsWithRows, 2);
    EXPECT_TRUE(result->saveError.empty());
    ChartLibrary reopened;
    reopened.open(dir.path / "data");
    EXPECT_EQ(reopened.entries.size(), static_cast<size_t>(files * 50 + 1));
    ASSERT_EQ(reopened.entries.size(), library.entries.size());
    for (size_t i = 0; i < library.entries.size(); ++i) {
        EXPECT_EQ(reopened.entries[i].id, library.entries[i].id) << i;
    }
}

TEST_F(FirstRunScan, StopEndsWaitingWorkersAndReportsNothing) {
    const fs::path folder = bigFolder(static_cast<int>(kChartReadWindow) + 88);
    ChartLibrary library;
    library.open(dir.path / "data");
    {
        LibraryScanJob job;
        ASSERT_TRUE(startLibraryScan(job, {folder}));
        // Waiting for a full window means that the stop meets workers held up for want of room,
        // not ones still busy reading.
        ASSERT_TRUE(waitFor([&] { return chartReadsWaiting(job.reads) == kChartReadWindow; }));
        stopLibraryScan(job);
        EXPECT_TRUE(job.reads.workers.empty());
        EXPECT_FALSE(libraryScanProgress(job).running);
        // Reads that were already waiting are dropped with the job: no result comes out and no
        // chart reaches the library.
        EXPECT_EQ(pollLibraryScan(job, library), std::nullopt);
        EXPECT_TRUE(library.entries.empty());
        stopLibraryScan(job);  // again: nothing to do
    }
    {
        // Leaving scope while the workers wait stops them too.
        LibraryScanJob job;
        ASSERT_TRUE(startLibraryScan(job, {folder}));
        ASSERT_TRUE(waitFor([&] { return chartReadsWaiting(job.reads) > 0; }));
    }
    // Neither the stopped job nor the one that left scope may have written the library file.
    EXPECT_FALSE(fs::exists(dir.path / "data" / "maps.tsv"));
}

}  // namespace
}  // namespace kestrove

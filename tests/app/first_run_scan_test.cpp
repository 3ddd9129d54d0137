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

// Polls as a frame loop would until the scan reports; each poll adds at most
// one queue's worth of charts.
ImportResult pollToEnd(LibraryScanJob& job, ChartLibrary& library, int32_t* largestStep = nullptr) {
    std::optional<ImportResult> result;
    EXPECT_TRUE(waitFor([&] {
        const size_t before = library.entries.size();
        result = pollLibraryScan(job, library);
        if (largestStep) *largestStep = std::max(*largestStep, static_cast<int32_t>(library.entries.size() - before));
        return result.has_value();
    }));
    return result.value_or(ImportResult{});
}

struct FirstRunScan : ::testing::Test {
    TempDir dir;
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
    EXPECT_FALSE(startLibraryScan(job, {songs("osu")}));  // one scan at a time
    const ImportResult got = pollToEnd(job, background);

    EXPECT_EQ(got.message, expected.message);
    EXPECT_EQ(got.message, "Scanned 3 libraries: 3 new, 1 updated, 3 skipped.");
    EXPECT_EQ(got.newCount, 3);
    EXPECT_EQ(got.updatedCount, 1);
    ASSERT_EQ(background.entries.size(), direct.entries.size());
    for (size_t i = 0; i < direct.entries.size(); ++i) EXPECT_EQ(background.entries[i].id, direct.entries[i].id) << i;
    // The library was saved: a fresh open reads every row.
    ChartLibrary reopened;
    reopened.open(dir.path / "background");
    EXPECT_EQ(reopened.entries.size(), direct.entries.size());

    const LibraryScanProgress done = libraryScanProgress(job);
    EXPECT_FALSE(done.running);
    EXPECT_EQ(done.foldersDone, 3);
    EXPECT_EQ(done.folderCount, 3);
    EXPECT_EQ(done.chartsFound, 4);
    EXPECT_EQ(pollLibraryScan(job, background), std::nullopt);  // reported once

    // A second scan may start once the first has reported.
    ASSERT_TRUE(startLibraryScan(job, {songs("osu")}));
    EXPECT_EQ(pollToEnd(job, background).message, "Scanned 1 libraries: 0 new, 1 updated, 1 skipped.");
}

TEST_F(FirstRunScan, NoFoldersReportsAtTheFirstPollAndSavesNothing) {
    ChartLibrary library;
    library.open(dir.path / "data");
    LibraryScanJob job;
    ASSERT_TRUE(startLibraryScan(job, {}));
    EXPECT_TRUE(libraryScanProgress(job).running);
    const std::optional<ImportResult> result = pollLibraryScan(job, library);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->message, "No Etterna, StepMania, or osu! song folders were found.");
    EXPECT_FALSE(fs::exists(dir.path / "data" / "maps.tsv"));
}

TEST_F(FirstRunScan, WorkerWaitsForTheFrameLoopWithABoundedQueue) {
    const fs::path folder = bigFolder(200);  // 400 charts
    ChartLibrary library;
    library.open(dir.path / "data");
    LibraryScanJob job;
    ASSERT_TRUE(startLibraryScan(job, {folder}));
    // Nobody polls: the worker fills the queue and waits there.
    ASSERT_TRUE(waitFor([&] { return libraryScanProgress(job).chartsFound == static_cast<int32_t>(kScanQueueCharts); }));
    {
        std::lock_guard lock(job.mutex);
        EXPECT_EQ(job.ready.size(), kScanQueueCharts);
        EXPECT_FALSE(job.walkDone);
        ASSERT_LE(job.ready.front().notes.size() * kScanQueueCharts, kScanNotesPerPoll);
    }
    const LibraryScanProgress midway = libraryScanProgress(job);
    EXPECT_TRUE(midway.running);
    EXPECT_EQ(midway.foldersDone, 0);
    EXPECT_TRUE(library.entries.empty());  // the library changes only on the main thread

    int32_t largestStep = 0;
    const ImportResult result = pollToEnd(job, library, &largestStep);
    EXPECT_EQ(result.message, "Scanned 1 libraries: 400 new, 0 updated, 0 skipped.");
    EXPECT_EQ(library.entries.size(), 400u);
    EXPECT_LE(largestStep, static_cast<int32_t>(kScanQueueCharts));
}

// One chart of `notes` taps, four a measure.
std::string denseSong(const std::string& title, int notes) {
    std::string text = "#TITLE:" + title + ";\n#BPMS:0=120;\n#NOTES:\n dance-single:\n :\n Hard:\n 9:\n 0,0,0,0,0:\n";
    for (int i = 0; i < notes; ++i) {
        static const char* rows[] = {"1000\n", "0100\n", "0010\n", "0001\n"};
        text += rows[i % 4];
        if (i % 4 == 3) text += i + 1 < notes ? ",\n" : ";\n";
    }
    return text;
}

TEST_F(FirstRunScan, EachPollAddsAtMostItsNoteBudget) {
    struct Case {
        int notesPerChart;
        int chartsPerPoll;
    };
    // 8192 notes a poll: three charts of 2500; a chart above the budget goes in alone.
    const Case cases[] = {{2500, 3}, {10000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notesPerChart);
        const fs::path folder = songs("dense" + std::to_string(c.notesPerChart));
        for (int i = 0; i < 8; ++i) {
            writeTestFile(folder / ("song" + std::to_string(i) + ".sm"),
                          denseSong("Dense " + std::to_string(i), c.notesPerChart));
        }
        ChartLibrary library;
        library.open(dir.path / ("data" + std::to_string(c.notesPerChart)));
        LibraryScanJob job;
        ASSERT_TRUE(startLibraryScan(job, {folder}));
        ASSERT_TRUE(waitFor([&] { return libraryScanProgress(job).foldersDone == 1; }));
        int32_t largestStep = 0;
        EXPECT_EQ(pollToEnd(job, library, &largestStep).newCount, 8);
        EXPECT_EQ(largestStep, c.chartsPerPoll);
    }
}

TEST_F(FirstRunScan, StopEndsAWaitingWorkerAndReportsNothing) {
    const fs::path folder = bigFolder(200);
    ChartLibrary library;
    library.open(dir.path / "data");
    {
        LibraryScanJob job;
        ASSERT_TRUE(startLibraryScan(job, {folder}));
        ASSERT_TRUE(waitFor([&] { return libraryScanProgress(job).chartsFound == static_cast<int32_t>(kScanQueueCharts); }));
        stopLibraryScan(job);
        EXPECT_FALSE(job.worker.joinable());
        EXPECT_FALSE(libraryScanProgress(job).running);
        EXPECT_EQ(pollLibraryScan(job, library), std::nullopt);
        EXPECT_TRUE(library.entries.empty());
        stopLibraryScan(job);  // again: nothing to do
    }
    {
        // Leaving scope while the worker waits stops it too.
        LibraryScanJob job;
        ASSERT_TRUE(startLibraryScan(job, {folder}));
        ASSERT_TRUE(waitFor([&] { return libraryScanProgress(job).chartsFound > 0; }));
    }
    EXPECT_FALSE(fs::exists(dir.path / "data" / "maps.tsv"));
}

}  // namespace
}  // namespace kestrove

// Charts dropped on the window are imported in the background: the frames go
// on while it runs, the status line shows its progress and then what was
// imported, and the library and its files end as an import on the spot
// leaves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app_harness.h"
#include "content/chart_fingerprint.h"
#include "content/maps_file.h"
#include "core/atomic_file.h"

namespace kestrove::test {
namespace {

namespace fs = std::filesystem;

// `count` songs of one chart each below `folder`, and a file that is no chart.
fs::path songFolder(const fs::path& folder, const std::string& prefix, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string title = prefix + " " + std::to_string(i * 7 % count);
        writeFile(folder / ("song" + std::to_string(i)) / "song.sm", shortSong(title, "Hard", 1 + i % 9));
    }
    writeFile(folder / "readme.sm", "no chart in here");
    return folder;
}

std::vector<std::string> idsOf(const std::vector<SongRecord>& rows) {
    std::vector<std::string> ids;
    for (const SongRecord& row : rows) ids.push_back(row.id);
    return ids;
}

Chart peerChart(const std::string& title) {
    Chart chart;
    chart.title = title;
    chart.artist = "Peer";
    chart.difficulty = "Hard";
    for (int i = 0; i < 4; ++i) {
        Note note;
        note.id = i + 1;
        note.lane = static_cast<Direction>(i);
        note.beat = i;
        note.time = 1 + i * 0.5;
        chart.notes.push_back(note);
    }
    return chart;
}

// Two drops, the second while the first is still imported, against the same
// two imports done on the spot: the same rows in the same order and the same
// "maps.tsv", byte for byte.
TEST(DroppedCharts, ImportInTheBackgroundEndsAsAnImportOnTheSpot) {
    AppHarness h;
    const fs::path first = songFolder(h.temp.path / "first", "Wave", 40);
    const fs::path second = writeFile(h.temp.path / "second" / "late.sm", shortSong("Middle", "Easy"));
    h.writeSetupDone();
    h.start({writeFile(h.temp.path / "own" / "own.sm", shortSong("Own")).string()});
    ChartLibrary reference;
    reference.open(h.temp.path / "reference");
    reference.importPath(h.temp.path / "own" / "own.sm");

    pushDrop({first});
    h.settle();
    // The import needs frames of its own to sort and save, so it still runs.
    EXPECT_TRUE(droppedChartsPending(h.app->droppedCharts));
    EXPECT_TRUE(h.status().starts_with("Importing dropped charts: ")) << h.status();
    pushDrop({second});
    h.settle();
    EXPECT_EQ(h.app->droppedCharts.waiting.size(), 1u);
    h.finishDroppedCharts();

    const ImportResult one = reference.importPath(first);
    const ImportResult two = reference.importPath(second);
    EXPECT_EQ(one.message, "Imported 40 new, updated 0, skipped 1.");
    EXPECT_EQ(h.status(), two.message);
    EXPECT_EQ(idsOf(h.app->library.entries), idsOf(reference.entries));
    EXPECT_EQ(readFile(h.dataDir / "maps.tsv"), readFile(reference.mapsPath));
}

// Each drop ends with the text its last path's import gives, as when the
// paths were imported one after the other.
TEST(DroppedCharts, SeveralPathsInOneDropEndWithTheLastPathsText) {
    AppHarness h;
    h.writeSetupDone();
    h.start();
    const fs::path alpha = writeFile(h.temp.path / "in" / "alpha.sm", shortSong("Alpha"));
    const fs::path beta = writeFile(h.temp.path / "in" / "beta.sm", shortSong("Beta"));
    const fs::path missing = h.temp.path / "nothing-here.txt";
    struct Case {
        std::vector<fs::path> paths;
        const char* status;
        size_t rows;
    };
    const Case cases[] = {
        {{missing, alpha}, "Imported 1 new, updated 0, skipped 0.", 1},
        {{alpha, missing}, "Path was not a chart file or folder.", 1},
        {{beta, alpha}, "Imported 0 new, updated 1, skipped 0.", 2},
        {{h.temp.path / "in"}, "Imported 0 new, updated 2, skipped 0.", 2},
    };
    for (const Case& c : cases) {
        h.drop(c.paths);
        EXPECT_EQ(h.status(), c.status) << c.paths.front();
        EXPECT_EQ(h.app->library.entries.size(), c.rows) << c.paths.front();
    }
}

// A library that cannot be written is never reported as saved: not after a
// drop, and not after a transferred chart, whose save runs on its own.
TEST(DroppedCharts, ASaveThatFailsIsToldOnTheStatusLine) {
    AppHarness h;
    h.writeSetupDone();
    h.start();
    fs::remove(h.dataDir / "maps.tsv");
    fs::create_directories(h.dataDir / "maps.tsv");

    h.drop({writeFile(h.temp.path / "in" / "one.sm", shortSong("One"))});
    EXPECT_TRUE(h.status().starts_with("Imported 1 new, updated 0, skipped 0. The library could not be saved: "))
        << h.status();

    ImportResult result;
    ASSERT_TRUE(h.app->library.importTransferredChart(peerChart("Gift"), &result));
    EXPECT_EQ(result.message, "Imported transferred chart: Gift.");
    h.app->statusLine = result.message;
    EXPECT_TRUE(waitFor([&] { return !h.frame() || h.status() != result.message; }));
    EXPECT_TRUE(h.status().starts_with("The library could not be saved: ")) << h.status();
    EXPECT_EQ(h.app->library.entries.size(), 2u);
}

// Quitting while a drop is imported and a transfer's save waits ends the
// import and writes the library at once: whole files with every row added.
TEST(DroppedCharts, QuittingMidImportSavesEveryRowAdded) {
    AppHarness h;
    h.writeSetupDone();
    h.start();
    pushDrop({songFolder(h.temp.path / "big", "Big", 700)});
    h.settle();
    ASSERT_TRUE(h.app->library.importTransferredChart(peerChart("Gift")));
    const std::vector<std::string> ids = [&] {
        std::vector<std::string> all = idsOf(h.app->library.entries);
        std::sort(all.begin(), all.end());
        return all;
    }();
    h.stop();

    ChartLibrary reopened;
    ASSERT_TRUE(reopened.open(h.dataDir));
    std::vector<std::string> saved = idsOf(reopened.entries);
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, ids);
    EXPECT_NE(std::find(saved.begin(), saved.end(), chartFingerprint(peerChart("Gift"))), saved.end());
}

}  // namespace
}  // namespace kestrove::test

/*
 * Feeds charts and packages, as another player would send them, into a ChartLibrary opened in a
 * temporary folder, and checks the returned row, the ImportResult counts and the files under
 * data/network_maps. The incoming charts carry paths from the sender's machine, so a path that
 * leaks into a row shows up. Row ids are compared with chartFingerprint of the chart, which ties
 * the row, the snapshot file name and the reloaded chart together. Where saveInBackground is set,
 * the test has to call stepWantedLibrarySave itself until it reports an outcome, because the
 * import then writes no maps file.
 */
#include "content/transferred_charts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "content/chart_files.h"
#include "content/chart_fingerprint.h"
#include "content/chart_library.h"
#include "content/library_fixtures.h"
#include "content/maps_file.h"
#include "core/atomic_file.h"
#include "core/hash.h"
#include "test_support/temp_dir.h"
#include "test_support/wait_for.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;

// With 6 notes the lanes run 0, 1, 2, 3, 0, 1 and the times 2.0 to 3.25 in quarter-second steps.
// With 0 notes the result is a chart that an import must skip.
Chart receivedChart(const std::string& title, int notes) {
    Chart chart;
    chart.title = title;
    chart.artist = "Peer";
    chart.difficulty = "Hard";
    chart.meter = 8;
    chart.format = "StepMania";
    chart.sourcePath = "/home/peer/Songs/x/song.sm";
    // This file exists on a Linux receiver too, so an import that kept any path it could find
    // locally would fail the empty music check.
    chart.musicPath = "/etc/passwd";
    chart.bannerPath = "/home/peer/Songs/x/banner.png";
    for (int i = 0; i < notes; ++i) {
        Note note;
        note.id = i + 1;
        note.lane = static_cast<Direction>(i % 4);
        note.beat = i;
        note.time = 2 + i * 0.25;
        chart.notes.push_back(note);
    }
    return chart;
}

// Counts regular files at every depth and leaves folders out. A folder that cannot be opened gives
// the end iterator instead of an exception, so the count is then 0.
int countFiles(const fs::path& folder) {
    int count = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_regular_file()) ++count;
    }
    return count;
}

// The first import counts as new and the same chart again as updated, with one row and one
// snapshot file throughout. The row takes its source from the fingerprint (id plus .kvc) and drops
// the sender's music and banner paths.
TEST(TransferredChart, StoredOnceAsSnapshotWithoutTheSendersPaths) {
    TempDir dir;
    ChartLibrary library;
    library.open(dir.path / "data");
    const Chart chart = receivedChart("Gift", 6);
    const std::string id = chartFingerprint(chart);

    ImportResult result;
    const auto row = library.importTransferredChart(chart, &result);
    ASSERT_TRUE(row) << result.message;
    EXPECT_EQ(result.message, "Imported transferred chart: Gift.");
    EXPECT_EQ(result.newCount, 1);
    EXPECT_EQ(row->id, id);
    EXPECT_EQ(row->format, "Kestrove Transfer");
    EXPECT_EQ(row->source, dir.path / "data" / "network_maps" / (id + ".kvc"));
    EXPECT_TRUE(row->music.empty());
    EXPECT_TRUE(row->banner.empty());

    // The same result object is passed again: newCount goes from 1 back to 0, so the counts
    // describe one import and do not add up over several.
    const auto again = library.importTransferredChart(chart, &result);
    ASSERT_TRUE(again);
    EXPECT_EQ(result.newCount, 0);
    EXPECT_EQ(result.updatedCount, 1);
    EXPECT_EQ(library.entries.size(), 1u);
    EXPECT_EQ(countFiles(dir.path / "data" / "network_maps"), 1);

    // The stored file plays the same chart after a restart.
    ChartLibrary reopened;
    // A second library reads the rows from disk while the first is still alive, so the import
    // itself must have saved them.
    reopened.open(dir.path / "data");
    std::string error;
    const auto loaded = reopened.loadChartForEntry(*reopened.findById(id), &error);
    ASSERT_TRUE(loaded) << error;
    // The fingerprint is computed afresh from the loaded notes and fields, so the snapshot has to
    // keep everything the fingerprint depends on.
    EXPECT_EQ(chartFingerprint(*loaded), id);
    EXPECT_EQ(loaded->notes.size(), 6u);
}

// A chart that is already in the library from a local file keeps its single row when it arrives by
// transfer. The row then points at the snapshot in network_maps instead of the .osu file, and the
// import counts as an update.
TEST(TransferredChart, ReplacesTheRowOfTheSameLocalChart) {
    TempDir dir;
    ChartLibrary library;
    library.open(dir.path / "data");
    library.importPath(writeTestFile(dir.path / "song.osu", osuMap("Local", "Hard")));
    ASSERT_EQ(library.entries.size(), 1u);
    // The transferred chart is loaded from the very file that was imported, so that both lead to
    // the same row.
    const auto local = loadChartsFromFile(dir.path / "song.osu");
    ASSERT_EQ(local.size(), 1u);

    ImportResult result;
    const auto row = library.importTransferredChart(local[0], &result);
    ASSERT_TRUE(row);
    EXPECT_EQ(result.updatedCount, 1);
    ASSERT_EQ(library.entries.size(), 1u);
    EXPECT_EQ(library.entries[0].format, "Kestrove Transfer");
    EXPECT_EQ(library.entries[0].source.parent_path().filename(), "network_maps");
}

// Each refused import returns no row, says why in the message and leaves the entries empty.
// skippedCount is the number of charts refused, so 2 for the package of two.
TEST(TransferredChart, FailuresLeaveTheLibraryAlone) {
    TempDir dir;
    ChartLibrary library;
    library.open(dir.path / "data");
    ImportResult result;
    EXPECT_FALSE(library.importTransferredChart(receivedChart("Empty", 0), &result));
    EXPECT_EQ(result.message, "Transferred chart had no notes.");
    EXPECT_EQ(result.skippedCount, 1);

    // A regular file where the folder belongs makes creating it fail, even for root. It can only
    // be placed here if the refused chart above did not create the folder already.
    writeTestFile(dir.path / "data" / "network_maps", "a file, not a folder");
    EXPECT_FALSE(library.importTransferredChart(receivedChart("Blocked", 3), &result));
    EXPECT_EQ(result.message, "Could not create network map cache.");
    ChartPackage package;
    package.charts = {receivedChart("A", 2), receivedChart("B", 2)};
    EXPECT_FALSE(library.importTransferredPackage(package, "", &result));
    EXPECT_EQ(result.message, "Could not create network map package cache.");
    EXPECT_EQ(result.skippedCount, 2);
    EXPECT_TRUE(library.entries.empty());

    // A package without charts still counts as one skipped. The cache folder is still blocked
    // here, so this message also shows that the chart check comes before the folder is made.
    EXPECT_FALSE(library.importTransferredPackage(ChartPackage{}, "", &result));
    EXPECT_EQ(result.message, "Transferred package had no charts.");
    EXPECT_EQ(result.skippedCount, 1);
}

// In the running game a transfer leaves the library's save to the shell's
// background save. That save must end with every row, also those of a
// transfer that came once its write had begun.
TEST(TransferredChart, InTheGameTheBackgroundSaveWritesEveryRowAfterwards) {
    TempDir dir;
    ChartLibrary library;
    library.open(dir.path / "data");
    library.saveInBackground = true;
    ImportResult result;
    ASSERT_TRUE(library.importTransferredChart(receivedChart("First", 4), &result));
    EXPECT_EQ(result.message, "Imported transferred chart: First.");
    // With saveInBackground set, the import only asks for a save. No maps file may appear until
    // the save is stepped.
    EXPECT_FALSE(fs::exists(library.mapsPath));
    // A library this small goes into the texts in one step, and the write starts.
    EXPECT_EQ(stepWantedLibrarySave(library), std::nullopt);
    // The second transfer must arrive after the texts of the first save were taken. Otherwise one
    // save could hold both rows, and the two outcomes expected below would never come.
    ASSERT_TRUE(library.wantedSave.writing);
    ChartPackage package;
    package.charts = {receivedChart("Second", 5)};
    ASSERT_TRUE(library.importTransferredPackage(package, "", &result));

    std::vector<bool> outcomes;
    // A step returns nullopt while a write is unfinished and one value for each finished save. The
    // first outcome belongs to the write already begun, with one row; the second belongs to the
    // save that the package asked for in the meantime.
    ASSERT_TRUE(waitFor([&] {
        if (const std::optional<bool> saved = stepWantedLibrarySave(library)) outcomes.push_back(*saved);
        return outcomes.size() == 2;
    }));
    EXPECT_EQ(outcomes, (std::vector<bool>{true, true}));
    EXPECT_EQ(stepWantedLibrarySave(library), std::nullopt);  // nothing more was asked for
    // The last write must hold the library as it is now, with both rows, and not the older text of
    // the first save.
    EXPECT_EQ(*readWholeFile(library.mapsPath), formatMapsFile(library.entries));
    ChartLibrary reopened;
    reopened.open(dir.path / "data");
    EXPECT_EQ(reopened.entries.size(), 2u);
}

// The import still succeeds and keeps its row in memory, since the write fails only later. The
// failure reaches the caller through the stepped save, as false with an error text.
TEST(TransferredChart, ABackgroundSaveThatCannotWriteSaysWhy) {
    TempDir dir;
    ChartLibrary library;
    library.open(dir.path / "data");
    library.saveInBackground = true;
    fs::create_directories(library.mapsPath);  // a folder where the file goes
    ASSERT_TRUE(library.importTransferredChart(receivedChart("Gift", 4)));
    std::optional<bool> saved;
    std::string error;
    // Having a value ends the wait, whether it is true or false, because false is the outcome
    // expected here.
    ASSERT_TRUE(waitFor([&] { return (saved = stepWantedLibrarySave(library, &error)).has_value(); }));
    EXPECT_FALSE(*saved);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(library.entries.size(), 1u);  // kept for the next save
}

// Assets are stored as their index in the package, a dash and a cleaned file name, and chart paths
// are then pointed at them by the asset's source path. Only the last part of a name counts, after
// either kind of slash; an empty name becomes asset.bin. Other characters turn into underscores
// byte by byte: "My Song (1).ogg" at index 0 gives 0-My_Song__1_.ogg, and each two-byte é gives
// two underscores.
TEST(TransferredPackage, StoresFilesUnderSafeNamesAndPointsChartsAtThem) {
    TempDir dir;
    ChartLibrary library;
    library.open(dir.path / "data");

    Chart first = receivedChart("Pack Song", 4);
    // The detour through ".." makes this text differ from the asset's source path. It matches only
    // once it is normalised to /home/peer/Songs/x/My Song (1).ogg.
    first.musicPath = "/home/peer/Songs/x/../x/My Song (1).ogg";
    first.backgroundPath = "C:\\Songs\\x\\bg.png";
    first.bannerPath = "/home/peer/Songs/x/not-sent.png";
    Chart empty = receivedChart("Pack Song", 0);
    Chart third = receivedChart("Pack Song", 7);
    third.difficulty = "Easy";
    third.musicPath = "/home/peer/Songs/x/My Song (1).ogg";
    ChartPackage package;
    package.charts = {first, empty, third};
    auto asset = [](std::string role, fs::path source, fs::path name, std::string bytes) {
        PackageAsset a;
        a.role = std::move(role);
        a.sourcePath = std::move(source);
        a.fileName = std::move(name);
        a.bytes = std::move(bytes);
        return a;
    };
    package.assets = {
        asset("music", "/home/peer/Songs/x/My Song (1).ogg", "My Song (1).ogg", std::string("OggS\0\r\n", 7)),
        asset("background", "C:\\Songs\\x\\bg.png", "..\\..\\..\\escape\\bg.png", "png"),
        asset("banner", "/elsewhere/b.png", "", "b"),
        asset("banner", "/elsewhere/c.png", "../../../../etc/cron.d/x", "c"),
        asset("banner", "/elsewhere/d.png", "\xc3\xa9t\xc3\xa9.png", "d"),
    };

    ImportResult result;
    const auto row = library.importTransferredPackage(package, "", &result);
    ASSERT_TRUE(row) << result.message;
    EXPECT_EQ(result.message, "Imported transferred package: 2 chart(s).");
    EXPECT_EQ(result.newCount, 2);
    EXPECT_EQ(result.skippedCount, 1);

    // The package id covers every chart, the one without notes too.
    const std::string packageId =
        fnv1aHex(chartFingerprint(first) + "|" + chartFingerprint(empty) + "|" + chartFingerprint(third) + "|");
    // The id hashes the fingerprints in package order, each followed by a bar, the last one too. A
    // change of order or separator would move the folder.
    const fs::path folder = dir.path / "data" / "network_maps" / packageId;
    const fs::path assets = folder / "assets";
    // The length 7 is given because a plain literal would end at the zero byte. The comparison
    // shows that the zero and the CR LF reach the disk unchanged.
    EXPECT_EQ(readWholeFile(assets / "0-My_Song__1_.ogg"), std::string("OggS\0\r\n", 7));
    EXPECT_EQ(readWholeFile(assets / "1-bg.png"), "png");
    EXPECT_EQ(readWholeFile(assets / "2-asset.bin"), "b");
    EXPECT_EQ(readWholeFile(assets / "3-x"), "c");
    EXPECT_EQ(readWholeFile(assets / "4-__t__.png"), "d");
    // Counting starts at the temporary root. Three steps up from assets is data and four is the
    // root itself, so an extra copy written through either escaping name would be counted.
    EXPECT_EQ(countFiles(dir.path), 5 + 2 + 2);  // assets, two snapshots, maps.tsv and scores.tsv

    // Without a preferred id, the row of the first imported chart is returned.
    EXPECT_EQ(row->id, chartFingerprint(first));
    EXPECT_EQ(row->source, folder / (row->id + ".kvc"));
    EXPECT_EQ(row->music, assets / "0-My_Song__1_.ogg");  // matched after normalising
    EXPECT_EQ(row->background, assets / "1-bg.png");      // matched as sent
    EXPECT_TRUE(row->banner.empty());                     // no file of the package
    const auto easy = library.findById(chartFingerprint(third));
    ASSERT_TRUE(easy);
    EXPECT_EQ(easy->music, assets / "0-My_Song__1_.ogg");

    // A preferred id wins when the library has it, even from outside the package.
    library.importPath(writeTestFile(dir.path / "local.osu", osuMap("Local", "Hard")));
    const std::string localId = library.findById(library.entries[0].id)->id;
    EXPECT_EQ(library.importTransferredPackage(package, chartFingerprint(third), &result)->id, chartFingerprint(third));
    EXPECT_EQ(library.importTransferredPackage(package, localId, &result)->id, localId);
    // An id that the library does not know falls back to the first chart of the package.
    EXPECT_EQ(library.importTransferredPackage(package, "nowhere", &result)->id, chartFingerprint(first));
    // Both charts with notes were already stored, so each repeat updates two rows. After three
    // repeats the count is still 2, as it covers the last import only.
    EXPECT_EQ(result.updatedCount, 2);
}

// A package in which no chart can be stored still completes, with a message that counts 0. It
// returns a row only if the preferred id names one that is already in the library.
TEST(TransferredPackage, EveryChartFailingReturnsOnlyAPreferredLibraryRow) {
    TempDir dir;
    ChartLibrary library;
    library.open(dir.path / "data");
    library.importPath(writeTestFile(dir.path / "local.osu", osuMap("Local", "Hard")));
    const std::string localId = library.entries.at(0).id;
    ChartPackage package;
    package.charts = {receivedChart("Silent", 0)};
    ImportResult result;
    EXPECT_FALSE(library.importTransferredPackage(package, "", &result));
    EXPECT_EQ(result.message, "Imported transferred package: 0 chart(s).");
    EXPECT_EQ(result.skippedCount, 1);
    const auto preferred = library.importTransferredPackage(package, localId, &result);
    ASSERT_TRUE(preferred);
    EXPECT_EQ(preferred->id, localId);
}

// Each asset is just over half the budget, so neither breaks the limit alone but the sum does: a
// budget of 100 would give 51 + 51 = 102. This proves that the total is checked, not the single
// file.
TEST(TransferredPackage, RefusedAboveTheAssetBudget) {
    TempDir dir;
    ChartLibrary library;
    library.open(dir.path / "data");
    ChartPackage package;
    package.charts = {receivedChart("Big", 3), receivedChart("Bigger", 4)};
    PackageAsset half;
    half.fileName = "half.ogg";
    half.bytes.assign(kPackageAssetBudget / 2 + 1, 'x');
    package.assets = {half, half};
    ImportResult result;
    EXPECT_FALSE(library.importTransferredPackage(package, "", &result));
    EXPECT_EQ(result.message, "Transferred package was too large.");
    EXPECT_EQ(result.skippedCount, 2);
    EXPECT_TRUE(library.entries.empty());
    // The refusal has to come before any folder is made, so that nothing is left to clean up.
    EXPECT_FALSE(fs::exists(dir.path / "data" / "network_maps"));
}

// The map is keyed by normalised source path. "/a/./b/../song.ogg" becomes "/a/song.ogg" and is
// found; a path without an entry is cleared, so a row cannot keep pointing at a file of the
// sender.
TEST(TransferredPackage, RemapClearsPathsWithoutAWrittenFile) {
    PackagePathMap written = {{"/a/song.ogg", "/data/network_maps/p/assets/0-song.ogg"}};
    struct Case {
        fs::path path;
        fs::path expected;
    };
    const Case cases[] = {
        {"", ""},
        {"/a/song.ogg", "/data/network_maps/p/assets/0-song.ogg"},
        {"/a/./b/../song.ogg", "/data/network_maps/p/assets/0-song.ogg"},
        {"/a/other.ogg", ""},
    };
    for (const Case& c : cases) {
        // remapPackagePath changes its argument in place, so it works on a copy of the const case.
        fs::path path = c.path;
        remapPackagePath(path, written);
        EXPECT_EQ(path, c.expected) << c.path;
    }
}

}  // namespace
}  // namespace kestrove

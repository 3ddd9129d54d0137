// The song collections screen in the real shell, with collections served by
// the loopback HTTPS backend.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/collections_flow.h"
#include "app_harness.h"
#include "content/song_collections.h"
#include "core/path_safety.h"
#include "core/text.h"
#include "online/test_backend.h"
#include "platform/archive/zip_archive.h"
#include "test_support/wait_for.h"
#include "ui/song_collections_screen.h"

namespace kestrove::test {
namespace {

namespace fs = std::filesystem;

constexpr int kGuy = 3;  // "3guys1pack"

// Builds a real archive on disk and returns its bytes for the server to send. The scratch file is
// only a stopover, so the same path can be used for the next archive.
std::string zipBytes(const fs::path& scratch, const std::vector<ZipWriteEntry>& entries) {
    std::string error;
    EXPECT_TRUE(writeZipFile(scratch, entries, error)) << error;
    return readFile(scratch);
}

// The same song with its last note moved, so its fingerprint changes.
std::string changedSong(const std::string& title) {
    std::string text = shortSong(title);
    // Only the last note row changes, from the fourth column to the first, so the title and the
    // number of notes stay the same. The text must contain "0001": otherwise rfind returns npos
    // and replace throws.
    text.replace(text.rfind("0001"), 4, "1000");
    return text;
}

// The backend is declared before the app, so it is already listening when the app is built and is
// destroyed only after the app is gone.
struct CollectionsHarness {
    TestBackend backend;
    AppHarness h;

    CollectionsHarness() {
        // The variable is set before the start so the app can pick up this server's port. The
        // final 1 overwrites a value already in the environment.
        setenv("KESTROVE_PACKS_URL", ("https://127.0.0.1:" + std::to_string(backend.port)).c_str(), 1);
        h.writeSetupDone();
        h.start();
        h.app->mainMenuItem = 4;
        h.tap(KEY_ENTER);
    }
    // The environment belongs to the whole process, so the variable is removed again for the tests
    // that run after this one.
    ~CollectionsHarness() { unsetenv("KESTROVE_PACKS_URL"); }

    const SongCollection& collection(int row) const { return builtInCollections()[static_cast<size_t>(row)]; }
    // Replies are keyed by the collection's path. Serving the same row again replaces its reply,
    // which is how a test offers a newer copy.
    void serve(int row, CannedReply reply) {
        backend.answer(collection(row).urlPath, std::move(reply));
    }
    // The rectangle comes from the layout at the current scroll position. at() throws if there is
    // no such entry, so a wrong row cannot end in a click somewhere else.
    void confirm(int row) { h.click(collectionsLayout(1280, 720, 7, h.app->collections.firstRow).at(static_cast<size_t>(row))); }
    // Frames until no collection task is left.
    bool finish() {
        // The tasks move on only as frames run, so each poll runs one. The result says whether the
        // list emptied in time, which is why the callers assert it.
        return waitFor([this] {
            h.frame();
            return h.app->collections.tasks.empty();
        });
    }
    std::vector<std::string> titlesUnder(const fs::path& folder) const {
        std::vector<std::string> titles;
        for (const SongRecord& row : h.app->library.entries) {
            // Rows are picked by where their file lies, so songs from other folders do not count.
            // Sorting the titles makes the comparison independent of the library's order.
            if (isPathInside(row.source, folder)) titles.push_back(row.title);
        }
        std::sort(titles.begin(), titles.end());
        return titles;
    }
};

TEST(SongCollectionsScreen, OpensOnRowZeroWrapsAndLeaves) {
    CollectionsHarness c;
    AppHarness& h = c.h;
    ASSERT_EQ(h.screen(), Screen::SongCollections);
    EXPECT_EQ(h.app->collections.row, 0);
    // Rows 0 to 6 are the collections and row 7 is Back, so up from the first row wraps to Back
    // and scrolls the list.
    h.tap(KEY_UP);
    EXPECT_EQ(h.app->collections.row, 7);  // Back
    EXPECT_GT(h.app->collections.firstRow, 0) << "Back scrolled into view at 1280x720";
    h.tap(KEY_DOWN);
    EXPECT_EQ(h.app->collections.row, 0);
    EXPECT_EQ(h.app->collections.firstRow, 0);
    h.tap(KEY_ESCAPE);
    EXPECT_EQ(h.screen(), Screen::MainMenu);

    // Back by clicking it once the wheel has brought it into view.
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::SongCollections);
    for (int i = 0; i < 3; ++i) {
        pushWheel(-1.0f);
        h.settle();
    }
    const std::vector<UiRow> rows = collectionsLayout(1280, 720, 7, h.app->collections.firstRow);
    // Back has to be the last visible row before it is clicked; otherwise the click would confirm
    // a collection.
    ASSERT_EQ(rows.back().index, 7);
    h.click(rows.back());
    EXPECT_EQ(h.screen(), Screen::MainMenu);
}

TEST(SongCollectionsScreen, SecondConfirmWhileDownloadingStartsNothing) {
    CollectionsHarness c;
    AppHarness& h = c.h;
    CannedReply slow = replyWith(404, "message=Not found");
    // The delay keeps both downloads running while the confirms below are made. The 404 then ends
    // them without leaving an archive to import.
    slow.delayMs = 1500;
    c.serve(kGuy, slow);
    c.serve(0, slow);
    c.confirm(kGuy);
    EXPECT_EQ(h.status(), "Downloading 3guys1pack...");
    c.confirm(kGuy);
    EXPECT_EQ(h.status(), "That collection download is already running.");
    // The refusal is per collection: another one may download at the same time, which makes two
    // tasks.
    c.confirm(0);
    EXPECT_EQ(h.status(), "Downloading 2013 Animi Pack II...");
    EXPECT_EQ(h.app->collections.tasks.size(), 2u);
    EXPECT_EQ(h.screen(), Screen::SongCollections);
    ASSERT_TRUE(c.finish());
    EXPECT_EQ(h.status(), "Collection download failed: Online file request failed (HTTP 404).");
    // One request by each route: the game's own download, then the command-line one.
    EXPECT_EQ(c.backend.requestsTo(c.collection(kGuy).urlPath).size(), 2u);
    EXPECT_FALSE(isCollectionDownloaded(h.dataDir, c.collection(kGuy)));
}

// A whole collection: downloaded, unpacked, imported; then a newer copy with
// one chart removed and one changed replaces it, old rows and files gone.
TEST(SongCollectionsScreen, DownloadsUnpacksImportsAndANewerCopyReplacesIt) {
    CollectionsHarness c;
    AppHarness& h = c.h;
    const fs::path scratch = h.temp.path / "served.zip";
    c.serve(kGuy, replyWith(200, zipBytes(scratch, {{"Pack/A/A.sm", shortSong("Alpha")},
                                                    {"Pack/B/B.sm", shortSong("Bravo")},
                                                    {"Pack/C/C.sm", shortSong("Charlie")},
                                                    {"Pack/readme.txt", "not a chart"}})));
    c.confirm(kGuy);
    ASSERT_TRUE(c.finish());
    // The text file in the archive is not counted at all, not even as skipped.
    EXPECT_EQ(h.status(), "Imported 3guys1pack: 3 new, 0 updated, 0 skipped.");
    const fs::path folder = collectionImportFolder(h.dataDir, c.collection(kGuy));
    EXPECT_EQ(c.titlesUnder(folder), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
    EXPECT_TRUE(isCollectionDownloaded(h.dataDir, c.collection(kGuy)));
    EXPECT_TRUE(fs::is_regular_file(collectionZipPath(h.dataDir, c.collection(kGuy))));
    // The filtered list goes through the song select cache, so this also shows that the cache
    // notices the new rows. The check after the second import uses the same cache, where a stale
    // one would still give 3.
    EXPECT_EQ(filteredSongList(h.app->library, h.app->songSelectCache, "", 0).size(), 3u);
    EXPECT_NE(readFile(h.dataDir / "maps.tsv").find("Charlie"), std::string::npos);

    // In the newer archive Alpha is the same, Bravo keeps its title but has another fingerprint,
    // and Charlie is gone.
    c.serve(kGuy, replyWith(200, zipBytes(scratch, {{"Pack/A/A.sm", shortSong("Alpha")},
                                                    {"Pack/B/B.sm", changedSong("Bravo")}})));
    c.confirm(kGuy);
    ASSERT_TRUE(c.finish());
    EXPECT_EQ(h.status(), "Imported 3guys1pack: 1 new, 1 updated, 0 skipped.");
    EXPECT_EQ(c.titlesUnder(folder), (std::vector<std::string>{"Alpha", "Bravo"}));
    // The old files have to go as well as the rows, since a later scan of the folder would bring
    // Charlie back.
    EXPECT_FALSE(fs::exists(folder / "Pack/C"));
    EXPECT_EQ(readFile(h.dataDir / "maps.tsv").find("Charlie"), std::string::npos);
    EXPECT_EQ(h.app->library.entries.size(), 2u);
    EXPECT_EQ(filteredSongList(h.app->library, h.app->songSelectCache, "", 0).size(), 2u);
}

TEST(SongCollectionsScreen, CommandLineDownloadTakesOverWhenTheFirstRouteFails) {
    CollectionsHarness c;
    AppHarness& h = c.h;
    const std::string zip = zipBytes(h.temp.path / "served.zip", {{"Pack/A/A.sm", shortSong("Alpha")}});
    // The counter is atomic because the server answers on a thread other than the test's.
    std::atomic<int> served{0};
    c.backend.handle(c.collection(kGuy).urlPath, [&](const RecordedRequest&) {
        // fetch_add returns the value before the addition: the first request sees 0 and gets the
        // error, the second sees 1 and gets the archive.
        return served.fetch_add(1) == 0 ? replyWith(500, "message=busy") : replyWith(200, zip);
    });
    c.confirm(kGuy);
    ASSERT_TRUE(c.finish());
    EXPECT_EQ(h.status(), "Imported 3guys1pack: 1 new, 0 updated, 0 skipped.");
    const std::vector<RecordedRequest> requests = c.backend.received();
    ASSERT_EQ(requests.size(), 2u);
    // The two routes introduce themselves with different user agents, which shows that the second
    // request was not a plain retry by the first route.
    EXPECT_NE(requests[0].userAgent, requests[1].userAgent);
    const fs::path zipPath = collectionZipPath(h.dataDir, c.collection(kGuy));
    EXPECT_EQ(readFile(zipPath), zip);
    // The download is written to a ".part" file beside the archive; once complete, only the
    // archive may remain.
    EXPECT_FALSE(fs::exists(zipPath.string() + ".part"));
}

TEST(SongCollectionsScreen, HostileOrBrokenZipIsReportedAndNeverMarkedDownloaded) {
    CollectionsHarness c;
    AppHarness& h = c.h;
    const fs::path scratch = h.temp.path / "served.zip";
    // The second entry's name climbs out of the import folder. The archive is refused as a whole,
    // so the good chart beside it is not imported either.
    c.serve(kGuy, replyWith(200, zipBytes(scratch, {{"Pack/A/A.sm", shortSong("Alpha")},
                                                    {"../../escape.sm", shortSong("Escape")}})));
    // This reply starts with the ZIP signature but has no archive behind it, so it gets as far as
    // the extraction and fails there.
    c.serve(0, replyWith(200, "PK\x03\x04 this is not a whole archive"));
    c.confirm(kGuy);
    ASSERT_TRUE(c.finish());
    EXPECT_EQ(h.status(),
              "Downloaded 3guys1pack, but import failed: ZIP refused: entry '../../escape.sm' has an unsafe name.");
    c.confirm(0);
    ASSERT_TRUE(c.finish());
    EXPECT_TRUE(startsWith(h.status(), "Downloaded 2013 Animi Pack II, but import failed: ZIP extraction failed: "))
        << h.status();
    for (int row : {0, kGuy}) {
        EXPECT_FALSE(isCollectionDownloaded(h.dataDir, c.collection(row)));
        EXPECT_FALSE(fs::exists(collectionImportFolder(h.dataDir, c.collection(row))));
    }
    EXPECT_TRUE(h.app->library.entries.empty());
    // The whole temporary tree is searched, not just the import folder, because a file unpacked by
    // its climbing name would land further up.
    for (const auto& entry : fs::recursive_directory_iterator(h.temp.path)) {
        EXPECT_NE(entry.path().filename(), "escape.sm") << entry.path();
    }
}

TEST(SongCollectionsScreen, TrickleDownloadStopsAtShutdownLeavingNoZip) {
    CollectionsHarness c;
    AppHarness& h = c.h;
    CannedReply trickle;
    trickle.trickle = true;
    c.serve(kGuy, trickle);
    c.confirm(kGuy);
    // The shutdown must hit a transfer in progress, so frames run until the server has seen the
    // request.
    ASSERT_TRUE(waitFor([&] {
        h.frame();
        return c.backend.requestsTo(c.collection(kGuy).urlPath).size() == 1;
    }));
    h.stop();  // returns although the server never ends the body
    const fs::path zip = collectionZipPath(h.dataDir, c.collection(kGuy));
    EXPECT_FALSE(fs::exists(zip));
    EXPECT_FALSE(fs::exists(collectionImportFolder(h.dataDir, c.collection(kGuy))));
    // An unfinished ".part" file may stay behind, but nothing else may, so a cut-off download is
    // not taken for a whole archive.
    for (const auto& entry : fs::directory_iterator(zip.parent_path())) {
        EXPECT_EQ(entry.path().filename(), zip.filename().string() + ".part") << entry.path();
    }
}

}  // namespace
}  // namespace kestrove::test

namespace kestrove::test {
namespace {

// Shutdown during an import's walk: the rows the import took out come back
// where their files are still on disk, so the library saved at exit keeps them.
TEST(CollectionImport, StoppedImportPutsBackTheRowsItTookOut) {
    TempDir temp;
    ChartLibrary library;
    library.open(temp.path / "data");
    const SongCollection& collection = builtInCollections()[0];
    const fs::path folder = collectionImportFolder(temp.path / "data", collection);
    std::vector<fs::path> files;
    for (int i = 0; i < 40; ++i) {
        const std::string title = "Song " + std::to_string(i);
        // The level 1 + i % 9 runs from 1 to 9 and starts over: song 8 gets 9 and song 9 gets 1.
        files.push_back(writeFile(folder / title / "song.sm", shortSong(title, "Easy", 1 + i % 9)));
    }
    ImportResult imported;
    for (const fs::path& file : files) library.importChartFile(file, imported);
    // A song outside the collection's folder, which the import must leave in the library
    // throughout.
    writeFile(temp.path / "elsewhere" / "other.sm", shortSong("Elsewhere"));
    library.importPath(temp.path / "elsewhere");
    ASSERT_EQ(library.entries.size(), 41u);
    // Only the file goes; its row is still in the library when the import starts, making 41 rows
    // for 40 files.
    fs::remove_all(folder / "Song 0");  // gone from the newer copy

    CollectionsState state;
    CollectionTask& task = state.tasks.emplace_back();
    task.collection = collection;
    task.folder = folder;
    task.doneMarker = collectionDoneMarker(temp.path / "data", collection);
    // The task is put together by hand in the state it has after a download and unpacking, so the
    // import can be tested without a server.
    task.transfer->unpacked = true;
    OnlineResult ok;
    ok.ok = true;
    // No result yet means the import has begun and is still running. It is stopped straight away,
    // before it can walk all the files.
    EXPECT_FALSE(onCollectionDownloaded(state, collection.name, ok, library).has_value());
    stopCollectionImports(state, library);

    std::set<std::string> titles;
    for (const SongRecord& row : library.entries) titles.insert(row.title);
    // 41 rows less the one whose file is gone make 40. The row count below must agree with this
    // set of titles, so no song was put back twice.
    EXPECT_EQ(titles.size(), 40u);
    EXPECT_EQ(titles.count("Song 0"), 0u);
    EXPECT_EQ(titles.count("Elsewhere"), 1u);
    EXPECT_EQ(library.entries.size(), 40u);
    // The rows put back must also be found by id, not only be present in the list.
    EXPECT_GE(library.indexOfId(library.entries.back().id), 0);
    // A stopped import leaves no done marker, so the collection does not pass for a finished one.
    EXPECT_FALSE(isCollectionDownloaded(temp.path / "data", collection));
}

// The job's name alone would let a second start in once the download is
// over; the import still walking the folder refuses it too.
TEST(CollectionImport, NoSecondStartWhileTheImportStillRuns) {
    CollectionsState state;
    OnlineJobList jobs;
    const SongCollection& collection = builtInCollections()[2];
    CollectionTask& task = state.tasks.emplace_back();
    task.collection = collection;
    // The task is marked as importing while the job list is empty, which is the moment when a
    // check of the job names alone would find nothing running.
    task.importing = true;
    int completions = 0;
    EXPECT_FALSE(startCollectionTask(state, jobs, OnlineClient{}, ServiceAddress{"127.0.0.1", 1}, "/nowhere",
                                     collection, [&](OnlineResult) { ++completions; }));
    // The refusal has to come before any job is queued or any second task is added.
    EXPECT_TRUE(jobs.jobs.empty());
    EXPECT_EQ(state.tasks.size(), 1u);
}

}  // namespace
}  // namespace kestrove::test

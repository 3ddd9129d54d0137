// The end of a solo play killed at seeded moments while it saves: every store
// must still load, each with its old or its new content.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <set>
#include <vector>

#include "app/end_of_play.h"
#include "app/play_start.h"
#include "app_harness.h"
#include "core/atomic_file.h"

// The AddressSanitizer runtime asks this function for its default options at start-up; in a build
// without the sanitizer nothing calls it. It is weak so that another definition linked into the
// same program does not clash with it.
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "detect_leaks=0"; }

namespace kestrove::test {
namespace {

// Counts attempts, not certain kills: a child that finishes before its timer fires uses up an
// attempt too.
constexpr int kKills = 300;

// SIGKILL cannot be caught, so the child ends on the spot: no destructor runs, no buffer is
// flushed and no half-done save is tidied up. As this runs inside a signal handler, it must keep
// to async-signal-safe calls.
void dieNow(int) {
    signal(SIGKILL, SIG_DFL);
    kill(getpid(), SIGKILL);
}

// A shell state whose solo play has just ended, cleared, with a recording.
void prepareEndedPlay(AppState& app, const std::filesystem::path& dataDir) {
    app.dataDir = dataDir;
    app.settingsPath = dataDir / "settings.ini";
    app.profiles.load(dataDir, "player");
    app.library.open(dataDir);
    app.replays.open(dataDir);
    // The library in the data folder must already hold a chart, since at(0) throws on an empty
    // one.
    const SongRecord song = app.library.entries.at(0);
    std::string status;
    // The ASSERT macros return without a value, which is why this helper is void and hands its
    // result back through `app`.
    ASSERT_TRUE(playSelectedChart(app.match, app.audio, app.settings, app.library, song, MatchMode::Singleplayer,
                                  status));
    beginPlay(app, songPlayStart(PlayKind::Solo, song));
    app.screen = Screen::Gameplay;
    ASSERT_TRUE(app.replays.recording.has_value());
    // The inputs go round the four directions at times from 0 to 9.95; input 5, for example, has
    // direction 1 at 0.25.
    for (int i = 0; i < 200; ++i) app.replays.recordInput(0, static_cast<Direction>(i % 4), NoteKind::Dance, i * 0.05);
    // The result is written straight into the match, so no frames have to be played before the
    // saving can begin.
    app.match.players[0].score = 812345;
    app.match.players[0].maxCombo = 4;
    app.match.roundWinner = 1;
}

// A play saved whole raises each count by one, so comparing two of these shows which stores took
// it.
struct StoreCounts {
    size_t scores = 0;
    int plays = 0;
    size_t replays = 0;
};

// Reads the stores through fresh objects, so the counts come from the disk and not from memory. It
// is a check as well: the library must open with its single chart. EXPECT is used because ASSERT
// cannot return from a function that gives a value.
StoreCounts loadStores(const std::filesystem::path& dataDir) {
    StoreCounts counts;
    ChartLibrary library;
    EXPECT_TRUE(library.open(dataDir));
    EXPECT_EQ(library.entries.size(), 1u);
    counts.scores = library.scores.size();
    ProfileStore profiles;
    profiles.load(dataDir, "player");
    counts.plays = profiles.active().totalPlays;
    ReplayStore replays;
    replays.open(dataDir);
    counts.replays = replays.replays.size();
    // A replay that is listed while its file is absent or cut short fails here, even if the count
    // looks right.
    for (const Replay& replay : replays.replays) {
        EXPECT_TRUE(replays.readReplayFile(replay).has_value()) << replay.file;
    }
    return counts;
}

// The end of play in a forked child, killed after `delayMicros` (0: never);
// the child's wait status.
int endPlayInChild(const std::filesystem::path& dataDir, long delayMicros) {
    // The child works on its own copy of memory, so all that its saves can change for the parent
    // is the files in the data folder.
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        AppState app;
        prepareEndedPlay(app, dataDir);
        // The timer is armed only after the preparation, so the delay runs against the saving and
        // not against loading the stores.
        if (delayMicros > 0) {
            signal(SIGALRM, dieNow);
            itimerval timer{};
            // tv_usec has to stay below one million, hence the split: 14999 becomes 0 s and 14999
            // µs. The interval stays zero, so the timer fires once.
            timer.it_value.tv_sec = delayMicros / 1000000;
            timer.it_value.tv_usec = delayMicros % 1000000;
            setitimer(ITIMER_REAL, &timer, nullptr);
        }
        finishPlay(app);
        // _exit keeps the child from returning into the test body and from flushing output buffers
        // copied from the parent, which would print twice. Code 3 sets a save that reported
        // trouble apart from a kill.
        _exit(app.statusLine == "Score and replay saved." ? 0 : 3);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child ? status : -1;
}

TEST(EndOfPlayKill, AKillDuringTheSavesLeavesEveryStoreOldOrNew) {
    TempDir temp;
    const auto dataDir = temp.path / "data";
    {
        // The scope closes this library before the first child opens the same folder.
        ChartLibrary library;
        library.open(dataDir);
        library.importPath(writeFile(temp.path / "song" / "a.sm", shortSong("Alpha")));
    }
    // The fixed seed gives the same delays on each run, though where a kill lands in the saving
    // still depends on the machine.
    std::mt19937 random(1109u);
    StoreCounts before = loadStores(dataDir);
    for (int attempt = 0; attempt < kKills; ++attempt) {
        // The remainder is 0 to 14999, so the delay is 1 to 15000 µs. Without the added 1 a delay
        // of 0 could come up, which means no kill.
        const int status = endPlayInChild(dataDir, 1 + static_cast<long>(random() % 15000));
        ASSERT_NE(status, -1);
        const bool killed = WIFSIGNALED(status);
        // Two endings are fine: killed by the signal, or finished ahead of the timer with
        // everything saved.
        ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
        const StoreCounts after = loadStores(dataDir);
        // Each store is judged by itself, because a kill between two saves leaves one with the new
        // play and the next without it. A lower count would mean that older plays were lost.
        EXPECT_TRUE(after.scores == before.scores || after.scores == before.scores + 1) << attempt;
        EXPECT_TRUE(after.plays == before.plays || after.plays == before.plays + 1) << attempt;
        EXPECT_TRUE(after.replays == before.replays || after.replays == before.replays + 1) << attempt;
        // The attempts share one folder, so the next one is measured from what this one left
        // behind.
        before = after;
    }
    // Left alone, the same saving completes and every store takes the new play.
    const int status = endPlayInChild(dataDir, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const StoreCounts after = loadStores(dataDir);
    EXPECT_EQ(after.scores, before.scores + 1);
    EXPECT_EQ(after.plays, before.plays + 1);
    EXPECT_EQ(after.replays, before.replays + 1);
}

// Leftovers of saves cut short in the folders the end of a play writes.
std::vector<std::filesystem::path> temporaryFiles(const std::filesystem::path& dataDir) {
    // Goes by file names alone and does not descend further. Both folders must exist, as
    // directory_iterator throws on a missing one.
    std::vector<std::filesystem::path> found;
    for (const auto& folder : {dataDir, dataDir / "replays"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (isAtomicWriteTemporaryName(entry.path().filename().string())) found.push_back(entry.path());
        }
    }
    return found;
}

TEST(EndOfPlayKill, OneStartUpAfterKillsLeavesNoTemporaryFileAndListsEveryWholeReplay) {
    AppHarness h;
    h.writeSetupDone();
    {
        ChartLibrary library;
        library.open(h.dataDir);
        library.importPath(writeFile(h.temp.path / "song" / "a.sm", shortSong("Alpha")));
    }
    std::mt19937 random(2024u);
    for (int attempt = 0; attempt < 40; ++attempt) {
        // Only a failed fork or wait matters here; whether the child was killed or finished makes
        // no difference.
        ASSERT_NE(endPlayInChild(h.dataDir, 1 + static_cast<long>(random() % 15000)), -1);
    }
    // However the kills fell, one leftover of each kind: a store's temporary
    // file, and a replay written whole before a kill took the index save.
    writeFile(atomicWriteTemporaryPath(h.dataDir / "scores.tsv"), "id\tscore\r\n");
    ReplayStore writer;
    writer.open(h.dataDir);
    writer.beginRecording("planted-chart", "Alpha", MatchMode::Singleplayer);
    writer.recordInput(0, Direction::Up, NoteKind::Dance, 1.25);
    Replay planted = *writer.recording;
    // Matches the single recordInput call above. No index save follows the write, so the writer
    // leaves the file on disk unlisted.
    planted.inputCount = 1;
    ASSERT_TRUE(writer.writeReplayFile(planted));

    // This start-up is what is being tested, so it has to come after the leftovers are planted.
    h.start();
    EXPECT_TRUE(temporaryFiles(h.dataDir).empty());
    std::set<std::filesystem::path> listed;
    for (const Replay& entry : h.app->replays.replays) listed.insert(entry.file);
    int whole = 0;
    for (const auto& entry : std::filesystem::directory_iterator(h.dataDir / "replays")) {
        Replay base;
        base.file = entry.path();
        // Files that do not read as a replay are passed over; each one that does must be listed.
        if (!h.app->replays.readReplayFile(base)) continue;
        ++whole;
        EXPECT_EQ(listed.count(entry.path()), 1u) << entry.path();
    }
    // Without this the loop could find no readable replay and still pass.
    EXPECT_GE(whole, 1);
    EXPECT_EQ(listed.count(planted.file), 1u);
}

}  // namespace
}  // namespace kestrove::test

/*
 * Runs the replay store through the whole life of a replay: recording, finishing, listing,
 * watching, importing and recovery after a lost index entry. A finished recording becomes a .kvr
 * file in the replays folder plus a row in replays.tsv. After a restart the list holds only the
 * row's figures, and the inputs are read from the .kvr file when a replay is loaded. The file is
 * therefore the real replay and the index a summary of it, which is why recovery can rebuild rows
 * from files. Each store must be opened on its folder before use, and inputs count only between
 * beginRecording and a finish or cancel.
 */
#include "content/replay_store.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/atomic_file.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;

void writeText(const fs::path& path, const std::string& text) {
    // Binary mode keeps "\r\n" exactly as written on every platform. The parent folder must
    // already exist.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Plays one short recording from start to finish. The second input lies 0.1234567891 after the
// first, so its time needs many digits to survive the file. The result is empty when the store
// could not save.
std::optional<Replay> recordPlay(ReplayStore& store, const std::string& chartId, double firstTime) {
    store.beginRecording(chartId, "Title " + chartId, MatchMode::Singleplayer);
    store.recordInput(0, Direction::Left, NoteKind::Dance, firstTime);
    store.recordInput(0, Direction::Up, NoteKind::Dance, firstTime + 0.1234567891);
    return store.finishRecordingWithFigures(900000, 12, 80, 0.95);
}

TEST(ReplayStore, RecordFinishAndWatchAgainAcrossRestart) {
    TempDir dir;
    ReplayStore store;
    store.open(dir.path);
    EXPECT_TRUE(fs::is_directory(dir.path / "replays"));
    // Opening creates the replays folder but no index; replays.tsv first appears when something is
    // saved.
    EXPECT_FALSE(fs::exists(dir.path / "replays.tsv"));
    const auto saved = recordPlay(store, "chart-a", 2.5);
    ASSERT_TRUE(saved.has_value());
    // Finishing also ends the recording, so later inputs cannot leak into it.
    EXPECT_FALSE(store.recording.has_value());
    EXPECT_TRUE(fs::exists(saved->file));

    const auto watched = store.loadLatestReplay("chart-a");
    ASSERT_TRUE(watched.has_value());
    ASSERT_EQ(watched->inputs.size(), 2u);
    EXPECT_EQ(watched->inputs[1].time, 2.5 + 0.1234567891);

    ReplayStore again;
    again.open(dir.path);
    ASSERT_EQ(again.replays.size(), 1u);
    // The index row carries the count and checksum but no inputs, so a freshly opened store knows
    // there are 2 without holding them. loadLatestReplay then fetches them from the file.
    EXPECT_TRUE(again.replays[0].inputs.empty());
    EXPECT_EQ(again.replays[0].inputCount, 2);
    const auto reloaded = again.loadLatestReplay("chart-a");
    ASSERT_TRUE(reloaded.has_value());
    EXPECT_EQ(reloaded->inputs.size(), 2u);
    EXPECT_EQ(reloaded->score, 900000);
    EXPECT_EQ(again.replayCount("chart-a"), 1);
    EXPECT_EQ(again.replayCount("other"), 0);
}

TEST(ReplayStore, RelativeDataFolderFindsItsReplaysAfterRestart) {
    TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.path);
    {
        ReplayStore store;
        // With a relative data folder the replay's path already begins with "data". If it were
        // stored like that and joined to the folder again on reading, the second store would look
        // in data/data/replays and find nothing.
        store.open("data");
        ASSERT_TRUE(recordPlay(store, "c", 1.0).has_value());
        ReplayStore again;
        again.open("data");
        EXPECT_TRUE(again.loadLatestReplay("c").has_value());
    }
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    fs::current_path(before);
}

TEST(ReplayStore, NothingRecordedMeansNothingWritten) {
    TempDir dir;
    ReplayStore store;
    store.open(dir.path);
    // Without beginRecording this input is ignored, and the finish after it has nothing to return.
    // Cancelling has the same effect on a recording that was started.
    store.recordInput(0, Direction::Left, NoteKind::Dance, 1.0);
    EXPECT_FALSE(store.finishRecordingWithFigures(1, 1, 1, 1).has_value());
    store.beginRecording("c", "t", MatchMode::BotBattle);
    store.cancelRecording();
    EXPECT_FALSE(store.finishRecordingWithFigures(1, 1, 1, 1).has_value());
    EXPECT_FALSE(fs::exists(dir.path / "replays.tsv"));
}

TEST(ReplayStore, UnwritableReplayIsNotAnnouncedAsSaved) {
    TempDir dir;
    ReplayStore store;
    store.open(dir.path);
    // A regular file where the replays folder should be: nothing can be written.
    fs::remove_all(store.replaysDir);
    writeText(store.replaysDir, "not a folder");
    store.beginRecording("c", "t", MatchMode::Singleplayer);
    store.recordInput(0, Direction::Left, NoteKind::Dance, 1.0);
    // A failed write returns nothing and adds nothing to the list, so no entry points at a missing
    // file. The recording is still closed, which leaves the store ready for the next play.
    EXPECT_FALSE(store.finishRecordingWithFigures(1, 1, 1, 1).has_value());
    EXPECT_FALSE(store.recording.has_value());
    EXPECT_TRUE(store.replays.empty());
}

TEST(ReplayStore, SameSecondRecordingsKeepFinishOrder) {
    TempDir dir;
    ReplayStore store;
    store.open(dir.path);
    const auto first = recordPlay(store, "c", 1.0);
    const auto second = recordPlay(store, "c", 2.0);
    ASSERT_TRUE(first && second);
    // Timestamps have a resolution of one second, so two quick plays may or may not share one, and
    // both outcomes are checked. On a tie the play that finished first stays in front; otherwise
    // the newer one leads.
    if (first->timestamp == second->timestamp) {
        EXPECT_EQ(store.latestReplay("c")->id, first->id);
    } else {
        EXPECT_EQ(store.latestReplay("c")->id, second->id);
    }
    // The ids must differ even within the same second, or the second file would replace the first.
    EXPECT_NE(first->id, second->id);
}

TEST(ReplayStore, ImportTwiceKeepsOneEntryAndAClashGetsAFreshId) {
    TempDir dir;
    ReplayStore store;
    store.open(dir.path);
    const fs::path dropped = dir.path / "Dropped Replay.KVR";
    // This file states no id, so the id comes from its name with the space removed. The upper-case
    // extension is accepted too.
    writeText(dropped, "KESTROVE_REPLAY 2\nchartId \"c9\"\nchartTitle \"Song\"\ninputs\n1\t1\t0\t0\n");
    std::string message;
    const auto first = store.importReplay(dropped, &message);
    ASSERT_TRUE(first.has_value()) << message;
    EXPECT_EQ(message, "Replay imported.");
    EXPECT_EQ(first->id, "DroppedReplay");
    // The same content under the same id is recognised as already present: the import succeeds but
    // the list does not grow.
    ASSERT_TRUE(store.importReplay(dropped, &message).has_value());
    EXPECT_EQ(store.replays.size(), 1u);

    // A different replay carrying the same id must not overwrite the first.
    const fs::path other = dir.path / "other.kvr";
    writeText(other, "KESTROVE_REPLAY 2\nid \"DroppedReplay\"\nchartId \"c9\"\ninputs\n2\t1\t3\t0\n");
    const auto clash = store.importReplay(other, &message);
    ASSERT_TRUE(clash.has_value());
    EXPECT_NE(clash->id, "DroppedReplay");
    EXPECT_EQ(store.replays.size(), 2u);
    // The first replay's file still holds its input at 1.0; had the clash overwritten it, the time
    // would be 2.0.
    EXPECT_EQ(store.readReplayFile(*first)->inputs.at(0).time, 1.0);
    // Importing that other replay again lands on the id it was given, not on a third one.
    const auto clashAgain = store.importReplay(other, &message);
    ASSERT_TRUE(clashAgain.has_value());
    EXPECT_EQ(clashAgain->id, clash->id);
    EXPECT_EQ(store.replays.size(), 2u);

    writeText(other, "not a replay");
    EXPECT_FALSE(store.importReplay(other, &message).has_value());
    EXPECT_EQ(message, "Replay file was invalid.");
    const fs::path escaping = dir.path / "esc.kvr";
    // The id inside a file is cleaned before it becomes a file name, so "../x" turns into x.kvr
    // within the replays folder instead of a path leading out of it. The empty input list does not
    // prevent the import.
    writeText(escaping, "KESTROVE_REPLAY 2\nid \"../x\"\nchartId \"c\"\ninputs\n");
    const auto sanitized = store.importReplay(escaping, &message);
    ASSERT_TRUE(sanitized.has_value());
    EXPECT_EQ(sanitized->file, store.replaysDir / "x.kvr");
}

TEST(ReplayStore, IndexRowsOfEveryShape) {
    TempDir dir;
    // The rows in turn: ten columns without count and checksum, twelve columns with an absolute
    // path, an unreadable score, an empty id, and a blank line. The last two are dropped.
    writeText(dir.path / "replays.tsv",
              "header ignored\r\n"
              "\"old\"\t\"c\"\t\"T\"\t\"Singleplayer\"\t5\t6\t7\t0.5\t\"2024-01-01 00:00:00\"\t\"replays/old.kvr\"\r\n"
              "\"new\"\t\"c\"\t\"T\"\t\"Singleplayer\"\t5\t6\t7\t0.5\t\"2025-01-01 00:00:00\"\t\"/abs/new.kvr\"\t3\t\"abcd\"\r\n"
              "\"bad\"\t\"c\"\t\"T\"\t\"Bot Battle\"\tx\t6\t7\t0.5\t\"2026-01-01 00:00:00\"\t\"f\"\t3\t\"abcd\"\r\n"
              "\"\"\t\"c\"\t\"T\"\t\"m\"\t1\t1\t1\t1\t\"t\"\t\"f\"\r\n"
              "\r\n");
    ReplayStore store;
    store.open(dir.path);
    ASSERT_EQ(store.replays.size(), 3u);
    EXPECT_EQ(store.replays[0].id, "new");  // newest first; the bad row's timestamp was never read
    EXPECT_EQ(store.replays[0].inputCount, 3);
    EXPECT_EQ(store.replays[1].id, "old");
    EXPECT_EQ(store.replays[1].inputCount, 0);
    // A relative path in the index is resolved against the data folder, not the working folder.
    EXPECT_EQ(store.replays[1].file, dir.path / "replays/old.kvr");
    EXPECT_EQ(store.replays[2].id, "bad");
    // Reading goes from left to right and stops at the unreadable score. The mode before it is
    // kept, while the 2026 timestamp after it stays empty, which sorts this row last instead of
    // first.
    EXPECT_EQ(store.replays[2].mode, "Bot Battle");
    EXPECT_EQ(store.replays[2].score, 0);
    EXPECT_EQ(store.replays[2].timestamp, "");
    ASSERT_TRUE(store.saveIndex());
    ReplayStore again;
    again.open(dir.path);
    EXPECT_EQ(again.replays.size(), 3u);
    // Saving and reopening keeps all three rows, the incomplete ones included, and the checksum
    // text passes through unchanged.
    EXPECT_EQ(again.replays[0].inputChecksum, "abcd");
}

TEST(ReplayStore, ModeNames) {
    EXPECT_EQ(replayModeName(MatchMode::Singleplayer), "Singleplayer");
    EXPECT_EQ(replayModeName(MatchMode::BotBattle), "Bot Battle");
    EXPECT_EQ(replayModeName(MatchMode::LocalMultiplayer), "Local Multiplayer");
    // A value outside the enumeration gets a name too, so a stray cast cannot leave the mode
    // blank.
    EXPECT_EQ(replayModeName(static_cast<MatchMode>(7)), "Unknown");
}

// A replay file as a finished play writes it, not yet in the index.
Replay plantReplay(const ReplayStore& store, const std::string& id, const std::string& chartId,
                   const std::string& timestamp) {
    Replay replay;
    replay.id = id;
    replay.chartId = chartId;
    replay.chartTitle = "Title " + chartId;
    replay.mode = "Singleplayer";
    replay.timestamp = timestamp;
    replay.score = 700000;
    replay.inputs = {{0.5, 0, Direction::Left, NoteKind::Dance}, {0.75, 0, Direction::Right, NoteKind::Dance}};
    replay.file = store.replaysDir / (id + ".kvr");
    // Only the file is written. The store is const here and its list is untouched, which is what
    // makes the replay unlisted.
    writeText(replay.file, formatReplayFile(replay));
    return replay;
}

TEST(ReplayStore, RecoveryListsEveryWholeUnlistedReplayAndLeavesTheRestOnDisk) {
    TempDir dir;
    ReplayStore store;
    store.open(dir.path);
    // This play is stamped with the current time, which falls between the planted years 2001 and
    // 2031 and gives the order b1, this one, c1.
    const auto listed = recordPlay(store, "chart-a", 1.0);
    ASSERT_TRUE(listed.has_value());
    const Replay newer = plantReplay(store, "b1", "chart-b", "2031-01-01 00:00:00");
    const Replay older = plantReplay(store, "c1", "chart-c", "2001-01-01 00:00:00");
    // Not listed: a changed input breaks the checksum, no chart id, an id already listed.
    Replay broken = plantReplay(store, "d1", "chart-d", "2031-01-01 00:00:00");
    std::string text = formatReplayFile(broken);
    // The replacement has the same length and leaves two readable inputs, so the count still
    // agrees and only the checksum reveals the change.
    text.replace(text.find("0.75"), 4, "0.76");
    writeText(broken.file, text);
    const Replay noChart = plantReplay(store, "e1", "", "2031-01-01 00:00:00");
    Replay twin = plantReplay(store, "f1", "chart-f", "2031-01-01 00:00:00");
    // The file is named f1.kvr but carries the listed replay's id. The id inside the file decides,
    // so it counts as already listed.
    twin.id = listed->id;
    writeText(twin.file, formatReplayFile(twin));
    // Files that are no replay of the folder's own.
    writeText(store.replaysDir / "notes.txt", "KESTROVE_REPLAY 2\r\n");
    fs::create_directories(store.replaysDir / "folder.kvr");
    // Bigger than start-up reads: a whole replay padded out (sparse) past the limit.
    const Replay big = plantReplay(store, "g1", "chart-g", "2031-01-01 00:00:00");
    std::string unstated = formatReplayFile(big);
    // Cutting everything from "inputCount" up to the "inputs" line removes the stated count and
    // checksum. The padding therefore cannot cause a mismatch, and the size limit is what has to
    // keep this file out.
    unstated.erase(unstated.find("inputCount"), unstated.find("inputs\r\n") - unstated.find("inputCount"));
    writeText(big.file, unstated);
    // One byte over the limit is enough.
    fs::resize_file(big.file, kRecoveredReplayMaxBytes + 1);

    EXPECT_EQ(store.recoverUnlistedReplays(), 2);
    ASSERT_EQ(store.replays.size(), 3u);
    EXPECT_EQ(store.replays[0].id, "b1");  // newest first
    EXPECT_EQ(store.replays[1].id, listed->id);
    EXPECT_EQ(store.replays[2].id, "c1");
    EXPECT_TRUE(store.replays[0].inputs.empty());
    // A recovered entry looks like one read from the index: the count and checksum are filled in
    // from the file, and the inputs are let go again.
    EXPECT_EQ(store.replays[0].inputCount, 2);
    EXPECT_EQ(store.replays[0].inputChecksum, replayInputChecksum(newer.inputs));
    EXPECT_EQ(store.replays[0].file, newer.file);
    // Refused files stay where they are; recovery never deletes.
    for (const fs::path& file : {broken.file, noChart.file, twin.file, big.file}) EXPECT_TRUE(fs::exists(file));

    // The index was saved: a restart lists the same three, and a second recovery adds nothing.
    ReplayStore again;
    again.open(dir.path);
    ASSERT_EQ(again.replays.size(), 3u);
    EXPECT_EQ(again.recoverUnlistedReplays(), 0);
    const auto watched = again.loadLatestReplay("chart-c");
    ASSERT_TRUE(watched.has_value());
    EXPECT_EQ(watched->inputs.size(), 2u);
    EXPECT_EQ(watched->file, older.file);
}

TEST(ReplayStore, RecoveryWithNothingUnlistedLeavesTheIndexFileAlone) {
    TempDir dir;
    ReplayStore store;
    store.open(dir.path);
    EXPECT_EQ(store.recoverUnlistedReplays(), 0);
    // With nothing to add, no save happens, so a missing index stays missing instead of being
    // created empty.
    EXPECT_FALSE(fs::exists(dir.path / "replays.tsv"));
}

}  // namespace
}  // namespace kestrove

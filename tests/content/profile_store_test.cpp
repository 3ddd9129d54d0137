/*
 * Follows a local player profile from first start through renames, recorded plays and restarts,
 * and checks how a damaged table is read. Changes stay in memory until save writes profiles.tsv,
 * so the restart tests save first and then load a second store from the same folder. The last test
 * hands one PlayerState to both the profile store and the replay store, since a finished play
 * feeds both.
 */
#include "content/profile_store.h"

#include <gtest/gtest.h>

#include <fstream>

#include "content/replay_store.h"
#include "core/atomic_file.h"
#include "engine/player_state.h"
#include "core/hash.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

TEST(ProfileStore, FirstStartMakesOneActiveProfile) {
    TempDir dir;
    ProfileStore store;
    store.load(dir.path, "player");
    ASSERT_TRUE(store.save());
    ASSERT_EQ(store.profiles.size(), 1u);
    // The id is a hash of the name given at first start, so it can be predicted from that name.
    EXPECT_EQ(store.profiles[0].id, "local-" + fnv1aHex("player"));
    EXPECT_EQ(store.profiles[0].displayName, "player");
    EXPECT_TRUE(std::filesystem::exists(dir.path / "profiles.tsv"));

    ProfileStore blank;
    TempDir other;
    // A name of spaces alone counts as no name and falls back to "player".
    blank.load(other.path, "   ");
    EXPECT_EQ(blank.profiles[0].displayName, "player");
}

TEST(ProfileStore, RenameKeepsIdAcrossRestart) {
    TempDir dir;
    ProfileStore store;
    store.load(dir.path, "alice");
    const std::string id = store.profiles[0].id;
    // Surrounding spaces are trimmed. The id is not computed again from the new name, so whatever
    // refers to the profile by id stays valid.
    store.renameActive("  bob ");
    EXPECT_EQ(store.profiles[0].displayName, "bob");
    EXPECT_EQ(store.profiles[0].id, id);
    ASSERT_TRUE(store.save());
    ProfileStore again;
    // The name passed to load matters only when no profile is stored; here "carol" is ignored.
    again.load(dir.path, "carol");
    ASSERT_EQ(again.profiles.size(), 1u);
    EXPECT_EQ(again.profiles[0].displayName, "bob");
    EXPECT_EQ(again.profiles[0].id, id);
}

TEST(ProfileStore, BestsMoveIndependentlyAndTotalsPass32Bits) {
    TempDir dir;
    ProfileStore store;
    store.load(dir.path, "p");
    store.recordPlay("c1", "One", MatchMode::Singleplayer, 500, 90, 40);
    store.recordPlay("c2", "Two", MatchMode::BotBattle, 200, 120, 10);
    // A negative score still counts as a play and sets the last chart, but adds nothing: 500 + 200
    // + 0 = 700. The best score and health stay with the first play and the best combo with the
    // second.
    store.recordPlay("c3", "Three", MatchMode::Singleplayer, -5, 0, 0);
    const Profile& p = store.profiles[0];
    EXPECT_EQ(p.totalPlays, 3);
    EXPECT_EQ(p.totalScore, 700);
    EXPECT_EQ(p.bestScore, 500);
    EXPECT_EQ(p.bestCombo, 120);
    EXPECT_EQ(p.bestHealth, 40);
    EXPECT_EQ(p.lastChartTitle, "Three");
    EXPECT_EQ(p.lastMode, "Singleplayer");

    for (int i = 0; i < 3000; ++i) store.recordPlay("c", "t", MatchMode::Singleplayer, 1000000, 1, 1);
    // The expected total is 3,000,000,700, beyond a signed 32-bit integer; the LL suffix makes the
    // multiplication here 64-bit as well.
    EXPECT_EQ(store.profiles[0].totalScore, 700 + 3000LL * 1000000);
    ASSERT_TRUE(store.save());
    ProfileStore again;
    again.load(dir.path, "p");
    EXPECT_EQ(again.profiles[0].totalScore, 700 + 3000LL * 1000000);
}

TEST(ProfileStore, ActiveMarksAndDroppedRows) {
    TempDir dir;
    std::ofstream(dir.path / "profiles.tsv", std::ios::binary)
        << "header\r\n"
        << "\"a\"\t\"A\"\t\"t\"\t\"t\"\t1\t2\t3\t4\t5\t\"\"\t\"\"\t\"\"\t\"true\"\r\n"
        << "\"b\"\t\"\"\t\"t\"\t\"t\"\t1\t2\t3\t4\t5\t\"\"\t\"\"\t\"\"\t\"1\"\r\n"
        << "\"c\"\t\"C\"\t\"t\"\t\"t\"\t1\t2\t3\t4\t5\t\"\"\t\"\"\t\"\"\t\"TRUE\"\r\n"
        << "\"d\"\t\"D\"\t\"t\"\t\"t\"\t1\t2\t3\t4\t5\t\"\"\t\"\"\t\"\"\t\"True\"\r\n"
        << "\"e\"\t\"E\"\t\"t\"\t\"t\"\tx\t2\t3\t4\t5\t\"\"\t\"\"\t\"\"\t\"1\"\r\n";
    ProfileStore store;
    store.load(dir.path, "ignored");
    ASSERT_EQ(store.profiles.size(), 4u);
    // Rows "a" and "d" spell the mark "true" and "True", yet "c" with "TRUE" becomes active.
    EXPECT_EQ(store.activeIndex, 1);  // "c", after the row without a name was dropped
    EXPECT_EQ(store.profiles[3].id, "e");
    // The unreadable "x" reads as 0 and stops the number reading, so bestHealth is 0 although the
    // row holds a 5.
    EXPECT_EQ(store.profiles[3].totalPlays, 0);
    EXPECT_EQ(store.profiles[3].bestHealth, 0);
    ASSERT_TRUE(store.save());
    const std::string text = *readWholeFile(dir.path / "profiles.tsv");
    // Whatever spelling was read, the active row is saved with "1".
    EXPECT_NE(text.find("\"C\"\t\"t\"\t\"t\"\t1\t2\t3\t4\t5\t\"\"\t\"\"\t\"\"\t\"1\"\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kestrove

namespace kestrove {
namespace {

TEST(ProfileStore, RecordResultTakesTheSongAndTheSidesFigures) {
    TempDir dir;
    ProfileStore store;
    store.load(dir.path, "p");
    SongRecord song;
    song.id = "abc";
    song.title = "Song";
    PlayerState side("p");
    side.score = 777;
    side.maxCombo = 12;
    side.health = 55;
    store.recordResult(song, MatchMode::Singleplayer, side);
    EXPECT_EQ(store.profiles[0].lastChartId, "abc");
    EXPECT_EQ(store.profiles[0].bestScore, 777);
    EXPECT_EQ(store.profiles[0].bestHealth, 55);

    ReplayStore replays;
    replays.open(dir.path);
    replays.beginRecording("abc", "Song", MatchMode::Singleplayer);
    replays.recordInput(0, Direction::Down, NoteKind::Dance, 2.0);
    const auto saved = replays.finishRecording(side);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->score, 777);
    // The replay takes the side's clamped accuracy, not a raw figure.
    EXPECT_EQ(saved->accuracy, side.clampedAccuracy());
}

}  // namespace
}  // namespace kestrove

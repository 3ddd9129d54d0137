/*
 * Proves what ReplayStore does with its match summary list by looking at it from three sides: the
 * returned value, the tab-separated file on disk and a second store opened on the same folder.
 * Each test has its own temporary folder and calls open before anything else on the store, because
 * open sets the paths and reads what is already there. Two tests then step around the normal
 * calls, one by planting a file before open and one by redirecting summariesPath before an add.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "content/replay_store.h"
#include "core/atomic_file.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;

TEST(MatchSummaries, AddFallsBackToTitleAndRoundTrips) {
    TempDir dir;
    ReplayStore store;
    store.open(dir.path);
    MatchSummaryStats stats;
    stats.duration = 123.456789;
    stats.reason = 4;
    stats.winner = 1;
    stats.setComplete = true;
    stats.playerValue = 42;
    stats.opponentMaxCombo = 9;
    // With neither chart id nor title there is nothing to file the match under, so the add is
    // refused. The next call has a title, which then serves as the chart id.
    EXPECT_FALSE(store.addMatchSummary("", "", MatchMode::BotBattle, stats).has_value());
    const auto added = store.addMatchSummary("", "Procedural Battle", MatchMode::BotBattle, stats);
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->chartId, "Procedural Battle");
    const auto text = readWholeFile(store.summariesPath);
    ASSERT_TRUE(text.has_value());
    // The duration 123.456789 is stored with three decimals, and setComplete becomes the 1 after
    // the winner.
    EXPECT_NE(text->find("\t123.457\t4\t1\t1\t0\t0\t1\t42\t"), std::string::npos);

    ReplayStore again;
    again.open(dir.path);
    const auto latest = again.latestMatchSummary("Procedural Battle");
    ASSERT_TRUE(latest.has_value());
    EXPECT_EQ(latest->mode, "Bot Battle");
    EXPECT_TRUE(latest->stats.setComplete);
    EXPECT_EQ(latest->stats.opponentMaxCombo, 9);
}

TEST(MatchSummaries, StoredValuesAreClampedAndShortRowsDefault) {
    TempDir dir;
    std::ofstream(dir.path / "match_summaries.tsv", std::ios::binary)
        << "h\r\n"
        << "\"a\"\t\"c\"\t\"T\"\t\"Bot Battle\"\t\"2025-01-01 00:00:00\"\t5\t9\t-1\t2\t1\t1\t5\t1\t2\t3\t4\t5\t6\t7\t8\r\n"
        << "\"b\"\t\"d\"\t\"T\"\t\"Bot Battle\"\t\"2024-01-01 00:00:00\"\r\n"
        << "\"\"\t\"d\"\t\"T\"\t\"m\"\t\"t\"\r\n";
    ReplayStore store;
    store.open(dir.path);
    // The header line is skipped and the last row is dropped for its empty id, leaving "a" and
    // "b".
    ASSERT_EQ(store.summaries.size(), 2u);
    EXPECT_EQ(store.summaries[0].stats.reason, 4);
    EXPECT_EQ(store.summaries[0].stats.winner, 0);
    EXPECT_TRUE(store.summaries[0].stats.setComplete);
    // Row "b" ends after its timestamp, so its figures keep their defaults; the round number
    // starts at 1, not 0.
    EXPECT_EQ(store.summaries[1].stats.duration, 0);
    EXPECT_EQ(store.summaries[1].stats.roundNumber, 1);
    ASSERT_TRUE(store.saveSummaries());
    // The planted row holds 1 1 5 1 2 3 here, so this run can match only if the 5 was saved as 1.
    EXPECT_NE(readWholeFile(store.summariesPath)->find("\t1\t1\t1\t1\t2\t3"), std::string::npos);
}

TEST(MatchSummaries, FailedSaveLeavesListAsBefore) {
    TempDir dir;
    ReplayStore store;
    store.open(dir.path);
    ASSERT_TRUE(store.addMatchSummary("c", "T", MatchMode::LocalMultiplayer, {}).has_value());
    const auto before = store.summaries;
    // Point the file at a folder so the rename over it fails.
    store.summariesPath = dir.path / "replays";
    EXPECT_FALSE(store.addMatchSummary("c", "T", MatchMode::LocalMultiplayer, {}).has_value());
    ASSERT_EQ(store.summaries.size(), before.size());
    EXPECT_EQ(store.summaries[0].id, before[0].id);
}

}  // namespace
}  // namespace kestrove

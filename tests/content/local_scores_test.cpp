/*
 * Checks how scores are added, ranked, looked up per chart and stored as text. ChartLibrary keeps
 * its score list sorted as rows are added, and topScores picks one chart's rows from it in that
 * order. The later tests save through one library and read through another, then feed damaged text
 * straight to parseScoresFile.
 */
#include "content/local_scores.h"

#include <gtest/gtest.h>

#include <cctype>

#include "content/chart_library.h"
#include "content/record_mode_name.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

// Two rows for "a" tie at 500, so maxCombo tells them apart: 1 was added before 3 and must stay
// ahead of it, both in the full list and in topScores.
TEST(LocalScores, SortHighestFirstAndKeepEarlierOfEqualScores) {
    ChartLibrary library;
    library.addScore("a", MatchMode::Singleplayer, 500, 1, 10);
    library.addScore("b", MatchMode::Singleplayer, 900, 2, 20);
    library.addScore("a", MatchMode::Singleplayer, 500, 3, 30);
    library.addScore("a", MatchMode::Singleplayer, 700, 4, 40);
    ASSERT_EQ(library.scores.size(), 4u);
    EXPECT_EQ(library.scores[0].chartId, "b");
    EXPECT_EQ(library.scores[1].maxCombo, 4);
    EXPECT_EQ(library.scores[2].maxCombo, 1);
    EXPECT_EQ(library.scores[3].maxCombo, 3);

    const std::vector<ScoreRecord> top = library.topScores("a", 3);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].score, 700);
    EXPECT_EQ(top[1].maxCombo, 1);
    EXPECT_EQ(top[2].maxCombo, 3);
}

TEST(LocalScores, TopScoresReturnsAtMostN) {
    ChartLibrary library;
    // Scores are added from lowest to highest, 0 to 400, so the expected order is the reverse of
    // insertion. For n = 2 the loop below checks 100 * (4 - 0) = 400 and then 300.
    for (int i = 0; i < 5; ++i) library.addScore("five", MatchMode::Singleplayer, 100 * i, i, 50);
    library.addScore("two", MatchMode::Singleplayer, 10, 0, 50);
    library.addScore("two", MatchMode::Singleplayer, 20, 0, 50);
    for (int32_t n = 0; n <= 5; ++n) {
        const auto five = library.topScores("five", n);
        ASSERT_EQ(five.size(), static_cast<size_t>(n)) << n;
        for (int32_t i = 0; i < n; ++i) EXPECT_EQ(five[i].score, 100 * (4 - i)) << n;
        // "two" has just two rows, so asking for more returns both without padding.
        EXPECT_EQ(library.topScores("two", n).size(), static_cast<size_t>(std::min(n, 2))) << n;
        EXPECT_TRUE(library.topScores("none", n).empty()) << n;
    }
    SongRecord entry;
    entry.id = "two";
    EXPECT_EQ(library.topScores(entry, 3).size(), 2u);
}

TEST(LocalScores, ModeTextTimestampAndFileRoundTrip) {
    EXPECT_EQ(recordModeName(MatchMode::Singleplayer), "Singleplayer");
    EXPECT_EQ(recordModeName(MatchMode::BotBattle), "Bot Battle");
    EXPECT_EQ(recordModeName(MatchMode::LocalMultiplayer), "Local Multiplayer");
    EXPECT_EQ(recordModeName(static_cast<MatchMode>(7)), "Unknown");

    TempDir dir;
    ChartLibrary library;
    library.open(dir.path);
    // The quote and backslash in the id test the escaping in the file, and mode 7 has no name, so
    // it is stored as "Unknown". The score of 1000000 keeps this row at index 0 ahead of the 5
    // added next.
    library.addScore("c\"1\\", static_cast<MatchMode>(7), 1000000, 42, 100);
    SongRecord entry;
    entry.id = "c2";
    // This overload takes the id from the record and no mode, which is recorded as Singleplayer.
    // The last argument is the health, checked after reloading.
    library.addScore(entry, 5, 1, 3);
    EXPECT_EQ(library.scores[0].mode, "Unknown");
    EXPECT_EQ(library.scores[1].mode, "Singleplayer");
    // Two digits for month, day, hour, minute and second: "2024-03-05 07:08:09".
    const std::string& stamp = library.scores[0].timestamp;
    const std::string shape = "dddd-dd-dd dd:dd:dd";
    ASSERT_EQ(stamp.size(), shape.size());
    for (size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 'd') {
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(stamp[i]))) << stamp;
        } else {
            EXPECT_EQ(stamp[i], shape[i]) << stamp;
        }
    }
    std::string error;
    ASSERT_TRUE(library.saveScores(&error)) << error;
    ChartLibrary reopened;
    reopened.open(dir.path);
    ASSERT_EQ(reopened.scores.size(), 2u);
    EXPECT_EQ(reopened.scores[0].chartId, "c\"1\\");
    EXPECT_EQ(reopened.scores[0].score, 1000000);
    // The reloaded time must be the stored text, not a new stamp taken while loading.
    EXPECT_EQ(reopened.scores[0].timestamp, library.scores[0].timestamp);
    EXPECT_EQ(reopened.scores[1].health, 3);
}

TEST(LocalScores, DamagedRowsAreSkippedNotZeroed) {
    // Two rows survive: "a", whose line ends in \r\n, and "e", which lacks just the timestamp. The
    // others are dropped whole: an empty id, a score of abc, a combo of 99999999999 that does not
    // fit in 32 bits, a row without health, and a blank line.
    const std::string text =
        "chartId\tmode\tscore\tmaxCombo\thealth\ttimestamp\n"
        "\"a\"\t\"Singleplayer\"\t800\t10\t90\t\"2024-03-05 07:08:09\"\r\n"
        "\"\"\t\"Singleplayer\"\t700\t10\t90\t\"2024-03-05 07:08:09\"\n"
        "\"b\"\t\"Singleplayer\"\tabc\t10\t90\t\"2024-03-05 07:08:09\"\n"
        "\"c\"\t\"Singleplayer\"\t600\t99999999999\t90\t\"x\"\n"
        "\"d\"\t\"Singleplayer\"\t500\t10\n"
        "\n"
        "\"e\"\t\"Singleplayer\"\t400\t10\t90\n";
    const std::vector<ScoreRecord> rows = parseScoresFile(text);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].chartId, "a");
    EXPECT_EQ(rows[0].timestamp, "2024-03-05 07:08:09");
    EXPECT_EQ(rows[1].chartId, "e");  // only the timestamp is missing
    EXPECT_EQ(rows[1].score, 400);
    EXPECT_EQ(rows[1].timestamp, "");
    // Loading keeps the file's order.
    EXPECT_EQ(parseScoresFile(formatScoresFile({rows[1], rows[0]}))[0].chartId, "e");
}

}  // namespace
}  // namespace kestrove

#include <gtest/gtest.h>

#include <string>

#include "content/local_scores.h"
#include "content/maps_file.h"
#include "test_support/text_mutation.h"

namespace kestrove {
namespace {

// Damaged store files (a hand edit gone wrong, a disk error) must load
// without crashing and keep only rows that read whole.
TEST(StoreFiles, MutatedFilesNeverCrashAndKeepOnlyRowsWithIds) {
    SongRecord row;
    row.id = "1f";
    row.title = "T \"q\" \\ x";
    row.source = "/s/a.sm";
    row.previewStart = 1.5;
    const std::string maps = formatMapsFile({row, row, row});
    const ScoreRecord score{"1f", "Singleplayer", 900, 10, 50, "2024-03-05 07:08:09"};
    const std::string scores = formatScoresFile({score, score, score});
    const std::vector<std::string> tokens = {"\"", "\\", "\t", " ", "\r\n", "\n", "nan", "1e999", "-", "\"\""};

    int kept = 0;
    runMutationLoop({maps}, tokens, 1234, 20000, [&](const std::string& text) {
        for (const SongRecord& back : parseMapsFile(text)) {
            EXPECT_FALSE(back.id.empty());
            ++kept;
        }
    });
    runMutationLoop({scores}, tokens, 4321, 20000, [&](const std::string& text) {
        for (const ScoreRecord& back : parseScoresFile(text)) {
            EXPECT_FALSE(back.chartId.empty());
            ++kept;
        }
    });
    EXPECT_GT(kept, 0);  // the loop reaches rows that still read
}

}  // namespace
}  // namespace kestrove

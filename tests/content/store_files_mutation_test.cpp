#include <gtest/gtest.h>

#include <random>
#include <string>

#include "content/local_scores.h"
#include "content/maps_file.h"

namespace kestrove {
namespace {

// Damaged store files (a crash mid-edit by hand, a disk error) must load
// without crashing and keep only rows that read whole.
TEST(StoreFiles, MutatedFilesNeverCrashAndKeepOnlyRowsWithIds) {
    SongRecord row;
    row.id = "1f";
    row.title = "T \"q\" \\ x";
    row.source = "/s/a.sm";
    row.previewStart = 1.5;
    const std::string maps = formatMapsFile({row, row, row});
    ScoreRecord score{"1f", "Singleplayer", 900, 10, 50, "2024-03-05 07:08:09"};
    const std::string scores = formatScoresFile({score, score, score});
    const char alphabet[] = "\"\\\t \r\nx0-.e9";
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        for (const std::string* original : {&maps, &scores}) {
            std::string text = *original;
            const int edits = 1 + static_cast<int>(random() % 6);
            for (int e = 0; e < edits; ++e) {
                const size_t at = random() % text.size();
                switch (random() % 3) {
                    case 0: text[at] = alphabet[random() % (sizeof alphabet - 1)]; break;
                    case 1: text.erase(at, 1 + random() % 8); break;
                    default: text.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]); break;
                }
                if (text.empty()) text = "x";
            }
            if (original == &maps) {
                for (const SongRecord& back : parseMapsFile(text)) EXPECT_FALSE(back.id.empty());
            } else {
                for (const ScoreRecord& back : parseScoresFile(text)) EXPECT_FALSE(back.chartId.empty());
            }
        }
    }
}

}  // namespace
}  // namespace kestrove

#include "content/chart_display_name.h"

#include <gtest/gtest.h>

namespace kestrove {
namespace {

TEST(ChartDisplayName, LeavesOutEmptyPartsAndMeterZero) {
    struct Case {
        const char* artist;
        const char* title;
        const char* difficulty;
        int32_t meter;
        const char* expected;
    };
    const Case cases[] = {
        {"A", "T", "Hard", 12, "A - T [Hard] 12"},
        {"", "T", "", 0, "T"},
        {"A", "T", "", 3, "A - T 3"},
        {"", "T", "Chart", -1, "T [Chart]"},
    };
    for (const Case& c : cases) {
        SongRecord entry;
        entry.artist = c.artist;
        entry.title = c.title;
        entry.difficulty = c.difficulty;
        entry.meter = c.meter;
        EXPECT_EQ(chartDisplayName(entry), c.expected);
    }
}

}  // namespace
}  // namespace kestrove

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
        {" \t", "T", "", 0, "T"},                       // a blank artist is left out like an empty one
        {"A", "", "Hard", 5, "A - Escapes [Hard] 5"},  // an empty title shows the file name
    };
    for (const Case& c : cases) {
        SongRecord entry;
        entry.artist = c.artist;
        entry.title = c.title;
        entry.difficulty = c.difficulty;
        entry.meter = c.meter;
        entry.source = "/songs/escapes/Escapes.sm";
        EXPECT_EQ(chartDisplayName(entry), c.expected) << c.artist << "|" << c.title;
    }
}

TEST(ChartDisplayName, BlankTitlesShowTheFileNameAndBlankArtistsUnknownArtist) {
    struct Case {
        const char* title;
        const char* artist;
        const char* source;
        const char* shownTitle;
        const char* shownArtist;
    };
    const Case cases[] = {
        {"Sunrise", "Kai", "/s/a.sm", "Sunrise", "Kai"},
        {" Sunrise ", " Kai", "/s/a.sm", " Sunrise ", " Kai"},  // texts with content stay exactly as read
        {"", "", "/songs/Escapes/Escapes.sm", "Escapes", "Unknown artist"},
        {" \t\r\n", "  ", "/songs/x/Map Name (Mapper) [Hard].osu", "Map Name (Mapper) [Hard]", "Unknown artist"},
        {"", "Kai", "/songs/x/song.tar.sm", "song.tar", "Kai"},
        {"", "Kai", "", "", "Kai"},        // no file name to fall back on
        {" ", "Kai", "/songs/x/ .sm", " ", "Kai"},  // a blank file name is no better
    };
    for (const Case& c : cases) {
        SongRecord entry;
        entry.title = c.title;
        entry.artist = c.artist;
        entry.source = c.source;
        EXPECT_EQ(shownChartTitle(entry), c.shownTitle) << c.source;
        EXPECT_EQ(shownChartArtist(entry), c.shownArtist) << c.source;
        EXPECT_EQ(entry.title, c.title);  // the stored field stays as read
    }
}

}  // namespace
}  // namespace kestrove

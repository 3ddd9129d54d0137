/*
 * Tests the chart library from its parts up to its files: the chart id, the text format of
 * maps.tsv, the rows in memory, and saving. Rows are made by addOrUpdate or put straight into
 * entries, then sorted, looked up by id, written out and read back. Two tests check sorting and
 * look-ups against plain references, a std::stable_sort and a linear scan, over many random
 * shapes. The saving tests cover a write still running in the background, a folder that cannot be
 * written, and a write cut off by a file-size limit. That last one changes limits of the whole
 * process and restores them at once.
 */
#include "content/chart_library.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "content/chart_fingerprint.h"
#include "content/maps_file.h"
#include "core/atomic_file.h"
#include "core/hash.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;

// Makes a chart whose id depends on the arguments only. Notes go round the lanes, one per beat and
// half a second apart from 2.0 on, so i = 5 gives id 6, lane 1, beat 5 and time 4.5.
Chart chartWithNotes(const std::string& title, const std::string& difficulty, int32_t meter, int noteCount) {
    Chart chart;
    chart.title = title;
    chart.artist = "Band";
    chart.difficulty = difficulty;
    chart.meter = meter;
    for (int i = 0; i < noteCount; ++i) {
        Note note;
        note.id = i + 1;
        note.lane = static_cast<Direction>(i % 4);
        note.beat = i;
        note.time = 2.0 + i * 0.5;
        chart.notes.push_back(note);
    }
    return chart;
}

// A row meant to strain the text format: quotes, backslashes and the tab that parts columns inside
// texts, an empty path, a negative meter, and a tempo that is written with an exponent.
SongRecord awkwardRecord() {
    SongRecord row;
    row.id = "abc123";
    row.title = "Say \"Hi\"\\Bye\tTabbed";
    row.artist = "A \\\\ B";
    row.difficulty = "Hard";
    row.meter = -3;
    row.format = "StepMania";
    row.source = "/songs/x \"q\"/a.sm";
    row.music = "/songs/x/a b.ogg";
    row.banner = "/songs/x/bn.png";
    row.background = "";
    row.previewStart = 12.5;
    row.previewLength = 0.25;
    row.chartIndex = 2;
    row.minBpm = 120;
    row.maxBpm = 1.5e6;
    return row;
}

// Compares field by field so that a failure names the field. Numbers may differ by a few units in
// the last place, since they have been through text.
void expectSameRecord(const SongRecord& a, const SongRecord& b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.artist, b.artist);
    EXPECT_EQ(a.difficulty, b.difficulty);
    EXPECT_EQ(a.meter, b.meter);
    EXPECT_EQ(a.format, b.format);
    EXPECT_EQ(a.source, b.source);
    EXPECT_EQ(a.music, b.music);
    EXPECT_EQ(a.banner, b.banner);
    EXPECT_EQ(a.background, b.background);
    EXPECT_DOUBLE_EQ(a.previewStart, b.previewStart);
    EXPECT_DOUBLE_EQ(a.previewLength, b.previewLength);
    EXPECT_EQ(a.chartIndex, b.chartIndex);
    EXPECT_DOUBLE_EQ(a.minBpm, b.minBpm);
    EXPECT_DOUBLE_EQ(a.maxBpm, b.maxBpm);
}

TEST(ChartFingerprint, HashesIdentityAndNotesInTheDocumentedText) {
    Chart chart;
    chart.title = "Song";
    chart.artist = "Band";
    chart.difficulty = "Hard";
    chart.meter = 7;
    Note note;
    note.id = 1;
    note.lane = Direction::Up;
    note.beat = 4;
    note.time = 3.5;
    note.endBeat = 4;
    note.endTime = 3.5;
    chart.notes.push_back(note);
    // The note reads as id 1, lane 2 for Up, kind 0, then beat, time, end beat and end time.
    // Writing the text out here pins the format, which a comparison of two computed ids would not.
    EXPECT_EQ(chartFingerprint(chart), fnv1aHex("Song|Band|Hard|7|1:2:0:4:3.5:4:3.5|"));

    // Paths, format, preview and tempo are not part of the id.
    Chart moved = chart;
    moved.sourcePath = "/elsewhere/x.ssc";
    moved.format = "osu!mania";
    moved.previewStart = 9;
    moved.minBpm = 99;
    moved.chartIndex = 4;
    EXPECT_EQ(chartFingerprint(moved), chartFingerprint(chart));

    // The empty difficulty still leaves its bar, the meter defaults to 0, and without notes the
    // text ends there.
    Chart bare;
    bare.title = "Song";
    bare.artist = "Band";
    EXPECT_EQ(chartFingerprint(bare), fnv1aHex("Song|Band||0|"));
}

TEST(MapsFile, RoundTripKeepsQuotesBackslashesAndTabs) {
    SongRecord second = awkwardRecord();
    // The second row checks that an empty text in the middle of a row does not shift the columns
    // after it.
    second.id = "ff";
    second.title = "";
    const std::vector<SongRecord> rows = {awkwardRecord(), second};
    const std::string text = formatMapsFile(rows);
    EXPECT_TRUE(
        text.starts_with("id\ttitle\tartist\tdifficulty\tmeter\tformat\tsource\tmusic\tbanner\tbackground\t"
                         "previewStart\tpreviewLength\tchartIndex\tminBpm\tmaxBpm\r\n"));
    // Numbers stand without quotes, and 1.5e6 has turned into its six-digit form.
    EXPECT_NE(text.find("\t12.5\t0.25\t2\t120\t1.5e+06\r\n"), std::string::npos);
    const std::vector<SongRecord> back = parseMapsFile(text);
    ASSERT_EQ(back.size(), 2u);
    expectSameRecord(back[0], rows[0]);
    expectSameRecord(back[1], rows[1]);
}

TEST(MapsFile, NumbersKeepSixSignificantDigits) {
    SongRecord row = awkwardRecord();
    // Saving rounds these on purpose: 123.4567 becomes 123.457 and 12.345678 becomes 12.3457. A
    // value read back from the file is therefore not always the one that was stored.
    row.previewStart = 123.4567;
    row.minBpm = 12.345678;
    row.maxBpm = 0.00001;
    const std::vector<SongRecord> back = parseMapsFile(formatMapsFile({row}));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_DOUBLE_EQ(back[0].previewStart, 123.457);
    EXPECT_DOUBLE_EQ(back[0].minBpm, 12.3457);
    EXPECT_DOUBLE_EQ(back[0].maxBpm, 1e-05);
}

TEST(MapsFile, ElevenColumnRowsLoadWithoutBannerBackgroundOrPreview) {
    // This layout lacks banner, background, previewStart and previewLength, 15 columns less 4, and
    // its lines end in a bare line feed. The reader has to take both layouts.
    const std::string text =
        "id\ttitle\tartist\tdifficulty\tmeter\tformat\tsource\tmusic\tchartIndex\tminBpm\tmaxBpm\n"
        "\"a1\"\t\"Old\"\t\"Artist\"\t\"Easy\"\t3\t\"StepMania\"\t\"/s/old.sm\"\t\"/s/old.ogg\"\t1\t90\t180\n";
    const std::vector<SongRecord> rows = parseMapsFile(text);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, "a1");
    EXPECT_EQ(rows[0].music, fs::path("/s/old.ogg"));
    EXPECT_TRUE(rows[0].banner.empty());
    EXPECT_TRUE(rows[0].background.empty());
    EXPECT_EQ(rows[0].previewStart, 0);
    EXPECT_EQ(rows[0].previewLength, 0);
    EXPECT_EQ(rows[0].chartIndex, 1);
    EXPECT_EQ(rows[0].minBpm, 90);
    EXPECT_EQ(rows[0].maxBpm, 180);
    // The next save writes the current layout, which reads back the same.
    const std::string saved = formatMapsFile(rows);
    // The four columns that were absent are now written, as two empty texts and two zeros.
    EXPECT_NE(saved.find("\"/s/old.ogg\"\t\"\"\t\"\"\t0\t0\t1\t90\t180\r\n"), std::string::npos);
    expectSameRecord(parseMapsFile(saved).at(0), rows[0]);
}

TEST(MapsFile, SkipsRowsWithoutIdOrWithUnusableNumbers) {
    // The id with its quotes takes up the first four characters, so good.substr(4) begins at the
    // tab after it and the empty-id case differs in nothing else.
    const std::string good = "\"ok\"\t\"T\"\t\"A\"\t\"D\"\t1\t\"F\"\t\"/s\"\t\"\"\t\"\"\t\"\"\t0\t0\t0\t120\t120";
    struct Case {
        const char* what;
        std::string row;
        bool kept;
    };
    // Each bad row spoils one thing. 1e999 is too large for a double, the short row has 7 columns
    // and so fits neither layout, and the unclosed quote swallows the tabs after it. Such a row is
    // dropped without an error.
    const Case cases[] = {
        {"good row", good, true},
        {"empty quoted id", "\"\"" + good.substr(4), false},
        {"meter is a word", "\"m\"\t\"T\"\t\"A\"\t\"D\"\tx\t\"F\"\t\"/s\"\t\"\"\t\"\"\t\"\"\t0\t0\t0\t120\t120", false},
        {"preview is nan", "\"n\"\t\"T\"\t\"A\"\t\"D\"\t1\t\"F\"\t\"/s\"\t\"\"\t\"\"\t\"\"\tnan\t0\t0\t120\t120",
         false},
        {"bpm is infinite", "\"i\"\t\"T\"\t\"A\"\t\"D\"\t1\t\"F\"\t\"/s\"\t\"\"\t\"\"\t\"\"\t0\t0\t0\t120\t1e999",
         false},
        {"row cut short", "\"c\"\t\"T\"\t\"A\"\t\"D\"\t1\t\"F\"\t\"/s\"", false},
        {"unclosed quote", "\"u\"\t\"T\tA\tD\t1", false},
    };
    for (const Case& c : cases) {
        // The leading line is needed because the first line is dropped unread.
        const std::vector<SongRecord> rows = parseMapsFile("header\n" + c.row + "\r\n");
        EXPECT_EQ(rows.size(), c.kept ? 1u : 0u) << c.what;
    }
}

// maps.tsv is read a chunk at a time: rows cut by a chunk's end, a CR LF cut
// between its two bytes, blank and broken lines and a last line without its
// line feed all come out as parsing the whole text gives them.
TEST(MapsFile, ReadingInChunksGivesWhatParsingTheWholeTextGives) {
    std::vector<SongRecord> rows(8000, awkwardRecord());
    for (size_t i = 0; i < rows.size(); ++i) rows[i].id = "id" + std::to_string(i);
    // Takes the header off so that each case can put one of its own length in front. The tail adds
    // a blank line, a row without an id, an 11-column row, and a last row that ends in a lone CR.
    const std::string body = formatMapsFile(rows).substr(kMapsFileHeader.size()) +
                             "\r\n\"\"\t\"no id\"\r\n"
                             "\"old\"\t\"Old\"\t\"A\"\t\"Hard\"\t3\t\"StepMania\"\t\"/s/old.sm\"\t\"/s/old.ogg\"\t1\t120\t140\n"
                             "\"last\"\t\"T\"\t\"A\"\t\"D\"\t1\t\"F\"\t\"/s\"\t\"\"\t\"\"\t\"\"\t0\t0\t0\t0\t1\r";
    // The cases aim their cuts at this size, so they hit the places they name only while it equals
    // the chunk size of the reader.
    constexpr size_t kChunk = 1 << 20;
    ASSERT_GT(body.size(), kChunk + 1000);
    // A row end at least 200 bytes before the chunk's end. The gap leaves room for a header line
    // that pushes it exactly to the edge.
    const size_t cr = body.rfind("\r\n", kChunk - 200);
    const size_t header = 20;  // the header line before the body, its own line feed included
    struct Case {
        const char* what;
        size_t headerBytes;
    };
    // The text is the header line followed by the body, so the CR lands at headerBytes + cr. With
    // kChunk - 1 - cr that is kChunk - 1, the last byte of the first chunk, and the LF begins the
    // next. One byte less puts the LF there instead.
    const Case cases[] = {
        {"CR last byte of a chunk", kChunk - 1 - cr},
        {"LF last byte of a chunk", kChunk - 2 - cr},
        {"row cut in its middle", header + 17},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The line feed counts towards headerBytes, hence one letter fewer.
        const std::string text = std::string(c.headerBytes - 1, 'h') + "\n" + body;
        std::string error;
        ASSERT_TRUE(writeFileAtomically(dir.path / "maps.tsv", text, error));
        std::vector<SongRecord> read;
        ASSERT_TRUE(readMapsFile(dir.path / "maps.tsv", read)) << c.what;
        const std::vector<SongRecord> parsed = parseMapsFile(text);
        // Of the four lines in the tail, two give rows. This keeps the comparison below from
        // passing on two equally wrong results.
        ASSERT_EQ(parsed.size(), rows.size() + 2) << c.what;
        EXPECT_EQ(read.size(), parsed.size()) << c.what;
        EXPECT_TRUE(formatMapsFile(read) == formatMapsFile(parsed)) << c.what;  // too long to print
    }
    // Starts with one row in it, so the check shows that a failed read empties the vector instead
    // of leaving old rows.
    std::vector<SongRecord> none(1, awkwardRecord());
    TempDir dir;
    EXPECT_FALSE(readMapsFile(dir.path / "missing.tsv", none));
    EXPECT_TRUE(none.empty());
}

TEST(MapsFile, FirstLineIsAlwaysTakenAsTheHeader) {
    const std::string row = "\"r1\"\t\"T\"\t\"A\"\t\"D\"\t1\t\"F\"\t\"/s\"\t\"\"\t\"\"\t\"\"\t0\t0\t0\t120\t120\n";
    // A lone row is lost, although it looks like data. In the next check the first row is dropped
    // as the header, the blank line gives nothing, and the second row is kept.
    EXPECT_TRUE(parseMapsFile(row).empty());
    EXPECT_EQ(parseMapsFile(row + "\n" + row).size(), 1u);
    EXPECT_TRUE(parseMapsFile("").empty());
}

TEST(ChartLibrary, AddOrUpdateReplacesTheRowOfTheSameChart) {
    ChartLibrary library;
    int32_t added = 0;
    int32_t updated = 0;
    Chart chart = chartWithNotes("Song", "", 5, 3);
    chart.sourcePath = "/first/folder/../song.sm";
    library.addOrUpdate(chart, added, updated);
    library.addOrUpdate(chartWithNotes("Other", "Hard", 2, 2), added, updated);
    chart.sourcePath = "/second/song.sm";
    library.addOrUpdate(chart, added, updated);
    // The chart called Song is added twice with the same content and different paths. The id
    // ignores the path, so the second time replaces the row.
    EXPECT_EQ(added, 2);
    EXPECT_EQ(updated, 1);
    ASSERT_EQ(library.entries.size(), 2u);
    // The replaced row keeps its place in entries and takes the new source.
    EXPECT_EQ(library.entries[0].source, fs::path("/second/song.sm"));
    // An empty difficulty is stored as "Chart", yet the id is still that of the chart with the
    // empty difficulty. Hashing the stored text would give another id.
    EXPECT_EQ(library.entries[0].difficulty, "Chart");
    EXPECT_EQ(library.entries[0].id, chartFingerprint(chart));

    const auto found = library.findById(library.entries[1].id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->title, "Other");
    EXPECT_FALSE(library.findById("nope"));

    // Sorting moves rows; lookups still find them.
    library.sortEntries();
    EXPECT_EQ(library.entries[0].title, "Other");
    EXPECT_EQ(library.findById(chartFingerprint(chart))->title, "Song");
}

TEST(ChartLibrary, EveryChangeOfTheRowsRaisesTheGeneration) {
    ChartLibrary library;
    int32_t added = 0;
    int32_t updated = 0;
    Chart chart = chartWithNotes("Song", "", 5, 3);
    uint64_t seen = library.generation;
    // Tells whether the generation grew since the last call and moves the mark on, so each check
    // below covers just the calls since the one before.
    auto raised = [&] {
        const bool up = library.generation > seen;
        seen = library.generation;
        return up;
    };
    library.addOrUpdate(chart, added, updated);
    EXPECT_TRUE(raised());
    // A re-import that replaces a row keeps the count; views keyed on rows must still see it.
    chart.sourcePath = "/elsewhere/song.sm";
    library.addOrUpdate(chart, added, updated);
    EXPECT_EQ(library.entries.size(), 1u);
    EXPECT_TRUE(raised());
    library.sortEntries();
    EXPECT_TRUE(raised());
    // Nothing was opened here, so there is no file to load from, and the generation must still
    // rise.
    library.loadEntries();
    EXPECT_TRUE(raised());
    // Reading does not count as a change.
    library.findById("x");
    library.topScores("x", 3);
    EXPECT_FALSE(raised());
}

TEST(ChartLibrary, SortsByTitleThenMeterThenDifficultyAndKeepsTies) {
    ChartLibrary library;
    auto row = [](std::string id, std::string title, int32_t meter, std::string difficulty) {
        SongRecord r;
        r.id = std::move(id);
        r.title = std::move(title);
        r.meter = meter;
        r.difficulty = std::move(difficulty);
        return r;
    };
    // Assigned straight to entries, past the calls that add rows, so the sort and the look-up
    // after it have to cope with rows they were never told about.
    library.entries = {row("1", "apple", 1, "Easy"),        row("2", "Zebra", 9, "Hard"), row("3", "Song", 5, "Hard"),
                       row("4", "Song", 5, "Easy"),         row("5", "Song", 2, "Zzz"),   row("6", "Song", 5, "Easy"),
                       row("7", "\xc3\x89t\xc3\xa9", 1, "")};
    // Song comes first: 5 has meter 2, then 4 and 6 tie on meter 5 and Easy, then 3 with Hard.
    // Zebra, apple and the title starting with byte 0xc3 follow.
    library.sortEntries();
    std::string order;
    for (const SongRecord& r : library.entries) order += r.id;
    // Upper case before lower case, bytes from 0x80 last; equal keys keep their order.
    EXPECT_EQ(order, "5463217");
    EXPECT_EQ(library.findById("6")->id, "6");
}

// A library sorted before an import gets its new rows merged in; the order
// must be exactly that of one stable sort of all rows, whatever the shape.
TEST(ChartLibrary, SortGivesTheOrderOfOneStableSortOfAllRows) {
    std::mt19937 random(42);
    // Few titles, meters and difficulties, so that ties are frequent. There are at most 90
    // different keys, so 200 rows must repeat some. "Generated 10" sorts before "Generated 9", as
    // titles are compared byte by byte and not by number.
    const char* titles[] = {"A", "B", "a", "b", "Song", "\xc3\x89", "Generated 10", "Generated 9", "Generated 1", "Gen"};
    const char* difficulties[] = {"Easy", "Hard", ""};
    auto randomRow = [&](int id) {
        SongRecord r;
        r.id = std::to_string(id);
        r.title = titles[random() % 10];
        r.meter = static_cast<int32_t>(random() % 3);
        r.difficulty = difficulties[random() % 3];
        return r;
    };
    struct Case {
        int sortedRows;  // rows sorted before, then
        int newRows;     // rows appended unsorted
    };
    // The empty, one-sided and very uneven shapes are where a merge of sorted and new rows is
    // likeliest to go wrong.
    const Case cases[] = {{0, 0}, {0, 1}, {1, 0}, {0, 200}, {200, 0}, {150, 50}, {50, 150}, {199, 1}};
    for (const Case& c : cases) {
        ChartLibrary library;
        int id = 0;
        for (int i = 0; i < c.sortedRows; ++i) library.entries.push_back(randomRow(id++));
        library.sortEntries();
        for (int i = 0; i < c.newRows; ++i) library.entries.push_back(randomRow(id++));
        // Copied before the second sort, so it has the same starting order. That matters because
        // equal keys keep their order.
        std::vector<SongRecord> expected = library.entries;
        std::stable_sort(expected.begin(), expected.end(), [](const SongRecord& a, const SongRecord& b) {
            if (const int t = a.title.compare(b.title); t != 0) return t < 0;
            if (a.meter != b.meter) return a.meter < b.meter;
            return a.difficulty.compare(b.difficulty) < 0;
        });
        library.sortEntries();
        ASSERT_EQ(library.entries.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            // Ids are unique here, so comparing them also shows tied rows that changed places.
            ASSERT_EQ(library.entries[i].id, expected[i].id) << c.sortedRows << "+" << c.newRows << " at " << i;
        }
    }
}

// The id index and the rows known to be in order are kept through imports
// and sorts rather than worked out again, and a sort may go a share at a time
// with rows arriving in between. Whatever the sequence, a look-up must find
// the first row a scan finds, and a sort must end in the order of one stable
// sort of all rows. Rows are told apart by their artist; ids repeat so that
// imports replace rows (some with another title), and the file loaded first
// holds one id twice, with titles that trade places when sorted.
TEST(ChartLibrary, LookupsAndSortsAfterAnySequenceMatchAScanAndAStableSort) {
    TempDir dir;
    SongRecord twin = awkwardRecord();
    twin.id = "twin";
    std::vector<SongRecord> stored;
    // Zulu and Alpha share the id "twin". Sorting brings Alpha to the front, so the first row with
    // that id becomes a different one, and an index that only remembered the old row would be
    // caught.
    for (const char* title : {"Zulu", "Alpha", "Mike"}) {
        twin.title = title;
        twin.artist = std::string("stored ") + title;
        stored.push_back(twin);
    }
    stored[2].id = "mike";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(dir.path / "maps.tsv", formatMapsFile(stored), error));

    std::mt19937 random(20250611u);
    const char* titles[] = {"A", "B", "a", "Song", "\xc3\x89", "Generated 10", "Generated 9", "Gen", "Zulu", "Alpha"};
    int serial = 0;
    auto randomRow = [&] {
        SongRecord r;
        // With only 60 ids, rows soon begin to replace each other. A replacement can bring another
        // title, which puts a row that was in order out of place.
        r.id = "id" + std::to_string(random() % 60);
        r.title = titles[random() % 10];
        r.meter = static_cast<int32_t>(random() % 3);
        r.difficulty = random() % 2 ? "Easy" : "Hard";
        r.artist = "row " + std::to_string(serial++);
        return r;
    };
    // With sorted set, the result no longer depends on the order of the rows. It then shows only
    // whether a row was lost or doubled, which is what can be asked in the middle of a sort.
    auto artists = [](const std::vector<SongRecord>& rows, bool sorted = false) {
        std::vector<std::string> out;
        for (const SongRecord& r : rows) out.push_back(r.artist);
        if (sorted) std::sort(out.begin(), out.end());
        return out;
    };
    auto stableSorted = [](std::vector<SongRecord> rows) {
        std::stable_sort(rows.begin(), rows.end(), [](const SongRecord& a, const SongRecord& b) {
            if (const int t = a.title.compare(b.title); t != 0) return t < 0;
            if (a.meter != b.meter) return a.meter < b.meter;
            return a.difficulty.compare(b.difficulty) < 0;
        });
        return rows;
    };

    ChartLibrary library;
    library.open(dir.path);
    ASSERT_EQ(library.entries.size(), 3u);
    // Looks up each id that the steps use, present or not, and compares with a linear scan, where
    // -1 means not found. It returns a result instead of asserting, so that the caller can add the
    // step number.
    auto lookupsMatchAScan = [&] {
        for (int id = -2; id < 60; ++id) {
            const std::string wanted = id == -2 ? "twin" : id == -1 ? "mike" : "id" + std::to_string(id);
            const auto first = std::find_if(library.entries.begin(), library.entries.end(),
                                            [&](const SongRecord& r) { return r.id == wanted; });
            const int64_t scanned = first == library.entries.end() ? -1 : first - library.entries.begin();
            if (library.indexOfId(wanted) != scanned) return ::testing::AssertionFailure() << wanted;
        }
        return ::testing::AssertionSuccess();
    };
    int32_t added = 0;
    int32_t updated = 0;
    int shares = 0;
    for (int step = 0; step < 1500; ++step) {
        // Six steps in ten add or replace a row, two sort in one go, and two sort in shares.
        const unsigned op = random() % 10;
        if (op < 6) {
            library.addOrUpdateRow(randomRow(), added, updated);
        } else if (op < 8) {
            const std::vector<SongRecord> expected = stableSorted(library.entries);
            library.sortEntries();
            ASSERT_EQ(artists(library.entries), artists(expected)) << "step " << step;
        } else {
            // A share at a time, now and then a new row in between, which
            // makes the plan stale: every row stays in the library once.
            std::vector<SongRecord> expected = library.entries;
            LibrarySortPlan plan = library.planSort();
            // Goes on until the plan reports Done. A stale plan is replaced by a new one, because
            // the old one was made for other rows.
            for (LibrarySortStep result = LibrarySortStep::Moved; result != LibrarySortStep::Done;) {
                if (random() % 4 == 0) {
                    SongRecord late = randomRow();
                    // serial grows with each row, so this id has not been used before and the row
                    // is sure to be appended. A repeated id would replace a row, and expected
                    // would then hold one row too many.
                    late.id = "late" + std::to_string(serial);
                    expected.push_back(late);
                    library.addOrUpdateRow(late, added, updated);
                }
                // Shares run from 1 to 40, so plans end both on and between the bounds of a share.
                result = library.applySortStep(plan, 1 + random() % 40);
                if (result == LibrarySortStep::Stale) plan = library.planSort();
                if (result == LibrarySortStep::Moved) ++shares;
                // Halfway through a sort the order is not settled, but the rows must be complete
                // and the look-ups right after each share.
                ASSERT_EQ(artists(library.entries, true), artists(expected, true)) << "step " << step;
                ASSERT_TRUE(lookupsMatchAScan()) << "step " << step;
            }
            // expected holds the rows in their order before the sort, with the late ones behind.
            // Ties must come out in that order even though some rows had already moved when the
            // late ones arrived.
            ASSERT_EQ(artists(library.entries), artists(stableSorted(expected))) << "step " << step;
        }
        ASSERT_TRUE(lookupsMatchAScan()) << "step " << step;
    }
    // Guards the test itself: without a replaced row or a sort done in shares, the checks above
    // would have missed what they are for.
    EXPECT_GT(updated, 0);
    EXPECT_GT(shares, 0);
}

// A save while a worker still writes an earlier one waits for it, so the
// newer rows are what the file ends with.
TEST(ChartLibrary, SaveAfterABackgroundWriteEndsWithTheNewerRows) {
    TempDir dir;
    ChartLibrary library;
    library.open(dir.path);
    // A large text gives the background write enough work that it may still be running when save
    // is called.
    std::vector<SongRecord> older(20000, awkwardRecord());
    startLibraryFileWrite(library.pendingWrite, library, formatMapsFile(older), "");
    library.entries = {awkwardRecord()};
    ASSERT_TRUE(library.save());
    // Once save has returned, no older write may be left that could overwrite the newer files.
    EXPECT_FALSE(libraryFileWriteRunning(library.pendingWrite));
    EXPECT_EQ(*readWholeFile(library.mapsPath), formatMapsFile(library.entries));
    // The background write was given an empty text for the scores, so this file too must come from
    // the later save.
    EXPECT_EQ(*readWholeFile(library.scoresPath), formatScoresFile(library.scores));
}

TEST(ChartLibrary, SaveAndOpenRoundTripBothFiles) {
    TempDir dir;
    const fs::path data = dir.path / "nested" / "data";
    ChartLibrary library;
    // open returns false because neither file was there to load, yet it has made the folder and
    // its parents and the library can be used.
    EXPECT_FALSE(library.open(data));
    EXPECT_TRUE(fs::is_directory(data));
    library.entries = {awkwardRecord()};
    library.addScore("abc123", MatchMode::Singleplayer, 900000, 321, 77);
    std::string error;
    ASSERT_TRUE(library.save(&error)) << error;

    ChartLibrary reopened;
    EXPECT_TRUE(reopened.open(data));
    ASSERT_EQ(reopened.entries.size(), 1u);
    expectSameRecord(reopened.entries[0], awkwardRecord());
    ASSERT_EQ(reopened.scores.size(), 1u);
    EXPECT_EQ(reopened.scores[0].score, 900000);
    EXPECT_EQ(reopened.findById("abc123")->title, awkwardRecord().title);

    // Only one of the two files is enough for open to report success.
    fs::remove(data / "maps.tsv");
    ChartLibrary scoresOnly;
    EXPECT_TRUE(scoresOnly.open(data));
    EXPECT_TRUE(scoresOnly.entries.empty());
}

TEST(ChartLibrary, SaveThatCannotWriteReportsFailure) {
    TempDir dir;
    // A regular file stands where the data folder should be, so no file can be created below it
    // and both ways of saving must fail with a message.
    const fs::path notAFolder = dir.path / "file";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(notAFolder, "x", error));
    ChartLibrary library;
    library.open(notAFolder);
    library.entries = {awkwardRecord()};
    EXPECT_FALSE(library.save(&error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(library.saveScores(&error));
    EXPECT_FALSE(error.empty());
}

// A write that fails part-way (the disk filling up, or the process dying
// before the rename) must leave the last saved file whole.
TEST(ChartLibrary, FailedWriteMidSaveLeavesTheOldFileWhole) {
    TempDir dir;
    ChartLibrary library;
    library.open(dir.path);
    library.entries = {awkwardRecord()};
    std::string error;
    ASSERT_TRUE(library.save(&error)) << error;
    const auto before = readWholeFile(library.mapsPath);
    ASSERT_TRUE(before);

    // Adds far more than the 4096 bytes allowed below, so that the write fails after it has begun
    // and not at the start.
    for (int i = 0; i < 2000; ++i) {
        SongRecord row = awkwardRecord();
        row.id = "id" + std::to_string(i);
        library.entries.push_back(row);
    }
    // File-size limit: writes past it fail with EFBIG (for root as well).
    struct sigaction ignore {};
    struct sigaction previous {};
    // By default SIGXFSZ ends the process. With the signal ignored, the write returns an error
    // that save can report.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit oldLimit{};
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    rlimit small = oldLimit;
    // Only the soft limit is lowered, since without root a lowered hard limit could not be raised
    // again.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = library.save(&error);
    // Limit and signal are restored before the checks, because they hold for the whole process and
    // would also hit the test's own output.
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.empty());
    // The old content is still there byte for byte, so the new rows were written elsewhere and
    // never took its place.
    EXPECT_EQ(readWholeFile(library.mapsPath), before);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2);  // maps.tsv and scores.tsv, no temporary left
}

}  // namespace
}  // namespace kestrove

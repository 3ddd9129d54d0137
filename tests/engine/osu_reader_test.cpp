/*
 * Feeds small .osu texts and a folder of corpus maps to loadOsuChart and checks the Chart or the
 * refusal sentence that comes back. A hand-made case starts as OsuParts, becomes text in osuText,
 * is written into a temporary folder and is read from there, so the file checks and the parser run
 * together. Corpus maps are read in place; expectWellFormed holds the rules a read chart must
 * meet, and chartDigest pins its exact contents. The mutation test joins both sides, writing
 * altered corpus text to a temporary file and applying the same rules to whatever is accepted.
 */
#include "engine/osu_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/hash.h"
#include "core/number_text.h"
#include "core/path_safety.h"
#include "engine/chart_limits.h"
#include "test_support/temp_dir.h"
#include "test_support/text_mutation.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;

// The build has to define the macro as the corpus folder. chartDigest also makes paths relative to
// this value, which keeps the expected digests independent of where the corpus lies on disk.
const fs::path kCorpus = fs::path(KESTROVE_CORPUS_DIR);

// The defaults alone form an accepted map: mania mode, four keys and one tap in lane 0 at 1000 ms,
// which loads at 3.0 s. A test replaces just the section it is about, and a replaced section loses
// its defaults, so a new general text has to repeat "Mode: 3".
struct OsuParts {
    std::string general = "Mode: 3\n";
    std::string metadata = "Title:Song\nArtist:Band\nVersion:Hard\n";
    std::string difficulty = "CircleSize:4\nOverallDifficulty:7\n";
    std::string events;
    std::string timing;
    std::string hitObjects = "64,192,1000,1,0,0:0:0:0:\n";
};

// Sections are pasted in unchanged. The newline in front of each header keeps it at the start of a
// line even if the part before it does not end with one.
std::string osuText(const OsuParts& parts) {
    return "osu file format v14\n\n[General]\n" + parts.general + "\n[Metadata]\n" + parts.metadata +
           "\n[Difficulty]\n" + parts.difficulty + "\n[Events]\n" + parts.events + "\n[TimingPoints]\n" +
           parts.timing + "\n[HitObjects]\n" + parts.hitObjects;
}

// Binary mode keeps line endings as given, which the CR LF test relies on. An existing file is
// replaced, and the stream closes on return, so a caller that reads next sees the complete text.
fs::path writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path;
}

struct Loaded {
    std::vector<Chart> charts;
    std::string error;
};

// The name matters to the reader: its extension decides whether the file is considered, and its
// stem stands in for a missing title. Calls with the default name overwrite the same file, so
// loops need one TempDir only.
Loaded loadText(const TempDir& dir, const std::string& text, const std::string& name = "map.osu") {
    Loaded loaded;
    loaded.charts = loadOsuChart(writeFile(dir.path / name, text), &loaded.error);
    return loaded;
}

// An ASSERT cannot be used in a function that returns a value, so a failed load is recorded and an
// empty Chart returned. Callers check the note count with their own ASSERT before they index into
// the notes.
Chart loadOne(const TempDir& dir, const OsuParts& parts) {
    Loaded loaded = loadText(dir, osuText(parts));
    EXPECT_EQ(loaded.charts.size(), 1u) << loaded.error;
    return loaded.charts.empty() ? Chart() : loaded.charts.front();
}

// With 4 keys a lane is 128 wide: 127 * 4 / 512 is 0.99, lane 0, and 128 gives exactly 1. At 512
// the formula reaches 4 and is clamped to 3, and -1 is clamped up to 0.
TEST(OsuReader, ColumnIsFloorOfXTimesKeysOver512Clamped) {
    const struct {
        int x;
        int lane;
    } cases[] = {{0, 0}, {127, 0}, {128, 1}, {255, 1}, {256, 2}, {384, 3}, {511, 3}, {512, 3}, {-1, 0}, {100000, 3}};
    TempDir dir;
    for (const auto& c : cases) {
        OsuParts parts;
        parts.hitObjects = std::to_string(c.x) + ",192,1000,1,0,0:0:0:0:\n";
        const Chart chart = loadOne(dir, parts);
        ASSERT_EQ(chart.notes.size(), 1u);
        EXPECT_EQ(static_cast<int>(chart.notes[0].lane), c.lane) << "x " << c.x;
    }
    // 448 * 4 / 512 is 3.5, so the floor is 3. With zero keys there is no highest lane to clamp
    // to, and the answer has to be 0, not -1.
    EXPECT_EQ(osuColumn(448, 4), 3);
    EXPECT_EQ(osuColumn(300, 0), 0);
}

// CircleSize is rounded before the comparison, with halves going up: 3.5 and 4.4 become 4, while
// 4.5 becomes 5 and is refused. A missing Mode or CircleSize is refused too, and so are infinite,
// NaN and huge sizes, which have no int value to convert to.
TEST(OsuReader, OnlyFourKeyManiaMapsAreAccepted) {
    const struct {
        std::string general;
        std::string difficulty;
        bool accepted;
    } cases[] = {
        {"Mode: 3\n", "CircleSize:4\n", true},
        {"Mode: 3\n", "CircleSize:3.5\n", true},
        {"Mode: 3\n", "CircleSize:4.4\n", true},
        {"Mode: 3\n", "CircleSize:4.5\n", false},
        {"Mode: 3\n", "CircleSize:7\n", false},
        {"Mode: 3\n", "", false},
        {"Mode: 0\n", "CircleSize:4\n", false},
        {"", "CircleSize:4\n", false},
        {"Mode: 3\n", "CircleSize:inf\n", false},
        {"Mode: 3\n", "CircleSize:nan\n", false},
        {"Mode: 3\n", "CircleSize:1e300\n", false},
        {"Mode: 3\n", "CircleSize:-1e300\n", false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        OsuParts parts;
        parts.general = c.general;
        parts.difficulty = c.difficulty;
        const Loaded loaded = loadText(dir, osuText(parts));
        EXPECT_EQ(loaded.charts.size(), c.accepted ? 1u : 0u) << c.general << c.difficulty;
        if (!c.accepted) {
            EXPECT_EQ(loaded.error, "Only 4K osu!mania maps are supported right now.");
        }
    }
}

// The type field is a set of bits: 1 is a tap, 2 a slider, 8 a spinner and 128 a hold, and 5 is a
// tap with the new-combo bit 4. An end at 3000 ms loads as 3 + 2 = 5.0 s and, at the default 500
// ms a beat, as beat 6. A hold whose end is missing, unreadable or not after its start turns into
// a tap, and a line with four fields gives no note.
TEST(OsuReader, HoldEndsAndObjectTypes) {
    const struct {
        std::string line;
        size_t notes;
        double endTime;  // 0: a tap
        double endBeat;
    } cases[] = {
        {"64,192,2000,128,0,3000:0:0:0:0:", 1, 5.0, 6.0},
        {"64,192,2000,128,0,2000:0:0:0:0:", 1, 0, 0},
        {"64,192,2000,128,0,1500:0:0:0:0:", 1, 0, 0},
        {"64,192,2000,128,0", 1, 0, 0},
        {"64,192,2000,128,0,junk:0", 1, 0, 0},
        {"64,192,2000,5,0,0:0:0:0:", 1, 0, 0},
        {"64,192,2000,1,0,3000:0:0:0:", 1, 0, 0},
        {"64,192,2000,2,0,B|100:100,1,100", 0, 0, 0},
        {"64,192,2000,8,0,3000", 0, 0, 0},
        {"64,192,2000,1", 0, 0, 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        OsuParts parts;
        // The extra tap at 9000 ms keeps the map playable when the tested line yields nothing, so
        // the load still succeeds and the count shows the loss. Being later, it also leaves the
        // tested note at index 0.
        parts.hitObjects = c.line + "\n64,192,9000,1,0,0:0:0:0:\n";
        const Chart chart = loadOne(dir, parts);
        ASSERT_EQ(chart.notes.size(), c.notes + 1) << c.line;
        // Here index 0 is the extra tap, so the checks below would look at the wrong note.
        if (c.notes == 0) continue;
        const Note& note = chart.notes[0];
        EXPECT_DOUBLE_EQ(note.time, 4.0) << c.line;
        EXPECT_EQ(note.endTime, c.endTime) << c.line;
        EXPECT_EQ(note.endBeat, c.endBeat) << c.line;
        EXPECT_EQ(note.isHold(), c.endTime != 0) << c.line;
        EXPECT_EQ(note.kind, NoteKind::Dance);
    }
}

// The two seconds are added to negative lead-ins as well: -152 ms gives 2 - 0.152 = 1.848.
TEST(OsuReader, LeadInIsMillisecondsAsSecondsPlusTwo) {
    const struct {
        std::string general;
        double leadIn;
    } cases[] = {
        {"Mode: 3\n", 2.0},
        {"Mode: 3\nAudioLeadIn: 500\n", 2.5},
        {"Mode: 3\nAudioLeadIn: 1500\n", 3.5},
        {"Mode: 3\nAudioLeadIn: -152\n", 1.848},
        {"Mode: 3\nAudioLeadIn: 1\n", 2.001},
    };
    TempDir dir;
    for (const auto& c : cases) {
        OsuParts parts;
        parts.general = c.general;
        // An object at 0 ms has no time of its own, so its loaded time must equal the lead-in, and
        // the note and firstNoteTime checks show the shift reaching both.
        parts.hitObjects = "64,192,0,1,0,0:0:0:0:\n";
        const Chart chart = loadOne(dir, parts);
        EXPECT_DOUBLE_EQ(chart.audioLeadIn, c.leadIn) << c.general;
        ASSERT_EQ(chart.notes.size(), 1u);
        EXPECT_DOUBLE_EQ(chart.notes[0].time, c.leadIn);
        EXPECT_DOUBLE_EQ(chart.firstNoteTime, c.leadIn);
    }
}

TEST(OsuReader, BeatsFollowUninheritedTimingPoints) {
    // Without points: 120 BPM from 0. One point at 500 ms, 250 ms a beat.
    EXPECT_DOUBLE_EQ(osuBeatAt(makeOsuBeatTable({}), 1000), 2.0);
    const OsuBeatTable one = makeOsuBeatTable({{500, 250}});
    // Beats count from the first point: (1000 - 500) / 250 = 2. Times before that point use its
    // tempo backwards, so 0 ms is (0 - 500) / 250 = -2.
    EXPECT_DOUBLE_EQ(osuBeatAt(one, 1000), 2.0);
    EXPECT_DOUBLE_EQ(osuBeatAt(one, 0), -2.0);
    // Points given out of order are sorted; beats add up segment by segment.
    const OsuBeatTable two = makeOsuBeatTable({{1000, 500}, {0, 250}});
    // The first 1000 ms at 250 ms a beat make 4 beats; the next 1000 ms at 500 ms a beat add 2
    // more, giving 6.
    EXPECT_DOUBLE_EQ(osuBeatAt(two, 1000), 4.0);
    EXPECT_DOUBLE_EQ(osuBeatAt(two, 2000), 6.0);

    TempDir dir;
    OsuParts parts;
    // Two of the six rows survive: the first, and the one whose unreadable time counts as 0. Each
    // of the others would change the beats or the tempo range checked below if it were let in.
    parts.timing =
        "500,250,4,2,0,100,1,0\n"
        "700,-50,4,2,0,100,0,0\n"      // inherited
        "800,-100,4,2,0,100,1,0\n"     // negative beat length
        "900,1e-320,4,2,0,100,1,0\n"   // tempo would overflow
        "nan,100,4,2,0,100,1,0\n"      // time unreadable: 0, as for any unreadable text
        "1000,inf,4,2,0,100,1,0\n";    // beat length unreadable: not a point
    // The later object is written first, so finding the 0 ms note at index 0 below also shows that
    // notes are sorted.
    parts.hitObjects = "64,192,1000,1,0,0:0:0:0:\n64,192,0,1,0,0:0:0:0:\n";
    const Chart chart = loadOne(dir, parts);
    ASSERT_EQ(chart.notes.size(), 2u);
    // Points at 0 (beat length 100) and 500 (250): 0 ms is beat 0, 1000 ms is 5 + 2.
    EXPECT_DOUBLE_EQ(chart.notes[0].beat, 0.0);
    EXPECT_DOUBLE_EQ(chart.notes[1].beat, 7.0);
    // Tempo is 60000 divided by the beat length: 60000 / 250 = 240 and 60000 / 100 = 600.
    EXPECT_DOUBLE_EQ(chart.minBpm, 240.0);
    EXPECT_DOUBLE_EQ(chart.maxBpm, 600.0);
}

// One map sets the plain fields together. The OverallDifficulty of 7.5 is rounded to meter 8, and
// the hold is written before the earlier tap so that the order and the ids have to come from
// sorting.
TEST(OsuReader, ChartFieldsFromTheFile) {
    TempDir dir;
    OsuParts parts;
    parts.general = "AudioFilename: audio.mp3\nMode: 3\nPreviewTime: 61500\n";
    parts.metadata = "Title:Song\nArtist:Band\nVersion:Hard\n";
    parts.difficulty = "CircleSize:4\nOverallDifficulty:7.5\n";
    // The comment line and the break row come ahead of the first file name, and neither may be
    // taken for a background.
    parts.events = "//Background\n2,100,200\nVideo,0,\"intro.avi\"\n0,0,\"bg.jpg\",0,0\n";
    parts.hitObjects = "448,192,2000,128,0,4000:0:0:0:0:\n64,192,1000,1,0,0:0:0:0:\n";
    const Chart chart = loadOne(dir, parts);
    EXPECT_EQ(chart.title, "Song");
    EXPECT_EQ(chart.artist, "Band");
    EXPECT_EQ(chart.difficulty, "Hard");
    EXPECT_EQ(chart.stepType, "mania-single");
    EXPECT_EQ(chart.format, "osu!mania");
    EXPECT_EQ(chart.meter, 8);
    EXPECT_EQ(chart.chartIndex, 0);
    // PreviewTime turns into seconds without the two-second lead-in that note times receive: 61500
    // ms is 61.5, not 63.5. The map gives no length for the preview, so the 12 seconds come from
    // the reader.
    EXPECT_DOUBLE_EQ(chart.previewStart, 61.5);
    EXPECT_DOUBLE_EQ(chart.previewLength, 12.0);
    EXPECT_EQ(chart.sourcePath, dir.path / "map.osu");
    EXPECT_EQ(chart.musicPath, dir.path / "audio.mp3");
    // The first event naming a file supplies the background, whatever its kind.
    EXPECT_EQ(chart.backgroundPath, dir.path / "intro.avi");
    EXPECT_EQ(chart.bannerPath, chart.backgroundPath);
    // Sorted by time, numbered from 1; the last end is the hold's end.
    ASSERT_EQ(chart.notes.size(), 2u);
    EXPECT_EQ(chart.notes[0].id, 1);
    EXPECT_EQ(chart.notes[0].lane, Direction::Left);
    EXPECT_EQ(chart.notes[1].id, 2);
    EXPECT_EQ(chart.notes[1].lane, Direction::Right);
    // The tap at 1000 ms loads at 3.0 s. The hold starts at 4.0 s and ends at 4000 ms, that is 6.0
    // s, and it is this end that lastNoteTime reports.
    EXPECT_DOUBLE_EQ(chart.firstNoteTime, 3.0);
    EXPECT_DOUBLE_EQ(chart.lastNoteTime, 6.0);
}

// The fallbacks differ by field: an empty title takes the file name without its extension, while a
// difficulty falls back to "4K" only if Version is absent. An OverallDifficulty of 1e300 or nan
// gives meter 0, and a preview time of -1 gives 0.
TEST(OsuReader, MissingOrEmptyMetadataFallsBack) {
    TempDir dir;
    OsuParts parts;
    parts.general = "Mode: 3\nPreviewTime: -1\n";
    parts.metadata = "Title:\n";
    parts.difficulty = "CircleSize:4\nOverallDifficulty:1e300\n";
    parts.events = "0,0,bare.png\n";
    // The capitals in the extension check that it is matched without regard to case.
    Loaded loaded = loadText(dir, osuText(parts), "My Map.OSU");
    ASSERT_EQ(loaded.charts.size(), 1u) << loaded.error;
    const Chart& chart = loaded.charts[0];
    EXPECT_EQ(chart.title, "My Map");
    EXPECT_EQ(chart.artist, "");
    EXPECT_EQ(chart.difficulty, "4K");
    EXPECT_EQ(chart.meter, 0);
    EXPECT_EQ(chart.previewStart, 0);
    EXPECT_TRUE(chart.musicPath.empty());
    EXPECT_EQ(chart.backgroundPath, dir.path / "bare.png");

    // Version is now present but blank, and stays blank instead of becoming "4K".
    parts.metadata = "Version:\n";
    parts.difficulty = "CircleSize:4\nOverallDifficulty:nan\n";
    const Chart emptyVersion = loadOne(dir, parts);
    EXPECT_EQ(emptyVersion.difficulty, "");
    EXPECT_EQ(emptyVersion.meter, 0);
}

// A map names its own audio and background, so a name is kept only if it resolves inside the
// chart's folder. "sub/../../audio.mp3" goes in one level and out two and is dropped, as are
// rooted, drive and network paths. A dropped name leaves the path empty but does not refuse the
// chart, and a kept name needs no file on disk, since none is created here.
TEST(OsuReader, AssetNamesStayInsideTheChartFolder) {
    const struct {
        std::string name;
        bool kept;
    } cases[] = {
        {"audio.mp3", true},
        {"sub\\audio.mp3", true},
        {"../audio.mp3", false},
        {"sub/../../audio.mp3", false},
        {"/etc/passwd", false},
        {"C:\\Windows\\win.ini", false},
        {"\\\\server\\share\\a.mp3", false},
        {"\\rooted.mp3", false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        OsuParts parts;
        parts.general = "Mode: 3\nAudioFilename: " + c.name + "\n";
        parts.events = "0,0,\"" + c.name + "\",0,0\n";
        const Chart chart = loadOne(dir, parts);
        EXPECT_EQ(!chart.musicPath.empty(), c.kept) << c.name << " -> " << chart.musicPath;
        EXPECT_EQ(!chart.backgroundPath.empty(), c.kept) << c.name;
        if (c.kept) {
            EXPECT_TRUE(isPathInside(chart.musicPath, dir.path)) << chart.musicPath;
        }
    }
}

// Each kind of failure has its own sentence. The folder has the right extension and map.txt has
// valid contents, so each is turned away for the one thing that is wrong with it.
TEST(OsuReader, FailuresGiveTheirSentence) {
    TempDir dir;
    fs::create_directories(dir.path / "folder.osu");
    writeFile(dir.path / "map.txt", osuText({}));
    writeFile(dir.path / "empty.osu", "");
    OsuParts onlySliders;
    // Type 2 is a slider and 12 is a spinner with the new-combo bit (8 + 4). Neither gives a note,
    // so the map passes the 4K check and fails for having nothing to play.
    onlySliders.hitObjects = "64,192,1000,2,0,B|100:100,1,100\n256,192,2000,12,0,3000\n";
    writeFile(dir.path / "sliders.osu", osuText(onlySliders));
    const struct {
        fs::path path;
        const char* error;
    } cases[] = {
        {dir.path / "missing.osu", "No .osu file found."},
        {dir.path / "folder.osu", "No .osu file found."},
        {dir.path / "map.txt", "No .osu file found."},
        {dir.path / "empty.osu", "osu!mania file is empty or could not be read."},
        {dir.path / "sliders.osu", "No playable osu!mania notes found."},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_TRUE(loadOsuChart(c.path, &error).empty()) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
        // The error argument is optional, so a failing load has to work without a string to write
        // to.
        EXPECT_TRUE(loadOsuChart(c.path).empty());
    }
}

// The name identifies a row in failure output, where the long texts themselves would be
// unreadable.
struct LimitCase {
    const char* name;
    OsuParts parts;
    const char* error;  // nullptr: read
};

// A text the chart keeps may be 1,024 bytes long and no longer; the Creator text is not kept, so
// its 100,000 bytes do no harm. Times are limited after the lead-in is added: 10798000 ms is 10798
// + 2 = 10800 s, exactly three hours, and one millisecond more is refused. The long hold starts at
// 3 s, so it is refused for its end.
TEST(OsuReader, TextsAndNoteEndsPastTheSharedLimitsAreRefused) {
    const std::string full(1024, 'x');
    const std::string longer(1025, 'x');
    // Takes a pointer to the member so that one helper can replace whichever section a row is
    // about, leaving the other sections at their defaults.
    auto with = [](std::string OsuParts::*field, const std::string& text) {
        OsuParts parts;
        parts.*field = text;
        return parts;
    };
    const std::vector<LimitCase> cases = {
        {"title of 1,024 bytes", with(&OsuParts::metadata, "Title:" + full + "\n"), nullptr},
        {"title of 1,025 bytes", with(&OsuParts::metadata, "Title:" + longer + "\n"), kChartTextTooLongMessage},
        {"artist", with(&OsuParts::metadata, "Title:A\nArtist:" + longer + "\n"), kChartTextTooLongMessage},
        {"difficulty name", with(&OsuParts::metadata, "Version:" + longer + "\n"), kChartTextTooLongMessage},
        {"music name", with(&OsuParts::general, "Mode: 3\nAudioFilename: " + longer + "\n"), kChartTextTooLongMessage},
        {"background name", with(&OsuParts::events, "0,0,\"" + longer + "\",0,0\n"), kChartTextTooLongMessage},
        {"a long text nobody keeps", with(&OsuParts::metadata, "Creator:" + std::string(100000, 'x') + "\n"), nullptr},
        {"hold to the end of time", with(&OsuParts::hitObjects, "64,192,1000,128,0,2147483647:0:0:0:0:\n"),
         kChartTooLongMessage},
        {"lead-in of 596 hours", with(&OsuParts::general, "Mode: 3\nAudioLeadIn: 2147483647\n"), kChartTooLongMessage},
        // 10,798 s plus the 2 s lead-in.
        {"note exactly at 3 hours", with(&OsuParts::hitObjects, "64,192,10798000,1,0\n"), nullptr},
        {"note just past 3 hours", with(&OsuParts::hitObjects, "64,192,10798001,1,0\n"), kChartTooLongMessage},
    };
    TempDir dir;
    for (const LimitCase& c : cases) {
        const Loaded loaded = loadText(dir, osuText(c.parts));
        if (c.error) {
            EXPECT_TRUE(loaded.charts.empty()) << c.name;
            EXPECT_EQ(loaded.error, c.error) << c.name;
        } else {
            EXPECT_EQ(loaded.charts.size(), 1u) << c.name << ": " << loaded.error;
        }
    }
}

TEST(OsuReader, AFileOverTheSizeCapIsRefusedBeforeReading) {
    TempDir dir;
    const std::filesystem::path path = dir.path / "huge.osu";
    { std::ofstream(path) << "osu file format v14\n"; }
    // A sparse file: its size is checked, its bytes are never read.
    std::filesystem::resize_file(path, kChartMaxFileBytes + 1);
    std::string error;
    EXPECT_TRUE(loadOsuChart(path, &error).empty());
    EXPECT_EQ(error, kChartFileTooLargeMessage);
}

TEST(OsuReader, SectionHeadersAndCommentsAndCarriageReturns) {
    // Headers need both brackets. An empty name and an unfinished header both give an empty
    // string, so a caller cannot tell the two apart.
    EXPECT_EQ(osuSectionName("[General]"), "General");
    EXPECT_EQ(osuSectionName("[]"), "");
    EXPECT_EQ(osuSectionName("[x"), "");
    TempDir dir;
    // CR LF lines, a comment inside a section, a lower-case header that is
    // not the section and a key outside any section.
    const std::string text =
        "Mode: 0\r\n[General]\r\nMode: 3\r\n// Mode: 0\r\n[general]\r\nMode: 0\r\n"
        "[Difficulty]\r\nCircleSize: 4\r\n[HitObjects]\r\n192,192,250,1,0,0:0:0:0:\r\n";
    // The text has no "osu file format" line and still loads. If the Mode line under "[general]"
    // replaced the earlier one, the map would be refused as not mania.
    const Loaded loaded = loadText(dir, text);
    ASSERT_EQ(loaded.charts.size(), 1u) << loaded.error;
    // x 192 gives 192 * 4 / 512 = 1.5, lane 1, and 250 ms plus the lead-in is 2.25 s. A carriage
    // return left on a value or header would get in the way of reading these.
    EXPECT_EQ(loaded.charts[0].notes[0].lane, Direction::Down);
    EXPECT_DOUBLE_EQ(loaded.charts[0].notes[0].time, 2.25);
}

// Looks at the two folders themselves, not their subfolders. A missing folder throws, so an absent
// corpus fails the tests instead of giving them nothing to check.
std::vector<fs::path> corpusOsuFiles() {
    std::vector<fs::path> files;
    for (const char* folder : {"osu-tests", "reamber/osu"}) {
        for (const auto& entry : fs::directory_iterator(kCorpus / folder)) {
            if (entry.path().extension() == ".osu") files.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting makes runs and failure output repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// Returns void because ASSERT needs it; a failed check leaves this function only, and the caller
// carries on.
void expectWellFormed(const Chart& chart, const std::string& label) {
    ASSERT_FALSE(chart.notes.empty()) << label;
    double last = chart.notes.front().time;
    for (size_t i = 0; i < chart.notes.size(); ++i) {
        const Note& note = chart.notes[i];
        ASSERT_TRUE(std::isfinite(note.time) && std::isfinite(note.beat) && std::isfinite(note.endTime) &&
                    std::isfinite(note.endBeat))
            << label;
        ASSERT_EQ(note.id, static_cast<int32_t>(i + 1)) << label;
        ASSERT_GE(static_cast<int>(note.lane), 0);
        ASSERT_LE(static_cast<int>(note.lane), 3);
        if (!note.isHold()) {
            ASSERT_EQ(note.endTime, 0) << label;
            ASSERT_EQ(note.endBeat, 0) << label;
        }
        // A note may start up to a microsecond before its neighbour, so times that are equal but
        // for rounding pass. The comparison is with the note just before, not with the latest time
        // so far.
        ASSERT_GE(note.time, last - 0.000001) << label;
        last = note.time;
    }
}

TEST(OsuReader, CorpusFourKeyMapsReadAndOthersAreRefused) {
    const std::set<std::string> fourKey = {
        "4K.osu", "4869637.osu", "diffcalc-test.osu", "AvengerHitsoundable.osu",
        "LEG.osu", "TribalTrialEXH.osu", "Aiae.osu", "Medley.osu", "Gravity.osu", "map_noln.osu", "Boogie.osu",
        "ICFITU.osu", "MAGiCVLGiRL_ZVPH.osu", "LNDan15.osu", "JounetsuTairiku.osu", "Staminal.osu", "Escapes.osu",
        "Caravan.osu", "TribalTrialMX.osu", "Stella.osu", "BackBeat.osu", "PLANETSHAPER.osu", "Finixe.osu",
        "LNDan14.osu"};
    size_t read = 0;
    for (const fs::path& file : corpusOsuFiles()) {
        const std::string name = file.filename().string();
        std::string error;
        const std::vector<Chart> charts = loadOsuChart(file, &error);
        // A file outside the list has to be refused with the expected sentence, so adding a 4K map
        // to the corpus means adding its name above.
        if (!fourKey.count(name)) {
            EXPECT_TRUE(charts.empty()) << name;
            // A 4K map of spinners only has nothing to play; every other map is not 4K mania.
            EXPECT_EQ(error, name == "mania-specific-spinner.osu" ? "No playable osu!mania notes found."
                                                                   : "Only 4K osu!mania maps are supported right now.")
                << name;
            continue;
        }
        ASSERT_EQ(charts.size(), 1u) << name << ": " << error;
        expectWellFormed(charts[0], name);
        ++read;
    }
    // The loop sees only files that exist. Comparing the counts catches a listed map that has gone
    // missing from the corpus.
    EXPECT_EQ(read, fourKey.size());
}

TEST(OsuReader, CorpusMapsKeepTheirShape) {
    // at(0) throws when the load gives no chart, which fails the test instead of reading past an
    // empty vector.
    const Chart keys = loadOsuChart(kCorpus / "osu-tests/4K.osu").at(0);
    ASSERT_EQ(keys.notes.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(static_cast<int>(keys.notes[i].lane), i);
        EXPECT_DOUBLE_EQ(keys.notes[i].time, 2.0 + 0.125 * i);
    }
    EXPECT_EQ(keys.title, "keycount test");
    EXPECT_EQ(keys.difficulty, "4K");

    const Chart stella = loadOsuChart(kCorpus / "reamber/osu/Stella.osu").at(0);
    EXPECT_DOUBLE_EQ(stella.audioLeadIn, 1.848);
    EXPECT_EQ(stella.backgroundPath.filename(), "Stella.jpg");
    EXPECT_EQ(stella.musicPath.filename(), "Stella.mp3");
    EXPECT_DOUBLE_EQ(loadOsuChart(kCorpus / "reamber/osu/Escapes.osu").at(0).audioLeadIn, 3.5);

    // The long-note dans are almost all holds.
    const Chart dan = loadOsuChart(kCorpus / "reamber/osu/LNDan14.osu").at(0);
    size_t holds = 0;
    for (const Note& note : dan.notes) holds += note.isHold() ? 1 : 0;
    EXPECT_GT(holds, 1000u);
    // lastNoteTime covers hold ends as well as starts, so it cannot lie before the start of the
    // last note.
    EXPECT_GT(dan.lastNoteTime, dan.notes.back().time - 0.000001);
}

// Every field and note of a chart, numbers exact, paths relative to the
// corpus, folded into one FNV-1a digest.
std::string chartDigest(const Chart& chart) {
    // The separators keep neighbouring fields apart: without them "ab" then "c" would read the
    // same as "a" then "bc". Adding a field or changing the order here changes the expected
    // digests below.
    std::string text = chart.title + '|' + chart.artist + '|' + chart.stepType + '|' + chart.difficulty + '|' +
                       chart.format + '|' + std::to_string(chart.meter) + '|' + std::to_string(chart.chartIndex);
    for (double value : {chart.audioLeadIn, chart.minBpm, chart.maxBpm, chart.firstNoteTime, chart.lastNoteTime,
                         chart.previewStart, chart.previewLength}) {
        text += '|' + formatDoubleExact(value);
    }
    // Relative paths with forward slashes give the same text on different machines and platforms.
    for (const fs::path* path : {&chart.sourcePath, &chart.musicPath, &chart.bannerPath, &chart.backgroundPath}) {
        text += '|' + (path->empty() ? std::string() : path->lexically_relative(kCorpus).generic_string());
    }
    for (const Note& note : chart.notes) {
        // The judged and hold flags are part of the digest, so a freshly read chart must also
        // start in the same play state. Each conditional needs its parentheses, because + binds
        // tighter than ?:.
        text += '\n' + std::to_string(note.id) + ',' + std::to_string(static_cast<int>(note.lane)) + ',' +
                std::to_string(static_cast<int>(note.kind)) + ',' + formatDoubleExact(note.beat) + ',' +
                formatDoubleExact(note.time) + ',' + formatDoubleExact(note.endBeat) + ',' +
                formatDoubleExact(note.endTime) + ',' + (note.judged ? '1' : '0') + (note.holdActive ? '1' : '0') +
                (note.holdDone ? '1' : '0');
    }
    return fnv1aHex16(text);
}

// Digests taken from the reader as it stood before its fields became views,
// so a faster reader must give every corpus map the very same chart.
TEST(OsuReader, CorpusMapsReadToTheSameChartsAsBefore) {
    const std::map<std::string, std::string> expected = {
        {"4869637.osu", "77addb85dccf6158"},
        {"4K.osu", "de860f4954530100"},
        {"Aiae.osu", "a624470dab6a2610"},
        {"AvengerHitsoundable.osu", "b5786bd91b8333d1"},
        {"BackBeat.osu", "fe6b1769f14f812f"},
        {"Boogie.osu", "cbc9f24ab1bccd1e"},
        {"Caravan.osu", "085d02d1f1af156a"},
        {"Escapes.osu", "68ecf8a998b0feaf"},
        {"Finixe.osu", "26b2c3b4834823aa"},
        {"Gravity.osu", "966a2d8d4f759ebc"},
        {"ICFITU.osu", "4538c991009f6e36"},
        {"JounetsuTairiku.osu", "815b0169cd6b6dbc"},
        {"LEG.osu", "4ceb2cd13324b369"},
        {"LNDan14.osu", "e90eb0224b5fb07b"},
        {"LNDan15.osu", "2326eb90c76cb971"},
        {"MAGiCVLGiRL_ZVPH.osu", "a4369ba816d28aaa"},
        {"Medley.osu", "a05534b111224118"},
        {"PLANETSHAPER.osu", "e7ea2c4cd0af921f"},
        {"Staminal.osu", "37edfe1347ab5117"},
        {"Stella.osu", "f6b0c0573d3c85eb"},
        {"TribalTrialEXH.osu", "8aace295d965f3b9"},
        {"TribalTrialMX.osu", "5abd93dd8a5a6aa4"},
        {"diffcalc-test.osu", "de6fdf365b7a5bec"},
        {"map_noln.osu", "ca7c6555bb145b1f"},
    };
    std::map<std::string, std::string> actual;
    for (const fs::path& file : corpusOsuFiles()) {
        const std::vector<Chart> charts = loadOsuChart(file);
        // Refused maps get no entry, so comparing the two whole maps reports missing, extra and
        // changed charts at once.
        if (charts.size() == 1) actual[file.filename().string()] = chartDigest(charts[0]);
    }
    EXPECT_EQ(actual, expected);
}

// Mutated corpus maps must read without a crash or a sanitizer report, and any
// chart that comes out must be well formed.
TEST(OsuReader, MutatedMapsNeverCrash) {
    std::vector<std::string> seeds;
    // The last seed is refused when unchanged, as the corpus test shows, so the mutations start
    // from both accepted and refused input.
    for (const char* name : {"osu-tests/4K.osu", "osu-tests/4869637.osu", "reamber/osu/Stella.osu",
                             "reamber/osu/Caravan.osu", "osu-tests/out-of-range-difficulties-mania.osu"}) {
        std::ifstream in(kCorpus / name, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Keep big maps small: their head and the start of their hit objects.
        const size_t objects = text.find("[HitObjects]");
        // Keeps at most 3000 bytes from the start and 3000 from the hit object header on, a little
        // over 6000 in all. The added newline puts the header at the start of a line even when the
        // head was cut in the middle of one.
        if (text.size() > 8000 && objects != std::string::npos) {
            text = text.substr(0, std::min<size_t>(objects, 3000)) + "\n" + text.substr(objects, 3000);
        }
        seeds.push_back(std::move(text));
    }
    // Separators and headers break up the structure, while the numbers aim at conversions:
    // 99999999999 does not fit 32 bits, 1e308 is close to the largest double, and 1e-320 is so
    // small that dividing by it overflows.
    const std::vector<std::string> tokens = {",", ":", "\n", "[", "]", "\"", "-", "nan", "inf", "1e308", "-1e308",
                                             "99999999999", "128", "[HitObjects]\n", "[TimingPoints]\n", "1e-320"};
    TempDir dir;
    const fs::path file = dir.path / "fuzz.osu";
    int accepted = 0;
    runMutationLoop(seeds, tokens, 20261221, 1500, [&](const std::string& text) {
        writeFile(file, text);
        std::string error;
        const std::vector<Chart> charts = loadOsuChart(file, &error);
        if (charts.empty()) {
            // A refusal has to explain itself, whatever the damage to the text.
            EXPECT_FALSE(error.empty());
            return;
        }
        expectWellFormed(charts[0], "mutated map");
        ++accepted;
    });
    // The loop must reach the note reading, not only the refusals.
    EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace kestrove

#include "engine/stepmania_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "test_support/temp_dir.h"
#include "engine/chart_limits.h"
#include "engine/chart_text.h"

namespace kestrove {
namespace {

std::filesystem::path writeChart(const TempDir& dir, const std::string& name, const std::string& text) {
    const std::filesystem::path path = dir.path / name;
    std::filesystem::create_directories(path.parent_path());
    std::string error;
    EXPECT_TRUE(writeFileAtomically(path, text, error)) << error;
    return path;
}

// A .sm file of one dance-single chart at 120 BPM (a beat is 0.5 s).
std::string smFile(const std::string& header, const std::string& rows, const std::string& stepType = "dance-single") {
    return header + "\n#NOTES:\n     " + stepType + ":\n     desc:\n     Hard:\n     7:\n     0,0,0,0,0:\n" + rows +
           "\n;\n";
}

std::vector<Chart> readText(const std::string& text, const std::string& name = "song.sm", std::string* error = nullptr) {
    return loadStepManiaChartsFromText(text, std::filesystem::path("/charts/pack") / name, error);
}

TEST(StepManiaReader, SmChartCarriesSongFieldsAndTimedNotes) {
    TempDir dir;
    const std::string text = smFile(
        "#TITLE:Song A;\n#ARTIST:Someone;\n#OFFSET:-0.25;\n#BPMS:0=120,8=240;\n#MUSIC:song.ogg;\n"
        "#BANNER:art/banner.png;\n#SAMPLESTART:12.5;\n#SAMPLELENGTH:9;",
        "1000\n0100\n0010\n0001\n,\n0000\n,\n1001\n");
    const auto path = writeChart(dir, "pack/Song A/a.sm", text);
    std::string error;
    const std::vector<Chart> charts = loadStepManiaCharts(path, &error);
    ASSERT_EQ(charts.size(), 1u) << error;
    const Chart& chart = charts[0];
    EXPECT_EQ(chart.title, "Song A");
    EXPECT_EQ(chart.artist, "Someone");
    EXPECT_EQ(chart.stepType, "dance-single");
    EXPECT_EQ(chart.difficulty, "Hard");
    EXPECT_EQ(chart.meter, 7);
    EXPECT_EQ(chart.format, "StepMania");
    EXPECT_EQ(chart.chartIndex, 0);
    EXPECT_DOUBLE_EQ(chart.audioLeadIn, 2.0);
    EXPECT_DOUBLE_EQ(chart.minBpm, 120);
    EXPECT_DOUBLE_EQ(chart.maxBpm, 240);
    EXPECT_EQ(chart.sourcePath, path);
    EXPECT_EQ(chart.musicPath, path.parent_path() / "song.ogg");
    EXPECT_EQ(chart.bannerPath, path.parent_path() / "art/banner.png");
    EXPECT_TRUE(chart.backgroundPath.empty());
    EXPECT_DOUBLE_EQ(chart.previewStart, 12.5);
    EXPECT_DOUBLE_EQ(chart.previewLength, 9);
    // Beat b plays at 2.0 (lead-in) + 0.25 (beat 0 at -OFFSET) + b * 0.5.
    const std::vector<std::pair<int, double>> expected = {{0, 2.25}, {1, 2.75}, {2, 3.25}, {3, 3.75}, {0, 6.25}, {3, 6.25}};
    ASSERT_EQ(chart.notes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(chart.notes[i].id, static_cast<int>(i + 1));
        EXPECT_EQ(static_cast<int>(chart.notes[i].lane), expected[i].first) << i;
        EXPECT_NEAR(chart.notes[i].time, expected[i].second, 1e-12) << i;
        EXPECT_EQ(chart.notes[i].kind, NoteKind::Dance);
    }
    EXPECT_DOUBLE_EQ(chart.notes[4].beat, 8);
    EXPECT_DOUBLE_EQ(chart.firstNoteTime, 2.25);
    EXPECT_DOUBLE_EQ(chart.lastNoteTime, 6.25);
}

TEST(StepManiaReader, HoldsRollsAndMinesFollowTheOpenHoldTable) {
    // Rows are beats 0..7 of two 4-row measures (one row a beat at 4 rows).
    const std::string rows =
        "2400\n"   // beat 0: hold head lane 0, roll head lane 1
        "0M0L\n"   // beat 1: mine and lift give nothing
        "3020\n"   // beat 2: lane 0 hold ends; lane 2 head
        "0320\n"   // beat 3: roll ends; a second head on lane 2 replaces the first
        ",\n"
        "0030\n"   // beat 4: lane 2 (second head) ends
        "2003\n"   // beat 5: lane 0 head that never ends; a tail with no head
        "F001\n"   // beat 6: fake gives nothing
        "0000\n";
    const std::vector<Chart> charts = readText(smFile("#BPMS:0=120;", rows));
    ASSERT_EQ(charts.size(), 1u);
    struct Expect {
        int lane;
        double beat;
        double endBeat;  // 0: a tap
    };
    const std::vector<Expect> expected = {
        {0, 0, 2}, {1, 0, 3}, {2, 2, 0}, {2, 3, 4}, {0, 5, 0}, {3, 6, 0},
    };
    const auto& notes = charts[0].notes;
    ASSERT_EQ(notes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(static_cast<int>(notes[i].lane), expected[i].lane) << i;
        EXPECT_DOUBLE_EQ(notes[i].beat, expected[i].beat) << i;
        EXPECT_DOUBLE_EQ(notes[i].endBeat, expected[i].endBeat) << i;
        EXPECT_EQ(notes[i].isHold(), expected[i].endBeat > 0) << i;
        if (expected[i].endBeat > 0) {
            EXPECT_DOUBLE_EQ(notes[i].endTime, 2.0 + expected[i].endBeat * 0.5) << i;
        } else {
            EXPECT_EQ(notes[i].endTime, 0) << i;
        }
    }
    // The last tap at beat 6 ends latest.
    EXPECT_DOUBLE_EQ(charts[0].lastNoteTime, 2.0 + 6 * 0.5);
}

TEST(StepManiaReader, TailWithinTheHoldThresholdLeavesATapWithEndZero) {
    // At 1,200,000 BPM a beat lasts 50 us, so the tail one beat after its head
    // lies below the 0.1 ms hold threshold.
    const std::string rows = "2000\n3000\n0000\n0000\n";
    const std::vector<Chart> charts = readText(smFile("#BPMS:0=1200000;", rows));
    ASSERT_EQ(charts.size(), 1u);
    ASSERT_EQ(charts[0].notes.size(), 1u);
    const Note& note = charts[0].notes[0];
    EXPECT_FALSE(note.isHold());
    EXPECT_EQ(note.endTime, 0);
    EXPECT_EQ(note.endBeat, 0);
}

TEST(StepManiaReader, NotesBeforeTheClockStartStayTaps) {
    // An offset of 10 s puts beat 0 at -8 s on the play clock: the taps there
    // keep end 0 without reading as holds, and the real hold keeps its end.
    const std::vector<Chart> charts = readText(smFile("#OFFSET:10;\n#BPMS:0=120;", "1000\n0100\n2000\n3000\n"));
    ASSERT_EQ(charts.size(), 1u);
    const auto& notes = charts[0].notes;
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_FALSE(notes[0].isHold());
    EXPECT_FALSE(notes[1].isHold());
    EXPECT_TRUE(notes[2].isHold());
    EXPECT_DOUBLE_EQ(notes[2].endTime, -8.0 + 1.5);
    EXPECT_DOUBLE_EQ(charts[0].firstNoteTime, -8.0);
    EXPECT_DOUBLE_EQ(charts[0].lastNoteTime, -8.0 + 1.5);

    // Only taps: the latest tap, not a hold end at 0, ends the chart.
    const std::vector<Chart> taps = readText(smFile("#OFFSET:10;\n#BPMS:0=120;", "1000\n0100\n0010\n0001\n"));
    ASSERT_EQ(taps.size(), 1u);
    for (const Note& note : taps[0].notes) EXPECT_FALSE(note.isHold()) << note.time;
    EXPECT_DOUBLE_EQ(taps[0].lastNoteTime, -8.0 + 1.5);
}

struct StepTypeCase {
    const char* stepType;
    const char* firstRow;
    bool playable;
};

TEST(StepManiaReader, OnlyFourColumnSingleChartsArePlayable) {
    const std::vector<StepTypeCase> cases = {
        {"dance-single", "1000", true},   {"Dance-Single", "1000", true},  {"", "1000", true},
        {"pump-single", "10000", false},  {"dance-double", "10000000", false}, {"dance-solo", "100000", false},
        {"dance-double", "1000", false},  {"dance-single", "100", false},  {"dance-single", "1[3]0K[2]0", true},
    };
    for (const StepTypeCase& c : cases) {
        StepManiaSection section;
        section.stepType = c.stepType;
        section.notes = std::string("\n\n,\n  ") + c.firstRow + "\n0000\n";
        EXPECT_EQ(isPlayableDanceSingle(section), c.playable) << c.stepType << " " << c.firstRow;
    }
}

TEST(StepManiaReader, ChartIndexCountsSkippedChartsAndOtherStylesAreRefused) {
    const std::string notes = "1000\n0100\n0010\n0001\n";
    const std::string text = "#TITLE:Mix;\n#BPMS:0=120;\n"
                             "#NOTES:dance-double:::1::10000000\n;\n"
                             "#NOTES:dance-single:::2::M000\n0M00\n;\n"
                             "#NOTES:dance-single:::3::" + notes + ";\n"
                             "#NOTES:too:few:parts:" + notes + ";\n"
                             "#NOTES:pump-single:::4::10000\n;\n";
    const std::vector<Chart> charts = readText(text);
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0].meter, 3);
    EXPECT_EQ(charts[0].chartIndex, 2);

    std::string error;
    EXPECT_TRUE(readText("#NOTES:dance-double:::1::10000000\n;\n#NOTES:pump-single:::4::10000\n;\n", "s.sm", &error)
                    .empty());
    EXPECT_EQ(error, "No playable dance-single four-lane chart found.");
}

TEST(StepManiaReader, SscChartsCarryTheirOwnTiming) {
    const std::string text =
        "#TITLE:Split;\n#OFFSET:-1;\n#BPMS:0=120;\n#STOPS:;\n"
        "#NOTEDATA:;\n#STEPSTYPE:dance-single;\n#DIFFICULTY:Easy;\n#METER:2;\n#BPMS:0=60;\n#NOTES:\n1000\n0000\n0000\n0000\n,\n1000\n;\n"
        "#NOTEDATA:;\n#STEPSTYPE:dance-single;\n#DIFFICULTY:Hard;\n#METER:9;\n#NOTES:\n1000\n0000\n0000\n0000\n,\n1000\n;\n"
        "#NOTEDATA:;\n#STEPSTYPE:dance-single;\n#DIFFICULTY:Edit;\n#OFFSET:;\n#STOPS:2=1;\n#NOTES:\n0000\n0000\n0100\n0000\n,\n1000\n;\n"
        "#NOTEDATA:;\n#STEPSTYPE:dance-single;\n#DIFFICULTY:NoNotes;\n";
    const std::vector<Chart> charts = readText(text, "split.ssc");
    ASSERT_EQ(charts.size(), 3u);
    struct Expect {
        const char* difficulty;
        int meter;
        double secondNoteTime;
    };
    const std::vector<Expect> expected = {
        {"Easy", 2, 2.0 + 1.0 + 4.0},        // own 60 BPM, song offset
        {"Hard", 9, 2.0 + 1.0 + 2.0},        // the song's 120 BPM
        {"Edit", 0, 2.0 + 0.0 + 2.0 + 1.0},  // own empty offset reads 0; own stop at beat 2
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(charts[i].difficulty, expected[i].difficulty);
        EXPECT_EQ(charts[i].meter, expected[i].meter);
        EXPECT_EQ(charts[i].chartIndex, static_cast<int>(i));
        ASSERT_EQ(charts[i].notes.size(), 2u);
        EXPECT_NEAR(charts[i].notes[1].time, expected[i].secondNoteTime, 1e-12) << expected[i].difficulty;
    }
    EXPECT_NEAR(charts[2].notes[0].time, 2.0 + 1.0, 1e-12);  // the stopped row itself plays before the stop
}

TEST(StepManiaReader, SscHeaderTakesMissingTagsFromTheFirstChartBlock) {
    const std::string block = "#NOTEDATA:;\n#STEPSTYPE:dance-single;\n#NOTES:\n0000\n1000\n;\n";
    const std::string text = "#TITLE:T;\n" + std::string("#NOTEDATA:;\n#STEPSTYPE:dance-single;\n#BPMS:0=240;\n#NOTES:\n0000\n1000\n;\n") +
                             block;
    const std::vector<Chart> charts = readText(text, "t.ssc");
    ASSERT_EQ(charts.size(), 2u);
    EXPECT_NEAR(charts[1].notes[0].time, 2.0 + 2 * 0.25, 1e-12);  // beat 2 at 240 BPM
    // .sm-style NOTES in an .ssc without NOTEDATA are read as .sm.
    const std::vector<Chart> old = readText(smFile("#BPMS:0=120;", "1000\n"), "old.ssc");
    ASSERT_EQ(old.size(), 1u);
}

TEST(StepManiaReader, KeysoundedSscRowsKeepTheirColumns) {
    const std::string text =
        "#BPMS:0=120;\n#NOTEDATA:;\n#STEPSTYPE:dance-single;\n#NOTES2:\nK[1]K[2]K[3]1[0]\n2[4]00K[5]\n3{x}000\n0000\n;\n";
    const std::vector<Chart> charts = readText(text, "k.ssc");
    ASSERT_EQ(charts.size(), 1u);
    const auto& notes = charts[0].notes;
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].lane, Direction::Right);
    EXPECT_EQ(notes[1].lane, Direction::Left);
    EXPECT_DOUBLE_EQ(notes[1].endBeat, 2);
}

TEST(StepManiaReader, WarpAndFakeRowsGiveNoNotes) {
    // Eight rows, one a beat. Warp over beats 2..4 (beat 4 is its end, kept),
    // fake at beat 6.
    const std::string text =
        "#BPMS:0=120;\n#WARPS:2=2;\n#FAKES:6=1;\n#NOTES:dance-single::::0:\n1000\n0100\n0010\n0001\n,\n1000\n0100\n0010\n0001\n;\n";
    const std::vector<Chart> charts = readText(text);
    ASSERT_EQ(charts.size(), 1u);
    std::vector<double> beats;
    for (const Note& note : charts[0].notes) beats.push_back(note.beat);
    EXPECT_EQ(beats, (std::vector<double>{0, 1, 4, 5, 7}));
    EXPECT_NEAR(charts[0].notes[2].time, 2.0 + 1.0, 1e-12);  // beat 4 at the warp start's time
}

TEST(StepManiaReader, NegativeSmTimingSkipsBorrowedRowsAndKeepsLaterNotesOnTime) {
    // One row a beat. A negative stop of 1 s at beat 4 borrows beats 4..6.
    const std::string rows = "1000\n1000\n1000\n1000\n,\n1000\n1000\n1000\n1000\n,\n1000\n";
    const std::vector<Chart> stop = readText(smFile("#BPMS:0=120;\n#STOPS:4=-1;", rows));
    ASSERT_EQ(stop.size(), 1u);
    std::vector<double> beats;
    for (const Note& note : stop[0].notes) beats.push_back(note.beat);
    EXPECT_EQ(beats, (std::vector<double>{0, 1, 2, 3, 6, 7, 8}));
    EXPECT_NEAR(stop[0].notes[4].time, 2.0 + 2.0, 1e-12);  // beat 6 where beat 4 was
    EXPECT_NEAR(stop[0].notes.back().time, 2.0 + 3.0, 1e-12);

    // A beat at -120 BPM borrows 0.5 s, paid back over the next beat.
    const std::vector<Chart> bpm = readText(smFile("#BPMS:0=120,4=-120,5=120;", rows));
    ASSERT_EQ(bpm.size(), 1u);
    beats.clear();
    for (const Note& note : bpm[0].notes) beats.push_back(note.beat);
    EXPECT_EQ(beats, (std::vector<double>{0, 1, 2, 3, 6, 7, 8}));
    EXPECT_NEAR(bpm[0].notes.back().time, 2.0 + 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(bpm[0].minBpm, 120);
}

struct RowCase {
    const char* name;
    std::string header;
    std::string rows;  // one measure of four rows per ',' unless it says otherwise
    std::vector<std::pair<double, double>> notes;  // beat, time on the play clock
    std::vector<double> endBeats;                  // per note; 0: a tap
};

// One row a beat at 120 BPM unless the header says otherwise: beat b plays at
// 2.0 + b / 2 without other timing.
TEST(StepManiaReader, RowsPlayWhereTheirTimingPutsThem) {
    const std::string beats0to7 = "1000\n0100\n0010\n0001\n,\n1000\n0100\n0010\n0001\n";
    const std::vector<RowCase> cases = {
        // Three rows a measure: the second row sits at 4/3 beat, the 12.333
        // of a three-decimal stop, which must pause after the note.
        {"stop written to three decimals", "#BPMS:0=120;\n#STOPS:5.333=1;", "0000\n,\n1000\n0100\n0010\n",
         {{4, 4.0}, {4 + 4.0 / 3, 2.0 + (16.0 / 3) / 2}, {4 + 8.0 / 3, 2.0 + (20.0 / 3) / 2 + 1}}, {0, 0, 0}},
        {"tempo change written to three decimals", "#BPMS:0=120,1.333=60;", "1000\n0100\n0010\n",
         {{0, 2.0}, {4.0 / 3, 2.0 + 2.0 / 3}, {8.0 / 3, 2.0 + 2.0 / 3 + 4.0 / 3}}, {0, 0, 0}},
        // A hold whose tail lies inside a warp ends where the warp began.
        {"hold tail inside a warp", "#BPMS:0=120;\n#WARPS:4=2;", "0000\n0000\n0000\n2000\n,\n0000\n3000\n0000\n0100\n",
         {{3, 3.5}, {7, 4.5}}, {5, 0}},
        {"hold tail inside a fake", "#BPMS:0=120;\n#FAKES:4=2;", "0000\n0000\n0000\n2000\n,\n0000\n3000\n0000\n0100\n",
         {{3, 3.5}, {7, 5.5}}, {5, 0}},
        // A head on a skipped row plays nothing, yet replaces the lane's open
        // head, which stays a tap; its tail ends nothing.
        {"skipped head replaces the open one", "#BPMS:0=120;\n#WARPS:4=2;", "2000\n0000\n0000\n0000\n,\n2000\n0000\n3000\n0000\n",
         {{0, 2.0}}, {0}},
        // Rows inside a warp play when a stop or a delay sits on them.
        {"stop on a warped row", "#BPMS:0=120;\n#WARPS:4=3;\n#STOPS:5=1;", beats0to7,
         {{0, 2.0}, {1, 2.5}, {2, 3.0}, {3, 3.5}, {5, 4.0}, {7, 5.0}}, {0, 0, 0, 0, 0, 0}},
        {"delay on a warped row", "#BPMS:0=120;\n#WARPS:4=3;\n#DELAYS:5=1;", beats0to7,
         {{0, 2.0}, {1, 2.5}, {2, 3.0}, {3, 3.5}, {5, 5.0}, {7, 5.0}}, {0, 0, 0, 0, 0, 0}},
        {"a fake row stays silent with a stop", "#BPMS:0=120;\n#FAKES:5=1;\n#STOPS:5=1;", beats0to7,
         {{0, 2.0}, {1, 2.5}, {2, 3.0}, {3, 3.5}, {4, 4.0}, {6, 6.0}, {7, 6.5}}, {0, 0, 0, 0, 0, 0, 0}},
        // .sm: 120 BPM, -120 at beat 4, a 1 s stop at beat 5, 120 at beat 8:
        // beat 5 plays (its stop), beat 11 plays at 2.5 s of music.
        {".sm negative tempo with a stop", "#BPMS:0=120,4=-120,8=120;\n#STOPS:5=1;",
         "1000\n0000\n0000\n0000\n,\n1000\n0100\n0010\n0001\n,\n0000\n0000\n0000\n1000\n",
         {{0, 2.0}, {5, 4.0}, {11, 4.5}}, {0, 0, 0}},
    };
    for (const RowCase& c : cases) {
        const std::vector<Chart> charts = readText(smFile(c.header, c.rows));
        ASSERT_EQ(charts.size(), 1u) << c.name;
        const std::vector<Note>& notes = charts[0].notes;
        ASSERT_EQ(notes.size(), c.notes.size()) << c.name;
        for (size_t i = 0; i < notes.size(); ++i) {
            EXPECT_NEAR(notes[i].beat, c.notes[i].first, 1e-12) << c.name << " note " << i;
            EXPECT_NEAR(notes[i].time, c.notes[i].second, 1e-12) << c.name << " note " << i;
            EXPECT_NEAR(notes[i].endBeat, c.endBeats[i], 1e-12) << c.name << " note " << i;
        }
    }
    // The warped tail: the hold ends at the warp's start, 4.0 s.
    const std::vector<Chart> warped = readText(smFile(cases[2].header, cases[2].rows));
    ASSERT_EQ(warped.size(), 1u);
    EXPECT_TRUE(warped[0].notes[0].isHold());
    EXPECT_NEAR(warped[0].notes[0].endTime, 4.0, 1e-12);
}

TEST(StepManiaReader, StopOnANoteRowPlaysTheNoteFirstAndDelayPlaysItAfter) {
    // One row a beat at 120 BPM; a 1 s stop at beat 1 and a 0.5 s delay at beat 2.
    const std::vector<Chart> charts =
        readText(smFile("#BPMS:0=120;\n#STOPS:1=1;\n#DELAYS:2=0.5;", "1000\n0100\n0010\n0001\n"));
    ASSERT_EQ(charts.size(), 1u);
    const std::vector<double> expected = {2.0, 2.5, 2.0 + 1.0 + 1.0 + 0.5, 2.0 + 1.5 + 1.0 + 0.5};
    ASSERT_EQ(charts[0].notes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(charts[0].notes[i].time, expected[i], 1e-12) << i;
}

TEST(StepManiaReader, NotesOutOfTimeOrderAreSortedAndRenumbered) {
    // Timing whose time runs backwards after beat 1 (no file gives this, but
    // the rows must come out in chart order whatever the timing does).
    TimingData timing;
    timing.bpms = {{0, 120}, {1, -60}};
    StepManiaSection section;
    section.notes = "0001\n0010\n0100\n1000\n";
    const StepManiaNoteRows rows = parseNoteRows(section, timing, 2.0);
    const std::vector<std::pair<double, double>> expected = {{3, 0.5}, {2, 1.5}, {0, 2.0}, {1, 2.5}};  // beat, time
    ASSERT_EQ(rows.notes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rows.notes[i].id, static_cast<int>(i + 1));
        EXPECT_DOUBLE_EQ(rows.notes[i].beat, expected[i].first) << i;
        EXPECT_DOUBLE_EQ(rows.notes[i].time, expected[i].second) << i;
    }
    EXPECT_DOUBLE_EQ(rows.firstNoteTime, 0.5);
    EXPECT_DOUBLE_EQ(rows.lastNoteTime, 2.5);
}

TEST(StepManiaReader, MeasureLinesLandOnTheirNearestRow) {
    // Four rows plus a stray "0": five lines 0.8 beats apart, which the 48
    // rows a beat cannot hold, so each sits on its nearest row (38.4 -> 38,
    // 76.8 -> 77, 115.2 -> 115).
    const std::vector<Chart> charts = readText(smFile("#BPMS:0=120;", "1000\n1000\n1000\n1000\n0\n,\n0001\n"));
    ASSERT_EQ(charts.size(), 1u);
    const std::vector<double> expected = {0, 38.0 / 48, 77.0 / 48, 115.0 / 48, 4};
    ASSERT_EQ(charts[0].notes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(charts[0].notes[i].beat, expected[i], 1e-12);
}

TEST(StepManiaReader, CommentsTitlesAndPreviewFallBack) {
    // The comment eats the title's ';', so the title runs on over the artist.
    const std::vector<Chart> eaten = readText(smFile("#TITLE:Name // note;\n#ARTIST:Lost;\n#BPMS:0=120;", "1000\n"));
    ASSERT_EQ(eaten.size(), 1u);
    EXPECT_EQ(eaten[0].title, "Name \n#ARTIST:Lost");
    EXPECT_EQ(eaten[0].artist, "");

    const std::vector<Chart> unnamed =
        readText(smFile("#BPMS:0=120;\n#SAMPLESTART:-1;\n#SAMPLELENGTH:abc;", "1000\n"), "My Song.sm");
    ASSERT_EQ(unnamed.size(), 1u);
    EXPECT_EQ(unnamed[0].title, "My Song");
    EXPECT_EQ(unnamed[0].previewStart, 0);
    EXPECT_EQ(unnamed[0].previewLength, 0);

    const std::vector<Chart> empty = readText(smFile("#TITLE:;\n#BPMS:0=120;", "1000\n"), "My Song.sm");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].title, "");
}

TEST(StepManiaReader, NonFiniteNumbersNeverReachNoteTimes) {
    // Notes after the huge stops would end far too late, so only the first
    // row's note plays: the chart comes out, every time finite.
    const std::string header = "#OFFSET:nan;\n#BPMS:0=inf,0=1e-300,4=1e308;\n#STOPS:1=1e308,2=1e308;\n#DELAYS:3=inf;";
    const std::vector<Chart> charts = readText(smFile(header, "1000\n0000\n0000\n0000\n,\n0000\n0000\n"));
    ASSERT_EQ(charts.size(), 1u);
    std::string error;
    EXPECT_TRUE(readText(smFile(header, "1000\n1000\n1000\n1000\n,\n1000\n1111\n"), "song.sm", &error).empty());
    EXPECT_EQ(error, kChartTooLongMessage);
    for (const Chart& chart : charts) {
        for (const Note& note : chart.notes) {
            EXPECT_TRUE(std::isfinite(note.time));
            EXPECT_TRUE(std::isfinite(note.endTime));
        }
        EXPECT_TRUE(std::isfinite(chart.minBpm) && std::isfinite(chart.maxBpm));
        EXPECT_TRUE(std::isfinite(chart.firstNoteTime) && std::isfinite(chart.lastNoteTime));
    }
}

struct AssetCase {
    const char* value;
    const char* expected;  // relative to the chart's folder; nullptr: refused
};

TEST(StepManiaReader, AssetPathsStayInsideTheChartFolder) {
    const std::filesystem::path chart = "/songs/pack/Song/song.sm";
    const std::vector<AssetCase> cases = {
        {"song.ogg", "song.ogg"},
        {"  sub/bg.png  ", "sub/bg.png"},
        {"sub\\banner.png", "sub/banner.png"},
        {"a/../b.ogg", "b.ogg"},
        {"", nullptr},
        {"../other/song.ogg", nullptr},
        {"sub/../../x.ogg", nullptr},
        {"/etc/passwd", nullptr},
        {"C:\\Windows\\win.ini", nullptr},
        {"\\\\server\\share\\x.ogg", nullptr},
        {"\\rooted.ogg", nullptr},
    };
    for (const AssetCase& c : cases) {
        const std::filesystem::path resolved = resolveChartAssetPath(chart, c.value);
        if (c.expected) {
            EXPECT_EQ(resolved, chart.parent_path() / c.expected) << c.value;
        } else {
            EXPECT_TRUE(resolved.empty()) << c.value;
        }
    }
    // A chart named by a bare relative file name resolves beside it.
    EXPECT_EQ(resolveChartAssetPath("song.sm", "song.ogg"), std::filesystem::path("song.ogg"));
    const std::vector<Chart> charts = readText(smFile("#MUSIC:../../secret.ogg;\n#BPMS:0=120;", "1000\n"));
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_TRUE(charts[0].musicPath.empty());
}

TEST(StepManiaReader, FolderAndFileChoice) {
    TempDir dir;
    const std::string chart = smFile("#TITLE:%;\n#BPMS:0=120;", "1000\n");
    auto titled = [&](const std::string& title) {
        std::string text = chart;
        text.replace(text.find('%'), 1, title);
        return text;
    };
    writeChart(dir, "both/a.sm", titled("from sm"));
    writeChart(dir, "both/b.ssc", titled("from ssc"));
    writeChart(dir, "both/notes.txt", titled("from txt"));
    writeChart(dir, "txt/song.txt", titled("txt file"));
    std::filesystem::create_directories(dir.path / "none");
    writeChart(dir, "none/readme.md", "nothing");
    writeChart(dir, "blank/blank.sm", "");

    const std::vector<Chart> both = loadStepManiaCharts(dir.path / "both");
    ASSERT_EQ(both.size(), 1u);
    EXPECT_EQ(both[0].title, "from ssc");
    const std::vector<Chart> txt = loadStepManiaCharts(dir.path / "txt/song.txt");
    ASSERT_EQ(txt.size(), 1u);
    EXPECT_EQ(txt[0].title, "txt file");

    struct FailCase {
        std::filesystem::path path;
        const char* message;
    };
    const std::vector<FailCase> failures = {
        {dir.path / "none", "No .sm or .ssc chart file found."},
        {dir.path / "missing.sm", "No .sm or .ssc chart file found."},
        {dir.path / "blank/blank.sm", "Chart file is empty or could not be read."},
        {dir.path / "blank", "Chart file is empty or could not be read."},
        {dir.path / "none/readme.md", "No playable dance-single four-lane chart found."},
    };
    for (const FailCase& c : failures) {
        std::string error;
        EXPECT_TRUE(loadStepManiaCharts(c.path, &error).empty()) << c.path;
        EXPECT_EQ(error, c.message) << c.path;
    }
}

TEST(StepManiaReader, SplittersFollowTheLineReaderRules) {
    EXPECT_EQ(splitChartFields("a,b,,c", ','), (std::vector<std::string_view>{"a", "b", "", "c"}));
    EXPECT_EQ(splitChartFields("a,", ','), (std::vector<std::string_view>{"a"}));
    EXPECT_TRUE(splitChartFields("", ',').empty());
    EXPECT_EQ(splitChartFields(",,", ','), (std::vector<std::string_view>{"", ""}));
    // The first fields only: the last one kept still ends at its delimiter.
    std::array<std::string_view, 2> firstTwo;
    EXPECT_EQ(splitChartFieldsInto("a,b,c", ',', firstTwo), 2u);
    EXPECT_EQ(firstTwo[1], "b");
    EXPECT_EQ(splitChartFieldsInto("a,", ',', firstTwo), 1u);
    EXPECT_EQ(splitChartFieldsInto("", ',', firstTwo), 0u);
    EXPECT_EQ(splitNoteLines(" 1000 \r\n\n\t0100\n"), (std::vector<std::string_view>{"1000", "0100"}));
    const auto fields = splitNotesFields(" dance-single : d : Hard : 5 : 0.1,0.2 :\n1000\n");
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ((*fields)[0], "dance-single");
    EXPECT_EQ((*fields)[3], "5");
    EXPECT_EQ((*fields)[5], "\n1000\n");
    EXPECT_FALSE(splitNotesFields("a:b:c:d").has_value());
    EXPECT_EQ(parseIntOrZero(" 12abc"), 12);
    EXPECT_EQ(parseIntOrZero("99999999999"), 0);
    EXPECT_EQ(parseDoubleOpt(" -1.5e1x").value_or(0), -15);
    EXPECT_FALSE(parseDoubleOpt("nan").has_value());
    EXPECT_FALSE(parseDoubleOpt("-inf").has_value());
}

TEST(StepManiaReader, CommentsAreCutToTheEndOfTheirLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"abc", "abc\n"},
        {"abc\n", "abc\n"},
        {"//x", "\n"},
        {"a\n//x", "a\n\n"},
        {"a//b\nc", "a\nc\n"},
        {"a // b // c\r\n#T:v;\n\n", "a \n#T:v;\n\n"},
        {"/ / x/\n/", "/ / x/\n/\n"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(readChartText(text), expected) << text;
}

// A song of `tempoChanges` tempo changes a row apart and `blocks` charts of
// one note each, placed after the last change: before the timing was shared,
// every block parsed and walked the whole tempo list again.
std::string manyBlocksSong(int blocks, int tempoChanges, bool ssc) {
    std::string bpms = "0=120";
    for (int i = 1; i < tempoChanges; ++i) bpms += "," + std::to_string(i / 48.0) + "=" + std::to_string(100 + i % 100);
    std::string text = "#TITLE:Many;\n#BPMS:" + bpms + ";\n";
    std::string rows;
    for (int m = 0; m * 192 < tempoChanges; ++m) rows += "0000\n,\n";
    rows += "1000\n";
    for (int b = 0; b < blocks; ++b) {
        if (ssc) {
            // Own tags that repeat the song's, as many editors write them.
            text += "#NOTEDATA:;\n#STEPSTYPE:dance-single;\n#BPMS:" + bpms + ";\n#NOTES:\n" + rows + ";\n";
        } else {
            text += "#NOTES:dance-single:::1::\n" + rows + ";\n";
        }
    }
    return text;
}

TEST(StepManiaReader, SongTimingIsBuiltOnceAndWalkedLinearly) {
    struct Shape {
        const char* name;
        bool ssc;
        int blocks;
        int tempoChanges;
    };
    for (const Shape& shape : {Shape{".sm", false, 300, 3000}, Shape{".ssc", true, 100, 3000},
                               Shape{".sm, few changes", false, 1000, 10}}) {
        const std::string text = manyBlocksSong(shape.blocks, shape.tempoChanges, shape.ssc);
        StepManiaReadWork work;
        std::string error;
        const std::vector<Chart> charts =
            loadStepManiaChartsFromText(text, shape.ssc ? "many.ssc" : "many.sm", &error, &work);
        ASSERT_EQ(charts.size(), static_cast<size_t>(shape.blocks)) << shape.name << ": " << error;
        EXPECT_EQ(work.timingBuilds, 1u) << shape.name;
        // Walking from beat 0 for every block would take blocks x changes
        // steps; from the nearest checkpoint a block takes at most a stride.
        EXPECT_LE(work.timingSteps, static_cast<size_t>(shape.tempoChanges + 130 * shape.blocks)) << shape.name;
        EXPECT_DOUBLE_EQ(charts.back().notes[0].time, charts.front().notes[0].time) << shape.name;
    }

    // Blocks whose own tags differ from the song's but match each other share
    // one more timing.
    const std::string block = "#NOTEDATA:;\n#STEPSTYPE:dance-single;\n#BPMS:0=60;\n#NOTES:\n0000\n1000\n;\n";
    const std::string plain = "#NOTEDATA:;\n#STEPSTYPE:dance-single;\n#NOTES:\n0000\n1000\n;\n";
    StepManiaReadWork work;
    const std::vector<Chart> charts =
        loadStepManiaChartsFromText("#BPMS:0=120;\n" + block + plain + block + plain, "mixed.ssc", nullptr, &work);
    ASSERT_EQ(charts.size(), 4u);
    EXPECT_EQ(work.timingBuilds, 2u);
    const std::vector<double> times = {2.0 + 2.0, 2.0 + 1.0, 2.0 + 2.0, 2.0 + 1.0};  // beat 2 at 60 and 120 BPM
    for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(charts[i].notes[0].time, times[i], 1e-12) << i;
}

struct CapCase {
    const char* name;
    std::string text;
    const char* message;  // nullptr: read
};

TEST(StepManiaReader, FilesBeyondTheCapsAreRefusedWithASentence) {
    const std::string chart = "#NOTES:dance-single:::1::\n1000\n;\n";
    auto blocks = [&](size_t count) {
        std::string text = "#BPMS:0=120;\n";
        for (size_t i = 0; i < count; ++i) text += chart;
        return text;
    };
    const std::string longText(1025, 'x');
    const std::string fullText(1024, 'x');
    const char* kBlocks = "Chart file has more than 1,000 charts.";
    const char* kLong = kChartTextTooLongMessage;
    std::string huge = blocks(1);
    huge.resize(kStepManiaMaxFileBytes + 1, '\n');
    const std::vector<CapCase> cases = {
        {"1,000 charts", blocks(1000), nullptr},
        {"1,001 charts", blocks(1001), kBlocks},
        {"1 MiB of minimal charts", blocks(30000), kBlocks},
        {"title of 1,024 bytes", "#TITLE:" + fullText + ";\n" + chart, nullptr},
        {"title of 1,025 bytes", "#TITLE:" + longText + ";\n" + chart, kLong},
        {"artist", "#ARTIST:" + longText + ";\n" + chart, kLong},
        {"music", "#MUSIC:" + longText + ";\n" + chart, kLong},
        {"banner", "#BANNER:" + longText + ";\n" + chart, kLong},
        {"background", "#BACKGROUND:" + longText + ";\n" + chart, kLong},
        {"a long text nobody copies", "#CREDIT:" + std::string(100000, 'x') + ";\n" + chart, nullptr},
        {"file over 32 MiB", std::move(huge), "Chart file is larger than 32 MiB."},
    };
    for (const CapCase& c : cases) {
        std::string error;
        StepManiaReadWork work;
        const std::vector<Chart> charts = loadStepManiaChartsFromText(c.text, "cap.sm", &error, &work);
        if (c.message) {
            EXPECT_TRUE(charts.empty()) << c.name;
            EXPECT_EQ(error, c.message) << c.name;
            EXPECT_EQ(work.timingBuilds, 0u) << c.name;  // refused before any chart is built
        } else {
            EXPECT_FALSE(charts.empty()) << c.name << ": " << error;
        }
    }

    // A file on disk past the size cap is refused before it is read.
    TempDir dir;
    const std::filesystem::path path = writeChart(dir, "big/big.sm", chart);
    std::filesystem::resize_file(path, kStepManiaMaxFileBytes + 1);
    std::string error;
    EXPECT_TRUE(loadStepManiaCharts(path, &error).empty());
    EXPECT_EQ(error, "Chart file is larger than 32 MiB.");
}

struct TimingCase {
    const char* name;
    std::string text;
    bool reads;
};

// A broken timing (a huge stop, a tempo near 0) would make a play that never
// ends; a chart whose notes end past 3 hours is refused, and only that chart.
TEST(StepManiaReader, ChartsEndingPastThreeHoursAreRefused) {
    const std::vector<TimingCase> cases = {
        {"huge stop", smFile("#BPMS:0=120;\n#STOPS:4.000=1e12;", "1000\n,\n1000\n,\n1000\n"), false},
        {"tempo near 0", smFile("#BPMS:0.000=0.0001;", "1000\n1000\n"), false},
        {"hold ending past the bound", smFile("#BPMS:0=120;\n#STOPS:1=20000;", "2000\n0000\n3000\n0000\n"), false},
        // Beat 0 at 10,798 s of music, plus the 2 s lead-in.
        {"last note exactly at 3 hours", smFile("#OFFSET:-10798;\n#BPMS:0=120;", "1000\n"), true},
        {"last note just past 3 hours", smFile("#OFFSET:-10798.001;\n#BPMS:0=120;", "1000\n"), false},
    };
    for (const TimingCase& c : cases) {
        std::string error;
        const std::vector<Chart> charts = readText(c.text, "song.sm", &error);
        if (c.reads) {
            ASSERT_EQ(charts.size(), 1u) << c.name << ": " << error;
            EXPECT_DOUBLE_EQ(charts[0].lastNoteTime, kChartMaxSeconds) << c.name;
        } else {
            EXPECT_TRUE(charts.empty()) << c.name;
            EXPECT_EQ(error, kChartTooLongMessage) << c.name;
        }
    }

    // Among several charts only the broken one is left out.
    const std::string good = "#NOTEDATA:;\n#STEPSTYPE:dance-single;\n#BPMS:0=120;\n#NOTES:\n1000\n1000\n;\n";
    const std::string broken = "#NOTEDATA:;\n#STEPSTYPE:dance-single;\n#BPMS:0=0.0001;\n#NOTES:\n1000\n1000\n;\n";
    for (const auto& [text, keptIndex] : {std::pair{good + broken, 0}, std::pair{broken + good, 1}}) {
        const std::vector<Chart> charts = readText(text, "song.ssc");
        ASSERT_EQ(charts.size(), 1u);
        EXPECT_EQ(charts[0].chartIndex, keptIndex);
    }
}

TEST(StepManiaReader, AChartWithALongDifficultyIsLeftOut) {
    const std::string chart = "#NOTES:dance-single::Hard:1::\n1000\n;\n";
    const std::string longDifficulty = "#NOTES:dance-single::" + std::string(1025, 'x') + ":1::\n1000\n;\n";
    const std::string longStepType = "#NOTES:dance-single" + std::string(1025, 'x') + ":::1::\n1000\n;\n";
    std::string error;
    const std::vector<Chart> kept = readText("#BPMS:0=120;\n" + longDifficulty + chart + longStepType, "song.sm", &error);
    ASSERT_EQ(kept.size(), 1u) << error;
    EXPECT_EQ(kept[0].difficulty, "Hard");
    EXPECT_EQ(kept[0].chartIndex, 1);
    for (const std::string& alone : {longDifficulty, longStepType}) {
        EXPECT_TRUE(readText("#BPMS:0=120;\n" + alone, "song.sm", &error).empty());
        EXPECT_EQ(error, kChartTextTooLongMessage);
    }
}

struct EscapeCase {
    const char* text;
    std::vector<std::pair<std::string, std::string>> tags;
};

TEST(StepManiaReader, BackslashMakesTheNextByteLiteral) {
    const std::vector<EscapeCase> cases = {
        {"#TITLE:a\\;b;#ARTIST:c;", {{"TITLE", "a;b"}, {"ARTIST", "c"}}},
        {"#TITLE:a\\\\;#ARTIST:c;", {{"TITLE", "a\\"}, {"ARTIST", "c"}}},
        {"\\#SKIPPED:x;#TITLE:t;", {{"TITLE", "t"}}},  // the escaped '#' starts nothing
        {"x\\#A:1;#B:2;", {{"B", "2"}}},
        {"#TI\\:TLE:v;", {{"TI:TLE", "v"}}},
        {"#TITLE:\\ padded\\ ;", {{"TITLE", " padded "}}},
        {"#TITLE:end\\", {}},
    };
    for (const EscapeCase& c : cases) {
        const std::vector<StepManiaTag> tags = tokenizeStepManiaTags(c.text);
        ASSERT_EQ(tags.size(), c.tags.size()) << c.text;
        for (size_t i = 0; i < tags.size(); ++i) {
            EXPECT_EQ(tags[i].name, c.tags[i].first) << c.text;
            EXPECT_EQ(tags[i].value, c.tags[i].second) << c.text;
        }
    }
    // An escaped ':' in a description no longer splits the chart's fields.
    // Comments are cut before escapes are read, so the backslash left before
    // the cut escapes the line feed and the title runs on.
    const std::string text = "#TITLE:Cat \\// not a comment;\n#BPMS:0=120;\n"
                             "#NOTES:dance-single:look \\:3:Hard:5:0,0,0,0,0:\n1000\n;\n";
    const std::vector<Chart> charts = readText(text);
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0].difficulty, "Hard");
    EXPECT_EQ(charts[0].meter, 5);
    EXPECT_EQ(charts[0].title, "Cat \n#BPMS:0=120");
}

TEST(StepManiaReader, TagScanStopsAtTheFirstIncompleteTag) {
    const std::vector<StepManiaTag> tags =
        tokenizeStepManiaTags(" #title : A#B:C ;\n#Artist:x\ny;#BROKEN:no end\n#NEXT:lost;");
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0].name, "TITLE");
    EXPECT_EQ(tags[0].value, "A#B:C");
    EXPECT_EQ(tags[1].name, "ARTIST");
    EXPECT_EQ(tags[1].value, "x\ny");
    EXPECT_EQ(tags[2].name, "BROKEN");  // its value runs to the next ';'
    EXPECT_EQ(tags[2].value, "no end\n#NEXT:lost");
    EXPECT_TRUE(tokenizeStepManiaTags("#ONLY:value without end").empty());
    const StepManiaSongTags song = buildSongTags(tokenizeStepManiaTags("#A:1;#NOTES:x;#A:2;#B:3;"));
    EXPECT_EQ(song.size(), 2u);
    EXPECT_EQ(song.at("A"), "1");
}

}  // namespace
}  // namespace kestrove

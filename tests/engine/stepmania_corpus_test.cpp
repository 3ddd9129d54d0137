// Real StepMania files from the shared corpus, read in place, and a seeded
// mutation loop over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/path_safety.h"
#include "core/text.h"
#include "engine/stepmania_reader.h"

namespace kestrove {
namespace {

// The build supplies the corpus folder as a macro. File names in the tests below are relative to
// it.
const std::filesystem::path kCorpus = KESTROVE_CORPUS_DIR;

// Walks the three corpus folders recursively. The error_code overloads make a missing folder add
// no files instead of throwing, so callers must check that they got what they expect.
std::vector<std::filesystem::path> stepManiaCorpusFiles() {
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"stepmania", "reamber/sm", "simfile-testdata"}) {
        std::error_code ec;
        for (std::filesystem::recursive_directory_iterator it(kCorpus / folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->is_regular_file()) files.push_back(it->path());
        }
    }
    // Directory iteration has no fixed order. The mutation test picks its seeds by index, so
    // without the sort the same random numbers could pick different files on another machine.
    std::sort(files.begin(), files.end());
    return files;
}

// A file that can't be read gives an empty string, so the caller has to assert that the text isn't
// empty before relying on it.
std::string corpusText(const std::string& relative) {
    return readWholeFile(kCorpus / relative).value_or(std::string{});
}

// What every chart the reader returns must satisfy, whatever the input.
void expectWellFormed(const Chart& chart, const std::string& where) {
    EXPECT_FALSE(chart.notes.empty()) << where;
    EXPECT_EQ(chart.format, "StepMania") << where;
    EXPECT_TRUE(std::isfinite(chart.minBpm) && std::isfinite(chart.maxBpm)) << where;
    EXPECT_TRUE(std::isfinite(chart.firstNoteTime) && std::isfinite(chart.lastNoteTime)) << where;
    EXPECT_TRUE(std::isfinite(chart.previewStart) && chart.previewStart >= 0) << where;
    EXPECT_TRUE(std::isfinite(chart.previewLength) && chart.previewLength >= 0) << where;
    // Starts below every finite time, because a large positive #OFFSET can put a whole chart
    // before 0 on the play clock. Starting at 0 would then give a wrong last end.
    double lastEnd = -std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < chart.notes.size(); ++i) {
        const Note& note = chart.notes[i];
        // Ids are the 1-based position in the note list: the first note has id 1. The order check
        // at the end relies on this. A failed ASSERT leaves only this helper, not the test that
        // called it.
        ASSERT_EQ(note.id, static_cast<int32_t>(i + 1)) << where;
        ASSERT_GE(static_cast<int>(note.lane), 0) << where;
        ASSERT_LE(static_cast<int>(note.lane), 3) << where;
        ASSERT_TRUE(std::isfinite(note.time) && std::isfinite(note.endTime)) << where;
        ASSERT_TRUE(std::isfinite(note.beat) && std::isfinite(note.endBeat)) << where;
        // A tap stores 0 in both end fields. For a tap at -8 s that 0 lies later than its time, so
        // isHold() has to tell the kinds apart, not a plain comparison of the two times.
        if (note.isHold()) {
            ASSERT_GT(note.endBeat, note.beat) << where;
        } else {
            ASSERT_EQ(note.endTime, 0) << where;
            ASSERT_EQ(note.endBeat, 0) << where;
        }
        ASSERT_FALSE(note.judged || note.holdActive || note.holdDone) << where;
        lastEnd = std::max(lastEnd, note.endOrTime());
    }
    for (const auto* asset : {&chart.musicPath, &chart.bannerPath, &chart.backgroundPath}) {
        // A chart named by a bare file name, such as the mutation test's "fuzz.sm", has an empty
        // parent path. "." stands in for it so that the containment check has a folder to compare
        // with.
        const std::filesystem::path folder =
            chart.sourcePath.parent_path().empty() ? std::filesystem::path(".") : chart.sourcePath.parent_path();
        EXPECT_TRUE(asset->empty() || isPathInside(*asset, folder)) << where << ": " << *asset;
    }
    EXPECT_EQ(chart.firstNoteTime, chart.notes.front().time) << where;
    // The last note time is the latest end, not the time of the last note in the list: a long hold
    // can end after notes that start later.
    EXPECT_EQ(chart.lastNoteTime, lastEnd) << where;
    // Sorts a copy and compares ids. As the ids already equal the positions, a note that the sort
    // moves shows up as a mismatch.
    std::vector<Note> resorted = chart.notes;
    sortNotesInChartOrder(resorted);
    for (size_t i = 0; i < resorted.size(); ++i) {
        ASSERT_EQ(resorted[i].id, chart.notes[i].id) << where << ": notes are not in chart order";
    }
}

TEST(StepManiaCorpus, EveryFileReadsAndDanceSingleChartsComeOut) {
    // Files and the number of four-lane dance-single charts with notes in them;
    // an empty file is refused with the reader's message.
    const std::map<std::string, size_t> expected = {
        {"reamber/sm/Caravan.sm", 1},
        {"reamber/sm/Escapes.sm", 2},
        {"reamber/sm/Gravity.sm", 1},
        {"reamber/sm/ICFITU.sm", 1},
        {"simfile-testdata/L9/L9.ssc", 1},
        {"simfile-testdata/blank/blank.sm", 0},
        {"simfile-testdata/blank/blank.ssc", 0},
        {"simfile-testdata/nekonabe/nekonabe.sm", 4},
        {"stepmania/Goin' Under/Goin' Under.sm", 5},
        {"stepmania/Goin' Under/Goin' Under.ssc", 5},
        {"stepmania/MechaTribe Assault/Mecha-Tribe Assault.ssc", 5},
        {"stepmania/Other/ScreenGameplaySyncMachine music.sm", 1},
        {"stepmania/Other/ScreenGameplaySyncMachine music.ssc", 2},
        {"stepmania/Other/ScreenHowToPlay steps.sm", 1},
        {"stepmania/Other/ScreenHowToPlay steps.ssc", 1},
        {"stepmania/SDF/test.sm", 6},
        {"stepmania/Springtime/Springtime.ssc", 5},
    };
    const std::vector<std::filesystem::path> files = stepManiaCorpusFiles();
    // Equal counts here, with the lookup of each name below, mean that the folders hold exactly
    // the listed files. A file added to the corpus needs a line in the table.
    ASSERT_EQ(files.size(), expected.size());
    for (const std::filesystem::path& file : files) {
        // generic_string() uses forward slashes on every platform, so the names match the table's
        // keys.
        const std::string name = file.lexically_relative(kCorpus).generic_string();
        ASSERT_TRUE(expected.count(name)) << name;
        std::string error;
        const std::vector<Chart> charts = loadStepManiaCharts(file, &error);
        EXPECT_EQ(charts.size(), expected.at(name)) << name << ": " << error;
        if (expected.at(name) == 0) {
            // The only zero counts in the table belong to the two blank files, so the message for
            // an empty file can be expected here.
            EXPECT_EQ(error, "Chart file is empty or could not be read.") << name;
        }
        for (const Chart& chart : charts) {
            expectWellFormed(chart, name);
            // The reader keeps the file's own letter case in stepType and also accepts
            // "Dance-Single", hence the lowercase comparison.
            EXPECT_EQ(toLower(chart.stepType), "dance-single") << name;
            EXPECT_EQ(chart.sourcePath, file);
        }
    }
}

TEST(StepManiaCorpus, ConstantTempoChartsPlaceBeatZeroAtMinusOffset) {
    struct Song {
        const char* file;
        double offset;
        double bpm;
    };
    const std::vector<Song> songs = {
        {"stepmania/Goin' Under/Goin' Under.sm", 0.0, 210},
        {"reamber/sm/ICFITU.sm", 1.118, 175},  // a positive offset: beat 0 before the music
        {"stepmania/Other/ScreenGameplaySyncMachine music.sm", -0.019, 132},
        {"simfile-testdata/nekonabe/nekonabe.sm", -0.060, 140},
        {"simfile-testdata/L9/L9.ssc", 0.0, 123},
    };
    for (const Song& song : songs) {
        const std::vector<Chart> charts = loadStepManiaCharts(kCorpus / song.file);
        ASSERT_FALSE(charts.empty()) << song.file;
        for (const Chart& chart : charts) {
            for (const Note& note : chart.notes) {
                // 2.0 is the lead-in in seconds. For ICFITU, beat 0 falls at 2.0 - 1.118 = 0.882
                // s, and beat 4 at 0.882 + 4 * 60 / 175, about 2.253 s.
                ASSERT_NEAR(note.time, 2.0 - song.offset + note.beat * 60.0 / song.bpm, 1e-9) << song.file;
                if (note.isHold()) {
                    ASSERT_NEAR(note.endTime, 2.0 - song.offset + note.endBeat * 60.0 / song.bpm, 1e-9) << song.file;
                }
            }
        }
    }
}

// Charts are compared pair by pair by index, so both files must list their charts in the same
// order. Comparing difficulty and meter shows a pair that doesn't belong together.
TEST(StepManiaCorpus, SameSongInBothFormatsGivesTheSameNotes) {
    const auto sm = loadStepManiaCharts(kCorpus / "stepmania/Goin' Under/Goin' Under.sm");
    const auto ssc = loadStepManiaCharts(kCorpus / "stepmania/Goin' Under/Goin' Under.ssc");
    ASSERT_EQ(sm.size(), ssc.size());
    size_t holds = 0;
    for (size_t c = 0; c < sm.size(); ++c) {
        EXPECT_EQ(sm[c].difficulty, ssc[c].difficulty);
        EXPECT_EQ(sm[c].meter, ssc[c].meter);
        ASSERT_EQ(sm[c].notes.size(), ssc[c].notes.size()) << sm[c].difficulty;
        for (size_t i = 0; i < sm[c].notes.size(); ++i) {
            const Note& a = sm[c].notes[i];
            const Note& b = ssc[c].notes[i];
            ASSERT_EQ(a.lane, b.lane);
            ASSERT_DOUBLE_EQ(a.beat, b.beat);
            ASSERT_DOUBLE_EQ(a.time, b.time);
            ASSERT_DOUBLE_EQ(a.endTime, b.endTime);
            holds += a.isHold();
        }
    }
    // Taps have end time 0 in both formats, so without at least one hold the end time comparison
    // above would prove nothing.
    EXPECT_GT(holds, 0u);
}

TEST(StepManiaCorpus, ChartLevelStopsAndDelaysShiftLaterNotes) {
    // Four 2 s stops at beats 16..22 at 100 BPM: a note at beat 24 or later is
    // 8 s later than the tempo alone puts it.
    for (const char* file : {"stepmania/Other/ScreenHowToPlay steps.sm", "stepmania/Other/ScreenHowToPlay steps.ssc"}) {
        const auto charts = loadStepManiaCharts(kCorpus / file);
        ASSERT_EQ(charts.size(), 1u) << file;
        for (const Note& note : charts[0].notes) {
            double stopped = 0;
            // The comparison is strict because a note on the stop's own beat plays before the
            // pause. A note at beat 18 counts only the stop at 16: 2.0 + 10.8 + 2.0 = 14.8 s.
            for (double stop : {16.0, 18.0, 20.0, 22.0}) stopped += note.beat > stop ? 2.0 : 0.0;
            EXPECT_NEAR(note.time, 2.0 + note.beat * 0.6 + stopped, 1e-9) << file << " beat " << note.beat;
        }
    }
    // Springtime's charts carry their own BPMs, and one a delay at beat 44.5.
    const auto spring = loadStepManiaCharts(kCorpus / "stepmania/Springtime/Springtime.ssc");
    ASSERT_EQ(spring.size(), 5u);
    // Different lowest and highest tempos show that each chart was read with a tempo change.
    for (const Chart& chart : spring) EXPECT_LT(chart.minBpm, chart.maxBpm) << chart.difficulty;
}

TEST(StepManiaCorpus, OtherStylesAreRefusedWithTheReadersMessage) {
    // The song's non-dance-single charts alone (dance-solo, pump-single,
    // dance-couple, ...) must all be refused.
    std::string text = corpusText("stepmania/MechaTribe Assault/Mecha-Tribe Assault.ssc");
    ASSERT_FALSE(text.empty());
    // Renames each dance-single chart to another style, leaving its rows alone. Both tags are 24
    // bytes long, and the new one doesn't match the search, so looking again from the same
    // position moves on to the next chart.
    for (size_t at = text.find("#STEPSTYPE:dance-single;"); at != std::string::npos;
         at = text.find("#STEPSTYPE:dance-single;", at)) {
        text.replace(at, 24, "#STEPSTYPE:dance-double;");
    }
    std::string error;
    EXPECT_TRUE(loadStepManiaChartsFromText(text, "Mecha-Tribe Assault.ssc", &error).empty());
    EXPECT_EQ(error, "No playable dance-single four-lane chart found.");
}

// Mutations a careless editor or a hostile file might bring.
const std::vector<std::string> kInsertions = {
    "#BPMS:0=120,4=-120,5=120;", "#STOPS:2=-1e300,3=1e300;", "#WARPS:0=1e308;", "#NOTEDATA:;", "#NOTES:",
    "#NOTES2:", "#OFFSET:nan;", "#BPMS:0=1e-300;", "#DELAYS:-5=3;", "#FAKES:1=-1;", ",", "\n3333\n", "\n2424\n",
    "K[", "{", "]", ":", ";", "#", "//", "=", "\n", "inf", "-", "#STEPSTYPE:dance-single;", "#BPMS:4=-60;",
    "#STOPS:0=-10;", "1e308", "0.0000001", "#MUSIC:../../secret.ogg;", "#BANNER:/etc/passwd;",
    "#BACKGROUND:C:\\x.png;", "\\", "\\:", "\\;", "\\#", "#WARPS:4=2;#STOPS:5=1;",
};

// Applies one to eight random edits to its own copy of the text. The generator is shared with the
// caller, so adding, removing or reordering a draw here changes every later round of the mutation
// test.
std::string mutate(std::string text, std::mt19937& random) {
    const int count = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < count; ++i) {
        // The position may equal the size, which lets the inserting cases append. The cases that
        // overwrite a byte clamp it to the last one.
        const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        switch (random() % 6) {
            case 0:
                if (!text.empty()) text[std::min(at, text.size() - 1)] = static_cast<char>(random() & 0xff);
                break;
            case 1: text.insert(at, kInsertions[random() % kInsertions.size()]); break;
            // Cuts the text off at this position, possibly down to nothing, which is why the
            // overwriting cases check for empty text first.
            case 2: text.resize(at); break;
            case 3: text.erase(at, random() % 64); break;
            // Repeats up to 255 bytes in place, which can double tags, rows or parts of them.
            case 4: text.insert(at, text.substr(at, random() % 256)); break;
            default: {
                static const char kBytes[] = "0123M#:;,=.-\n[]{}";
                // The - 1 leaves out the string's closing zero byte, so only the listed characters
                // are drawn.
                if (!text.empty()) text[std::min(at, text.size() - 1)] = kBytes[random() % (sizeof kBytes - 1)];
                break;
            }
        }
    }
    return text;
}

TEST(StepManiaCorpus, MutatedFilesNeverCrashOrYieldBadNotes) {
    std::vector<std::string> seeds;
    for (const auto& file : stepManiaCorpusFiles()) {
        std::string text = readWholeFile(file).value_or(std::string{});
        // Blank files are left out: the slice below takes a remainder by the seed's size, which
        // must not be 0.
        if (!text.empty()) seeds.push_back(std::move(text));
    }
    ASSERT_FALSE(seeds.empty());
    // A fixed seed and round count: every run checks the same files.
    std::mt19937 random(0x5eed2026);
    constexpr int kRounds = 1500;
    for (int round = 0; round < kRounds; ++round) {
        const std::string& seed = seeds[random() % seeds.size()];
        // Half the rounds take the header and a slice of the chart blocks, so
        // the rounds stay cheap and mutations land near tags more often.
        std::string base = seed;
        if (random() & 1) {
            // Looks for the next '#' from a random position, so the slice starts at a tag. When
            // none follows, the round uses the first 1500 bytes alone.
            const size_t slice = seed.find('#', random() % seed.size());
            base = seed.substr(0, 1500) + (slice == std::string::npos ? "" : seed.substr(slice, 4000));
        }
        const std::string text = mutate(std::move(base), random);
        // The name is drawn independently of the seed's format, so .ssc text also gets read under
        // an .sm name and the other way round.
        const char* name = (random() & 1) ? "fuzz.ssc" : "fuzz.sm";
        std::string error;
        const std::vector<Chart> charts = loadStepManiaChartsFromText(text, name, &error);
        if (charts.empty()) {
            // A mutated file may be refused, but never silently: an empty result has to come with
            // a message.
            EXPECT_FALSE(error.empty()) << "round " << round;
        }
        for (const Chart& chart : charts) {
            expectWellFormed(chart, "round " + std::to_string(round));
            // A fatal failure inside expectWellFormed returns only from that helper. Stopping here
            // keeps one broken round from being followed by reports from all the later ones.
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

}  // namespace
}  // namespace kestrove

/*
 * Checks the tab-separated text form of one chart: a header line, META lines for chart-wide
 * fields, and NOTE lines with id, lane, kind, beat, time, end beat and end time. Charts from
 * sampleChart or from .osu files are written, read back through parseOk and compared by
 * expectSameChart, which wants note numbers exact and chart-wide numbers right to six decimals.
 * Hand-written texts pin how the reader treats odd, missing or non-finite values and when it
 * refuses a text. The mutation test at the end joins both: whatever damaged text is accepted must
 * itself survive another round trip.
 */
#include "engine/chart_snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/chart_limits.h"
#include "engine/osu_reader.h"
#include "test_support/text_mutation.h"
#include "test_support/note_fixtures.h"

namespace kestrove {
namespace {

// A chart whose values are awkward to carry as text: separators inside the title, a negative meter
// and beat, a third that has no finite decimal form, and magnitudes that print with an exponent.
Chart sampleChart() {
    Chart chart;
    chart.title = "Tab\there, line\nfeed, cr\r and 100%";
    // Looks like an escape already. If the writer left the percent sign alone, this would read
    // back as "A stays".
    chart.artist = "%41 stays";
    chart.stepType = "mania-single";
    chart.difficulty = "Hard";
    chart.format = "osu!mania";
    chart.sourcePath = "/songs/a b/map.osu";
    chart.musicPath = "/songs/a b/audio.mp3";
    chart.bannerPath = "/songs/a b/bg.jpg";
    chart.backgroundPath = "/songs/a b/bg.jpg";
    chart.meter = -3;
    chart.audioLeadIn = 1.848;
    chart.minBpm = 120;
    chart.maxBpm = 174.5;
    chart.previewStart = 61.5;
    chart.previewLength = 12;
    chart.chartIndex = 2;
    chart.notes = {makeNote(1, 0, 0, 0.1), makeNote(2, 3, 1.0 / 3.0, 2.0 + 1.0 / 3.0, 4, 3.5),
                   makeNote(3, 1, 1e16, 1e-05, 0, 0, NoteKind::Attack),
                   makeNote(4, 2, -2, 2.05, 0, 0, NoteKind::Defense)};
    // Orders the notes by time and renumbers them from 1, so the ids given above do not last: the
    // note at 1e-05 becomes 1, the one at 0.1 becomes 2, 2.05 becomes 3 and the hold becomes 4.
    chart.sortNotes();
    return chart;
}

// Six decimals round to within 5e-7; reading the text back adds its own
// rounding, at most one unit in the last place of the value.
double sixDecimalTolerance(double a, double b) {
    // The spacing between doubles grows with magnitude, so the larger value gives a bound that
    // covers both. Near 12 one step is about 1.8e-15.
    const double magnitude = std::max(std::fabs(a), std::fabs(b));
    return 5e-7 + (std::nextafter(magnitude, INFINITY) - magnitude);
}

void expectSixDecimalsMatch(double a, double b) { EXPECT_NEAR(a, b, sixDecimalTolerance(a, b)); }

// Differences are reported field by field without stopping, so one run shows all that changed;
// only the note count ends the comparison early.
void expectSameChart(const Chart& a, const Chart& b) {
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.artist, b.artist);
    EXPECT_EQ(a.stepType, b.stepType);
    EXPECT_EQ(a.difficulty, b.difficulty);
    EXPECT_EQ(a.format, b.format);
    EXPECT_EQ(a.sourcePath, b.sourcePath);
    EXPECT_EQ(a.musicPath, b.musicPath);
    EXPECT_EQ(a.bannerPath, b.bannerPath);
    EXPECT_EQ(a.backgroundPath, b.backgroundPath);
    EXPECT_EQ(a.meter, b.meter);
    EXPECT_EQ(a.chartIndex, b.chartIndex);
    // Chart-wide numbers travel with six decimals.
    expectSixDecimalsMatch(a.audioLeadIn, b.audioLeadIn);
    expectSixDecimalsMatch(a.minBpm, b.minBpm);
    expectSixDecimalsMatch(a.maxBpm, b.maxBpm);
    expectSixDecimalsMatch(a.previewStart, b.previewStart);
    expectSixDecimalsMatch(a.previewLength, b.previewLength);
    // The reader works these out from the notes, whose times are exact, so no tolerance applies.
    EXPECT_EQ(a.firstNoteTime, b.firstNoteTime);
    EXPECT_EQ(a.lastNoteTime, b.lastNoteTime);
    // Must stop here on a mismatch, or the loop would index past the end of the shorter list.
    ASSERT_EQ(a.notes.size(), b.notes.size());
    for (size_t i = 0; i < a.notes.size(); ++i) {
        // Exact: a round trip must not move a note by a single bit.
        EXPECT_EQ(a.notes[i].id, b.notes[i].id);
        EXPECT_EQ(a.notes[i].lane, b.notes[i].lane);
        EXPECT_EQ(a.notes[i].kind, b.notes[i].kind);
        EXPECT_EQ(a.notes[i].beat, b.notes[i].beat);
        EXPECT_EQ(a.notes[i].time, b.notes[i].time);
        EXPECT_EQ(a.notes[i].endBeat, b.notes[i].endBeat);
        EXPECT_EQ(a.notes[i].endTime, b.notes[i].endTime);
    }
}

std::string withHeader(const std::string& body) { return "KESTROVE_CHART\t1\n" + body; }

// On refusal the reader's sentence becomes the failure text and a default Chart is returned,
// because ASSERT cannot be used in a function that returns a value.
Chart parseOk(const std::string& text) {
    std::string error;
    const std::optional<Chart> chart = parseChartSnapshot(text, &error);
    EXPECT_TRUE(chart.has_value()) << error;
    return chart ? *chart : Chart();
}

TEST(ChartSnapshot, RoundTripKeepsEveryFieldAndExactNoteNumbers) {
    const Chart chart = sampleChart();
    const std::string text = writeChartSnapshot(chart);
    // A prefix test, since rfind may match only at position 0. Tab, LF, CR and percent become %09,
    // %0A, %0D and %25, while spaces and commas stay readable.
    EXPECT_EQ(text.rfind("KESTROVE_CHART\t1\nMETA\ttitle\tTab%09here, line%0Afeed, cr%0D and 100%25\n", 0), 0u);
    EXPECT_NE(text.find("META\tartist\t%2541 stays\n"), std::string::npos);
    EXPECT_NE(text.find("META\tmeter\t-3\n"), std::string::npos);
    EXPECT_NE(text.find("META\taudioLeadIn\t1.848000\n"), std::string::npos);
    // The note made with id 1 is written as 2, its place after sorting. Whole numbers carry no
    // decimal point.
    EXPECT_NE(text.find("NOTE\t2\t0\t0\t0\t0.1\t0\t0\n"), std::string::npos);
    EXPECT_NE(text.find("NOTE\t3\t2\t2\t-2\t2.05\t0\t0\n"), std::string::npos);
    // Beat and time of the earliest note, in the shortest form that reads back to the same double.
    EXPECT_NE(text.find("\t1e+16\t1e-05\t"), std::string::npos);
    expectSameChart(parseOk(text), chart);

    // CR LF line ends read the same.
    std::string crlf;
    // Only line ends change here: a CR inside a value is already escaped as %0D, so the text holds
    // no other raw CR or LF.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    expectSameChart(parseOk(crlf), chart);
}

TEST(ChartSnapshot, HalfwaySixDecimalValuesRoundTripWithinTheirRounding) {
    // 12.0000035 prints as 12.000004: the difference is 5e-7 plus the rounding
    // of both doubles, which a bare 5e-7 bound refuses on some values.
    for (const double value : {12.0000035, 1.8480005, 174.4999995, -0.0000005}) {
        Chart chart = sampleChart();
        // The same value goes into two fields, each written with six decimals.
        chart.previewLength = value;
        chart.audioLeadIn = value;
        expectSameChart(parseOk(writeChartSnapshot(chart)), chart);
    }
}

TEST(ChartSnapshot, EmptyTextsRoundTripAsEmpty) {
    Chart chart = sampleChart();
    chart.format = "";
    chart.difficulty = "";
    const std::string text = writeChartSnapshot(chart);
    // The empty value must be written out. A text without a format line reads as "StepMania", so
    // leaving the line out would turn an empty format into that default.
    EXPECT_NE(text.find("META\tformat\t\n"), std::string::npos);
    const Chart back = parseOk(text);
    EXPECT_EQ(back.format, "");
    EXPECT_EQ(back.difficulty, "");
}

TEST(ChartSnapshot, CorpusChartsRoundTrip) {
    for (const char* name : {"reamber/osu/Stella.osu", "reamber/osu/LNDan14.osu", "osu-tests/4869637.osu"}) {
        const std::vector<Chart> charts = loadOsuChart(std::filesystem::path(KESTROVE_CORPUS_DIR) / name);
        // Stops before charts[0] is used if the file gave no chart or more than one.
        ASSERT_EQ(charts.size(), 1u) << name;
        expectSameChart(parseOk(writeChartSnapshot(charts[0])), charts[0]);
    }
}

TEST(ChartSnapshot, PercentUnescapeDecodesOnlyCompleteHexPairs) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"%25%09%0A%0D", "%\t\n\r"}, {"%41%2a%2A", "A**"}, {"100%", "100%"}, {"%4", "%4"},
        {"%zz", "%zz"},              {"%g1", "%g1"},       {"%%41", "%A"},   {"a%0", "a%0"},
    };
    // A percent sign without two hex digits after it stays as it is, and decoding resumes at the
    // very next character: in "%%41" the first sign is kept and the second starts a full pair,
    // giving "%A".
    for (const auto& c : cases) EXPECT_EQ(percentUnescape(c.in), c.out) << c.in;
    const std::string allBytes = [] {
        std::string s;
        for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
        return s;
    }();
    const std::string escaped = percentEscape(allBytes);
    // With no raw tab or line end left, an escaped value cannot split a field or a line, whatever
    // bytes it holds.
    EXPECT_EQ(escaped.find_first_of("\t\n\r"), std::string::npos);
    EXPECT_EQ(percentUnescape(escaped), allBytes);
}

TEST(ChartSnapshot, MetaNumbersAreSixDecimalsAndNoteNumbersShortest) {
    Chart chart;
    // Too small for six decimals: it is written as 0.000000 and comes back as 0. The second note
    // below has the same number as its beat and keeps it, as 1e-07.
    chart.previewStart = 0.0000001;
    chart.notes = {makeNote(1, 0, 0, 2.0), makeNote(2, 1, 0.0000001, 2.05)};
    const std::string text = writeChartSnapshot(chart);
    // The chart sets no lead-in, so this is the default of 2 seconds.
    EXPECT_NE(text.find("META\taudioLeadIn\t2.000000\n"), std::string::npos);
    EXPECT_NE(text.find("META\tpreviewStart\t0.000000\n"), std::string::npos);
    EXPECT_NE(text.find("NOTE\t1\t0\t0\t0\t2\t0\t0\n"), std::string::npos);
    EXPECT_NE(text.find("NOTE\t2\t1\t0\t1e-07\t2.05\t0\t0\n"), std::string::npos);
    const Chart back = parseOk(text);
    EXPECT_EQ(back.previewStart, 0);
    EXPECT_EQ(back.notes[1].beat, 0.0000001);
}

TEST(ChartSnapshot, ReaderRules) {
    // Order, ids, lanes and kinds as listed; header after the notes.
    const Chart chart = parseOk(
        "NOTE\t5\t7\t5\t1\t3.0\t0\t0\n"
        "NOTE\t\t-2\t2\t0\t1.0\t0\t0\textra\n"
        "NOTE\tx\t1\t0\t0\t2.0\t4\t6.5\n"
        "NOTE\t1\t1\t0\n"
        "META\tmeter\t12abc\n"
        "META\tchartIndex\t 9\n"
        "META\tunknown\tvalue\n"
        "META\tfirstNoteTime\t99\n"
        "KESTROVE_CHART\tversion 7\n");
    // The line with only three values is dropped; the surplus eighth value on the second line does
    // no harm.
    ASSERT_EQ(chart.notes.size(), 3u);
    EXPECT_EQ(chart.notes[0].id, 5);
    // Lane numbers outside the range still land on a lane: 7 becomes Right and, below, -2 becomes
    // Left.
    EXPECT_EQ(chart.notes[0].lane, Direction::Right);
    // Kind 5 is not refused; it reads as Attack.
    EXPECT_EQ(chart.notes[0].kind, NoteKind::Attack);
    // An empty or non-numeric id is replaced by the note's place in the list, here 2 and, for "x",
    // 3.
    EXPECT_EQ(chart.notes[1].id, 2);
    EXPECT_EQ(chart.notes[1].lane, Direction::Left);
    EXPECT_EQ(chart.notes[1].kind, NoteKind::Defense);
    EXPECT_EQ(chart.notes[2].id, 3);
    // Digits up to the first other character count, so "12abc" is 12. A leading space is not
    // skipped, which leaves chartIndex at 0.
    EXPECT_EQ(chart.meter, 12);
    EXPECT_EQ(chart.chartIndex, 0);
    // Derived from the notes in file order, whatever META said.
    EXPECT_EQ(chart.firstNoteTime, 3.0);
    // The note at 2.0 is held until 6.5, and that end counts, not the latest start, which is 3.0.
    EXPECT_EQ(chart.lastNoteTime, 6.5);
    // Neither field has a META line, so both keep their defaults.
    EXPECT_EQ(chart.format, "StepMania");
    EXPECT_EQ(chart.audioLeadIn, 2.0);
}

TEST(ChartSnapshot, FailuresGiveTheirSentence) {
    // Notes alone do not make up for a missing header, and the header name must match in full, so
    // KESTROVE_CHARTS is no header. In the last case the note is one value short and is dropped,
    // which leaves a chart without notes.
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "Chart snapshot header missing."},
        {"NOTE\t1\t0\t0\t0\t1\t0\t0\n", "Chart snapshot header missing."},
        {"KESTROVE_CHARTS\t1\nNOTE\t1\t0\t0\t0\t1\t0\t0\n", "Chart snapshot header missing."},
        {withHeader("META\ttitle\tx\n"), "Chart snapshot had no notes."},
        {withHeader("NOTE\t1\t0\t0\t0\t1\t0\n"), "Chart snapshot had no notes."},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseChartSnapshot(c.text, &error).has_value()) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // The error argument is optional, and the refusal must be the same without it.
        EXPECT_FALSE(parseChartSnapshot(c.text).has_value());
    }
}

TEST(ChartSnapshot, NonFiniteNumbersAreUnreadableAndTapsCarryNoEnd) {
    const Chart chart = parseOk(withHeader(
        "META\taudioLeadIn\tnan\n"
        "META\tminBpm\tinf\n"
        "META\tmaxBpm\t1e999\n"
        "META\tpreviewLength\t-infinity\n"
        "META\tpreviewStart\t3.5\n"
        "NOTE\t1\t0\t0\tnan\tinf\t-inf\t1e999\n"
        "NOTE\t2\t0\t0\t1\t5\t9\t4.5\n"
        "NOTE\t3\t0\t0\t1\t6\t9\t6.00005\n"));
    // An unreadable number leaves the field at its default, 2 here and 0 for the next three, while
    // the finite preview start among them is still read.
    EXPECT_EQ(chart.audioLeadIn, 2.0);
    EXPECT_EQ(chart.minBpm, 0);
    EXPECT_EQ(chart.maxBpm, 0);
    EXPECT_EQ(chart.previewLength, 0);
    EXPECT_EQ(chart.previewStart, 3.5);
    for (const Note& note : chart.notes) {
        EXPECT_TRUE(std::isfinite(note.beat) && std::isfinite(note.time));
        // The second note ends at 4.5, before its start at 5, and the third only 0.00005 s after
        // its start. Neither counts as a hold, so end beat 9 is cleared along with the end time.
        EXPECT_FALSE(note.isHold());
        EXPECT_EQ(note.endBeat, 0);
        EXPECT_EQ(note.endTime, 0);
    }
    // The third note's start, not the 6.00005 it gave as its end.
    EXPECT_EQ(chart.lastNoteTime, 6.0);
}

TEST(ChartSnapshot, CapsRefuseOversizedTexts) {
    std::string error;
    // Newlines only, so the header is missing too; the size sentence shows that size is judged
    // first.
    EXPECT_FALSE(parseChartSnapshot(std::string(kSnapshotMaxBytes + 1, '\n'), &error).has_value());
    EXPECT_EQ(error, "Chart snapshot is too large.");

    // A line over the cap is skipped like any bad line.
    const Chart longTitle =
        parseOk(withHeader("META\ttitle\t" + std::string(kSnapshotMaxLineBytes, 'x') +
                           "\nNOTE\t1\t0\t0\t0\t1\t0\t0\n"));
    EXPECT_EQ(longTitle.title, "");

    std::string many = "KESTROVE_CHART\t1\n";
    const std::string line = "NOTE\t1\t0\t0\t0\t1\t0\t0\n";
    // Room for one note line past the cap plus the header, so the long append loop does not
    // reallocate.
    many.reserve(line.size() * (kSnapshotMaxNotes + 1) + 32);
    for (size_t i = 0; i < kSnapshotMaxNotes; ++i) many += line;
    EXPECT_EQ(parseOk(many).notes.size(), kSnapshotMaxNotes);
    many += line;
    // The first check left this very sentence in the string; without clearing it, the comparison
    // below could pass on the old text.
    error.clear();
    EXPECT_FALSE(parseChartSnapshot(many, &error).has_value());
    EXPECT_EQ(error, "Chart snapshot is too large.");
}

// One text and its expected outcome. The body leaves out the header, which the test adds, and is a
// string of its own because the cases are put together at run time.
struct SnapshotLimitCase {
    std::string body;
    const char* error;  // nullptr: read
};

TEST(ChartSnapshot, TextsAndNoteEndsPastTheSharedLimitsAreRefused) {
    // Added to the cases that need a good note, so that a refusal cannot come from having none.
    const std::string note = "NOTE\t1\t0\t0\t0\t1\t0\t0\n";
    const std::string longer(1025, 'x');
    std::vector<SnapshotLimitCase> cases = {
        {"META\ttitle\t" + std::string(1024, 'x') + "\n" + note, nullptr},
        // Escapes count as the bytes they stand for: 1,024 tabs fit.
        {"META\tartist\t" + [] {
             std::string tabs;
             for (int i = 0; i < 1024; ++i) tabs += "%09";
             return tabs;
         }() + "\n" + note,
         nullptr},
        // 10,800 s exactly, as a tap and as a hold end.
        {"NOTE\t1\t0\t0\t0\t10800\t0\t0\n", nullptr},
        {"NOTE\t1\t0\t0\t0\t1\t9\t10800\n", nullptr},
        {"NOTE\t1\t0\t0\t0\t10800.001\t0\t0\n", kChartTooLongMessage},
        {"NOTE\t1\t0\t0\t0\t1\t9\t1e12\n" + note, kChartTooLongMessage},
    };
    // Each text field is tried alone at 1,025 bytes, one over the limit. Such a text refuses the
    // chart; it is neither cut short nor skipped, unlike a line over the line cap.
    for (const char* key : {"title", "artist", "stepType", "difficulty", "format", "sourcePath", "musicPath",
                            "bannerPath", "backgroundPath"}) {
        cases.push_back({std::string("META\t") + key + "\t" + longer + "\n" + note, kChartTextTooLongMessage});
    }
    for (const SnapshotLimitCase& c : cases) {
        std::string error;
        const std::optional<Chart> chart = parseChartSnapshot(withHeader(c.body), &error);
        if (c.error) {
            EXPECT_FALSE(chart.has_value()) << c.body.substr(0, 40);
            EXPECT_EQ(error, c.error) << c.body.substr(0, 40);
        } else {
            EXPECT_TRUE(chart.has_value()) << c.body.substr(0, 40) << ": " << error;
        }
    }
}

TEST(ChartSnapshot, MutatedSnapshotsNeverCrash) {
    std::vector<std::string> seeds = {writeChartSnapshot(sampleChart())};
    const std::vector<Chart> corpus =
        loadOsuChart(std::filesystem::path(KESTROVE_CORPUS_DIR) / "osu-tests/4869637.osu");
    ASSERT_EQ(corpus.size(), 1u);
    // Takes at most 6,000 bytes. The cut may fall inside a line, which the reader tolerates, since
    // it skips a note line that is too short.
    seeds.push_back(writeChartSnapshot(corpus[0]).substr(0, 6000));
    // Besides separators and record names, these hold words and numbers that are not finite or
    // overflow, and a run of tabs that makes empty fields.
    const std::vector<std::string> tokens = {"\t", "\n", "\r", "%", "%0", "nan", "inf", "1e999", "-", "NOTE\t",
                                             "META\t", "KESTROVE_CHART", "99999999999", "\t\t\t\t\t\t\t"};
    int accepted = 0;
    runMutationLoop(seeds, tokens, 1113, 3000, [&](const std::string& text) {
        std::string error;
        const std::optional<Chart> chart = parseChartSnapshot(text, &error);
        if (!chart) {
            // A refusal must always come with a sentence.
            EXPECT_FALSE(error.empty());
            return;
        }
        for (const Note& note : chart->notes) {
            ASSERT_TRUE(std::isfinite(note.beat) && std::isfinite(note.time) && std::isfinite(note.endBeat) &&
                        std::isfinite(note.endTime));
            // Whatever number the text holds, the lane must come out as 0 to 3.
            ASSERT_GE(static_cast<int>(note.lane), 0);
            ASSERT_LE(static_cast<int>(note.lane), 3);
        }
        // Whatever was read writes and reads back to the same chart.
        expectSameChart(parseOk(writeChartSnapshot(*chart)), *chart);
        ++accepted;
    });
    // Guards against an empty pass, in which no mutated text reached the checks above.
    EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace kestrove

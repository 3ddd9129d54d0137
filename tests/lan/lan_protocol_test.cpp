/*
 * Checks the text protocol two LAN peers speak: tab-separated lines for inputs, bursts and whole
 * charts. The writer tests compare exact lines, and the reader tests push bytes or single lines
 * through a LanLineReader and compare the events that come out. That reader holds the unfinished
 * line and the chart being received, so the tests create a new one for each independent stream.
 * Most comparisons go through describeAll, which turns events into short texts. Later tests
 * separate charts that are refused while the link goes on from input that makes feeding fail.
 */
#include "lan/lan_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/number_text.h"
#include "engine/chart_limits.h"
#include "engine/chart_text.h"
#include "test_support/note_fixtures.h"

namespace kestrove {
namespace {

// One event as a short text, so tables can list what a line yields.
std::string describe(const LanEvent& event) {
    switch (event.kind) {
        case LanEventKind::RemoteInput:
            // The text holds the clamped direction and kind and an exact time, so a table row such
            // as "input p2 Right Attack 0" shows what each raw field became.
            return std::string("input ") + (event.playerTwo ? "p2 " : "p1 ") + directionName(event.direction) + " " +
                   noteKindName(event.noteKind) + " " + formatDoubleExact(event.songTime);
        case LanEventKind::RemoteBurst: return std::string("burst ") + (event.burstPlayerTwo ? "p2" : "p1");
        case LanEventKind::ChartReceived:
            return "chart " + event.chart.title + " notes " + std::to_string(event.chart.notes.size());
        // A refused chart ends up here. Its reason follows the word "other", which is why the
        // refusal texts expected further down begin with it.
        default: return "other " + event.text;
    }
}

std::vector<std::string> describeAll(const std::vector<LanEvent>& events) {
    std::vector<std::string> out;
    for (const LanEvent& event : events) out.push_back(describe(event));
    return out;
}

// Starts from an empty reader, so nothing carries over between calls. A failed feed marks the test
// as failed but still returns the events gathered so far, so callers check the count before
// indexing.
std::vector<LanEvent> feedAll(std::string_view bytes) {
    LanLineReader reader;
    std::vector<LanEvent> events;
    std::string error;
    EXPECT_TRUE(feedLanBytes(reader, bytes, events, error)) << error;
    return events;
}

// The values are picked to strain the format. The title holds a TAB, both line-end characters and
// a percent sign, the artist is empty and the meter negative. The note times run 1.5, 2.25, 2, so
// sorting would show, and 1/3 and 1e-05 need exact number text.
Chart sampleChart() {
    Chart chart;
    chart.title = "Tab\there, line\nfeed, cr\r and 100%";
    chart.artist = "";
    chart.stepType = "dance-single";
    chart.difficulty = "Hard";
    chart.format = "StepMania";
    chart.sourcePath = "/songs/a/song.sm";
    chart.musicPath = "/songs/a/song.ogg";
    chart.meter = -3;
    chart.audioLeadIn = 2.0;
    chart.minBpm = 120;
    chart.maxBpm = 174.5;
    chart.chartIndex = 2;
    chart.notes = {makeNote(1, 0, 0, 1.5), makeNote(2, 3, 1.0 / 3.0, 2.25, 4, 3.5, NoteKind::Defense),
                   makeNote(3, 1, 1e-05, 2, 0, 0, NoteKind::Attack)};
    return chart;
}

// Puts the terminator after the last line too. Without it the reader would keep that line as
// pending and its event would be missing.
std::string joinLines(const std::vector<std::string>& lines, std::string_view end = "\n") {
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += end;
    }
    return out;
}

TEST(LanProtocol, ChartTransmissionWritesTheTwelveMetaLinesInOrderThenNotes) {
    // Two number styles meet here. META doubles have six decimals (2.000000), while note numbers
    // use the shortest text that reads back the same (1.5, 1e-05). In a NOTE line the kind stands
    // third, before the beat: Dance is 0, Attack 1 and Defense 2. Notes without an end still write
    // two zeros, which keeps the field count at eight.
    const std::vector<std::string> expected = {
        "CHART_BEGIN",
        "META\ttitle\tTab%09here, line%0Afeed, cr%0D and 100%25",
        "META\tartist\t",
        "META\tstepType\tdance-single",
        "META\tdifficulty\tHard",
        "META\tformat\tStepMania",
        "META\tsourcePath\t/songs/a/song.sm",
        "META\tmusicPath\t/songs/a/song.ogg",
        "META\tmeter\t-3",
        "META\taudioLeadIn\t2.000000",
        "META\tminBpm\t120.000000",
        "META\tmaxBpm\t174.500000",
        "META\tchartIndex\t2",
        "NOTE\t1\t0\t0\t0\t1.5\t0\t0",
        "NOTE\t2\t3\t2\t0.3333333333333333\t2.25\t4\t3.5",
        "NOTE\t3\t1\t1\t1e-05\t2\t0\t0",
        "CHART_END",
    };
    EXPECT_EQ(lanChartLines(sampleChart()), expected);
}

TEST(LanProtocol, InputAndBurstLinesCarryPlayerDigitsAndShortestTimes) {
    // The fields are player digit, direction, kind and time. Right is 3, Left 0 and Up 2, and a
    // whole time such as 2.0 loses its decimals.
    EXPECT_EQ(lanInputLine(true, Direction::Right, NoteKind::Defense, 12.5), "INPUT\t2\t3\t2\t12.5");
    EXPECT_EQ(lanInputLine(false, Direction::Left, NoteKind::Dance, 2.0), "INPUT\t1\t0\t0\t2");
    EXPECT_EQ(lanInputLine(false, Direction::Up, NoteKind::Attack, 0.1), "INPUT\t1\t2\t1\t0.1");
    EXPECT_EQ(lanBurstLine(true), "BURST\t2");
    EXPECT_EQ(lanBurstLine(false), "BURST\t1");
}

TEST(LanProtocol, ChartRoundTripKeepsFieldsAndDropsPeerPaths) {
    const Chart sent = sampleChart();
    const auto events = feedAll(joinLines(lanChartLines(sent)));
    // Fatal checks, because the lines below index events[0] and read its chart.
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0].kind, LanEventKind::ChartReceived);
    EXPECT_EQ(events[0].text, "Chart received.");
    const Chart& got = events[0].chart;
    EXPECT_EQ(got.title, sent.title);
    EXPECT_EQ(got.artist, "");
    EXPECT_EQ(got.stepType, sent.stepType);
    EXPECT_EQ(got.difficulty, sent.difficulty);
    EXPECT_EQ(got.format, "StepMania");
    EXPECT_EQ(got.meter, -3);
    EXPECT_EQ(got.audioLeadIn, 2.0);
    // Exact comparison works for these doubles because 120 and 174.5 lose nothing in six decimals.
    // A tempo with more decimals would come back rounded.
    EXPECT_EQ(got.minBpm, 120);
    EXPECT_EQ(got.maxBpm, 174.5);
    EXPECT_EQ(got.chartIndex, 2);
    // A peer's paths must never lead this machine to open one of its files.
    EXPECT_TRUE(got.sourcePath.empty());
    EXPECT_TRUE(got.musicPath.empty());
    ASSERT_EQ(got.notes.size(), sent.notes.size());
    for (size_t i = 0; i < sent.notes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got.notes[i].id, sent.notes[i].id);
        EXPECT_EQ(got.notes[i].lane, sent.notes[i].lane);
        EXPECT_EQ(got.notes[i].kind, sent.notes[i].kind);
        // Beats and times must match to the last bit, 1/3 included, since notes are sent with full
        // precision.
        EXPECT_EQ(got.notes[i].beat, sent.notes[i].beat);
        EXPECT_EQ(got.notes[i].time, sent.notes[i].time);
        EXPECT_EQ(got.notes[i].endBeat, sent.notes[i].endBeat);
        EXPECT_EQ(got.notes[i].endTime, sent.notes[i].endTime);
    }
    // The first note sent, not the earliest; the last end is the hold's.
    EXPECT_EQ(got.firstNoteTime, 1.5);
    EXPECT_EQ(got.lastNoteTime, 3.5);
}

TEST(LanProtocol, StreamSplitAtEveryOffsetGivesTheSameEvents) {
    // The stream mixes LF and CRLF endings, blank lines, and events before, inside and after a
    // chart, so the cuts below fall in each of these places.
    std::string stream = "INPUT\t2\t1\t2\t3.25\r\n";
    const auto chartLines = lanChartLines(sampleChart());
    for (size_t i = 0; i < chartLines.size(); ++i) {
        stream += chartLines[i] + (i % 2 ? "\r\n" : "\n");
        // Index 5 is the format line, so the burst lands in the middle of the META block. It is
        // therefore expected before the chart, which is complete only at CHART_END.
        if (i == 5) stream += "BURST\t2\n";
    }
    stream += "\n\nBURST\t1\r\nINPUT\t1\t0\t0\t0.5\n";
    const auto whole = describeAll(feedAll(stream));
    ASSERT_EQ(whole, (std::vector<std::string>{"input p2 Down Defense 3.25", "burst p2", "chart " + sampleChart().title +
                                                   " notes 3", "burst p1", "input p1 Left Dance 0.5"}));
    // Both ends are included, so one of the two pieces is empty at the first and last cut. Other
    // cuts fall between CR and LF or inside a percent escape, where the reader has to wait for the
    // rest before it interprets the line.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        LanLineReader reader;
        std::vector<LanEvent> events;
        std::string error;
        ASSERT_TRUE(feedLanBytes(reader, std::string_view(stream).substr(0, cut), events, error));
        ASSERT_TRUE(feedLanBytes(reader, std::string_view(stream).substr(cut), events, error));
        ASSERT_EQ(describeAll(events), whole) << "split at " << cut;
    }
    LanLineReader reader;
    std::vector<LanEvent> events;
    std::string error;
    // The extreme split: one byte per call, with the same reader carrying the partial line from
    // call to call.
    for (char c : stream) ASSERT_TRUE(feedLanBytes(reader, std::string_view(&c, 1), events, error));
    EXPECT_EQ(describeAll(events), whole);
}

TEST(LanProtocol, SingleLinesYieldTheirEventsOrNothing) {
    struct Case {
        const char* line;
        std::vector<std::string> events;
    };
    // In the first row direction 7 is clamped to 3 (Right), kind 9 becomes Attack and the
    // unreadable time becomes 0. An INPUT line needs five fields counting its type word. Extra
    // fields are ignored, but too few drop the line without an event.
    const Case cases[] = {
        {"INPUT\t2\t7\t9\tx", {"input p2 Right Attack 0"}},
        {"INPUT\t1\t-4\t0\t12.5", {"input p1 Left Dance 12.5"}},
        {"INPUT\t1\t2\t\t1", {"input p1 Up Attack 1"}},          // missing kind means Attack
        {"INPUT\t22\t1\t2\t1\textra", {"input p1 Down Defense 1"}},  // only "2" is player two
        {"INPUT\t2\t1\t2", {}},                                  // too few fields
        {"INPUT\t2\t1\t2\t", {}},                                // a trailing TAB adds no field
        {"input\t2\t1\t2\t1", {}},                               // type words are exact
        {"BURST\t3", {"burst p1"}},
        {"BURST\t2\r", {"burst p2"}},
        {"BURST", {}},
        {"BURST\t", {}},
        {"CHART_END", {}},        // without a chart
        {"META\ttitle\tx", {}},   // outside a chart
        {"NOTE\t1\t0\t0\t0\t1", {}},
        {"", {}},
        {"\r", {}},
        {"HELLO\tworld", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LanLineReader reader;
        std::vector<LanEvent> events;
        std::string error;
        // Malformed and unknown lines still return true: they are skipped, and do not count as an
        // error that ends the link.
        EXPECT_TRUE(handleLanLine(reader, c.line, events, error));
        EXPECT_EQ(describeAll(events), c.events);
        // No row is a CHART_BEGIN, so none may open a chart. A stray META or NOTE must not create
        // one on its own.
        EXPECT_FALSE(reader.chart.has_value());
    }
}

// Feeds CHART_BEGIN, the lines, CHART_END and returns the one received chart.
Chart receive(const std::vector<std::string>& lines) {
    std::vector<std::string> all = {"CHART_BEGIN"};
    all.insert(all.end(), lines.begin(), lines.end());
    all.push_back("CHART_END");
    const auto events = feedAll(joinLines(all));
    EXPECT_EQ(events.size(), 1u);
    // Falls back to a default chart so that a missing event shows up as failed comparisons in the
    // caller and not as a read from an empty vector.
    return events.empty() ? Chart{} : events.front().chart;
}

TEST(LanProtocol, ReceivedChartStartsAsLanChartAndKeepsUnreadableNumbers) {
    // With no META lines at all, the format is "LAN" and the lead-in 2.0. Without notes both note
    // times stay 0.
    const Chart empty = receive({});
    EXPECT_EQ(empty.format, "LAN");
    EXPECT_EQ(empty.audioLeadIn, 2.0);
    EXPECT_EQ(empty.firstNoteTime, 0);
    EXPECT_EQ(empty.lastNoteTime, 0);
    EXPECT_TRUE(empty.notes.empty());

    struct Case {
        std::vector<std::string> lines;
        int32_t meter;
        double minBpm;
        std::string title;
    };
    // An unreadable value leaves the field as it was: meter 7 survives "abc", and a lone
    // overflowing value leaves 0. Escapes are decoded before parsing, so "%31%32%30.5" becomes
    // "120.5". In "%4%zz%%41" the broken escapes stay as text and just the final "%41" turns into
    // "A".
    const Case cases[] = {
        {{"META\tmeter\t12abc"}, 12, 0, ""},
        {{"META\tmeter\t7", "META\tmeter\tabc"}, 7, 0, ""},
        {{"META\tminBpm\t%31%32%30.5"}, 0, 120.5, ""},  // numbers are unescaped too
        {{"META\tminBpm\t90", "META\tminBpm\tnan"}, 0, 90, ""},
        {{"META\ttitle\tA%09B%25"}, 0, 0, "A\tB%"},
        {{"META\ttitle\t%4%zz%%41"}, 0, 0, "%4%zz%A"},
        {{"META\ttitle\tx\r\r"}, 0, 0, "x\r"},  // one CR removed, the other kept
        {{"META\ttitle\tx", "META\ttitle\t"}, 0, 0, "x"},  // an empty value arrives as 2 fields
        {{"META\ttitle\tx", "META\tbannerPath\ty", "META\ttitle"}, 0, 0, "x"},
        {{"META\tmeter\t99999999999"}, 0, 0, ""},
        {{"META\tmeter\t +5"}, 5, 0, ""},  // stream reading: blanks and a plus sign
        {{"META\tpreviewStart\t9", "META\tbackgroundPath\t/etc/x", "META\tfirstNoteTime\t50"}, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        const Chart chart = receive(c.lines);
        EXPECT_EQ(chart.meter, c.meter);
        EXPECT_EQ(chart.minBpm, c.minBpm);
        EXPECT_EQ(chart.title, c.title);
        EXPECT_TRUE(chart.bannerPath.empty());
        // Keys only a snapshot carries never come from a peer.
        EXPECT_TRUE(chart.backgroundPath.empty());
        // Compared with a default chart, not a fixed number, so the check still holds if that
        // default changes.
        EXPECT_EQ(chart.previewStart, Chart().previewStart);
        // The peer's own firstNoteTime of 50 is ignored. The field is derived from received notes,
        // and these charts have none.
        EXPECT_EQ(chart.firstNoteTime, 0);
    }
}

TEST(LanProtocol, NoteLinesReadEndsOnlyWithEightFieldsAndClampLaneAndKind) {
    // Field counts include the word NOTE. An end is taken from a line with all eight fields, so
    // the seven-field row loses its lone end beat 7 as well.
    const Chart chart = receive({
        "NOTE\t10\t2\t1\t4\t5",                  // 6 fields: no end
        "NOTE\t11\t1\t2\t5\t6\t7",               // 7 fields: no end
        "NOTE\t12\t9\t5\t6\t7\t8\t9.5",          // 8 fields: end read; lane 9 -> Right; kind 5 -> Attack
        "NOTE\tabc\t-1\tx\tq\t0.5\tz\tz",        // letters: id from position, lane Left, kind Dance, zeros
        "NOTE\t1\t0\t0\t0",                      // 5 fields: ignored
        "NOTE\tletters\t0\t0\t0\t1",
    });
    ASSERT_EQ(chart.notes.size(), 5u);
    EXPECT_EQ(chart.notes[0].id, 10);
    EXPECT_EQ(chart.notes[0].endTime, 0);
    EXPECT_EQ(chart.notes[1].endBeat, 0);
    EXPECT_EQ(chart.notes[1].endTime, 0);
    EXPECT_EQ(chart.notes[1].kind, NoteKind::Defense);
    EXPECT_EQ(chart.notes[2].lane, Direction::Right);
    EXPECT_EQ(chart.notes[2].kind, NoteKind::Attack);
    EXPECT_EQ(chart.notes[2].endBeat, 8);
    EXPECT_EQ(chart.notes[2].endTime, 9.5);
    // An unreadable id is replaced by the note's position counted from 1. Three notes came before,
    // so this one gets 4.
    EXPECT_EQ(chart.notes[3].id, 4);
    EXPECT_EQ(chart.notes[3].lane, Direction::Left);
    EXPECT_EQ(chart.notes[3].kind, NoteKind::Dance);
    EXPECT_EQ(chart.notes[3].beat, 0);
    EXPECT_EQ(chart.notes[3].time, 0.5);
    EXPECT_EQ(chart.notes[3].endTime, 0);
    // The five-field line was dropped and used up no position, so the id is 5 and not 6.
    EXPECT_EQ(chart.notes[4].id, 5);  // letters after 4 received notes
    // Arrival order, unsorted; first is the first sent, last the largest end.
    EXPECT_EQ(chart.firstNoteTime, 5);
    EXPECT_EQ(chart.lastNoteTime, 9.5);
}

TEST(LanProtocol, ChartMarkersMustMatchTheWholeLine) {
    // A trailing TAB or lower case spoils a marker. The title "never" is thus outside any chart
    // and dropped, and the near-miss ends leave the second chart open until the exact CHART_END.
    const std::string stream =
        "CHART_BEGIN\t\nchart_begin\nMETA\ttitle\tnever\nCHART_BEGIN\nMETA\ttitle\tfirst\n"
        "CHART_BEGIN\nMETA\ttitle\tsecond\nNOTE\t1\t0\t0\t0\t1\nCHART_END\t\nchart_end\nCHART_END\nCHART_END\n";
    // The second CHART_BEGIN throws the first chart away; the near-miss end
    // markers are ignored and the extra CHART_END has no chart.
    EXPECT_EQ(describeAll(feedAll(stream)), (std::vector<std::string>{"chart second notes 1"}));
}

TEST(LanProtocol, InputsBetweenChartLinesAreDeliveredAtOnce) {
    const auto events = feedAll("CHART_BEGIN\nINPUT\t2\t0\t0\t1\nNOTE\t1\t0\t0\t0\t1\nBURST\t2\nCHART_END\n");
    // The chart began first but comes last, because its event is made at CHART_END. Its title is
    // empty, hence the two spaces.
    EXPECT_EQ(describeAll(events), (std::vector<std::string>{"input p2 Left Dance 1", "burst p2", "chart  notes 1"}));
}

TEST(LanProtocol, NumbersReadLikeStreamExtraction) {
    // Integers: the stream grammar, checked with every other grammar in core.
    struct DoubleCase {
        const char* text;
        double want;
    };
    // -1 is the fallback and marks text that gives no usable number. " -2e3x" skips the blank and
    // stops at the x, giving -2000, while overflow, "nan" and "inf" yield the fallback.
    const DoubleCase doubles[] = {
        {"1.5", 1.5}, {" -2e3x", -2000}, {"+.25", 0.25}, {"7", 7},        {"abc", -1},
        {"", -1},     {"1e999", -1},     {"nan", -1},    {"inf", -1},     {"1e-05", 1e-05},
    };
    for (const DoubleCase& c : doubles) EXPECT_EQ(parseChartDoubleOr(c.text, -1), c.want) << c.text;

    // Dance (0) and Defense (2) pass unchanged. Other values, negative ones included, become
    // Attack (1).
    for (int32_t kind : {0, 2}) EXPECT_EQ(normalizeLanNoteKind(kind), kind);
    for (int32_t kind : {-1, 1, 3, 9, INT32_MIN}) EXPECT_EQ(normalizeLanNoteKind(kind), 1);
}

TEST(LanProtocol, EscapingCoversPercentTabAndLineEndsOnly) {
    // Other control bytes and UTF-8 bytes pass through unchanged, since they cannot be mistaken
    // for a field or line boundary.
    EXPECT_EQ(escapeLanField("A\tB%\n\r\x01\xC3\xA9"), "A%09B%25%0A%0D\x01\xC3\xA9");
    EXPECT_EQ(unescapeLanField("%41%4"), "A%4");
    EXPECT_EQ(unescapeLanField("%0a%0D%zz%%41"), "\n\r%zz%A");
    // The percent sign must be escaped as well. Otherwise text that already looks like "%09" would
    // come back as a TAB.
    EXPECT_EQ(unescapeLanField(escapeLanField("100% \t\n\r")), "100% \t\n\r");
}

TEST(LanProtocol, ChartsPastTheSharedLimitsAreRefusedAndTheLinkGoesOn) {
    const std::string refusedText = std::string("other LAN map refused. ") + kChartTextTooLongMessage;
    const std::string refusedLate = std::string("other LAN map refused. ") + kChartTooLongMessage;
    const std::string note = "NOTE\t1\t0\t0\t0\t1\n";
    // The rows sit on both sides of each limit: 1024 characters pass and 1025 do not, a note at
    // 10800 passes and one at 10800.5 does not. The last row starts early but ends too late, so
    // hold ends count too.
    const struct {
        std::string body;
        std::string expected;
    } cases[] = {
        {"META\ttitle\t" + std::string(1024, 't') + "\n" + note, "chart " + std::string(1024, 't') + " notes 1"},
        {"META\ttitle\t" + std::string(1025, 't') + "\n" + note, refusedText},
        {"META\tartist\t" + std::string(60000, 'a') + "\n" + note, refusedText},
        {"META\tdifficulty\t" + std::string(1025, 'd') + "\n" + note, refusedText},
        {"META\tstepType\t" + std::string(1025, 's') + "\n" + note, refusedText},
        {"META\tformat\t" + std::string(1025, 'f') + "\n" + note, refusedText},
        // Paths are dropped on arrival, so their length does not matter.
        {"META\tmusicPath\t" + std::string(2000, 'm') + "\n" + note, "chart  notes 1"},
        {"NOTE\t1\t0\t0\t0\t10800\n", "chart  notes 1"},
        {"NOTE\t1\t0\t0\t0\t10800.5\n", refusedLate},
        {note + "NOTE\t2\t0\t0\t0\t1\t9\t2147483.647\n", refusedLate},
    };
    for (const auto& c : cases) {
        // The burst after CHART_END shows that the reader carries on. A refused chart gives an
        // event, not a failed feed.
        const std::vector<LanEvent> events = feedAll("CHART_BEGIN\n" + c.body + "CHART_END\nBURST\t2\n");
        EXPECT_EQ(describeAll(events), (std::vector<std::string>{c.expected, "burst p2"})) << c.body.substr(0, 30);
    }
}

TEST(LanProtocol, OversizedLineOrChartCutsThePeerOff) {
    {
        LanLineReader reader;
        std::vector<LanEvent> events;
        std::string error;
        // A line of exactly the limit is fine, in any number of pieces.
        const std::string longest = "BURST\t2\t" + std::string(kLanMaxLineBytes - 8, 'x');
        ASSERT_TRUE(feedLanBytes(reader, longest.substr(0, 1000), events, error));
        ASSERT_TRUE(feedLanBytes(reader, longest.substr(1000) + "\n", events, error));
        EXPECT_EQ(describeAll(events), (std::vector<std::string>{"burst p2"}));
    }
    {
        LanLineReader reader;
        std::vector<LanEvent> events;
        std::string error;
        const std::string chunk(4096, 'y');
        bool ok = true;
        size_t fed = 0;
        // No line end is ever sent, so the bytes pile up as one line. The bound on fed ends the
        // loop even if the reader accepts everything.
        while (ok && fed <= kLanMaxLineBytes) {
            ok = feedLanBytes(reader, chunk, events, error);
            fed += chunk.size();
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, "LAN peer sent a line that is too long.");
        // The buffer stays within the limit even after the failure, so a peer cannot make it grow
        // by leaving out line ends.
        EXPECT_LE(reader.pending.size(), kLanMaxLineBytes);
    }
    {
        LanLineReader reader;
        // Fills the open chart directly to its maximum, which avoids sending that many lines. One
        // more note must then fail the feed.
        reader.chart.emplace();
        reader.chart->notes.resize(kLanMaxChartNotes);
        std::vector<LanEvent> events;
        std::string error;
        EXPECT_FALSE(feedLanBytes(reader, "NOTE\t1\t0\t0\t0\t1\n", events, error));
        EXPECT_EQ(error, "LAN peer sent a chart with too many notes.");
    }
}

}  // namespace
}  // namespace kestrove

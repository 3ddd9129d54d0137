/*
 * Tests the changes made to a chart before play: lane mods, rate and offset through
 * applyModifiers, and density and filters through their own methods. Small charts are built by
 * hand, changed in place and read back as lists of lanes or times. Several changes work on rows,
 * meaning notes that sound together, and treat a row as a unit. The expected lists also fix the
 * order of the notes, because row-based steps depend on it. A recurring rule is that a tap must
 * not turn into a hold when its head moves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings.h"
#include "engine/chart.h"

namespace kestrove {
namespace {

// Titles whose shuffle seed (with empty artist and difficulty, meter 0) is 0 and 1.
constexpr const char* kSeedZeroTitle = "evCdamyr";
constexpr const char* kSeedOneTitle = "sxFEabgb";

// Beats run at twice the time in seconds, as at 120 BPM, so a test can tell a moved time from an
// unchanged beat. No end is set, which makes the note a tap.
Note makeNote(double time, int lane, int id = 0) {
    Note n;
    n.time = time;
    n.beat = time * 2;
    n.lane = static_cast<Direction>(lane);
    n.id = id;
    return n;
}

// One single-note row per second, lanes as given, ids 1..n.
Chart chartOfRows(const std::vector<int>& lanes, const char* title = "Song") {
    Chart chart;
    chart.title = title;
    for (size_t i = 0; i < lanes.size(); ++i) {
        chart.notes.push_back(makeNote(static_cast<double>(i + 1), lanes[i], static_cast<int>(i + 1)));
    }
    return chart;
}

std::vector<int> lanesOf(const Chart& chart) {
    std::vector<int> lanes;
    for (const Note& n : chart.notes) lanes.push_back(static_cast<int>(n.lane));
    return lanes;
}

std::vector<double> timesOf(const Chart& chart) {
    std::vector<double> times;
    for (const Note& n : chart.notes) times.push_back(n.time);
    return times;
}

TEST(ChartModifiers, LaneModsMoveEachLane) {
    struct Case {
        LaneMod mod;
        const char* title;
        std::vector<int> lanes;
    };
    // Left and Right turn the lanes by one with wrap-around, and Mirror maps a lane to 3 minus
    // itself. SuperShuffle for id 2 gives (1 XOR 2) + 1 = 4, and 4 AND 3 = 0. The unknown mod 9
    // changes nothing.
    const std::vector<Case> cases = {
        {LaneMod::Off, kSeedOneTitle, {0, 1, 2, 3, 0}},
        {LaneMod::Mirror, kSeedOneTitle, {3, 2, 1, 0, 3}},
        {LaneMod::Left, kSeedOneTitle, {3, 0, 1, 2, 3}},
        {LaneMod::Right, kSeedOneTitle, {1, 2, 3, 0, 1}},
        {LaneMod::Shuffle, kSeedZeroTitle, {0, 1, 2, 3, 0}},
        {LaneMod::Shuffle, kSeedOneTitle, {1, 2, 3, 0, 1}},
        // ((seed XOR id) + 1) AND 3 for ids 1..5, whatever the old lane.
        {LaneMod::SuperShuffle, kSeedOneTitle, {1, 0, 3, 2, 1}},
        {static_cast<LaneMod>(9), kSeedOneTitle, {0, 1, 2, 3, 0}},
    };
    // The shuffle rows in the table rest on these two seeds. If the seed calculation changes, the
    // test stops here instead of reporting wrong lanes.
    ASSERT_EQ(chartOfRows({}, kSeedZeroTitle).shuffleSeed(), 0u);
    ASSERT_EQ(chartOfRows({}, kSeedOneTitle).shuffleSeed(), 1u);
    for (const Case& c : cases) {
        Chart chart = chartOfRows({0, 1, 2, 3, 0}, c.title);
        Settings settings;
        settings.laneMod = static_cast<int32_t>(c.mod);
        chart.applyModifiers(settings);
        EXPECT_EQ(lanesOf(chart), c.lanes) << static_cast<int>(c.mod) << " " << c.title;
    }
}

TEST(ChartModifiers, ShuffleIsOnePermutationFixedByTheChart) {
    for (const char* title : {"A", "Bravo", "Charlie", "Delta", "Echo"}) {
        Settings settings;
        settings.laneMod = static_cast<int32_t>(LaneMod::Shuffle);
        Chart chart = chartOfRows({0, 1, 2, 3, 0, 1, 2, 3}, title);
        Chart again = chartOfRows({0, 1, 2, 3, 0, 1, 2, 3}, title);
        chart.applyModifiers(settings);
        again.applyModifiers(settings);
        const std::vector<int> lanes = lanesOf(chart);
        EXPECT_EQ(lanes, lanesOf(again)) << title;
        // The first four rows use each lane once, so sorting their new lanes to 0, 1, 2, 3 proves
        // that no two lanes were merged.
        std::vector<int> firstFour(lanes.begin(), lanes.begin() + 4);
        std::sort(firstFour.begin(), firstFour.end());
        EXPECT_EQ(firstFour, (std::vector<int>{0, 1, 2, 3})) << title;
        // The second half repeats the lanes under other ids. Equal results show that the new lane
        // depends on the old lane and not on the id, unlike SuperShuffle.
        EXPECT_EQ(std::vector<int>(lanes.begin(), lanes.begin() + 4), std::vector<int>(lanes.begin() + 4, lanes.end()));
    }
}

TEST(ChartModifiers, ApplyModifiersResortsRenumbersAndClearsPlayFlags) {
    Chart chart;
    // Mirroring turns the chord's lanes 0 and 3 into 3 and 0, so it has to be sorted again. The
    // ids 7, 8 and 9 are replaced by 1, 2 and 3 in the new order.
    chart.notes = {makeNote(1, 0, 7), makeNote(1, 3, 8), makeNote(2, 1, 9)};
    for (Note& n : chart.notes) {
        n.judged = true;
        n.holdDone = true;
        n.holdActive = true;
    }
    Settings settings;
    settings.laneMod = static_cast<int32_t>(LaneMod::Mirror);
    chart.applyModifiers(settings);
    EXPECT_EQ(lanesOf(chart), (std::vector<int>{0, 3, 2}));  // the chord is in lane order again
    for (size_t i = 0; i < chart.notes.size(); ++i) {
        EXPECT_EQ(chart.notes[i].id, static_cast<int>(i + 1));
        EXPECT_FALSE(chart.notes[i].judged || chart.notes[i].holdActive || chart.notes[i].holdDone);
    }
    EXPECT_EQ(chart.firstNoteTime, 1);
    EXPECT_EQ(chart.lastNoteTime, 2);
}

TEST(ChartModifiers, ThinningKeepsEvenlySpreadRowsAndTheLastRow) {
    struct Case {
        double factor;
        std::vector<double> times;
    };
    // Counting rows from 0, row times 0.35 passes 1 at row 3, 2 at row 6 and 3 at row 9, which are
    // the times 4, 7 and 10. At 0.5 every second row stays, and time 10 is added because it is the
    // last row. A factor of 0.9995 is close enough to 1 to drop nothing.
    const std::vector<Case> cases = {
        {0.5, {1, 3, 5, 7, 9, 10}},
        {0.35, {1, 4, 7, 10}},
        {0.1, {1, 4, 7, 10}},  // clamped to 0.35
        {0.9995, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        Chart chart = chartOfRows({0, 1, 2, 3, 0, 1, 2, 3, 0, 1});
        chart.applyPatternDensity(c.factor);
        EXPECT_EQ(timesOf(chart), c.times) << c.factor;
    }
    // A kept row keeps all of its notes.
    Chart chords = chartOfRows({0, 1, 2});
    // Makes the first row a chord in lanes 0 and 3. At 0.5 the first and third rows stay, so time
    // 1 appears twice.
    chords.notes.insert(chords.notes.begin() + 1, makeNote(1, 3, 4));
    chords.applyPatternDensity(0.5);
    EXPECT_EQ(timesOf(chords), (std::vector<double>{1, 1, 3}));
}

TEST(ChartModifiers, ThickeningAddsOneNoteAfterEveryFewRows) {
    // Factor 1.5 adds after rows 1, 3, 5 ..., in the first free lane from
    // (id of the row's first note + row) mod 4.
    Chart chart = chartOfRows({0, 1, 2, 3, 0, 1, 2, 3, 0, 1});
    chart.applyPatternDensity(1.5);
    EXPECT_EQ(timesOf(chart), (std::vector<double>{1, 2, 2, 3, 4, 4, 5, 6, 6, 7, 8, 8, 9, 10, 10}));
    // Row 1 has id 2, and (2 + 1) mod 4 = 3 is free. Row 3 has id 4, and (4 + 3) mod 4 = 3 is its
    // own lane, so the search wraps to lane 0. The extra note follows the row's original one even
    // when its lane is lower.
    EXPECT_EQ(lanesOf(chart), (std::vector<int>{0, 1, 3, 2, 3, 0, 0, 1, 3, 2, 3, 0, 0, 1, 3}));

    // Factors this close to 1 count as no change.
    for (double unchanged : {1.0, 1.0004, 0.9996}) {
        Chart same = chartOfRows({0, 1, 2, 3});
        same.applyPatternDensity(unchanged);
        EXPECT_EQ(same.notes.size(), 4u) << unchanged;
    }
    Chart clamped = chartOfRows({0, 0, 0, 0});
    Chart atTop = chartOfRows({0, 0, 0, 0});
    clamped.applyPatternDensity(5);
    atTop.applyPatternDensity(1.75);
    EXPECT_EQ(lanesOf(clamped), lanesOf(atTop));
    // The factor is capped at 1.75, which adds three notes to these four rows.
    EXPECT_EQ(clamped.notes.size(), 7u);
}

TEST(ChartModifiers, AFullRowGetsNoExtraNoteButUsesItsTurn) {
    Chart chart = chartOfRows({0, 0, 0, 2});
    // Row 1 becomes a four-note chord.
    for (int lane : {1, 2, 3}) chart.notes.insert(chart.notes.begin() + 2, makeNote(2, lane, 2));
    Note& last = chart.notes.back();  // row 3, a judged hold
    last.endTime = 5;
    last.endBeat = 10;
    last.judged = true;
    chart.applyPatternDensity(1.5);
    // Seven notes went in. The full row can't take an extra note and its turn isn't passed on to
    // row 2, so row 3 supplies the single addition.
    ASSERT_EQ(chart.notes.size(), 8u);
    // The extra note takes over the time, beats, hold end and id of the row's note, but not its
    // judged state.
    const Note& extra = chart.notes.back();
    EXPECT_EQ(extra.time, 4);
    EXPECT_EQ(extra.beat, 8);
    EXPECT_EQ(extra.endTime, 5);
    EXPECT_EQ(extra.endBeat, 10);
    EXPECT_EQ(extra.id, 4);
    EXPECT_EQ(static_cast<int>(extra.lane), 3);  // (4 + 3) mod 4 = 3
    EXPECT_FALSE(extra.judged);
}

TEST(ChartModifiers, NoJacksMovesNotesOffTheLanesOfThePreviousRow) {
    struct Case {
        std::vector<std::pair<double, int>> notes;  // (time, lane) in array order
        std::vector<int> lanes;
    };
    // A note is compared with the previous row as it stands after its own moves. In the first case
    // the second note goes from lane 0 to 1, so the third may stay in lane 0. The search runs
    // upwards and wraps from lane 3 to 0, as in the last case.
    const std::vector<Case> cases = {
        {{{1, 0}, {2, 0}, {3, 0}}, {0, 1, 0}},
        {{{1, 0}, {1, 1}, {1, 2}, {2, 0}}, {0, 1, 2, 3}},
        {{{1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 2}}, {0, 1, 2, 3, 2}},  // nowhere free: stays
        // The moved note took lane 2, so the row's own lane-2 note moves on
        // rather than stacking on it.
        {{{1, 1}, {2, 1}, {2, 2}}, {1, 2, 3}},
        {{{1, 3}, {2, 3}}, {3, 0}},
    };
    for (const Case& c : cases) {
        Chart chart;
        for (const auto& [time, lane] : c.notes) chart.notes.push_back(makeNote(time, lane));
        chart.applyChartFilter(ChartFilter::NoJacks);
        EXPECT_EQ(lanesOf(chart), c.lanes);
        EXPECT_EQ(chart.notes.size(), c.notes.size());
    }
}

TEST(ChartModifiers, NoChordsAndLightenKeepWholeRowsOrFirstNotes) {
    Chart chart;
    // Row 1: the second note is 1 ms late but on the same beat, still one row.
    chart.notes = {makeNote(1, 3), makeNote(1, 1), makeNote(2, 0), makeNote(2, 2), makeNote(3, 1)};
    chart.notes[3].time = 2.001;
    chart.notes.push_back(makeNote(4, 2));
    chart.notes.push_back(makeNote(4, 0));

    Chart noChords = chart;
    noChords.applyChartFilter(ChartFilter::NoChords);
    // The note kept is the first in array order, not the one in the lowest lane: row 0 keeps lane
    // 3 although lane 1 is also there.
    EXPECT_EQ(lanesOf(noChords), (std::vector<int>{3, 0, 1, 2}));

    Chart lighten = chart;
    lighten.applyChartFilter(ChartFilter::Lighten);
    // Every second row is kept whole, starting with the first, so the chord in lanes 3 and 1
    // survives.
    EXPECT_EQ(lanesOf(lighten), (std::vector<int>{3, 1, 1}));

    Chart off = chart;
    off.applyChartFilter(ChartFilter::Off);
    EXPECT_EQ(lanesOf(off), lanesOf(chart));
}

TEST(ChartModifiers, RateAndOffsetMoveNotesAndHoldEndsAroundTheLeadIn) {
    struct Case {
        float rate;
        float offsetMs;
        double time;
        double endTime;  // 0 for a tap
        double expectedTime;
        double expectedEnd;
        double bpmFactor;
    };
    // The distance from the lead-in is divided by the rate, then the offset is added: 2 + (10 - 2)
    // / 2 = 6, and 50 ms more gives 6.05. The offset itself isn't scaled. BPM is multiplied by the
    // rate. A rate of 1.00005 counts as 1; otherwise the note would move by about 0.4 ms.
    const std::vector<Case> cases = {
        {2, 0, 10, 0, 6, 0, 2},
        {2, 0, 10, 12, 6, 7, 2},
        {0.5f, 0, 10, 10.5, 18, 19, 0.5},
        {1, 50, 10, 12, 10.05, 12.05, 1},
        {1, -50, 10, 0, 9.95, 0, 1},
        {1.00005f, 0, 10, 12, 10, 12, 1},
        {3, 0, 10, 0, 6, 0, 2},  // clamped to 2
        {2, 50, 10, 0, 6.05, 0, 2},
    };
    for (const Case& c : cases) {
        Chart chart;
        chart.audioLeadIn = 2;
        chart.minBpm = 120;
        chart.maxBpm = 150;
        Note note = makeNote(c.time, 0);
        note.endTime = c.endTime;
        note.endBeat = c.endTime * 2;
        chart.notes = {note};
        Settings settings;
        settings.playbackRate = c.rate;
        settings.chartOffsetMs = c.offsetMs;
        chart.applyModifiers(settings);
        const Note& out = chart.notes[0];
        EXPECT_NEAR(out.time, c.expectedTime, 1e-6) << c.rate << " " << c.offsetMs;
        EXPECT_NEAR(out.endTime, c.expectedEnd, 1e-6) << c.rate << " " << c.offsetMs;
        // A tap's end of 0 means that there is none, so it must not be shifted along with the
        // head.
        EXPECT_EQ(out.isHold(), c.endTime != 0) << c.rate << " " << c.offsetMs;
        // Beats are positions in the music and not seconds, so neither rate nor offset changes
        // them.
        EXPECT_EQ(out.beat, c.time * 2);
        EXPECT_EQ(out.endBeat, c.endTime * 2);
        EXPECT_NEAR(chart.minBpm, 120 * c.bpmFactor, 1e-9);
        EXPECT_NEAR(chart.maxBpm, 150 * c.bpmFactor, 1e-9);
        EXPECT_EQ(chart.audioLeadIn, 2);
        EXPECT_NEAR(chart.firstNoteTime, c.expectedTime, 1e-6);
    }
}

TEST(ChartModifiers, ATapWithAStaleEndNeverBecomesAHold) {
    // Readers may leave a tap's end on its own head; once the rate or offset
    // moves the head, that end must not read as a hold.
    for (double staleEnd : {10.0, 10.00005}) {
        // The last pair moves nothing, yet the leftover end must be cleared there too. An end just
        // 0.05 ms after the head still counts as a tap.
        for (const auto& [rate, offsetMs] : std::vector<std::pair<float, float>>{{2, 0}, {1, -50}, {1, 0}}) {
            Chart chart;
            Note tap = makeNote(10, 1);
            tap.endTime = staleEnd;
            tap.endBeat = 20;
            chart.notes = {tap};
            Settings settings;
            settings.playbackRate = rate;
            settings.chartOffsetMs = offsetMs;
            chart.applyModifiers(settings);
            EXPECT_FALSE(chart.notes[0].isHold()) << staleEnd << " " << rate << " " << offsetMs;
            EXPECT_EQ(chart.notes[0].endTime, 0);
            EXPECT_EQ(chart.notes[0].endBeat, 0);
            // The chart's last time must follow the moved head and not the leftover end.
            EXPECT_EQ(chart.lastNoteTime, chart.notes[0].time);
        }
    }
}

TEST(ChartModifiers, ATapBeforeTheClockStartStaysATap) {
    // Its end 0 lies after its head; moving the head must not move that end.
    for (const auto& [rate, offsetMs] : std::vector<std::pair<float, float>>{{2, 0}, {0.5f, 0}, {1, -50}, {1, 50}}) {
        Chart chart;
        chart.audioLeadIn = 2;
        // The end of 0 lies 3 s after this head, so comparing the two times alone would suggest a
        // hold. At rate 2 the head moves to 2 + (-3 - 2) / 2 = -0.5, while the end has to stay
        // exactly 0.
        chart.notes = {makeNote(-3, 1)};
        Settings settings;
        settings.playbackRate = rate;
        settings.chartOffsetMs = offsetMs;
        chart.applyModifiers(settings);
        EXPECT_FALSE(chart.notes[0].isHold()) << rate << " " << offsetMs;
        EXPECT_EQ(chart.notes[0].endTime, 0) << rate << " " << offsetMs;
        // Taking the unset end of 0 as a real time would put the chart's last note later than its
        // single tap.
        EXPECT_EQ(chart.lastNoteTime, chart.notes[0].time) << rate << " " << offsetMs;
    }
}

}  // namespace
}  // namespace kestrove

#include "engine/stepmania_timing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace kestrove {
namespace {

TimingData timingFrom(const StepManiaSongTags& tags, StepManiaFileKind kind = StepManiaFileKind::Sm) {
    return buildTimingData(tags, StepManiaSection{}, kind);
}

struct BeatCase {
    const char* name;
    StepManiaSongTags tags;
    StepManiaFileKind kind;
    double beat;
    double seconds;
};

TEST(StepManiaTiming, BeatsBecomeSecondsAcrossEveryKindOfEvent) {
    using K = StepManiaFileKind;
    const std::vector<BeatCase> cases = {
        // Beat 0 lies at music time -OFFSET, whatever the sign.
        {"negative offset, beat 0", {{"OFFSET", "-0.1"}, {"BPMS", "0=120"}}, K::Sm, 0, 0.1},
        {"negative offset, beat 4", {{"OFFSET", "-0.1"}, {"BPMS", "0=120"}}, K::Sm, 4, 2.1},
        {"positive offset", {{"OFFSET", "0.5"}, {"BPMS", "0=120"}}, K::Sm, 0, -0.5},
        {"no BPMS runs at 60", {}, K::Sm, 3, 3.0},
        {"BPM change takes effect at its beat", {{"BPMS", "0=120,4=60"}}, K::Sm, 5, 3.0},
        {"stop pauses after its beat: at the beat", {{"BPMS", "0=120"}, {"STOPS", "4=1"}}, K::Sm, 4, 2.0},
        {"stop pauses after its beat: later", {{"BPMS", "0=120"}, {"STOPS", "4=1"}}, K::Sm, 5, 3.5},
        {"freezes stand in for empty stops", {{"BPMS", "0=120"}, {"STOPS", ""}, {"FREEZES", "4=1"}}, K::Sm, 5, 3.5},
        {"delay pauses before its beat: at the beat", {{"BPMS", "0=120"}, {"DELAYS", "4=1"}}, K::Sm, 4, 3.0},
        {"delay pauses before its beat: later", {{"BPMS", "0=120"}, {"DELAYS", "4=1"}}, K::Sm, 5, 3.5},
        {"warp end shares the warp start's time", {{"BPMS", "0=120"}, {"WARPS", "4=4"}}, K::Ssc, 8, 2.0},
        {"inside a warp time stands", {{"BPMS", "0=120"}, {"WARPS", "4=4"}}, K::Ssc, 6, 2.0},
        {"after a warp time runs on", {{"BPMS", "0=120"}, {"WARPS", "4=4"}}, K::Ssc, 10, 3.0},
        {"stop inside a warp still adds", {{"BPMS", "0=120"}, {"WARPS", "4=4"}, {"STOPS", "6=1"}}, K::Ssc, 10, 4.0},
        {"overlapping warps merge", {{"BPMS", "0=120"}, {"WARPS", "4=4,6=4"}}, K::Ssc, 12, 3.0},
        {"beats below 0 run backwards", {{"BPMS", "0=120"}}, K::Sm, -2, -1.0},
        // .sm: a negative stop takes back 1 s, so the 2 beats after it are
        // skipped and beat 8 plays at 4 s - 1 s.
        {".sm negative stop: end of the skipped span", {{"BPMS", "0=120"}, {"STOPS", "4=-1"}}, K::Sm, 6, 2.0},
        {".sm negative stop: later beat", {{"BPMS", "0=120"}, {"STOPS", "4=-1"}}, K::Sm, 8, 3.0},
        {".sm negative stop repaid across a BPM change", {{"BPMS", "0=120,6=60"}, {"STOPS", "4=-2"}}, K::Sm, 8, 3.0},
        // .sm: one beat at -120 BPM takes back 0.5 s, repaid by one more beat.
        {".sm negative BPM: end of the skipped span", {{"BPMS", "0=120,4=-120,5=120"}}, K::Sm, 6, 2.0},
        {".sm negative BPM: later beat", {{"BPMS", "0=120,4=-120,5=120"}}, K::Sm, 8, 3.0},
        {".sm negative start BPM", {{"BPMS", "0=-120,4=120"}}, K::Sm, 10, 1.0},
        {".sm trailing negative BPM is dropped", {{"BPMS", "0=120,8=-120"}}, K::Sm, 12, 6.0},
        {".ssc negative stop is dropped", {{"BPMS", "0=120"}, {"STOPS", "4=-1"}}, K::Ssc, 8, 4.0},
        {".ssc negative BPM is dropped", {{"BPMS", "0=120,4=-120,5=120"}}, K::Ssc, 8, 4.0},
        // Numbers that are not finite are unreadable: the pieces are skipped.
        {"infinite offset reads 0", {{"OFFSET", "inf"}, {"BPMS", "0=120"}}, K::Sm, 4, 2.0},
        {"nan and huge BPMs are skipped", {{"BPMS", "0=nan,0=120,4=1e999,8=inf"}}, K::Sm, 12, 6.0},
        {"infinite stop is skipped", {{"BPMS", "0=120"}, {"STOPS", "4=inf,-inf=1"}}, K::Sm, 8, 4.0},
        {"unparsable offset reads 0", {{"OFFSET", "abc"}, {"BPMS", "0=120"}}, K::Sm, 4, 2.0},
        // Entries sit on rows of 1/48 beat: 12.333 is the row at 12 1/3, so a
        // stop written there pauses after that row, not 0.0003 beats before it.
        {"three-decimal stop: on its row", {{"BPMS", "0=120"}, {"STOPS", "12.333=1"}}, K::Ssc, 12 + 1.0 / 3, 37.0 / 6},
        {"three-decimal stop: after it", {{"BPMS", "0=120"}, {"STOPS", "12.333=1"}}, K::Sm, 13, 7.5},
        {"x.167 tempo change takes effect on its row", {{"BPMS", "0=120,40.167=60"}}, K::Ssc, 41 + 1.0 / 6, 20 + 1.0 / 12 + 1},
        {"x.667 delay on its row", {{"BPMS", "0=120"}, {"DELAYS", "2.667=1"}}, K::Ssc, 2 + 2.0 / 3, 1 + 1.0 / 3 + 1},
        {"warp length on the grid", {{"BPMS", "0=120"}, {"WARPS", "4=1.999"}}, K::Ssc, 6, 2.0},
        {"later tempo on one row wins", {{"BPMS", "0=100,0.0000005=200"}}, K::Ssc, 4, 1.2},
        {"later tempo on one row wins, written first", {{"BPMS", "0.0000005=200,0=100"}}, K::Ssc, 4, 2.4},
        {"later stop on one row wins", {{"BPMS", "0=120"}, {"STOPS", "4=1,4.001=2"}}, K::Ssc, 5, 4.5},
        // .sm: -120 from beat 4 owes 0.5 s by beat 5; the 1 s stop there
        // repays it and keeps 0.5 s; the tempo is still negative, so a new warp
        // owes 1.5 s by beat 8, won back at 120 BPM by beat 11.
        {".sm stop inside a negative tempo repays first", {{"BPMS", "0=120,4=-120,8=120"}, {"STOPS", "5=1"}}, K::Sm, 11, 2.5},
        {".sm partial repay shortens the warp", {{"BPMS", "0=120"}, {"STOPS", "4=-1,5=0.25"}}, K::Sm, 8, 3.25},
    };
    for (const BeatCase& c : cases) {
        const TimingData timing = timingFrom(c.tags, c.kind);
        EXPECT_NEAR(timing.beatToSeconds(c.beat), c.seconds, 1e-9) << c.name;
    }
}

TEST(StepManiaTiming, NegativeSmTimingBecomesWarpsOverTheBorrowedBeats) {
    // The stop inside the negative tempo closes the first warp at its beat
    // and keeps only its excess; a second warp opens there at once.
    const TimingData repaid = timingFrom({{"BPMS", "0=120,4=-120,8=120"}, {"STOPS", "5=1"}});
    ASSERT_EQ(repaid.warps.size(), 2u);
    EXPECT_DOUBLE_EQ(repaid.warps[0].beat, 4);
    EXPECT_DOUBLE_EQ(repaid.warps[0].value, 1);
    EXPECT_DOUBLE_EQ(repaid.warps[1].beat, 5);
    EXPECT_DOUBLE_EQ(repaid.warps[1].value, 6);
    ASSERT_EQ(repaid.stops.size(), 1u);
    EXPECT_DOUBLE_EQ(repaid.stops[0].beat, 5);
    EXPECT_DOUBLE_EQ(repaid.stops[0].value, 0.5);
    // The walk runs on the written beats; only its results go on the grid.
    const TimingData offGrid = timingFrom({{"BPMS", "0=120"}, {"STOPS", "4.001=-1"}});
    ASSERT_EQ(offGrid.warps.size(), 1u);
    EXPECT_DOUBLE_EQ(offGrid.warps[0].beat, 4);
    EXPECT_DOUBLE_EQ(offGrid.warps[0].value, 2);

    const TimingData stop = timingFrom({{"BPMS", "0=120"}, {"STOPS", "4=-1,8=0.5"}});
    ASSERT_EQ(stop.warps.size(), 1u);
    EXPECT_DOUBLE_EQ(stop.warps[0].beat, 4);
    EXPECT_DOUBLE_EQ(stop.warps[0].value, 2);
    ASSERT_EQ(stop.stops.size(), 1u);  // the positive stop stays a stop
    EXPECT_DOUBLE_EQ(stop.stops[0].value, 0.5);

    const TimingData bpm = timingFrom({{"BPMS", "0=120,4=-120,5=120"}});
    ASSERT_EQ(bpm.warps.size(), 1u);
    EXPECT_DOUBLE_EQ(bpm.warps[0].beat, 4);
    EXPECT_DOUBLE_EQ(bpm.warps[0].value, 2);
    for (const BeatValue& entry : bpm.bpms) EXPECT_GT(entry.value, 0);
}

struct BpmCase {
    const char* text;
    std::vector<BeatValue> expected;
};

TEST(StepManiaTiming, BpmListAlwaysStartsAtBeatZero) {
    const std::vector<BpmCase> cases = {
        {"0=0,4=120", {{0, 120}, {4, 120}}},
        {"-1=150,0=120,4=180", {{0, 120}, {4, 180}}},
        {"", {{0, 60}}},
        {"4=180", {{0, 180}, {4, 180}}},
        {"0=100,0.0000005=200,8=90", {{0, 100}, {8, 90}}},
        {"8=90,4=120=x,junk,=5,3=", {{0, 120}, {4, 120}, {8, 90}}},
    };
    for (const BpmCase& c : cases) {
        const std::vector<BeatValue> bpms = parseBpmChanges(parseBeatValueList(c.text, true));
        ASSERT_EQ(bpms.size(), c.expected.size()) << c.text;
        for (size_t i = 0; i < bpms.size(); ++i) {
            EXPECT_DOUBLE_EQ(bpms[i].beat, c.expected[i].beat) << c.text;
            EXPECT_DOUBLE_EQ(bpms[i].value, c.expected[i].value) << c.text;
        }
    }
}

TEST(StepManiaTiming, ChartTagsOverrideSongTagsEvenWhenEmpty) {
    const StepManiaSongTags song = {{"OFFSET", "-0.5"}, {"BPMS", "0=120"}};
    StepManiaSection own;
    own.tags = {{"OFFSET", ""}, {"BPMS", "0=60"}};
    const TimingData timing = buildTimingData(song, own, StepManiaFileKind::Ssc);
    EXPECT_DOUBLE_EQ(timing.offset, 0);
    EXPECT_DOUBLE_EQ(timing.beatToSeconds(1), 1.0);
    const TimingData inherited = buildTimingData(song, StepManiaSection{}, StepManiaFileKind::Ssc);
    EXPECT_DOUBLE_EQ(inherited.beatToSeconds(1), 1.0);  // 0.5 s after beat 0 at 0.5 s
}

TEST(StepManiaTiming, EventsOnTheSameBeatKeepTheirFixedOrder) {
    // Delay before the beat, stop after it, BPM change at it: a beat just
    // after 4 sees all three.
    const TimingData timing =
        timingFrom({{"BPMS", "0=120,4=60"}, {"STOPS", "4=1"}, {"DELAYS", "4=0.25"}}, StepManiaFileKind::Ssc);
    EXPECT_NEAR(timing.beatToSeconds(4), 2.25, 1e-12);
    EXPECT_NEAR(timing.beatToSeconds(5), 2.25 + 1 + 1, 1e-12);
    // A beat within the epsilon of the stop counts as on it.
    EXPECT_NEAR(timing.beatToSeconds(4.0000001), 2.25, 1e-6);
}

TEST(StepManiaTiming, EveryEntryLandsOnTheRowGrid) {
    const TimingData timing = timingFrom({{"BPMS", "0=120,1.0104=90,7.99999=150"},
                                          {"STOPS", "0.3333=1"},
                                          {"DELAYS", "-0.01=1"},
                                          {"WARPS", "2.02=0.005,3.02=0.02"},
                                          {"FAKES", "9.4=0.3"}},
                                         StepManiaFileKind::Ssc);
    for (const auto* list : {&timing.bpms, &timing.stops, &timing.delays, &timing.warps, &timing.fakes}) {
        for (const BeatValue& entry : *list) EXPECT_EQ(entry.beat * 48, std::round(entry.beat * 48)) << entry.beat;
    }
    // A warp shorter than half a row is gone; one of a row stays.
    ASSERT_EQ(timing.warps.size(), 1u);
    EXPECT_DOUBLE_EQ(timing.warps[0].value, 1.0 / 48);
    EXPECT_DOUBLE_EQ(timing.fakes[0].value, 14.0 / 48);
    EXPECT_DOUBLE_EQ(timing.delays[0].beat, 0);
}

TEST(StepManiaTiming, IndexedCursorAnswersLikeTheWalkFromBeatZero) {
    TimingData timing;
    timing.bpms.push_back({0, 120});
    for (int i = 1; i < 500; ++i) {
        timing.bpms.push_back({i * 2.0, 100.0 + i % 70});
        if (i % 3 == 0) timing.stops.push_back({i * 2.0 + 0.5, 0.1});
        if (i % 7 == 0) timing.warps.push_back({i * 2.0 + 1, 0.5});
    }
    const BeatTimeIndex index = buildBeatTimeIndex(timing);
    EXPECT_FALSE(index.checkpoints.empty());
    for (const double beat : {-1.0, 0.0, 3.0, 127.5, 128.0, 500.25, 998.0, 1200.0}) {
        BeatTimeCursor cursor = cursorNearBeat(index, timing, beat);
        EXPECT_EQ(cursor.secondsAt(beat), timing.beatToSeconds(beat)) << beat;
        EXPECT_EQ(cursor.secondsAt(beat + 3.75), timing.beatToSeconds(beat + 3.75)) << beat;
        // The walk starts at most a stride of events before the beat.
        EXPECT_LE(cursor.steps, 200u) << beat;
    }
}

TEST(StepManiaTiming, CursorGivesExactlyTheWalkFromBeatZero) {
    std::mt19937 random(20261221);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 40; ++round) {
        TimingData timing;
        timing.offset = unit(random) - 0.5;
        timing.bpms.push_back({0, 60 + 200 * unit(random)});
        double beat = 0;
        for (int i = 0; i < 30; ++i) {
            // Whole and near-equal beats, so ties inside the epsilon occur.
            beat += (i % 5 == 0) ? 0.0000004 : std::floor(unit(random) * 4) + 0.5 * (unit(random) < 0.3);
            const int list = static_cast<int>(unit(random) * 4);
            const BeatValue entry{beat, 0.05 + unit(random) * 3};
            if (list == 0) timing.bpms.push_back({beat, 60 + 200 * unit(random)});
            if (list == 1) timing.stops.push_back(entry);
            if (list == 2) timing.delays.push_back(entry);
            if (list == 3) timing.warps.push_back(entry);
        }
        BeatTimeCursor cursor(timing);
        for (double target = -1; target < beat + 4; target += 0.125 + (unit(random) < 0.2 ? 0 : 0.0000003)) {
            ASSERT_EQ(cursor.secondsAt(target), timing.beatToSeconds(target)) << "round " << round << " beat " << target;
        }
        // Going back restarts the walk.
        EXPECT_EQ(cursor.secondsAt(1.0), timing.beatToSeconds(1.0));
    }
}

TEST(StepManiaTiming, SkippedSpansHoldTheirStartButNotTheirEnd) {
    const SkippedBeatSpans spans = buildSkippedBeatSpans({{4, 2}, {5, 2}, {10, 1}});
    const std::vector<std::pair<double, bool>> cases = {
        {3.5, false}, {3.9999995, true}, {4, true}, {6.5, true}, {7 - 0.0000005, false},
        {7, false},   {10, true},        {10.5, true}, {11, false}, {-1, false},
    };
    for (const auto& [beat, inside] : cases) EXPECT_EQ(spans.contains(beat), inside) << beat;
}

}  // namespace
}  // namespace kestrove

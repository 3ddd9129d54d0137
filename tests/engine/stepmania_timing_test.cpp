#include "engine/stepmania_timing.h"

#include <gtest/gtest.h>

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
    };
    for (const BeatCase& c : cases) {
        const TimingData timing = timingFrom(c.tags, c.kind);
        EXPECT_NEAR(timing.beatToSeconds(c.beat), c.seconds, 1e-9) << c.name;
    }
}

TEST(StepManiaTiming, NegativeSmTimingBecomesWarpsOverTheBorrowedBeats) {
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

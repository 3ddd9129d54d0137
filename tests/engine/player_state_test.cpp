/*
 * Drives PlayerState through one side's play and checks both the returned HitResult and the public
 * fields behind it. Most tests build a side with sideWith, then judge notes through press,
 * judgeNote, missNote or missOverdueNotes, and let updateHolds and dropOldNotes finish and remove
 * them. The clock is passed in on each call, so exact edges in time can be tried without waiting.
 * Points, combo, health, burst and junk are shared by these calls, so the order of steps within a
 * test matters to the values it expects.
 */
#include "engine/player_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine_fixtures.h"

namespace kestrove {
namespace {

using fixtures::hold;
using fixtures::kAllHeld;
using fixtures::kNoneHeld;
using fixtures::tap;

// Hands the notes over through setNotes, which keeps them in the order given, so an index in a
// test's list is also the index in side.notes until something is dropped.
PlayerState sideWith(std::vector<Note> notes) {
    PlayerState side("ryx");
    side.setNotes(std::move(notes));
    return side;
}

TEST(PlayerState, JudgementWindowBoundsHoldAtNonZeroNoteTimes) {
    // 10.0225 - 10.0 is 0.0225000000000009 in doubles: a raw comparison
    // would push a press meant for the Marvelous edge into Perfect.
    struct Case {
        double offset;
        Judgement expected;
    };
    // Each window includes its edge, and a tenth of a millisecond more falls into the next: 0.18
    // is still Bad, 0.1801 is Empty. Every case is tried late and early, on a fresh side because a
    // hit uses up the note.
    const Case cases[] = {
        {0.0, Judgement::Marvelous},    {0.0225, Judgement::Marvelous}, {0.0226, Judgement::Perfect},
        {0.045, Judgement::Perfect},    {0.0451, Judgement::Great},     {0.09, Judgement::Great},
        {0.0901, Judgement::Good},      {0.135, Judgement::Good},       {0.1351, Judgement::Bad},
        {0.18, Judgement::Bad},         {0.1801, Judgement::Empty},
    };
    for (double noteTime : {10.0, 123.456, 1799.9}) {
        for (const Case& c : cases) {
            for (double sign : {1.0, -1.0}) {
                PlayerState side = sideWith({tap(noteTime, 1)});
                const HitResult result = side.press(1, NoteKind::Dance, noteTime + sign * c.offset);
                EXPECT_EQ(result.judgement, c.expected) << noteTime << " " << sign * c.offset;
            }
        }
    }
}

// Up to 5 ms earns the full 2 points, 65 ms earns none, and from 180 ms on the value stays at
// -5.5. Between the last two the expected values lie on a straight line: 90 ms is 25 of the 115
// ms, and -5.5 * 25 / 115 = -1.1957.
TEST(PlayerState, WifeCurveHasItsKnownValues) {
    struct Case {
        double offset;
        double points;
    };
    const Case cases[] = {{0.0, 2.0},       {0.003, 2.0},      {0.005, 2.0},        {0.0225, 1.9838},
                          {0.045, 1.5745},  {0.065, 0.0},      {0.09, -1.1957},     {0.135, -3.3478},
                          {0.18, -5.5},     {0.25, -5.5}};
    for (const Case& c : cases) {
        PlayerState side = sideWith({tap(10.0, 0)});
        // judgeNote is called directly because press would turn the 0.25 case away as out of
        // reach.
        side.judgeNote(0, 10.0 + c.offset);
        EXPECT_NEAR(side.points, c.points, 1e-4) << c.offset;
        // The negated offset must earn the same, since early and late hits count alike.
        EXPECT_NEAR(wifePoints(-c.offset), c.points, 1e-4) << c.offset;
        EXPECT_EQ(side.maxPoints, 2.0);
    }
    // Exactly on the 5 ms edge of a non-zero note time: the full 2 points.
    PlayerState side = sideWith({tap(10.0, 0)});
    // Subtracting 10.0 from 10.005 need not give exactly 0.005 in doubles, and the exact
    // comparison below leaves no room for a value just past the edge.
    side.judgeNote(0, 10.005);
    EXPECT_EQ(side.points, 2.0);
}

// Accuracy is the points earned divided by the points possible so far, and the score is that share
// of 1,000,000. With nothing judged, accuracy is 1.0 but the score is still 0, which is why the
// first hit reports a delta of the full million.
TEST(PlayerState, ScoreFollowsAccuracyAndStartsAtZero) {
    PlayerState side = sideWith({tap(1.0, 0), tap(2.0, 0), tap(3.0, 0)});
    EXPECT_EQ(side.score, 0);
    EXPECT_EQ(side.accuracy(), 1.0);
    HitResult first = side.press(0, NoteKind::Dance, 1.004);
    EXPECT_EQ(side.score, 1'000'000);
    EXPECT_EQ(first.scoreDelta, 1'000'000);
    side.press(0, NoteKind::Dance, 2.045);
    // (2 + 1.574473...) / 4 = 0.8936183...
    EXPECT_EQ(side.score, 893'618);
    side.missNote(2);
    // The miss costs 5.5 while the possible total still grows by 2: (3.5745 - 5.5) / 6 is about
    // -0.32. Accuracy may go negative, whereas the clamped value and the score stop at 0.
    EXPECT_NEAR(side.accuracy(), (2 + 1.574473240570917 - 5.5) / 6, 1e-9);
    EXPECT_LT(side.accuracy(), 0);
    EXPECT_EQ(side.clampedAccuracy(), 0);
    EXPECT_EQ(side.score, 0);
}

// The press at 1.08 is 80 ms late, still Great, so the combo reaches 2. The one at 3.1 is 100 ms
// late, Good, and resets it, while maxCombo keeps the 2.
TEST(PlayerState, ComboCountsGreatOrBetterOnly) {
    PlayerState side = sideWith({tap(1.0, 0), tap(2.0, 0), tap(3.0, 0), tap(4.0, 0)});
    side.press(0, NoteKind::Dance, 1.08);   // Great
    side.press(0, NoteKind::Dance, 2.0);    // Marvelous
    side.press(0, NoteKind::Dance, 3.1);    // Good
    EXPECT_EQ(side.combo, 0);
    EXPECT_EQ(side.maxCombo, 2);
    side.press(0, NoteKind::Dance, 4.0);
    EXPECT_EQ(side.combo, 1);
    EXPECT_EQ(side.maxCombo, 2);
    EXPECT_EQ(side.greatCount, 1);
    EXPECT_EQ(side.marvelousCount, 2);
    EXPECT_EQ(side.goodCount, 1);
    EXPECT_EQ(side.totalJudgements(), 4);
    // A cast value that matches no counter gives 0 instead of reading outside the counts.
    EXPECT_EQ(side.judgementCount(static_cast<Judgement>(9)), 0);
}

// An empty press has a price even though no note is judged: the combo falls from 5 and the burst
// meter from 2 to 0, and emptyCount goes up. The result carries the lane and kind of the press, as
// there is no note to take them from.
TEST(PlayerState, PressOutOfReachIsEmpty) {
    PlayerState side = sideWith({tap(10.0, 2)});
    side.combo = 5;
    side.burstMeter = 2;
    const HitResult result = side.press(2, NoteKind::Attack, 10.1801);
    EXPECT_EQ(result.judgement, Judgement::Empty);
    EXPECT_EQ(result.kind, NoteKind::Attack);
    EXPECT_EQ(result.lane, 2);
    EXPECT_EQ(result.label, "Empty");
    EXPECT_EQ(side.combo, 0);
    EXPECT_EQ(side.burstMeter, 0);
    EXPECT_EQ(side.emptyCount, 1);
    EXPECT_EQ(side.score, 0);
    EXPECT_FALSE(side.notes[0].judged);
    // A Dance press never reaches a battle note, nor the other way round.
    PlayerState battle = sideWith({tap(5.0, 0, NoteKind::Attack), tap(6.0, 0, NoteKind::Dance)});
    EXPECT_EQ(battle.press(0, NoteKind::Dance, 5.0).judgement, Judgement::Empty);
    EXPECT_EQ(battle.press(0, NoteKind::Defense, 6.0).judgement, Judgement::Empty);
}

// The press is 0.1 s from both notes. This is the opposite of nearestBattleNoteKind, which settles
// a tie in favour of the earlier note.
TEST(PlayerState, EqualDistanceGoesToTheLaterNote) {
    PlayerState side = sideWith({tap(10.0, 0), tap(10.2, 0)});
    const HitResult result = side.press(0, NoteKind::Dance, 10.1);
    EXPECT_EQ(result.judgement, Judgement::Good);
    EXPECT_FALSE(side.notes[0].judged);
    EXPECT_TRUE(side.notes[1].judged);
}

// Health is set by hand between steps so that each gain can be seen below the cap of 100. Perfect
// Dance and Good Defense both add 1, an Attack hit leaves health alone, and a miss costs 7 on a
// Defense note and 5 on an Attack note.
TEST(PlayerState, HealthRulesByKindAndClamps) {
    PlayerState side = sideWith({tap(1.0, 0), tap(2.0, 1), tap(3.0, 2, NoteKind::Defense), tap(4.0, 3, NoteKind::Attack),
                                 tap(5.0, 0, NoteKind::Defense), tap(6.0, 1, NoteKind::Attack)});
    side.press(0, NoteKind::Dance, 1.0);
    EXPECT_EQ(side.health, 100);  // capped
    side.health = 50;
    side.press(1, NoteKind::Dance, 2.03);  // Perfect Dance: +1
    EXPECT_EQ(side.health, 51);
    side.press(2, NoteKind::Defense, 3.1);  // Good Defense: +1
    EXPECT_EQ(side.health, 52);
    side.press(3, NoteKind::Attack, 4.0);  // Attack: no change here
    EXPECT_EQ(side.health, 52);
    HitResult miss = side.missNote(4);  // Defense miss -7
    EXPECT_EQ(miss.healthDelta, -7);
    EXPECT_EQ(side.health, 45);
    side.health = 3;
    miss = side.missNote(5);  // Attack miss -5, not below 0
    // The delta reports the full cost of 5 although only 3 health was left to lose.
    EXPECT_EQ(miss.healthDelta, -5);
    EXPECT_EQ(side.health, 0);
}

// The key pressed decides the kind, and the note itself is changed to match, so later steps treat
// it as Defense. This Marvelous hit clears 2 of the 3 junk in its lane, adds 2 health and fills
// the burst meter by 8.
TEST(PlayerState, DefenseKeyTurnsAnAttackNoteIntoDefense) {
    PlayerState side = sideWith({tap(1.0, 1, NoteKind::Attack)});
    side.laneJunk[1] = 3;
    side.health = 50;
    const HitResult result = side.press(1, NoteKind::Defense, 1.0);
    EXPECT_EQ(result.kind, NoteKind::Defense);
    EXPECT_EQ(side.notes[0].kind, NoteKind::Defense);
    EXPECT_EQ(result.junkCleared, 2);
    EXPECT_EQ(result.junkSent, 0);
    EXPECT_EQ(side.laneJunk[1], 1);
    EXPECT_EQ(side.health, 52);
    EXPECT_EQ(side.burstMeter, 8);
    // And the reverse: an attack key on a Defense note sends junk.
    PlayerState other = sideWith({tap(1.0, 1, NoteKind::Defense)});
    // At 100 ms late the hit is Good, which sends 1 junk and adds 3 to the burst meter.
    const HitResult attack = other.press(1, NoteKind::Attack, 1.1);
    EXPECT_EQ(attack.kind, NoteKind::Attack);
    EXPECT_EQ(attack.junkSent, 1);
    EXPECT_EQ(other.burstMeter, 3);
}

// Lane 1 starts full with 8 junk. The first miss lands 1 junk in lane 0, costs 5 health and takes
// the burst meter from 20 to 12; the second finds no room, so the junk is paid for in health
// instead.
TEST(PlayerState, MissLandsJunkOrCostsOverflowHealth) {
    PlayerState side = sideWith({tap(1.0, 0, NoteKind::Attack), tap(2.0, 1, NoteKind::Attack), tap(3.0, 2, NoteKind::Dance)});
    side.laneJunk[1] = 8;
    side.burstMeter = 20;
    HitResult first = side.missNote(0);
    EXPECT_EQ(first.label, "Miss + junk");
    // A miss has no press to measure, so it reports the edge of the reach as its offset.
    EXPECT_EQ(first.offset, 0.18);
    EXPECT_EQ(side.laneJunk[0], 1);
    EXPECT_EQ(side.health, 95);
    EXPECT_EQ(side.burstMeter, 12);
    HitResult second = side.missNote(1);
    EXPECT_EQ(second.label, "Miss");
    // The delta holds the cost of the miss alone; the 8 for the full lane shows up in health but
    // not here.
    EXPECT_EQ(second.healthDelta, -5);
    EXPECT_EQ(side.health, 82);  // -5 and -8 for the full lane
    EXPECT_EQ(side.laneJunk[1], 8);
    HitResult dance = side.missNote(2);
    EXPECT_EQ(dance.label, "Miss");
    // A missed Dance note lands no junk, which leaves 1 in lane 0 and 8 in lane 1.
    EXPECT_EQ(side.landedJunk(), 9);
    EXPECT_EQ(side.missCount, 3);
    EXPECT_EQ(side.combo, 0);

    PlayerState off = sideWith({tap(1.0, 0, NoteKind::Attack)});
    // With junk off a missed battle note lands nothing, and its label says so.
    off.setJunkEnabled(false);
    EXPECT_EQ(off.missNote(0).label, "Miss");
    EXPECT_EQ(off.landedJunk(), 0);
}

// A note exactly 0.18 s late can still be hit, so it must not be missed yet; 0.1801 s is past the
// reach. The two misses give 2 * -5.5 = -11 points out of a possible 2 * 2 = 4.
TEST(PlayerState, OverdueNotesAreMissedPastTheReach) {
    PlayerState side = sideWith({tap(10.0, 0), tap(10.0, 1), tap(11.0, 2)});
    EXPECT_TRUE(side.missOverdueNotes(10.18).empty());
    const std::vector<HitResult> misses = side.missOverdueNotes(10.1801);
    ASSERT_EQ(misses.size(), 2u);
    EXPECT_EQ(misses[0].lane, 0);
    EXPECT_EQ(misses[1].lane, 1);
    EXPECT_FALSE(side.notes[2].judged);
    EXPECT_EQ(side.maxPoints, 4);
    EXPECT_EQ(side.points, -11);
}

// The key is up from the first update on. A gap of 85 ms is still forgiven, while 100 ms ends the
// hold. The offset of a released hold counts from its start, hence 0.1.
TEST(PlayerState, HoldGraceReleaseAndCompletion) {
    struct Case {
        double releaseAt;
        const char* label;  // empty: still running at that time
    };
    const Case cases[] = {{10.05, ""}, {10.085, ""}, {10.1, "Hold released"}};
    for (const Case& c : cases) {
        PlayerState side = sideWith({hold(10.0, 11.0, 2)});
        EXPECT_EQ(side.press(2, NoteKind::Dance, 10.0).label, "Marvelous hold");
        ASSERT_TRUE(side.notes[0].holdActive);
        const std::vector<HitResult> results = side.updateHolds(c.releaseAt, kNoneHeld, kNoneHeld, kNoneHeld);
        if (std::string(c.label).empty()) {
            EXPECT_TRUE(results.empty()) << c.releaseAt;
            EXPECT_TRUE(side.notes[0].holdActive);
        } else {
            ASSERT_EQ(results.size(), 1u);
            EXPECT_EQ(results[0].label, c.label);
            EXPECT_NEAR(results[0].offset, 0.1, 1e-9);
            EXPECT_TRUE(side.notes[0].holdDone);
            EXPECT_EQ(side.combo, 1);  // letting go costs nothing
            EXPECT_EQ(side.points, 2);
        }
    }
    PlayerState side = sideWith({hold(10.0, 11.0, 2), hold(10.0, 10.5, 3, NoteKind::Defense)});
    side.press(2, NoteKind::Dance, 10.0);
    side.press(3, NoteKind::Defense, 10.0);
    // Set after the presses, because a Defense hit changes junk and health itself and would blur
    // what the end of the hold does.
    side.laneJunk[0] = 2;
    side.health = 90;
    EXPECT_TRUE(side.updateHolds(10.4, kAllHeld, kAllHeld, kAllHeld).empty());
    // Key states are passed in the order Dance, Attack, Defense. The Defense hold in lane 3 ends
    // now and clears junk although the junk lies in lane 0; the Dance hold runs on to 11.0.
    std::vector<HitResult> results = side.updateHolds(10.5, kAllHeld, kNoneHeld, kAllHeld);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].label, "Hold OK");
    EXPECT_EQ(results[0].kind, NoteKind::Defense);
    EXPECT_EQ(results[0].junkCleared, 1);
    EXPECT_EQ(side.health, 91);  // +1 at the end
    results = side.updateHolds(11.0, kAllHeld, kNoneHeld, kNoneHeld);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].label, "Hold OK");
    // A finished hold is reported once, and later updates pass over it.
    EXPECT_TRUE(side.updateHolds(12.0, kAllHeld, kAllHeld, kAllHeld).empty());
    EXPECT_EQ(side.points, 4);  // tails add nothing
}

// The same lane can be down for one kind and up for another. At 10.5 only the Attack key is down
// and the hold lives on; at 10.6 only the other two are down, 0.1 s after the Attack key was last
// seen, and it is released.
TEST(PlayerState, HoldWatchesTheKeyOfItsOwnKind) {
    PlayerState side = sideWith({hold(10.0, 11.0, 1, NoteKind::Attack)});
    side.press(1, NoteKind::Attack, 10.0);
    const LaneFlags downOnly{false, true, false, false};
    EXPECT_TRUE(side.updateHolds(10.5, kNoneHeld, downOnly, kNoneHeld).empty());
    const std::vector<HitResult> results = side.updateHolds(10.6, downOnly, kNoneHeld, downOnly);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].label, "Hold released");
}

// A frame that reaches a hold's end after its key was let go judges the
// hold at the moment of letting go, not at the frame's clock.
TEST(PlayerState, HoldLetGoWithinTheFrameCountsFromThatMoment) {
    // NaN stands for a release whose moment is not known.
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        LaneFlags held;
        double releasedAt;  // dance keys of lane 2
        const char* label;
        double offset;
    };
    // The frame runs from 10.99 to 11.005, across the end at 11.0. Letting go at 10.995 fails the
    // hold despite the short gap, with the offset 10.995 - 10.0 = 0.995. After the end, or with no
    // moment known, it counts as completed, and a key that is down again cancels its earlier
    // release.
    const Case cases[] = {
        {"let go 5 ms before the end", kNoneHeld, 10.995, "Hold released", 0.995},
        {"let go after the end", kNoneHeld, 11.002, "Hold OK", 0},
        {"no moment known", kNoneHeld, none, "Hold OK", 0},
        {"down again: the moment does not count", kAllHeld, 10.5, "Hold OK", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerState side = sideWith({hold(10.0, 11.0, 2)});
        side.press(2, NoteKind::Dance, 10.0);
        // Leaves the hold running and seen held at 10.99, so the next update is the one that has
        // to decide.
        ASSERT_TRUE(side.updateHolds(10.99, kAllHeld, kAllHeld, kAllHeld).empty());
        LaneReleaseTimes released = noLaneReleases();
        // The table is indexed by kind first and lane second; the other entries keep the state
        // noLaneReleases gives them.
        released[static_cast<size_t>(NoteKind::Dance)][2] = c.releasedAt;
        const std::vector<HitResult> results = side.updateHolds(11.005, c.held, kNoneHeld, kNoneHeld, released);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].label, c.label);
        EXPECT_NEAR(results[0].offset, c.offset, 1e-9);
        EXPECT_TRUE(side.notes[0].holdDone);
    }
}

TEST(PlayerState, KeysPerSecondAndPressWindow) {
    PlayerState side("ryx");
    for (double t : {1.0, 5.0, 9.0, 9.5, 10.0}) side.recordPress(t);
    EXPECT_EQ(side.keysPerSecond(10.0), 3.0);  // 9.0 is exactly 1 s old
    side.recordPress(17.5);
    // At 17.5 the press from 9.5 is exactly 8 s old and kept, while the one from 9.0, at 8.5 s,
    // has been thrown away.
    EXPECT_EQ(side.pressTimes, (std::vector<double>{9.5, 10.0, 17.5}));
}

// A tap's two seconds run from its time, a hold's from its end. At 3.5 the judged tap from 1.0 is
// 2.5 s old and goes; the hold ending at 5.0 is still there at 6.9 and gone at 7.01. Dropping
// shifts the indexes of the notes that remain.
TEST(PlayerState, FinishedNotesAreDroppedTwoSecondsLater) {
    PlayerState side = sideWith({tap(1.0, 0), hold(1.0, 5.0, 1), tap(1.5, 2), tap(20.0, 3)});
    side.press(0, NoteKind::Dance, 1.0);
    side.press(1, NoteKind::Dance, 1.0);
    side.dropOldNotes(3.5);
    // The tap is gone; the active hold and the unjudged notes stay.
    ASSERT_EQ(side.notes.size(), 3u);
    EXPECT_EQ(side.notes[0].lane, Direction::Down);
    side.missOverdueNotes(3.5);
    side.updateHolds(5.0, kAllHeld, kAllHeld, kAllHeld);
    side.dropOldNotes(6.9);
    EXPECT_EQ(side.notes.size(), 2u);
    side.dropOldNotes(7.01);
    ASSERT_EQ(side.notes.size(), 1u);
    EXPECT_EQ(side.notes[0].time, 20.0);
    // The survivor is still found after the front was dropped.
    EXPECT_EQ(side.press(3, NoteKind::Dance, 20.0).judgement, Judgement::Marvelous);
}

TEST(PlayerState, SearchesHoldForNotesOutOfTimeOrder) {
    // Notes handed over out of time order, or appended behind the
    // bookkeeping, are still found.
    PlayerState side = sideWith({tap(50.0, 0), tap(1.0, 0), tap(1.0000004, 1)});
    EXPECT_EQ(side.press(0, NoteKind::Dance, 1.0).judgement, Judgement::Marvelous);
    EXPECT_TRUE(side.notes[1].judged);
    EXPECT_EQ(side.nextDueNoteKind(1.1), NoteKind::Dance);
    // Written straight into the public array, past setNotes, so any search that relied on order
    // noted at hand-over would overlook it.
    side.notes.push_back(tap(0.5, 2, NoteKind::Attack));
    EXPECT_EQ(side.nearestBattleNoteKind(2, 0.6), NoteKind::Attack);
    // The misses are the taps at 1.0000004 and 0.5; the one at 50.0 sits in front of both but is
    // not due.
    EXPECT_EQ(side.missOverdueNotes(2.0).size(), 2u);
    EXPECT_FALSE(side.notes[0].judged);
}

// The searches skip judged notes and stop early; they must still pick the
// note a walk over the whole array would pick.
TEST(PlayerState, SearchesPickWhatAWholeWalkPicks) {
    // The fixed seed makes a failing round repeatable, and the generator carries on from round to
    // round so that the charts differ.
    RandomSource random(31);
    for (int round = 0; round < 12; ++round) {
        Chart chart;
        double t = 1.0;
        for (int i = 0; i < 300; ++i) {
            const double gap = drawUniform(random);
            // Builds the hard cases on purpose: three gaps in ten are 0.4 microseconds, two in ten
            // are zero, and the rest are 0.1 to 0.2 s, short enough for neighbouring notes to
            // share a window.
            t += gap < 0.3 ? 0.0000004 : gap < 0.5 ? 0.0 : gap * 0.2;
            Note note = drawUniform(random) < 0.1 ? hold(t, t + 0.5, drawLane(random)) : tap(t, drawLane(random));
            note.kind = static_cast<NoteKind>(drawLane(random) % 3);
            chart.notes.push_back(note);
        }
        chart.sortNotes();
        PlayerState side = sideWith(chart.notes);
        double clock = 0.8;
        // Three seconds past the last note leave time for a final 0.5 s hold to end and for the
        // two seconds before it is dropped.
        while (clock < t + 3.0) {
            clock += 1.0 / 240.0;
            if (drawUniform(random) < 0.5) {
                const int lane = drawLane(random);
                const NoteKind kind = static_cast<NoteKind>(drawLane(random) % 3);
                const double time = clock + (drawUniform(random) - 0.5) * 0.2;
                const bool battle = kind != NoteKind::Dance;
                // The array size means that no note was found.
                size_t expected = side.notes.size();
                double best = 0.18;
                for (size_t i = 0; i < side.notes.size(); ++i) {
                    const Note& note = side.notes[i];
                    if (note.judged || static_cast<int>(note.lane) != lane) continue;
                    if (battle != (note.kind != NoteKind::Dance)) continue;
                    // Rounded to a nanosecond, so floating-point noise neither breaks a tie nor
                    // pushes a note on the edge out of reach.
                    const double distance = std::round(std::fabs(time - note.time) * 1e9) / 1e9;
                    // With <= the reach of 0.18 includes its edge, and of two equally near notes
                    // the later one wins, as the tie test above expects of press.
                    if (distance <= best) {
                        best = distance;
                        expected = i;
                    }
                }
                // Has to come after the walk, because press judges the note and the walk skips
                // judged ones.
                const HitResult result = side.press(lane, kind, time);
                if (expected == side.notes.size()) {
                    EXPECT_EQ(result.judgement, Judgement::Empty);
                } else {
                    EXPECT_TRUE(side.notes[expected].judged);
                    EXPECT_NE(result.judgement, Judgement::Empty);
                }
            }
            // The first unjudged note in array order that has come due. This is compared before
            // missOverdueNotes runs, which would judge some of the candidates.
            std::optional<NoteKind> due;
            for (const Note& note : side.notes) {
                if (!note.judged && note.time <= clock) {
                    due = note.kind;
                    break;
                }
            }
            EXPECT_EQ(side.nextDueNoteKind(clock), due);
            side.missOverdueNotes(clock);
            for (const Note& note : side.notes) {
                if (!note.judged) {
                    EXPECT_LE(clock - note.time, 0.18 + 1e-9);
                }
            }
            side.updateHolds(clock, kAllHeld, kAllHeld, kAllHeld);
            side.dropOldNotes(clock);
            for (const Note& note : side.notes) {
                // Holds are left out because their two seconds start at the end, not at note.time.
                if (note.judged && !note.isHold()) {
                    EXPECT_LE(clock - note.time, 2.0);
                }
            }
        }
        EXPECT_FALSE(side.hasUnfinishedNotes());
    }
}

TEST(PlayerState, NearestBattleNoteKind) {
    // Both battle notes are 0.1 s from 1.1. At 1.16 the second is nearer, 0.04 against 0.16, and
    // its reach ends at 1.2 + 0.18 = 1.38, edge included.
    PlayerState side = sideWith({tap(1.0, 0, NoteKind::Attack), tap(1.2, 0, NoteKind::Defense), tap(1.1, 1, NoteKind::Dance)});
    EXPECT_EQ(side.nearestBattleNoteKind(0, 1.1), NoteKind::Attack);  // tie: earlier note
    EXPECT_EQ(side.nearestBattleNoteKind(0, 1.16), NoteKind::Defense);
    EXPECT_EQ(side.nearestBattleNoteKind(0, 1.38), NoteKind::Defense);
    EXPECT_EQ(side.nearestBattleNoteKind(0, 1.3801), std::nullopt);
    EXPECT_EQ(side.nearestBattleNoteKind(1, 1.1), std::nullopt);  // Dance notes never count
}

// Comparisons with NaN are false and infinity lies after any finite clock, so neither note can be
// hit or come due. If they counted as unfinished, the side would stay unfinished for good.
TEST(PlayerState, NotesThatCanNeverBeJudgedDoNotKeepItUnfinished) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    PlayerState side = sideWith({tap(nan, 0), tap(1.0, 1), tap(inf, 2)});
    EXPECT_TRUE(side.hasUnfinishedNotes());
    side.press(1, NoteKind::Dance, 1.0);
    EXPECT_FALSE(side.hasUnfinishedNotes());
    EXPECT_TRUE(side.missOverdueNotes(1e9).empty());
    // A hit hold stays unfinished until it is done.
    PlayerState holds = sideWith({hold(1.0, 2.0, 0)});
    holds.press(0, NoteKind::Dance, 1.0);
    // The head is judged, but the tail still has to be held to its end or let go.
    EXPECT_TRUE(holds.hasUnfinishedNotes());
}

// The lanes 7 and -2 are outside 0 to 3, yet press still finds the note by comparing lane numbers.
// There is no key state for lane 7, so the hold counts as let go even with all keys down, and the
// missed Defense note lands no junk.
TEST(PlayerState, LanesOutsideTheBoardNeverIndexJunkOrKeys) {
    Note stray = hold(1.0, 3.0, 0, NoteKind::Attack);
    stray.lane = static_cast<Direction>(7);
    Note strayTap = tap(2.0, 0, NoteKind::Defense);
    strayTap.lane = static_cast<Direction>(-2);
    PlayerState side = sideWith({stray, strayTap});
    EXPECT_EQ(side.press(7, NoteKind::Attack, 1.0).judgement, Judgement::Marvelous);
    const std::vector<HitResult> released = side.updateHolds(1.5, kAllHeld, kAllHeld, kAllHeld);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].label, "Hold released");
    EXPECT_EQ(side.missNote(1).label, "Miss");
    EXPECT_EQ(side.landedJunk(), 0);
    EXPECT_EQ(side.landJunk(-2, 1), 0);
}

// Reset returns the play state to its start but keeps the name and the junk setting. The notes are
// gone as well, so setNotes has to be called again before the next song.
TEST(PlayerState, ResetKeepsNameAndJunkSwitch) {
    PlayerState side = sideWith({tap(1.0, 0)});
    // Off is the choice that proves something, since a new side has junk on, as the miss test
    // shows.
    side.setJunkEnabled(false);
    side.press(0, NoteKind::Dance, 1.0);
    side.health = 40;
    side.reset();
    EXPECT_EQ(side.name, "ryx");
    EXPECT_FALSE(side.junkEnabled);
    EXPECT_TRUE(side.notes.empty());
    EXPECT_EQ(side.health, 100);
    EXPECT_EQ(side.marvelousCount, 0);
    EXPECT_EQ(side.maxPoints, 0);
}

}  // namespace
}  // namespace kestrove

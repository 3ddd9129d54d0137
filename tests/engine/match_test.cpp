/*
 * Plays rounds through Match and checks how they start, run and end. A typical test picks a mode,
 * loads a chart, sets health or the clock by hand to reach a state quickly, then steps update and
 * reads roundWinner and roundStats. Update moves the clock and decides the round, press and
 * updateHolds feed in player input between steps, and nextRound carries the win counts into a
 * fresh round. A decided round freezes its clock, so loops that wait for a time must watch
 * roundWinner as well.
 */
#include "engine/match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine_fixtures.h"

namespace kestrove {
namespace {

using fixtures::chartOf;
using fixtures::hold;
using fixtures::kAllHeld;
using fixtures::tap;

constexpr double kFrame = 1.0 / 240.0;

// Stops early when the round is decided, because update no longer moves the clock then and waiting
// for the time alone would never end. The clock can pass the requested time by up to one frame.
void runUntil(Match& match, double time) {
    while (match.roundWinner == 0 && match.clock < time) match.update(kFrame);
}

TEST(Match, FreshAndLoadedStatusLines) {
    Match match;
    EXPECT_EQ(match.mode, MatchMode::BotBattle);
    EXPECT_EQ(match.playerMessage, "Ready");
    EXPECT_EQ(match.botMessage, "Ready");
    EXPECT_EQ(match.roundNumber, 1);
    EXPECT_EQ(match.title(), "Procedural battle");
    match.setMode(MatchMode::LocalMultiplayer);
    EXPECT_EQ(match.botMessage, "P2 ready");
    match.loadChart(chartOf({tap(3.0, 0)}));
    EXPECT_EQ(match.playerMessage, "Loaded Song");
    EXPECT_EQ(match.botMessage, "Hard 9");
    EXPECT_EQ(match.title(), "Song [Hard 9 | 120-120 BPM]");
    Chart plain = chartOf({tap(3.0, 0)});
    // An empty difficulty shows as "Chart" in the title. The tempo range is rounded to whole
    // numbers: 87.5 becomes 88 and 180.4 becomes 180.
    plain.difficulty.clear();
    plain.minBpm = 87.5;
    plain.maxBpm = 180.4;
    match.loadChart(plain);
    EXPECT_EQ(match.title(), "Song [Chart 9 | 88-180 BPM]");
}

TEST(Match, BattleNotesMakeEveryFifthChordDefense) {
    std::vector<Note> notes;
    for (int chord = 0; chord < 10; ++chord) {
        notes.push_back(tap(2.0 + chord, 0, NoteKind::Dance, chord));
        // Even chords get a second note 0.00005 beats after the first, which must still count as
        // the same chord. That makes 10 + 5 = 15 notes.
        if (chord % 2 == 0) notes.push_back(tap(2.0 + chord, 2, NoteKind::Dance, chord + 0.00005));
    }
    Match match;
    match.loadChart(chartOf(notes));
    const std::vector<Note> battle = match.battleNotes();
    ASSERT_EQ(battle.size(), 15u);
    for (const Note& note : battle) {
        // Rounding folds the small beat offset away: beats 4 and 4.00005 both give chord 5, so
        // both notes must be Defense. Beat 9 gives chord 10, the other Defense chord.
        const int chordNumber = static_cast<int>(std::lround(note.beat)) + 1;
        EXPECT_EQ(note.kind, chordNumber % 5 == 0 ? NoteKind::Defense : NoteKind::Attack) << note.beat;
    }
    EXPECT_EQ(match.players[1].notes.size(), 15u);
    // Changing the mode deals the loaded chart out again: solo play keeps the Dance kind and
    // leaves the second side without notes.
    match.setMode(MatchMode::Singleplayer);
    for (const Note& note : match.players[0].notes) EXPECT_EQ(note.kind, NoteKind::Dance);
    EXPECT_TRUE(match.players[1].notes.empty());
}

TEST(Match, ClockStopsOnceTheRoundHasAResult) {
    Match match;
    match.setMode(MatchMode::Singleplayer);
    match.loadChart(chartOf({tap(1.0, 0)}));
    // Emptying the health does not end the round by itself; the next update notices it.
    match.players[0].health = 0;
    match.update(kFrame);
    ASSERT_EQ(match.roundWinner, 2);
    const double clock = match.clock;
    match.update(1.0);
    EXPECT_EQ(match.clock, clock);
    // A decided round also ignores presses, returning a result with no label, and refuses to skip.
    EXPECT_EQ(match.press(0, 0, NoteKind::Dance, 1.0).label, "");
    EXPECT_FALSE(match.skipForwardTo(50.0));
}

TEST(Match, FrameTimesThatAreNotNumbersAdvanceNothing) {
    Match match;
    match.setMode(MatchMode::Singleplayer);
    match.loadChart(chartOf({tap(1.0, 0)}));
    match.update(0.5);
    // NaN, negative and infinite steps must leave the clock at exactly 0.5. A NaN let through
    // would make every later comparison with the clock false, and the round could not end.
    match.update(std::numeric_limits<double>::quiet_NaN());
    match.update(-3.0);
    match.update(std::numeric_limits<double>::infinity());
    EXPECT_EQ(match.clock, 0.5);
    // The round still finishes normally: the chart ends at 3.0, two seconds after its only note,
    // and one miss is not enough to lose.
    runUntil(match, 10.0);
    EXPECT_EQ(match.roundWinner, 1);
}

TEST(Match, BattleRoundEndsByTimeLimitOnTheFrameThatReachesIt) {
    std::vector<Note> notes;
    // The last note is at 2.0 + 99 * 1.5 = 150.5 s, beyond the 120 s limit, so the chart cannot
    // finish first.
    for (int i = 0; i < 100; ++i) notes.push_back(tap(2.0 + i * 1.5, i % 4));
    Match match;
    match.loadChart(chartOf(notes));
    match.setNoFail(true);  // keep player one standing while it presses nothing
    match.players[0].health = 100;
    while (match.roundWinner == 0) {
        match.players[0].health = 100;
        // A quarter second is exact in binary, so 480 steps add up to exactly 120.0 and the checks
        // below can compare without a tolerance.
        match.update(0.25);
        if (match.roundWinner == 0) {
            EXPECT_LT(match.clock, 120.0);
        }
    }
    EXPECT_EQ(match.clock, 120.0);
    EXPECT_EQ(match.roundStats.reason, static_cast<int>(RoundEndReason::TimeLimit));
    EXPECT_EQ(match.roundStats.duration, 120.0);
}

TEST(Match, KnockOutRules) {
    struct Case {
        MatchMode mode;
        bool noFail;
        // The side played on this machine. It decides whom no-fail protects in local multiplayer;
        // in a bot battle player one is protected whatever its value.
        int localSide;
        int playerHealth;
        int opponentHealth;
        int winner;  // 0: the round goes on
        RoundEndReason reason;
    };
    // When both sides are down in a bot battle, player one wins. With no-fail and local side 1,
    // the second player's empty health is ignored in multiplayer, so 50 against 0 plays on and 0
    // against 0 is lost by player one. The bot gets no such protection. Solo play looks only at
    // player one's health.
    const Case cases[] = {
        {MatchMode::BotBattle, false, 0, 0, 0, 1, RoundEndReason::OpponentHealthDepleted},
        {MatchMode::BotBattle, false, 0, 0, 50, 2, RoundEndReason::PlayerHealthDepleted},
        {MatchMode::BotBattle, true, 0, 0, 50, 0, RoundEndReason::None},
        {MatchMode::BotBattle, true, 1, 50, 0, 1, RoundEndReason::OpponentHealthDepleted},
        {MatchMode::LocalMultiplayer, true, 1, 50, 0, 0, RoundEndReason::None},
        {MatchMode::LocalMultiplayer, true, 1, 0, 0, 2, RoundEndReason::PlayerHealthDepleted},
        {MatchMode::Singleplayer, false, 0, 0, 100, 2, RoundEndReason::PlayerHealthDepleted},
        {MatchMode::Singleplayer, false, 0, 50, 0, 0, RoundEndReason::None},
        {MatchMode::Singleplayer, true, 0, 0, 100, 0, RoundEndReason::None},
    };
    for (const Case& c : cases) {
        Match match;
        match.setMode(c.mode);
        // The only note is 50 s away, so the single frame below has nothing but health to decide
        // the round.
        match.loadChart(chartOf({tap(50.0, 0)}));
        match.setNoFail(c.noFail);
        match.setLocalSide(c.localSide);
        match.players[0].health = c.playerHealth;
        match.players[1].health = c.opponentHealth;
        match.update(kFrame);
        EXPECT_EQ(match.roundWinner, c.winner) << static_cast<int>(c.mode) << " " << c.playerHealth << " " << c.opponentHealth;
        EXPECT_EQ(match.roundStats.reason, static_cast<int>(c.reason));
    }
}

TEST(Match, KnockOutComesBeforeChartComplete) {
    Match match;
    match.loadChart(chartOf({tap(1.0, 0)}));
    match.players[0].notes.clear();
    match.players[1].notes.clear();
    // With no notes left and the clock past the chart end at 3.0, the chart is complete on the
    // same frame that finds player one's health empty. The knock-out has to win.
    match.clock = 3.5;
    match.players[0].health = 0;
    match.update(kFrame);
    EXPECT_EQ(match.roundWinner, 2);
    EXPECT_EQ(match.roundStats.reason, static_cast<int>(RoundEndReason::PlayerHealthDepleted));
}

TEST(Match, NoFailSoloEndsWhenTheChartAndItsHoldsAreDone) {
    Match match;
    match.setMode(MatchMode::Singleplayer);
    match.setNoFail(true);
    match.loadChart(chartOf({tap(1.0, 0), hold(2.0, 4.0, 1), tap(3.0, 2)}));
    // Moving the clock by hand passes the tap at 1.0 without a press. It and the tap at 3.0 become
    // misses, which no-fail must survive.
    match.clock = 2.0;
    match.press(0, 1, NoteKind::Dance, 2.0);
    // Player one presses nothing else and keeps the hold down past the end.
    while (match.clock < 6.0) {
        match.updateHolds(0, kAllHeld, kAllHeld, kAllHeld);
        match.update(kFrame);
        if (match.clock <= 6.0) {
            // The last hold ends at 4.0 and the chart runs two seconds longer, so no result may
            // appear up to 6.0.
            EXPECT_EQ(match.roundWinner, 0) << match.clock;
        }
    }
    EXPECT_EQ(match.roundWinner, 1);
    EXPECT_EQ(match.roundStats.reason, static_cast<int>(RoundEndReason::ChartComplete));
    EXPECT_GT(match.players[0].missCount, 0);
    EXPECT_EQ(match.roundStats.playerRoundsWon, 0);  // solo rounds count no wins

    // A hold still active past the chart end keeps the round going.
    Match held;
    held.setMode(MatchMode::Singleplayer);
    Chart chart = chartOf({hold(2.0, 4.0, 1)});
    chart.lastNoteTime = 2.0;  // a stale chart end
    held.loadChart(chart);
    held.press(0, 1, NoteKind::Dance, 2.0);
    // The stale value puts the chart end at 2.0 + 2 = 4.0. By 4.5 only the active hold keeps the
    // round open, since nothing has called updateHolds yet. Once that call completes the hold, the
    // next update can end the round.
    runUntil(held, 4.5);
    held.update(kFrame);
    EXPECT_EQ(held.roundWinner, 0);
    held.updateHolds(0, kAllHeld, kAllHeld, kAllHeld);
    held.update(kFrame);
    EXPECT_EQ(held.roundWinner, 1);
}

TEST(Match, NotesThatAreNotFiniteNeverBlockTheRoundEnd) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Chart chart;
    chart.title = "Broken";
    // Loading drops the three notes whose own time is not finite. The hold with an infinite end
    // stays but becomes a tap, leaving two notes for autoplay to hit.
    chart.notes = {tap(1.0, 0), tap(nan, 1), tap(inf, 2), tap(-inf, 3), hold(2.0, inf, 0)};
    chart.sortNotes();
    Match match;
    match.setMode(MatchMode::Singleplayer);
    match.setAutoplay(true);
    match.loadChart(chart);
    ASSERT_EQ(match.chart->notes.size(), 2u);
    // An infinite last note time would put the chart end out of the clock's reach.
    EXPECT_TRUE(std::isfinite(match.chart->lastNoteTime));
    EXPECT_FALSE(match.chart->notes[1].isHold());
    runUntil(match, 10.0);
    EXPECT_EQ(match.roundWinner, 1);
    EXPECT_EQ(match.roundStats.reason, static_cast<int>(RoundEndReason::ChartComplete));
    EXPECT_EQ(match.players[0].marvelousCount, 2);
}

TEST(Match, UnsortedChartIsPlayedInChartOrder) {
    Chart chart;
    // The notes are left unsorted, so loading has to order them. The last two are half a
    // microsecond apart, which counts as the same time, so the left lane goes first although its
    // note is slightly later.
    chart.notes = {tap(5.0, 0), tap(1.0, 3), tap(1.0000005, 0)};
    chart.lastNoteTime = 5.0;
    Match match;
    match.setMode(MatchMode::Singleplayer);
    match.loadChart(chart);
    ASSERT_EQ(match.players[0].notes.size(), 3u);
    EXPECT_EQ(match.players[0].notes[0].lane, Direction::Left);
    EXPECT_EQ(match.players[0].notes[0].time, 1.0000005);
    EXPECT_EQ(match.players[0].notes[1].lane, Direction::Right);
    EXPECT_EQ(match.players[0].notes[2].time, 5.0);
}

TEST(Match, EqualBattleValuesGoToPlayerOne) {
    Match match;  // procedural battle: identical sides until someone plays
    // Generated notes begin at 2.0 s, so a limit of 1.0 s ends the round before either side has
    // anything to play. Both are worth 100 health * 25 = 2500.
    match.roundTimeLimit = 1.0;
    runUntil(match, 2.0);
    EXPECT_EQ(match.roundWinner, 1);
    EXPECT_EQ(match.roundStats.reason, static_cast<int>(RoundEndReason::TimeLimit));
    EXPECT_EQ(match.roundStats.playerValue, match.roundStats.opponentValue);
    EXPECT_EQ(match.roundStats.playerValue, 100 * 25);
}

TEST(Match, BattleValueWeighsHealthComboScoreAndJunk) {
    Match match;
    PlayerState side("x");
    side.health = 80;
    side.maxCombo = 10;
    side.score = 500'000;
    side.laneJunk = {1, 0, 2, 0};
    // Junk waiting in the queue weighs as much as junk already in the lanes: 3 in the lanes plus 2
    // received here make 5. The total is 2000 + 120 + 500000 - 275 = 501845.
    side.receiveJunk(1, 2, 0, 1, "y");
    EXPECT_EQ(match.battleValue(side), 80 * 25 + 10 * 12 + 500'000 - 5 * 55);
}

TEST(Match, SetsAreWonByTwoRounds) {
    Match match;
    // The note at 30 s is never reached, so each round below is decided by the health set by hand.
    match.loadChart(chartOf({tap(30.0, 0)}));
    // Player two wins twice in a row.
    for (int round = 1; round <= 2; ++round) {
        EXPECT_EQ(match.roundNumber, round);
        match.players[0].health = 0;
        match.update(kFrame);
        ASSERT_EQ(match.roundWinner, 2);
        if (round == 1) {
            EXPECT_FALSE(match.setComplete);
            match.nextRound();
        }
    }
    EXPECT_TRUE(match.setComplete);
    EXPECT_EQ(match.opponentRoundsWon, 2);
    EXPECT_TRUE(match.roundStats.setComplete);
    EXPECT_EQ(match.roundStats.roundNumber, 2);
    // After a finished set, nextRound starts a new one: round 1 with both win counts at zero. In
    // an unfinished set it only moves to the next round and keeps the counts.
    match.nextRound();
    EXPECT_EQ(match.roundNumber, 1);
    EXPECT_EQ(match.opponentRoundsWon, 0);
    EXPECT_EQ(match.playerRoundsWon, 0);
    EXPECT_FALSE(match.setComplete);
    EXPECT_EQ(match.players[0].notes.size(), 1u);  // same chart, fresh sides

    // One round each: the next is round 3.
    match.players[0].health = 0;
    match.update(kFrame);
    match.nextRound();
    match.players[1].health = 0;
    match.update(kFrame);
    EXPECT_EQ(match.roundStats.playerRoundsWon, 1);
    EXPECT_EQ(match.roundStats.opponentRoundsWon, 1);
    match.nextRound();
    EXPECT_EQ(match.roundNumber, 3);
    // Each new round refills the health that was emptied to end the last one.
    EXPECT_EQ(match.players[0].health, 100);
}

TEST(Match, IntroSkipOnlyMovesForward) {
    Match match;
    match.setMode(MatchMode::Singleplayer);
    match.loadChart(chartOf({tap(10.0, 0)}));
    EXPECT_TRUE(canSkipIntro(match));
    // The target lies 1.2 s before the first note, so 10.0 gives 8.8. Once the clock is there,
    // nothing is left to skip.
    EXPECT_DOUBLE_EQ(introSkipTarget(match), 8.8);
    EXPECT_TRUE(match.skipForwardTo(introSkipTarget(match)));
    EXPECT_DOUBLE_EQ(match.clock, 8.8);
    EXPECT_FALSE(canSkipIntro(match));
    EXPECT_FALSE(match.skipForwardTo(3.0));
    EXPECT_DOUBLE_EQ(match.clock, 8.8);

    Match fresh;
    // An infinite target would carry the clock past every note, so it is refused like one that
    // lies behind the clock.
    EXPECT_FALSE(fresh.skipForwardTo(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(fresh.skipForwardTo(-4.0));
    EXPECT_EQ(fresh.clock, 0);

    // The first note 3 s in with the clock at 1.9: the note is still more
    // than 0.75 s ahead, but the target (1.8 s) is behind the clock.
    Match late;
    late.setMode(MatchMode::Singleplayer);
    late.loadChart(chartOf({tap(3.0, 0)}));
    late.update(1.9);
    EXPECT_FALSE(canSkipIntro(late));

    Match early;
    // The target would be 0.8, ahead of the clock, yet an intro this short is not offered for
    // skipping.
    early.loadChart(chartOf({tap(2.0, 0)}));
    EXPECT_FALSE(canSkipIntro(early));
    early.loadChart(chartOf({tap(0.5, 0)}));
    // 0.5 - 1.2 is negative, so the target is held at the start of the round.
    EXPECT_EQ(introSkipTarget(early), 0);
}

TEST(Match, ScrollSpeedSetsTheApproachTime) {
    struct Case {
        float speed;
        float expectedSpeed;
        double approach;
    };
    // Speed is held between 0.5 and 5, and the approach time is 2.4 s divided by the held value:
    // asking for 10 gives 2.4 / 5 = 0.48.
    const Case cases[] = {{10.0f, 5.0f, 0.48}, {0.1f, 0.5f, 4.8}, {2.0f, 2.0f, 1.2}, {1.0f, 1.0f, 2.4}};
    for (const Case& c : cases) {
        Match match;
        match.setScrollSpeed(c.speed);
        EXPECT_EQ(match.scrollSpeed, c.expectedSpeed);
        EXPECT_NEAR(match.approachTime, c.approach, 1e-9);
    }
    Match match;
    // Bot skill is clamped too, to the range 0.1 to 1.0.
    match.setBotSkill(3.0);
    EXPECT_EQ(match.botSkill, 1.0);
    match.setBotSkill(0.0);
    EXPECT_EQ(match.botSkill, 0.1);
}

TEST(Match, CurrentBeatFollowsTheNotes) {
    Match match;
    EXPECT_DOUBLE_EQ(match.currentBeat(), 0);
    match.update(1.0);
    // Without a chart the beat runs at 126 BPM, or 2.1 beats per second.
    EXPECT_DOUBLE_EQ(match.currentBeat(), 126.0 / 60.0);

    Match single;
    Chart one = chartOf({tap(4.0, 0, NoteKind::Dance, 8.0)});
    // A chart without a usable tempo falls back to 126 BPM. One note gives no span to interpolate,
    // so the beat is extended from it both ways: 5.9 one second before and 10.1 one second after.
    one.maxBpm = 0;
    single.loadChart(one);
    single.clock = 3.0;
    EXPECT_DOUBLE_EQ(single.currentBeat(), 8.0 - 126.0 / 60.0);
    single.clock = 5.0;
    EXPECT_DOUBLE_EQ(single.currentBeat(), 8.0 + 126.0 / 60.0);

    Match two;
    // Between notes the beat is interpolated by time: 3.0 s is halfway from beat 4 to beat 12, so
    // 8. The last two notes share a time and leave no span between them to divide by.
    two.loadChart(chartOf({tap(2.0, 0, NoteKind::Dance, 4.0), tap(4.0, 1, NoteKind::Dance, 12.0),
                           tap(4.0, 2, NoteKind::Dance, 12.0)}));
    two.clock = 3.0;
    EXPECT_DOUBLE_EQ(two.currentBeat(), 8.0);
    two.clock = 6.0;
    EXPECT_DOUBLE_EQ(two.currentBeat(), 12.0 + 2.0 * 2.0);  // 120 BPM after the last note
}

TEST(Match, ClockQueries) {
    Match match;
    match.setMode(MatchMode::Singleplayer);
    // Solo play without a chart has no end to count towards, so both queries return 0.
    EXPECT_EQ(match.remainingTime(), 0);
    EXPECT_EQ(match.progress(), 0);
    EXPECT_EQ(match.maxBpm(), 126);
    Chart chart = chartOf({tap(4.0, 0), tap(10.0, 1)});
    chart.audioLeadIn = 1.5;
    match.loadChart(chart);
    EXPECT_EQ(match.audioLeadIn(), 1.5);
    EXPECT_EQ(match.firstNoteTime(), 4.0);
    EXPECT_EQ(match.chartEndTime(), 12.0);
    match.update(8.0);
    EXPECT_DOUBLE_EQ(match.remainingTime(), 4.0);
    // Progress runs from the first note, not from zero: (8 - 4) / (12 - 4) = 0.5.
    EXPECT_DOUBLE_EQ(match.progress(), 0.5);
    match.setMode(MatchMode::BotBattle);
    match.update(20.0);
    // Switching modes restarted the clock, so it now reads 20. A battle counts down to the 120 s
    // limit instead of the chart end, which leaves 100.
    EXPECT_DOUBLE_EQ(match.remainingTime(), 100.0);
}

TEST(Match, ProceduralRoundsFillBothSidesAhead) {
    Match match;
    match.update(kFrame);
    // Notes are generated only this far ahead of the clock, and both sides must stay within it.
    const double horizon = match.clock + match.approachTime + 1.2;
    for (const PlayerState& side : match.players) {
        ASSERT_FALSE(side.notes.empty());
        EXPECT_LE(side.notes.back().time, horizon);
        EXPECT_EQ(side.notes.front().time, 2.0);
    }
    Match solo;
    solo.setMode(MatchMode::Singleplayer);
    solo.update(1.0);
    // Solo play without a chart generates no notes.
    EXPECT_TRUE(solo.players[0].notes.empty());
}

// Two matches fed the same presses and frames end in the same state: replays
// and LAN play rely on it.
TEST(Match, SameInputsGiveTheSameMatch) {
    // Builds everything from scratch, including the source of the presses, so two calls share no
    // state and any difference between them comes from the match itself.
    auto play = [](BotPersonality personality) {
        Match match;
        match.setBotPersonality(personality);
        match.setBotSkill(0.7);
        RandomSource presses(99);
        std::vector<std::string> trace;
        for (int frame = 0; frame < 240 * 40 && match.roundWinner == 0; ++frame) {
            match.update(kFrame);
            // One press every 20 frames is 12 a second, over at most 9600 frames or 40 s.
            if (frame % 20 == 0) {
                const int lane = drawLane(presses);
                const NoteKind kind = drawUniform(presses) < 0.5 ? NoteKind::Attack : NoteKind::Defense;
                const HitResult result = match.press(0, lane, kind, match.clock);
                trace.push_back(result.label + " " + std::to_string(result.offset));
            }
            if (match.players[0].burstMeter >= 100) match.burst(0);
            match.updateHolds(0, kAllHeld, kAllHeld, kAllHeld);
            // Recording the lines on every frame shows where two runs first part, even if they end
            // with the same result.
            trace.push_back(match.playerMessage + "|" + match.botMessage);
        }
        return std::make_pair(trace, match.roundStats);
    };
    for (BotPersonality personality : {BotPersonality::Steady, BotPersonality::Aggressive,
                                       BotPersonality::Defensive, BotPersonality::Chaotic}) {
        const auto [traceA, statsA] = play(personality);
        const auto [traceB, statsB] = play(personality);
        EXPECT_EQ(traceA, traceB);
        EXPECT_EQ(statsA.winner, statsB.winner);
        // Times are compared exactly, since a repeated run must do the same arithmetic in the same
        // order.
        EXPECT_EQ(statsA.duration, statsB.duration);
        EXPECT_EQ(statsA.playerScore, statsB.playerScore);
        EXPECT_EQ(statsA.opponentScore, statsB.opponentScore);
        EXPECT_EQ(statsA.playerPressure, statsB.playerPressure);
    }
}

}  // namespace
}  // namespace kestrove

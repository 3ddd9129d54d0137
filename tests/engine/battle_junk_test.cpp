/*
 * Tests how junk travels between the two sides of a battle: a hit or burst queues deliveries on
 * the opponent, deliveries land in lanes when the clock reaches their arrival, and defending
 * removes them again. The first tests drive a PlayerState directly; the later ones go through
 * Match, where index 0 is the player and index 1 the bot. Those set the match clock by hand and
 * don't call update, so queued deliveries stay in the queue for inspection. Delays are counted
 * from that clock, which therefore has to be set before the press, burst or hold update.
 */
#include "engine/battle_junk.h"

#include <gtest/gtest.h>

#include "engine/match.h"
#include "engine_fixtures.h"

namespace kestrove {
namespace {

using fixtures::chartOf;
using fixtures::hold;
using fixtures::kAllHeld;
using fixtures::tap;

PlayerState junkSide() { return PlayerState("p2"); }

// A bot battle on a chart whose notes the test presses itself; the bot's
// side gets no due notes before 100 s.
Match battleOn(std::vector<Note> notes) {
    // For an empty list this is the chart's single note, so the burst tests still load a chart
    // that has one.
    notes.push_back(tap(100.0, 0));
    Match match;
    match.loadChart(chartOf(std::move(notes)));
    return match;
}

TEST(BattleJunk, BurstGainTable) {
    struct Case {
        Judgement judgement;
        float dance, attack, defense;
    };
    const Case cases[] = {{Judgement::Bad, 0, 1, 1},       {Judgement::Good, 1, 3, 2},
                          {Judgement::Great, 3, 6, 5},     {Judgement::Perfect, 4, 9, 7},
                          {Judgement::Marvelous, 5, 10, 8}, {Judgement::Miss, 0, 0, 0},
                          {Judgement::Empty, 0, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(burstGain(c.judgement, NoteKind::Dance), c.dance);
        EXPECT_EQ(burstGain(c.judgement, NoteKind::Attack), c.attack);
        EXPECT_EQ(burstGain(c.judgement, NoteKind::Defense), c.defense);
    }
    // The value 7 matches none of the three kinds in the table, so even the best judgement gains
    // nothing.
    EXPECT_EQ(burstGain(Judgement::Marvelous, static_cast<NoteKind>(7)), 0);
}

TEST(BattleJunk, QueueStaysStablySortedByArrival) {
    PlayerState side = junkSide();
    // The arguments are lane, amount, current time, delay and label, and the result is the number
    // of units queued. Arrival is time plus delay: "a" 12, "b" 11, "c" 12 and "d" 10, which gives
    // the order d, b, a, c.
    EXPECT_EQ(side.receiveJunk(0, 1, 10.0, 2.0, "a"), 1);
    EXPECT_EQ(side.receiveJunk(1, 2, 10.0, 1.0, "b"), 2);
    EXPECT_EQ(side.receiveJunk(2, 1, 11.0, 1.0, "c"), 1);  // same arrival as "a": after it
    EXPECT_EQ(side.receiveJunk(3, 1, 10.0, -5.0, "d"), 1);  // negative delay counts as 0
    // A zero amount or a lane outside 0 to 3 is refused: the result is 0 and the queue keeps its
    // four entries.
    EXPECT_EQ(side.receiveJunk(3, 0, 10.0, 1.0, "zero"), 0);
    EXPECT_EQ(side.receiveJunk(9, 1, 10.0, 1.0, "no such lane"), 0);
    ASSERT_EQ(side.incomingJunk.size(), 4u);
    EXPECT_EQ(side.incomingJunk[0].label, "d");
    EXPECT_EQ(side.incomingJunk[1].label, "b");
    EXPECT_EQ(side.incomingJunk[2].label, "a");
    EXPECT_EQ(side.incomingJunk[3].label, "c");
    EXPECT_EQ(side.pendingJunk(), 5);
    // Switching junk off drops what is already queued as well as refusing new deliveries.
    side.setJunkEnabled(false);
    EXPECT_TRUE(side.incomingJunk.empty());
    EXPECT_EQ(side.receiveJunk(0, 1, 10.0, 1.0, "off"), 0);
}

TEST(BattleJunk, LandingCapsLanesAndChargesOverflow) {
    PlayerState side = junkSide();
    // A lane holds at most 8 units, so this one has room for a single unit. Of the 3 units in the
    // first delivery one lands and two overflow; both units of the second overflow. Each
    // overflowing unit costs 8 health, hence 16 for each delivery.
    side.laneJunk[1] = 7;
    side.receiveJunk(1, 3, 0.0, 2.0, "Great tap");
    side.receiveJunk(1, 2, 0.0, 2.0, "Perfect split");
    side.receiveJunk(2, 1, 0.0, 2.0000001, "Later");
    EXPECT_TRUE(side.landDueJunk(1.999).empty());
    const std::vector<HitResult> landed = side.landDueJunk(2.0);  // arrival equal to the clock lands
    ASSERT_EQ(landed.size(), 2u);
    EXPECT_EQ(landed[0].label, "Great tap landed +1");
    EXPECT_EQ(landed[0].junkSent, 1);
    EXPECT_EQ(landed[0].judgement, Judgement::Empty);
    EXPECT_EQ(landed[1].label, "Perfect split overflow");
    EXPECT_EQ(landed[1].junkSent, 0);
    EXPECT_EQ(side.laneJunk[1], 8);
    EXPECT_EQ(side.health, 100 - 16 - 16);
    ASSERT_EQ(side.incomingJunk.size(), 1u);
    EXPECT_EQ(side.landJunk(3, 0), 0);
    // One overflowing unit would take health to -3; it stops at 0.
    side.health = 5;
    EXPECT_EQ(side.landJunk(1, 1), 0);
    EXPECT_EQ(side.health, 0);
}

TEST(BattleJunk, ClearingTakesPendingBeforeLanded) {
    // Lane 2 worth 2: its own delivery, then the lane with most pending (0).
    PlayerState side = junkSide();
    side.receiveJunk(2, 1, 0.0, 2.0, "x");
    side.receiveJunk(0, 3, 0.0, 2.0, "y");
    side.laneJunk[2] = 1;
    // The budget of 2 is spent in order: one unit removes lane 2's delivery entirely, the other
    // reduces lane 0's delivery from 3 to 2. The landed unit in lane 2 stays because pending junk
    // used up the budget.
    EXPECT_EQ(side.clearJunk(2, 2), 2);
    ASSERT_EQ(side.incomingJunk.size(), 1u);
    EXPECT_EQ(side.incomingJunk[0].lane, 0);
    EXPECT_EQ(side.incomingJunk[0].amount, 2);
    EXPECT_EQ(side.laneJunk[2], 1);

    // Nothing pending: the lane's own landed junk, then the fullest lane
    // (lowest on a tie).
    PlayerState landed = junkSide();
    landed.laneJunk = {3, 0, 1, 3};
    // One unit comes from lane 2, then two from lane 0, which ties with lane 3 at 3. The chosen
    // lane is drained before another is picked: choosing again after each unit would have given
    // {2, 0, 0, 2}.
    EXPECT_EQ(landed.clearJunk(2, 3), 3);
    EXPECT_EQ(landed.laneJunk, (std::array<int, 4>{1, 0, 0, 3}));
    // Asking for more than is there clears the 4 remaining units and returns that count, not the
    // 10 requested.
    EXPECT_EQ(landed.clearJunk(1, 10), 4);
    EXPECT_EQ(landed.landedJunk(), 0);
    EXPECT_EQ(landed.clearJunk(1, -2), 0);
}

TEST(BattleJunk, RandomClearingTakesOnlyLandedUnits) {
    PlayerState side = junkSide();
    RandomSource random(7);
    EXPECT_EQ(side.clearRandomLandedJunk(3, random), 0);
    side.laneJunk = {0, 0, 2, 0};
    const int cleared = side.clearRandomLandedJunk(3, random);
    // The count depends on the draws, so it is bounded here and then checked against what left the
    // lane. With all four lanes full, below, the whole request of 3 is met and 32 - 3 = 29 units
    // remain.
    EXPECT_GE(cleared, 0);
    EXPECT_LE(cleared, 2);
    EXPECT_EQ(side.laneJunk[2], 2 - cleared);
    side.laneJunk = {8, 8, 8, 8};
    EXPECT_EQ(side.clearRandomLandedJunk(3, random), 3);
    EXPECT_EQ(side.landedJunk(), 29);
}

TEST(BattleJunk, AttackHitsSendTapsSplitsAndChains) {
    Match match = battleOn({tap(10.0, 1), tap(11.0, 1), tap(12.0, 0)});
    match.clock = 10.0;
    HitResult great = match.press(0, 1, NoteKind::Attack, 10.08);
    EXPECT_EQ(great.judgement, Judgement::Great);
    EXPECT_EQ(great.junkSent, 1);
    const PlayerState& bot = match.players[1];
    ASSERT_EQ(bot.incomingJunk.size(), 1u);
    EXPECT_EQ(bot.incomingJunk[0].label, "Great tap");
    // The delay of 2.15 s is added to the match clock at 10.0, not to the press time 10.08.
    EXPECT_DOUBLE_EQ(bot.incomingJunk[0].arrival, 12.15);

    // Below the starting 100, so that the one point of health from the Perfect attack can be seen.
    match.players[0].health = 90;
    match.clock = 11.0;
    HitResult perfect = match.press(0, 1, NoteKind::Attack, 11.03);
    EXPECT_EQ(perfect.junkSent, 2);
    EXPECT_EQ(match.players[0].health, 91);
    ASSERT_EQ(bot.incomingJunk.size(), 3u);
    EXPECT_EQ(bot.incomingJunk[1].label, "Perfect split");
    EXPECT_EQ(bot.incomingJunk[1].lane, 1);
    // The two units travel as separate deliveries: one in the note's lane 1, the other 0.3 s later
    // in lane 3 - 1 = 2.
    EXPECT_EQ(bot.incomingJunk[2].lane, 2);  // mirrored
    EXPECT_NEAR(bot.incomingJunk[2].arrival - bot.incomingJunk[1].arrival, 0.3, 1e-9);

    match.players[0].combo = 11;  // this hit makes it 12
    match.clock = 12.0;
    HitResult chain = match.press(0, 0, NoteKind::Attack, 12.0);
    EXPECT_EQ(chain.junkSent, 2);
    ASSERT_EQ(bot.incomingJunk.size(), 4u);
    EXPECT_EQ(bot.incomingJunk[3].label, "Chain stack");
    // Unlike the Perfect split, both units share one delivery in the note's own lane.
    EXPECT_EQ(bot.incomingJunk[3].amount, 2);
    EXPECT_EQ(bot.incomingJunk[3].lane, 0);
    EXPECT_DOUBLE_EQ(bot.incomingJunk[3].arrival, 12.0 + 2.2575);
}

TEST(BattleJunk, JunkSwitchedOffSendsNothing) {
    Match match = battleOn({tap(10.0, 1), tap(11.0, 2)});
    match.setBattleJunkEnabled(false);
    match.players[0].burstMeter = 100;
    HitResult hit = match.press(0, 1, NoteKind::Attack, 10.0);
    EXPECT_EQ(hit.judgement, Judgement::Marvelous);
    EXPECT_EQ(hit.junkSent, 0);
    EXPECT_TRUE(match.players[1].incomingJunk.empty());
    // With junk off for the match, a full meter is refused and kept. When just the defender
    // refuses junk, the burst does fire and sends 0, as BurstEventReportsTheUnitsReallySent shows.
    EXPECT_FALSE(match.burst(0));
    EXPECT_EQ(match.players[0].burstMeter, 100);
    // Junk back on, but the defender refuses it: the sender sees 0 queued.
    match.setBattleJunkEnabled(true);
    match.players[1].setJunkEnabled(false);
    EXPECT_EQ(match.press(0, 2, NoteKind::Attack, 11.0).junkSent, 0);
}

TEST(BattleJunk, CounterSizeDependsOnClearAndPressure) {
    struct Case {
        double pressOffset;  // 0.03 Perfect, 0.08 Great
        int pendingBefore;   // units pending in the note's lane
        int landedElsewhere;
        int health;
        int expectedCleared;
        int expectedCounter;
    };
    const Case cases[] = {
        {0.03, 2, 4, 100, 2, 2},  // 4 units left afterwards: full counter
        {0.03, 2, 2, 60, 2, 1},   // little junk left, healthy: only the Perfect part
        {0.08, 1, 2, 60, 1, 0},   // Great clearing 1 in that state: none
        {0.08, 2, 2, 40, 1, 0},   // Great clears 1 unit: nothing to counter with
        {0.03, 2, 0, 30, 2, 2},   // low health counters fully
    };
    for (const Case& c : cases) {
        Match match = battleOn({tap(10.0, 3, NoteKind::Defense)});
        PlayerState& self = match.players[0];
        // Arrival at 50 keeps these units pending. The press clears them first, and the counter is
        // then sized by the junk still left: in the first case 2 of 6 units go and 4 remain.
        self.receiveJunk(3, c.pendingBefore, 0.0, 50.0, "x");
        self.laneJunk[0] = c.landedElsewhere;
        self.health = c.health;
        HitResult result = match.press(0, 3, NoteKind::Defense, 10.0 + c.pressOffset);
        EXPECT_EQ(result.junkCleared, c.expectedCleared) << c.pressOffset << " " << c.landedElsewhere;
        EXPECT_EQ(result.junkSent, c.expectedCounter) << c.pressOffset << " " << c.landedElsewhere;
        const auto& queue = match.players[1].incomingJunk;
        if (c.expectedCounter > 0) {
            ASSERT_EQ(queue.size(), 1u);
            EXPECT_EQ(queue[0].label, "Counter clear");
            EXPECT_EQ(queue[0].lane, 3);
            // The clock was left at 0 here, so the arrival equals the counter's delay although the
            // press time is about 10.
            EXPECT_DOUBLE_EQ(queue[0].arrival, 1.892);
        } else {
            EXPECT_TRUE(queue.empty());
        }
    }
}

TEST(BattleJunk, BurstNeedsAFullMeterAndSweepsAllLanes) {
    Match match = battleOn({});
    match.clock = 5.0;
    match.players[0].burstMeter = 99;
    EXPECT_FALSE(match.burst(0));
    match.players[0].burstMeter = 100;
    match.players[0].laneJunk = {0, 2, 0, 0};
    ASSERT_TRUE(match.burst(0));
    EXPECT_EQ(match.players[0].burstMeter, 0);
    const auto& queue = match.players[1].incomingJunk;
    ASSERT_EQ(queue.size(), 5u);
    // The first unit arrives 1.65 s after the clock at 5.0 and the others follow 0.16 s apart.
    // Five units over four lanes wrap round to lane 0.
    const double arrivals[] = {6.65, 6.81, 6.97, 7.13, 7.29};
    const int lanes[] = {0, 1, 2, 3, 0};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(queue[i].arrival, arrivals[i], 1e-9);
        EXPECT_EQ(queue[i].lane, lanes[i]);
        EXPECT_EQ(queue[i].label, "Burst sweep");
    }
    // The number cleared is read back from the lane instead of being fixed, and the message must
    // report the same number.
    const int cleared = 2 - match.players[0].laneJunk[1];
    EXPECT_EQ(match.playerMessage, "Burst queued 5 / clear " + std::to_string(cleared));
    ASSERT_FALSE(match.hitEvents.empty());
    EXPECT_TRUE(match.hitEvents.back().burst);
    EXPECT_EQ(match.hitEvents.back().junkSent, 5);
    EXPECT_EQ(match.hitEvents.back().text, "Burst");
}

TEST(BattleJunk, BurstEventReportsTheUnitsReallySent) {
    Match match = battleOn({});
    match.players[1].burstMeter = 100;
    match.players[0].setJunkEnabled(false);
    ASSERT_TRUE(match.burst(1));
    EXPECT_EQ(match.botMessage, "P2 burst queued 0 / clear 0");
    EXPECT_EQ(match.hitEvents.back().junkSent, 0);
    EXPECT_EQ(match.hitEvents.back().side, 1);
}

TEST(BattleJunk, CompletedAttackHoldSendsAHoldStack) {
    Match match = battleOn({hold(10.0, 11.0, 2)});
    match.clock = 10.0;
    match.press(0, 2, NoteKind::Attack, 10.0);
    // The press on the hold's head may queue junk of its own; emptying the queue leaves just what
    // completing the hold sends.
    match.players[1].incomingJunk.clear();
    match.clock = 11.0;
    match.players[0].health = 50;
    // The clock equals the hold's end time, which is already enough to complete it.
    match.updateHolds(0, kAllHeld, kAllHeld, kAllHeld);
    const auto& queue = match.players[1].incomingJunk;
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].label, "Hold stack");
    EXPECT_DOUBLE_EQ(queue[0].arrival, 13.15);
    EXPECT_EQ(match.playerMessage, "Hold queued 1");
    EXPECT_EQ(match.players[0].health, 50);  // a hold stack gives no health
}

}  // namespace
}  // namespace kestrove

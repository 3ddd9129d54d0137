/*
 * Tests the bot's decisions, first as separate functions and then inside whole rounds. The
 * functions take the personality and the state of play and return an accuracy, a press kind or
 * whether to fire a burst. Random numbers come from a RandomSource passed in by the caller, so a
 * test can copy it, repeat the expected draws and compare the two states. That makes the number of
 * draws part of the tested behaviour: an extra draw would shift all later results of a round. The
 * round tests step Match::update and read the counters, messages and events it leaves behind.
 */
#include "engine/bot.h"

#include <gtest/gtest.h>

#include "engine/match.h"
#include "engine_fixtures.h"

namespace kestrove {
namespace {

using fixtures::chartOf;
using fixtures::tap;

// A due note waits at most one step of about 4.2 ms, and the tests expect such a hit to be
// Marvelous.
constexpr double kFrame = 1.0 / 240.0;

Chart steadyChart(int count, double spacing = 0.25) {
    std::vector<Note> notes;
    // Notes start at 2.0 s and cycle through the four lanes. The last of 40 is due at 2 + 39 *
    // 0.25 = 11.75 s, which is why the round below runs to 13.
    for (int i = 0; i < count; ++i) notes.push_back(tap(2.0 + i * spacing, i % 4, NoteKind::Dance, i));
    return chartOf(notes);
}

TEST(Bot, AccuracyLeansByPersonality) {
    struct Case {
        double skill;
        BotPersonality personality;
        NoteKind kind;
        double expected;
    };
    // Each personality shifts the skill and the sum is clamped to 0.1 and 1. Defensive takes 0.05
    // off attacks and adds 0.12 to defense; Aggressive adds 0.1 to attacks and takes 0.06 off the
    // other kinds. An unknown personality leaves the skill as it is.
    const Case cases[] = {
        {0.76, BotPersonality::Steady, NoteKind::Attack, 0.76},
        {0.1, BotPersonality::Defensive, NoteKind::Attack, 0.1},     // 0.05 clamped up
        {0.5, BotPersonality::Defensive, NoteKind::Defense, 0.62},
        {0.95, BotPersonality::Aggressive, NoteKind::Attack, 1.0},   // 1.05 clamped down
        {0.95, BotPersonality::Aggressive, NoteKind::Defense, 0.89},
        {0.95, BotPersonality::Aggressive, NoteKind::Dance, 0.89},
        {0.76, static_cast<BotPersonality>(9), NoteKind::Attack, 0.76},
    };
    for (const Case& c : cases) {
        RandomSource random(1);
        const RandomSource before = random;
        EXPECT_NEAR(botAccuracyFor(c.skill, c.personality, c.kind, random), c.expected, 1e-12);
        EXPECT_EQ(random, before);  // only Chaotic draws
    }
    RandomSource random(1);
    RandomSource copy = random;
    const double chaotic = botAccuracyFor(0.5, BotPersonality::Chaotic, NoteKind::Attack, random);
    // A draw of 0.5 would give 0.5 + 0.2 - 0.22 = 0.48. The copy advances by one draw here, so the
    // equality below shows that the function drew exactly once.
    EXPECT_DOUBLE_EQ(chaotic, 0.5 + drawUniform(copy) * 0.4 - 0.22);
    EXPECT_EQ(random, copy);
}

TEST(Bot, PressKindDefendsUnderPressure) {
    struct Case {
        int junk;
        int health;
        NoteKind steady, aggressive, defensive, chaotic;
    };
    const NoteKind A = NoteKind::Attack;
    const NoteKind D = NoteKind::Defense;
    // At health 80 the junk needed to defend is 1 for Defensive, 2 for Steady, 3 for Chaotic and 4
    // for Aggressive. At health 50 a single unit is enough for all four. Without junk they attack,
    // even at health 10.
    const Case cases[] = {
        {1, 80, A, A, D, A},
        {1, 50, D, D, D, D},
        {0, 10, A, A, A, A},
        {2, 80, D, A, D, A},
        {3, 80, D, A, D, D},
        {4, 80, D, D, D, D},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(botPressKind(NoteKind::Attack, c.junk, c.health, BotPersonality::Steady), c.steady);
        // A Defense note is passed here, yet attacks are still expected: junk and health decide
        // the press, not the note's own kind.
        EXPECT_EQ(botPressKind(NoteKind::Defense, c.junk, c.health, BotPersonality::Aggressive), c.aggressive);
        EXPECT_EQ(botPressKind(NoteKind::Attack, c.junk, c.health, BotPersonality::Defensive), c.defensive);
        EXPECT_EQ(botPressKind(NoteKind::Attack, c.junk, c.health, BotPersonality::Chaotic), c.chaotic);
    }
    EXPECT_EQ(botPressKind(NoteKind::Dance, 5, 10, BotPersonality::Steady), std::nullopt);
}

TEST(Bot, BurstRulesPerPersonality) {
    struct Case {
        BotPersonality personality;
        int ownJunk, ownHealth, ownCombo, opponentHealth;
        bool fires;
    };
    // Neighbouring rows straddle the cut-offs. Steady fires at 4 junk or opponent health 35,
    // Aggressive at combo 12 or opponent health 80, Defensive at 2 junk or own health 70. The
    // unknown personality in the last row doesn't fire even under heavy pressure.
    const Case cases[] = {
        {BotPersonality::Steady, 3, 100, 0, 36, false},
        {BotPersonality::Steady, 3, 100, 0, 35, true},
        {BotPersonality::Steady, 4, 100, 0, 100, true},
        {BotPersonality::Aggressive, 0, 100, 11, 81, false},
        {BotPersonality::Aggressive, 0, 100, 12, 81, true},
        {BotPersonality::Aggressive, 0, 100, 0, 80, true},
        {BotPersonality::Defensive, 1, 71, 0, 10, false},
        {BotPersonality::Defensive, 2, 100, 0, 100, true},
        {BotPersonality::Defensive, 0, 70, 0, 100, true},
        {BotPersonality::Chaotic, 5, 100, 0, 100, true},
        {BotPersonality::Chaotic, 0, 100, 0, 45, true},
        {static_cast<BotPersonality>(4), 8, 1, 50, 1, false},
    };
    for (const Case& c : cases) {
        RandomSource random(3);
        EXPECT_EQ(botBurstRuleHolds(c.personality, c.ownJunk, c.ownHealth, c.ownCombo, c.opponentHealth, random),
                  c.fires)
            << static_cast<int>(c.personality) << " " << c.ownJunk << " " << c.opponentHealth;
    }
    // Chaotic otherwise fires by chance 0.16, one U a decision.
    RandomSource random(11);
    RandomSource copy = random;
    int fired = 0;
    // The copy stays in step just as long as each decision takes exactly one draw; a skipped or
    // extra draw would soon break the comparison. About 640 of the 4000 decisions should fire,
    // give or take 120.
    for (int i = 0; i < 4000; ++i) {
        const bool fires = botBurstRuleHolds(BotPersonality::Chaotic, 0, 100, 0, 100, random);
        EXPECT_EQ(fires, drawUniform(copy) < 0.16);
        fired += fires ? 1 : 0;
    }
    EXPECT_NEAR(fired / 4000.0, 0.16, 0.03);
}

TEST(Bot, FullSkillSteadyBotHitsEverythingAndStillDrawsPerNote) {
    Match match;
    match.setBotSkill(1.0);
    // Player one presses nothing and collects misses; no-fail keeps those from deciding the round.
    match.setNoFail(true);
    match.loadChart(steadyChart(40));
    // Starts from the match's own seed and is moved on by one draw a note, which gives the state
    // the match must end in.
    RandomSource expected(kMatchSeed);
    for (int i = 0; i < 40; ++i) drawUniform(expected);
    while (match.clock < 13.0) match.update(kFrame);
    const PlayerState& bot = match.players[1];
    EXPECT_EQ(bot.marvelousCount, 40);
    EXPECT_EQ(bot.missCount, 0);
    // One U per note and nothing else: player one's misses draw nothing.
    EXPECT_EQ(match.rng, expected);
}

TEST(Bot, LowSkillBotMissesAndHitsWithDrawnOffsets) {
    Match match;
    match.setBotSkill(0.1);
    match.setBotPersonality(BotPersonality::Defensive);
    match.loadChart(steadyChart(400, 0.05));
    match.setNoFail(true);
    while (match.clock < 24.0 && match.roundWinner == 0) {
        // Refilled before each step so that the bot's many misses can't end the round before all
        // 400 notes are judged. The last is due at 21.95 s.
        match.players[1].health = 100;
        match.update(kFrame);
    }
    const PlayerState& bot = match.players[1];
    const int judged = bot.totalJudgements();
    EXPECT_EQ(judged, 400);
    // Attack presses hit with chance 0.1 (then a few offsets still miss).
    EXPECT_LT(bot.missCount, 400);
    EXPECT_GT(bot.missCount, 300);
}

TEST(Bot, RandomSequenceStartsAfreshEveryRound) {
    auto playRound = [](Match& match) {
        // Logs each change of the bot's message and finally its score and misses, so two rounds
        // match only if the bot acted alike throughout.
        std::vector<std::string> botLines;
        while (match.roundWinner == 0) {
            match.update(kFrame);
            if (botLines.empty() || botLines.back() != match.botMessage) botLines.push_back(match.botMessage);
        }
        botLines.push_back(std::to_string(match.players[1].score) + " " + std::to_string(match.players[1].missCount));
        return botLines;
    };
    Match match;
    match.setBotSkill(0.6);
    match.setBotPersonality(BotPersonality::Chaotic);
    match.loadChart(steadyChart(60));
    // The last note is due at 16.75 s, so the limit comes after the whole chart.
    match.roundTimeLimit = 20;
    const std::vector<std::string> first = playRound(match);
    match.nextRound();
    EXPECT_EQ(match.roundNumber, 2);
    const std::vector<std::string> second = playRound(match);
    // Guards the comparison below against passing on two nearly empty logs.
    EXPECT_GT(first.size(), 10u);
    EXPECT_EQ(first, second);
}

TEST(Bot, AutoplayHitsEveryNoteOnTime) {
    Match solo;
    solo.setMode(MatchMode::Singleplayer);
    solo.setAutoplay(true);
    solo.loadChart(steadyChart(50));
    while (solo.roundWinner == 0) solo.update(kFrame);
    EXPECT_EQ(solo.players[0].marvelousCount, 50);
    EXPECT_EQ(solo.players[0].accuracy(), 1.0);
    EXPECT_EQ(solo.players[0].score, 1'000'000);
    EXPECT_EQ(solo.roundStats.reason, static_cast<int>(RoundEndReason::ChartComplete));

    // With the bot: both play in lockstep, player one perfectly; it defends
    // while it holds junk.
    Match battle;
    battle.setAutoplay(true);
    battle.setBotSkill(1.0);
    battle.loadChart(steadyChart(50));
    // Arrives at 100 s, so it stays pending and gives player one a reason to defend on the first
    // note.
    battle.players[0].receiveJunk(0, 1, 0.0, 100.0, "pending");
    battle.update(1.9);
    battle.update(0.1);
    EXPECT_EQ(battle.players[0].marvelousCount, 1);
    EXPECT_EQ(battle.players[1].marvelousCount, 1);
    // A defense press cleared it; what is pending now is the bot's answer.
    for (const JunkDelivery& delivery : battle.players[0].incomingJunk) EXPECT_NE(delivery.label, "pending");
    ASSERT_FALSE(battle.hitEvents.empty());
    // Both sides hit in the same update, and player one's hit is recorded first.
    EXPECT_EQ(battle.hitEvents.front().side, 0);
    EXPECT_EQ(battle.hitEvents.front().kind, static_cast<int>(NoteKind::Defense));
    while (battle.roundWinner == 0) battle.update(kFrame);
    EXPECT_EQ(battle.players[0].marvelousCount, 50);
    EXPECT_EQ(battle.players[1].marvelousCount, 50);
}

TEST(Bot, AutoJudgeWithNothingDueChangesNothing) {
    PlayerState side("p2");
    side.setNotes({tap(5.0, 0, NoteKind::Attack)});
    RandomSource random(5);
    const RandomSource before = random;
    // The note is due 0.01 s later. The call must then leave no trace: no label, no draw and no
    // press time.
    const HitResult result = side.autoJudgeNextDue(4.99, 1.0, random, NoteKind::Attack);
    EXPECT_EQ(result.judgement, Judgement::Empty);
    EXPECT_EQ(result.label, "");
    EXPECT_EQ(random, before);
    EXPECT_TRUE(side.pressTimes.empty());
    // At accuracy 0.5 offsets are drawn: the press time is the clock.
    const HitResult hit = side.autoJudgeNextDue(5.0, 0.9999, random, NoteKind::Defense);
    // A drawn miss reports the note's own kind, a hit the kind that was pressed. Either outcome is
    // accepted, and both leave the note judged.
    EXPECT_EQ(hit.kind, hit.judgement == Judgement::Miss ? NoteKind::Attack : NoteKind::Defense);
    EXPECT_TRUE(side.notes[0].judged);
}

TEST(Bot, FiresItsBurstByItsRules) {
    Match match;
    match.loadChart(steadyChart(4));
    match.players[1].burstMeter = 100;
    // Three units are one short of the four that would fire the burst by themselves, so player
    // one's health decides: 36 holds it back and 35 releases it.
    match.players[1].laneJunk = {3, 0, 0, 0};
    match.players[0].health = 36;
    match.update(kFrame);
    EXPECT_EQ(match.players[1].burstMeter, 100);
    match.players[0].health = 35;
    match.update(kFrame);
    EXPECT_EQ(match.players[1].burstMeter, 0);
    EXPECT_EQ(match.players[0].pendingJunk(), 5);
    // Finding the text at position 0 means the message starts with it; the number cleared is left
    // open.
    EXPECT_EQ(match.botMessage.rfind("P2 burst queued 5 / clear ", 0), 0u);
}

}  // namespace
}  // namespace kestrove

/*
 * Presses due notes for the bot (side 1) and, in autoplay, for the player (side 0), until none is
 * due at the match clock. Each pass picks a press kind from junk and health, judges the note, lets
 * a hit attack and then counter, and last reports the message and hit event. The bot's burst is
 * considered once, after its due notes are done. Random choices share the match's generator, so
 * the order of draws decides the outcome.
 */
#include "engine/bot.h"

#include <algorithm>

#include "engine/match.h"

namespace kestrove {
namespace {

// Empty and Miss fall outside the range, so a missed note neither attacks nor counters, though its
// message and event still go out.
bool isJudged(Judgement judgement) { return judgement >= Judgement::Bad && judgement <= Judgement::Marvelous; }

int heldJunk(const PlayerState& side) { return side.landedJunk() + side.pendingJunk(); }

// Own junk (landed plus pending) from which the bot defends; 2 for an unknown
// personality, as Steady.
int botDefenseThreshold(BotPersonality personality) {
    switch (personality) {
        case BotPersonality::Steady: return 2;
        case BotPersonality::Aggressive: return 4;
        case BotPersonality::Defensive: return 1;
        case BotPersonality::Chaotic: return 3;
    }
    return 2;
}

}  // namespace

double botAccuracyFor(double skill, BotPersonality personality, NoteKind kind, RandomSource& random) {
    double accuracy = skill;
    switch (personality) {
        case BotPersonality::Steady: break;
        case BotPersonality::Aggressive: accuracy += kind == NoteKind::Attack ? 0.10 : -0.06; break;
        case BotPersonality::Defensive: accuracy += kind == NoteKind::Defense ? 0.12 : -0.05; break;
        case BotPersonality::Chaotic: accuracy += drawUniform(random) * 0.4 - 0.22; break;
    }
    return std::clamp(accuracy, 0.1, 1.0);
}

std::optional<NoteKind> botPressKind(NoteKind dueKind, int ownJunk, int ownHealth, BotPersonality personality) {
    if (dueKind != NoteKind::Attack && dueKind != NoteKind::Defense) return std::nullopt;
    // Low health alone does not defend, since without junk there is nothing to counter. An
    // Aggressive bot holding 2 junk attacks at health 80, as 2 is below its threshold of 4, but
    // defends at 55.
    const bool defend = ownJunk > 0 && (ownJunk >= botDefenseThreshold(personality) || ownHealth <= 55);
    return defend ? NoteKind::Defense : NoteKind::Attack;
}

bool botBurstRuleHolds(BotPersonality personality, int ownJunk, int ownHealth, int ownCombo, int opponentHealth,
                       RandomSource& random) {
    switch (personality) {
        case BotPersonality::Steady: return ownJunk >= 4 || opponentHealth <= 35;
        case BotPersonality::Aggressive: return opponentHealth <= 80 || ownCombo >= 12;
        case BotPersonality::Defensive: return ownJunk >= 2 || ownHealth <= 70;
        case BotPersonality::Chaotic:
            if (ownJunk >= 5 || opponentHealth <= 45) return true;
            // Drawn only when neither fixed condition held, and afresh on each call, so a full
            // meter gets a new chance every step.
            return drawUniform(random) < 0.16;
    }
    return false;
}

double Match::botAccuracy(NoteKind kind) { return botAccuracyFor(botSkill, botPersonality, kind, rng); }

void Match::stepBot() {
    PlayerState& bot = players[1];
    PlayerState& player = players[0];
    // Several notes can be due in one step; junk and health are read again for each, because an
    // earlier note's effects may have changed them.
    for (;;) {
        const std::optional<NoteKind> due = bot.nextDueNoteKind(clock);
        if (!due) break;
        const std::optional<NoteKind> pressKind = botPressKind(*due, heldJunk(bot), bot.health, botPersonality);
        // The lean follows the kind pressed, not the kind charted: a Defensive bot answering an
        // Attack note with Defense gets the Defense bonus. Dance notes have no press kind and use
        // their own.
        const double accuracy = botAccuracy(pressKind.value_or(*due));
        HitResult result = bot.autoJudgeNextDue(clock, accuracy, rng, pressKind);
        if (result.judgement == Judgement::Empty) break;
        if (isJudged(result.judgement)) {
            applyAttack(bot, player, result);
            applyCounter(bot, player, result);
        }
        updateBotMessage(result);
        pushHitEvent(1, result);
    }
    if (botWantsBurst()) burst(1);
}

void Match::stepAutoplay() {
    PlayerState& player = players[0];
    PlayerState& opponent = players[1];
    const bool battle = mode != MatchMode::Singleplayer;
    while (player.nextDueNoteKind(clock)) {
        std::optional<NoteKind> pressKind;
        // Autoplay defends at the first unit of junk, with no threshold or health test.
        if (battle) pressKind = heldJunk(player) > 0 ? NoteKind::Defense : NoteKind::Attack;
        HitResult result = player.autoJudgeNextDue(clock, 1.0, rng, pressKind);
        if (result.judgement == Judgement::Empty) break;
        if (isJudged(result.judgement)) {
            applyAttack(player, opponent, result);
            applyCounter(player, opponent, result);
        }
        updatePlayerMessage(result);
        pushHitEvent(0, result);
    }
}

// Both sides choose and are judged before either result takes effect, so neither choice in a pass
// sees the other's attack. The player's draws and effects come first.
void Match::stepAutoplayWithBot() {
    PlayerState& player = players[0];
    PlayerState& bot = players[1];
    for (;;) {
        const std::optional<NoteKind> playerDue = player.nextDueNoteKind(clock);
        const std::optional<NoteKind> botDue = bot.nextDueNoteKind(clock);
        if (!playerDue && !botDue) break;
        std::optional<NoteKind> playerKind;
        if (playerDue) playerKind = heldJunk(player) > 0 ? NoteKind::Defense : NoteKind::Attack;
        std::optional<NoteKind> botKind;
        if (botDue) botKind = botPressKind(*botDue, heldJunk(bot), bot.health, botPersonality);
        std::optional<HitResult> playerResult;
        std::optional<HitResult> botResult;
        if (playerDue) playerResult = player.autoJudgeNextDue(clock, 1.0, rng, playerKind);
        if (botDue) botResult = bot.autoJudgeNextDue(clock, botAccuracy(botKind.value_or(*botDue)), rng, botKind);
        if (playerResult && isJudged(playerResult->judgement)) {
            applyAttack(player, bot, *playerResult);
            applyCounter(player, bot, *playerResult);
        }
        if (botResult && isJudged(botResult->judgement)) {
            applyAttack(bot, player, *botResult);
            applyCounter(bot, player, *botResult);
        }
        if (playerResult) {
            updatePlayerMessage(*playerResult);
            pushHitEvent(0, *playerResult);
        }
        if (botResult) {
            updateBotMessage(*botResult);
            pushHitEvent(1, *botResult);
        }
    }
    if (botWantsBurst()) burst(1);
}

bool Match::botWantsBurst() {
    // These gates come before the rule so that Chaotic spends no draw while a burst is impossible.
    if (roundWinner != 0 || players[1].burstMeter < 100.0f || !battleJunkEnabled) return false;
    return botBurstRuleHolds(botPersonality, heldJunk(players[1]), players[1].health, players[1].combo,
                             players[0].health, rng);
}

}  // namespace kestrove

// The bot's per-personality rules: how its hit chance leans, when it defends
// instead of attacking, and when it fires its burst. The match's bot and
// autoplay steps (Match::stepBot, Match::stepAutoplayWithBot) live in bot.cpp.
#pragma once

#include <optional>

#include "core/options.h"
#include "engine/chart.h"
#include "engine/random_draws.h"

namespace kestrove {

// The bot's hit chance for a note of the kind: the skill leaned by the
// personality (Chaotic draws a fresh U each call), clamped to 0.1..1.
double botAccuracyFor(double skill, BotPersonality personality, NoteKind kind, RandomSource& random);

// Press kind for a due note: Defense when the bot holds junk and it reaches
// the threshold or its health is 55 or less, else Attack; none for Dance notes.
std::optional<NoteKind> botPressKind(NoteKind dueKind, int ownJunk, int ownHealth, BotPersonality personality);

// Whether a bot with a full meter fires now (Chaotic may draw a U); never for
// an unknown personality.
bool botBurstRuleHolds(BotPersonality personality, int ownJunk, int ownHealth, int ownCombo, int opponentHealth,
                       RandomSource& random);

}  // namespace kestrove

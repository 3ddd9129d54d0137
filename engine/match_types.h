// Match-wide enumerations and the figures a round end records. Kept apart
// from the match itself so stores and screens can name them cheaply.
#pragma once

#include <cstdint>

namespace kestrove {

// LAN and online matches run as LocalMultiplayer with the remote side fed by
// network input.
enum class MatchMode : int32_t { Singleplayer = 0, BotBattle = 1, LocalMultiplayer = 2 };

enum class RoundEndReason : int32_t {
    None = 0,
    ChartComplete = 1,
    TimeLimit = 2,
    PlayerHealthDepleted = 3,
    OpponentHealthDepleted = 4
};

// Filled at each round end and stored unchanged in the match summaries; the
// field names are that file's column names.
struct MatchSummaryStats {
    double duration = 0;
    int32_t reason = 0;  // RoundEndReason
    int32_t winner = 0;  // 1 player one, 2 player two
    int32_t roundNumber = 1;
    int32_t playerRoundsWon = 0;
    int32_t opponentRoundsWon = 0;
    bool setComplete = false;
    int32_t playerValue = 0;
    int32_t opponentValue = 0;
    int32_t playerPressure = 0;
    int32_t opponentPressure = 0;
    int32_t playerScore = 0;
    int32_t opponentScore = 0;
    int32_t playerMaxCombo = 0;
    int32_t opponentMaxCombo = 0;
};

}  // namespace kestrove

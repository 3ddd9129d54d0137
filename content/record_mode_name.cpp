/*
 * Turns a match mode into the fixed text that stored records carry, falling back for values
 * outside the cases.
 */
#include "content/record_mode_name.h"

namespace kestrove {

std::string recordModeName(MatchMode mode) {
    switch (mode) {
        case MatchMode::Singleplayer: return "Singleplayer";
        case MatchMode::BotBattle: return "Bot Battle";
        case MatchMode::LocalMultiplayer: return "Local Multiplayer";
    }
    return "Unknown";
}

}  // namespace kestrove

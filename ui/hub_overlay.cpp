/*
 * Maps a tab index to its display name, checking the range before the cast so that a negative
 * index cannot wrap.
 */
#include "ui/hub_overlay.h"

#include <array>

namespace kestrove {

std::string hubTabName(int32_t tab) {
    static constexpr std::array<const char*, 6> kNames = {"Players", "World Map", "Chat",
                                                          "Friends", "Achievements", "Leaderboard"};
    if (tab < 0 || tab >= static_cast<int32_t>(kNames.size())) return "Online";
    return kNames[static_cast<size_t>(tab)];
}

}  // namespace kestrove

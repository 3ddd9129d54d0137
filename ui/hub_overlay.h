// The online hub overlay. This build has only the names of its tabs, which
// rich presence shows while the overlay is open.
#pragma once

#include <cstdint>
#include <string>

namespace kestrove {

// "Players", "World Map", "Chat", "Friends", "Achievements", "Leaderboard";
// "Online" for any other value.
std::string hubTabName(int32_t tab);

}  // namespace kestrove

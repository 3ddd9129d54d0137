// The names of the online hub's tabs, as its tab row and rich presence show them.
#pragma once

#include <cstdint>
#include <string>

namespace kestrove {

// "Players", "World Map", "Chat", "Friends", "Achievements", "Leaderboard" for
// tabs 0 to 5; "Online" for any other value.
std::string hubTabName(int32_t tab);

}  // namespace kestrove

// Wall-clock text for stored records.
#pragma once

#include <ctime>
#include <string>

namespace kestrove {

// The current local time in whole seconds as "%Y-%m-%d %H:%M:%S".
std::string localTimestamp();

// The same form for a given moment (tests pin the clock with it).
std::string localTimestampAt(std::time_t moment);

}  // namespace kestrove

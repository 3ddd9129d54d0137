// Wall-clock text for stored records.
#pragma once

#include <string>

namespace kestrove {

// The current local time in whole seconds as "%Y-%m-%d %H:%M:%S".
std::string localTimestamp();

}  // namespace kestrove

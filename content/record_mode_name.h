// The text a stored record (score, profile, upload) gives a match mode.
#pragma once

#include <string>

#include "engine/match_types.h"

namespace kestrove {

// "Singleplayer", "Bot Battle", "Local Multiplayer"; "Unknown" for any other value.
std::string recordModeName(MatchMode mode);

}  // namespace kestrove

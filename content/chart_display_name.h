// The one-line title of a library chart, as uploads, lobbies and battle
// records show it.
#pragma once

#include <string>

#include "content/song_record.h"

namespace kestrove {

// "Artist - Title [Difficulty] 12": the artist part only when the artist is
// not empty, the bracket only when the difficulty is not empty, the meter only
// when it is above 0.
std::string chartDisplayName(const SongRecord& entry);

}  // namespace kestrove

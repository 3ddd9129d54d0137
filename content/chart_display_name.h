// The texts a player reads for a library chart: its title and artist as the
// song list shows them, and the one-line title uploads, lobbies and battle
// records show. The stored fields stay as the chart file gave them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "content/song_record.h"

namespace kestrove {

// The stored title, or, when it is empty or only blanks, the chart file's name
// without its extension; a blank title with no file name stays as it is.
std::string shownChartTitle(std::string_view title, const std::filesystem::path& source);
std::string shownChartTitle(const SongRecord& entry);

// The stored artist, or "Unknown artist" when it is empty or only blanks.
std::string shownChartArtist(const SongRecord& entry);

// "Artist - Title [Difficulty] 12" with the shown title: the artist part only
// when the artist is not blank, the bracket only when the difficulty is not
// empty, the meter only when it is above 0.
std::string chartDisplayName(const SongRecord& entry);

}  // namespace kestrove

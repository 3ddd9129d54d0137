// The texts of the song select screen, as pure functions of the rows shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/match_summary.h"
#include "content/song_record.h"

namespace kestrove {

// "150 BPM" when the range is under half a beat per minute, else "90-180 BPM".
std::string bpmText(const SongRecord& chart);
// "1 difficulty", else "{n} difficulties" (an empty list gives "0 difficulties").
std::string difficultyCountText(const std::vector<int32_t>& difficulties);
// "?" for no charts, the meter when all are equal, else "low-high".
std::string meterRangeText(const std::vector<SongRecord>& charts, const std::vector<int32_t>& difficulties);
// "Battle R2 Set P1 2 - 1 Bot  2026-12-20 18:00:00  value 12-7"; the opponent
// is "Bot" for a "Bot Battle" summary, else "P2".
std::string formatMatchSummaryLine(const MatchSummary& summary);

}  // namespace kestrove

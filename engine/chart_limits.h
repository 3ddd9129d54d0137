// What a chart from outside may hold, the same for every reader (StepMania,
// osu!mania, the snapshot and package formats, LAN peers): texts of at most
// 1,024 bytes and notes that end within 3 hours. A longer text would be copied
// into the library and every list that shows it; a later note end is a broken
// timing (a huge stop, a tempo near 0, a hold to the end of time) and would
// make a play that never ends. The longest real chart known here runs 58
// minutes.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "engine/chart.h"

namespace kestrove {

inline constexpr size_t kChartMaxFileBytes = size_t{32} << 20;  // checked before a chart file is read
inline constexpr size_t kChartMaxTextBytes = 1024;
inline constexpr double kChartMaxSeconds = 3 * 60 * 60;  // play-clock time of the last note end

inline constexpr const char* kChartFileTooLargeMessage = "Chart file is larger than 32 MiB.";
inline constexpr const char* kChartTextTooLongMessage =
    "Chart file has a title, artist, difficulty or file name longer than 1,024 bytes.";
inline constexpr const char* kChartTooLongMessage = "Chart file has notes that end later than 3 hours into the song.";

// True when none of the texts is longer than kChartMaxTextBytes.
bool chartTextsFit(std::initializer_list<std::string_view> texts);

// Null when the chart's texts (title, artist, step type, difficulty, format)
// and the file names it was given as text fit and its last note ends by
// kChartMaxSeconds; else the sentence that refuses it.
const char* chartRefusal(const Chart& chart, std::initializer_list<std::string_view> fileNames);

}  // namespace kestrove

// osu!mania beatmaps (".osu"): one four-key mania map becomes one Chart. The
// reader keeps no state and writes nothing; it fails with an empty list and
// one fixed sentence.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chart.h"

namespace kestrove {

// One uninherited timing point: where it starts and how long a beat lasts.
struct OsuTimingPoint {
    double timeMs = 0;
    double beatLengthMs = 0;  // above 0
};

// Timing points sorted by time with the beat at each point, so a beat lookup
// is a binary search instead of a walk over every point.
struct OsuBeatTable {
    std::vector<OsuTimingPoint> points;
    std::vector<double> beatAtPoint;  // beat of points[i]; beat 0 is the first point
};

// Reads one ".osu" file into at most one chart (format "osu!mania", four
// lanes, notes in chart order). On failure: empty, and `error` (when given)
// receives "No .osu file found.", "osu!mania file is empty or could not be
// read.", "Only 4K osu!mania maps are supported right now.", "No playable
// osu!mania notes found." or, past the limits every reader shares
// (engine/chart_limits.h; the file size is checked before reading), their
// sentence. Music and background names resolve
// inside the file's own folder only; a name that would leave it gives an
// empty path.
std::vector<Chart> loadOsuChart(const std::filesystem::path& path, std::string* error = nullptr);

// The name inside a "[Name]" header line (at least 3 bytes); empty otherwise.
std::string osuSectionName(std::string_view line);

// Sorts the points by time (stably) and sums the beats up to each point.
OsuBeatTable makeOsuBeatTable(std::vector<OsuTimingPoint> points);

// The beat at a time in milliseconds: 120 BPM from time 0 without points, a
// negative beat before the first point, else the beats of the points passed
// plus the part of the current one.
double osuBeatAt(const OsuBeatTable& table, double timeMs);

// floor(x * columns / 512) clamped to 0..columns-1.
int32_t osuColumn(int32_t x, int32_t columns);

// The file an event line names: the text between its first two double quotes
// when not empty, else the third field of a "0,..." background line, else empty.
std::string osuBackgroundFromEvent(std::string_view line);

}  // namespace kestrove

// The chart id: a hash of a chart's identity and notes, so the same chart
// imported from any folder, or received from another machine, is one row.
#pragma once

#include <string>

#include "engine/chart.h"

namespace kestrove {

// fnv1aHex of "title|artist|difficulty|meter|" followed by
// "id:lane:kind:beat:time:endBeat:endTime|" for every note in chart order,
// doubles as "%g". Paths, format, preview, tempo and chartIndex do not count.
std::string chartFingerprint(const Chart& chart);

}  // namespace kestrove

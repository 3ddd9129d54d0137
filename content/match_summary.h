// One finished battle round in the local history.
#pragma once

#include <string>

#include "engine/match_types.h"

namespace kestrove {

struct MatchSummary {
    std::string id;
    std::string chartId;  // the chart title when the caller gave no id
    std::string chartTitle;
    std::string mode;
    std::string timestamp;
    MatchSummaryStats stats;
};

}  // namespace kestrove

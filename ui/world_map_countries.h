// The built-in centre of each country the backend may name, for players who
// sent no coordinates of their own.
#pragma once

#include <string>
#include <unordered_map>

#include "online/online_list_rows.h"

namespace kestrove {

// Upper-case ISO 3166-1 alpha-2 code (the United Kingdom is "GB") to the
// country's centre. Built once on first use, safe from any thread.
const std::unordered_map<std::string, GeoPoint>& countryCenters();

}  // namespace kestrove

// Number reading shared by the chart readers: a number at the start of a
// field, finite only, so no NaN or infinity from a chart file ever reaches a
// note time, a beat or a tempo.
#pragma once

#include <string_view>

namespace kestrove {

// The number at the start of the text after leading white space (sign,
// decimal or exponent form; trailing bytes ignored). Nothing readable, out of
// range, or an infinity or NaN spelled out: the fallback.
double parseChartDoubleOr(std::string_view text, double fallback);

}  // namespace kestrove

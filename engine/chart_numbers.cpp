/*
 * Skips leading white space by hand, lets parseFiniteDoublePrefix read the rest, and turns its
 * empty result, as for blank text, into the fallback.
 */
#include "engine/chart_numbers.h"

#include "core/number_text.h"

namespace kestrove {

double parseChartDoubleOr(std::string_view text, double fallback) {
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n' ||
                                   text[start] == '\v' || text[start] == '\f' || text[start] == '\r')) {
        ++start;
    }
    const auto value = parseFiniteDoublePrefix(text.substr(start));
    return value ? *value : fallback;
}

}  // namespace kestrove

/*
 * Reads numbers, delimited fields and hex digits out of chart text without throwing on bad input.
 * The list-making splitter sizes its result first and then lets the span-filling one do the work.
 */
#include "engine/chart_text.h"

#include <algorithm>

#include "core/number_text.h"
#include "core/text.h"

namespace kestrove {

double parseChartDoubleOr(std::string_view text, double fallback) {
    const auto value = parseFiniteDoublePrefix(trimView(text));
    return value ? *value : fallback;
}

std::vector<std::string_view> splitChartFields(std::string_view text, char delimiter) {
    if (text.empty()) return {};
    const size_t delimiters = static_cast<size_t>(std::count(text.begin(), text.end(), delimiter));
    // The count must match what the filler stores, or empty extra fields would appear: "a,,b," has
    // three delimiters, and the one at the end takes one off, leaving "a", "" and "b".
    std::vector<std::string_view> fields(delimiters + 1 - (text.back() == delimiter ? 1 : 0));
    splitChartFieldsInto(text, delimiter, fields);
    return fields;
}

size_t splitChartFieldsInto(std::string_view text, char delimiter, std::span<std::string_view> fields) {
    size_t count = 0;
    size_t start = 0;
    while (start < text.size() && count < fields.size()) {
        const size_t end = text.find(delimiter, start);
        if (end == std::string_view::npos) {
            fields[count++] = text.substr(start);
            break;
        }
        fields[count++] = text.substr(start, end - start);
        start = end + 1;
    }
    return count;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace kestrove

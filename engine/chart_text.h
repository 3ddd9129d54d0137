// Text reading shared by the chart readers and formats. Numbers are finite
// only, so no NaN or infinity from a chart file ever reaches a note time, a
// beat or a tempo.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace kestrove {

// The number at the start of the text after leading white space (sign,
// decimal or exponent form; trailing bytes ignored). Nothing readable, out of
// range, or an infinity or NaN spelled out: the fallback.
double parseChartDoubleOr(std::string_view text, double fallback);

// The fields between delimiters, as views into the text: an empty field
// between two delimiters counts, a delimiter at the very end adds no empty
// last field, and the empty text gives none.
std::vector<std::string_view> splitChartFields(std::string_view text, char delimiter);

// The first fields.size() of those fields, stored into `fields` without
// making a list: a reader that needs only the first few of a line's fields
// splits no further. Returns how many were stored.
size_t splitChartFieldsInto(std::string_view text, char delimiter, std::span<std::string_view> fields);

// The value of one hexadecimal digit (0-9, a-f, A-F); -1 for any other byte.
int hexDigitValue(char c);

}  // namespace kestrove

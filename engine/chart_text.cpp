#include "engine/chart_text.h"

#include "core/number_text.h"
#include "core/text.h"

namespace kestrove {

double parseChartDoubleOr(std::string_view text, double fallback) {
    const auto value = parseFiniteDoublePrefix(trimView(text));
    return value ? *value : fallback;
}

std::vector<std::string_view> splitChartFields(std::string_view text, char delimiter) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(delimiter, start);
        if (end == std::string_view::npos) {
            fields.push_back(text.substr(start));
            break;
        }
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace kestrove

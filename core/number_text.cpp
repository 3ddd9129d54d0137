#include "core/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include "core/text.h"

namespace kestrove {

std::string formatDoubleG6(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

std::string formatDoubleExact(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string formatDoubleFixed(double value, int decimals) {
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return formatDoubleExact(value);
    return std::string(buffer, result.ptr);
}

std::string formatInt(int64_t value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::optional<double> parseFiniteDoublePrefix(std::string_view text, size_t* consumed) {
    double value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // from_chars refuses a leading '+', which the formats we read may carry.
    const char* start = begin;
    if (start != end && *start == '+') {
        ++start;
        if (start != end && (*start == '-' || *start == '+')) return std::nullopt;
    }
    const auto result = std::from_chars(start, end, value, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    if (consumed) *consumed = static_cast<size_t>(result.ptr - begin);
    return value;
}

std::optional<double> parseFiniteDouble(std::string_view text) {
    const std::string trimmed = trim(text);
    size_t used = 0;
    const auto value = parseFiniteDoublePrefix(trimmed, &used);
    if (!value || used != trimmed.size()) return std::nullopt;
    return value;
}

std::optional<int64_t> parseInt64Prefix(std::string_view text, size_t* consumed) {
    int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc()) return std::nullopt;
    if (consumed) *consumed = static_cast<size_t>(result.ptr - text.data());
    return value;
}

std::optional<int64_t> parseInt64(std::string_view text) {
    const std::string trimmed = trim(text);
    size_t used = 0;
    const auto value = parseInt64Prefix(trimmed, &used);
    if (!value || used != trimmed.size()) return std::nullopt;
    return value;
}

std::optional<int32_t> parseInt32(std::string_view text) {
    const auto value = parseInt64(text);
    if (!value || *value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(*value);
}

}  // namespace kestrove

/*
 * Converts numbers to text and back with to_chars and from_chars, so the user's locale never
 * changes the decimal point. The parsers return nullopt on failure; the stricter and narrower ones
 * build on a general reader.
 */
#include "core/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include "core/text.h"

namespace kestrove {

// Six significant digits, as printf's %g: 1234567 becomes "1.23457e+06".
std::string formatDoubleG6(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

// Writes the shortest text that reads back as the same double.
std::string formatDoubleExact(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string formatDoubleFixed(double value, int decimals) {
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // The largest doubles have 309 digits before the point, so a large decimals count can overflow
    // the buffer; the exact form is returned then.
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
        // Without this, "+-5" would read as -5.
        if (start != end && (*start == '-' || *start == '+')) return std::nullopt;
    }
    const auto result = std::from_chars(start, end, value, std::chars_format::general);
    // from_chars accepts "inf" and "nan", so finiteness is tested separately.
    if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    // Counted from the start of the text, so a skipped '+' is included: "+1.5x" gives 4.
    if (consumed) *consumed = static_cast<size_t>(result.ptr - begin);
    return value;
}

std::optional<double> parseFiniteDouble(std::string_view text) {
    const std::string trimmed = trim(text);
    size_t used = 0;
    const auto value = parseFiniteDoublePrefix(trimmed, &used);
    // The whole trimmed text must be used: " 2.5 " passes, "2.5px" stops at 3 of 5 and fails.
    if (!value || used != trimmed.size()) return std::nullopt;
    return value;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::optional<int64_t> readInteger(std::string_view text, const IntegerGrammar& grammar, size_t* consumed) {
    size_t at = 0;
    if (grammar.leadingBlanks) {
        while (at < text.size() && isBlank(text[at])) ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || (grammar.plusSign && text[at] == '+'))) {
        negative = text[at] == '-';
        ++at;
    }
    // An unsigned read after the sign, so a second sign is refused.
    uint64_t magnitude = 0;
    const char* begin = text.data() + at;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(begin, end, magnitude);
    // Fails when no digit follows the sign or the digits exceed 64 bits.
    if (result.ec != std::errc() || result.ptr == begin) return std::nullopt;
    // The negative range reaches one further: 9223372036854775808 is accepted only with a minus.
    const uint64_t limit = negative ? uint64_t{1} << 63 : uint64_t{std::numeric_limits<int64_t>::max()};
    if (magnitude > limit) return std::nullopt;
    const size_t used = static_cast<size_t>(result.ptr - text.data());
    // Blanks after the number are allowed here but not counted in consumed.
    if (!grammar.trailingText) {
        for (size_t i = used; i < text.size(); ++i) {
            if (!isBlank(text[i])) return std::nullopt;
        }
    }
    if (consumed) *consumed = used;
    if (!negative) return static_cast<int64_t>(magnitude);
    // Negating 2^63 as an int64_t would overflow, so the minimum is returned directly.
    return magnitude == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
}

std::optional<int32_t> readInteger32(std::string_view text, const IntegerGrammar& grammar) {
    const auto value = readInteger(text, grammar);
    // Checked before the cast, so an oversized value fails instead of wrapping.
    if (!value || *value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(*value);
}

int64_t parseInt64Or(std::string_view text, int64_t fallback, const IntegerGrammar& grammar) {
    return readInteger(text, grammar).value_or(fallback);
}

}  // namespace kestrove

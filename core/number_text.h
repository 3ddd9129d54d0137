// Locale-independent number text for files and protocols. Readers of outside
// text accept finite values only, so no NaN or infinity enters the game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrove {

// Like C's "%g" with 6 significant digits: 120, 174.5, 0.25, 1.5e+06, 1e-05.
std::string formatDoubleG6(double value);

// Shortest text that reads back to the same double (for values that must
// survive a save and a load exactly, such as replay input times).
std::string formatDoubleExact(double value);

// "%.*f": fixed notation with the given number of decimals.
std::string formatDoubleFixed(double value, int decimals);

std::string formatInt(int64_t value);

// The longest number at the start of the text (after optional leading '+'
// is refused like from_chars does); `consumed` receives how many bytes it used.
// Empty when there is none or it is not finite.
std::optional<double> parseFiniteDoublePrefix(std::string_view text, size_t* consumed = nullptr);

// The whole text (surrounding blanks allowed) as a finite double; empty otherwise.
std::optional<double> parseFiniteDouble(std::string_view text);

// The whole text (surrounding blanks allowed) as an integer in range; empty otherwise.
std::optional<int64_t> parseInt64(std::string_view text);
std::optional<int32_t> parseInt32(std::string_view text);

// Integer at the start of the text (optional '-', digits); `consumed` as above.
std::optional<int64_t> parseInt64Prefix(std::string_view text, size_t* consumed = nullptr);

}  // namespace kestrove

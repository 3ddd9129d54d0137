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

// How lenient an integer reader is. Every grammar takes decimal digits after an
// optional '-' and refuses a value outside the reader's range; each field
// allows one thing more.
struct IntegerGrammar {
    bool leadingBlanks = false;  // space, tab, LF, VT, FF or CR before the sign
    bool plusSign = false;       // a '+' where the '-' may stand
    bool trailingText = false;   // any bytes after the digits (else only blanks)
};

// Digits from the start, the rest ignored: "12abc" is 12; " 5" and "+5" are not numbers.
inline constexpr IntegerGrammar kLeadingIntegerGrammar{false, false, true};
// Blanks first, then as kLeadingIntegerGrammar: " 12abc" is 12; "+5" is not a number.
inline constexpr IntegerGrammar kTrimmedIntegerGrammar{true, false, true};
// The whole text, blanks around it allowed: " 12 " is 12; "12abc" and "+5" are not numbers.
inline constexpr IntegerGrammar kWholeIntegerGrammar{true, false, false};
// As a stream extraction reads: blanks, either sign, digits, the rest ignored.
inline constexpr IntegerGrammar kStreamIntegerGrammar{true, true, true};

// The integer the grammar reads, in the 64-bit range; empty otherwise.
// `consumed` receives the bytes up to the end of the digits.
std::optional<int64_t> readInteger(std::string_view text, const IntegerGrammar& grammar, size_t* consumed = nullptr);

// readInteger with kLeadingIntegerGrammar, for callers that read a run of
// digits and need its length.
inline std::optional<int64_t> parseInt64Prefix(std::string_view text, size_t* consumed = nullptr) {
    return readInteger(text, kLeadingIntegerGrammar, consumed);
}

// The same limited to the 32-bit range.
std::optional<int32_t> readInteger32(std::string_view text, const IntegerGrammar& grammar);

// readInteger, or the fallback when it gives nothing.
int64_t parseInt64Or(std::string_view text, int64_t fallback, const IntegerGrammar& grammar = kLeadingIntegerGrammar);

}  // namespace kestrove

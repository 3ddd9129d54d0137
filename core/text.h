// Small byte-string helpers shared by every folder. ASCII rules only: bytes of
// 0x80 and above are never white space and never change case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/number_text.h"

namespace kestrove {

// Drops leading and trailing space, tab, LF, VT, FF and CR.
std::string trim(std::string_view text);
// The same without copying: a view into the given text.
std::string_view trimView(std::string_view text);

// 'A'..'Z' become lower case; every other byte stays.
std::string toLower(std::string_view text);

// Decimal int32 as the grammar reads it (number_text.h). By default from the
// start of the text: optional '-', then digits; the rest is ignored. No digit,
// a leading blank or '+', or overflow: fallback.
int32_t parseIntOr(std::string_view text, int32_t fallback, const IntegerGrammar& grammar = kLeadingIntegerGrammar);

// Double from the start of the text (leading white space, sign, exponent,
// "inf"/"nan" forms accepted, trailing bytes ignored). Nothing readable or out
// of range: fallback. Callers that take numbers from outside files use
// parseFiniteDouble (number_text.h) instead, which also refuses inf and nan.
double parseDoubleOr(std::string_view text, double fallback);

// How lenient a yes/no reader is.
struct BoolGrammar {
    bool trimBlanks = false;  // blanks around the word are dropped
    bool anyCase = true;      // else only all lower or all upper case ("TRUE", not "True")
    bool onOffYesNo = true;   // "on"/"yes" and "off"/"no" besides "1"/"true" and "0"/"false"
};

// Any case, no trimming, all eight words.
inline constexpr BoolGrammar kBoolWordGrammar{false, true, true};
// settings.ini: trimmed, "1", "true", "TRUE", "0", "false", "FALSE" only.
inline constexpr BoolGrammar kIniBoolGrammar{true, false, false};

// "1", "true", "on", "yes" -> true; "0", "false", "off", "no" -> false, within
// what the grammar allows (by default any case, no trimming); anything else -> empty.
std::optional<bool> parseBoolWord(std::string_view text, const BoolGrammar& grammar = kBoolWordGrammar);

// Splits at every tab. An empty text gives no fields; a tab at the very end
// does not add a final empty field.
std::vector<std::string> splitTabFields(std::string_view text);

// Splits at every '|'. Empty fields stay, so an empty text gives one empty
// field and a trailing '|' gives a last empty field.
std::vector<std::string> splitPipeFields(std::string_view text);

// A name safe as a file or folder name: lower-cased letters and digits, '-' and
// '_' kept, '.' written as '_', all else dropped; when nothing is left, the
// 64-bit FNV-1a of the text as 16 hex digits.
std::string fileNameKey(std::string_view text);

// The part after the last '/' (the whole text when there is none).
std::string lastPathSegment(std::string_view text);

// The file name's extension with its dot, lower-cased; empty when none.
std::string pathExtensionLower(const std::filesystem::path& path);

// The text when it holds at most maxBytes; otherwise its longest prefix that
// ends on a UTF-8 character boundary within maxBytes - 3 bytes, followed by
// "..." (within maxBytes, and without the dots when maxBytes is 3 or less).
// Texts from outside are capped with it where they enter.
std::string clipText(std::string_view text, size_t maxBytes);

// True when the text starts with the prefix.
inline bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace kestrove

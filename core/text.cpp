/*
 * Cuts, folds and reads short byte strings, keeping no state between calls. Functions that return
 * std::string hand out copies, while trimView returns a window into the caller's bytes and is
 * valid only as long as they are. The number and yes/no readers answer unusable input with the
 * caller's fallback or an empty optional; the yes/no reader builds on trimView and toLower.
 */
#include "core/text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/hash.h"

namespace kestrove {

namespace {

bool isBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

// For a text of blanks only, the first loop moves begin up to end, so the second has nothing to do
// and the view is empty.
std::string_view trimView(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && isBlank(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

std::string trim(std::string_view text) { return std::string(trimView(text)); }

std::string toLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The fixed ASCII range, unlike std::tolower, does not depend on the locale and leaves
        // UTF-8 bytes whole.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

int32_t parseIntOr(std::string_view text, int32_t fallback, const IntegerGrammar& grammar) {
    return readInteger32(text, grammar).value_or(fallback);
}

double parseDoubleOr(std::string_view text, double fallback) {
    // strtod needs a terminated buffer; it honours the C locale, which the game
    // never changes.
    std::string buffer(text);
    const char* begin = buffer.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an older ERANGE
    // would be taken for this call's.
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (end == begin) return fallback;
    // Underflow can raise ERANGE too, but its value is tiny rather than infinite and is kept. A
    // written "inf" is no range error and passes through.
    if (errno == ERANGE && std::isinf(value)) return fallback;
    return value;
}

std::optional<bool> parseBoolWord(std::string_view text, const BoolGrammar& grammar) {
    if (grammar.trimBlanks) text = trimView(text);
    std::string word = toLower(text);
    // "True" is no word for a grammar that takes one case only; "TRUE" is.
    if (!grammar.anyCase && word != text && text.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string_view::npos) {
        return std::nullopt;
    }
    if (word == "1" || word == "true") return true;
    if (word == "0" || word == "false") return false;
    if (!grammar.onOffYesNo) return std::nullopt;
    if (word == "on" || word == "yes") return true;
    if (word == "off" || word == "no") return false;
    return std::nullopt;
}

std::vector<std::string> splitTabFields(std::string_view text) {
    std::vector<std::string> fields;
    size_t start = 0;
    // A tab as the last byte puts start at the size and ends the loop: "a\t\tb" gives "a", "" and
    // "b", but "a\t" gives only "a".
    while (start < text.size()) {
        const size_t tab = text.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.emplace_back(text.substr(start));
            break;
        }
        fields.emplace_back(text.substr(start, tab - start));
        start = tab + 1;
    }
    return fields;
}

std::vector<std::string> splitPipeFields(std::string_view text) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t bar = text.find('|', start);
        if (bar == std::string_view::npos) {
            fields.emplace_back(text.substr(start));
            return fields;
        }
        fields.emplace_back(text.substr(start, bar - start));
        start = bar + 1;
    }
}

// Different texts can share a key: "A.b" and "a_b" both become "a_b".
std::string fileNameKey(std::string_view text) {
    std::string key;
    key.reserve(text.size());
    for (char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            key.push_back(c);
        } else if (c >= 'A' && c <= 'Z') {
            key.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if (c == '.') {
            key.push_back('_');
        }
    }
    if (!key.empty()) return key;
    return fnv1aHex16(text);
}

std::string clipText(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    const bool dots = maxBytes > 3;
    // Room for the dots is set aside before the cut. Six two-byte characters clipped to 10 bytes:
    // room is 7, byte 7 is a continuation byte, so cut steps back to 6 and the result has 9 bytes.
    const size_t room = dots ? maxBytes - 3 : maxBytes;
    size_t cut = room;
    // A character is at most four bytes, so three continuation bytes are the
    // most to step back over; beyond that the text is no UTF-8 and is cut where it is.
    for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back) --cut;
    if (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut = room;
    std::string clipped(text.substr(0, cut));
    if (dots) clipped += "...";
    return clipped;
}

std::string lastPathSegment(std::string_view text) {
    const size_t slash = text.rfind('/');
    if (slash == std::string_view::npos) return std::string(text);
    return std::string(text.substr(slash + 1));
}

std::string pathExtensionLower(const std::filesystem::path& path) {
    return toLower(path.filename().extension().string());
}

}  // namespace kestrove

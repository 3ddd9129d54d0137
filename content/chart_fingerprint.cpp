#include "content/chart_fingerprint.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/hash.h"

namespace kestrove {

namespace {

// Room for one note's text: three 11-character integers, four "%g" doubles
// of at most 13 characters and seven separators.
constexpr size_t kNoteTextRoom = 128;

char* writeInt(char* out, int64_t value) { return std::to_chars(out, out + 24, value).ptr; }

char* writeDigits(char* out, uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + count;
}

// The same text as "%g" with 6 significant digits (formatDoubleG6), without
// the general formatter for the values charts are made of: 0 and magnitudes
// from 1 to below 10^6 whose seventh digit is not close to a rounding tie.
// Everything else goes to the general formatter.
char* writeDoubleG6(char* out, double value) {
    if (value == 0) {
        if (std::signbit(value)) *out++ = '-';
        *out++ = '0';
        return out;
    }
    const double magnitude = std::fabs(value);
    if (magnitude >= 1 && magnitude < 1e6) {
        static constexpr double kPowers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
        int exponent = 0;  // magnitude lies in [10^exponent, 10^(exponent+1))
        while (magnitude >= kPowers[exponent + 1]) ++exponent;
        // Exact scale factors; the product is off by at most one unit in its
        // last place (below 2e-10 here), so a fraction clear of one half by
        // far more than that rounds as the exact value does.
        const double scaled = magnitude * kPowers[5 - exponent];
        const double whole = std::floor(scaled);
        const double fraction = scaled - whole;
        if (std::fabs(fraction - 0.5) > 1e-6) {
            const auto digits = static_cast<uint32_t>(whole) + (fraction > 0.5 ? 1u : 0u);
            if (digits < 1000000) {
                if (value < 0) *out++ = '-';
                const int integerDigits = exponent + 1;
                uint32_t divisor = 1;
                for (int i = integerDigits; i < 6; ++i) divisor *= 10;
                out = writeDigits(out, digits / divisor, integerDigits);
                uint32_t fractionDigits = digits % divisor;
                int fractionCount = 6 - integerDigits;
                while (fractionCount > 0 && fractionDigits % 10 == 0) {
                    fractionDigits /= 10;
                    --fractionCount;
                }
                if (fractionCount > 0) {
                    *out++ = '.';
                    out = writeDigits(out, fractionDigits, fractionCount);
                }
                return out;
            }
        }
    }
    return std::to_chars(out, out + 32, value, std::chars_format::general, 6).ptr;
}

}  // namespace

std::string chartFingerprint(const Chart& chart) {
    // FNV-1a runs byte by byte, so hashing the text piece by piece gives the
    // hash of the whole text without ever building it.
    char buffer[kNoteTextRoom];
    uint64_t hash = kFnv64OffsetBasis;
    auto feed = [&hash, &buffer](const char* end) {
        hash = fnv1a64(std::string_view(buffer, static_cast<size_t>(end - buffer)), hash);
    };
    hash = fnv1a64(chart.title, hash);
    hash = fnv1a64("|", hash);
    hash = fnv1a64(chart.artist, hash);
    hash = fnv1a64("|", hash);
    hash = fnv1a64(chart.difficulty, hash);
    hash = fnv1a64("|", hash);
    char* at = writeInt(buffer, chart.meter);
    *at++ = '|';
    feed(at);
    for (const Note& note : chart.notes) {
        at = writeInt(buffer, note.id);
        *at++ = ':';
        at = writeInt(at, static_cast<int32_t>(note.lane));
        *at++ = ':';
        at = writeInt(at, static_cast<int32_t>(note.kind));
        *at++ = ':';
        at = writeDoubleG6(at, note.beat);
        *at++ = ':';
        at = writeDoubleG6(at, note.time);
        *at++ = ':';
        at = writeDoubleG6(at, note.endBeat);
        *at++ = ':';
        at = writeDoubleG6(at, note.endTime);
        *at++ = '|';
        feed(at);
    }
    return hexUnpadded(hash);
}

}  // namespace kestrove

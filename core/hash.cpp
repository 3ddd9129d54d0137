/*
 * Hashes byte strings with FNV-1a and MD5 and writes the results as lowercase hex. fnv1aHex and
 * fnv1aHex16 format the same 64-bit hash and differ only in zero padding, so their texts aren't
 * interchangeable as keys. md5Hex runs md5Block over the full 64-byte blocks and then over a
 * padded tail, with its state in a local array.
 */
#include "core/hash.h"

#include <array>
#include <cstring>

namespace kestrove {

// Passing an earlier result as `hash` continues it, so two pieces hash like their concatenation;
// empty input returns `hash` unchanged. Bytes are taken as unsigned, since a negative char would
// flip the upper bits too.
uint64_t fnv1a64(std::string_view bytes, uint64_t hash) {
    for (unsigned char b : bytes) {
        hash ^= b;
        hash *= kFnv64Prime;
    }
    return hash;
}

uint32_t fnv1a32(std::string_view bytes, uint32_t hash) {
    for (unsigned char b : bytes) {
        hash ^= b;
        hash *= kFnv32Prime;
    }
    return hash;
}

std::string fnv1aHex(std::string_view text) { return hexUnpadded(fnv1a64(text)); }

// Fills the buffer from the right and returns the part used: 0x1af gives "1af". The do-while runs
// at least once, so 0 gives "0" and not an empty string.
std::string hexUnpadded(uint64_t h) {
    static const char digits[] = "0123456789abcdef";
    char buffer[17];
    int n = 16;
    buffer[16] = '\0';
    do {
        buffer[--n] = digits[h & 0xF];
        h >>= 4;
    } while (h != 0);
    return std::string(buffer + n);
}

// Always 16 digits: 0x1af gives "00000000000001af".
std::string hex16(uint64_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i) {
        out[static_cast<size_t>(i)] = digits[value & 0xF];
        value >>= 4;
    }
    return out;
}

std::string fnv1aHex16(std::string_view text) { return hex16(fnv1a64(text)); }

namespace {

constexpr std::array<uint32_t, 64> kMd5Sines = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr std::array<uint32_t, 64> kMd5Shifts = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
    14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// Needs c from 1 to 31, as a shift by 32 is undefined; the table's values run from 4 to 23.
uint32_t rotateLeft(uint32_t x, uint32_t c) { return (x << c) | (x >> (32 - c)); }

void md5Block(std::array<uint32_t, 4>& state, const unsigned char* block) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i) {
        // Builds each word low byte first by shifting, so the digest doesn't depend on the
        // machine's byte order.
        m[i] = static_cast<uint32_t>(block[i * 4]) | (static_cast<uint32_t>(block[i * 4 + 1]) << 8) |
               (static_cast<uint32_t>(block[i * 4 + 2]) << 16) |
               (static_cast<uint32_t>(block[i * 4 + 3]) << 24);
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (uint32_t i = 0; i < 64; ++i) {
        uint32_t f;
        uint32_t g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // Each group of 16 steps uses every message word once, in its own order; here i = 16,
            // 17, 18 pick words 1, 6, 11.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The order matters: d is saved before it is overwritten, c takes the old b, and the sum
        // still uses the old a.
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + rotateLeft(a + f + kMd5Sines[i] + m[g], kMd5Shifts[i]);
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

std::string md5Hex(std::string_view bytes) {
    std::array<uint32_t, 4> state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t length = bytes.size();
    size_t offset = 0;
    for (; offset + 64 <= length; offset += 64) md5Block(state, data + offset);

    unsigned char tail[128] = {};
    const size_t rest = length - offset;
    // Skipped for an empty rest, where the view's data pointer may be null.
    if (rest > 0) std::memcpy(tail, data + offset, rest);
    tail[rest] = 0x80;
    // The 0x80 byte and 8 length bytes must fit behind the rest: 55 bytes still fill one block, 56
    // need two. The zeroed array supplies the padding between.
    const size_t tailSize = rest + 1 + 8 <= 64 ? 64 : 128;
    const uint64_t bitLength = static_cast<uint64_t>(length) * 8;
    for (int i = 0; i < 8; ++i) {
        // The length is in bits, low byte first: a 3-byte input stores 24 at tail[56].
        tail[tailSize - 8 + static_cast<size_t>(i)] = static_cast<unsigned char>(bitLength >> (8 * i));
    }
    md5Block(state, tail);
    if (tailSize == 128) md5Block(state, tail + 64);

    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (uint32_t word : state) {
        for (int i = 0; i < 4; ++i) {
            // Low byte first again, so a word 0x67452301 prints as "01234567".
            const unsigned char byte = static_cast<unsigned char>(word >> (8 * i));
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 0xF]);
        }
    }
    return out;
}

}  // namespace kestrove

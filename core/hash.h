// The shared hashes: FNV-1a (32 and 64 bit) and MD5.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrove {

inline constexpr uint64_t kFnv64OffsetBasis = 0xcbf29ce484222325ULL;
inline constexpr uint64_t kFnv64Prime = 0x100000001b3ULL;
inline constexpr uint32_t kFnv32OffsetBasis = 0x811c9dc5U;
inline constexpr uint32_t kFnv32Prime = 0x01000193U;

// FNV-1a 64 over the bytes, continuing from `hash` so callers can feed pieces.
uint64_t fnv1a64(std::string_view bytes, uint64_t hash = kFnv64OffsetBasis);

// FNV-1a 32 over the bytes.
uint32_t fnv1a32(std::string_view bytes, uint32_t hash = kFnv32OffsetBasis);

// FNV-1a 64 in lower-case hex without leading zeros (1 to 16 digits): the id
// of charts, packages, replays and summaries.
std::string fnv1aHex(std::string_view text);

// A 64-bit value in lower-case hex without leading zeros (1 to 16 digits),
// as fnv1aHex writes it: for hashes fed piece by piece.
std::string hexUnpadded(uint64_t value);

// FNV-1a 64 in exactly 16 lower-case hex digits.
std::string fnv1aHex16(std::string_view text);

// A 64-bit value as exactly 16 lower-case hex digits.
std::string hex16(uint64_t value);

// MD5 (RFC 1321) of the bytes as 32 lower-case hex digits.
std::string md5Hex(std::string_view bytes);

}  // namespace kestrove

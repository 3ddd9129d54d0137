// What the text cache did since the window opened, for tests and benchmarks
// that check its room is reclaimed rather than text dropped. Game code never
// needs these.
#pragma once

#include <cstdint>

namespace rl {

struct TextCacheCounters {
    int pages = 0;                      // atlas pages in use now (never more than the cap)
    std::uint64_t evictedLines = 0;     // cached lines forgotten because no recent frame drew them
    std::uint64_t rebuilds = 0;         // atlas started afresh when a frame began
    std::uint64_t flushedRebuilds = 0;  // ... or inside a frame, after drawing what it had queued
};
TextCacheCounters textCacheCounters();

}  // namespace rl

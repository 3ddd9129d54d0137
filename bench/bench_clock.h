// Clocks the benchmarks read (the drawing thread's CPU time and wall time)
// and the spread of the frame times they print.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <vector>

namespace kestrove::bench {

inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Mean, 99th percentile and worst of a run of frame times.
struct FrameSpread {
    size_t frames = 0;
    double meanMs = 0;
    double p99Ms = 0;
    double worstMs = 0;
};

inline FrameSpread frameSpread(std::vector<double> frameMs) {
    FrameSpread spread;
    if (frameMs.empty()) return spread;
    std::sort(frameMs.begin(), frameMs.end());
    const double n = static_cast<double>(frameMs.size());
    double total = 0;
    for (double ms : frameMs) total += ms;
    spread.frames = frameMs.size();
    spread.meanMs = total / n;
    spread.p99Ms = frameMs[std::min(frameMs.size() - 1, static_cast<size_t>(0.99 * n))];
    spread.worstMs = frameMs.back();
    return spread;
}

}  // namespace kestrove::bench

/*
 * Turns raw generator outputs into uniform, normal and lane values, advancing the caller's
 * generator, so the order of calls shapes later draws.
 */
#include "engine/random_draws.h"

#include <cmath>
#include <cstdint>

namespace kestrove {

double drawUniform(RandomSource& random) {
    const uint64_t d1 = static_cast<uint32_t>(random());
    const uint64_t d2 = static_cast<uint32_t>(random());
    // 32 high bits and 21 low bits fill 53, so the conversion is exact.
    return static_cast<double>((d2 << 21) + (d1 >> 11)) * 0x1p-53;
}

double drawNormal(RandomSource& random, double sigma) {
    double x = 0;
    double s = 0;
    for (;;) {
        x = 2.0 * drawUniform(random) - 1.0;
        const double y = 2.0 * drawUniform(random) - 1.0;
        s = x * x + y * y;
        // Rejecting zeros keeps s above 0, where log(s) / s is finite.
        if (s < 1.0 && x != 0.0 && y != 0.0) break;
    }
    return x * std::sqrt(-2.0 * std::log(s) / s) * sigma;
}

int drawLane(RandomSource& random) {
    // Output 0xC0000000 gives lane 3.
    return static_cast<int>(static_cast<uint32_t>(random()) >> 30);
}

}  // namespace kestrove

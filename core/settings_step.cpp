#include "core/settings_step.h"

#include <algorithm>
#include <cmath>

namespace kestrove {

namespace {

// 10^d for the fewest decimals d (at most 6) that write the step exactly.
double stepScale(double step) {
    double scale = 1;
    for (int d = 0; d < 6; ++d, scale *= 10) {
        const double scaled = step * scale;
        if (std::fabs(scaled - std::round(scaled)) < 1e-6) return scale;
    }
    return scale;
}

}  // namespace

float stepSettingNumber(float value, int direction, double step, double low, double high) {
    const double scale = stepScale(step);
    double next = static_cast<double>(value) + direction * step;
    next = std::round(next * scale) / scale;
    return static_cast<float>(std::clamp(next, low, high));
}

}  // namespace kestrove

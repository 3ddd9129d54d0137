// One menu step of a numeric setting, shared by every screen that nudges a
// number by a fixed increment.
#pragma once

namespace kestrove {

// value + direction x step, rounded to the step's own decimals and clamped into
// low..high. The rounding keeps repeated steps free of float drift: stepping
// up and back down returns exactly to the start, and 0.1 + 4 x 0.05 is 0.3.
float stepSettingNumber(float value, int direction, double step, double low, double high);

}  // namespace kestrove

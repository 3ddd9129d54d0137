/*
 * Turns stored option integers into display names, steps them with wrap-around, and derives the
 * scroll speed and its menu label. Naming and stepping read the same tables in core/options.h, so
 * a list's length sets where its cycling wraps. The cycle methods change one field in memory and
 * leave saving to the caller. The speed is clamped, while the label shows the raw mod value, so
 * the two can differ.
 */
#include "core/option_names.h"

#include <cmath>

#include "core/number_text.h"

namespace kestrove {

namespace {

// Wraps for any start value and delta, so a field set out of range by hand
// still lands inside 0..count-1.
int32_t cycled(int32_t value, int delta, int32_t count) {
    // The sum is taken in 64 bits because an int32 near its limit plus delta could overflow.
    const int64_t next = (static_cast<int64_t>(value) + delta) % count;
    // The remainder keeps the sign of the sum: value 0, delta -1, count 4 gives -1, which becomes
    // 3.
    return static_cast<int32_t>(next < 0 ? next + count : next);
}

// Truncation toward zero that stays defined for values no int can hold.
int64_t truncatedToInt(float value) {
    if (!std::isfinite(value)) return 0;
    const double t = std::trunc(static_cast<double>(value));
    // 9.0e18 is just under the int64 maximum of about 9.22e18; casting a double beyond that range
    // is undefined.
    if (t > 9.0e18) return static_cast<int64_t>(9.0e18);
    if (t < -9.0e18) return static_cast<int64_t>(-9.0e18);
    return static_cast<int64_t>(t);
}

}  // namespace

std::string speedModeName(int32_t value) { return kSpeedModeOptions.nameOf(value); }
std::string scrollDirectionName(int32_t value) { return kScrollDirectionOptions.nameOf(value); }
std::string laneModName(int32_t value) { return kLaneModOptions.nameOf(value); }
std::string chartFilterName(int32_t value) { return kChartFilterOptions.nameOf(value); }
std::string controllerLayoutName(int32_t value) { return kControllerLayoutOptions.nameOf(value); }
std::string themeName(int32_t value) { return kThemeOptions.nameOf(value); }
std::string noteShapeName(int32_t value) { return kNoteShapeOptions.nameOf(value); }
std::string lanePaletteName(int32_t value) { return kLanePaletteOptions.nameOf(value); }
const char* botPersonalityName(int32_t value) { return kBotPersonalityOptions.nameOf(value); }

void Settings::cycleSpeedMode(int delta) { speedMode = cycled(speedMode, delta, kSpeedModeOptions.count()); }
void Settings::cycleScrollDirection(int delta) {
    scrollDirection = cycled(scrollDirection, delta, kScrollDirectionOptions.count());
}
void Settings::cycleLaneMod(int delta) { laneMod = cycled(laneMod, delta, kLaneModOptions.count()); }
void Settings::cycleChartFilter(int delta) { chartFilter = cycled(chartFilter, delta, kChartFilterOptions.count()); }
void Settings::cycleControllerLayout(int delta) {
    controllerLayout = cycled(controllerLayout, delta, kControllerLayoutOptions.count());
}
void Settings::cycleTheme(int delta) { theme = cycled(theme, delta, kThemeOptions.count()); }
void Settings::cycleNoteShape(int delta) { noteShape = cycled(noteShape, delta, kNoteShapeOptions.count()); }
void Settings::cycleLanePalette(int delta) { lanePalette = cycled(lanePalette, delta, kLanePaletteOptions.count()); }
void Settings::cycleBotPersonality(int delta) {
    botPersonality = cycled(botPersonality, delta, kBotPersonalityOptions.count());
}

float Settings::effectiveScrollSpeed() const {
    float speed = 1;
    switch (speedMode) {
        case 0: speed = xMod; break;
        // 650 maps to speed 1, so 1400 gives about 2.15, and 100 gives about 0.15, raised to 0.5
        // below.
        case 1: speed = cMod / 650.0f; break;
        case 2: speed = mMod / 650.0f; break;
        default: return 1;
    }
    if (speed < 0.5f) return 0.5f;
    if (speed > 5.0f) return 5.0f;
    return speed;
}

std::string scrollSpeedLabel(const Settings& settings) {
    // Cutting to four characters truncates instead of rounding: 1 shows as "X1.00", 10 as "X10.0".
    if (settings.speedMode == 0) return "X" + formatDoubleFixed(settings.xMod, 6).substr(0, 4);
    if (settings.speedMode == 2) return "M" + formatInt(truncatedToInt(settings.mMod));
    return "C" + formatInt(truncatedToInt(settings.cMod));
}

}  // namespace kestrove

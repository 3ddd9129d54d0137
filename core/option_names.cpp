#include "core/option_names.h"

#include <cmath>
#include <initializer_list>

#include "core/number_text.h"

namespace kestrove {

namespace {

const char* nameAt(std::initializer_list<const char*> names, int32_t value) {
    if (value < 0 || static_cast<size_t>(value) >= names.size()) return *names.begin();
    return names.begin()[value];
}

// Wraps for any start value and delta, so a field set out of range by hand
// still lands inside 0..count-1.
int32_t cycled(int32_t value, int delta, int32_t count) {
    const int64_t next = (static_cast<int64_t>(value) + delta) % count;
    return static_cast<int32_t>(next < 0 ? next + count : next);
}

// Truncation toward zero that stays defined for values no int can hold.
int64_t truncatedToInt(float value) {
    if (!std::isfinite(value)) return 0;
    const double t = std::trunc(static_cast<double>(value));
    if (t > 9.0e18) return static_cast<int64_t>(9.0e18);
    if (t < -9.0e18) return static_cast<int64_t>(-9.0e18);
    return static_cast<int64_t>(t);
}

}  // namespace

std::string speedModeName(int32_t value) {
    if (value < 0 || value > 2) return "CMod";
    return nameAt({"XMod", "CMod", "MMod"}, value);
}

std::string scrollDirectionName(int32_t value) { return nameAt({"Downscroll", "Upscroll"}, value); }

std::string laneModName(int32_t value) {
    return nameAt({"Off", "Mirror", "Left", "Right", "Shuffle", "Super Shuffle"}, value);
}

std::string chartFilterName(int32_t value) { return nameAt({"Off", "No Jacks", "No Chords", "Lighten"}, value); }

std::string controllerLayoutName(int32_t value) {
    return nameAt({"Split", "Inverted", "Dance Only", "Off"}, value);
}

std::string themeName(int32_t value) { return nameAt({"Neon", "Sakura", "Voltage", "Mono"}, value); }

std::string noteShapeName(int32_t value) { return nameAt({"Arrows", "Bars", "Diamonds", "Circles"}, value); }

std::string lanePaletteName(int32_t value) {
    return nameAt({"Action", "Classic", "High Contrast", "Soft"}, value);
}

const char* botPersonalityName(int32_t value) {
    return nameAt({"Steady", "Aggressive", "Defensive", "Chaotic"}, value);
}

void Settings::cycleSpeedMode(int delta) { speedMode = cycled(speedMode, delta, 3); }
void Settings::cycleScrollDirection(int delta) { scrollDirection = cycled(scrollDirection, delta, 2); }
void Settings::cycleLaneMod(int delta) { laneMod = cycled(laneMod, delta, 6); }
void Settings::cycleChartFilter(int delta) { chartFilter = cycled(chartFilter, delta, 4); }
void Settings::cycleControllerLayout(int delta) { controllerLayout = cycled(controllerLayout, delta, 4); }
void Settings::cycleTheme(int delta) { theme = cycled(theme, delta, 4); }
void Settings::cycleNoteShape(int delta) { noteShape = cycled(noteShape, delta, 4); }
void Settings::cycleLanePalette(int delta) { lanePalette = cycled(lanePalette, delta, 4); }
void Settings::cycleBotPersonality(int delta) { botPersonality = cycled(botPersonality, delta, 4); }

float Settings::effectiveScrollSpeed() const {
    float speed = 1;
    switch (speedMode) {
        case 0: speed = xMod; break;
        case 1: speed = cMod / 650.0f; break;
        case 2: speed = mMod / 650.0f; break;
        default: return 1;
    }
    if (speed < 0.5f) return 0.5f;
    if (speed > 5.0f) return 5.0f;
    return speed;
}

std::string scrollSpeedLabel(const Settings& settings) {
    if (settings.speedMode == 0) return "X" + formatDoubleFixed(settings.xMod, 6).substr(0, 4);
    if (settings.speedMode == 2) return "M" + formatInt(truncatedToInt(settings.mMod));
    return "C" + formatInt(truncatedToInt(settings.cMod));
}

}  // namespace kestrove

// Display names of the enumerated options and the scroll-speed label menus
// show. Each name function gives its fixed fallback name for a value outside
// the enumeration.
#pragma once

#include <cstdint>
#include <string>

#include "core/options.h"
#include "core/settings.h"

namespace kestrove {

std::string speedModeName(int32_t value);         // fallback "CMod"
std::string scrollDirectionName(int32_t value);   // fallback "Downscroll"
std::string laneModName(int32_t value);           // fallback "Off"
std::string chartFilterName(int32_t value);       // fallback "Off"
std::string controllerLayoutName(int32_t value);  // fallback "Split"
std::string themeName(int32_t value);             // fallback "Neon"
std::string noteShapeName(int32_t value);         // fallback "Arrows"
std::string lanePaletteName(int32_t value);       // fallback "Action"
const char* botPersonalityName(int32_t value);    // fallback "Steady"

// The same names for callers holding the enumeration itself.
inline std::string speedModeName(SpeedMode v) { return speedModeName(static_cast<int32_t>(v)); }
inline std::string scrollDirectionName(ScrollDirection v) { return scrollDirectionName(static_cast<int32_t>(v)); }
inline std::string laneModName(LaneMod v) { return laneModName(static_cast<int32_t>(v)); }
inline std::string chartFilterName(ChartFilter v) { return chartFilterName(static_cast<int32_t>(v)); }
inline std::string controllerLayoutName(ControllerLayout v) { return controllerLayoutName(static_cast<int32_t>(v)); }
inline std::string themeName(Theme v) { return themeName(static_cast<int32_t>(v)); }
inline std::string noteShapeName(NoteShape v) { return noteShapeName(static_cast<int32_t>(v)); }
inline std::string lanePaletteName(LanePalette v) { return lanePaletteName(static_cast<int32_t>(v)); }
inline const char* botPersonalityName(BotPersonality v) { return botPersonalityName(static_cast<int32_t>(v)); }

// The speed as menus show it: "X1.00", "C650", "M100" (a speedMode outside the
// enumeration shows as CMod).
std::string scrollSpeedLabel(const Settings& settings);

}  // namespace kestrove

// The enumerated play and display options. Settings stores each as a 32-bit
// integer. Each enumeration's display names, by value, are listed here once:
// their count is the enumeration's size, which the settings file clamps to and
// the menus cycle through.
#pragma once

#include <cstdint>
#include <span>

namespace kestrove {

enum class SpeedMode : int32_t { XMod = 0, CMod = 1, MMod = 2 };
enum class ScrollDirection : int32_t { Downscroll = 0, Upscroll = 1 };
enum class LaneMod : int32_t { Off = 0, Mirror = 1, Left = 2, Right = 3, Shuffle = 4, SuperShuffle = 5 };
enum class ChartFilter : int32_t { Off = 0, NoJacks = 1, NoChords = 2, Lighten = 3 };
enum class ControllerLayout : int32_t { Split = 0, Inverted = 1, DanceOnly = 2, Off = 3 };
enum class Theme : int32_t { Neon = 0, Sakura = 1, Voltage = 2, Mono = 3 };
enum class NoteShape : int32_t { Arrows = 0, Bars = 1, Diamonds = 2, Circles = 3 };
enum class LanePalette : int32_t { Action = 0, Classic = 1, HighContrast = 2, Soft = 3 };
enum class BotPersonality : int32_t { Steady = 0, Aggressive = 1, Defensive = 2, Chaotic = 3 };

// The display names of one enumeration, by value, and the value whose name
// stands for any value outside it.
struct OptionNames {
    std::span<const char* const> names;
    int32_t fallback = 0;

    constexpr int32_t count() const { return static_cast<int32_t>(names.size()); }
    // The value's name, the fallback's for a value outside 0..count-1.
    constexpr const char* nameOf(int32_t value) const {
        return value >= 0 && value < count() ? names[static_cast<size_t>(value)] : names[static_cast<size_t>(fallback)];
    }
};

inline constexpr const char* kSpeedModeNames[] = {"XMod", "CMod", "MMod"};
inline constexpr const char* kScrollDirectionNames[] = {"Downscroll", "Upscroll"};
inline constexpr const char* kLaneModNames[] = {"Off", "Mirror", "Left", "Right", "Shuffle", "Super Shuffle"};
inline constexpr const char* kChartFilterNames[] = {"Off", "No Jacks", "No Chords", "Lighten"};
inline constexpr const char* kControllerLayoutNames[] = {"Split", "Inverted", "Dance Only", "Off"};
inline constexpr const char* kThemeNames[] = {"Neon", "Sakura", "Voltage", "Mono"};
inline constexpr const char* kNoteShapeNames[] = {"Arrows", "Bars", "Diamonds", "Circles"};
inline constexpr const char* kLanePaletteNames[] = {"Action", "Classic", "High Contrast", "Soft"};
inline constexpr const char* kBotPersonalityNames[] = {"Steady", "Aggressive", "Defensive", "Chaotic"};

inline constexpr OptionNames kSpeedModeOptions{kSpeedModeNames, static_cast<int32_t>(SpeedMode::CMod)};
inline constexpr OptionNames kScrollDirectionOptions{kScrollDirectionNames, 0};
inline constexpr OptionNames kLaneModOptions{kLaneModNames, 0};
inline constexpr OptionNames kChartFilterOptions{kChartFilterNames, 0};
inline constexpr OptionNames kControllerLayoutOptions{kControllerLayoutNames, 0};
inline constexpr OptionNames kThemeOptions{kThemeNames, 0};
inline constexpr OptionNames kNoteShapeOptions{kNoteShapeNames, 0};
inline constexpr OptionNames kLanePaletteOptions{kLanePaletteNames, 0};
inline constexpr OptionNames kBotPersonalityOptions{kBotPersonalityNames, 0};

}  // namespace kestrove

// The enumerated play and display options. Settings stores each as a 32-bit
// integer; the display names and cycling live with the settings record.
#pragma once

#include <cstdint>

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

}  // namespace kestrove

// The game's own sounds: short sine tones with a faint second partial, a
// frequency slide and a shaped attack and release, synthesized at 44100 Hz as
// 16-bit mono. The default tones, three presets for sound packs, and which
// slots a pack's named files fill.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/rl/raylib.h"

namespace kestrove {

// The audio manager's sound slots, in slot order.
enum class SoundSlot : int32_t {
    Menu = 0,
    Start = 1,
    Marvelous = 2,
    Perfect = 3,
    Great = 4,
    Good = 5,
    Bad = 6,
    Miss = 7,
    Burst = 8,
    Metronome = 9,
    MetronomeDownbeat = 10,
};

inline constexpr int kSoundSlotCount = 11;
// Presets restyle slots Menu to Burst; the metronome keeps its tones.
inline constexpr int kPresetSlotCount = 9;
inline constexpr int kToneSampleRate = 44100;

struct ToneParams {
    float frequency = 0;  // Hz at the start
    float duration = 0;   // seconds
    float gain = 0;       // 0..1
    float slide = 0;      // Hz added over the whole tone, may be negative
};

// The samples of one tone, in single precision throughout: at least one
// sample, the first always 0, the frequency never below 30 Hz.
std::vector<int16_t> synthesizeToneSamples(const ToneParams& tone);

// A playable sound of the tone's samples (LoadSoundFromWave); an empty
// sound without an audio device.
Sound synthesizeTone(float frequency, float duration, float gain, float slide);

// The default tone of every slot, indexed by SoundSlot.
const std::array<ToneParams, kSoundSlotCount>& defaultTones();

// The tones of slots Menu to Burst for "arcade", "soft" or "metallic" (any
// case, whole word); none for any other name.
std::optional<std::array<ToneParams, kPresetSlotCount>> presetTones(std::string_view name);

// The slots a sound pack's file of this name fills (any case); empty for a
// name that matches none.
std::vector<SoundSlot> slotsForSfxFileName(std::string_view name);

}  // namespace kestrove

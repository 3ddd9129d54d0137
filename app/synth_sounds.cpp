/*
 * Makes the game's sounds from four numbers each: synthesizeToneSamples turns them into 16-bit
 * samples, and synthesizeTone wraps those in a Wave for the audio layer. The tables supply the
 * numbers by position, so their rows must keep the order of SoundSlot. Both name lookups ignore
 * case, compare the whole word and answer an unknown name with nothing instead of a default.
 */
#include "app/synth_sounds.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/text.h"

namespace kestrove {

std::vector<int16_t> synthesizeToneSamples(const ToneParams& tone) {
    // Half a second gives 22050 frames. The bound in the test below is the largest float under
    // 2^31, so a count that passes fits an int.
    const float frames = tone.duration * static_cast<float>(kToneSampleRate);
    // A NaN or negative duration must not turn into a huge or invalid count.
    const int count = frames >= 1.0f && frames < 2147483520.0f ? static_cast<int>(frames) : 1;
    std::vector<int16_t> samples(static_cast<size_t>(count), 0);
    constexpr float kTwoPi = 6.28318530717958647692f;
    float phase = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(count);
        // The slide is linear over the tone. From 120 Hz with a slide of -100, the pitch falls to
        // 30 Hz at u = 0.9 and stays there.
        const float freq = std::max(tone.frequency + u * tone.slide, 30.0f);
        // The phase is summed step by step, so the wave stays continuous while the frequency
        // changes.
        phase = phase + freq * kTwoPi / static_cast<float>(kToneSampleRate);
        const float v = std::sin(phase) + 0.18f * std::sin(2.01f * phase);
        // Attack and release are shares of the length, not fixed times: the first 8% rises and the
        // last 34% falls, so at u = 0.83 the release is at half.
        const float attack = std::min(1.0f, u / 0.08f);
        const float release = std::clamp((1.0f - u) / 0.34f, 0.0f, 1.0f);
        // The two partials can add up to nearly 1.18, so a gain above about 0.85 can reach the
        // clamp. Without it the cast could overflow 16 bits.
        const float x = std::clamp(v * attack * release * tone.gain, -1.0f, 1.0f);
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(x * 32767.0f);
    }
    return samples;
}

Sound synthesizeTone(float frequency, float duration, float gain, float slide) {
    std::vector<int16_t> samples = synthesizeToneSamples({frequency, duration, gain, slide});
    // The wave borrows the vector's buffer, so it must not go to UnloadWave, which would free
    // memory the vector owns. With one channel, frames and samples are the same count.
    Wave wave{static_cast<unsigned int>(samples.size()), kToneSampleRate, 16, 1, samples.data()};
    // The layer copies the samples; the buffer goes with this function.
    return LoadSoundFromWave(wave);
}

const std::array<ToneParams, kSoundSlotCount>& defaultTones() {
    static const std::array<ToneParams, kSoundSlotCount> tones = {{
        {740, 0.040f, 0.16f, 160},    // Menu
        {260, 0.180f, 0.26f, 420},    // Start
        {1480, 0.052f, 0.22f, 320},   // Marvelous
        {1120, 0.056f, 0.21f, 220},   // Perfect
        {840, 0.060f, 0.20f, 150},    // Great
        {620, 0.068f, 0.18f, 90},     // Good
        {280, 0.075f, 0.20f, -80},    // Bad
        {120, 0.115f, 0.24f, -70},    // Miss
        {420, 0.230f, 0.30f, 620},    // Burst
        {940, 0.038f, 0.15f, -140},   // Metronome
        {1460, 0.045f, 0.18f, -220},  // MetronomeDownbeat
    }};
    return tones;
}

// The rows run from Menu to Burst, two fewer than the default table. The array is returned by
// value, so a caller may alter its copy.
std::optional<std::array<ToneParams, kPresetSlotCount>> presetTones(std::string_view name) {
    static const std::array<ToneParams, kPresetSlotCount> arcade = {{
        {960, 0.035f, 0.18f, 280},
        {330, 0.150f, 0.28f, 730},
        {1660, 0.046f, 0.24f, 480},
        {1280, 0.050f, 0.22f, 370},
        {980, 0.054f, 0.20f, 240},
        {710, 0.060f, 0.18f, 140},
        {300, 0.080f, 0.20f, -100},
        {105, 0.120f, 0.25f, -70},
        {510, 0.210f, 0.32f, 780},
    }};
    static const std::array<ToneParams, kPresetSlotCount> soft = {{
        {650, 0.050f, 0.12f, 80},
        {240, 0.220f, 0.20f, 300},
        {1240, 0.075f, 0.16f, 120},
        {980, 0.080f, 0.15f, 100},
        {760, 0.085f, 0.14f, 80},
        {560, 0.092f, 0.13f, 40},
        {250, 0.105f, 0.15f, -50},
        {92, 0.145f, 0.19f, -35},
        {360, 0.260f, 0.24f, 390},
    }};
    static const std::array<ToneParams, kPresetSlotCount> metallic = {{
        {1160, 0.030f, 0.19f, -330},
        {380, 0.140f, 0.25f, 980},
        {1840, 0.040f, 0.22f, -420},
        {1420, 0.045f, 0.21f, -350},
        {1080, 0.050f, 0.20f, -300},
        {760, 0.062f, 0.18f, -240},
        {320, 0.080f, 0.20f, -160},
        {130, 0.120f, 0.22f, -130},
        {540, 0.190f, 0.30f, 900},
    }};
    const std::string word = toLower(name);
    if (word == "arcade") return arcade;
    if (word == "soft") return soft;
    if (word == "metallic") return metallic;
    return std::nullopt;
}

// The name must come without its extension, as "hit.wav" matches nothing.
std::vector<SoundSlot> slotsForSfxFileName(std::string_view name) {
    const std::string word = toLower(name);
    if (word == "ui" || word == "menu" || word == "select") return {SoundSlot::Menu};
    if (word == "start" || word == "ready") return {SoundSlot::Start};
    if (word == "hit" || word == "tap" || word == "clap" || word == "hitnormal") {
        // One general hit sound serves the four better judgements; Bad and Miss need files of
        // their own.
        return {SoundSlot::Marvelous, SoundSlot::Perfect, SoundSlot::Great, SoundSlot::Good};
    }
    if (word == "marvelous" || word == "mv") return {SoundSlot::Marvelous};
    if (word == "perfect" || word == "pf") return {SoundSlot::Perfect};
    if (word == "great" || word == "gr") return {SoundSlot::Great};
    if (word == "good" || word == "gd") return {SoundSlot::Good};
    if (word == "bad" || word == "bd") return {SoundSlot::Bad};
    if (word == "miss" || word == "ms" || word == "fail") return {SoundSlot::Miss};
    if (word == "burst") return {SoundSlot::Burst};
    if (word == "metronome" || word == "tick") return {SoundSlot::Metronome};
    if (word == "metronome_downbeat" || word == "metronome-downbeat" || word == "downbeat") {
        return {SoundSlot::MetronomeDownbeat};
    }
    return {};
}

}  // namespace kestrove

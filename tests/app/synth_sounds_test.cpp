/*
 * Checks tone synthesis and the name lookups around it. Tone parameters from the default table,
 * the presets or literals go through synthesizeToneSamples, and the 16-bit samples that come back
 * are compared by hash, length, peak or against another tone. The last two tests check how preset
 * names and sound file names resolve. The tests share no state, so their order does not matter.
 */
#include "app/synth_sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/hash.h"

namespace kestrove {
namespace {

// Hashes the raw bytes, two per sample, so the result depends on sample order and on the machine's
// byte order.
std::string checksum(const std::vector<int16_t>& samples) {
    return hex16(fnv1a64(std::string_view(reinterpret_cast<const char*>(samples.data()), samples.size() * 2)));
}

// Computed once from the synthesizer and pinned: any change to the tone
// arithmetic or the default table shows up here.
TEST(SynthSounds, DefaultTonesMatchTheirPinnedSamples) {
    // Length and checksum by slot number: entry i belongs to slot i, so reordering or adding slots
    // means changing this table too.
    const std::vector<std::pair<size_t, std::string>> expected = {
        {1764, "595b497b7539d20a"},  {7938, "1329c66d15c4e815"}, {2293, "a85af6a556e30529"},
        {2469, "48cc2fe7206a1406"},  {2646, "92fc3a7e268aeb68"}, {2998, "e160d2440591fb43"},
        {3307, "c4d630e4b1727d0f"},  {5071, "f2cc0c08cb7134fb"}, {10143, "8b2f6657441c8558"},
        {1675, "15b88e72e27983af"},  {1984, "d3976a657592f9ee"},
    };
    size_t total = 0;
    for (int slot = 0; slot < kSoundSlotCount; ++slot) {
        const std::vector<int16_t> samples = synthesizeToneSamples(defaultTones()[static_cast<size_t>(slot)]);
        EXPECT_EQ(samples.size(), expected[static_cast<size_t>(slot)].first) << "slot " << slot;
        EXPECT_EQ(checksum(samples), expected[static_cast<size_t>(slot)].second) << "slot " << slot;
        total += samples.size();
    }
    // The sum of all lengths above; a slot count smaller than the table would pass the loop but
    // leave this short.
    EXPECT_EQ(total, 42288u);
}

TEST(SynthSounds, EveryToneStartsSilentAndStaysInRange) {
    std::vector<ToneParams> tones(defaultTones().begin(), defaultTones().end());
    for (const char* preset : {"arcade", "soft", "metallic"}) {
        const auto presetList = presetTones(preset);
        ASSERT_TRUE(presetList);
        tones.insert(tones.end(), presetList->begin(), presetList->end());
    }
    tones.push_back({440, 0.1f, 10.0f, 0});  // overdriven: clipped, never wrapped
    for (const ToneParams& tone : tones) {
        const std::vector<int16_t> samples = synthesizeToneSamples(tone);
        ASSERT_FALSE(samples.empty());
        EXPECT_EQ(samples.front(), 0) << tone.frequency;
    }
    // The overdriven tone must reach both limits exactly; they are symmetric, so -32768 does not
    // occur.
    const std::vector<int16_t> loud = synthesizeToneSamples({440, 0.1f, 10.0f, 0});
    EXPECT_EQ(*std::max_element(loud.begin(), loud.end()), 32767);
    EXPECT_EQ(*std::min_element(loud.begin(), loud.end()), -32767);
}

// At 44100 samples a second, 0.115 gives 5071.5 and is cut to 5071, while 0.00001 gives 0.441 and
// is raised to one sample. Zero and negative durations end at the same minimum.
TEST(SynthSounds, LengthIsDurationTimesRateTruncatedAndNeverZero) {
    const std::vector<std::pair<float, size_t>> cases = {
        {0.0f, 1}, {-1.0f, 1}, {0.00001f, 1}, {1.0f, 44100}, {0.5f, 22050}, {0.115f, 5071},
    };
    for (const auto& [duration, count] : cases) {
        const std::vector<int16_t> samples = synthesizeToneSamples({440, duration, 0.5f, 0});
        EXPECT_EQ(samples.size(), count) << duration;
    }
    EXPECT_EQ(synthesizeToneSamples({440, 0.0f, 0.5f, 0}).front(), 0);
}

TEST(SynthSounds, SlideNeverTakesTheFrequencyBelowThirtyHertz) {
    // The flat 30 Hz reference. Sliding down from 30, or up from 20 too little to reach 30, must
    // give the same samples; the last case rises above it and must differ, which shows that slides
    // are applied.
    const std::vector<int16_t> floor = synthesizeToneSamples({30, 0.3f, 0.5f, 0});
    EXPECT_EQ(synthesizeToneSamples({30, 0.3f, 0.5f, -500}), floor);
    EXPECT_EQ(synthesizeToneSamples({20, 0.3f, 0.5f, 5}), floor);
    EXPECT_NE(synthesizeToneSamples({30, 0.3f, 0.5f, 10}), floor);
}

TEST(SynthSounds, PresetsByWholeNameInAnyCase) {
    ASSERT_TRUE(presetTones("Soft"));
    EXPECT_FLOAT_EQ((*presetTones("Soft"))[0].frequency, 650);
    EXPECT_FLOAT_EQ((*presetTones("ARCADE"))[8].slide, 780);
    EXPECT_FLOAT_EQ((*presetTones("metallic"))[7].frequency, 130);
    for (const char* name : {"softer", " soft", "", "default"}) EXPECT_FALSE(presetTones(name)) << name;
}

TEST(SynthSounds, FileNamesFillTheirSlots) {
    using S = SoundSlot;
    // Names match whole and in any case: "hit" fills four slots, "hits" none. Slot order counts,
    // since the lists are compared element by element.
    const std::vector<std::pair<std::string, std::vector<S>>> cases = {
        {"ui", {S::Menu}},
        {"Menu", {S::Menu}},
        {"select", {S::Menu}},
        {"start", {S::Start}},
        {"READY", {S::Start}},
        {"hit", {S::Marvelous, S::Perfect, S::Great, S::Good}},
        {"tap", {S::Marvelous, S::Perfect, S::Great, S::Good}},
        {"clap", {S::Marvelous, S::Perfect, S::Great, S::Good}},
        {"HitNormal", {S::Marvelous, S::Perfect, S::Great, S::Good}},
        {"marvelous", {S::Marvelous}},
        {"mv", {S::Marvelous}},
        {"perfect", {S::Perfect}},
        {"pf", {S::Perfect}},
        {"great", {S::Great}},
        {"gr", {S::Great}},
        {"good", {S::Good}},
        {"gd", {S::Good}},
        {"bad", {S::Bad}},
        {"bd", {S::Bad}},
        {"miss", {S::Miss}},
        {"ms", {S::Miss}},
        {"fail", {S::Miss}},
        {"burst", {S::Burst}},
        {"metronome", {S::Metronome}},
        {"tick", {S::Metronome}},
        {"metronome_downbeat", {S::MetronomeDownbeat}},
        {"metronome-downbeat", {S::MetronomeDownbeat}},
        {"downbeat", {S::MetronomeDownbeat}},
        {"preset", {}},
        {"hits", {}},
        {"", {}},
    };
    for (const auto& [name, slots] : cases) EXPECT_EQ(slotsForSfxFileName(name), slots) << name;
}

}  // namespace
}  // namespace kestrove

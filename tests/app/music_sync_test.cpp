/*
 * Checks the rules that decide when song music starts, stops and seeks, together with the preview
 * window, the volume and pitch limits and the sound slots. The tests hand plain values to the rule
 * functions and compare what comes back. The frame rule needs to know whether the stream was
 * playing and where the clock stood one frame earlier, so runFrames carries those two values along
 * and condenses each frame's decision into one character. The start, stop and jump tests compare
 * the resulting strings.
 */
#include "app/music_sync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kestrove {
namespace {

// Runs the per-frame rule over a list of clocks the way the audio manager
// does and records, per frame, 'S' start, 'X' stop, 'R' stop then start, '.'
// nothing.
std::string runFrames(const std::vector<double>& clocks, double leadIn, double endTime,
                      const std::vector<bool>& roundEnded = {}) {
    // Playing state and previous clock are the only memory between frames. The rule gets both
    // passed in, so this loop has to update them after each decision.
    bool playing = false;
    double last = 0;
    std::string trace;
    for (size_t i = 0; i < clocks.size(); ++i) {
        // A roundEnded list shorter than the clocks counts as false for the remaining frames, so
        // most calls leave it out.
        MusicClock clock{clocks[i], leadIn, endTime, i < roundEnded.size() && roundEnded[i]};
        const MusicFrameDecision d = decideMusicFrame(true, playing, true, clock, last);
        // Stop is applied before start. When a frame asks for both, the stream ends up playing;
        // the other order would leave it marked silent and the next frame would start it again.
        if (d.stop) playing = false;
        if (d.start) playing = true;
        trace += d.stop && d.start ? 'R' : d.start ? 'S' : d.stop ? 'X' : '.';
        last = clocks[i];
    }
    return trace;
}

TEST(MusicSync, StartsOnTheFirstFrameAtTheLeadIn) {
    EXPECT_EQ(runFrames({0.0, 0.5, 1.49, 1.5, 1.6}, 1.5, 100), "...S.");
    EXPECT_EQ(runFrames({0.0, 0.016}, 0.0, 100), "S.");
}

// With the chart end at 10.0 the stream survives 10.05 and is stopped at 10.06. The stop is asked
// for again on each later frame, even though nothing is playing by then, hence "XX".
TEST(MusicSync, StopsPastTheEndAndWhileTheRoundEnded) {
    EXPECT_EQ(runFrames({1.0, 10.0, 10.05, 10.06, 10.1}, 0.0, 10.0), "S..XX");
    // No chart end known: plays on.
    EXPECT_EQ(runFrames({1.0, 500.0}, 0.0, 0.0), "S.");
    EXPECT_EQ(runFrames({1.0, 2.0, 3.0, 4.0}, 0.0, 100, {false, true, true, true}), "SXXX");
    // The third argument is false here. That alone stops a playing stream, although 5 s lies well
    // inside the song.
    const MusicFrameDecision inactive = decideMusicFrame(true, true, false, MusicClock{5, 0, 100, false}, 5);
    EXPECT_TRUE(inactive.stop);
    EXPECT_FALSE(inactive.start);
    EXPECT_FALSE(inactive.updateStream);
}

// A jump back is found by comparing the clock with the previous frame's. What follows depends on
// the lead-in: 0.0 is before a lead-in of 1.0, so the start waits, but it already meets a lead-in
// of 0.
TEST(MusicSync, ClockJumpBackStopsAndRestartsFromTheTop) {
    // A restart from 40 s: stop, then start again once the lead-in is reached.
    EXPECT_EQ(runFrames({2.0, 40.0, 0.0, 0.5, 1.0, 1.2}, 1.0, 100), "S.X.S.");
    // Without a lead-in the stream starts over in the same frame.
    EXPECT_EQ(runFrames({1.0, 40.0, 0.0}, 0.0, 100), "S.R");
    // A wobble of 0.2 s keeps playing.
    EXPECT_EQ(runFrames({1.0, 5.0, 4.8, 5.0}, 0.0, 100), "S...");
}

// The clock is at 5 s with no lead-in, where a loaded stream would start, so only the missing
// stream explains the empty decisions.
TEST(MusicSync, NothingWithoutALoadedStream) {
    const MusicFrameDecision d = decideMusicFrame(false, false, true, MusicClock{5, 0, 100, false}, 0);
    EXPECT_FALSE(d.stop || d.start || d.updateStream);
    const MusicResyncDecision r = decideMusicResync(false, false, MusicClock{5, 0, 100, false}, 1);
    EXPECT_FALSE(r.stop || r.start || r.seekTo);
}

// At a rate other than 1 the file runs `rate` seconds per clock second, so a
// skip must land where the notes are.
TEST(MusicSync, ResyncSeeksToTheFilePositionAtTheRate) {
    struct Case {
        double clock;
        double leadIn;
        float rate;
        bool playing;
        bool stop;
        bool start;
        std::optional<float> seek;
    };
    // The seek target is (clock - lead-in) * rate, for example (10 - 2) * 1.5 = 12 s into the
    // file. Start is set only if the stream was silent. Before the lead-in there is no file
    // position, so a playing stream is stopped and no seek is given.
    const std::vector<Case> cases = {
        {10.0, 2.0, 1.0f, false, false, true, 8.0f},
        {10.0, 2.0, 1.0f, true, false, false, 8.0f},
        {10.0, 2.0, 1.5f, true, false, false, 12.0f},
        {10.0, 2.0, 0.5f, false, false, true, 4.0f},
        {2.0, 2.0, 1.5f, false, false, true, 0.0f},
        {1.0, 2.0, 1.5f, true, true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const MusicResyncDecision d = decideMusicResync(true, c.playing, MusicClock{c.clock, c.leadIn, 100, false}, c.rate);
        EXPECT_EQ(d.stop, c.stop) << c.clock << " " << c.rate;
        EXPECT_EQ(d.start, c.start) << c.clock << " " << c.rate;
        // Must be fatal: the check below dereferences seekTo and relies on both optionals being
        // filled together.
        ASSERT_EQ(d.seekTo.has_value(), c.seek.has_value()) << c.clock << " " << c.rate;
        if (c.seek) {
            EXPECT_FLOAT_EQ(*d.seekTo, *c.seek);
        }
    }
    EXPECT_DOUBLE_EQ(musicFilePosition(10.0, 2.0, 1.5f), 12.0);
}

TEST(MusicSync, PreviewLoopsOnlyAtTheEndOfAWindowLongerThanAQuarterSecond) {
    // Right after the loop seek the stream reports the start: no second seek.
    EXPECT_FALSE(previewWindowEnded(30.0f, 30.0, 12.0));
    // The window runs from 30 to 30 + 12 = 42 s, and 42 itself counts as ended. A length of 0.25 s
    // or less never ends, even with the stream far beyond it.
    EXPECT_FALSE(previewWindowEnded(41.99f, 30.0, 12.0));
    EXPECT_TRUE(previewWindowEnded(42.0f, 30.0, 12.0));
    EXPECT_TRUE(previewWindowEnded(43.0f, 30.0, 12.0));
    EXPECT_FALSE(previewWindowEnded(100.0f, 30.0, 0.25));
    EXPECT_TRUE(previewWindowEnded(100.0f, 30.0, 0.2501));
    EXPECT_FALSE(previewWindowEnded(100.0f, 30.0, 0.0));

    // Start and length may each differ slightly: 0.0005 s is still the same preview, 0.002 s is
    // another one. If the first flag is false, even identical values do not match.
    EXPECT_TRUE(isSamePreview(true, "a.ogg", 30.0, 12.0, "a.ogg", 30.0005, 12.0));
    EXPECT_FALSE(isSamePreview(true, "a.ogg", 30.0, 12.0, "a.ogg", 30.002, 12.0));
    EXPECT_FALSE(isSamePreview(true, "a.ogg", 30.0, 12.0, "a.ogg", 30.0, 12.002));
    EXPECT_FALSE(isSamePreview(true, "a.ogg", 30.0, 12.0, "b.ogg", 30.0, 12.0));
    EXPECT_FALSE(isSamePreview(false, "a.ogg", 30.0, 12.0, "a.ogg", 30.0, 12.0));
}

TEST(MusicSync, VolumeAndPitchRules) {
    // Volume is held to 0..1 and pitch to 0.5..2. NaN needs a chosen result: silence for volume,
    // normal speed for pitch.
    EXPECT_FLOAT_EQ(clampVolume(1.5f), 1.0f);
    EXPECT_FLOAT_EQ(clampVolume(-0.5f), 0.0f);
    EXPECT_FLOAT_EQ(clampVolume(std::nanf("")), 0.0f);
    EXPECT_FLOAT_EQ(clampPitch(3.0f), 2.0f);
    EXPECT_FLOAT_EQ(clampPitch(0.2f), 0.5f);
    EXPECT_FLOAT_EQ(clampPitch(std::nanf("")), 1.0f);

    const auto volumes = soundSlotVolumes(0.8f, 0.5f);
    // Slots 2 to 7 multiply both volumes, 0.8 * 0.5 = 0.4. The others follow the first volume
    // alone, the last two scaled down to 0.496 and 0.576.
    const std::array<float, kSoundSlotCount> expected = {0.8f, 0.8f, 0.4f, 0.4f, 0.4f, 0.4f,
                                                         0.4f, 0.4f, 0.8f, 0.8f * 0.62f, 0.8f * 0.72f};
    for (int i = 0; i < kSoundSlotCount; ++i) EXPECT_FLOAT_EQ(volumes[i], expected[i]) << i;
}

TEST(MusicSync, MuteFlagsSilenceTheirOwnVolumeOnly) {
    struct Case {
        bool muteMusic, muteSfx, muteJudgement;
        AudioVolumes expected;
    };
    const std::vector<Case> cases = {
        {false, false, false, {0.5f, 0.7f, 0.3f}},
        {true, false, false, {0.0f, 0.7f, 0.3f}},
        {false, true, false, {0.5f, 0.0f, 0.3f}},
        {false, false, true, {0.5f, 0.7f, 0.0f}},
        {true, true, true, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.musicVolume = 0.5f;
        settings.sfxVolume = 0.7f;
        settings.judgementVolume = 0.3f;
        settings.muteMusic = c.muteMusic;
        settings.muteSfx = c.muteSfx;
        settings.muteJudgement = c.muteJudgement;
        const AudioVolumes v = volumesFromSettings(settings);
        EXPECT_FLOAT_EQ(v.music, c.expected.music);
        EXPECT_FLOAT_EQ(v.sfx, c.expected.sfx);
        EXPECT_FLOAT_EQ(v.judgement, c.expected.judgement);
    }
    // Muting the judgements leaves menu, start, burst and metronome audible.
    const auto slots = soundSlotVolumes(0.7f, 0.0f);
    for (SoundSlot s : {SoundSlot::Menu, SoundSlot::Start, SoundSlot::Burst, SoundSlot::Metronome,
                        SoundSlot::MetronomeDownbeat}) {
        EXPECT_GT(slots[static_cast<size_t>(s)], 0.0f);
    }
    // Walks the judgement slots by number, which relies on Marvelous to Miss being consecutive in
    // the enum.
    for (int s = static_cast<int>(SoundSlot::Marvelous); s <= static_cast<int>(SoundSlot::Miss); ++s) {
        EXPECT_EQ(slots[static_cast<size_t>(s)], 0.0f);
    }
}

// Empty shares the sound of Miss. A value outside the enum gives no slot rather than an index past
// the table.
TEST(MusicSync, JudgementSlots) {
    const std::vector<std::pair<Judgement, std::optional<SoundSlot>>> cases = {
        {Judgement::Marvelous, SoundSlot::Marvelous}, {Judgement::Perfect, SoundSlot::Perfect},
        {Judgement::Great, SoundSlot::Great},         {Judgement::Good, SoundSlot::Good},
        {Judgement::Bad, SoundSlot::Bad},             {Judgement::Miss, SoundSlot::Miss},
        {Judgement::Empty, SoundSlot::Miss},          {static_cast<Judgement>(42), std::nullopt},
    };
    for (const auto& [judgement, slot] : cases) EXPECT_EQ(judgementSoundSlot(judgement), slot);
}

}  // namespace
}  // namespace kestrove

// The song music stays on the match clock through stalls and drift.
#include <gtest/gtest.h>

#include "app/gameplay_flow.h"
#include "app/music_sync.h"
#include "app/play_clock.h"
#include "app_harness.h"

extern "C" __attribute__((weak)) const char* __asan_default_options() { return "detect_leaks=0"; }

namespace kestrove::test {
namespace {

TEST(PlayClock, AFrameMovesTheMatchAtMostATenthOfASecond) {
    struct Case {
        double frame, step;
        bool cut;
    };
    for (const Case& c : {Case{0, 0, false}, Case{-1, 0, false}, Case{1.0 / 60, 1.0 / 60, false},
                          Case{0.1, 0.1, false}, Case{1.0, 0.1, true}, Case{std::nan(""), 0, false}}) {
        EXPECT_DOUBLE_EQ(boundedMatchStep(c.frame), c.step) << c.frame;
        EXPECT_EQ(matchStepWasCut(c.frame), c.cut) << c.frame;
    }
}

TEST(PlayClock, MusicIsOutOfStepPastFortyMillisecondsInsideTheFile) {
    struct Case {
        double played, expected, length;
        bool out;
    };
    for (const Case& c : {Case{10.0, 10.03, 60, false}, Case{10.0, 10.05, 60, true}, Case{10.1, 10.0, 60, true},
                          Case{0.0, -0.5, 60, false}, Case{60.0, 61.0, 60, false}, Case{5.0, 7.0, 0, true}}) {
        EXPECT_EQ(musicOutOfStep(c.played, c.expected, c.length), c.out) << c.played << " " << c.expected;
    }
}

// Where the clock puts the music file now.
double expectedPosition(const AppState& app) {
    return musicFilePosition(app.match.clock, app.match.audioLeadIn(), app.audio.pitch);
}

// The same after one more frame of the test's duration.
double expectedPositionAfterAFrame(const AppState& app) {
    return musicFilePosition(app.match.clock + kTestFrameSeconds, app.match.audioLeadIn(), app.audio.pitch);
}

// Holds the stream at a file position the test chooses: paused on the
// device while the audio manager still counts it as playing, it reports
// exactly that position until the next seek. So what a frame decided is read
// back as positions the test set, never as where the mixer got to in the wall
// time the frame took.
void holdStreamAt(AudioManager& audio, double position) {
    PauseMusicStream(audio.songMusic);
    SeekMusicStream(audio.songMusic, static_cast<float>(position));
    ASSERT_TRUE(audio.musicPlaying);
    ASSERT_NEAR(GetMusicTimePlayed(audio.songMusic), position, 1e-4);
}

// A seek lands on the nearest sample frame and the position is read in single precision.
constexpr double kSeekPrecision = 1e-4;

// The sample song started at the rate, run until its music has played a while.
void startSampleAt(AppHarness& h, float rate) {
    h.writeSetupDone();
    h.start({std::string(KESTROVE_SAMPLES_DIR) + "/lantern-run"});
    if (!IsAudioDeviceReady()) GTEST_SKIP() << "no audio device";
    h.app->settings.playbackRate = rate;
    startFirstSong(h);
    for (int i = 0; i < 600 && !(h.app->audio.musicPlaying && h.app->match.clock > h.app->match.audioLeadIn() + 1.0);
         ++i) {
        h.frame();
    }
    ASSERT_TRUE(h.app->audio.musicPlaying);
}

TEST(MusicFollow, AStalledFrameIsCutAndTheMusicResyncedAtAnyRate) {
    for (float rate : {1.0f, 1.5f}) {
        AppHarness h;
        startSampleAt(h, rate);
        if (testing::Test::IsSkipped() || testing::Test::HasFatalFailure()) return;
        // In step before the stall, so only the cut can move the stream.
        holdStreamAt(h.app->audio, expectedPosition(*h.app));
        const double before = h.app->match.clock;
        h.app->fixedFrameSeconds = 1.0f;  // a one-second stall
        h.frame();
        h.app->fixedFrameSeconds = kTestFrameSeconds;
        EXPECT_NEAR(h.app->match.clock - before, kMaxMatchStep, 1e-9) << rate;
        EXPECT_NEAR(GetMusicTimePlayed(h.app->audio.songMusic), expectedPosition(*h.app), kSeekPrecision) << rate;
        EXPECT_EQ(h.screen(), Screen::Gameplay);
    }
}

TEST(MusicFollow, AStreamThatSlidBehindIsPutBackOnTheClock) {
    AppHarness h;
    startSampleAt(h, 1.0f);
    if (testing::Test::IsSkipped() || testing::Test::HasFatalFailure()) return;
    AudioManager& audio = h.app->audio;
    struct Case {
        double behind;  // seconds behind where the next frame's clock puts it
        bool resynced;
    };
    for (const Case& c : {Case{0.2, true}, Case{0.03, false}, Case{-0.05, true}}) {
        const double held = expectedPositionAfterAFrame(*h.app) - c.behind;
        holdStreamAt(audio, held);
        h.frame();
        const double played = GetMusicTimePlayed(audio.songMusic);
        EXPECT_NEAR(played, c.resynced ? expectedPosition(*h.app) : held, kSeekPrecision) << c.behind;
    }
}

}  // namespace
}  // namespace kestrove::test

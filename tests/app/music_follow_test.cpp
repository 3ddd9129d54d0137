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

// The stream plays on in real time after the frame's seek, and its played
// time moves in the mixer's steps (some 20 ms), so the bound is what the
// frame took plus one such step, at the song's pitch.
double frameSlack(double startSeconds, const AppState& app) {
    return 0.01 + (0.04 + (GetTime() - startSeconds)) * app.audio.pitch;
}

double musicError(const AppState& app) {
    const double expected = musicFilePosition(app.match.clock, app.match.audioLeadIn(), app.audio.pitch);
    return GetMusicTimePlayed(app.audio.songMusic) - expected;
}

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
        const double before = h.app->match.clock;
        h.app->fixedFrameSeconds = 1.0f;  // a one-second stall
        const double start = GetTime();
        h.frame();
        const double error = musicError(*h.app);
        const double slack = frameSlack(start, *h.app);
        h.app->fixedFrameSeconds = kTestFrameSeconds;
        EXPECT_NEAR(h.app->match.clock - before, kMaxMatchStep, 1e-9) << rate;
        EXPECT_NEAR(error, 0.0, slack) << rate;
        EXPECT_EQ(h.screen(), Screen::Gameplay);
    }
}

TEST(MusicFollow, AStreamThatSlidBehindIsPutBackOnTheClock) {
    AppHarness h;
    startSampleAt(h, 1.0f);
    if (testing::Test::IsSkipped() || testing::Test::HasFatalFailure()) return;
    AudioManager& audio = h.app->audio;
    SeekMusicStream(audio.songMusic, GetMusicTimePlayed(audio.songMusic) - 0.2f);
    ASSERT_LT(musicError(*h.app), -0.15);
    const double start = GetTime();
    h.frame();
    const double error = musicError(*h.app);
    EXPECT_NEAR(error, 0.0, frameSlack(start, *h.app));
}

}  // namespace
}  // namespace kestrove::test

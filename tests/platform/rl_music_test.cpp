#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "platform/audio_test_support.h"
#include "platform/rl/raylib.h"
#include "test_support/temp_dir.h"

namespace {

using kestrove::TempDir;
using Clock = std::chrono::steady_clock;

struct RlMusic : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        kestrove::test::useHeadlessAudio();
        InitAudioDevice();
        ASSERT_TRUE(IsAudioDeviceReady());
    }
    void TearDown() override { CloseAudioDevice(); }

    std::string toneFile(double seconds, int channels = 1) {
        const std::string path = (dir.path / ("tone" + std::to_string(seconds) + ".wav")).string();
        kestrove::test::writeWav(path, kestrove::test::sineSamples(seconds, 440, channels), channels);
        return path;
    }
};

// Keeps the stream fed as a 100 fps game would, for a while of wall time.
void playFor(Music music, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        UpdateMusicStream(music);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST_F(RlMusic, LoadsLengthAndStartsAtZero) {
    Music music = LoadMusicStream(toneFile(2.0, 2).c_str());
    ASSERT_TRUE(IsMusicValid(music));
    EXPECT_TRUE(music.looping);
    EXPECT_EQ(music.stream.channels, 2u);
    EXPECT_EQ(music.frameCount, 88200u);
    EXPECT_NEAR(GetMusicTimeLength(music), 2.0f, 1e-4);
    EXPECT_EQ(GetMusicTimePlayed(music), 0.0f);
    EXPECT_FALSE(IsMusicStreamPlaying(music));
    UnloadMusicStream(music);
}

TEST_F(RlMusic, PitchOneAndAHalfPlaysOneAndAHalfFileSecondsPerSecond) {
    Music music = LoadMusicStream(toneFile(6.0).c_str());
    ASSERT_TRUE(IsMusicValid(music));
    SetMusicPitch(music, 1.5f);
    PlayMusicStream(music);
    playFor(music, 0.1);
    const float startPlayed = GetMusicTimePlayed(music);
    const auto start = Clock::now();
    float last = startPlayed;
    const auto end = start + std::chrono::milliseconds(1200);
    while (Clock::now() < end) {
        UpdateMusicStream(music);
        const float now = GetMusicTimePlayed(music);
        EXPECT_GE(now, last);  // never steps back while it plays
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double rate = (GetMusicTimePlayed(music) - startPlayed) / wall;
    EXPECT_NEAR(rate, 1.5, 0.12);
    UnloadMusicStream(music);
}

TEST_F(RlMusic, SeekReportsItsTargetAtOnceInEveryState) {
    const std::string path = toneFile(5.0);
    enum class State { Stopped, Playing, Paused };
    for (State state : {State::Stopped, State::Playing, State::Paused}) {
        SCOPED_TRACE(static_cast<int>(state));
        Music music = LoadMusicStream(path.c_str());
        if (state != State::Stopped) {
            PlayMusicStream(music);
            playFor(music, 0.2);
        }
        if (state == State::Paused) PauseMusicStream(music);
        for (float target : {3.25f, 0.5f, 4.0f}) {
            SeekMusicStream(music, target);
            EXPECT_NEAR(GetMusicTimePlayed(music), target, 1e-3) << target;
            UpdateMusicStream(music);
            EXPECT_NEAR(GetMusicTimePlayed(music), target, 0.05) << target;
        }
        EXPECT_EQ(IsMusicStreamPlaying(music), state == State::Playing);
        if (state == State::Paused) {
            ResumeMusicStream(music);
            playFor(music, 0.3);
            EXPECT_NEAR(GetMusicTimePlayed(music), 4.3f, 0.1);  // goes on from the target
        }
        UnloadMusicStream(music);
    }
}

TEST_F(RlMusic, StopRewindsAndPlayStartsAgainFromTheTop) {
    Music music = LoadMusicStream(toneFile(3.0).c_str());
    PlayMusicStream(music);
    SeekMusicStream(music, 1.5f);
    playFor(music, 0.2);
    StopMusicStream(music);
    EXPECT_FALSE(IsMusicStreamPlaying(music));
    EXPECT_EQ(GetMusicTimePlayed(music), 0.0f);
    PlayMusicStream(music);
    playFor(music, 0.2);
    EXPECT_NEAR(GetMusicTimePlayed(music), 0.2f, 0.08);
    UnloadMusicStream(music);
}

TEST_F(RlMusic, EndOfFileLoopsOrStopsByTheLoopingFlag) {
    const std::string path = toneFile(0.4);
    for (bool looping : {true, false}) {
        SCOPED_TRACE(looping);
        Music music = LoadMusicStream(path.c_str());
        music.looping = looping;
        PlayMusicStream(music);
        playFor(music, 0.6);
        if (looping) {
            EXPECT_TRUE(IsMusicStreamPlaying(music));
            EXPECT_NEAR(GetMusicTimePlayed(music), 0.2f, 0.08);  // wrapped once
        } else {
            EXPECT_FALSE(IsMusicStreamPlaying(music));
            EXPECT_EQ(GetMusicTimePlayed(music), 0.0f);  // stopped and rewound, as StopMusicStream does
        }
        UnloadMusicStream(music);
    }
}

TEST_F(RlMusic, VorbisStreamSeeksAndPlaysOn) {
    if (!kestrove::test::haveSox()) GTEST_SKIP() << "sox is needed to make the test file";
    const std::string path = (dir.path / "song.ogg").string();
    ASSERT_EQ(kestrove::test::runProgram({"sox", "-n", "-r", "44100", "-c", "2", path, "synth", "4", "sine", "300"}), 0);
    Music music = LoadMusicStream(path.c_str());
    ASSERT_TRUE(IsMusicValid(music));
    EXPECT_EQ(music.ctxType, 1);
    EXPECT_NEAR(GetMusicTimeLength(music), 4.0f, 1e-4);
    PlayMusicStream(music);
    SeekMusicStream(music, 2.75f);
    EXPECT_NEAR(GetMusicTimePlayed(music), 2.75f, 1e-3);
    playFor(music, 0.25);
    EXPECT_NEAR(GetMusicTimePlayed(music), 3.0f, 0.08);
    UnloadMusicStream(music);
}

TEST_F(RlMusic, MissingFileGivesAnInvalidStreamThatIgnoresEveryCall) {
    Music music = LoadMusicStream((dir.path / "missing.ogg").string().c_str());
    EXPECT_FALSE(IsMusicValid(music));
    PlayMusicStream(music);
    UpdateMusicStream(music);
    SeekMusicStream(music, 1.0f);
    SetMusicPitch(music, 2.0f);
    SetMusicVolume(music, 0.5f);
    EXPECT_FALSE(IsMusicStreamPlaying(music));
    EXPECT_EQ(GetMusicTimePlayed(music), 0.0f);
    EXPECT_EQ(GetMusicTimeLength(music), 0.0f);
    UnloadMusicStream(music);
}

}  // namespace

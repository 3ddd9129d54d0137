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

// Keeps the stream fed as a 100 fps game would, for a while of wall time;
// returns the time that really passed.
double playFor(Music music, double seconds) {
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        UpdateMusicStream(music);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    UpdateMusicStream(music);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The played time moved on from `from` by no more than the wall time allowed.
void expectPlayedOn(Music music, float from, double wall) {
    const float played = GetMusicTimePlayed(music);
    EXPECT_GT(played, from + 0.3 * wall);
    EXPECT_LE(played, from + wall + 0.03);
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

// Played against a stream at pitch 1 on the same device, so a busy machine
// slows both alike.
TEST_F(RlMusic, PitchOneAndAHalfPlaysOneAndAHalfFileSecondsPerSecond) {
    const std::string path = toneFile(6.0);
    Music fast = LoadMusicStream(path.c_str());
    Music plain = LoadMusicStream(path.c_str());
    ASSERT_TRUE(IsMusicValid(fast));
    SetMusicPitch(fast, 1.5f);
    PlayMusicStream(fast);
    PlayMusicStream(plain);
    float lastFast = 0;
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::milliseconds(1200)) {
        UpdateMusicStream(fast);
        UpdateMusicStream(plain);
        const float now = GetMusicTimePlayed(fast);
        EXPECT_GE(now, lastFast);  // never steps back while it plays
        lastFast = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const float fastPlayed = GetMusicTimePlayed(fast);
    const float plainPlayed = GetMusicTimePlayed(plain);
    ASSERT_GT(plainPlayed, 0.5f);
    EXPECT_NEAR(fastPlayed / plainPlayed, 1.5, 0.06);
    UnloadMusicStream(fast);
    UnloadMusicStream(plain);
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
            expectPlayedOn(music, 4.0f, playFor(music, 0.3));  // goes on from the target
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
    expectPlayedOn(music, 0.0f, playFor(music, 0.2));
    UnloadMusicStream(music);
}

TEST_F(RlMusic, EndOfFileLoopsOrStopsByTheLoopingFlag) {
    const std::string path = toneFile(0.4);
    for (bool looping : {true, false}) {
        SCOPED_TRACE(looping);
        Music music = LoadMusicStream(path.c_str());
        music.looping = looping;
        PlayMusicStream(music);
        const auto start = Clock::now();
        bool stopped = false;
        float lastPlayed = 0;
        bool wrapped = false;
        while (Clock::now() - start < std::chrono::milliseconds(looping ? 900 : 2000)) {
            UpdateMusicStream(music);
            if (!IsMusicStreamPlaying(music)) {
                stopped = true;
                break;
            }
            const float played = GetMusicTimePlayed(music);
            wrapped = wrapped || played < lastPlayed;
            lastPlayed = played;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (looping) {
            EXPECT_FALSE(stopped);
            EXPECT_TRUE(wrapped);  // went back to the top
            EXPECT_LT(GetMusicTimePlayed(music), 0.4f);
        } else {
            EXPECT_TRUE(stopped);
            EXPECT_FALSE(wrapped);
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
    expectPlayedOn(music, 2.75f, playFor(music, 0.25));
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

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "platform/audio_test_support.h"
#include "platform/rl/raylib.h"
#include "platform/rl/rl_audio_device.h"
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

// A generous bound for waits on the audio thread: a healthy run ends each
// wait on its condition long before it.
constexpr auto kAudioWaitLimit = std::chrono::seconds(20);

// Keeps the stream fed as a 100 fps game would until `done` holds (or the
// generous bound passes); returns the wall time that really passed.
template <class Done>
double feedUntil(Music music, Done done) {
    const auto start = Clock::now();
    UpdateMusicStream(music);
    while (!done() && Clock::now() - start < kAudioWaitLimit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        UpdateMusicStream(music);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Plays on until the played time has moved `by` seconds past `from`, then
// checks it never ran ahead of the wall time that passed.
void expectPlaysOn(Music music, float from, float by) {
    const double wall = feedUntil(music, [&] { return GetMusicTimePlayed(music) >= from + by; });
    const float played = GetMusicTimePlayed(music);
    EXPECT_GE(played, from + by);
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
    bool neverBack = true;
    const auto start = Clock::now();
    // Until the plain stream has played a second of file time, however long
    // that takes on this machine.
    while (GetMusicTimePlayed(plain) < 1.0f && Clock::now() - start < kAudioWaitLimit) {
        UpdateMusicStream(fast);
        UpdateMusicStream(plain);
        const float now = GetMusicTimePlayed(fast);
        neverBack = neverBack && now >= lastFast;
        lastFast = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(neverBack);  // never steps back while it plays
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
            feedUntil(music, [&] { return GetMusicTimePlayed(music) >= 0.1f; });
        }
        if (state == State::Paused) PauseMusicStream(music);
        // The device's mixing stands still while the targets are read, so a
        // playing stream reports exactly its target however busy the machine.
        const bool held = rl::holdAudioMixing(true);
        for (float target : {3.25f, 0.5f, 4.0f}) {
            SeekMusicStream(music, target);
            EXPECT_NEAR(GetMusicTimePlayed(music), target, held ? 1e-3 : 0.05) << target;
            UpdateMusicStream(music);
            EXPECT_NEAR(GetMusicTimePlayed(music), target, held ? 1e-3 : 0.05) << target;
        }
        if (held) rl::holdAudioMixing(false);
        EXPECT_EQ(IsMusicStreamPlaying(music), state == State::Playing);
        if (state == State::Paused) {
            ResumeMusicStream(music);
            expectPlaysOn(music, 4.0f, 0.1f);  // goes on from the target
        }
        UnloadMusicStream(music);
    }
}

TEST_F(RlMusic, StopRewindsAndPlayStartsAgainFromTheTop) {
    Music music = LoadMusicStream(toneFile(3.0).c_str());
    PlayMusicStream(music);
    SeekMusicStream(music, 1.5f);
    feedUntil(music, [&] { return GetMusicTimePlayed(music) >= 1.6f; });
    StopMusicStream(music);
    EXPECT_FALSE(IsMusicStreamPlaying(music));
    EXPECT_EQ(GetMusicTimePlayed(music), 0.0f);
    PlayMusicStream(music);
    expectPlaysOn(music, 0.0f, 0.1f);
    UnloadMusicStream(music);
}

TEST_F(RlMusic, EndOfFileLoopsOrStopsByTheLoopingFlag) {
    const std::string path = toneFile(0.4);
    for (bool looping : {true, false}) {
        SCOPED_TRACE(looping);
        Music music = LoadMusicStream(path.c_str());
        music.looping = looping;
        PlayMusicStream(music);
        bool stopped = false;
        float lastPlayed = 0;
        bool wrapped = false;
        // Until the stream wraps or stops; either ends the wait, so the
        // verdict is the same however fast the audio thread runs.
        feedUntil(music, [&] {
            if (!IsMusicStreamPlaying(music)) {
                stopped = true;
                return true;
            }
            const float played = GetMusicTimePlayed(music);
            wrapped = wrapped || played < lastPlayed;
            lastPlayed = played;
            return wrapped;
        });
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
    const bool held = rl::holdAudioMixing(true);
    SeekMusicStream(music, 2.75f);
    EXPECT_NEAR(GetMusicTimePlayed(music), 2.75f, held ? 1e-3 : 0.05);
    if (held) rl::holdAudioMixing(false);
    expectPlaysOn(music, 2.75f, 0.1f);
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

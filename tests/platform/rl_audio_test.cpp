#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_test_support.h"
#include "platform/rl/raylib.h"
#include "platform/rl/rl_audio_decoder.h"
#include "platform/rl/rl_audio_device.h"
#include "test_support/temp_dir.h"

// The system's audio and video drivers keep allocations for the life of the
// process; they are not the layer's leaks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using kestrove::TempDir;

// The game's own kind of sound: a synthesized 44100 Hz 16-bit mono wave.
struct ToneWave {
    std::vector<std::int16_t> samples;
    Wave wave{};
    explicit ToneWave(double seconds, double hz = 440) : samples(kestrove::test::sineSamples(seconds, hz)) {
        wave = Wave{static_cast<unsigned int>(samples.size()), 44100, 16, 1, samples.data()};
    }
};

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

TEST(RlAudioOff, EveryCallIsHarmlessWithoutADevice) {
    ASSERT_FALSE(IsAudioDeviceReady());
    ToneWave tone(0.1);
    Sound sound = LoadSoundFromWave(tone.wave);
    EXPECT_FALSE(IsSoundValid(sound));
    PlaySound(sound);
    SetSoundVolume(sound, 0.5f);
    EXPECT_FALSE(IsSoundPlaying(sound));
    UnloadSound(sound);

    TempDir dir;
    const std::string path = (dir.path / "song.wav").string();
    kestrove::test::writeWav(path, kestrove::test::sineSamples(1.0, 440), 1);
    Music music = LoadMusicStream(path.c_str());
    EXPECT_NEAR(GetMusicTimeLength(music), 1.0f, 1e-4);  // the length is still known
    PlayMusicStream(music);
    UpdateMusicStream(music);
    SetMusicPitch(music, 1.5f);
    EXPECT_FALSE(IsMusicStreamPlaying(music));
    PauseMusicStream(music);
    ResumeMusicStream(music);
    StopMusicStream(music);
    UnloadMusicStream(music);
    CloseAudioDevice();
}

struct RlSound : ::testing::Test {
    void SetUp() override {
        kestrove::test::useHeadlessAudio();
        InitAudioDevice();
        ASSERT_TRUE(IsAudioDeviceReady());
    }
    void TearDown() override { CloseAudioDevice(); }
};

TEST_F(RlSound, SoundFromAWavePlaysForItsLength) {
    ToneWave tone(0.2);
    Sound sound = LoadSoundFromWave(tone.wave);
    ASSERT_TRUE(IsSoundValid(sound));
    EXPECT_EQ(sound.frameCount, 8820u);
    SetSoundVolume(sound, 0.8f);
    // The device's mixer catches up on the time the machine stalled it, so a
    // sound can end sooner than its length after it was started; a device let
    // go starts its clock afresh and can mix no faster than time passes.
    const bool held = rl::holdAudioMixing(true);
    PlaySound(sound);
    EXPECT_TRUE(IsSoundPlaying(sound));
    if (held) rl::holdAudioMixing(false);
    const auto start = std::chrono::steady_clock::now();
    while (IsSoundPlaying(sound) && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) sleepSeconds(0.01);
    EXPECT_FALSE(IsSoundPlaying(sound));
    if (held) {
        EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.19);
    }
    UnloadSound(sound);
}

TEST_F(RlSound, EverySampleLayoutOfAWaveLoads) {
    std::vector<std::uint8_t> u8(4410 * 2, 128);
    std::vector<float> f32(4410, 0.25f);
    std::vector<std::int16_t> s16(4410 * 3, 100);
    struct Case {
        Wave wave;
        unsigned int channels;
    };
    const Case cases[] = {
        {Wave{4410, 22050, 8, 2, u8.data()}, 2},
        {Wave{4410, 44100, 32, 1, f32.data()}, 1},
        {Wave{4410, 48000, 16, 3, s16.data()}, 2},
    };
    for (const Case& c : cases) {
        Sound sound = LoadSoundFromWave(c.wave);
        EXPECT_TRUE(IsSoundValid(sound)) << c.wave.sampleSize;
        EXPECT_EQ(sound.stream.channels, c.channels) << c.wave.sampleSize;
        EXPECT_EQ(sound.stream.sampleRate, c.wave.sampleRate);
        UnloadSound(sound);
    }
    EXPECT_FALSE(IsSoundValid(LoadSoundFromWave(Wave{10, 44100, 24, 1, s16.data()})));
    EXPECT_FALSE(IsSoundValid(LoadSoundFromWave(Wave{})));
}

TEST_F(RlSound, LoadsSoundFilesAndRefusesOthers) {
    TempDir dir;
    const std::string good = (dir.path / "hit.wav").string();
    kestrove::test::writeWav(good, kestrove::test::sineSamples(0.05, 880, 2), 2);
    Sound sound = LoadSound(good.c_str());
    EXPECT_TRUE(IsSoundValid(sound));
    EXPECT_EQ(sound.frameCount, 2205u);
    UnloadSound(sound);
    const std::string bad = (dir.path / "hit.ogg").string();
    std::ofstream(bad) << "not audio";
    EXPECT_FALSE(IsSoundValid(LoadSound(bad.c_str())));
}

// Run only as a child of the capture test, under OpenAL's wave-file backend:
// plays a 0.3 s tone, then plays it again 0.15 s in.
TEST(RlSoundCaptureChild, DISABLED_PlayToneTwice) {
    InitAudioDevice();
    ASSERT_TRUE(IsAudioDeviceReady());
    ToneWave tone(0.3);
    Sound sound = LoadSoundFromWave(tone.wave);
    sleepSeconds(0.2);
    PlaySound(sound);
    sleepSeconds(0.15);
    PlaySound(sound);
    sleepSeconds(0.6);
    UnloadSound(sound);
    CloseAudioDevice();
}

double goertzelPower(const std::int16_t* samples, int count, int stride, double hz, double rate) {
    const double k = 2.0 * std::cos(2.0 * M_PI * hz / rate);
    double s1 = 0, s2 = 0;
    for (int i = 0; i < count; ++i) {
        const double s0 = samples[i * stride] / 32768.0 + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / count;
}

TEST(RlSoundCapture, PlayedToneIsInTheCaptureAndReplayRestartsIt) {
    TempDir dir;
    const std::string capture = (dir.path / "capture.wav").string();
    const std::string conf = (dir.path / "alsoft.conf").string();
    std::ofstream(conf) << "[general]\nfrequency = 44100\nchannels = stereo\nsample-type = int16\n"
                        << "[wave]\nfile = " << capture << "\n";
    const int status = kestrove::test::runProgram(
        {"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=RlSoundCaptureChild.*"},
        {"ALSOFT_CONF=" + conf, "ALSOFT_DRIVERS=wave"});
    ASSERT_EQ(status, 0);

    rl::AudioDecoder d;
    std::string error;
    ASSERT_TRUE(rl::openAudioDecoder(d, capture, error)) << error;
    std::vector<std::int16_t> samples(d.frameCount * d.channels);
    samples.resize(rl::readAudioFrames(d, samples.data(), d.frameCount) * d.channels);
    const double rate = d.sampleRate;
    const int channels = d.channels;
    rl::closeAudioDecoder(d);

    // 10 ms windows: the tone holds 440 Hz and next to nothing at 1000 Hz.
    const int window = static_cast<int>(rate / 100);
    int toneWindows = 0;
    for (std::size_t at = 0; at + window * channels <= samples.size(); at += window * channels) {
        const double at440 = goertzelPower(&samples[at], window, channels, 440, rate);
        const double at1000 = goertzelPower(&samples[at], window, channels, 1000, rate);
        if (at440 > 0.01 && at440 > 20 * at1000) ++toneWindows;
    }
    // Restarted after 0.15 s, the 0.3 s tone sounds for 0.45 s in all; a busy
    // machine may sleep past the restart, up to playing it twice in full
    // (0.6 s and a window); without the restart, 0.3 s.
    EXPECT_GE(toneWindows / 100.0, 0.40);
    EXPECT_LE(toneWindows / 100.0, 0.62);
}

}  // namespace

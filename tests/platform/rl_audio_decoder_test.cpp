/*
 * Checks that the audio decoder gives the right samples after a seek, fails cleanly on bad input
 * and reduces many channels to two. Sound files are made in a temporary directory, by sox or by a
 * test helper, then opened, read as interleaved 16-bit samples and closed. A complete straight
 * read serves as the reference for the seeks.
 */
#include "platform/rl/rl_audio_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/audio_test_support.h"
#include "test_support/temp_dir.h"

namespace {

using kestrove::TempDir;

// Reads from the decoder's current position to the end and leaves it there, so a caller wanting
// the whole file must use it before any other read. A block may be short, so only got * channels
// samples are kept; in full blocks of 4096, 132300 frames would end with one of 1228.
std::vector<std::int16_t> readAll(rl::AudioDecoder& d) {
    std::vector<std::int16_t> all;
    std::vector<std::int16_t> block(4096 * d.channels);
    for (;;) {
        const std::uint64_t got = rl::readAudioFrames(d, block.data(), 4096);
        if (got == 0) break;
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got * d.channels));
    }
    return all;
}

// Every seek must give exactly the samples a straight read gives at that frame.
// Noise makes a one-sample miss plain.
TEST(RlAudioDecoder, SeeksLandOnTheSampleAStraightReadGives) {
    if (!kestrove::test::haveSox()) GTEST_SKIP() << "sox is needed to make the test files";
    TempDir dir;
    for (const char* ext : {"ogg", "wav", "flac"}) {
        SCOPED_TRACE(ext);
        const std::string path = (dir.path / (std::string("noise.") + ext)).string();
        ASSERT_EQ(kestrove::test::runProgram({"sox", "-n", "-r", "44100", "-c", "2", path, "synth", "3", "whitenoise",
                                              "vol", "0.5"}),
                  0);
        rl::AudioDecoder d;
        std::string error;
        ASSERT_TRUE(rl::openAudioDecoder(d, path, error)) << error;
        EXPECT_EQ(d.channels, 2);
        EXPECT_EQ(d.sampleRate, 44100);
        // Three seconds at 44100 frames each.
        EXPECT_EQ(d.frameCount, 132300u);
        const std::vector<std::int16_t> straight = readAll(d);
        ASSERT_EQ(straight.size(), 132300u * 2);

        // The fixed seed gives the same targets on every run, so a failure can be repeated.
        std::mt19937 rng(7);
        // The start, an odd spot and both sides of a 4096-frame boundary. Staying 300 frames from
        // the end leaves room for the 256 frames read after each seek.
        std::vector<std::uint64_t> targets = {0, 1, 63, 4095, 4096, 132300 - 300};
        for (int i = 0; i < 40; ++i) targets.push_back(rng() % (132300 - 300));
        std::vector<std::int16_t> got(256 * 2);
        for (std::uint64_t target : targets) {
            ASSERT_TRUE(rl::seekAudioFrame(d, target)) << target;
            ASSERT_EQ(rl::readAudioFrames(d, got.data(), 256), 256u) << target;
            for (std::size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], straight[target * 2 + i]) << "seek " << target << " sample " << i;
        }
        rl::closeAudioDecoder(d);
    }
}

TEST(RlAudioDecoder, MissingOrNonAudioFilesFailWithAMessage) {
    TempDir dir;
    const std::string text = (dir.path / "notes.ogg").string();
    std::FILE* f = std::fopen(text.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The text begins with the marker of a real Ogg page, so looking at the first four bytes is
    // not enough to refuse it.
    std::fputs("OggS but not really an ogg file", f);
    std::fclose(f);
    for (const std::string& path : {text, (dir.path / "missing.wav").string()}) {
        rl::AudioDecoder d;
        std::string error;
        EXPECT_FALSE(rl::openAudioDecoder(d, path, error)) << path;
        EXPECT_FALSE(error.empty()) << path;
        std::int16_t sample[2];
        // A decoder whose opening failed must still accept reads, giving no frames, and a close.
        EXPECT_EQ(rl::readAudioFrames(d, sample, 1), 0u);
        rl::closeAudioDecoder(d);
    }
}

TEST(RlAudioDecoder, ExtraChannelsAreDroppedToStereo) {
    TempDir dir;
    const std::string path = (dir.path / "four.wav").string();
    std::vector<std::int16_t> samples;
    // Each sample names its own place: frame * 10 + channel. Frame 99, channel 1 is therefore 991,
    // and any mixing in of channels 2 and 3 would change the values checked below.
    for (int f = 0; f < 100; ++f)
        for (int c = 0; c < 4; ++c) samples.push_back(static_cast<std::int16_t>(f * 10 + c));
    kestrove::test::writeWav(path, samples, 4);
    rl::AudioDecoder d;
    std::string error;
    ASSERT_TRUE(rl::openAudioDecoder(d, path, error)) << error;
    EXPECT_EQ(d.channels, 2);
    std::vector<std::int16_t> got(200);
    ASSERT_EQ(rl::readAudioFrames(d, got.data(), 100), 100u);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 1);
    EXPECT_EQ(got[2], 10);
    EXPECT_EQ(got[199], 991);
    rl::closeAudioDecoder(d);
}

}  // namespace

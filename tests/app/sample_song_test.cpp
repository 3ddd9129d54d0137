/*
 * Checks the sample song from three sides: its chart source against fixed counts and times, the
 * built folder's music against the chart's length, and the rendered music against the notes.
 * decodeAll turns a music file back into samples, and rms measures how loud a stretch of them is.
 * Note times include the lead-in before the music, while sample positions count from the music's
 * first sample, so audioLeadIn is subtracted wherever the two meet.
 */
#include "app/sample_song.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "content/library_fixtures.h"
#include "engine/stepmania_reader.h"
#include "platform/rl/rl_audio_decoder.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;

// Both roots are macros set by the build. This path names the chart file itself and the next one a
// folder; loadStepManiaCharts is given either.
const fs::path kSourceChart = fs::path(KESTROVE_SAMPLES_SOURCE_DIR) / "lantern-run" / "lantern-run.sm";
const fs::path kBuiltFolder = fs::path(KESTROVE_SAMPLES_DIR) / "lantern-run";

// Returns the first note within a millionth of the beat, or null. The pointer leads into the
// chart, which must outlive it.
const Note* noteAtBeat(const Chart& chart, double beat) {
    for (const Note& note : chart.notes) {
        if (std::fabs(note.beat - beat) < 1e-6) return &note;
    }
    return nullptr;
}

std::vector<int16_t> decodeAll(const fs::path& file, int& rate) {
    rl::AudioDecoder decoder;
    std::string error;
    EXPECT_TRUE(rl::openAudioDecoder(decoder, file.string(), error)) << error;
    rate = decoder.sampleRate;
    // The buffer below holds one sample per frame, which is enough only for mono music.
    EXPECT_EQ(decoder.channels, 1);
    std::vector<int16_t> samples(static_cast<size_t>(decoder.frameCount));
    const uint64_t read = rl::readAudioFrames(decoder, samples.data(), decoder.frameCount);
    // Cut to the frames really read, so a short read does not leave zeros at the end that would
    // count as music.
    samples.resize(static_cast<size_t>(read));
    rl::closeAudioDecoder(decoder);
    return samples;
}

TEST(SampleSong, ChartReadsFourDifficultiesWithATempoChangeAndAStop) {
    std::string error;
    const std::vector<Chart> charts = loadStepManiaCharts(kSourceChart, &error);
    ASSERT_EQ(charts.size(), 4u) << error;
    struct Expected {
        const char* difficulty;
        int meter;
        size_t notes;
    };
    // Rows are matched to charts by index, so they must keep the order of the chart file.
    const Expected expected[] = {{"Beginner", 1, 32}, {"Easy", 3, 64}, {"Medium", 5, 121}, {"Hard", 8, 195}};
    for (size_t i = 0; i < charts.size(); ++i) {
        const Chart& chart = charts[i];
        SCOPED_TRACE(chart.difficulty);
        EXPECT_EQ(chart.title, "Lantern Run");
        EXPECT_EQ(chart.difficulty, expected[i].difficulty);
        EXPECT_EQ(chart.meter, expected[i].meter);
        EXPECT_EQ(chart.notes.size(), expected[i].notes);
        EXPECT_EQ(chart.minBpm, 120);
        EXPECT_EQ(chart.maxBpm, 150);
        EXPECT_EQ(chart.musicPath.filename(), "lantern-run.wav");
        // The last chord closes every chart, just past a minute in.
        EXPECT_NEAR(chart.lastNoteTime, 2.0 + 33.0 + 64 * 0.4, 1e-9);
    }
    // Lead-in 2 s; 120 BPM; a 1 s stop after the notes of beat 32; 150 BPM from beat 64.
    const Chart& hard = charts[3];
    struct Timed {
        double beat;
        double time;
    };
    // Before beat 64 a beat takes 0.5 s: beat 31.5 is 2 + 15.75 = 17.75. Beat 32 still sounds at
    // 18.0, and 32.5 comes after the stop, at 18 + 1 + 0.25 = 19.25. From 35.0 on a beat takes 0.4
    // s, so beat 128 is 35 + 25.6 = 60.6.
    const Timed timed[] = {{4, 4.0}, {31.5, 17.75}, {32, 18.0}, {32.5, 19.25}, {64, 35.0}, {65, 35.4}, {128, 60.6}};
    for (const Timed& t : timed) {
        const Note* note = noteAtBeat(hard, t.beat);
        ASSERT_NE(note, nullptr) << t.beat;
        EXPECT_NEAR(note->time, t.time, 1e-9) << t.beat;
    }
    EXPECT_GT(std::count_if(hard.notes.begin(), hard.notes.end(), [](const Note& n) { return n.isHold(); }), 0);
}

TEST(SampleSong, BuiltFolderHoldsTheChartAndMusicOfItsLength) {
    std::string error;
    const std::vector<Chart> charts = loadStepManiaCharts(kBuiltFolder, &error);
    ASSERT_EQ(charts.size(), 4u) << error;
    ASSERT_TRUE(fs::is_regular_file(charts[0].musicPath)) << charts[0].musicPath;
    int rate = 0;
    const std::vector<int16_t> samples = decodeAll(charts[0].musicPath, rate);
    ASSERT_EQ(rate, kSampleMusicRate);
    const double seconds = static_cast<double>(samples.size()) / rate;
    // Takes the last note from play time to music time: 60.6 - 2 = 58.6 seconds into the file.
    const double lastNoteInFile = charts[0].lastNoteTime - charts[0].audioLeadIn;
    EXPECT_GE(seconds, lastNoteInFile + kSampleMusicTail - 0.01);
    EXPECT_LE(seconds, lastNoteInFile + kSampleMusicTail + 0.01);
}

TEST(SampleSong, WrittenMusicDecodesToTheRenderedSamples) {
    TempDir dir;
    std::string error;
    const auto rendered = renderChartMusic(kSourceChart, error);
    ASSERT_TRUE(rendered.has_value()) << error;
    const fs::path out = dir.path / "music.wav";
    ASSERT_TRUE(writeChartMusic(kSourceChart, out, error)) << error;
    int rate = 0;
    // Compares every sample exactly, so a changed length or any loss in writing or decoding fails.
    EXPECT_EQ(decodeAll(out, rate), *rendered);

    // A file with no chart renders nothing and says why.
    const fs::path notChart = writeTestFile(dir.path / "empty.sm", "#TITLE:Nothing;\n");
    EXPECT_FALSE(writeChartMusic(notChart, dir.path / "none.wav", error));
    EXPECT_EQ(error, "No playable dance-single four-lane chart found.");
    // The failed call must not leave an output file behind.
    EXPECT_FALSE(fs::exists(dir.path / "none.wav"));
}

double rms(const std::vector<int16_t>& samples, double from, double to) {
    // A window before a note at the very start of the music would begin below zero, and a negative
    // number must not be converted to size_t. That window is then empty and counts as silence, 0.
    const auto a = static_cast<size_t>(std::max(0.0, from) * kSampleMusicRate);
    const auto b = std::min(samples.size(), static_cast<size_t>(to * kSampleMusicRate));
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0;
}

TEST(SampleSong, EveryNoteOfEveryChartStartsASoundOfTheMusic) {
    std::string error;
    const auto music = renderChartMusic(kSourceChart, error);
    ASSERT_TRUE(music.has_value()) << error;
    // The source has one piece of music for all four difficulties, so the notes of each chart are
    // held against the same samples.
    for (const Chart& chart : loadStepManiaCharts(kSourceChart, &error)) {
        for (const Note& note : chart.notes) {
            const double t = note.time - chart.audioLeadIn;
            // The 25 ms after the note are louder than the 25 ms before it.
            EXPECT_GT(rms(*music, t, t + 0.025), 1.2 * rms(*music, t - 0.025, t))
                << chart.difficulty << " beat " << note.beat;
        }
    }
}

}  // namespace
}  // namespace kestrove

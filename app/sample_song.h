// The music of the bundled sample song, made by the game itself: the song's
// chart file is read with the StepMania reader, and its timing and its
// hardest chart's notes are played on the synthesized tones (a beat of kick,
// hat and bass over a pad, one melody tone per note), so every note lands on
// a sound of the music. Rendered at build time by tools/render_sample_music.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrove {

inline constexpr int kSampleMusicRate = 44100;
// Seconds the last chord rings after the last beat.
inline constexpr double kSampleMusicTail = 3.0;

// Mono 16-bit samples at kSampleMusicRate, from the file's music start (beat
// 0 at -OFFSET) to the last note's end + kSampleMusicTail. Empty, with the
// reader's message in `error`, when the file holds no playable chart.
std::optional<std::vector<int16_t>> renderChartMusic(const std::filesystem::path& chartFile, std::string& error);

// The bytes of a 16-bit PCM mono WAV file holding the samples.
std::string encodeWavMono16(const std::vector<int16_t>& samples, int sampleRate);

// Renders the chart's music and writes it as a WAV file (atomically); false
// with the reason in `error`.
bool writeChartMusic(const std::filesystem::path& chartFile, const std::filesystem::path& outFile,
                     std::string& error);

}  // namespace kestrove

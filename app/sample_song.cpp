/*
 * Turns a step chart into its own backing track and packs the result as a WAV file.
 * renderChartMusic picks one chart, rebuilds its timing from the file's text, then adds each tone
 * into one float buffer at the second its beat falls on, and only at the end scales the sum to 16
 * bits. Bass, pad and melody read the same four-bar chord loop, so they agree at any beat.
 * writeChartMusic chains rendering, encoding and the atomic write, and a failure travels back
 * through the error string.
 */
#include "app/sample_song.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/synth_sounds.h"
#include "core/atomic_file.h"
#include "core/text.h"
#include "engine/chart.h"
#include "engine/stepmania_reader.h"
#include "engine/stepmania_text.h"
#include "engine/stepmania_timing.h"

namespace kestrove {

namespace {

// One bar a chord, four bars round: A minor, F, C, G. Per chord its bass root
// and the melody tone of each lane (Left to Right rising), as MIDI numbers.
struct BarChord {
    int bass;
    std::array<int, 4> lanes;
    // Held together under the whole bar, whatever notes the chart has there.
    std::array<int, 3> pad;
};
constexpr std::array<BarChord, 4> kProgression = {{
    {45, {69, 72, 76, 81}, {57, 60, 64}},  // Am
    {41, {65, 69, 72, 77}, {53, 57, 60}},  // F
    {48, {72, 76, 79, 84}, {55, 60, 64}},  // C
    {43, {67, 71, 74, 79}, {55, 59, 62}},  // G
}};

// Equal temperament around note 69 at 440 Hz: 12 notes up double the pitch, so 81 gives 880 and
// 45, two octaves down, gives 110.
float midiHz(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

const BarChord& chordAtBeat(double beat) {
    // The nudge lets a beat that rounding left just short of a bar line, such as 3.9999999, count
    // as the bar it opens.
    const auto bar = static_cast<int64_t>(std::floor(beat / 4.0 + 1e-6));
    // The second modulo keeps beats before 0 in range: beat -1 lies in bar -1, which becomes index
    // 3.
    return kProgression[static_cast<size_t>(((bar % 4) + 4) % 4)];
}

struct Mixer {
    // The running sum. It must have its full length before tones are added, and it may pass 1.0
    // because scaling comes last.
    std::vector<float> mix;

    // Adds one synthesized tone at `seconds` scaled by `level`.
    void add(double seconds, const ToneParams& tone, float level) {
        // Negated comparisons also turn away NaN, which would pass a plain "less than" test and
        // reach the cast to an index.
        if (!(seconds >= 0) || !(tone.duration > 0)) return;
        const std::vector<int16_t> samples = synthesizeToneSamples(tone);
        const auto start = static_cast<size_t>(std::llround(seconds * kSampleMusicRate));
        // Has to come before the subtraction below, which would wrap around for a start past the
        // end. A tone that begins inside the buffer but outlasts it is cut.
        if (start >= mix.size()) return;
        const size_t count = std::min(samples.size(), mix.size() - start);
        for (size_t i = 0; i < count; ++i) mix[start + i] += level * static_cast<float>(samples[i]) / 32767.0f;
    }
};

// The timing of the file's chart with this index in the list of sections.
std::optional<TimingData> chartTiming(const std::filesystem::path& file, int32_t chartIndex) {
    const std::optional<std::string> bytes = readWholeFile(file);
    if (!bytes) return std::nullopt;
    const std::vector<StepManiaTag> tags = tokenizeStepManiaTags(readChartText(*bytes));
    const StepManiaSongTags songTags = buildSongTags(tags);
    const StepManiaFileKind kind =
        pathExtensionLower(file) == ".ssc" ? StepManiaFileKind::Ssc : StepManiaFileKind::Sm;
    std::vector<StepManiaSection> sections;
    if (kind == StepManiaFileKind::Ssc) sections = readSscSections(tags);
    // An .ssc file that yields no sections of its own layout is read as .sm sections, while its
    // timing is still built as Ssc.
    if (sections.empty()) sections = readSmSections(tags);
    if (chartIndex < 0 || static_cast<size_t>(chartIndex) >= sections.size()) return std::nullopt;
    return buildTimingData(songTags, sections[static_cast<size_t>(chartIndex)], kind);
}

}  // namespace

std::optional<std::vector<int16_t>> renderChartMusic(const std::filesystem::path& chartFile, std::string& error) {
    std::vector<Chart> charts = loadStepManiaCharts(chartFile, &error);
    if (charts.empty()) return std::nullopt;
    // Hardest means the most notes, not the highest meter; among equal counts the first chart is
    // kept.
    const auto hardest = std::max_element(charts.begin(), charts.end(), [](const Chart& a, const Chart& b) {
        return a.notes.size() < b.notes.size();
    });
    const Chart& chart = *hardest;
    const std::optional<TimingData> timing = chartTiming(chart.sourcePath, chart.chartIndex);
    if (!timing) {
        error = "Chart file is empty or could not be read.";
        return std::nullopt;
    }
    const auto at = [&](double beat) { return timing->beatToSeconds(beat); };

    double lastBeat = 0;
    // A hold counts to its end, so a long hold can outlast a later tap and set the length.
    for (const Note& note : chart.notes) lastBeat = std::max(lastBeat, note.isHold() ? note.endBeat : note.beat);
    const double length = at(lastBeat) + kSampleMusicTail;
    Mixer mixer;
    // A last beat at 90 s gives 93 s, or 4101300 samples. The buffer never grows after this.
    mixer.mix.assign(static_cast<size_t>(std::ceil(length * kSampleMusicRate)), 0.0f);
    const auto play = [&](double beat, const ToneParams& tone, float level) {
        mixer.add(at(beat), tone, level);
    };

    // Whole beats before the last one: a last beat of 16 gives beats 0 to 15, and beat 16 is left
    // to the closing chord.
    const auto beats = static_cast<int>(std::floor(lastBeat + 1e-6));
    for (int beat = 0; beat < beats; ++beat) {
        const BarChord& chord = chordAtBeat(beat);
        // Over a stop the bass rings on through the pause.
        const double beatSeconds = at(beat + 1) - at(beat);
        play(beat, {150, 0.16f, 0.95f, -95}, 0.55f);  // kick
        if (beat % 2 == 1) play(beat, {230, 0.11f, 0.6f, -70}, 0.22f);
        play(beat + 0.5, {5200, 0.025f, 0.5f, -400}, 0.05f);  // hat
        // The bass jumps an octave on odd beats: over the first chord it alternates 45 and 57.
        const int root = beat % 2 == 0 ? chord.bass : chord.bass + 12;
        play(beat, {midiHz(root), static_cast<float>(beatSeconds * 0.85), 0.8f, 0}, 0.32f);
        if (beat % 4 == 0) {
            // Measured through the timing, so tempo changes inside the bar count. The pad runs 2
            // percent over, leaving no gap before the next chord.
            const float barSeconds = static_cast<float>(at(beat + 4) - at(beat));
            for (int note : chord.pad) play(beat, {midiHz(note), barSeconds * 1.02f, 0.5f, 0}, 0.06f);
        }
    }
    for (const Note& note : chart.notes) {
        const int midi = chordAtBeat(note.beat).lanes[static_cast<size_t>(note.lane) % 4];
        // Compares where the note starts, so a hold that merely ends on the last beat keeps its
        // hold length. Notes starting there ring for 2.7 s.
        const bool last = note.beat >= lastBeat - 1e-6;
        const double seconds = last          ? kSampleMusicTail * 0.9
                               : note.isHold() ? note.endTime - note.time + 0.08
                                               : 0.18;
        // A short bright pluck marks the note's start; the body carries holds.
        play(note.beat, {midiHz(midi + 12), 0.07f, 0.8f, 0}, 0.14f);
        play(note.beat, {midiHz(midi), 0.1f, 0.8f, 0}, 0.2f);
        play(note.beat, {midiHz(midi), static_cast<float>(seconds), 0.8f, 0}, 0.2f);
        play(note.beat, {midiHz(midi - 12), static_cast<float>(seconds), 0.6f, 0}, 0.08f);
    }
    // The closing chord rings over its root.
    const BarChord& closing = chordAtBeat(lastBeat);
    play(lastBeat, {midiHz(closing.bass), static_cast<float>(kSampleMusicTail * 0.95), 0.9f, 0}, 0.3f);
    for (int note : closing.pad) play(lastBeat, {midiHz(note), static_cast<float>(kSampleMusicTail * 0.95), 0.5f, 0}, 0.08f);

    float peak = 0;
    for (float v : mixer.mix) peak = std::max(peak, std::fabs(v));
    // Brings the loudest point to 0.85 whatever the number of tones: a peak of 2.0 gives 0.425. A
    // silent mix would divide by zero, so it takes 0.
    const float scale = peak > 0 ? 0.85f / peak : 0;
    std::vector<int16_t> samples(mixer.mix.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(std::lround(std::clamp(mixer.mix[i] * scale, -1.0f, 1.0f) * 32767.0f));
    }
    return samples;
}

std::string encodeWavMono16(const std::vector<int16_t>& samples, int sampleRate) {
    std::string bytes;
    // Writes the low byte first on any machine, as WAV needs: 44100 in four bytes becomes 44 AC 00
    // 00 in hex.
    const auto put = [&bytes](uint32_t value, int width) {
        for (int i = 0; i < width; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    bytes += "RIFF";
    // Counts what follows this field: 36 more header bytes plus the samples, so 100 samples give
    // 236.
    put(36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(static_cast<uint32_t>(sampleRate), 4);
    // Bytes per second, then bytes per sample frame, then bits per sample; all three follow from
    // mono 16-bit and must change together.
    put(static_cast<uint32_t>(sampleRate) * 2, 4);
    put(2, 2);
    put(16, 2);
    bytes += "data";
    put(dataBytes, 4);
    for (int16_t v : samples) put(static_cast<uint16_t>(v), 2);
    return bytes;
}

bool writeChartMusic(const std::filesystem::path& chartFile, const std::filesystem::path& outFile,
                     std::string& error) {
    const std::optional<std::vector<int16_t>> samples = renderChartMusic(chartFile, error);
    if (!samples) return false;
    return writeFileAtomically(outFile, encodeWavMono16(*samples, kSampleMusicRate), error);
}

}  // namespace kestrove

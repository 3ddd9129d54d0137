// The play options that rewrite a chart before a play: lane mods, pattern
// density, chart filters, rate and offset.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/settings.h"
#include "engine/chart.h"

namespace kestrove {

namespace {

constexpr double kRowTimeTolerance = 0.0005;
constexpr double kRowBeatTolerance = 0.0001;

// Row number of every note, walking the notes in array order: a note joins the
// current row when its time or its beat is close to the row's first note.
std::vector<size_t> rowNumbers(const std::vector<Note>& notes) {
    std::vector<size_t> rows(notes.size(), 0);
    size_t row = 0;
    size_t rowStart = 0;
    for (size_t i = 0; i < notes.size(); ++i) {
        if (i > 0) {
            const Note& first = notes[rowStart];
            const bool sameRow = std::fabs(notes[i].time - first.time) <= kRowTimeTolerance ||
                                 std::fabs(notes[i].beat - first.beat) <= kRowBeatTolerance;
            if (!sameRow) {
                ++row;
                rowStart = i;
            }
        }
        rows[i] = row;
    }
    return rows;
}

int32_t laneIndex(const Note& note) { return static_cast<int32_t>(note.lane) & 3; }

// One permutation of the four lanes per chart, from a linear congruential
// generator, so the same chart always shuffles the same way.
std::array<int32_t, 4> shufflePermutation(uint32_t seed) {
    std::array<int32_t, 4> lanes = {0, 1, 2, 3};
    uint32_t state = seed;
    for (uint32_t i = 3; i >= 1; --i) {
        state = state * 1664525u + 1013904223u;
        const uint32_t j = state % (i + 1);
        std::swap(lanes[i], lanes[j]);
    }
    return lanes;
}

int32_t movedLane(int32_t mod, int32_t lane, const std::array<int32_t, 4>& permutation, uint32_t seed, int32_t id) {
    switch (static_cast<LaneMod>(mod)) {
        case LaneMod::Mirror: return 3 - lane;
        case LaneMod::Left: return (lane + 3) % 4;
        case LaneMod::Right: return (lane + 1) % 4;
        case LaneMod::Shuffle: return permutation[static_cast<size_t>(lane & 3)];
        case LaneMod::SuperShuffle: return static_cast<int32_t>(((seed ^ static_cast<uint32_t>(id)) + 1u) & 3u);
        default: return lane;
    }
}

void clearPlayFlags(Note& note) {
    note.judged = false;
    note.holdActive = false;
    note.holdDone = false;
}

}  // namespace

void Chart::applyModifiers(const Settings& settings) {
    const uint32_t seed = shuffleSeed();
    const std::array<int32_t, 4> permutation = shufflePermutation(seed);
    const bool movesLanes = settings.laneMod >= 1 && settings.laneMod <= 5;
    for (Note& note : notes) {
        if (movesLanes) {
            const int32_t lane = movedLane(settings.laneMod, laneIndex(note), permutation, seed, note.id);
            note.lane = static_cast<Direction>(lane);
        }
        clearPlayFlags(note);
        // A tap keeps no end: a stale end time would turn it into a hold once
        // the rate or offset moves its head away from that end.
        if (!note.isHold()) {
            note.endTime = 0;
            note.endBeat = 0;
        }
    }

    applyPatternDensity(settings.patternDensity);
    applyChartFilter(static_cast<ChartFilter>(settings.chartFilter));

    double rate = std::isfinite(settings.playbackRate) ? static_cast<double>(settings.playbackRate) : 1.0;
    rate = rate > 2.0 ? 2.0 : (rate < 0.5 ? 0.5 : rate);
    const double offset =
        std::isfinite(settings.chartOffsetMs) ? static_cast<double>(settings.chartOffsetMs) / 1000.0 : 0.0;
    if (std::fabs(rate - 1.0) > 0.0001 || std::fabs(offset) > 0.000001) {
        // The lead-in is not scaled, so the first beat of the music stays
        // where the audio starts.
        const auto moved = [&](double t) { return (t - audioLeadIn) / rate + audioLeadIn + offset; };
        for (Note& note : notes) {
            const bool hold = note.isHold();
            note.time = moved(note.time);
            if (hold) note.endTime = moved(note.endTime);
        }
        minBpm *= rate;
        maxBpm *= rate;
    }

    sortNotes();
}

void Chart::applyPatternDensity(double factor) {
    if (notes.empty() || !std::isfinite(factor)) return;
    factor = factor > 1.75 ? 1.75 : (factor < 0.35 ? 0.35 : factor);
    if (std::fabs(factor - 1.0) <= 0.001) return;

    const std::vector<size_t> rows = rowNumbers(notes);
    const size_t rowCount = rows.back() + 1;
    std::vector<Note> result;
    result.reserve(factor > 1 ? notes.size() * 2 : notes.size());

    if (factor < 1) {
        // Keep about factor x rows, evenly spread; the first and last rows stay.
        std::vector<bool> keep(rowCount, false);
        double sum = 0;
        for (size_t i = 0; i < rowCount; ++i) {
            if (i == 0 || i + 1 == rowCount || sum <= static_cast<double>(i) + 0.0001) {
                keep[i] = true;
                sum += 1.0 / factor;
            }
        }
        for (size_t n = 0; n < notes.size(); ++n) {
            if (keep[rows[n]]) result.push_back(notes[n]);
        }
        notes = std::move(result);
        return;
    }

    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < rowCount; ++i) {
        const size_t rowBegin = n;
        std::array<bool, 4> used = {false, false, false, false};
        while (n < notes.size() && rows[n] == i) {
            used[static_cast<size_t>(laneIndex(notes[n]))] = true;
            result.push_back(notes[n]);
            ++n;
        }
        sum += factor - 1.0;
        if (sum < 1.0) continue;
        sum -= 1.0;
        const Note& first = notes[rowBegin];
        const int64_t start = ((static_cast<int64_t>(first.id) + static_cast<int64_t>(i)) % 4 + 4) % 4;
        for (int64_t step = 0; step < 4; ++step) {
            const auto lane = static_cast<size_t>((start + step) % 4);
            if (used[lane]) continue;
            Note extra = first;
            extra.lane = static_cast<Direction>(lane);
            clearPlayFlags(extra);
            result.push_back(extra);
            break;
        }
    }
    notes = std::move(result);
}

void Chart::applyChartFilter(ChartFilter filter) {
    if (notes.empty()) return;
    const std::vector<size_t> rows = rowNumbers(notes);

    if (filter == ChartFilter::NoJacks) {
        std::array<bool, 4> previous = {false, false, false, false};
        std::array<bool, 4> current = {false, false, false, false};
        size_t currentRow = 0;
        for (size_t n = 0; n < notes.size(); ++n) {
            if (rows[n] != currentRow) {
                previous = current;
                current = {false, false, false, false};
                currentRow = rows[n];
            }
            int32_t lane = laneIndex(notes[n]);
            // A note that lands on a lane a moved note of its own row already
            // took moves on as well, so the filter never stacks two notes.
            if (previous[static_cast<size_t>(lane)] || current[static_cast<size_t>(lane)]) {
                for (int32_t step = 1; step <= 3; ++step) {
                    const int32_t candidate = (lane + step) % 4;
                    if (!previous[static_cast<size_t>(candidate)] && !current[static_cast<size_t>(candidate)]) {
                        lane = candidate;
                        break;
                    }
                }
            }
            notes[n].lane = static_cast<Direction>(lane);
            current[static_cast<size_t>(lane)] = true;
        }
        return;
    }

    if (filter != ChartFilter::NoChords && filter != ChartFilter::Lighten) return;
    std::vector<Note> kept;
    kept.reserve(notes.size());
    for (size_t n = 0; n < notes.size(); ++n) {
        const bool firstOfRow = n == 0 || rows[n] != rows[n - 1];
        const bool keep = filter == ChartFilter::NoChords ? firstOfRow : rows[n] % 2 == 0;
        if (keep) kept.push_back(notes[n]);
    }
    if (!kept.empty()) notes = std::move(kept);
}

}  // namespace kestrove

/*
 * Checks that chartFingerprint gives the same id as building a chart's whole text and hashing it
 * with fnv1aHex. fingerprintByText is that plain reference, and each test hands one chart to both
 * and compares the ids. Single numbers go through expectSameAsText, which wraps them in a one-note
 * chart, first from a fixed list and then from a generator. The last test compares charts of up to
 * 500 notes. The generators have fixed seeds, so a failing value turns up again on the next run.
 */
#include "content/chart_fingerprint.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/hash.h"
#include "core/number_text.h"

namespace kestrove {
namespace {

// The id as it was first defined: the whole text built with formatDoubleG6,
// then hashed. The fast fingerprint must give the same id for every chart.
std::string fingerprintByText(const Chart& chart) {
    // A bar ends each chart field and each note, and colons part the seven values of a note.
    // chartOfOneNote(0.25, -0.25, 0.75, 0.25 / 7) gives
    // "T|A|Hard|7|1:2:0:0.25:-0.25:0.75:0.0357143|".
    std::string text = chart.title + "|" + chart.artist + "|" + chart.difficulty + "|" + formatInt(chart.meter) + "|";
    for (const Note& note : chart.notes) {
        text += formatInt(note.id) + ":" + formatInt(static_cast<int32_t>(note.lane)) + ":" +
                formatInt(static_cast<int32_t>(note.kind)) + ":" + formatDoubleG6(note.beat) + ":" +
                formatDoubleG6(note.time) + ":" + formatDoubleG6(note.endBeat) + ":" +
                formatDoubleG6(note.endTime) + "|";
    }
    return fnv1aHex(text);
}

Chart chartOfOneNote(double beat, double time, double endBeat, double endTime) {
    Chart chart;
    chart.title = "T";
    chart.artist = "A";
    chart.difficulty = "Hard";
    chart.meter = 7;
    Note note;
    note.id = 1;
    note.lane = Direction::Up;
    note.beat = beat;
    note.time = time;
    note.endBeat = endBeat;
    note.endTime = endTime;
    chart.notes.push_back(note);
    return chart;
}

void expectSameAsText(double value) {
    // One value tests four numbers, its negative among them. For the largest double, value * 3
    // overflows, so the text of infinity is compared as well.
    const Chart chart = chartOfOneNote(value, -value, value * 3, value / 7);
    EXPECT_EQ(chartFingerprint(chart), fingerprintByText(chart))
        << formatDoubleExact(value) << " (\"" << formatDoubleG6(value) << "\")";
}

TEST(ChartFingerprint, MatchesTheTextDefinitionOnValuesThatStressSixDigitFormatting) {
    const double doubles[] = {
        0.0, -0.0, 1, -1, 2, 10, 100000, 999999, 1000000, 123456, -123456, 1e21, -1e21, 1e-5, 1e-4, 0.0001,
        0.1 + 0.2, 0.3, 1.0 / 3, 2.0 / 3, 174.5, 0.25, 12.345678, 1.5e6,
        std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(), 2.2e-310,
        std::numeric_limits<double>::min(), std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::epsilon(),
        // ties and near-ties at the sixth significant digit
        100000.5, 100001.5, 12345.25, 12345.35, 1.234565, 1.2345650000000001, 2.5000005, 999999.5, 999999.4999999,
        99999.95, 99999.949999, 9.999995, 9.9999949, 0.0001234565, 1.0000005, 1.00000049999, 5.5e-5, 0.99999995,
        // the shapes of beats and times
        1.0 / 48, 17.0 / 48, 191.0 / 3, 0.375, 2.0 + 1.0 / 192, 60.0 / 137 * 91, 3.4166666666666665, 599.99999999,
    };
    for (const double value : doubles) expectSameAsText(value);
}

TEST(ChartFingerprint, MatchesTheTextDefinitionOnSeededRandomValues) {
    std::mt19937_64 random(20240517);
    std::uniform_int_distribution<int> decimals(-9, 9);
    std::uniform_int_distribution<int64_t> mantissa(1, 99999999);
    std::uniform_int_distribution<int> ticks(0, 48 * 4000);
    std::uniform_real_distribution<double> bpm(60, 300);
    for (int i = 0; i < 100000; ++i) {
        double value = 0;
        switch (i % 5) {
            case 0: {  // any finite bit pattern
                // Random bits can also spell NaN or infinity, and those are drawn again.
                do {
                    value = std::bit_cast<double>(random());
                } while (!std::isfinite(value));
                break;
            }
            case 1:  // up to eight significant decimal digits at any scale
                value = static_cast<double>(mantissa(random)) * std::pow(10.0, decimals(random));
                break;
            case 2:  // a beat on a 1/48 grid
                value = ticks(random) / 48.0;
                break;
            case 3:  // that beat's time at some tempo, lead-in included
                value = 2.0 + ticks(random) / 48.0 * 60.0 / bpm(random);
                break;
            default: {  // exactly halfway between two six-digit values
                // digits has six places, 100000 to 999999, and the exponent runs from -8 to -2
                // because % keeps the sign of decimals. With 123456 and -5 the value is about
                // 1.234565, midway between 1.23456 and 1.23457.
                const double digits = static_cast<double>(mantissa(random) % 900000 + 100000);
                value = (digits + 0.5) * std::pow(10.0, decimals(random) % 4 - 5);
                break;
            }
        }
        if (random() & 1) value = -value;
        expectSameAsText(value);
        // EXPECT_EQ does not end the test, so this stops at the first bad value instead of
        // reporting up to 100000 of them.
        if (HasFailure()) break;
    }
}

TEST(ChartFingerprint, WholeChartsMatchTheTextDefinition) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(0.01, 0.75);
    for (int noteCount : {0, 1, 2, 500}) {
        Chart chart;
        chart.title = "Ti\tt\"le";
        chart.artist = "";
        // The artist is empty in each chart, so the one-note chart, with no difficulty either, has
        // three bars in a row in its text.
        chart.difficulty = noteCount == 1 ? "" : "Challenge";
        chart.meter = -noteCount;
        double beat = 0;
        for (int i = 0; i < noteCount; ++i) {
            beat += step(random);
            Note note;
            note.id = i + 1;
            note.lane = static_cast<Direction>(random() % 4);
            note.kind = static_cast<NoteKind>(random() % 3);
            note.beat = beat;
            note.time = 1.5 + beat * 0.4;
            // Notes 0, 3, 6 and so on end one beat later, and 0.4 seconds is what one beat adds to
            // time above. The others keep the default end.
            if (i % 3 == 0) {
                note.endBeat = beat + 1;
                note.endTime = note.time + 0.4;
            }
            chart.notes.push_back(note);
        }
        EXPECT_EQ(chartFingerprint(chart), fingerprintByText(chart)) << noteCount << " notes";
    }
}

}  // namespace
}  // namespace kestrove

// Procedural battle notes: an endless stream of Attack and Defense taps, one
// a beat from 2 s on, in random lanes, with an extra tap every eight beats.
// Used by battle rounds that run without a chart.
#pragma once

#include <cstdint>

#include "engine/chart.h"
#include "engine/random_draws.h"

namespace kestrove {

struct PlayerState;

struct NoteGenerator {
    RandomSource random;  // seeded once; resets never reseed it
    double interval = 60.0 / 126.0;  // seconds between regular taps
    double nextTime = 2.0;           // time of the next regular tap
    int32_t nextId = 1;
    int32_t step = 0;  // number of the next regular tap

    NoteGenerator(uint32_t seed, double bpm);

    // Starts over at the given time with id 1 and step 0; the draws run on.
    void reset(double startTime);
    // Appends notes to the side until nextTime is past the horizon (nothing
    // for a horizon that is not finite).
    void fillUntil(PlayerState& side, double horizon);
    // One tap at the time: next id, a random lane, Attack with chance 0.54
    // else Defense, beat = the current step.
    Note makeNote(double time);
};

}  // namespace kestrove

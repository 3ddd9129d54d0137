/*
 * Fills a side's note list up to a horizon with random battle taps on a fixed beat. fillUntil
 * continues from nextTime, so repeated calls add each beat once.
 */
#include "engine/note_generator.h"

#include <cmath>

#include "engine/player_state.h"

namespace kestrove {

NoteGenerator::NoteGenerator(uint32_t seed, double bpm) : random(seed), interval(60.0 / bpm) {}

void NoteGenerator::reset(double startTime) {
    nextTime = startTime;
    nextId = 1;
    step = 0;
}

Note NoteGenerator::makeNote(double time) {
    Note note;
    note.id = nextId++;
    note.lane = static_cast<Direction>(drawLane(random));
    note.kind = drawUniform(random) < 0.54 ? NoteKind::Attack : NoteKind::Defense;
    note.beat = static_cast<double>(step);
    note.time = time;
    return note;
}

void NoteGenerator::fillUntil(PlayerState& side, double horizon) {
    // An interval that does not move time forward would never reach the horizon.
    if (!std::isfinite(horizon) || !(interval > 0) || !std::isfinite(interval)) return;
    while (nextTime <= horizon) {
        side.addNote(makeNote(nextTime));
        // The first extra tap comes with step 14, then 22, 30 and so on, half an interval after
        // the regular one and with the same beat number.
        if (step > 8 && step % 8 == 6) side.addNote(makeNote(nextTime + interval * 0.5));
        nextTime += interval;
        ++step;
    }
}

}  // namespace kestrove

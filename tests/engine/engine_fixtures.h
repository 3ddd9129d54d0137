// Small note and chart builders shared by the match engine tests.
#pragma once

#include <vector>

#include "engine/chart.h"
#include "engine/player_state.h"

namespace kestrove::fixtures {

// A negative beat asks for the derived one at two beats per second, which matches chartOf's 120
// BPM: a tap at 2.0 s gets beat 4. A beat of 0 is kept as given.
inline Note tap(double time, int lane, NoteKind kind = NoteKind::Dance, double beat = -1) {
    Note note;
    note.time = time;
    note.lane = static_cast<Direction>(lane);
    note.kind = kind;
    note.beat = beat < 0 ? time * 2.0 : beat;
    return note;
}

inline Note hold(double time, double endTime, int lane, NoteKind kind = NoteKind::Dance) {
    Note note = tap(time, lane, kind);
    note.endTime = endTime;
    note.endBeat = endTime * 2.0;
    return note;
}

// Sorting renumbers the ids and sets the first and last note times, so callers may list notes in
// any order.
inline Chart chartOf(std::vector<Note> notes) {
    Chart chart;
    chart.title = "Song";
    chart.difficulty = "Hard";
    chart.meter = 9;
    chart.minBpm = 120;
    chart.maxBpm = 120;
    chart.notes = std::move(notes);
    chart.sortNotes();
    return chart;
}

inline constexpr LaneFlags kAllHeld{true, true, true, true};
inline constexpr LaneFlags kNoneHeld{false, false, false, false};

}  // namespace kestrove::fixtures

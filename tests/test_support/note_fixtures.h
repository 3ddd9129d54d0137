// A note with the fields chart-format tests care about.
#pragma once

#include "engine/chart.h"

namespace kestrove {

inline Note makeNote(int id, int lane, double beat, double time, double endBeat = 0, double endTime = 0,
                     NoteKind kind = NoteKind::Dance) {
    Note note;
    note.id = id;
    note.lane = static_cast<Direction>(lane);
    note.kind = kind;
    note.beat = beat;
    note.time = time;
    note.endBeat = endBeat;
    note.endTime = endTime;
    return note;
}

}  // namespace kestrove

// The lane presses of a frame: which lanes a side pressed, when on the match
// clock each press happened, and the kind of a press in battle play, from the
// bound attack, defense and dance keys of the side.
#pragma once

#include <optional>
#include <vector>

#include "core/input_actions.h"
#include "engine/chart.h"
#include "engine/player_state.h"

namespace kestrove {

struct Match;
struct Settings;

// The attack and defense actions of a side's lane (0 player one, any other
// value player two).
InputAction attackAction(int side, int lane);
InputAction defenseAction(int side, int lane);

// Where a frame's input lies on the match clock. The platform collected the
// frame's events at `collectedAt` (input-clock seconds); the match clock was
// `previous` at the collection before, and the frame's step brings it to
// `atCollection`, since a frame lasts from one collection to the next.
struct InputClock {
    double previous = 0;
    double atCollection = 0;
    double collectedAt = 0;
};

// The frame's clock while the match still stands before the frame's step
// (presses are handed over first), and once it has taken it (held lanes).
InputClock inputClockBeforeStep(const Match& match, double frameSeconds, const InputFrame& frame);
InputClock inputClockAfterStep(const Match& match, double frameSeconds, const InputFrame& frame);

// The match clock at which a change stamped `time` happened: the clock at the
// collection less the wall time between the change and the collection (the
// clock runs in wall seconds; a rate lives in the note times), never before
// the previous collection's clock and never after this one's.
double clockTimeOf(const InputClock& clock, double time);

// One press of a lane this frame: when, and which of the side's actions of
// the lane it came through.
struct LanePress {
    int lane = 0;
    double time = 0;
    bool attack = false;
    bool defense = false;
    bool dance = false;  // player one's dance action (player two has none)
};

// The frame's presses through the bindings of the side in the order they happened (lanes in order
// at equal times). Each key or button going down is one press; a lane whose
// attack and defense actions both went down in the frame makes one press, at
// the first of them, carrying both. An action seen pressed without a change
// of its own (more changes than the frame keeps) presses at the collection.
// `danceOnly`: only player one's dance actions count (solo play).
std::vector<LanePress> lanePresses(const Settings& settings, const InputFrame& frame, const InputClock& clock,
                                   int side, bool danceOnly);

// The kind of a press in battle play on the side's board, or none. A dance
// key alone (player one's bindings only) only ever hits a battle note; attack and defense together pick Defense while the
// side has junk, else the nearest battle note's kind, else Attack.
std::optional<NoteKind> battlePressKind(const Match& match, int side, const LanePress& press);

// The kind of this frame's press in the lane of the side (0 player one, any
// other value player two), or none, from the frame's pressed actions.
std::optional<NoteKind> laneKeyPress(const Match& match, const Settings& settings, int side, int lane,
                                     double songTime);

// The lanes of the side whose keys of each kind are down in the frame (dance:
// player one's dance keys, for either side), and for each kind and lane not
// down, when in the frame its keys were let go.
struct HeldLanes {
    LaneFlags dance{};
    LaneFlags attack{};
    LaneFlags defense{};
    LaneReleaseTimes released = noLaneReleases();
};
HeldLanes heldLanes(const Settings& settings, const InputFrame& frame, const InputClock& clock, int side);

}  // namespace kestrove

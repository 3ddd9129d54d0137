// The kind of a lane press in battle play, from the bound attack, defense and
// dance keys of one side.
#pragma once

#include <optional>

#include "core/input_actions.h"
#include "engine/chart.h"

namespace kestrove {

struct Match;
struct Settings;

// The attack and defense actions of a side's lane (0 player one, any other
// value player two).
InputAction attackAction(int side, int lane);
InputAction defenseAction(int side, int lane);

// The kind of this frame's press in the lane of the side (0 player one, any
// other value player two), or none. A dance key alone only ever hits a
// battle note; both keys at once pick Defense while the side has junk.
std::optional<NoteKind> laneKeyPress(const Match& match, const Settings& settings, int side, int lane,
                                     double songTime);
// The same with the keys read from the bindings of `keysSide` and the notes
// and junk of `side`: a LAN player on side 1 plays with player one's keys.
std::optional<NoteKind> laneKeyPress(const Match& match, const Settings& settings, int side, int lane,
                                     double songTime, int keysSide);

}  // namespace kestrove

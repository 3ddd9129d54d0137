#include "app/lane_input.h"

#include "core/input_actions.h"
#include "core/settings.h"
#include "engine/match.h"

namespace kestrove {

namespace {

// The action `lane` rows after the Left action of its group.
InputAction laneAction(InputAction left, int lane) {
    return static_cast<InputAction>(static_cast<int32_t>(left) + lane);
}

}  // namespace

InputAction attackAction(int side, int lane) {
    return laneAction(side != 0 ? InputAction::P2AttackLeft : InputAction::P1AttackLeft, lane);
}

InputAction defenseAction(int side, int lane) {
    return laneAction(side != 0 ? InputAction::P2DefenseLeft : InputAction::P1DefenseLeft, lane);
}

std::optional<NoteKind> laneKeyPress(const Match& match, const Settings& settings, int side, int lane,
                                     double songTime) {
    return laneKeyPress(match, settings, side, lane, songTime, side);
}

std::optional<NoteKind> laneKeyPress(const Match& match, const Settings& settings, int side, int lane,
                                     double songTime, int keysSide) {
    if (lane < 0 || lane > 3) return std::nullopt;
    const int sideIndex = side != 0 ? 1 : 0;
    const bool attack = settings.actionPressed(attackAction(keysSide, lane));
    const bool defense = settings.actionPressed(defenseAction(keysSide, lane));
    if (!attack && !defense) {
        if (keysSide != 0 || !settings.actionPressed(danceAction(lane))) return std::nullopt;
        return match.nearestBattleNoteKind(sideIndex, lane, songTime);
    }
    if (attack != defense) return attack ? NoteKind::Attack : NoteKind::Defense;
    const PlayerState& state = match.players[static_cast<size_t>(sideIndex)];
    if (state.landedJunk() + state.pendingJunk() > 0) return NoteKind::Defense;
    if (const auto nearest = match.nearestBattleNoteKind(sideIndex, lane, songTime)) return nearest;
    return NoteKind::Attack;
}

}  // namespace kestrove

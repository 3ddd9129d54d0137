/*
 * Turns a frame's key changes into lane presses and held lanes placed on the match clock. An
 * InputClock built from the match and the frame time maps each event's stamp to a match time.
 * lanePresses collects the presses lane by lane, merges attack with defense and sorts by time;
 * battlePressKind then decides what such a press means on a board. heldLanes answers the other
 * question, which keys are still down and when the others were let go. Nothing is stored between
 * calls, so the clock passed in must belong to the same frame as the events.
 */
#include "app/lane_input.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/play_clock.h"
#include "core/input_actions.h"
#include "core/settings.h"
#include "engine/match.h"

namespace kestrove {

namespace {

// The action `lane` rows after the Left action of its group.
InputAction laneAction(InputAction left, int lane) {
    // Relies on the lane actions of a group standing next to each other in the enum, left lane
    // first: lane 2 is the value of left plus 2.
    return static_cast<InputAction>(static_cast<int32_t>(left) + lane);
}

// The actions a lane press of the side can come through.
struct LaneActions {
    InputAction attack;
    InputAction defense;
    InputAction dance;
    // The dance action is filled in for both sides, so this flag has to be checked before it is
    // used.
    bool hasDance;
};

LaneActions laneActions(int side, int lane) {
    return {attackAction(side, lane), defenseAction(side, lane), danceAction(lane), side == 0};
}

// The lane's press at `time` from the actions pressed in the frame, with no
// regard to when each went down.
LanePress pressedInFrame(const Settings& settings, const InputFrame& frame, const LaneActions& actions, int lane,
                         double time, bool danceOnly) {
    LanePress press;
    press.lane = lane;
    press.time = time;
    press.dance = actions.hasDance && settings.actionPressed(actions.dance, frame);
    if (!danceOnly) {
        press.attack = settings.actionPressed(actions.attack, frame);
        press.defense = settings.actionPressed(actions.defense, frame);
    }
    return press;
}

void lanePressesOf(const Settings& settings, const InputFrame& frame, const InputClock& clock, int side, int lane,
                   bool danceOnly, std::vector<LanePress>& out) {
    const LaneActions actions = laneActions(side, lane);
    if (danceOnly && !actions.hasDance) return;
    // The list already holds the presses of lower lanes. The fallback and the merge below look
    // only from this index on.
    const size_t first = out.size();
    bool sawAttack = false;
    bool sawDefense = false;
    for (int i = 0; i < frame.eventCount; ++i) {
        const InputEvent& event = frame.events[static_cast<size_t>(i)];
        // Releases and mouse buttons add no press in this loop.
        if (!event.down || event.device == InputDevice::MouseButton) continue;
        LanePress press;
        press.lane = lane;
        press.dance = actions.hasDance && settings.actionAnswersTo(actions.dance, event, frame);
        if (!danceOnly) {
            press.attack = settings.actionAnswersTo(actions.attack, event, frame);
            press.defense = settings.actionAnswersTo(actions.defense, event, frame);
        }
        if (!press.attack && !press.defense && !press.dance) continue;
        press.time = clockTimeOf(clock, event.time);
        sawAttack = sawAttack || press.attack;
        sawDefense = sawDefense || press.defense;
        out.push_back(press);
    }
    if (out.size() == first) {
        const LanePress press = pressedInFrame(settings, frame, actions, lane, clock.atCollection, danceOnly);
        if (press.attack || press.defense || press.dance) out.push_back(press);
        return;
    }
    // Attack and defense of one lane in one frame are one press, as they were
    // when presses were only seen frame by frame.
    if (sawAttack && sawDefense) {
        // The first press keeps its time and gathers the flags of the rest: attack at 10.002 and
        // defense at 10.006 become one press at 10.002 carrying both. Two attack presses without a
        // defense stay two presses.
        LanePress merged = out[first];
        for (size_t i = first; i < out.size(); ++i) {
            merged.attack = merged.attack || out[i].attack;
            merged.defense = merged.defense || out[i].defense;
            merged.dance = merged.dance || out[i].dance;
        }
        out.resize(first);
        out.push_back(merged);
    }
}

// The time at which the action's keys were last let go in the frame, NaN when
// they were not.
double releaseTimeOf(const Settings& settings, const InputFrame& frame, const InputClock& clock,
                     InputAction action) {
    // Walks backwards, so the last release wins when the keys were let go more than once in the
    // frame.
    for (int i = frame.eventCount - 1; i >= 0; --i) {
        const InputEvent& event = frame.events[static_cast<size_t>(i)];
        if (!event.down && settings.actionAnswersTo(action, event, frame)) return clockTimeOf(clock, event.time);
    }
    return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

InputAction attackAction(int side, int lane) {
    return laneAction(side != 0 ? InputAction::P2AttackLeft : InputAction::P1AttackLeft, lane);
}

InputAction defenseAction(int side, int lane) {
    return laneAction(side != 0 ? InputAction::P2DefenseLeft : InputAction::P1DefenseLeft, lane);
}

// The match has not moved yet, so the step is added to find the end of the frame: a clock of
// 10.000 and a bounded step of 0.016 give the span 10.000 to 10.016.
InputClock inputClockBeforeStep(const Match& match, double frameSeconds, const InputFrame& frame) {
    return {match.clock, match.clock + boundedMatchStep(frameSeconds), frame.collectedAt};
}

InputClock inputClockAfterStep(const Match& match, double frameSeconds, const InputFrame& frame) {
    return {match.clock - boundedMatchStep(frameSeconds), match.clock, frame.collectedAt};
}

double clockTimeOf(const InputClock& clock, double time) {
    const double since = clock.collectedAt - time;
    // A change stamped at or after the collection, or with a time that is not finite, counts as
    // happening at the collection.
    if (!std::isfinite(since) || since <= 0) return clock.atCollection;
    // With the span 10.000 to 10.016 and a collection at 500.000, a change at 499.994 lands on
    // 10.010. One at 499.900 would land on 9.916 and is raised to 10.000.
    return std::max(clock.atCollection - since, clock.previous);
}

std::vector<LanePress> lanePresses(const Settings& settings, const InputFrame& frame, const InputClock& clock,
                                   int side, bool danceOnly) {
    std::vector<LanePress> presses;
    for (int lane = 0; lane < 4; ++lane) lanePressesOf(settings, frame, clock, side, lane, danceOnly, presses);
    // Presses arrive grouped by lane from 0 to 3, and the stable sort keeps that order for equal
    // times.
    std::stable_sort(presses.begin(), presses.end(),
                     [](const LanePress& a, const LanePress& b) { return a.time < b.time; });
    return presses;
}

std::optional<NoteKind> battlePressKind(const Match& match, int side, const LanePress& press) {
    if (press.lane < 0 || press.lane > 3) return std::nullopt;
    const int sideIndex = side != 0 ? 1 : 0;
    if (!press.attack && !press.defense) {
        // Only player one's bindings have dance keys; a network player on
        // side 1 presses through them too.
        if (!press.dance) return std::nullopt;
        return match.nearestBattleNoteKind(sideIndex, press.lane, press.time);
    }
    // From here on the dance flag no longer matters: exactly one of attack and defense decides the
    // kind by itself.
    if (press.attack != press.defense) return press.attack ? NoteKind::Attack : NoteKind::Defense;
    const PlayerState& state = match.players[static_cast<size_t>(sideIndex)];
    // Pending junk counts like landed junk: none landed and two pending already gives Defense.
    if (state.landedJunk() + state.pendingJunk() > 0) return NoteKind::Defense;
    if (const auto nearest = match.nearestBattleNoteKind(sideIndex, press.lane, press.time)) return nearest;
    return NoteKind::Attack;
}

std::optional<NoteKind> laneKeyPress(const Match& match, const Settings& settings, int side, int lane,
                                     double songTime) {
    if (lane < 0 || lane > 3) return std::nullopt;
    // Reads the lent frame instead of taking one as a parameter, and stamps the press with
    // songTime. When no action was pressed all three flags are false and the result is none.
    return battlePressKind(
        match, side, pressedInFrame(settings, lentInputFrame(), laneActions(side, lane), lane, songTime, false));
}

HeldLanes heldLanes(const Settings& settings, const InputFrame& frame, const InputClock& clock, int side) {
    HeldLanes held;
    for (int lane = 0; lane < 4; ++lane) {
        const auto i = static_cast<size_t>(lane);
        const InputAction byKind[3] = {danceAction(lane), attackAction(side, lane), defenseAction(side, lane)};
        // Must keep the order of byKind, since one index picks the action, the flags and the row
        // of released: 0 dance, 1 attack, 2 defense.
        LaneFlags* flags[3] = {&held.dance, &held.attack, &held.defense};
        for (size_t kind = 0; kind < 3; ++kind) {
            (*flags[kind])[i] = settings.actionDown(byKind[kind], frame);
            // Looked up only for keys that are up; NaN then means they were not let go in this
            // frame. A key released and pressed again within the frame counts as held and gets no
            // release time.
            if (!(*flags[kind])[i]) held.released[kind][i] = releaseTimeOf(settings, frame, clock, byKind[kind]);
        }
    }
    return held;
}

}  // namespace kestrove

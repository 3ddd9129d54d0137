// One side of a match: its notes and junk, and everything it has scored
// (Wife points, score, combo, judgement counts, health, burst meter). The
// match owns two and is the only writer; screens read the fields.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/battle_junk.h"
#include "engine/chart.h"
#include "engine/random_draws.h"

namespace kestrove {

// The outcome of one press or automatic event; the caller turns it into a
// status line, a hit event and a sound.
struct HitResult {
    Judgement judgement = Judgement::Empty;
    NoteKind kind = NoteKind::Attack;
    int lane = 0;
    double offset = 0;  // press time minus note time (late is positive)
    int scoreDelta = 0;
    int junkSent = 0;     // units sent to the opponent (a landing: units landed)
    int junkCleared = 0;  // units removed from this side
    int healthDelta = 0;  // a miss's stated penalty, else 0
    std::string label;
};

// Four flags, one per lane (Left, Down, Up, Right).
using LaneFlags = std::array<bool, 4>;

// For each note kind (by its value) and lane, the clock time at which the
// lane's keys of that kind were let go within the frame; NaN where they were not.
using LaneReleaseTimes = std::array<std::array<double, 4>, 3>;
constexpr LaneReleaseTimes noLaneReleases() {
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    return {{{none, none, none, none}, {none, none, none, none}, {none, none, none, none}}};
}

// Reach of a press and age at which an unjudged note is missed.
inline constexpr double kPressReach = 0.18;
// During the first 85 ms after a hold's head the keys are not looked at.
inline constexpr double kHoldGrace = 0.085;

// Wife points of a hit: 2 within 5 ms, down to 0 at 65 ms, -5.5 from 180 ms on.
double wifePoints(double offset);

struct PlayerState {
    std::string name;
    // This side's notes in chart order. A double-ended queue so that dropping
    // finished notes from the front costs nothing for a long chart. Change it
    // only through setNotes, addNote and reset: the cursor fields below index it.
    std::deque<Note> notes;
    std::vector<JunkDelivery> incomingJunk;  // stably sorted by arrival
    std::vector<double> pressTimes;          // presses of the last 8 s
    std::array<int, 4> laneJunk{0, 0, 0, 0};  // landed junk per lane, 0..8
    bool junkEnabled = true;
    int score = 0;  // 0..1,000,000
    int combo = 0;
    int maxCombo = 0;
    int marvelousCount = 0;
    int perfectCount = 0;
    int greatCount = 0;
    int goodCount = 0;
    int badCount = 0;
    int missCount = 0;
    int emptyCount = 0;
    double points = 0;     // sum of Wife points
    double maxPoints = 0;  // 2 for every judged or missed note
    int health = 100;      // 0..100
    float burstMeter = 0;  // 0..100

    // Search bookkeeping, so that a frame's work does not grow with the
    // notes already played: index of the first note that can still be judged,
    // the largest step back in time between a note and any earlier one (notes
    // within 1 us sort by lane, so times are not strictly non-decreasing), the
    // latest finite time seen, the active holds and the latest head among them.
    size_t judgeCursor = 0;
    double timeBackstep = 0;
    double latestTime = std::numeric_limits<double>::lowest();
    int activeHolds = 0;
    double latestActiveHoldHead = std::numeric_limits<double>::lowest();
    size_t indexedCount = 0;  // notes.size() the bookkeeping was built for

    PlayerState() = default;
    explicit PlayerState(std::string sideName);

    // Empties notes, junk and press times and zeroes the figures (health 100);
    // name and junkEnabled stay.
    void reset();
    // Takes the notes (in chart order), clearing their hold flags; judged stays.
    void setNotes(std::vector<Note> newNotes);
    // Appends one note after the others (procedural notes).
    void addNote(const Note& note);

    // One key press of this side; an Empty result when no note is in reach.
    HitResult press(int lane, NoteKind kind, double time);
    // Judges notes[index] as hit at the time; the press kind (Attack or
    // Defense) replaces a battle note's kind.
    HitResult judgeNote(size_t index, double time, std::optional<NoteKind> pressKind = std::nullopt);
    // Judges notes[index] as missed.
    HitResult missNote(size_t index);
    // Misses, in array order, every unjudged note more than 0.18 s before the clock.
    std::vector<HitResult> missOverdueNotes(double clock);
    // Completes or lets go of active holds given which keys of each kind are
    // down; a hold whose keys are up is judged at the moment they were let go
    // when that lies within the frame (`released`), else at the clock.
    std::vector<HitResult> updateHolds(double clock, const LaneFlags& danceHeld, const LaneFlags& attackHeld,
                                       const LaneFlags& defenseHeld,
                                       const LaneReleaseTimes& released = noLaneReleases());
    // Removes judged notes finished more than 2 s before the clock.
    void dropOldNotes(double clock);
    // Judges the first due note automatically: hit with the given chance,
    // exactly on time at accuracy 0.999 or more, else with a drawn offset.
    // The default result when nothing is due.
    HitResult autoJudgeNextDue(double clock, double accuracy, RandomSource& random,
                               std::optional<NoteKind> pressKind = std::nullopt);

    void recordPress(double time);
    void countJudgement(Judgement judgement);
    // Score from the accuracy ratio; 0 when the ratio is not a number.
    void updateScore();
    // Adds n when positive, capped at 100.
    void addHealth(int n);

    // Junk (battle_junk.cpp).
    // Queues amount units for the lane; the units queued (0 with junk off).
    int receiveJunk(int lane, int amount, double clock, double delay, const std::string& label);
    // Queues count single units in random lanes, base delay + 0.08 s apart.
    int receiveSpill(int count, double clock, double baseDelay, RandomSource& random, const std::string& label);
    // Lands junk in a lane (at most 8); each unit that does not fit costs 8 health.
    int landJunk(int lane, int amount);
    // Lands every delivery due at the clock, in queue order.
    std::vector<HitResult> landDueJunk(double clock);
    // Clears up to amount units: pending before landed, the lane before others.
    int clearJunk(int lane, int amount);
    // Clears up to count landed units from randomly drawn lanes.
    int clearRandomLandedJunk(int count, RandomSource& random);
    // Switching junk off drops the queue and every landed unit.
    void setJunkEnabled(bool on);
    int landedJunk() const;
    int pendingJunk() const;
    void clearBurstMeter();

    // points / maxPoints, 1 before any note; not clamped.
    double accuracy() const;
    double clampedAccuracy() const;
    int judgementCount(Judgement judgement) const;
    int totalJudgements() const;
    // Presses in the last second, both ends included.
    double keysPerSecond(double clock) const;
    // Kind of the first unjudged note at or before the clock.
    std::optional<NoteKind> nextDueNoteKind(double clock) const;
    // Some note is unjudged, or a hold is not done. Notes whose time is not a
    // finite number can never be judged and do not count.
    bool hasUnfinishedNotes() const;
    // Kind of the nearest unjudged battle note of the lane within 0.18 s.
    std::optional<NoteKind> nearestBattleNoteKind(int lane, double time) const;

    // Rebuilds the search bookkeeping when notes changed behind its back.
    void syncIndex();
    // Index of the first note that can still be judged, from the cursor on.
    size_t firstPending() const;
};

}  // namespace kestrove

/*
 * Keeps one side's notes and turns presses, missed notes and holds into HitResults while updating
 * score, combo, health, burst meter and junk. Searches avoid walking the whole list: judgeCursor
 * skips the leading notes that can no longer be judged, and timeBackstep says how far the list
 * departs from time order, so a scan knows when to stop. Methods that change state call syncIndex
 * first, which rebuilds this bookkeeping when the list's length changed outside them. judgeNote
 * and missNote are the two ways a note becomes judged; press, missOverdueNotes and
 * autoJudgeNextDue choose the note and hand it over.
 */
#include "engine/player_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrove {
namespace {

// Scans stop this far past the last time that matters; rounding of the
// bookkeeping can then never cut a scan short.
constexpr double kScanSlack = 0.001;
// Means "no time seen yet": any finite time is at least as large, so the first one replaces it
// through max.
constexpr double kLowest = std::numeric_limits<double>::lowest();

double nanoseconds(double seconds) { return std::round(seconds * 1e9); }

bool isBattleKind(NoteKind kind) { return kind == NoteKind::Attack || kind == NoteKind::Defense; }

bool isPerfectOrBetter(Judgement judgement) {
    return judgement == Judgement::Perfect || judgement == Judgement::Marvelous;
}

bool validLane(int lane) { return lane >= 0 && lane < 4; }

// A note whose time is NaN or +infinity is never due, never overdue and never
// in reach of a press: it can never be judged.
bool canEverBeJudged(const Note& note) { return !std::isnan(note.time) && note.time != HUGE_VAL; }

bool isPending(const Note& note) { return !note.judged && canEverBeJudged(note); }

// Keeps the search bookkeeping in step with one more note of the side.
void trackNote(PlayerState& state, const Note& note) {
    if (std::isfinite(note.time)) {
        // Records the largest step back in time along the list. With notes at 5.0 then 4.8 it
        // becomes 0.2: a scan limited to time T may stop at a note later than T + 0.2, because
        // nothing after it can be at or before T.
        if (state.latestTime > note.time) state.timeBackstep = std::max(state.timeBackstep, state.latestTime - note.time);
        state.latestTime = std::max(state.latestTime, note.time);
    }
    if (note.holdActive && !note.holdDone) {
        ++state.activeHolds;
        state.latestActiveHoldHead = std::max(state.latestActiveHoldHead, note.time);
    }
}

// Abramowitz-Stegun 7.1.26, for x >= 0.
double erfApprox(double x) {
    const double t = 1.0 / (1.0 + 0.3275911 * x);
    const double poly =
        t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429))));
    return 1.0 - poly * std::exp(-x * x);
}

// Judgement of a hit from its distance to the note (seconds, either sign).
// Distances are compared at nanosecond resolution, so a press meant to lie
// exactly on a window's edge is not pushed out of it by floating error.
Judgement judgementForOffset(double offset) {
    const double ns = nanoseconds(std::fabs(offset));
    // Edges belong to the better judgement: 22.5 ms is Marvelous, 22.6 ms is Perfect. Bad has no
    // outer limit here, so callers must keep offsets within the press reach.
    if (ns <= 22'500'000) return Judgement::Marvelous;
    if (ns <= 45'000'000) return Judgement::Perfect;
    if (ns <= 90'000'000) return Judgement::Great;
    if (ns <= 135'000'000) return Judgement::Good;
    return Judgement::Bad;
}

}  // namespace

// Score points for one hit: 2 up to 5 ms, falling to about 0 at 65 ms, then linearly to -5.5 at
// 180 ms. At 122.5 ms it is -5.5 * 57.5 / 115 = -2.75. The floor of -5.5 equals the cost of a
// miss.
double wifePoints(double offset) {
    const double e = nanoseconds(std::fabs(offset)) / 1e6;  // milliseconds
    if (e <= 5) return 2.0;
    if (e <= 65) return 2.0 * erfApprox((65.0 - e) / 22.7);
    if (e <= 180) return -5.5 * (e - 65.0) / (180.0 - 65.0);
    return -5.5;
}

PlayerState::PlayerState(std::string sideName) : name(std::move(sideName)) { reset(); }

// Clears what a round builds up. The name and junkEnabled are left alone, so the junk setting
// carries over into the next round.
void PlayerState::reset() {
    notes.clear();
    incomingJunk.clear();
    pressTimes.clear();
    laneJunk = {0, 0, 0, 0};
    score = 0;
    combo = 0;
    maxCombo = 0;
    marvelousCount = perfectCount = greatCount = goodCount = badCount = missCount = emptyCount = 0;
    points = 0;
    maxPoints = 0;
    health = 100;
    burstMeter = 0;
    indexedCount = 1;  // forces a rebuild for the empty list
    syncIndex();
}

void PlayerState::setNotes(std::vector<Note> newNotes) {
    notes.assign(std::make_move_iterator(newNotes.begin()), std::make_move_iterator(newNotes.end()));
    // Hold progress is cleared but the judged flags stay as passed in, so a caller that wants
    // playable notes must supply them unjudged.
    for (Note& note : notes) {
        note.holdActive = false;
        note.holdDone = false;
    }
    // One more than the length can't match it, so the rebuild runs even when the new list is as
    // long as the old one.
    indexedCount = notes.size() + 1;
    syncIndex();
}

void PlayerState::syncIndex() {
    // The length is the sole sign of change. Editing times or flags in place without changing the
    // length goes unnoticed and leaves the cursor and limits stale.
    if (indexedCount == notes.size()) return;
    judgeCursor = 0;
    timeBackstep = 0;
    latestTime = kLowest;
    activeHolds = 0;
    latestActiveHoldHead = kLowest;
    for (const Note& note : notes) trackNote(*this, note);
    indexedCount = notes.size();
    // Set last, since firstPending starts from the cursor, which was put back to 0 above.
    judgeCursor = firstPending();
}

size_t PlayerState::firstPending() const {
    // Starts at the present cursor and moves forward alone, so a note before it that became
    // unjudged again would not be found.
    size_t i = judgeCursor;
    while (i < notes.size() && !isPending(notes[i])) ++i;
    return i;
}

void PlayerState::addNote(const Note& note) {
    // Must run before the push: afterwards the stored count is overwritten, which would hide an
    // earlier outside change.
    syncIndex();
    notes.push_back(note);
    trackNote(*this, note);
    indexedCount = notes.size();
    judgeCursor = firstPending();
}

HitResult PlayerState::press(int lane, NoteKind kind, double time) {
    syncIndex();
    // Recorded before the search, so presses that hit nothing also count towards keys per second.
    recordPress(time);
    const bool battlePress = isBattleKind(kind);
    const double limit = time + kPressReach + timeBackstep + kScanSlack;
    // Starts at the reach itself; with the "<=" below, a note exactly at the edge can still be
    // hit.
    double best = nanoseconds(kPressReach);
    size_t found = notes.size();
    for (size_t i = judgeCursor; i < notes.size(); ++i) {
        const Note& note = notes[i];
        if (std::isfinite(note.time) && note.time > limit) break;
        if (note.judged || static_cast<int>(note.lane) != lane) continue;
        // A battle press matches Attack and Defense notes alike, while a Dance press matches Dance
        // notes alone.
        if (battlePress ? !isBattleKind(note.kind) : note.kind != NoteKind::Dance) continue;
        const double distance = nanoseconds(std::fabs(time - note.time));
        // Of two notes at equal distance the later in the list is taken. A NaN time fails this
        // comparison and an infinite one is out of reach.
        if (distance <= best) {
            best = distance;
            found = i;
        }
    }
    if (found < notes.size()) {
        return judgeNote(found, time, battlePress ? std::optional<NoteKind>(kind) : std::nullopt);
    }
    // A press that hits nothing breaks the combo and costs 3 burst, but leaves the points and
    // therefore the score untouched.
    combo = 0;
    burstMeter = std::clamp(burstMeter - 3.0f, 0.0f, 100.0f);
    ++emptyCount;
    HitResult result;
    result.kind = kind;
    result.lane = lane;
    result.label = "Empty";
    return result;
}

HitResult PlayerState::judgeNote(size_t index, double time, std::optional<NoteKind> pressKind) {
    syncIndex();
    Note& note = notes[index];
    // The pressed kind replaces the note's kind, so an Attack press on a Defense note sends junk
    // instead of clearing it. The change stays on the note and later decides which held keys keep
    // its hold alive.
    if (pressKind && isBattleKind(*pressKind) && isBattleKind(note.kind)) note.kind = *pressKind;
    note.judged = true;
    if (note.isHold()) {
        // Counts the hold as active once, even if it is judged again while still running.
        if (!note.holdActive || note.holdDone) {
            ++activeHolds;
            latestActiveHoldHead = std::max(latestActiveHoldHead, note.time);
        }
        // The head is judged now, but the hold stays open until updateHolds completes or releases
        // it.
        note.holdActive = true;
        note.holdDone = false;
    }
    const int scoreBefore = score;
    const double offset = time - note.time;
    const Judgement judgement = judgementForOffset(offset);
    countJudgement(judgement);
    points += wifePoints(offset);
    maxPoints += 2;
    // Relies on the enum order placing Perfect and Marvelous above Great; Good and Bad break the
    // combo.
    if (judgement >= Judgement::Great) {
        ++combo;
    } else {
        combo = 0;
    }
    maxCombo = std::max(maxCombo, combo);
    updateScore();

    HitResult result;
    result.judgement = judgement;
    result.kind = note.kind;
    result.lane = static_cast<int>(note.lane);
    result.offset = offset;
    const bool topTier = isPerfectOrBetter(judgement);
    if (note.kind == NoteKind::Dance) {
        if (topTier) addHealth(1);
    } else if (note.kind == NoteKind::Attack) {
        // Reports the amount only; the opponent's state is not touched here.
        result.junkSent = topTier ? 2 : 1;
    } else if (note.kind == NoteKind::Defense) {
        result.junkCleared = clearJunk(result.lane, topTier ? 2 : 1);
        addHealth(topTier ? 2 : 1);
    }
    burstMeter = std::clamp(burstMeter + burstGain(judgement, note.kind), 0.0f, 100.0f);
    result.scoreDelta = score - scoreBefore;
    result.label = judgementName(judgement);
    if (note.isHold()) result.label += " hold";
    // Moved after the note is marked judged; otherwise the cursor would stop at this same note.
    judgeCursor = firstPending();
    return result;
}

HitResult PlayerState::missNote(size_t index) {
    syncIndex();
    Note& note = notes[index];
    // Has to come before the flags are cleared, as they tell whether this hold was counted.
    if (note.holdActive && !note.holdDone) --activeHolds;
    note.judged = true;
    note.holdActive = false;
    note.holdDone = true;
    const int scoreBefore = score;
    combo = 0;
    ++missCount;
    // A miss takes 5.5 points and still raises the maximum by 2. Three perfect hits and one miss
    // give (6 - 5.5) / 8 = 0.0625, a score of 62500.
    points -= 5.5;
    maxPoints += 2;
    updateScore();
    const int penalty = note.kind == NoteKind::Defense ? 7 : 5;
    health = std::max(health - penalty, 0);
    burstMeter = std::clamp(burstMeter - 8.0f, 0.0f, 100.0f);
    bool landed = false;
    const int lane = static_cast<int>(note.lane);
    if (isBattleKind(note.kind) && junkEnabled && validLane(lane)) {
        // A missed battle note adds one junk to its lane. When the lane is at its cap the cost is
        // 8 more health instead, so a missed Defense note there takes 7 + 8 = 15.
        if (laneJunk[lane] < kLaneJunkCap) {
            ++laneJunk[lane];
            landed = true;
        } else {
            health = std::max(health - 8, 0);
        }
    }
    HitResult result;
    result.judgement = Judgement::Miss;
    result.kind = note.kind;
    result.lane = lane;
    result.offset = kPressReach;
    result.scoreDelta = score - scoreBefore;
    result.healthDelta = -penalty;
    result.label = landed ? "Miss + junk" : "Miss";
    judgeCursor = firstPending();
    return result;
}

std::vector<HitResult> PlayerState::missOverdueNotes(double clock) {
    syncIndex();
    std::vector<HitResult> results;
    const double reachNs = nanoseconds(kPressReach);
    const double limit = clock - kPressReach + timeBackstep + kScanSlack;
    for (size_t i = judgeCursor; i < notes.size(); ++i) {
        const Note& note = notes[i];
        if (std::isfinite(note.time) && note.time > limit) break;
        // The strict comparison mirrors press: a note exactly at the edge of the reach can still
        // be hit and is not missed yet.
        if (!note.judged && nanoseconds(clock - note.time) > reachNs) results.push_back(missNote(i));
    }
    return results;
}

std::vector<HitResult> PlayerState::updateHolds(double clock, const LaneFlags& danceHeld, const LaneFlags& attackHeld,
                                                const LaneFlags& defenseHeld, const LaneReleaseTimes& released) {
    syncIndex();
    std::vector<HitResult> results;
    // With no hold running the frame ends here, without a walk over the notes.
    if (activeHolds <= 0) return results;
    const double limit = latestActiveHoldHead + timeBackstep + kScanSlack;
    const double graceNs = nanoseconds(kHoldGrace);
    // Starts at 0, not at the cursor, because running holds are already judged and can lie before
    // it. The loop ends early once no active hold is left.
    for (size_t i = 0; i < notes.size() && activeHolds > 0; ++i) {
        Note& note = notes[i];
        if (std::isfinite(note.time) && note.time > limit) break;
        if (!note.holdActive || note.holdDone) continue;
        const int lane = static_cast<int>(note.lane);
        HitResult result;
        result.kind = note.kind;
        result.lane = lane;
        // The note's kind picks the set of held keys, so an Attack hold is kept alive by the
        // attack keys.
        const LaneFlags& held = note.kind == NoteKind::Attack    ? attackHeld
                                : note.kind == NoteKind::Defense ? defenseHeld
                                                                 : danceHeld;
        const bool down = validLane(lane) && held[static_cast<size_t>(lane)];
        // Keys let go within the frame count from that moment, so a hold let
        // go just before its end is not completed by the frame reaching it.
        double at = clock;
        if (!down && validLane(lane)) {
            const auto kindIndex = static_cast<size_t>(note.kind);
            // A kind without release times gives NaN, whose comparison below is false, so the
            // frame's own clock is used.
            const double releasedAt = kindIndex < released.size() ? released[kindIndex][static_cast<size_t>(lane)]
                                                                  : std::numeric_limits<double>::quiet_NaN();
            // With an end at 10.0, a clock of 10.02 and a release at 9.99, the hold is measured at
            // 9.99 and is not completed.
            if (releasedAt < clock) at = releasedAt;
        }
        // Tested before the grace and key checks, so a key let go at or after the end still
        // completes the hold.
        if (at >= note.endTime) {
            note.holdActive = false;
            note.holdDone = true;
            --activeHolds;
            result.label = "Hold OK";
            if (note.kind == NoteKind::Attack) {
                result.junkSent = 1;
            } else if (note.kind == NoteKind::Defense) {
                result.junkCleared = clearJunk(lane, 1);
                addHealth(1);
            } else if (note.kind == NoteKind::Dance) {
                addHealth(1);
            }
            results.push_back(result);
            continue;
        }
        // Shortly after the head an up key is tolerated, and the hold is looked at again next
        // frame.
        if (nanoseconds(clock - note.time) <= graceNs) continue;
        if (down) continue;
        note.holdActive = false;
        note.holdDone = true;
        --activeHolds;
        // Here the offset is how long the hold lasted: from 4.0 to 6.0 and let go at 5.5 gives
        // 1.5. It is kept between 0 and the hold's length.
        result.offset = std::clamp(at - note.time, 0.0, note.endTime - note.time);
        result.label = "Hold released";
        results.push_back(result);
    }
    // Forgets the old head once no hold runs, so the next hold sets its own scan limit.
    if (activeHolds <= 0) latestActiveHoldHead = kLowest;
    return results;
}

void PlayerState::dropOldNotes(double clock) {
    syncIndex();
    const double limit = clock - 2.0 + timeBackstep + kScanSlack;
    size_t end = 0;
    while (end < notes.size() && !(std::isfinite(notes[end].time) && notes[end].time > limit)) ++end;
    size_t kept = 0;
    size_t removedBeforeCursor = 0;
    for (size_t i = 0; i < end; ++i) {
        const Note& note = notes[i];
        bool removable = false;
        // Unjudged notes stay however old they are. A tap goes 2 s after its time; a hold must be
        // finished and goes 2 s after its end, so a running hold is not removed under updateHolds.
        if (note.judged) removable = note.isHold() ? note.holdDone && clock - note.endTime > 2.0 : clock - note.time > 2.0;
        if (removable) {
            if (i < judgeCursor) ++removedBeforeCursor;
            continue;
        }
        // Kept notes slide down over removed ones in order; the test avoids moving a note onto
        // itself.
        if (kept != i) notes[kept] = std::move(notes[i]);
        ++kept;
    }
    if (kept == end) return;
    notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(kept), notes.begin() + static_cast<std::ptrdiff_t>(end));
    // The cursor shifts by the notes removed before it: at 6 with 4 of them gone, it becomes 2 and
    // points at the same note.
    judgeCursor -= removedBeforeCursor;
    // Updating the count avoids a rebuild. timeBackstep may now be larger than needed, which
    // lengthens scans but cannot cut them short.
    indexedCount = notes.size();
}

HitResult PlayerState::autoJudgeNextDue(double clock, double accuracy, RandomSource& random,
                                        std::optional<NoteKind> pressKind) {
    syncIndex();
    const double limit = clock + timeBackstep + kScanSlack;
    size_t due = notes.size();
    for (size_t i = judgeCursor; i < notes.size(); ++i) {
        const Note& note = notes[i];
        if (std::isfinite(note.time) && note.time > limit) break;
        if (!note.judged && note.time <= clock) {
            due = i;
            break;
        }
    }
    // Returns before any random draw, so frames with nothing due do not advance the random
    // sequence.
    if (due == notes.size()) return HitResult{};
    // A Dance note has no battle kind to take over, so the wish is dropped.
    if (notes[due].kind == NoteKind::Dance) pressKind.reset();
    const double u = drawUniform(random);
    // With accuracy 0.76, a uniform draw misses about 24 notes in 100 at this point.
    if (u > accuracy) return missNote(due);
    const double noteTime = notes[due].time;
    // Near-certain accuracy hits exactly on the note's time, so the offset is 0 and the judgement
    // Marvelous; no second draw is made.
    if (accuracy >= 0.999) {
        recordPress(noteTime);
        return judgeNote(due, noteTime, pressKind);
    }
    recordPress(clock);
    // The spread shrinks as accuracy grows: 0.76 gives 0.24 * 0.07 + 0.04 = 0.0568 s. A draw
    // beyond the press reach becomes a miss.
    const double offset = drawNormal(random, (1.0 - accuracy) * 0.07 + 0.04);
    if (std::fabs(offset) > kPressReach) return missNote(due);
    return judgeNote(due, noteTime + offset, pressKind);
}

void PlayerState::recordPress(double time) {
    pressTimes.push_back(time);
    // Drops presses older than 8 s before the new one, which keeps the list short; keysPerSecond
    // looks back 1 s.
    std::erase_if(pressTimes, [time](double t) { return time - t > 8.0; });
}

void PlayerState::countJudgement(Judgement judgement) {
    switch (judgement) {
        case Judgement::Marvelous: ++marvelousCount; break;
        case Judgement::Perfect: ++perfectCount; break;
        case Judgement::Great: ++greatCount; break;
        case Judgement::Good: ++goodCount; break;
        case Judgement::Bad: ++badCount; break;
        case Judgement::Miss: ++missCount; break;
        case Judgement::Empty: ++emptyCount; break;
    }
}

void PlayerState::updateScore() {
    double ratio = maxPoints > 0 ? points / maxPoints : 1.0;
    if (!std::isfinite(ratio)) {
        score = 0;
        return;
    }
    ratio = std::clamp(ratio, 0.0, 1.0);
    if (ratio >= 1.0) {
        score = 1'000'000;
        return;
    }
    // The tiny addition keeps a ratio that rounding left just under a whole score step from being
    // floored to the step below.
    score = static_cast<int>(std::floor((ratio + 0x1p-52) * 1'000'000.0));
}

void PlayerState::addHealth(int n) {
    if (n > 0) health = std::min(health + n, 100);
}

// Can be negative, since misses and late hits subtract points; clampedAccuracy limits it to 0..1.
// Before the first judged note it is 1.
double PlayerState::accuracy() const { return maxPoints > 0 ? points / maxPoints : 1.0; }

double PlayerState::clampedAccuracy() const { return std::clamp(accuracy(), 0.0, 1.0); }

int PlayerState::judgementCount(Judgement judgement) const {
    switch (judgement) {
        case Judgement::Marvelous: return marvelousCount;
        case Judgement::Perfect: return perfectCount;
        case Judgement::Great: return greatCount;
        case Judgement::Good: return goodCount;
        case Judgement::Bad: return badCount;
        case Judgement::Miss: return missCount;
        case Judgement::Empty: return emptyCount;
    }
    return 0;
}

int PlayerState::totalJudgements() const {
    return marvelousCount + perfectCount + greatCount + goodCount + badCount + missCount + emptyCount;
}

double PlayerState::keysPerSecond(double clock) const {
    // Both ends count, so a press exactly 1 s old is included, while presses recorded later than
    // the clock are not.
    return static_cast<double>(
        std::count_if(pressTimes.begin(), pressTimes.end(), [clock](double t) { return clock - 1.0 <= t && t <= clock; }));
}

std::optional<NoteKind> PlayerState::nextDueNoteKind(double clock) const {
    // A list changed behind the bookkeeping is searched whole.
    const bool indexed = indexedCount == notes.size();
    const double limit = clock + timeBackstep + kScanSlack;
    for (size_t i = indexed ? judgeCursor : 0; i < notes.size(); ++i) {
        const Note& note = notes[i];
        if (indexed && std::isfinite(note.time) && note.time > limit) break;
        if (!note.judged && note.time <= clock) return note.kind;
    }
    return std::nullopt;
}

bool PlayerState::hasUnfinishedNotes() const {
    for (const Note& note : notes) {
        if (isPending(note)) return true;
        // A judged hold still running keeps the side unfinished. Notes with NaN or +infinity times
        // are not pending, so they cannot hold it open.
        if (note.judged && note.isHold() && !note.holdDone) return true;
    }
    return false;
}

std::optional<NoteKind> PlayerState::nearestBattleNoteKind(int lane, double time) const {
    const bool indexed = indexedCount == notes.size();
    const double limit = time + kPressReach + timeBackstep + kScanSlack;
    const double reachNs = nanoseconds(kPressReach);
    std::optional<NoteKind> nearest;
    // Starts at infinity, so for the first candidate the reach alone decides. As a const method it
    // cannot resync and searches the whole list when the count differs.
    double best = HUGE_VAL;
    for (size_t i = indexed ? judgeCursor : 0; i < notes.size(); ++i) {
        const Note& note = notes[i];
        if (indexed && std::isfinite(note.time) && note.time > limit) break;
        if (note.judged || static_cast<int>(note.lane) != lane || !isBattleKind(note.kind)) continue;
        const double distance = nanoseconds(std::fabs(time - note.time));
        if (distance <= reachNs && distance < best) {
            best = distance;
            nearest = note.kind;
        }
    }
    return nearest;
}

}  // namespace kestrove

/*
 * Runs one round between two sides on a single clock, and counts rounds won towards a set. Loading
 * a chart cleans and sorts a copy, and a reset then deals its notes to the sides. Each update
 * moves the clock, lets the bot or autoplay act, and settles misses and junk; presses and holds
 * arrive in between through their own calls. All of these end in the same round-end check, and
 * once a winner is set they do nothing until a reset clears it.
 */
#include "engine/match.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"

namespace kestrove {
namespace {

// A side's result reaches its status line and the hit events.
void reportResult(Match& match, int side, const HitResult& result) {
    if (side == 0) {
        match.updatePlayerMessage(result);
    } else {
        match.updateBotMessage(result);
    }
    match.pushHitEvent(side, result);
}

// Relies on the enum running without a break from Bad up to Marvelous; a result outside that range
// triggers no attack or counter.
bool isJudged(Judgement judgement) { return judgement >= Judgement::Bad && judgement <= Judgement::Marvelous; }

}  // namespace

Match::Match() { reset(true); }

void Match::reset(bool full) {
    players[0].reset();
    players[1].reset();
    generators[0].reset(2.0);
    generators[1].reset(2.0);
    clock = 0;
    roundWinner = 0;
    roundStats = MatchSummaryStats{};
    if (full) {
        playerRoundsWon = 0;
        opponentRoundsWon = 0;
        setComplete = false;
        roundNumber = 1;
    } else {
        // Counts on from the rounds already won: at one win each the next round is number 3.
        roundNumber = playerRoundsWon + opponentRoundsWon + 1;
    }
    playerMessage = "Ready";
    botMessage = mode == MatchMode::LocalMultiplayer ? "P2 ready" : "Ready";
    messageAge = 0;
    hitEvents.clear();
    // Seeding again on each reset starts every round from the same random sequence.
    rng.seed(kMatchSeed);
    // Worked out here as well as in setBattleJunkEnabled, because the mode may have changed since
    // the switch was set.
    const bool junk = battleJunkEnabled && mode != MatchMode::Singleplayer;
    players[0].setJunkEnabled(junk);
    players[1].setJunkEnabled(junk);
    if (chart) {
        players[0].setNotes(battleNotes());
        if (mode != MatchMode::Singleplayer) players[1].setNotes(battleNotes());
        playerMessage = "Loaded " + chart->title;
        botMessage = chart->difficulty + " " + std::to_string(chart->meter);
    }
}

void Match::restart() { reset(true); }

// Single player has no set to continue, and a finished set starts over, so both clear the win
// counts; otherwise they carry on.
void Match::nextRound() { reset(mode == MatchMode::Singleplayer || setComplete); }

void Match::loadChart(const Chart& newChart) {
    Chart copy = newChart;
    // A note time that is not a finite number can never be judged and would
    // keep the round from ending; such notes are not played.
    std::erase_if(copy.notes, [](const Note& note) { return !std::isfinite(note.time); });
    // A hold whose end is not finite is made to end where it starts, in time and beat together.
    for (Note& note : copy.notes) {
        if (!std::isfinite(note.endTime)) {
            note.endTime = note.time;
            note.endBeat = note.beat;
        }
    }
    // The side searches rely on chart order; a sorted list stays as it is.
    sortNotesInChartOrder(copy.notes);
    // Either bound being non-finite replaces both, using the notes that were kept; a chart left
    // with no notes gets 0 for both.
    if (!std::isfinite(copy.firstNoteTime) || !std::isfinite(copy.lastNoteTime)) {
        copy.firstNoteTime = copy.notes.empty() ? 0 : copy.notes.front().time;
        double last = copy.firstNoteTime;
        for (const Note& note : copy.notes) last = std::max(last, note.endOrTime());
        copy.lastNoteTime = last;
    }
    // Note times need not rise along the list, so currentBeat searches this running maximum, which
    // never falls: times 1, 3, 2, 4 give 1, 3, 3, 4. It must be built after the sort and have one
    // entry per note.
    chartTimeRunningMax.clear();
    chartTimeRunningMax.reserve(copy.notes.size());
    double latest = copy.notes.empty() ? 0 : copy.notes.front().time;
    for (const Note& note : copy.notes) {
        latest = std::max(latest, note.time);
        chartTimeRunningMax.push_back(latest);
    }
    chart = std::move(copy);
    // Must follow the move into chart, since the reset deals notes from the stored chart.
    reset(true);
}

void Match::setMode(MatchMode newMode) {
    mode = newMode;
    // Note kinds and junk depend on the mode, so the notes have to be dealt again; this also
    // clears the rounds won.
    reset(true);
}

void Match::setScrollSpeed(float speed) {
    scrollSpeed = std::clamp(speed, 0.5f, 5.0f);
    // Faster scrolling shortens the approach: speed 1 gives 2.4 seconds, 2 gives 1.2 and the
    // slowest, 0.5, gives 4.8.
    approachTime = std::clamp(2.4 / static_cast<double>(scrollSpeed), 0.45, 4.8);
}

void Match::setBotSkill(double skill) { botSkill = std::clamp(skill, 0.1, 1.0); }

// Takes effect in the running round without a reset; single player keeps junk off whatever the
// switch says.
void Match::setBattleJunkEnabled(bool on) {
    battleJunkEnabled = on;
    const bool junk = on && mode != MatchMode::Singleplayer;
    players[0].setJunkEnabled(junk);
    players[1].setJunkEnabled(junk);
}

void Match::setBotPersonality(BotPersonality personality) { botPersonality = personality; }
void Match::setAutoplay(bool on) { autoplay = on; }
void Match::setNoFail(bool on) { noFail = on; }
void Match::setLocalSide(int side) { localSide = side; }

void Match::update(double dt) {
    if (roundWinner != 0) return;
    // A frame time that is NaN, infinite or negative would poison or rewind
    // the clock for good.
    if (!(dt > 0) || !std::isfinite(dt)) dt = 0;
    clock += dt;
    const bool battle = mode != MatchMode::Singleplayer;
    if (!chart && battle) {
        // Notes are generated past the approach time so that they exist before they are due to
        // show: at clock 10 with an approach of 2.4 the lists are filled up to 13.6.
        const double horizon = clock + approachTime + 1.2;
        generators[0].fillUntil(players[0], horizon);
        generators[1].fillUntil(players[1], horizon);
    }
    // Automatic hits come before the search for overdue notes, so a note they hit in this frame is
    // not also counted as missed.
    if (mode == MatchMode::BotBattle) {
        if (autoplay) {
            stepAutoplayWithBot();
        } else {
            stepBot();
        }
    } else if (autoplay) {
        stepAutoplay();
    }
    for (const HitResult& result : players[0].missOverdueNotes(clock)) {
        updatePlayerMessage(result);
        pushHitEvent(0, result);
    }
    // The second side is advanced in single player too, but its results are dropped because there
    // is no opponent to report.
    for (const HitResult& result : players[1].missOverdueNotes(clock)) {
        if (!battle) continue;
        updateBotMessage(result);
        pushHitEvent(1, result);
    }
    for (const HitResult& result : players[0].landDueJunk(clock)) {
        updatePlayerMessage(result);
        pushHitEvent(0, result);
    }
    for (const HitResult& result : players[1].landDueJunk(clock)) {
        if (!battle) continue;
        updateBotMessage(result);
        pushHitEvent(1, result);
    }
    players[0].dropOldNotes(clock);
    players[1].dropOldNotes(clock);
    messageAge = std::min(messageAge + static_cast<float>(dt), 10.0f);
    ageHitEvents(hitEvents, static_cast<float>(dt));
    // Last, so that misses and landed junk from this frame already count towards the result.
    checkRoundEnd();
}

// After the round has ended this returns a default result and changes nothing. The attack and
// counter run before the report, so the message and hit event carry the result as they left it.
HitResult Match::press(int side, int lane, NoteKind kind, double time) {
    if (roundWinner != 0) return HitResult{};
    PlayerState& self = players[side == 0 ? 0 : 1];
    PlayerState& other = players[side == 0 ? 1 : 0];
    HitResult result = self.press(lane, kind, time);
    if (isJudged(result.judgement)) {
        applyAttack(self, other, result);
        applyCounter(self, other, result);
    }
    reportResult(*this, side, result);
    checkRoundEnd();
    return result;
}

void Match::updateHolds(int side, const LaneFlags& danceHeld, const LaneFlags& attackHeld,
                        const LaneFlags& defenseHeld, const LaneReleaseTimes& released) {
    if (roundWinner != 0) return;
    PlayerState& self = players[side == 0 ? 0 : 1];
    PlayerState& other = players[side == 0 ? 1 : 0];
    for (HitResult& result : self.updateHolds(clock, danceHeld, attackHeld, defenseHeld, released)) {
        if (result.kind == NoteKind::Attack && result.junkSent > 0) {
            // The amount the hold asks for is replaced by what sendAttackJunk returns, so the
            // report shows the junk sent, or 0 with junk switched off.
            result.junkSent = battleJunkEnabled ? sendAttackJunk(self, other, result, "Hold stack") : 0;
        } else if (result.kind == NoteKind::Defense) {
            applyCounter(self, other, result);
        }
        reportResult(*this, side, result);
    }
    checkRoundEnd();
}

bool Match::skipForwardTo(double time) {
    if (roundWinner != 0 || !std::isfinite(time)) return false;
    // Including the clock in the maximum means time never runs backwards; a target at or before
    // the clock returns false and leaves it alone.
    const double target = std::max({clock, time, 0.0});
    if (!(target > clock)) return false;
    clock = target;
    return true;
}

std::string Match::title() const {
    if (!chart) return "Procedural battle";
    const std::string difficulty = chart->difficulty.empty() ? "Chart" : chart->difficulty;
    return chart->title + " [" + difficulty + " " + std::to_string(chart->meter) + " | " +
           formatDoubleFixed(chart->minBpm, 0) + "-" + formatDoubleFixed(chart->maxBpm, 0) + " BPM]";
}

double Match::audioLeadIn() const { return chart ? chart->audioLeadIn : 0; }
double Match::firstNoteTime() const { return chart ? chart->firstNoteTime : 0; }
double Match::chartEndTime() const { return chart ? chart->lastNoteTime + 2.0 : 0; }
double Match::maxBpm() const { return chart && chart->maxBpm > 0 ? chart->maxBpm : 126.0; }
std::filesystem::path Match::musicPath() const { return chart ? chart->musicPath : std::filesystem::path(); }

double Match::remainingTime() const {
    double remaining = 0;
    if (mode != MatchMode::Singleplayer) {
        remaining = roundTimeLimit - clock;
    } else {
        // The same two seconds after the last note as in checkRoundEnd; without a chart the result
        // is clamped to 0.
        remaining = chart ? chart->lastNoteTime + 2.0 - clock : -clock;
    }
    return std::max(remaining, 0.0);
}

double Match::progress() const {
    if (!chart) return 0;
    const double end = chart->lastNoteTime + 2.0;
    // Guards the division below against an empty or reversed span. With the first note at 2 and
    // the last at 100 the end is 102, so clock 52 gives 0.5.
    if (!(end - chart->firstNoteTime > 1e-6)) return 0;
    return std::clamp((clock - chart->firstNoteTime) / (end - chart->firstNoteTime), 0.0, 1.0);
}

// Finds the notes on either side of the clock and interpolates between their beats. Before the
// first note, after the last, or when the two times nearly coincide, it extends from one note at
// the chart's highest tempo.
double Match::currentBeat() const {
    if (!chart || chart->notes.empty()) return clock * 126.0 / 60.0;
    const std::vector<Note>& notes = chart->notes;
    // First note after the clock: where the running maximum first passes it.
    size_t p = 0;
    if (chartTimeRunningMax.size() == notes.size()) {
        p = static_cast<size_t>(std::upper_bound(chartTimeRunningMax.begin(), chartTimeRunningMax.end(), clock) -
                                chartTimeRunningMax.begin());
    } else {
        while (p < notes.size() && !(notes[p].time > clock)) ++p;
    }
    const double rate = std::max(maxBpm(), 1.0) / 60.0;
    // Counts back from the first note: beat 4 at 2 seconds with 120 BPM gives rate 2, so clock 1
    // is beat 2.
    if (p == 0) return notes.front().beat - (notes.front().time - clock) * rate;
    const Note& r = notes[p - 1];
    if (p < notes.size() && std::fabs(notes[p].time - r.time) > 1e-6) {
        const Note& next = notes[p];
        // Halfway in time is halfway in beats: between beat 4 at 2 seconds and beat 6 at 3
        // seconds, clock 2.5 gives beat 5.
        const double fraction = std::clamp((clock - r.time) / (next.time - r.time), 0.0, 1.0);
        return r.beat + (next.beat - r.beat) * fraction;
    }
    return r.beat + (clock - r.time) * rate;
}

std::optional<NoteKind> Match::nearestBattleNoteKind(int side, int lane, double time) const {
    return players[side == 1 ? 1 : 0].nearestBattleNoteKind(lane, time);
}

// Returns a fresh copy with the play state cleared, so both sides and later rounds start from an
// untouched chart. Single player turns every note into Dance; battles set kinds by chord and
// ignore the kind stored in the chart.
std::vector<Note> Match::battleNotes() const {
    std::vector<Note> notes;
    if (!chart) return notes;
    notes = chart->notes;
    int chordNumber = 0;
    double chordBeat = 0;
    for (Note& note : notes) {
        note.judged = false;
        note.holdActive = false;
        note.holdDone = false;
        if (mode == MatchMode::Singleplayer) {
            note.kind = NoteKind::Dance;
            continue;
        }
        // Notes within 1e-4 of the chord's first beat share its number and so its kind. Beats 0,
        // 0, 1, 2, 3, 4 are chords 1, 1, 2, 3, 4, 5, so only the note on beat 4 becomes Defense.
        if (chordNumber == 0 || !(std::fabs(note.beat - chordBeat) <= 1e-4)) {
            ++chordNumber;
            chordBeat = note.beat;
        }
        note.kind = chordNumber % 5 == 0 ? NoteKind::Defense : NoteKind::Attack;
    }
    return notes;
}

// Junk counts against a side whether landed or still pending. Health 100, combo 10, score 500 and
// four junk give 2500 + 120 + 500 - 220 = 2900.
int Match::battleValue(const PlayerState& side) const {
    return side.health * 25 + side.maxCombo * 12 + side.score - (side.landedJunk() + side.pendingJunk()) * 55;
}

void Match::checkRoundEnd() {
    if (roundWinner != 0) return;
    const bool battle = mode != MatchMode::Singleplayer;
    const bool playerProtected = noFail && localSide == 0;
    const bool opponentProtected = noFail && localSide == 1 && mode == MatchMode::LocalMultiplayer;
    const bool playerOut = players[0].health <= 0 && !playerProtected;
    const bool opponentOut = players[1].health <= 0 && !opponentProtected;
    if (!battle) {
        if (playerOut) return endRound(2, RoundEndReason::PlayerHealthDepleted);
    } else {
        // The opponent is tested first, so if both sides are out at the same check the player
        // wins.
        if (opponentOut) return endRound(1, RoundEndReason::OpponentHealthDepleted);
        if (playerOut) return endRound(2, RoundEndReason::PlayerHealthDepleted);
    }
    // An equal value goes to side 1, as only a strictly lower player value gives 2.
    const auto valueWinner = [this] { return battleValue(players[0]) < battleValue(players[1]) ? 2 : 1; };
    // Passing the end time is not enough: a side with unfinished notes keeps the round open,
    // though in battle the time limit below still ends it.
    if (chart && clock > chart->lastNoteTime + 2.0 && !players[0].hasUnfinishedNotes()) {
        if (!battle) return endRound(1, RoundEndReason::ChartComplete);
        if (!players[1].hasUnfinishedNotes()) return endRound(valueWinner(), RoundEndReason::ChartComplete);
    }
    if (battle && clock >= roundTimeLimit) endRound(valueWinner(), RoundEndReason::TimeLimit);
}

void Match::endRound(int winner, RoundEndReason reason) {
    if (mode != MatchMode::Singleplayer) {
        if (winner == 1) ++playerRoundsWon;
        if (winner == 2) ++opponentRoundsWon;
        // Updated before the stats are filled, so the summary already includes this round's win.
        setComplete = playerRoundsWon >= roundsToWin || opponentRoundsWon >= roundsToWin;
    }
    roundStats.duration = clock;
    roundStats.roundNumber = roundNumber;
    roundStats.playerRoundsWon = playerRoundsWon;
    roundStats.opponentRoundsWon = opponentRoundsWon;
    roundStats.setComplete = setComplete;
    roundStats.reason = static_cast<int32_t>(reason);
    roundStats.winner = winner;
    roundStats.playerValue = battleValue(players[0]);
    roundStats.opponentValue = battleValue(players[1]);
    roundStats.playerPressure = players[0].landedJunk() + players[0].pendingJunk();
    roundStats.opponentPressure = players[1].landedJunk() + players[1].pendingJunk();
    roundStats.playerScore = players[0].score;
    roundStats.opponentScore = players[1].score;
    roundStats.playerMaxCombo = players[0].maxCombo;
    roundStats.opponentMaxCombo = players[1].maxCombo;
    // Setting the winner is what stops updates, presses and holds, and keeps checkRoundEnd from
    // ending the round twice.
    roundWinner = winner;
}

bool canSkipIntro(const Match& match) {
    if (match.roundWinner != 0 || !match.chart) return false;
    const double first = match.chart->firstNoteTime;
    // Only worthwhile when it moves the clock forward: a first note at 5 gives target 3.8, so
    // clock 2 may skip but clock 4 may not.
    return first > 2.0 && first > match.clock + 0.75 && introSkipTarget(match) > match.clock;
}

double introSkipTarget(const Match& match) { return std::max(match.firstNoteTime() - 1.2, 0.0); }

}  // namespace kestrove

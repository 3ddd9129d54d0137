// Match engine cost per frame: a long solo chart pressed at random offsets,
// and bot-against-autoplay battles on procedural notes (one of them with
// both sides kept full of junk). Prints figures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/match.h"

namespace {

using namespace kestrove;
using Clock = std::chrono::steady_clock;

// The step is fixed, so simulated time does not depend on the machine's speed: 30 minutes of play
// come to about 432,000 updates.
constexpr double kFrame = 1.0 / 240.0;
constexpr LaneFlags kAllHeld{true, true, true, true};

// Keeps only a sum, a maximum and a count, so measuring hundreds of thousands of frames stores no
// samples that could disturb the timing.
struct FrameCost {
    double totalMicros = 0;
    double worstMicros = 0;
    long frames = 0;

    void add(Clock::duration elapsed) {
        const double micros = std::chrono::duration<double, std::micro>(elapsed).count();
        totalMicros += micros;
        worstMicros = std::max(worstMicros, micros);
        ++frames;
    }
    double mean() const { return frames > 0 ? totalMicros / static_cast<double>(frames) : 0; }
};

// Spreads the notes evenly from second 2 on and cycles them through the four lanes. With 200,000
// notes over 1,800 s the spacing is 9 ms, so a lane gets its next note after 36 ms.
Chart longChart(int noteCount, double songSeconds) {
    Chart chart;
    chart.title = "Bench";
    chart.difficulty = "Long";
    chart.maxBpm = 180;
    const double spacing = songSeconds / noteCount;
    for (int i = 0; i < noteCount; ++i) {
        Note note;
        note.time = 2.0 + i * spacing;
        note.beat = i * 0.5;
        note.lane = static_cast<Direction>(i % 4);
        // At the solo run's spacing a hold of 30 ms ends 6 ms before the next note of its lane. A
        // denser chart would make the two overlap.
        if (i % 50 == 0) note.endTime = note.time + 0.03;  // a short hold now and then
        chart.notes.push_back(note);
    }
    chart.sortNotes();
    return chart;
}

void soloBench() {
    const int noteCount = 200'000;
    const double songSeconds = 30 * 60;
    Match match;
    match.setMode(MatchMode::Singleplayer);
    match.setNoFail(true);
    match.loadChart(longChart(noteCount, songSeconds));

    struct Press {
        double time;
        int lane;
    };
    std::vector<Press> presses;
    // Starts from a constant rather than a clock reading, so that runs can be compared with each
    // other.
    RandomSource random(2024);
    for (const Note& note : match.chart->notes) {
        presses.push_back({note.time + drawNormal(random, 0.012), static_cast<int>(note.lane)});
    }
    // Offsets of about 12 ms are larger than the 9 ms between notes, so presses can swap places.
    // The loop below walks them with one cursor and stops at the first that is not due yet;
    // unsorted, an early press would wait behind a later one.
    std::sort(presses.begin(), presses.end(), [](const Press& a, const Press& b) { return a.time < b.time; });

    FrameCost updates;
    double pressMicros = 0;
    long judged = 0;
    size_t next = 0;
    const Clock::time_point start = Clock::now();
    while (match.roundWinner == 0) {
        // Hands over the presses that have come due before the frame's update, with their own
        // times instead of the frame's, so the 4.2 ms frame step does not round the offsets.
        while (next < presses.size() && presses[next].time <= match.clock) {
            const Clock::time_point before = Clock::now();
            const HitResult result = match.press(0, presses[next].lane, NoteKind::Dance, presses[next].time);
            pressMicros += std::chrono::duration<double, std::micro>(Clock::now() - before).count();
            // Presses that hit nothing are left out of the count, but their time is already in
            // pressMicros, so the printed rate carries their cost too.
            if (result.judgement != Judgement::Empty) ++judged;
            ++next;
        }
        // Stays outside the timed span, as the figure is for Match::update alone.
        match.updateHolds(0, kAllHeld, kAllHeld, kAllHeld);
        const Clock::time_point before = Clock::now();
        match.update(kFrame);
        updates.add(Clock::now() - before);
    }
    const double wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    const PlayerState& side = match.players[0];
    std::printf("solo %d notes over %.0f s of song: %ld frames in %.2f s wall, accuracy %.4f, score %d\n", noteCount,
                songSeconds, updates.frames, wallSeconds, side.accuracy(), side.score);
    // The first rate divides by the time spent in press calls: 200,000 judged in 50,000 us would
    // print 4,000,000 per second. The second divides by the whole loop's wall time, updates and
    // clock reads included.
    std::printf("solo judged presses: %ld, %.0f judged presses/s (press calls only), %.0f per wall second\n", judged,
                pressMicros > 0 ? judged / (pressMicros / 1e6) : 0.0, judged / wallSeconds);
    std::printf("solo Match::update: mean %.3f us, worst %.1f us\n", updates.mean(), updates.worstMicros);
}

void battleBench(bool fullOfJunk) {
    const double songSeconds = 30 * 60;
    Match match;
    match.setMode(MatchMode::BotBattle);
    match.setAutoplay(true);
    match.setBotSkill(0.8);
    match.setBotPersonality(BotPersonality::Chaotic);
    match.setNoFail(true);
    match.roundTimeLimit = songSeconds;
    FrameCost updates;
    long rounds = 1;
    long judged = 0;
    long bursts = 0;
    double simulated = 0;
    const Clock::time_point start = Clock::now();
    // Bounded by simulated time and not by rounds, so both battle runs cover the same length of
    // play however often a round ends.
    while (simulated < songSeconds) {
        if (match.roundWinner != 0) {
            // Adds up the finished round before nextRound, and the round still standing is added
            // after the loop. This relies on nextRound starting the totals afresh; otherwise
            // rounds would be counted twice.
            judged += match.players[0].totalJudgements() + match.players[1].totalJudgements();
            match.nextRound();
            ++rounds;
        }
        if (fullOfJunk) {
            for (PlayerState& side : match.players) {
                // Refilled before each update, so whatever the last one cleared is back and the
                // load stays at its peak. The lane for new junk follows the count of finished
                // updates: after 5 of them it is lane 1.
                side.laneJunk = {8, 8, 8, 8};
                side.health = 100;
                side.receiveJunk(static_cast<int>(updates.frames % 4), 1, match.clock, 2.15, "Bench tap");
            }
        }
        // burst is called only once the meter has reached 100, and only successful calls on side 0
        // are counted.
        if (match.players[0].burstMeter >= 100 && match.burst(0)) ++bursts;
        match.updateHolds(0, kAllHeld, kAllHeld, kAllHeld);
        match.updateHolds(1, kAllHeld, kAllHeld, kAllHeld);
        const Clock::time_point before = Clock::now();
        match.update(kFrame);
        updates.add(Clock::now() - before);
        simulated += kFrame;
    }
    const double wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    judged += match.players[0].totalJudgements() + match.players[1].totalJudgements();
    const char* name = fullOfJunk ? "battle full of junk" : "battle";
    std::printf("%s: %.0f s simulated, %ld frames, %ld rounds, %ld player bursts, %.2f s wall\n", name, simulated,
                updates.frames, rounds, bursts, wallSeconds);
    std::printf("%s: judged %ld (%.0f judged/s wall), pending junk %d + %d\n", name, judged,
                judged / wallSeconds, match.players[0].pendingJunk(), match.players[1].pendingJunk());
    std::printf("%s Match::update: mean %.3f us, worst %.1f us\n", name, updates.mean(), updates.worstMicros);
}

}  // namespace

int main() {
    soloBench();
    battleBench(false);
    battleBench(true);
    return 0;
}

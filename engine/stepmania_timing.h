// StepMania timing: one chart's BPM changes, stops, delays, warps and fakes,
// and the beat-to-seconds rule over them.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/stepmania_text.h"

namespace kestrove {

// One (beat, value) entry of a timing list; the value is a BPM, seconds or a
// length in beats depending on the list.
struct BeatValue {
    double beat = 0;
    double value = 0;
};

// Notes and timing entries sit on rows of 1/48 beat: the beat of the row
// nearest to `beat` (a tie goes to the even row).
double snapBeatToRow(double beat);

// Lists as buildTimingData leaves them: every beat (and every warp and fake
// length) on the row grid, sorted, at most one entry a row.
struct TimingData {
    double offset = 0;              // music time of beat 0 is -offset
    std::vector<BeatValue> bpms;    // sorted; first entry (0, start BPM)
    std::vector<BeatValue> stops;   // seconds, after the notes of their beat
    std::vector<BeatValue> delays;  // seconds, before the notes of their beat
    std::vector<BeatValue> warps;   // lengths in beats; skipped in time, no notes
    std::vector<BeatValue> fakes;   // lengths in beats; no notes, time runs

    // Music seconds (no lead-in) of a beat, walking every event from beat 0.
    // Use BeatTimeCursor for many beats in rising order.
    double beatToSeconds(double beat) const;
};

// The same answers as TimingData::beatToSeconds, but for beats asked in rising
// order it resumes from the previous answer instead of walking from beat 0, so
// converting a whole chart is linear. A smaller beat than the last one
// restarts the walk. The timing must outlive the cursor and stay unchanged.
struct BeatTimeCursor {
    const TimingData* timing = nullptr;
    double seconds = 0;
    double bpm = 60;
    double position = 0;
    bool inWarp = false;
    double warpEnd = 0;
    size_t nextBpm = 1;
    size_t nextStop = 0;
    size_t nextDelay = 0;
    size_t nextWarp = 0;
    double lastBeat = 0;
    bool started = false;
    size_t steps = 0;  // events applied so far: the work the answers took

    explicit BeatTimeCursor(const TimingData& data);
    double secondsAt(double beat);
};

// Cursor states at a fixed stride through a timing's events, so answering a
// late beat first need not walk every earlier event again (a file's charts
// share one timing).
struct BeatTimeIndex {
    std::vector<BeatTimeCursor> checkpoints;  // answered beats rising
};

BeatTimeIndex buildBeatTimeIndex(const TimingData& timing);

// A cursor over `timing` (the one the index was built from) resumed from the
// last checkpoint at or before `beat`: for that beat and any later one it
// answers exactly what TimingData::beatToSeconds does.
BeatTimeCursor cursorNearBeat(const BeatTimeIndex& index, const TimingData& timing, double beat);

// Warp or fake spans, for "does this row hold notes" in logarithmic time. A
// span at beat b of length L holds beats in [b - 0.000001, b + L - 0.000001).
struct SkippedBeatSpans {
    std::vector<BeatValue> ranges;  // merged, sorted: (first beat, end beat)

    bool contains(double beat) const;
};

// The spans of one list (TimingData::warps or ::fakes), overlaps merged.
SkippedBeatSpans buildSkippedBeatSpans(const std::vector<BeatValue>& spans);

// True when the sorted list has an entry within 0.000001 beats of `beat`.
bool hasEntryAtBeat(const std::vector<BeatValue>& list, double beat);

// One chart's timing from its own .ssc tags, else the song's. For .sm files
// negative BPMs and stops become warps over the beats whose time they take
// back; .ssc files drop them (they carry #WARPS instead). Then every entry is
// put on its nearest row; of two entries of one list on a row the later one
// in the file stays.
TimingData buildTimingData(const StepManiaSongTags& songTags, const StepManiaSection& section,
                           StepManiaFileKind kind);

// "beat=value" pieces split at ',', sorted stably by beat. Pieces without '='
// or with an unreadable number are skipped; with `dropNonPositive`, so are
// values of 0 or less.
std::vector<BeatValue> parseBeatValueList(std::string_view text, bool dropNonPositive);

// The BPM list: exact zeros skipped, entries at or below beat 0 choose the
// start BPM (the last wins; else the first later value; else 60), which is put
// at beat 0; entries within 0.000001 beats of the previous kept one dropped.
std::vector<BeatValue> parseBpmChanges(std::vector<BeatValue> list);

}  // namespace kestrove

#include "engine/stepmania_timing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/chart_text.h"

namespace kestrove {

namespace {

constexpr double kBeatEpsilon = 0.000001;
constexpr double kRowsPerBeat = 48;

void sortByBeat(std::vector<BeatValue>& list) {
    std::stable_sort(list.begin(), list.end(), [](const BeatValue& a, const BeatValue& b) { return a.beat < b.beat; });
}

// .sm files write warps as negative BPMs and stops. The walk turns them into
// warps: tempo changes and stops in beat order (a tempo change first on a
// shared beat), raw beats, before anything is put on rows. A negative tempo
// or stop opens a warp and owes the time it takes back; inside a warp a
// positive stop repays first, and one that more than repays closes the warp
// at its beat and keeps only the excess (a warp opens again at once while the
// tempo is negative); otherwise the warp closes where the tempo has caught
// up. `bpms` and `stops` come sorted, without zeros, and leave with positive
// values only.
void convertNegativeTimingToWarps(std::vector<BeatValue>& bpms, std::vector<BeatValue>& stops,
                                  std::vector<BeatValue>& warps) {
    // Negative BPMs after the last positive one would borrow time that never
    // comes back; they are dropped as a .ssc file drops them.
    size_t kept = bpms.size();
    while (kept > 0 && bpms[kept - 1].value < 0) --kept;
    bpms.resize(kept);

    double bpm = bpms.empty() ? 60.0 : bpms.front().value;
    size_t nextBpm = 0;
    for (; nextBpm < bpms.size() && bpms[nextBpm].beat <= 0; ++nextBpm) bpm = bpms[nextBpm].value;

    double position = 0;
    bool inWarp = false;
    double warpStart = 0;
    double owed = 0;  // seconds the warp has still to win back
    std::vector<BeatValue> keptStops;

    auto openWarp = [&]() {
        inWarp = true;
        warpStart = position;
        owed = 0;
    };
    auto closeWarp = [&](double endBeat) {
        const double length = endBeat - warpStart;
        if (std::isfinite(length) && length > 0) warps.push_back({warpStart, length});
        inWarp = false;
        owed = 0;
    };
    auto advanceTo = [&](double beat) {
        if (inWarp) {
            if (bpm > 0) {
                const double caughtUp = position + owed * bpm / 60.0;
                if (caughtUp <= beat) {
                    closeWarp(caughtUp);
                } else {
                    owed -= (beat - position) * 60.0 / bpm;
                }
            } else {
                owed += (beat - position) * 60.0 / -bpm;
            }
        }
        position = beat;
    };

    if (bpm < 0) openWarp();
    size_t nextStop = 0;
    for (; nextStop < stops.size() && stops[nextStop].beat < 0; ++nextStop) {
        if (stops[nextStop].value > 0) keptStops.push_back(stops[nextStop]);  // before the walk's start
    }
    while (nextBpm < bpms.size() || nextStop < stops.size()) {
        const bool takeBpm =
            nextBpm < bpms.size() && (nextStop >= stops.size() || bpms[nextBpm].beat <= stops[nextStop].beat);
        if (takeBpm) {
            advanceTo(bpms[nextBpm].beat);
            bpm = bpms[nextBpm++].value;
            if (bpm < 0 && !inWarp) openWarp();
            continue;
        }
        const double seconds = stops[nextStop].value;
        advanceTo(stops[nextStop++].beat);
        if (seconds < 0) {
            if (!inWarp) openWarp();
            owed -= seconds;
        } else if (!inWarp) {
            keptStops.push_back({position, seconds});
        } else if (seconds >= owed) {
            const double excess = seconds - owed;
            closeWarp(position);
            if (excess > 0) keptStops.push_back({position, excess});
            if (bpm < 0) openWarp();
        } else {
            owed -= seconds;
        }
    }
    if (inWarp) closeWarp(position + owed * bpm / 60.0);  // the last BPM is positive here

    std::vector<BeatValue> positive;
    for (const BeatValue& entry : bpms) {
        if (entry.value > 0) positive.push_back(entry);
    }
    bpms = std::move(positive);
    stops = std::move(keptStops);
}

// The entries in file order put on their rows (lengths too when `lengths`),
// sorted by row, the later of two on one row kept. Entries whose beat or
// length leaves the finite range, or whose length snaps to nothing, go.
std::vector<BeatValue> snapToRows(std::vector<BeatValue> list, bool lengths) {
    std::vector<BeatValue> snapped;
    snapped.reserve(list.size());
    for (BeatValue entry : list) {
        entry.beat = snapBeatToRow(entry.beat);
        if (lengths) entry.value = snapBeatToRow(entry.value);
        if (!std::isfinite(entry.beat) || !std::isfinite(entry.value)) continue;
        if (lengths && !(entry.value > 0)) continue;
        snapped.push_back(entry);
    }
    sortByBeat(snapped);
    std::vector<BeatValue> out;
    out.reserve(snapped.size());
    for (const BeatValue& entry : snapped) {
        if (!out.empty() && out.back().beat == entry.beat) {
            out.back() = entry;
        } else {
            out.push_back(entry);
        }
    }
    return out;
}

// "beat=value" pieces in file order; see parseBeatValueList.
std::vector<BeatValue> parseBeatValuePieces(std::string_view text, bool dropNonPositive) {
    std::vector<BeatValue> list;
    for (std::string_view piece : splitChartFields(text, ',')) {
        const size_t equals = piece.find('=');
        if (piece.empty() || equals == std::string_view::npos) continue;
        const auto beat = parseDoubleOpt(piece.substr(0, equals));
        const auto value = parseDoubleOpt(piece.substr(equals + 1));
        if (!beat || !value) continue;
        if (dropNonPositive && !(*value > 0)) continue;
        list.push_back({*beat, *value});
    }
    return list;
}

}  // namespace

BeatTimeCursor::BeatTimeCursor(const TimingData& data) : timing(&data) {}

double BeatTimeCursor::secondsAt(double target) {
    const TimingData& t = *timing;
    if (!started || target < lastBeat) {
        seconds = -t.offset;
        bpm = t.bpms.empty() ? 60.0 : t.bpms.front().value;
        // The list is sorted: only its head can hold the start entry.
        for (const BeatValue& entry : t.bpms) {
            if (entry.beat > kBeatEpsilon) break;
            bpm = entry.value;
        }
        if (std::fabs(bpm) < kBeatEpsilon) bpm = 60.0;
        position = 0;
        inWarp = false;
        warpEnd = 0;
        nextBpm = 1;
        nextStop = 0;
        nextDelay = 0;
        nextWarp = 0;
        started = true;
    }
    lastBeat = target;

    enum class Event { None, WarpEnd, Bpm, Delay, Target, Stop, WarpStart };
    for (;;) {
        // Candidates in a fixed order; a later one wins only when it lies more
        // than the epsilon earlier, so near-ties go to the one tested first.
        Event event = Event::None;
        double eventBeat = std::numeric_limits<double>::infinity();
        auto consider = [&](Event candidate, double beat) {
            if (beat < eventBeat - kBeatEpsilon) {
                event = candidate;
                eventBeat = beat;
            }
        };
        if (inWarp) consider(Event::WarpEnd, warpEnd);
        if (nextBpm < t.bpms.size()) consider(Event::Bpm, t.bpms[nextBpm].beat);
        if (nextDelay < t.delays.size()) consider(Event::Delay, t.delays[nextDelay].beat);
        consider(Event::Target, target);
        if (nextStop < t.stops.size()) consider(Event::Stop, t.stops[nextStop].beat);
        if (nextWarp < t.warps.size()) consider(Event::WarpStart, t.warps[nextWarp].beat);

        // The target is answered without being applied, so the next (later)
        // target resumes from exactly the state a walk from beat 0 would reach.
        if (event == Event::Target || event == Event::None) {
            return inWarp ? seconds : seconds + (target - position) * 60.0 / bpm;
        }
        if (!inWarp) seconds += (eventBeat - position) * 60.0 / bpm;
        position = eventBeat;
        ++steps;
        switch (event) {
            case Event::WarpEnd: inWarp = false; break;
            case Event::Bpm: bpm = t.bpms[nextBpm++].value; break;
            case Event::Delay: seconds += t.delays[nextDelay++].value; break;
            case Event::Stop: seconds += t.stops[nextStop++].value; break;
            case Event::WarpStart: {
                const BeatValue& warp = t.warps[nextWarp++];
                warpEnd = std::max(warpEnd, warp.beat + warp.value);
                inWarp = true;
                break;
            }
            case Event::Target:
            case Event::None: break;
        }
    }
}

double TimingData::beatToSeconds(double beat) const {
    BeatTimeCursor cursor(*this);
    return cursor.secondsAt(beat);
}

bool SkippedBeatSpans::contains(double beat) const {
    auto after = std::upper_bound(ranges.begin(), ranges.end(), beat,
                                  [](double value, const BeatValue& range) { return value < range.beat; });
    if (after == ranges.begin()) return false;
    const BeatValue& range = *(after - 1);
    return beat >= range.beat && beat < range.value;
}

SkippedBeatSpans buildSkippedBeatSpans(const std::vector<BeatValue>& list) {
    std::vector<BeatValue> spans;
    spans.reserve(list.size());
    for (const BeatValue& span : list) spans.push_back({span.beat - kBeatEpsilon, span.beat + span.value - kBeatEpsilon});
    std::sort(spans.begin(), spans.end(), [](const BeatValue& a, const BeatValue& b) { return a.beat < b.beat; });
    SkippedBeatSpans merged;
    for (const BeatValue& span : spans) {
        if (!(span.value > span.beat)) continue;
        if (!merged.ranges.empty() && span.beat <= merged.ranges.back().value) {
            merged.ranges.back().value = std::max(merged.ranges.back().value, span.value);
        } else {
            merged.ranges.push_back(span);
        }
    }
    return merged;
}

bool hasEntryAtBeat(const std::vector<BeatValue>& list, double beat) {
    const auto at = std::lower_bound(list.begin(), list.end(), beat - kBeatEpsilon,
                                     [](const BeatValue& entry, double value) { return entry.beat < value; });
    return at != list.end() && at->beat <= beat + kBeatEpsilon;
}

BeatTimeIndex buildBeatTimeIndex(const TimingData& timing) {
    // A checkpoint every this many events keeps the index small and any walk
    // from it short.
    constexpr size_t kStride = 64;
    std::vector<double> beats;
    for (const auto* list : {&timing.bpms, &timing.stops, &timing.delays, &timing.warps}) {
        for (const BeatValue& entry : *list) beats.push_back(entry.beat);
    }
    BeatTimeIndex index;
    if (beats.size() < kStride) return index;
    std::sort(beats.begin(), beats.end());
    BeatTimeCursor cursor(timing);
    for (size_t i = kStride; i < beats.size(); i += kStride) {
        cursor.secondsAt(beats[i]);
        index.checkpoints.push_back(cursor);
    }
    return index;
}

BeatTimeCursor cursorNearBeat(const BeatTimeIndex& index, const TimingData& timing, double beat) {
    const auto after = std::upper_bound(index.checkpoints.begin(), index.checkpoints.end(), beat,
                                        [](double value, const BeatTimeCursor& c) { return value < c.lastBeat; });
    BeatTimeCursor cursor = after == index.checkpoints.begin() ? BeatTimeCursor(timing) : *(after - 1);
    cursor.timing = &timing;
    cursor.steps = 0;
    return cursor;
}

double snapBeatToRow(double beat) {
    return std::nearbyint(beat * kRowsPerBeat) / kRowsPerBeat;
}

std::vector<BeatValue> parseBeatValueList(std::string_view text, bool dropNonPositive) {
    std::vector<BeatValue> list = parseBeatValuePieces(text, dropNonPositive);
    sortByBeat(list);
    return list;
}

std::vector<BeatValue> parseBpmChanges(std::vector<BeatValue> list) {
    sortByBeat(list);
    bool haveStart = false;
    double start = 0;
    std::vector<BeatValue> later;
    for (const BeatValue& entry : list) {
        if (entry.value == 0) continue;
        if (entry.beat <= 0) {
            haveStart = true;
            start = entry.value;
        } else {
            later.push_back(entry);
        }
    }
    if (!haveStart) start = later.empty() ? 60.0 : later.front().value;
    std::vector<BeatValue> bpms;
    bpms.reserve(later.size() + 1);
    bpms.push_back({0, start});
    for (const BeatValue& entry : later) {
        if (std::fabs(entry.beat - bpms.back().beat) < kBeatEpsilon) continue;
        bpms.push_back(entry);
    }
    return bpms;
}

TimingData buildTimingData(const StepManiaSongTags& songTags, const StepManiaSection& section, StepManiaFileKind kind) {
    TimingData timing;
    timing.offset = parseDoubleOpt(section.tag(songTags, "OFFSET")).value_or(0);
    std::string_view stopsText = section.tag(songTags, "STOPS");
    if (stopsText.empty()) stopsText = section.tag(songTags, "FREEZES");
    const bool sm = kind == StepManiaFileKind::Sm;
    // .sm files keep negative BPMs and stops for the warp walk below.
    std::vector<BeatValue> bpms = parseBeatValuePieces(section.tag(songTags, "BPMS"), !sm);
    std::vector<BeatValue> stops = parseBeatValuePieces(stopsText, !sm);
    std::vector<BeatValue> warps = parseBeatValuePieces(section.tag(songTags, "WARPS"), true);
    if (sm) {
        auto isZero = [](const BeatValue& entry) { return entry.value == 0; };
        bpms.erase(std::remove_if(bpms.begin(), bpms.end(), isZero), bpms.end());
        stops.erase(std::remove_if(stops.begin(), stops.end(), isZero), stops.end());
        auto isNegative = [](const BeatValue& entry) { return entry.value < 0; };
        if (std::any_of(bpms.begin(), bpms.end(), isNegative) || std::any_of(stops.begin(), stops.end(), isNegative)) {
            sortByBeat(bpms);
            sortByBeat(stops);
            convertNegativeTimingToWarps(bpms, stops, warps);
        }
    }
    timing.bpms = parseBpmChanges(snapToRows(std::move(bpms), false));
    timing.stops = snapToRows(std::move(stops), false);
    timing.delays = snapToRows(parseBeatValuePieces(section.tag(songTags, "DELAYS"), true), false);
    timing.warps = snapToRows(std::move(warps), true);
    timing.fakes = snapToRows(parseBeatValuePieces(section.tag(songTags, "FAKES"), true), true);
    return timing;
}

}  // namespace kestrove

#include "engine/stepmania_timing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/chart_text.h"

namespace kestrove {

namespace {

constexpr double kBeatEpsilon = 0.000001;

void sortByBeat(std::vector<BeatValue>& list) {
    std::stable_sort(list.begin(), list.end(), [](const BeatValue& a, const BeatValue& b) { return a.beat < b.beat; });
}

// The time a chart's beats would have if negative BPMs and negative stops
// ran time backwards, T(beat), only ever plays where it reaches new time:
// wherever T lies below the largest time already reached, the beats are
// skipped. Those spans become warps, so every later beat keeps T's time.
// Positive stops and delays stay out of T on purpose: a warp still adds their
// seconds, which is what T would add too.
void convertNegativeTimingToWarps(std::vector<BeatValue>& bpms, const std::vector<BeatValue>& negativeStops,
                                  std::vector<BeatValue>& warps) {
    // Negative BPMs after the last positive one would borrow time that never
    // comes back; they are dropped as a .ssc file drops them.
    size_t kept = bpms.size();
    while (kept > 0 && bpms[kept - 1].value < 0) --kept;
    bpms.resize(kept);

    double bpm = bpms.empty() ? 60.0 : bpms.front().value;
    double position = 0;
    double time = 0;
    double reached = 0;
    bool behind = false;
    double warpStart = 0;
    std::vector<BeatValue> found;

    auto closeWarp = [&](double endBeat) {
        const double length = endBeat - warpStart;
        if (std::isfinite(length) && length > 0) found.push_back({warpStart, length});
        behind = false;
    };
    auto advanceTo = [&](double beat) {
        if (bpm > 0) {
            if (behind) {
                const double caughtUp = position + (reached - time) * bpm / 60.0;
                if (caughtUp <= beat) closeWarp(caughtUp);
            }
            time += (beat - position) * 60.0 / bpm;
            if (!behind) reached = std::max(reached, time);
        } else {
            if (!behind) {
                behind = true;
                warpStart = position;
                reached = time;
            }
            time += (beat - position) * 60.0 / bpm;
        }
        position = beat;
    };

    size_t nextBpm = 1;
    size_t nextStop = 0;
    while (nextStop < negativeStops.size() && negativeStops[nextStop].beat < 0) ++nextStop;
    while (nextBpm < bpms.size() || nextStop < negativeStops.size()) {
        const bool takeBpm = nextBpm < bpms.size() &&
                             (nextStop >= negativeStops.size() || bpms[nextBpm].beat <= negativeStops[nextStop].beat);
        if (takeBpm) {
            advanceTo(bpms[nextBpm].beat);
            bpm = bpms[nextBpm].value;
            ++nextBpm;
        } else {
            const BeatValue& stop = negativeStops[nextStop];
            advanceTo(stop.beat);
            if (!behind) {
                behind = true;
                warpStart = stop.beat;
                reached = time;
            }
            time -= stop.value;
            ++nextStop;
        }
    }
    if (behind) closeWarp(position + (reached - time) * bpm / 60.0);  // the last BPM is positive here

    std::vector<BeatValue> positive;
    for (const BeatValue& entry : bpms) {
        if (entry.value > 0) positive.push_back(entry);
    }
    if (positive.empty()) {
        positive.push_back({0, 60});
    } else if (positive.front().beat != 0) {
        // The start entry was negative: the warp covers its span, so the first
        // positive BPM starts the chart.
        positive.insert(positive.begin(), BeatValue{0, positive.front().value});
    }
    bpms = std::move(positive);
    warps.insert(warps.end(), found.begin(), found.end());
    sortByBeat(warps);
}

}  // namespace

BeatTimeCursor::BeatTimeCursor(const TimingData& data) : timing(&data) {}

double BeatTimeCursor::secondsAt(double target) {
    const TimingData& t = *timing;
    if (!started || target < lastBeat) {
        seconds = -t.offset;
        bpm = t.bpms.empty() ? 60.0 : t.bpms.front().value;
        for (const BeatValue& entry : t.bpms) {
            if (entry.beat <= kBeatEpsilon) bpm = entry.value;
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

SkippedBeatSpans buildSkippedBeatSpans(const TimingData& timing) {
    std::vector<BeatValue> spans;
    for (const auto* list : {&timing.warps, &timing.fakes}) {
        for (const BeatValue& span : *list) {
            spans.push_back({span.beat - kBeatEpsilon, span.beat + span.value - kBeatEpsilon});
        }
    }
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

std::vector<BeatValue> parseBeatValueList(std::string_view text, bool dropNonPositive) {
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
    timing.delays = parseBeatValueList(section.tag(songTags, "DELAYS"), true);
    timing.warps = parseBeatValueList(section.tag(songTags, "WARPS"), true);
    timing.fakes = parseBeatValueList(section.tag(songTags, "FAKES"), true);

    if (kind == StepManiaFileKind::Ssc) {
        timing.bpms = parseBpmChanges(parseBeatValueList(section.tag(songTags, "BPMS"), true));
        timing.stops = parseBeatValueList(stopsText, true);
        return timing;
    }

    // .sm files express warps as negative BPMs and stops; dropping them would
    // play every later note late, so they are turned into warps instead.
    timing.bpms = parseBpmChanges(parseBeatValueList(section.tag(songTags, "BPMS"), false));
    std::vector<BeatValue> negativeStops;
    for (const BeatValue& stop : parseBeatValueList(stopsText, false)) {
        if (stop.value > 0) {
            timing.stops.push_back(stop);
        } else if (stop.value < 0) {
            negativeStops.push_back({stop.beat, -stop.value});
        }
    }
    const bool anyNegativeBpm = std::any_of(timing.bpms.begin(), timing.bpms.end(),
                                            [](const BeatValue& entry) { return entry.value < 0; });
    if (anyNegativeBpm || !negativeStops.empty()) {
        convertNegativeTimingToWarps(timing.bpms, negativeStops, timing.warps);
    }
    return timing;
}

}  // namespace kestrove

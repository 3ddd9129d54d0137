#include "engine/chart.h"

#include <algorithm>
#include <numeric>

#include "core/hash.h"

namespace kestrove {

const char* directionName(Direction direction) {
    switch (direction) {
        case Direction::Left: return "Left";
        case Direction::Down: return "Down";
        case Direction::Up: return "Up";
        case Direction::Right: return "Right";
    }
    return "Unknown";
}

const char* noteKindName(NoteKind kind) {
    switch (kind) {
        case NoteKind::Dance: return "Dance";
        case NoteKind::Attack: return "Attack";
        case NoteKind::Defense: return "Defense";
    }
    return "Unknown";
}

const char* judgementName(Judgement judgement) {
    switch (judgement) {
        case Judgement::Empty: return "Empty";
        case Judgement::Miss: return "Miss";
        case Judgement::Bad: return "Bad";
        case Judgement::Good: return "Good";
        case Judgement::Great: return "Great";
        case Judgement::Perfect: return "Perfect";
        case Judgement::Marvelous: return "Marvelous";
    }
    return "Unknown";
}

namespace {

// True when `b` may follow `a` as the chart order leaves them: raw times never
// fall and, among notes the order groups as simultaneous (within 1 us of the
// previous one), lanes never fall. A list where every neighbour passes is
// exactly a list the sort would leave as it is.
bool followsInChartOrder(const Note& a, const Note& b) {
    if (b.time < a.time) return false;
    return b.time - a.time > 0.000001 || static_cast<int32_t>(b.lane) >= static_cast<int32_t>(a.lane);
}

}  // namespace

void sortNotesInChartOrder(std::vector<Note>& notes) {
    const size_t n = notes.size();
    if (n < 2) return;
    // Readers mostly make notes in chart order already; checking that spares
    // big charts the sort.
    if (std::adjacent_find(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
            return !followsInChartOrder(a, b);
        }) == notes.end()) {
        return;
    }
    // Time order first (stable, strict on the raw doubles), then clusters of
    // near-equal times, then (cluster, lane) as the final strict key.
    std::vector<size_t> byTime(n);
    std::iota(byTime.begin(), byTime.end(), size_t{0});
    std::stable_sort(byTime.begin(), byTime.end(),
                     [&](size_t a, size_t b) { return notes[a].time < notes[b].time; });
    std::vector<size_t> cluster(n, 0);
    size_t current = 0;
    for (size_t i = 1; i < n; ++i) {
        if (notes[byTime[i]].time - notes[byTime[i - 1]].time > 0.000001) ++current;
        cluster[byTime[i]] = current;
    }
    cluster[byTime[0]] = 0;
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (cluster[a] != cluster[b]) return cluster[a] < cluster[b];
        return static_cast<int32_t>(notes[a].lane) < static_cast<int32_t>(notes[b].lane);
    });
    std::vector<Note> sorted;
    sorted.reserve(n);
    for (size_t index : order) sorted.push_back(notes[index]);
    notes = std::move(sorted);
}

void Chart::sortNotes() {
    sortNotesInChartOrder(notes);
    int32_t id = 1;
    for (Note& note : notes) {
        note.id = id++;
        note.judged = false;
        note.holdActive = false;
        note.holdDone = false;
    }
    if (notes.empty()) return;
    firstNoteTime = notes.front().time;
    double last = notes.front().endOrTime();
    for (const Note& note : notes) last = std::max(last, note.endOrTime());
    lastNoteTime = last;
}

uint32_t Chart::shuffleSeed() const {
    const std::string text = title + "|" + artist + "|" + difficulty + "|" + std::to_string(meter);
    return fnv1a32(text);
}

}  // namespace kestrove

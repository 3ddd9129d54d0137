#include "content/chart_fingerprint.h"

#include "core/hash.h"
#include "core/number_text.h"

namespace kestrove {

std::string chartFingerprint(const Chart& chart) {
    std::string text;
    text.reserve(chart.title.size() + chart.artist.size() + chart.difficulty.size() + 16 + chart.notes.size() * 48);
    text += chart.title;
    text += '|';
    text += chart.artist;
    text += '|';
    text += chart.difficulty;
    text += '|';
    text += formatInt(chart.meter);
    text += '|';
    for (const Note& note : chart.notes) {
        text += formatInt(note.id);
        text += ':';
        text += formatInt(static_cast<int32_t>(note.lane));
        text += ':';
        text += formatInt(static_cast<int32_t>(note.kind));
        text += ':';
        text += formatDoubleG6(note.beat);
        text += ':';
        text += formatDoubleG6(note.time);
        text += ':';
        text += formatDoubleG6(note.endBeat);
        text += ':';
        text += formatDoubleG6(note.endTime);
        text += '|';
    }
    return fnv1aHex(text);
}

}  // namespace kestrove

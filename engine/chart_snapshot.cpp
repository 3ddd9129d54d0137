/*
 * Turns a chart into tab-separated text and back. One table of META fields drives both directions,
 * so writing, reading and the narrower peer set share keys and order. Writing emits the header,
 * the escaped META values and then the notes. Reading walks the text line by line, hands each line
 * to the META or NOTE path by its first field, and judges the result only after the loop: header
 * seen, at least one note, note span worked out again, shared limits last.
 */
#include "engine/chart_snapshot.h"

#include <algorithm>
#include <vector>

#include "core/number_text.h"
#include "core/text.h"
#include "engine/chart_limits.h"
#include "engine/chart_text.h"

namespace kestrove {

namespace {

constexpr const char* kHeader = "KESTROVE_CHART";
constexpr const char* kHeaderMissing = "Chart snapshot header missing.";
constexpr const char* kNoNotes = "Chart snapshot had no notes.";
constexpr const char* kTooLarge = "Chart snapshot is too large.";

// Lets the reader leave with a message in one statement; a caller that passes no error string just
// gets the empty result.
std::optional<Chart> fail(std::string* error, const char* message) {
    if (error) *error = message;
    return std::nullopt;
}

// One META key: the chart field it names (exactly one pointer is set) and
// whether a LAN peer sends it.
struct MetaField {
    const char* key = "";
    // The code that uses an entry tests text, path and integer in that order and takes number as
    // what remains, so an entry with none of the four set would go through a null member pointer.
    std::string Chart::*text = nullptr;
    std::filesystem::path Chart::*path = nullptr;
    int32_t Chart::*integer = nullptr;
    double Chart::*number = nullptr;
    bool peerSends = false;
};

// In written order.
constexpr MetaField kMetaFields[] = {
    {.key = "title", .text = &Chart::title, .peerSends = true},
    {.key = "artist", .text = &Chart::artist, .peerSends = true},
    {.key = "stepType", .text = &Chart::stepType, .peerSends = true},
    {.key = "difficulty", .text = &Chart::difficulty, .peerSends = true},
    {.key = "format", .text = &Chart::format, .peerSends = true},
    {.key = "sourcePath", .path = &Chart::sourcePath, .peerSends = true},
    {.key = "musicPath", .path = &Chart::musicPath, .peerSends = true},
    {.key = "bannerPath", .path = &Chart::bannerPath},
    {.key = "backgroundPath", .path = &Chart::backgroundPath},
    {.key = "meter", .integer = &Chart::meter, .peerSends = true},
    {.key = "audioLeadIn", .number = &Chart::audioLeadIn, .peerSends = true},
    {.key = "minBpm", .number = &Chart::minBpm, .peerSends = true},
    {.key = "maxBpm", .number = &Chart::maxBpm, .peerSends = true},
    {.key = "firstNoteTime", .number = &Chart::firstNoteTime},
    {.key = "lastNoteTime", .number = &Chart::lastNoteTime},
    {.key = "previewStart", .number = &Chart::previewStart},
    {.key = "previewLength", .number = &Chart::previewLength},
    {.key = "chartIndex", .integer = &Chart::chartIndex, .peerSends = true},
};

// The snapshot set takes the whole table; the flag matters only for the peer set.
bool inSet(const MetaField& field, ChartMetaSet set) { return set == ChartMetaSet::Snapshot || field.peerSends; }

// Indexes fields 1 to 7 without checking, so the caller must pass at least eight fields. Notes
// already kept supply the fallback id: with two notes stored, a third with an unreadable id gets
// 3.
Note readNote(const std::vector<std::string>& fields, size_t notesSoFar) {
    Note note;
    note.id = parseIntOr(fields[1], static_cast<int32_t>(notesSoFar + 1));
    // Clamping comes before the cast so that the enum never holds a lane outside the four: "7"
    // becomes 3 and "-2" becomes 0.
    note.lane = static_cast<Direction>(std::clamp(parseIntOr(fields[2], 0), 0, 3));
    const int32_t kind = parseIntOr(fields[3], 0);
    // Only 0 and 2 are told apart; every other number counts as Attack, while an unreadable kind
    // falls back to 0 and so to Dance.
    note.kind = kind == 0 ? NoteKind::Dance : kind == 2 ? NoteKind::Defense : NoteKind::Attack;
    note.beat = parseChartDoubleOr(fields[4], 0);
    note.time = parseChartDoubleOr(fields[5], 0);
    note.endBeat = parseChartDoubleOr(fields[6], 0);
    note.endTime = parseChartDoubleOr(fields[7], 0);
    // A tap carries no end, so a stray end value can never make a later step
    // (a modifier, the fingerprint) treat it differently from the same tap read
    // from its song file.
    if (!note.isHold()) {
        note.endBeat = 0;
        note.endTime = 0;
    }
    return note;
}

}  // namespace

// Escaping '%' along with the separators is what makes the text reversible: a literal "%09" is
// written as "%2509" and does not come back as a tab.
std::string percentEscape(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            // The high half of the byte comes first: a tab is 9, so 9 >> 4 gives '0' and 9 & 15
            // gives '9', making "%09".
            out += kDigits[byte >> 4];
            out += kDigits[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string percentUnescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a '%' with fewer than two bytes after it is
        // copied as it is. For "%41" high is 4 and low is 1, which gives byte 65, 'A'.
        const int high = text[i] == '%' && i + 2 < text.size() ? hexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexDigitValue(text[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The order of the values must match the field numbers readNote uses. Times are written exactly,
// unlike the six decimals of META numbers, so they survive a round trip.
void appendNoteLine(std::string& out, const Note& note) {
    out += "NOTE\t";
    out += formatInt(note.id);
    out += '\t';
    out += formatInt(static_cast<int32_t>(note.lane));
    out += '\t';
    out += formatInt(static_cast<int32_t>(note.kind));
    out += '\t';
    out += formatDoubleExact(note.beat);
    out += '\t';
    out += formatDoubleExact(note.time);
    out += '\t';
    out += formatDoubleExact(note.endBeat);
    out += '\t';
    out += formatDoubleExact(note.endTime);
}

// The key views point at the literals in the static table, so they stay valid after the call; the
// values are owned copies.
std::vector<std::pair<std::string_view, std::string>> chartMetaFields(const Chart& chart, ChartMetaSet set) {
    std::vector<std::pair<std::string_view, std::string>> out;
    for (const MetaField& field : kMetaFields) {
        if (!inSet(field, set)) continue;
        std::string value;
        if (field.text) value = chart.*field.text;
        else if (field.path) value = (chart.*field.path).string();
        else if (field.integer) value = formatInt(chart.*field.integer);
        else value = formatDoubleFixed(chart.*field.number, 6);
        out.emplace_back(field.key, std::move(value));
    }
    return out;
}

void applyChartMetaField(Chart& chart, std::string_view key, const std::string& value, ChartMetaSet set,
                         const IntegerGrammar& integers) {
    for (const MetaField& field : kMetaFields) {
        if (key != field.key) continue;
        if (!inSet(field, set)) return;
        // A key that appears twice overwrites the earlier value. For numbers the current field
        // value is the fallback, so an unreadable second line leaves the first one's result in
        // place.
        if (field.text) chart.*field.text = value;
        else if (field.path) chart.*field.path = std::filesystem::path(value);
        else if (field.integer) chart.*field.integer = parseIntOr(value, chart.*field.integer, integers);
        else chart.*field.number = parseChartDoubleOr(value, chart.*field.number);
        return;
    }
}

std::string writeChartSnapshot(const Chart& chart) {
    std::string out;
    out.reserve(1024 + chart.notes.size() * 64);
    out += kHeader;
    out += "\t1\n";
    for (const auto& [key, value] : chartMetaFields(chart, ChartMetaSet::Snapshot)) {
        out += "META\t";
        out += key;
        out += '\t';
        out += percentEscape(value);
        out += '\n';
    }
    for (const Note& note : chart.notes) {
        appendNoteLine(out, note);
        out += '\n';
    }
    return out;
}

std::optional<Chart> parseChartSnapshot(std::string_view text, std::string* error) {
    if (text.size() > kSnapshotMaxBytes) return fail(error, kTooLarge);
    Chart chart;
    bool headerSeen = false;
    size_t start = 0;
    while (start < text.size()) {
        // The last line may lack its LF: end then becomes the text size, and start moves past it
        // and ends the loop.
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.size() > kSnapshotMaxLineBytes) continue;
        const std::vector<std::string> fields = splitTabFields(line);
        if (fields.empty()) continue;
        if (fields[0] == kHeader) {
            headerSeen = true;
        } else if (fields[0] == "META" && fields.size() >= 2) {
            // An empty value is written as a trailing tab, which the split
            // drops; it still means the empty text (an empty format must not
            // come back as the default one).
            applyChartMetaField(chart, fields[1], fields.size() >= 3 ? percentUnescape(fields[2]) : std::string(),
                                ChartMetaSet::Snapshot, kLeadingIntegerGrammar);
        } else if (fields[0] == "NOTE" && fields.size() >= 8) {
            // Checked before the push, so exactly kSnapshotMaxNotes notes are accepted and the
            // next one fails the whole read instead of cutting the chart short.
            if (chart.notes.size() >= kSnapshotMaxNotes) return fail(error, kTooLarge);
            chart.notes.push_back(readNote(fields, chart.notes.size()));
        }
    }
    // Tested after the loop, so the header may stand on any line.
    if (!headerSeen) return fail(error, kHeaderMissing);
    if (chart.notes.empty()) return fail(error, kNoNotes);
    // The span from the notes replaces whatever the META lines said. The last time is a maximum
    // because a hold can outlast later notes: a hold from 1 to 9 followed by a tap at 5 gives 9.
    chart.firstNoteTime = chart.notes.front().time;
    double last = chart.notes.front().endOrTime();
    for (const Note& note : chart.notes) last = std::max(last, note.endOrTime());
    chart.lastNoteTime = last;
    // A null result means the chart is within the limits. This runs last because it needs the
    // finished chart, with its paths passed as text.
    if (const char* why = chartRefusal(chart, {chart.sourcePath.string(), chart.musicPath.string(),
                                               chart.bannerPath.string(), chart.backgroundPath.string()})) {
        return fail(error, why);
    }
    return chart;
}

}  // namespace kestrove

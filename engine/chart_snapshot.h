// The chart snapshot (".kvc"): the system's own text form of one loaded chart,
// every field and every note already in seconds, so a chart from another
// machine can be stored and played without its song file.
//
// Text: "KESTROVE_CHART<TAB>1", then "META<TAB>key<TAB>value" lines (values
// percent-escaped), then "NOTE" lines of id, lane, kind, beat, time, endBeat
// and endTime. Lines end with LF; a CR before it is tolerated when reading.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/number_text.h"
#include "engine/chart.h"

namespace kestrove {

// What the reader accepts, so that a hostile text cannot make it build an
// unbounded chart. A chart written by this system stays far below them.
inline constexpr size_t kSnapshotMaxBytes = size_t{32} << 20;     // whole text
inline constexpr size_t kSnapshotMaxLineBytes = size_t{1} << 20;  // one line; longer lines are skipped
inline constexpr size_t kSnapshotMaxNotes = 250000;

// The snapshot text of a chart. Cannot fail.
std::string writeChartSnapshot(const Chart& chart);

// '%', TAB, LF and CR become '%' and two upper-case hex digits; all else stays.
std::string percentEscape(std::string_view text);

// A '%' followed by two hex digits (either case) becomes that byte; any other
// byte, a lone '%' included, is copied unchanged.
std::string percentUnescape(std::string_view text);

// Appends one note's "NOTE" line without its line end: id, lane, kind and the
// four times as exact doubles. The LAN protocol sends notes in the same form.
void appendNoteLine(std::string& out, const Note& note);

// Which chart fields META lines carry: every one in a snapshot; between LAN
// peers only those a peer sends (no banner, background or preview path, and
// no note span, which the receiver works out from the notes).
enum class ChartMetaSet { Snapshot, Peer };

// The set's (key, value text) pairs in written order; numbers as decimal
// integers or with six decimals, values not yet escaped.
std::vector<std::pair<std::string_view, std::string>> chartMetaFields(const Chart& chart, ChartMetaSet set);

// Applies one META key of the set to a chart being read; a key outside the set
// is ignored. Integers are read with the given grammar, other numbers as chart
// numbers; an unreadable number keeps the field's value.
void applyChartMetaField(Chart& chart, std::string_view key, const std::string& value, ChartMetaSet set,
                         const IntegerGrammar& integers);

// Reads a snapshot text. Bad lines are skipped, unreadable or non-finite
// numbers keep the field's value (META) or fall back to 0 (NOTE), lanes are
// clamped to 0..3; notes keep the text's order and ids. On failure: empty, and
// `error` (when given) receives "Chart snapshot header missing.", "Chart
// snapshot had no notes.", "Chart snapshot is too large." or, for a text
// (the paths included) or a note end past the limits every reader shares
// (engine/chart_limits.h), their sentence.
std::optional<Chart> parseChartSnapshot(std::string_view text, std::string* error = nullptr);

}  // namespace kestrove

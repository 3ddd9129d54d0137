// The LAN line protocol: LF-ended, TAB-separated text lines that carry a whole
// chart (CHART_BEGIN, META, NOTE, CHART_END) and, during play, each side's
// lane presses (INPUT) and bursts (BURST). There is no greeting, reply or
// error line; a line the receiver cannot use is ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chart.h"
#include "engine/chart_snapshot.h"

namespace kestrove {

// What the receiver accepts from a peer. A chart written by this system stays
// far below them; a peer that goes beyond them is cut off.
inline constexpr size_t kLanMaxLineBytes = size_t{64} << 10;  // one line, without its LF
inline constexpr size_t kLanMaxChartNotes = kSnapshotMaxNotes;  // a received chart is stored as a snapshot

enum class LanEventKind : int32_t { Info = 0, Disconnected = 1, Error = 2, ChartReceived = 3, RemoteInput = 4, RemoteBurst = 5 };

// One item of a link's event queue, copied in and out whole.
struct LanEvent {
    LanEventKind kind = LanEventKind::Info;
    std::string text;
    Chart chart;                 // ChartReceived only
    bool playerTwo = false;      // RemoteInput
    Direction direction = Direction::Left;
    NoteKind noteKind = NoteKind::Attack;
    double songTime = 0;         // the sender's match clock at the press
    bool burstPlayerTwo = false; // RemoteBurst
    // The link that queued it (LanConnection::generation): an event of a
    // stopped link is stale and its reader drops it.
    uint64_t linkGeneration = 0;
};

// META value escaping: '%', TAB, LF and CR become '%' and two upper-case hex
// digits; unescaping turns '%' and two hex digits (either case) back into the
// byte and copies everything else. The same rule as the chart snapshot's.
std::string escapeLanField(std::string_view text);
std::string unescapeLanField(std::string_view text);

// 0 (Dance) and 2 (Defense) stay; every other value becomes 1 (Attack).
int32_t normalizeLanNoteKind(int32_t kind);

// Applies one META line, split into fields, to a chart being received. Fewer
// than 3 fields or an unknown key: nothing. Numbers keep the chart's value when
// unreadable. Paths are taken as text (the reader clears them at CHART_END).
void applyLanMetaField(Chart& chart, const std::vector<std::string>& fields);

// The lines a sender writes, each without its LF.
std::string lanMetaLine(std::string_view key, std::string_view value);
// CHART_BEGIN, the twelve META lines, one NOTE line per note in chart order,
// CHART_END.
std::vector<std::string> lanChartLines(const Chart& chart);
std::string lanInputLine(bool playerTwo, Direction direction, NoteKind kind, double songTime);
std::string lanBurstLine(bool playerTwo);

// The receiving side of one connection: the bytes of an unfinished line and
// the chart being received. Results come out as ChartReceived ("Chart
// received."), RemoteInput ("Remote input.") and RemoteBurst ("Remote burst.")
// events.
struct LanLineReader {
    std::string pending;
    std::optional<Chart> chart;
};

// Handles one complete line (without its LF; one trailing CR is removed here).
// A completed chart arrives without source and music paths: a peer's paths
// never name a local file. A chart past the limits every chart reader shares
// (engine/chart_limits.h) is not delivered; an Info event says "LAN map
// refused. " and the reader's sentence. False, with `error` filled, when the
// chart being received would exceed kLanMaxChartNotes.
bool handleLanLine(LanLineReader& reader, std::string_view line, std::vector<LanEvent>& out, std::string& error);

// Appends received bytes and handles every line they complete, in order.
// False, with `error` filled, when a line would exceed kLanMaxLineBytes or a
// chart its note limit; the reader must not be fed again after that.
bool feedLanBytes(LanLineReader& reader, std::string_view bytes, std::vector<LanEvent>& out, std::string& error);

}  // namespace kestrove

/*
 * Writes and reads the tab-separated text lines of the LAN link. Received blocks enter through
 * feedLanBytes, which joins them into whole lines for handleLanLine; that builds a chart in the
 * reader between CHART_BEGIN and CHART_END and appends finished events to the caller's list. The
 * reader carries the partial line and the open chart from one call to the next, so one link needs
 * one reader, fed in arrival order. A false return comes with an error text and means the peer
 * broke a limit.
 */
#include "lan/lan_protocol.h"

#include <algorithm>
#include <limits>

#include "core/number_text.h"
#include "core/text.h"
#include "engine/chart_limits.h"
#include "engine/chart_text.h"

namespace kestrove {

namespace {

// Brings a peer's number into 0 to 3 before the cast: 7 becomes 3 and -1 becomes 0.
Direction clampedDirection(int32_t value) { return static_cast<Direction>(std::clamp(value, 0, 3)); }

Note readLanNote(const std::vector<std::string>& fields, size_t notesSoFar) {
    Note note;
    // An unreadable id falls back to the note's position counted from 1, capped so that the cast
    // to int32_t can't overflow.
    note.id = parseIntOr(fields[1], static_cast<int32_t>(std::min<size_t>(notesSoFar + 1, INT32_MAX)), kStreamIntegerGrammar);
    note.lane = clampedDirection(parseIntOr(fields[2], 0, kStreamIntegerGrammar));
    note.kind = static_cast<NoteKind>(normalizeLanNoteKind(parseIntOr(fields[3], 0, kStreamIntegerGrammar)));
    note.beat = parseChartDoubleOr(fields[4], 0);
    note.time = parseChartDoubleOr(fields[5], 0);
    // The end is read only as a beat and time pair; with 7 fields both keep the defaults of Note.
    if (fields.size() >= 8) {
        note.endBeat = parseChartDoubleOr(fields[6], 0);
        note.endTime = parseChartDoubleOr(fields[7], 0);
    }
    return note;
}

void finishChart(Chart& chart) {
    if (!chart.notes.empty()) {
        chart.firstNoteTime = chart.notes.front().time;
        double last = chart.notes.front().endOrTime();
        // An earlier note can end after the last one starts, so every note is compared: ends at 9
        // and 4 seconds give 9.
        for (const Note& note : chart.notes) last = std::max(last, note.endOrTime());
        chart.lastNoteTime = last;
    }
    // Runs after the META lines were applied, so a received chart ends up without paths whatever
    // they set.
    chart.sourcePath.clear();
    chart.musicPath.clear();
}

LanEvent eventOf(LanEventKind kind, const char* text) {
    LanEvent event;
    event.kind = kind;
    event.text = text;
    return event;
}

}  // namespace

std::string escapeLanField(std::string_view text) { return percentEscape(text); }

std::string unescapeLanField(std::string_view text) { return percentUnescape(text); }

// Kinds 0 and 2 pass; any other number, such as 5 or -1, becomes 1.
int32_t normalizeLanNoteKind(int32_t kind) { return kind == 0 || kind == 2 ? kind : 1; }

void applyLanMetaField(Chart& chart, const std::vector<std::string>& fields) {
    if (fields.size() < 3) return;
    applyChartMetaField(chart, fields[1], unescapeLanField(fields[2]), ChartMetaSet::Peer, kStreamIntegerGrammar);
}

std::string lanMetaLine(std::string_view key, std::string_view value) {
    std::string line = "META\t";
    line += key;
    line += '\t';
    // Only the value is escaped, matching applyLanMetaField, which unescapes the third field and
    // takes the key as it is.
    line += escapeLanField(value);
    return line;
}

std::vector<std::string> lanChartLines(const Chart& chart) {
    std::vector<std::string> lines;
    lines.reserve(chart.notes.size() + 14);
    lines.emplace_back("CHART_BEGIN");
    for (const auto& [key, value] : chartMetaFields(chart, ChartMetaSet::Peer)) lines.push_back(lanMetaLine(key, value));
    for (const Note& note : chart.notes) {
        std::string line;
        appendNoteLine(line, note);
        lines.push_back(std::move(line));
    }
    lines.emplace_back("CHART_END");
    return lines;
}

// The field order must match the INPUT branch of handleLanLine: player, direction, kind, time.
std::string lanInputLine(bool playerTwo, Direction direction, NoteKind kind, double songTime) {
    std::string line = playerTwo ? "INPUT\t2\t" : "INPUT\t1\t";
    line += formatInt(static_cast<int32_t>(direction));
    line += '\t';
    line += formatInt(static_cast<int32_t>(kind));
    line += '\t';
    line += formatDoubleExact(songTime);
    return line;
}

std::string lanBurstLine(bool playerTwo) { return playerTwo ? "BURST\t2" : "BURST\t1"; }

bool handleLanLine(LanLineReader& reader, std::string_view line, std::vector<LanEvent>& out, std::string& error) {
    // Lines ending in CR LF must also match the exact comparisons below.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "CHART_BEGIN") {
        // A second CHART_BEGIN discards the unfinished chart and starts an empty one.
        reader.chart.emplace();
        reader.chart->audioLeadIn = 2.0;
        reader.chart->format = "LAN";
        return true;
    }
    if (line == "CHART_END") {
        if (!reader.chart) return true;
        LanEvent event = eventOf(LanEventKind::ChartReceived, "Chart received.");
        event.chart = std::move(*reader.chart);
        // Moving the chart out leaves the optional engaged; without the reset, later NOTE lines
        // would still be taken as part of a chart.
        reader.chart.reset();
        finishChart(event.chart);
        // Refused as a file reader refuses it; the link stays up, as it does
        // for a chart that arrives when none is welcome.
        if (const char* why = chartRefusal(event.chart, {})) {
            event = eventOf(LanEventKind::Info, "");
            event.text = std::string("LAN map refused. ") + why;
        }
        out.push_back(std::move(event));
        return true;
    }
    const std::vector<std::string> fields = splitTabFields(line);
    if (fields.empty()) return true;
    const std::string& type = fields[0];
    if (reader.chart && type == "META") {
        applyLanMetaField(*reader.chart, fields);
    } else if (reader.chart && type == "NOTE" && fields.size() >= 6) {
        // Checked before the append, so an open chart never holds more than kLanMaxChartNotes
        // notes.
        if (reader.chart->notes.size() >= kLanMaxChartNotes) {
            error = "LAN peer sent a chart with too many notes.";
            return false;
        }
        reader.chart->notes.push_back(readLanNote(fields, reader.chart->notes.size()));
    } else if (type == "INPUT" && fields.size() >= 5) {
        LanEvent event = eventOf(LanEventKind::RemoteInput, "Remote input.");
        event.playerTwo = fields[1] == "2";
        event.direction = clampedDirection(parseIntOr(fields[2], 0, kStreamIntegerGrammar));
        event.noteKind = static_cast<NoteKind>(normalizeLanNoteKind(parseIntOr(fields[3], 1, kStreamIntegerGrammar)));
        event.songTime = parseChartDoubleOr(fields[4], 0);
        out.push_back(std::move(event));
    } else if (type == "BURST" && fields.size() >= 2) {
        LanEvent event = eventOf(LanEventKind::RemoteBurst, "Remote burst.");
        event.burstPlayerTwo = fields[1] == "2";
        out.push_back(std::move(event));
    }
    // Unknown types, lines with too few fields and notes outside a chart are skipped without
    // ending the link.
    return true;
}

bool feedLanBytes(LanLineReader& reader, std::string_view bytes, std::vector<LanEvent>& out, std::string& error) {
    while (!bytes.empty()) {
        const size_t feed = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, feed);
        // Checked before appending, so an endless line never holds more than
        // the limit in memory.
        if (reader.pending.size() + piece.size() > kLanMaxLineBytes) {
            error = "LAN peer sent a line that is too long.";
            return false;
        }
        if (feed == std::string_view::npos) {
            reader.pending.append(piece);
            return true;
        }
        bool handled = true;
        if (reader.pending.empty()) {
            handled = handleLanLine(reader, piece, out, error);
        } else {
            reader.pending.append(piece);
            const std::string line = std::move(reader.pending);
            // A moved-from string has unspecified content, so it is cleared before the next
            // partial line is collected.
            reader.pending.clear();
            handled = handleLanLine(reader, line, out, error);
        }
        if (!handled) return false;
        // Drops the line and its LF: for "AB\nC" feed is 2, three bytes go and "C" waits in
        // pending.
        bytes.remove_prefix(feed + 1);
    }
    return true;
}

}  // namespace kestrove

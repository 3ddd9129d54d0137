/*
 * Turns the line-based reply of a match request into an OnlineMatchState. Single values are looked
 * up by key first; a second pass over the lines then collects the rows that may repeat, events and
 * desync notes. An event row that parseMatchEvent rejects is skipped without spoiling the rest of
 * the state.
 */
#include "online/match_state.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "core/text.h"

namespace kestrove {

namespace {

// The song time of an event: the number at the start of the field (leading
// white space skipped), 0 for text that is no number, and none for nan or
// infinity, which would otherwise reach the match clock.
std::optional<double> eventTime(std::string_view field) {
    const double value = parseDoubleOr(field, 0.0);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

// The comparison is exact, so "True" and an empty text both read as false.
bool parseReadyFlag(std::string_view text) { return text == "1" || text == "true" || text == "ready"; }

// For example "event=12|2|srv|input|7|1|42.5|1000" gives seq 12, slot 2, kind 1 and time 42.5,
// while direction 7 is clamped to 3. Fields after the eighth are ignored.
std::optional<OnlineMatchEvent> parseMatchEvent(std::string_view line) {
    if (startsWith(line, "event=")) line.remove_prefix(6);
    const std::vector<std::string> fields = splitPipeFields(line);
    if (fields.size() < 8) return std::nullopt;
    OnlineMatchEvent event;
    event.seq = parseInt64Or(fields[0], 0);
    event.slot = parseIntOr(fields[1], 0);
    event.source = fields[2];
    event.name = fields[3];
    event.direction = std::clamp(parseIntOr(fields[4], 0), 0, 3);
    event.kind = std::clamp(parseIntOr(fields[5], 0), 0, 2);
    const auto time = eventTime(fields[6]);
    if (!time) return std::nullopt;
    event.time = *time;
    event.serverTime = parseInt64Or(fields[7], 0);
    // A seq that is no number has become 0 by now and is refused here, whereas a slot that is no
    // number passes as slot 0.
    if (event.seq <= 0 || event.slot < 0 || event.slot > 2 || event.name.empty()) return std::nullopt;
    return event;
}

OnlineMatchState parseMatchState(const OnlineResult& result) {
    OnlineMatchState state;
    const auto text = [&result](std::string_view key) { return findReplyValue(result, key); };
    // What the screens and the status line show is clipped; ids and the payload are kept whole.
    const auto shown = [&result](std::string_view key) {
        return clipText(findReplyValue(result, key), kOnlineTextMaxBytes);
    };
    // An address that is too long is dropped, not clipped, because a shortened address would no
    // longer name the same picture.
    const auto address = [&result](std::string_view key) {
        std::string value = findReplyValue(result, key);
        if (value.size() > kAvatarAddressMaxBytes) value.clear();
        return value;
    };
    state.matchId = text("matchId");
    state.slot = parseIntOr(text("slot"), 0);
    state.matchStatus = shown("matchStatus");
    state.playerOne = shown("playerOne");
    state.playerTwo = shown("playerTwo");
    state.playerOneAvatar = address("playerOneAvatar");
    state.playerTwoAvatar = address("playerTwoAvatar");
    state.opponent = shown("opponent");
    state.host = shown("host");
    state.chartId = text("chartId");
    state.chartTitle = shown("chartTitle");
    state.chartPayload = text("chartPayload");
    state.closeReason = shown("closeReason");
    state.serverModel = text("serverModel");
    state.inputDelayMs = parseIntOr(text("inputDelayMs"), 0);
    state.spectatorCount = parseIntOr(text("spectatorCount"), 0);
    state.playerOneReady = parseReadyFlag(text("playerOneReady"));
    state.playerTwoReady = parseReadyFlag(text("playerTwoReady"));
    state.opponentDisconnected = parseReadyFlag(text("opponentDisconnected"));
    state.serverTime = parseInt64Or(text("serverTime"), 0);
    state.lastEvent = parseInt64Or(text("lastEvent"), 0);
    // Runs after the reply's own lastEvent was read, since valid events can raise it: a value of 5
    // with events 6 and 9 ends at 9, while 12 with event 9 stays 12.
    for (const std::string& line : result.lines) {
        if (startsWith(line, "event=")) {
            if (auto event = parseMatchEvent(line)) {
                state.lastEvent = std::max(state.lastEvent, event->seq);
                state.events.push_back(std::move(*event));
            }
        } else if (startsWith(line, "desync=")) {
            state.desync.push_back(line.substr(7));
        }
    }
    return state;
}

}  // namespace kestrove

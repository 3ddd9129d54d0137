// The match-state reply that the queue, ready, start, skip and state requests
// all answer with, read into plain records. Reading never fails: whatever the
// reply lacks keeps its default.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/online_reply.h"

namespace kestrove {

// One "event=" row: seq|slot|source|name|direction|kind|time|serverTime.
struct OnlineMatchEvent {
    int64_t seq = 0;        // above 0
    int32_t slot = 0;       // 0, 1 or 2
    std::string source;
    std::string name;       // not empty: "burst", "input", "skip_request", "skip_accept", ...
    int32_t direction = 0;  // a Direction, clamped to 0..3
    int32_t kind = 0;       // a NoteKind, clamped to 0..2
    double time = 0.0;      // song time in seconds, always finite
    int64_t serverTime = 0;
};

struct OnlineMatchState {
    std::string matchId;
    int32_t slot = 0;
    std::string matchStatus;  // "lobby", "started", "closed", ...
    std::string playerOne;
    std::string playerTwo;
    std::string playerOneAvatar;
    std::string playerTwoAvatar;
    std::string opponent;
    std::string host;
    std::string chartId;
    std::string chartTitle;
    std::string chartPayload;
    std::string closeReason;
    std::string serverModel;
    int32_t inputDelayMs = 0;
    int32_t spectatorCount = 0;
    bool playerOneReady = false;
    bool playerTwoReady = false;
    bool opponentDisconnected = false;
    int64_t serverTime = 0;
    int64_t lastEvent = 0;                // the reply's value, raised to the highest event seq
    std::vector<OnlineMatchEvent> events;  // valid events in reply order, repeats kept
    std::vector<std::string> desync;       // the text of each "desync=" line
};

// Reads the state from a result's lines (the first line of each key counts);
// `ok` and `message` are not looked at. Status, names, chart title and close
// reason are clipped to kOnlineTextMaxBytes; an avatar address longer than
// kAvatarAddressMaxBytes reads as none.
OnlineMatchState parseMatchState(const OnlineResult& result);

// One event from a row (with or without its "event=" prefix); empty when it
// has fewer than eight fields, seq is not above 0, slot is outside 0..2, the
// name is empty or the time is not a finite number (nan, inf).
std::optional<OnlineMatchEvent> parseMatchEvent(std::string_view line);

// True for exactly "1", "true" or "ready".
bool parseReadyFlag(std::string_view text);

}  // namespace kestrove

// Rich presence in the Discord desktop client, over its local IPC pipe. The
// client connects by itself, sends a handshake, then SET_ACTIVITY commands no
// more often than the throttle allows. Replies are read only to empty the
// pipe. Every failure is silent and retried later; nothing here ever blocks
// the frame loop. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ipc/ipc_pipe.h"

namespace kestrove {

enum class PresenceOpcode : uint32_t { Handshake = 0, Frame = 1 };

// What rich presence shows. Texts are sent only when non-empty, numbers only
// when above 0; the party needs an id, a size and a max, the button a label and
// an address.
struct PresenceActivity {
    std::string details;
    std::string state;
    std::string large_image;
    std::string large_text;
    std::string small_image;
    std::string small_text;
    std::string buttonLabel;
    std::string buttonUrl;
    int64_t start = 0;  // Unix seconds
    int64_t end = 0;
    std::string partyId;
    int32_t partySize = 0;
    int32_t partyMax = 0;
    bool instance = false;
};

// Steady-clock nanoseconds, the client's default clock.
int64_t presenceSteadyNanos();

struct PresenceClient {
    std::string clientId;          // the application id; empty: rich presence off
    std::string lastActivityJson;  // of the last successful send; empty: nothing shown
    int64_t lastConnectAttempt = 0;  // clock nanoseconds; 0: never
    int64_t lastSent = 0;            // clock nanoseconds; 0: never
    int32_t nonce = 0;               // increased before each command
    IpcPipe pipe = kNoIpcPipe;
    std::function<int64_t()> clock = presenceSteadyNanos;  // tests pass their own

    explicit PresenceClient(std::string id);
    ~PresenceClient();
    PresenceClient(const PresenceClient&) = delete;
    PresenceClient& operator=(const PresenceClient&) = delete;

    // Called every frame: sends the activity when due (first send at once, a
    // changed activity at most every 2 s, an unchanged one every 600 s),
    // connecting first at most every 10 s.
    void update(const PresenceActivity& activity);
    // Clears a shown activity and closes the pipe; later calls do nothing.
    void close();

    // Opens the first pipe discord-ipc-0..9 and sends the handshake.
    bool connect();
    // One frame: header, then payload; true only when every byte was written.
    bool writeFrame(PresenceOpcode opcode, std::string_view payload);
    // Reads and throws away what the pipe holds (a bounded amount per call).
    void drainPipe();
    // Sends a null activity when one is shown; its result is ignored.
    void clearActivity();
    // The activity as one JSON object without white space, "instance" last.
    static std::string buildActivityJson(const PresenceActivity& activity);
};

// The text with every byte that is not part of valid UTF-8 turned into U+FFFD,
// as the JSON writer below does.
std::string sanitizeUtf8(std::string_view text);

// A JSON string body: quote, backslash and control bytes escaped, other bytes
// copied, except that bytes which are not valid UTF-8 become U+FFFD, so the
// JSON is valid whatever a title holds.
std::string escapeJsonString(std::string_view text);

// Appends "key":"value" (with a leading ',' unless `first`) when the value is
// not empty, and clears `first`; nothing for an empty value.
void writeJsonStringMember(std::string& out, std::string_view key, std::string_view value, bool& first);

}  // namespace kestrove

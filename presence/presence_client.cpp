/*
 * Turns an activity into JSON and sends it as length-prefixed frames over a local pipe, at a pace
 * set by the time and text of the last successful send. Each update builds the JSON first, because
 * comparing it with the last sent text decides which interval applies; then it connects if needed,
 * empties the pipe and writes. The pipe handle is the connection state: a failed write in update
 * or connect resets it to kNoIpcPipe, and a later update tries again. A handshake has to be the
 * first frame on a new pipe, and clearing the activity has to come before closing it.
 */
#include "presence/presence_client.h"

#include <chrono>
#include <utility>

#include "core/number_text.h"

namespace kestrove {

namespace {

constexpr int64_t kNanosPerSecond = 1000000000;
constexpr int64_t kChangedInterval = 2 * kNanosPerSecond;
constexpr int64_t kUnchangedInterval = 600 * kNanosPerSecond;
constexpr int64_t kConnectInterval = 10 * kNanosPerSecond;
constexpr int kBusyWaitMs = 50;
constexpr size_t kDrainBlockBytes = 4096;
// A peer that keeps writing cannot hold the frame loop in the drain.
constexpr int kDrainMaxBlocks = 16;

// U+FFFD as UTF-8, three bytes, so cleaned text can be longer than its input.
constexpr const char* kReplacement = "\xEF\xBF\xBD";

// Shifts instead of copying memory, so the order doesn't depend on the machine: 300 becomes 2C 01
// 00 00.
void appendLittleEndian32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The length of the UTF-8 sequence at `at` when it is whole and valid, else 0;
// `skip` receives how many bytes one U+FFFD stands for (the maximal prefix of
// a sequence that could still have been valid, at least one byte).
size_t validSequence(std::string_view text, size_t at, size_t& skip) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // Stays 0 for lead bytes that can't start a sequence: stray continuation bytes, C0 and C1, and
    // F5 upwards. The loop then doesn't run and one byte is skipped.
    size_t need = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) need = 1;
    else if (lead == 0xE0) need = 2, low = 0xA0;
    else if (lead >= 0xE1 && lead <= 0xEC) need = 2;
    else if (lead == 0xED) need = 2, high = 0x9F;  // no surrogates
    else if (lead >= 0xEE && lead <= 0xEF) need = 2;
    else if (lead == 0xF0) need = 3, low = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF3) need = 3;
    else if (lead == 0xF4) need = 3, high = 0x8F;  // nothing above U+10FFFF
    size_t length = 1;
    while (length <= need && at + length < text.size()) {
        const auto next = static_cast<unsigned char>(text[at + length]);
        if (next < low || next > high) break;
        // The narrowed range applies to the second byte alone, where overlong forms, surrogates
        // and values above U+10FFFF show; later bytes may be anything from 80 to BF.
        low = 0x80;
        high = 0xBF;
        ++length;
    }
    if (need > 0 && length == need + 1) return length;
    // For E2 82 41 the loop accepts 82 and stops at 41, so skip is 2: one U+FFFD replaces both
    // bytes and the 'A' survives.
    skip = length;
    return 0;
}

// Both texts are inserted as they are: `activityJson` must already be valid JSON, either an object
// or null, and the prefix must need no escaping.
std::string setActivityCommand(const std::string& activityJson, const char* noncePrefix, int32_t nonce) {
    std::string command = "{\"cmd\":\"SET_ACTIVITY\",\"args\":{\"pid\":";
    command += formatInt(ipcProcessId());
    command += ",\"activity\":";
    command += activityJson;
    command += "},\"nonce\":\"";
    command += noncePrefix;
    command += formatInt(nonce);
    command += "\"}";
    return command;
}

int32_t nextNonce(int32_t& nonce) {
    // Counts in unsigned arithmetic because signed overflow is undefined; after 2147483647 it goes
    // on at -2147483648.
    nonce = static_cast<int32_t>(static_cast<uint32_t>(nonce) + 1u);
    return nonce;
}

// The reset matters as much as the close, since the other methods test `pipe` to learn whether
// they are connected. connect and close also come here without an open pipe, so ipcClose has to
// accept kNoIpcPipe.
void closePipe(IpcPipe& pipe) {
    ipcClose(pipe);
    pipe = kNoIpcPipe;
}

}  // namespace

int64_t presenceSteadyNanos() {
    // A steady clock is unaffected by changes to the system time, which would otherwise stretch or
    // cut the send intervals. Its zero point is arbitrary, so values serve for differences, not as
    // dates.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string sanitizeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            out += text[i++];
            continue;
        }
        // At least one byte is consumed even for bad input, so the loop makes progress.
        size_t skip = 1;
        const size_t length = validSequence(text, i, skip);
        if (length > 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += kReplacement;
            i += skip;
        }
    }
    return out;
}

std::string escapeJsonString(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Cleaning comes first, so the loop can copy bytes from 0x80 up unseen: they already form
    // whole characters.
    const std::string clean = sanitizeUtf8(text);
    std::string out;
    out.reserve(clean.size() + 8);
    for (const char c : clean) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 15];
                } else {
                    out += c;  // ASCII, or a byte of a valid UTF-8 character
                }
        }
    }
    return out;
}

void writeJsonStringMember(std::string& out, std::string_view key, std::string_view value, bool& first) {
    if (value.empty()) return;
    if (!first) out += ',';
    first = false;
    out += '"';
    // Keys are written unescaped, so they must be plain names like the literals passed below.
    out += key;
    out += "\":\"";
    out += escapeJsonString(value);
    out += '"';
}

// Members come in a fixed order, so equal activities give equal text, which update relies on to
// recognize an unchanged one.
std::string PresenceClient::buildActivityJson(const PresenceActivity& activity) {
    std::string out = "{";
    bool first = true;
    writeJsonStringMember(out, "details", activity.details, first);
    writeJsonStringMember(out, "state", activity.state, first);
    const auto openMember = [&](const char* key) {
        if (!first) out += ',';
        first = false;
        out += '"';
        out += key;
        out += "\":";
    };
    if (activity.start > 0 || activity.end > 0) {
        openMember("timestamps");
        out += '{';
        if (activity.start > 0) out += "\"start\":" + formatInt(activity.start);
        if (activity.start > 0 && activity.end > 0) out += ',';
        if (activity.end > 0) out += "\"end\":" + formatInt(activity.end);
        out += '}';
    }
    if (!activity.large_image.empty() || !activity.large_text.empty() || !activity.small_image.empty() ||
        !activity.small_text.empty()) {
        openMember("assets");
        out += '{';
        // The nested object counts its own commas; sharing `first` would put a comma right after
        // its opening brace.
        bool firstAsset = true;
        writeJsonStringMember(out, "large_image", activity.large_image, firstAsset);
        writeJsonStringMember(out, "large_text", activity.large_text, firstAsset);
        writeJsonStringMember(out, "small_image", activity.small_image, firstAsset);
        writeJsonStringMember(out, "small_text", activity.small_text, firstAsset);
        out += '}';
    }
    if (!activity.partyId.empty() && activity.partySize > 0 && activity.partyMax > 0) {
        openMember("party");
        out += "{\"id\":\"" + escapeJsonString(activity.partyId) + "\",\"size\":[" + formatInt(activity.partySize) +
               "," + formatInt(activity.partyMax) + "]}";
    }
    if (!activity.buttonLabel.empty() && !activity.buttonUrl.empty()) {
        openMember("buttons");
        out += "[{\"label\":\"" + escapeJsonString(activity.buttonLabel) + "\",\"url\":\"" +
               escapeJsonString(activity.buttonUrl) + "\"}]";
    }
    // Written whatever the other fields hold, so even an empty activity gives a non-empty object
    // that differs from a cleared lastActivityJson.
    openMember("instance");
    out += activity.instance ? "true" : "false";
    out += '}';
    return out;
}

PresenceClient::PresenceClient(std::string id) : clientId(std::move(id)) {}

PresenceClient::~PresenceClient() { close(); }

bool PresenceClient::writeFrame(PresenceOpcode opcode, std::string_view payload) {
    if (pipe == kNoIpcPipe) return false;
    std::string header;
    appendLittleEndian32(header, static_cast<uint32_t>(opcode));
    appendLittleEndian32(header, static_cast<uint32_t>(payload.size()));
    // The header is two 32-bit numbers, opcode and payload length in bytes. A short write leaves
    // the receiver in the middle of a frame, so update and connect give up the pipe on false
    // instead of sending more.
    if (ipcWrite(pipe, header) != 8) return false;
    if (payload.empty()) return true;
    return ipcWrite(pipe, payload) == static_cast<std::ptrdiff_t>(payload.size());
}

void PresenceClient::drainPipe() {
    if (pipe == kNoIpcPipe) return;
    char block[kDrainBlockBytes];
    for (int i = 0; i < kDrainMaxBlocks; ++i) {
        // Asking first keeps the read to bytes already there. One call takes at most 16 blocks of
        // 4096 bytes, 65536 in all; the rest stays for the next call.
        const auto waiting = ipcBytesWaiting(pipe);
        if (!waiting || *waiting == 0) return;
        const size_t want = *waiting < sizeof block ? *waiting : sizeof block;
        if (ipcRead(pipe, block, want) < 1) return;
    }
}

bool PresenceClient::connect() {
    // An existing connection is dropped first, so a direct call starts over with a new handshake.
    closePipe(pipe);
    for (int i = 0; i <= 9 && pipe == kNoIpcPipe; ++i) {
        const std::string name = "discord-ipc-" + std::to_string(i);
        const IpcOpenResult opened = ipcOpenPipe(name);
        pipe = opened.pipe;
        if (pipe == kNoIpcPipe && opened.busy) pipe = ipcWaitPipe(name, kBusyWaitMs);
    }
    if (pipe == kNoIpcPipe) return false;
    const std::string handshake = "{\"v\":1,\"client_id\":\"" + escapeJsonString(clientId) + "\"}";
    if (!writeFrame(PresenceOpcode::Handshake, handshake)) {
        closePipe(pipe);
        return false;
    }
    // Takes a reply only if it is already there; one that arrives later is removed by the drain
    // before the next command.
    drainPipe();
    return true;
}

void PresenceClient::update(const PresenceActivity& activity) {
    if (clientId.empty()) return;
    const std::string json = buildActivityJson(activity);
    const int64_t now = clock();
    if (lastSent != 0) {
        const int64_t interval = json == lastActivityJson ? kUnchangedInterval : kChangedInterval;
        // After a send at 100 s, a change at 101 s goes out at 102 s with whatever the activity is
        // by then; states in between are never sent. Without a change the next send is at 700 s.
        if (now - lastSent < interval) return;
    }
    if (pipe == kNoIpcPipe) {
        const int64_t attempt = clock();
        if (lastConnectAttempt == 0 || attempt - lastConnectAttempt >= kConnectInterval) {
            // Noted before the attempt, so a failed one also starts the 10 s pause.
            lastConnectAttempt = attempt;
            connect();
        }
        if (pipe == kNoIpcPipe) return;
    }
    const std::string command = setActivityCommand(json, "kestrove-", nextNonce(nonce));
    drainPipe();
    if (writeFrame(PresenceOpcode::Frame, command)) {
        lastActivityJson = json;
        // Recorded on success alone: after a failure the activity is still due, and the next
        // update may send it as soon as a connection is allowed.
        lastSent = now;
    } else {
        closePipe(pipe);
    }
}

void PresenceClient::clearActivity() {
    if (pipe == kNoIpcPipe || lastActivityJson.empty()) return;
    (void)writeFrame(PresenceOpcode::Frame, setActivityCommand("null", "clear-", nextNonce(nonce)));
    // lastSent stays as it was, so an update after this compares as changed and still keeps the 2
    // s distance from the last send.
    lastActivityJson.clear();
}

void PresenceClient::close() {
    // The null activity needs the open pipe, hence this order. With no pipe nothing is written, so
    // a repeated close sends no second command.
    clearActivity();
    closePipe(pipe);
}

}  // namespace kestrove

// The match half of the loopback backend: accounts by name, a waiting
// queue, matches with two slots, a host, ready flags, a locked chart and a
// per-match event log with rising 64-bit sequence numbers, finishes and
// close reasons. Tests reach into `matches` under `mutex` and can delay,
// fail or tamper with single replies.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "online/test_backend.h"

namespace kestrove {

struct TestMatchEvent {
    int64_t seq = 0;
    int slot = 0;
    std::string name;
    int direction = 0;
    int kind = 0;
    double time = 0;
};

struct TestMatch {
    std::string id;
    std::string players[2];  // user names of slots 1 and 2
    bool ready[2] = {false, false};
    std::string status = "lobby";  // "lobby", "started", "closed"
    std::string chartId;
    std::string chartTitle;
    std::string chartPayload;  // as the host sent it
    std::vector<TestMatchEvent> events;
    std::string results[2];  // "win" / "loss" once finished
    std::string closeReason;
    bool disconnected[2] = {false, false};
};

struct TestMatchServer {
    // Serves /login (any password but "wrong"; token "tok-" + name), the
    // deployment check, score uploads and every /matches endpoint on the backend.
    explicit TestMatchServer(TestBackend& backend);

    TestBackend& backend;
    std::mutex mutex;
    std::map<std::string, TestMatch> matches;
    std::vector<std::string> waiting;  // matches with one player, oldest first
    int64_t nextSeq = 5000000000;      // above 32 bits, so a narrowed since shows
    int nextMatch = 1;
    int inputDelayMs = 60;
    // Changes a reply body before it leaves (path, body); runs under the mutex.
    std::function<void(const std::string&, std::string&)> tamper;
    // Extra wait before one path's reply, in ms.
    std::map<std::string, int> delayMs;
    // Paths that answer 500 with "message=<path> failed.".
    std::map<std::string, bool> failing;

    std::string stateBody(const TestMatch& match, int slot, int64_t since, const std::string& message) const;
};

}  // namespace kestrove

// Loopback helpers for tests that run a LAN link: a free port, and waits on
// what a link's worker has queued (the worker runs on its own thread, so a
// generous bound on a condition is the only way to meet it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "lan/lan_connection.h"
#include "platform/net/tcp_socket.h"
#include "test_support/wait_for.h"

namespace kestrove::test {

// A port nothing listens on right now, on loopback.
inline uint16_t freeLoopbackPort() {
    const NetSocket probe = netOpenTcpSocket();
    if (!netBindAndListen(probe, "127.0.0.1", 0, 1)) {
        netClose(probe);
        return 0;
    }
    const uint16_t port = netLocalPort(probe);
    netClose(probe);
    return port;
}

inline size_t queuedLanEvents(LanConnection& lan) {
    std::lock_guard lock(lan.mutex);
    return lan.events.size();
}

// Starts hosting on the port and waits until the host accepts connections.
inline bool startListeningHost(LanConnection& lan, uint16_t port) {
    if (!lan.startHost(port)) return false;
    return waitFor([&] { return lan.status() == LanStatus::Listening && lan.statusText().rfind("Waiting", 0) == 0; });
}

// True once the link holds at least `count` undrained events.
inline bool waitForQueued(LanConnection& lan, size_t count) {
    return waitFor([&] { return queuedLanEvents(lan) >= count; });
}

}  // namespace kestrove::test

// Loopback helpers for tests that run a LAN link: a free port, and waits on
// what a link's worker has queued (the worker runs on its own thread, so a
// generous bound on a condition is the only way to meet it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <mutex>

#include <unistd.h>

#include "lan/lan_connection.h"
#include "platform/net/tcp_socket.h"
#include "test_support/wait_for.h"

namespace kestrove::test {

// A port nothing listens on right now, on loopback. It lies below the range
// the system hands out for port 0 and for outgoing connections, so no other
// test's connection can take it while a test stops and starts a host on it,
// and each process probes from its own block (by process id), so tests
// running side by side do not pick the same one.
inline uint16_t freeLoopbackPort() {
    constexpr unsigned kFirst = 10000, kBlock = 16;
    unsigned ephemeralLow = 32768;
    if (std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range"); range) range >> ephemeralLow;
    auto probe = [](unsigned port) {
        const NetSocket socket = netOpenTcpSocket();
        const bool bound = netBindAndListen(socket, "127.0.0.1", static_cast<uint16_t>(port), 1);
        const uint16_t got = bound ? netLocalPort(socket) : 0;
        netClose(socket);
        return got;
    };
    if (ephemeralLow > kFirst + kBlock * 64 && ephemeralLow <= 65536) {
        const unsigned span = ephemeralLow - kFirst;
        static unsigned next = (static_cast<unsigned>(getpid()) % (span / kBlock)) * kBlock;
        for (unsigned tries = 0; tries < span; ++tries) {
            if (const uint16_t port = probe(kFirst + next++ % span)) return port;
        }
    }
    return probe(0);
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

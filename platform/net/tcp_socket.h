// Blocking IPv4 TCP sockets for the LAN link. Every call retries when a
// signal interrupts it, and no send can raise SIGPIPE: a send to a peer that
// has gone simply fails.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrove {

// A socket descriptor; kNoNetSocket means none (0 is a valid descriptor here).
using NetSocket = int;
inline constexpr NetSocket kNoNetSocket = -1;

// One resolved address, opaque to callers.
struct NetAddress {
    std::array<unsigned char, 128> storage{};
    uint32_t length = 0;
    int family = 0;
    int type = 0;
    int protocol = 0;
};

enum class NetConnectState { Connected, Pending, Failed };

// The first IPv4 stream address of a host name or dotted address and a port;
// empty when it does not resolve (or the name holds a NUL byte). Blocks for
// name lookups, bounded by the system resolver's own time-outs.
std::optional<NetAddress> netResolveIpv4(std::string_view host, uint16_t port);

// A new IPv4 TCP socket (close-on-exec); kNoNetSocket on failure.
NetSocket netOpenTcpSocket();

// A new socket of the address's family, type and protocol; kNoNetSocket on failure.
NetSocket netOpenSocketFor(const NetAddress& address);

// Sets SO_REUSEADDR (its result ignored), binds to the dotted IPv4 address and
// port (0 picks a free one) and listens. False when bind or listen fails.
bool netBindAndListen(NetSocket socket, std::string_view ipv4Address, uint16_t port, int backlog);

// The local port a socket is bound to; 0 when unknown.
uint16_t netLocalPort(NetSocket socket);

// Waits for one peer; kNoNetSocket when accept fails, including after the
// listening socket was shut down by another thread.
NetSocket netAccept(NetSocket listening);

// Starts a connect without blocking; the socket stays non-blocking until
// netWaitConnect reports Connected, then it is blocking again.
NetConnectState netBeginConnect(NetSocket socket, const NetAddress& address);

// Waits up to waitMs for a connect begun by netBeginConnect to finish.
NetConnectState netWaitConnect(NetSocket socket, int waitMs);

// A send that cannot make progress for this long fails (0: wait for ever).
bool netSetSendTimeout(NetSocket socket, int timeoutMs);

// Sends every byte; false on the first failed or timed-out call (some bytes
// may already have gone).
bool netSendAll(NetSocket socket, std::string_view bytes);

// Receives up to `size` bytes: the count, 0 when the peer closed (or the
// socket was shut down), -1 on an error.
std::ptrdiff_t netReceive(NetSocket socket, char* buffer, size_t size);

// Shuts down both directions; wakes a blocked accept, receive or send on it.
void netShutdown(NetSocket socket);

// Closes the descriptor (nothing for kNoNetSocket).
void netClose(NetSocket socket);

}  // namespace kestrove

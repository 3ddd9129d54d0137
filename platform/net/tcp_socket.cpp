/*
 * Wraps the socket calls behind plain descriptors and reports failure through return values. A
 * client resolves an address, opens a socket for it, calls netBeginConnect and, while the answer
 * is Pending, netWaitConnect; a server opens a socket, binds and listens, then calls netAccept for
 * each peer. netSendAll and netReceive count on the blocking mode that a finished connect
 * restores. The caller owns every descriptor returned here and must end it with netClose, also
 * after a failed bind or connect.
 */
#include "platform/net/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>

namespace kestrove {

namespace {

// Sends already pass MSG_NOSIGNAL; ignoring SIGPIPE as well covers any other
// write to a dead socket or pipe in the process.
void ignoreSigpipeOnce() {
    // The signal disposition belongs to the whole process, so one call is enough; threads opening
    // sockets at the same moment wait here until it is set.
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

// Reads the current flags first so that only O_NONBLOCK changes, and skips the second system call
// when the mode is already the wanted one.
bool setBlocking(NetSocket socket, bool blocking) {
    const int flags = ::fcntl(socket, F_GETFL, 0);
    if (flags < 0) return false;
    const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return wanted == flags || ::fcntl(socket, F_SETFL, wanted) == 0;
}

NetSocket openSocket(int family, int type, int protocol) {
    ignoreSigpipeOnce();
    // Close-on-exec is set in the call that makes the descriptor, so a program started by another
    // thread in between cannot inherit it.
    const int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
    return fd < 0 ? kNoNetSocket : fd;
}

}  // namespace

std::optional<NetAddress> netResolveIpv4(std::string_view host, uint16_t port) {
    // c_str() ends at the first NUL, so "a\0b" would otherwise be looked up as "a".
    if (host.find('\0') != std::string_view::npos) return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* results = nullptr;
    const std::string hostText(host);
    const std::string portText = std::to_string(port);
    int rc = 0;
    // errno means something only when the result is EAI_SYSTEM; the other codes are final answers.
    do {
        rc = ::getaddrinfo(hostText.c_str(), portText.c_str(), &hints, &results);
    } while (rc == EAI_SYSTEM && errno == EINTR);
    if (rc != 0 || !results) return std::nullopt;
    std::optional<NetAddress> address;
    // An address longer than the storage gives an empty result instead of a cut-off copy; the list
    // is freed either way.
    if (results->ai_addrlen <= sizeof(NetAddress{}.storage)) {
        address.emplace();
        std::memcpy(address->storage.data(), results->ai_addr, results->ai_addrlen);
        address->length = static_cast<uint32_t>(results->ai_addrlen);
        address->family = results->ai_family;
        address->type = results->ai_socktype;
        address->protocol = results->ai_protocol;
    }
    ::freeaddrinfo(results);
    return address;
}

NetSocket netOpenTcpSocket() { return openSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP); }

NetSocket netOpenSocketFor(const NetAddress& address) {
    return openSocket(address.family, address.type, address.protocol);
}

bool netBindAndListen(NetSocket socket, std::string_view ipv4Address, uint16_t port, int backlog) {
    if (socket == kNoNetSocket) return false;
    const int one = 1;
    (void)::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port goes out in network order: 8080 is 0x1F90 and is stored as the bytes 1F 90.
    address.sin_port = htons(port);
    const std::string addressText(ipv4Address);
    // inet_pton takes dotted addresses only, so a host name such as "localhost" fails here.
    if (::inet_pton(AF_INET, addressText.c_str(), &address.sin_addr) != 1) return false;
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
    return ::listen(socket, backlog) == 0;
}

// The way to learn which port the system picked after a bind to port 0.
uint16_t netLocalPort(NetSocket socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    if (address.sin_family != AF_INET) return 0;
    return ntohs(address.sin_port);
}

NetSocket netAccept(NetSocket listening) {
    for (;;) {
        const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) return fd;
        // A peer that reset before we took it is not a failure of the listener.
        if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
        return kNoNetSocket;
    }
}

NetConnectState netBeginConnect(NetSocket socket, const NetAddress& address) {
    if (socket == kNoNetSocket || !setBlocking(socket, false)) return NetConnectState::Failed;
    const int rc = ::connect(socket, reinterpret_cast<const sockaddr*>(address.storage.data()), address.length);
    // A connect may finish at once; the socket then goes back to blocking here, since
    // netWaitConnect will not be called.
    if (rc == 0) return setBlocking(socket, true) ? NetConnectState::Connected : NetConnectState::Failed;
    // An interrupted connect goes on in the background, like one in progress.
    if (errno == EINPROGRESS || errno == EINTR) return NetConnectState::Pending;
    return NetConnectState::Failed;
}

NetConnectState netWaitConnect(NetSocket socket, int waitMs) {
    pollfd entry{socket, POLLOUT, 0};
    // A waitMs of 0 only looks; a negative one waits without bound.
    const int rc = ::poll(&entry, 1, waitMs);
    if (rc == 0 || (rc < 0 && errno == EINTR)) return NetConnectState::Pending;
    if (rc < 0) return NetConnectState::Failed;
    // Writable means only that the attempt ended; SO_ERROR tells whether it ended in a connection
    // or, say, a refusal.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        return NetConnectState::Failed;
    }
    return setBlocking(socket, true) ? NetConnectState::Connected : NetConnectState::Failed;
}

bool netSetSendTimeout(NetSocket socket, int timeoutMs) {
    timeval value{};
    value.tv_sec = timeoutMs / 1000;
    // The remainder becomes microseconds: 1500 ms is 1 s and 500000 us.
    value.tv_usec = static_cast<suseconds_t>(timeoutMs % 1000) * 1000;
    return ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value) == 0;
}

bool netSendAll(NetSocket socket, std::string_view bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part: if 6 of 10 bytes go, the next turn starts at offset 6 with 4
        // left.
        const ssize_t rc = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 1) return false;
        sent += static_cast<size_t>(rc);
    }
    return true;
}

std::ptrdiff_t netReceive(NetSocket socket, char* buffer, size_t size) {
    for (;;) {
        const ssize_t rc = ::recv(socket, buffer, size, 0);
        if (rc < 0 && errno == EINTR) continue;
        return rc < 0 ? -1 : static_cast<std::ptrdiff_t>(rc);
    }
}

// The descriptor stays open, so its number cannot be reused while another thread is still leaving
// a blocked call; netClose comes after that.
void netShutdown(NetSocket socket) {
    if (socket != kNoNetSocket) (void)::shutdown(socket, SHUT_RDWR);
}

void netClose(NetSocket socket) {
    // Never retried: on Linux the descriptor is gone even when close reports EINTR.
    if (socket != kNoNetSocket) (void)::close(socket);
}

}  // namespace kestrove

#include "lan/lan_connection.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>
#include <utility>

namespace kestrove {

namespace {

constexpr size_t kReceiveBlockBytes = 4096;
// How often a pending connect looks at the running flag.
constexpr int kConnectSliceMs = 20;

// A socket the worker owns until it hands it to a slot; closed if never handed.
struct OwnedSocket {
    NetSocket fd = kNoNetSocket;
    explicit OwnedSocket(NetSocket socket) : fd(socket) {}
    ~OwnedSocket() { netClose(fd); }
    OwnedSocket(const OwnedSocket&) = delete;
    OwnedSocket& operator=(const OwnedSocket&) = delete;
    NetSocket release() { return std::exchange(fd, kNoNetSocket); }
};

LanEvent eventOf(LanEventKind kind, std::string text) {
    LanEvent event;
    event.kind = kind;
    event.text = std::move(text);
    return event;
}

void setStatus(LanConnection& lan, LanStatus status, std::string text) {
    std::lock_guard lock(lan.mutex);
    lan.linkStatus = status;
    lan.linkStatusText = std::move(text);
}

bool isRunning(LanConnection& lan) {
    std::lock_guard lock(lan.mutex);
    return lan.running;
}

// Caller holds the mutex.
void appendEvent(LanConnection& lan, LanEvent& event) {
    if (event.kind == LanEventKind::ChartReceived) lan.queuedNotes += event.chart.notes.size();
    event.linkGeneration = lan.generation;
    lan.events.push_back(std::move(event));
}

void queueEvent(LanConnection& lan, LanEvent event) {
    std::lock_guard lock(lan.mutex);
    appendEvent(lan, event);
}

// Status before event, as the main thread expects.
void fail(LanConnection& lan, const std::string& text) {
    setStatus(lan, LanStatus::Error, text);
    queueEvent(lan, eventOf(LanEventKind::Error, text));
}

// Queues a block's events, then waits while the queue is full. False once the
// link is stopping.
bool deliver(LanConnection& lan, std::vector<LanEvent>& batch) {
    std::unique_lock lock(lan.mutex);
    for (LanEvent& event : batch) appendEvent(lan, event);
    batch.clear();
    lan.queueRoom.wait(lock, [&] {
        return !lan.running || (lan.events.size() < kLanMaxQueuedEvents && lan.queuedNotes < kLanMaxQueuedNotes);
    });
    return lan.running;
}

// Puts a socket into its slot together with the status it brings, unless the
// link is stopping: `stop` only ever acts on sockets it finds in the slots.
bool storeIfRunning(LanConnection& lan, NetSocket& slot, NetSocket socket, LanStatus status, std::string text) {
    std::lock_guard lock(lan.mutex);
    if (!lan.running) return false;
    slot = socket;
    lan.linkStatus = status;
    lan.linkStatusText = std::move(text);
    return true;
}

// Takes the socket out of its slot when it is still there; true when taken.
bool takeFromSlot(LanConnection& lan, NetSocket& slot, NetSocket socket) {
    std::lock_guard lock(lan.mutex);
    if (slot != socket) return false;
    slot = kNoNetSocket;
    return true;
}

// A send in progress returns after the shutdown; the close waits for it.
void closeConnected(LanConnection& lan, NetSocket socket) {
    netShutdown(socket);
    std::lock_guard send(lan.sendMutex);
    netClose(socket);
}

void receiveLines(LanConnection& lan, NetSocket socket) {
    LanLineReader reader;
    std::vector<LanEvent> batch;
    std::string error;
    bool broke = false;
    if (isRunning(lan)) {
        char block[kReceiveBlockBytes];
        for (;;) {
            const std::ptrdiff_t received = netReceive(socket, block, sizeof block);
            if (received < 1) break;
            broke = !feedLanBytes(reader, std::string_view(block, static_cast<size_t>(received)), batch, error);
            if (!deliver(lan, batch) || broke) break;
        }
    }
    bool took = false;
    {
        std::lock_guard lock(lan.mutex);
        if (lan.connectedSocket == socket) {
            lan.connectedSocket = kNoNetSocket;
            took = true;
        }
        if (lan.running) {
            lan.linkStatus = broke ? LanStatus::Error : LanStatus::Idle;
            lan.linkStatusText = broke ? error : "Disconnected.";
        }
    }
    if (took) closeConnected(lan, socket);
    // A peer cut off for breaking the limits ends with the reason, which the
    // main thread handles like a disconnect.
    queueEvent(lan, broke ? eventOf(LanEventKind::Error, error) : eventOf(LanEventKind::Disconnected, "Disconnected."));
}

void runHost(LanConnection& lan, uint16_t port, const std::string& address, int sendTimeoutMs) {
    OwnedSocket listener(netOpenTcpSocket());
    if (listener.fd == kNoNetSocket) return fail(lan, "Could not create host socket.");
    if (!netBindAndListen(listener.fd, address, port, 1)) return fail(lan, "Could not bind host port.");
    // Stored only once it listens, so that the shutdown of a `stop` always
    // finds a listening socket and ends the accept.
    if (!storeIfRunning(lan, lan.listeningSocket, listener.fd, LanStatus::Listening,
                        "Waiting for client on port " + std::to_string(port))) {
        return fail(lan, "Host accept failed.");
    }
    const NetSocket listening = listener.release();
    const NetSocket accepted = netAccept(listening);
    if (takeFromSlot(lan, lan.listeningSocket, listening)) netClose(listening);
    if (accepted == kNoNetSocket) return fail(lan, "Host accept failed.");
    OwnedSocket peer(accepted);
    netSetSendTimeout(accepted, sendTimeoutMs);
    if (!storeIfRunning(lan, lan.connectedSocket, accepted, LanStatus::Connected, "Client connected.")) {
        return fail(lan, "Host accept failed.");
    }
    peer.release();
    queueEvent(lan, eventOf(LanEventKind::Info, "Client connected."));
    receiveLines(lan, accepted);
}

void runClient(LanConnection& lan, const std::string& host, uint16_t port, int connectTimeoutMs, int sendTimeoutMs) {
    const auto address = netResolveIpv4(host, port);
    if (!address) return fail(lan, "Could not resolve host.");
    OwnedSocket socket(netOpenSocketFor(*address));
    if (socket.fd == kNoNetSocket) return fail(lan, "Could not connect.");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(connectTimeoutMs);
    NetConnectState state = netBeginConnect(socket.fd, *address);
    while (state == NetConnectState::Pending && isRunning(lan)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        state = netWaitConnect(socket.fd, static_cast<int>(std::min<int64_t>(left.count(), kConnectSliceMs)));
    }
    if (state != NetConnectState::Connected) return fail(lan, "Could not connect.");
    netSetSendTimeout(socket.fd, sendTimeoutMs);
    if (!storeIfRunning(lan, lan.connectedSocket, socket.fd, LanStatus::Connected, "Connected to host.")) {
        return fail(lan, "Could not connect.");
    }
    const NetSocket connected = socket.release();
    queueEvent(lan, eventOf(LanEventKind::Info, "Connected to host."));
    receiveLines(lan, connected);
}

// Whatever goes wrong inside the worker becomes an Error event; the sockets it
// still holds in the slots are closed so the peer sees the end.
template <typename Body>
void runWorker(LanConnection& lan, Body body) {
    std::string failure;
    try {
        body();
        return;
    } catch (const std::exception& e) {
        failure = std::string("LAN link failed: ") + e.what();
    } catch (...) {
        failure = "LAN link failed.";
    }
    try {
        NetSocket listening = kNoNetSocket;
        NetSocket connected = kNoNetSocket;
        {
            std::lock_guard lock(lan.mutex);
            listening = std::exchange(lan.listeningSocket, kNoNetSocket);
            connected = std::exchange(lan.connectedSocket, kNoNetSocket);
        }
        netShutdown(listening);
        netClose(listening);
        if (connected != kNoNetSocket) closeConnected(lan, connected);
        fail(lan, failure);
    } catch (...) {
        // Nothing more can be reported; the link still ends cleanly.
    }
}

template <typename Body>
bool startWorker(LanConnection& lan, Body body) {
    try {
        lan.worker = std::thread([&lan, body = std::move(body)]() mutable { runWorker(lan, std::move(body)); });
        return true;
    } catch (const std::system_error&) {
        {
            std::lock_guard lock(lan.mutex);
            lan.running = false;
        }
        fail(lan, "Could not start LAN thread.");
        return false;
    }
}

}  // namespace

LanConnection::~LanConnection() { stop(); }

bool LanConnection::startHost(uint16_t port) {
    stop();
    {
        std::lock_guard lock(mutex);
        running = true;
        linkRole = LanRole::Host;
        linkStatus = LanStatus::Listening;
        linkStatusText = "Hosting on port " + std::to_string(port);
    }
    return startWorker(*this, [this, port, address = hostAddress, sendTimeout = sendTimeoutMs] {
        runHost(*this, port, address, sendTimeout);
    });
}

bool LanConnection::startClient(const std::string& host, uint16_t port) {
    stop();
    {
        std::lock_guard lock(mutex);
        running = true;
        linkRole = LanRole::Client;
        linkStatus = LanStatus::Connecting;
        linkStatusText = "Connecting to " + host + ":" + std::to_string(port);
    }
    return startWorker(*this, [this, host, port, connectTimeout = connectTimeoutMs, sendTimeout = sendTimeoutMs] {
        runClient(*this, host, port, connectTimeout, sendTimeout);
    });
}

void LanConnection::stop() {
    {
        // Only a shutdown here: it wakes a blocked accept or receive, while the
        // descriptor stays valid for the worker until the join.
        std::lock_guard lock(mutex);
        running = false;
        netShutdown(connectedSocket);
        netShutdown(listeningSocket);
    }
    queueRoom.notify_all();
    if (worker.joinable()) worker.join();
    NetSocket connected = kNoNetSocket;
    NetSocket listening = kNoNetSocket;
    {
        std::lock_guard lock(mutex);
        connected = std::exchange(connectedSocket, kNoNetSocket);
        listening = std::exchange(listeningSocket, kNoNetSocket);
        linkRole = LanRole::None;
        linkStatus = LanStatus::Idle;
        linkStatusText = "Offline";
        ++generation;  // after the join: all the old worker queued carries the old value
    }
    netClose(connected);
    netClose(listening);
}

bool LanConnection::sendLine(const std::string& line) {
    // A line feed inside would split the line in two at the peer.
    if (line.find('\n') != std::string::npos) return false;
    std::lock_guard send(sendMutex);
    NetSocket socket = kNoNetSocket;
    {
        std::lock_guard lock(mutex);
        if (!running || connectedSocket == kNoNetSocket) return false;
        socket = connectedSocket;
    }
    std::string bytes;
    bytes.reserve(line.size() + 1);
    bytes += line;
    bytes += '\n';
    if (netSendAll(socket, bytes)) return true;
    // Part of a line may be out; every later line would join it at the peer,
    // so the link ends here and the receive loop reports it.
    netShutdown(socket);
    return false;
}

bool LanConnection::sendChart(const Chart& chart) {
    if (status() != LanStatus::Connected) return false;
    for (const std::string& line : lanChartLines(chart)) {
        if (!sendLine(line)) return false;
    }
    return true;
}

bool LanConnection::sendInput(bool playerTwo, Direction direction, NoteKind kind, double songTime) {
    return sendLine(lanInputLine(playerTwo, direction, kind, songTime));
}

bool LanConnection::sendBurst(bool playerTwo) { return sendLine(lanBurstLine(playerTwo)); }

uint64_t LanConnection::currentGeneration() {
    std::lock_guard lock(mutex);
    return generation;
}

std::vector<LanEvent> LanConnection::drainEvents() {
    std::vector<LanEvent> drained;
    {
        std::lock_guard lock(mutex);
        drained.reserve(events.size());
        for (LanEvent& event : events) drained.push_back(std::move(event));
        events.clear();
        queuedNotes = 0;
    }
    queueRoom.notify_all();
    return drained;
}

bool LanConnection::isConnected() { return status() == LanStatus::Connected; }

LanRole LanConnection::role() {
    std::lock_guard lock(mutex);
    return linkRole;
}

LanStatus LanConnection::status() {
    std::lock_guard lock(mutex);
    return linkStatus;
}

std::string LanConnection::statusText() {
    std::lock_guard lock(mutex);
    return linkStatusText;
}

}  // namespace kestrove

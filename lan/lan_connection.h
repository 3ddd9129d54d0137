// The one direct TCP link between two copies of the game. One side hosts
// (listens and accepts exactly one peer), the other joins. A single worker
// thread does the blocking work (accept or connect, then the receive loop) and
// turns what arrives into LanEvents; the main thread starts and stops the
// link, sends lines, reads its state and drains the events once per frame.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/chart.h"
#include "lan/lan_protocol.h"
#include "lan/lan_status.h"
#include "platform/net/tcp_socket.h"

namespace kestrove {

// While this many events (or this many notes in queued charts) wait to be
// drained, the worker stops reading: the peer is slowed down by TCP instead of
// the queue growing without bound.
inline constexpr size_t kLanMaxQueuedEvents = 4096;
inline constexpr size_t kLanMaxQueuedNotes = 2 * kLanMaxChartNotes;

struct LanConnection {
    std::thread worker;
    // Guards every field from here to `queuedNotes`; held only for short
    // steps that never block.
    std::mutex mutex;
    std::deque<LanEvent> events;
    LanRole linkRole = LanRole::None;
    LanStatus linkStatus = LanStatus::Idle;
    std::string linkStatusText = "Offline";
    bool running = false;
    NetSocket connectedSocket = kNoNetSocket;
    NetSocket listeningSocket = kNoNetSocket;
    // Notes of the charts in `events` (for the queue bound).
    size_t queuedNotes = 0;
    // Raised by every stop once the worker has ended; each event carries the
    // value it was queued under.
    uint64_t generation = 0;
    // Wakes a worker that waits for room in the queue.
    std::condition_variable queueRoom;
    // Keeps a send in progress and the worker's close of the connected socket apart.
    std::mutex sendMutex;

    // Tunables, read when a link starts. Tests listen on loopback only.
    std::string hostAddress = "0.0.0.0";  // the IPv4 address a host listens on
    int connectTimeoutMs = 5000;          // a pending connect gives up after this
    int sendTimeoutMs = 3000;             // a stalled send fails after this and ends the link

    LanConnection() = default;
    ~LanConnection();
    LanConnection(const LanConnection&) = delete;
    LanConnection& operator=(const LanConnection&) = delete;

    // Stops any link, then hosts on the port. True once the worker runs; when
    // no thread can be started: false, status Error and an Error event.
    bool startHost(uint16_t port);
    // Stops any link, then joins the host at that name or IPv4 address and
    // port. True once the worker runs (failures arrive as events).
    bool startClient(const std::string& host, uint16_t port);
    // Ends the link and its worker promptly; role None, Idle, "Offline". What
    // the worker queued stays for the next drain. Safe when idle.
    void stop();

    // Sends one line (the LF is added). False when not running, no socket, or
    // the send fails; a line that went out only in part ends the link.
    bool sendLine(const std::string& line);
    // The whole chart, its META lines included, as lanChartLines writes it;
    // false (nothing sent) unless Connected, false at the first line that fails.
    bool sendChart(const Chart& chart);
    bool sendInput(bool playerTwo, Direction direction, NoteKind kind, double songTime);
    bool sendBurst(bool playerTwo);

    // Every queued event, oldest first; the queue is empty afterwards.
    std::vector<LanEvent> drainEvents();
    // The generation of the current link: events with another one were
    // queued before the last stop.
    uint64_t currentGeneration();

    bool isConnected();
    LanRole role();
    LanStatus status();
    std::string statusText();
};

}  // namespace kestrove

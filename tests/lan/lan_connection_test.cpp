/*
 * Exercises LanConnection over real loopback TCP, either as two links talking to each other or as
 * one host facing a raw socket that can misbehave. A link works on its own thread, so the tests
 * start it, poll status or queued events until a deadline, and only then compare texts. Draining
 * removes events from the queue, so the helpers gather them in a vector that the test clears
 * between phases. A final check that nothing more was queued comes after stop(), which joins the
 * worker. A watchdog thread aborts the binary if a blocking call never returns, which polling
 * alone cannot catch.
 */
#include "lan/lan_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/number_text.h"
#include "core/text.h"
#include "platform/net/tcp_socket.h"
#include "test_support/lan_peer.h"

namespace kestrove {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

// Ends the test binary when a step hangs, so a deadlock fails loudly.
struct Watchdog {
    // Guards `finished`, which the test thread writes and the watchdog thread reads.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    // Declared last because members are built in declaration order: the lambda uses the mutex, the
    // condition variable and the flag as soon as the thread starts.
    std::thread thread;
    Watchdog(std::chrono::seconds limit, const char* what)
        : thread([this, limit, what] {
              std::unique_lock lock(mutex);
              // Returns false only if the limit passes with `finished` still false. The predicate
              // is also checked before waiting, so a test that ends before this thread gets here
              // is not missed.
              if (!done.wait_for(lock, limit, [this] { return finished; })) {
                  std::fprintf(stderr, "watchdog: %s did not finish\n", what);
                  // A hung test cannot be unwound from another thread, so the whole process ends
                  // here instead of one assertion failing.
                  std::abort();
              }
          }) {}
    // Sets the flag under the mutex, so the watchdog either sees it before it sleeps or is woken
    // by the notify. The join is required: destroying a joinable std::thread terminates the
    // program.
    ~Watchdog() {
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        done.notify_all();
        thread.join();
    }
};

// Polls every 2 ms until the condition holds or the limit passes. The condition runs at least once
// and possibly many times, so its side effects must bear repetition, as the draining in drainUntil
// does. A condition that blocks is not interrupted; that case is left to the Watchdog.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 3000ms) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Connects a plain socket with no LanConnection behind it, so a test can send arbitrary bytes or
// never read. The caller owns the result and must close it; kNoNetSocket means the connection was
// not made.
NetSocket rawConnect(uint16_t port) {
    const auto address = netResolveIpv4("127.0.0.1", port);
    if (!address) return kNoNetSocket;
    const NetSocket socket = netOpenSocketFor(*address);
    NetConnectState state = netBeginConnect(socket, *address);
    const auto deadline = Clock::now() + 3s;
    while (state == NetConnectState::Pending && Clock::now() < deadline) state = netWaitConnect(socket, 20);
    // Covers a refusal as well as a connect still pending after 3 s; the socket is closed here so
    // a failed attempt leaks nothing.
    if (state != NetConnectState::Connected) {
        netClose(socket);
        return kNoNetSocket;
    }
    return socket;
}

// Sets hostAddress before any start call. The tests here that start a link get it through this
// wrapper.
struct LoopbackLan {
    LanConnection lan;
    LoopbackLan() { lan.hostAddress = "127.0.0.1"; }
};

// Keeps the order, so comparing the result checks the number of events, their texts and their
// sequence in one go.
std::vector<std::string> texts(const std::vector<LanEvent>& events) {
    std::vector<std::string> out;
    for (const LanEvent& event : events) out.push_back(event.text);
    return out;
}

// Drains into `seen` until the condition holds on what has been seen.
bool drainUntil(LanConnection& lan, std::vector<LanEvent>& seen,
                const std::function<bool(const std::vector<LanEvent>&)>& condition) {
    // Each poll appends to `seen`, because an event is handed out by only one drain. Old entries
    // count towards the condition too, so callers clear the vector between phases, and one batch
    // may bring more events than were asked for.
    return waitFor([&] {
        for (LanEvent& event : lan.drainEvents()) seen.push_back(std::move(event));
        return condition(seen);
    });
}

// Tests for at least n, since a drain can overshoot; callers that need an exact count compare the
// texts afterwards.
auto hasCount(size_t n) {
    return [n](const std::vector<LanEvent>& seen) { return seen.size() >= n; };
}

// The worker sets the status before it queues the event, so the event is
// waited for; once the worker is joined, nothing else can follow it.
void expectOnlyEvent(LanConnection& lan, const std::string& text) {
    std::vector<LanEvent> seen;
    // A failed ASSERT leaves only this helper, not the calling test, so it is called as a test's
    // last step.
    ASSERT_TRUE(drainUntil(lan, seen, hasCount(1)));
    lan.stop();
    for (LanEvent& event : lan.drainEvents()) seen.push_back(std::move(event));
    EXPECT_EQ(texts(seen), std::vector<std::string>{text});
}

// A host listening on a fresh loopback port; returns the port.
uint16_t startListening(LanConnection& host) {
    // startHost returns before the worker is listening, so a peer that connected straight away
    // could be refused; the wait for the "Waiting" text closes that gap. EXPECT is used because
    // ASSERT does not compile in a function that returns a value.
    const uint16_t port = test::freeLoopbackPort();
    EXPECT_TRUE(host.startHost(port));
    EXPECT_TRUE(waitFor([&] { return host.statusText() == "Waiting for client on port " + std::to_string(port); }));
    return port;
}

Chart smallChart() {
    Chart chart;
    // Tab and line feed separate fields and lines on the wire, so this title arrives intact only
    // if it is escaped on the way.
    chart.title = "Over\tthe\nwire";
    chart.artist = "Someone";
    chart.meter = 9;
    // A path on the sender's machine; the exchange test expects the receiver to get it empty.
    chart.sourcePath = "/home/peer/secret.sm";
    for (int i = 0; i < 300; ++i) {
        Note note;
        note.id = i + 1;
        note.lane = static_cast<Direction>(i % 4);
        note.beat = i * 0.5;
        // Steps of a quarter second are exact in binary, so times can be compared with EXPECT_EQ.
        // The last note, i = 299, lies at 2 + 74.75 = 76.75 s.
        note.time = 2.0 + i * 0.25;
        chart.notes.push_back(note);
    }
    return chart;
}

TEST(LanConnection, FreshLinkIsOfflineAndStopChangesNothing) {
    LanConnection lan;
    lan.stop();
    EXPECT_EQ(lan.role(), LanRole::None);
    EXPECT_EQ(lan.status(), LanStatus::Idle);
    EXPECT_EQ(lan.statusText(), "Offline");
    EXPECT_FALSE(lan.isConnected());
    EXPECT_TRUE(lan.drainEvents().empty());
    EXPECT_FALSE(lan.sendLine("BURST\t1"));
    EXPECT_FALSE(lan.sendChart(smallChart()));

    // The value 9 is outside the named statuses and checks the fallback to "Idle".
    const std::pair<LanStatus, const char*> names[] = {
        {LanStatus::Idle, "Idle"},           {LanStatus::Listening, "Listening"}, {LanStatus::Connecting, "Connecting"},
        {LanStatus::Connected, "Connected"}, {LanStatus::Error, "Error"},         {static_cast<LanStatus>(9), "Idle"},
    };
    for (const auto& [status, name] : names) EXPECT_STREQ(lanStatusName(status), name);
}

TEST(LanConnection, HostAndClientExchangeChartInputsAndBursts) {
    // Declared first and therefore destroyed last, so the links' destructors still run under the
    // limit. The other tests with a Watchdog keep the same order.
    Watchdog watchdog(120s, "host and client exchange");
    LoopbackLan host;
    LoopbackLan client;
    const uint16_t port = test::freeLoopbackPort();
    const std::string portText = std::to_string(port);
    ASSERT_TRUE(host.lan.startHost(port));
    EXPECT_EQ(host.lan.role(), LanRole::Host);
    // The worker may already have moved on when the text is read, so either of the two texts is
    // right here; the wait below settles on the second.
    const std::string first = host.lan.statusText();
    EXPECT_TRUE(first == "Hosting on port " + portText || first == "Waiting for client on port " + portText) << first;
    ASSERT_TRUE(waitFor([&] { return host.lan.statusText() == "Waiting for client on port " + portText; }));
    EXPECT_EQ(host.lan.status(), LanStatus::Listening);
    EXPECT_FALSE(host.lan.sendChart(smallChart()));  // not connected yet

    ASSERT_TRUE(client.lan.startClient("127.0.0.1", port));
    EXPECT_EQ(client.lan.role(), LanRole::Client);
    // Each side sets its own status on its own thread, so one being connected does not imply the
    // other.
    ASSERT_TRUE(waitFor([&] { return host.lan.isConnected() && client.lan.isConnected(); }));
    EXPECT_EQ(host.lan.statusText(), "Client connected.");
    EXPECT_EQ(client.lan.statusText(), "Connected to host.");
    std::vector<LanEvent> hostSeen;
    std::vector<LanEvent> clientSeen;
    // Takes the connection events out of both queues, so the counts below start from zero.
    ASSERT_TRUE(drainUntil(host.lan, hostSeen, hasCount(1)));
    ASSERT_TRUE(drainUntil(client.lan, clientSeen, hasCount(1)));
    EXPECT_EQ(texts(hostSeen), std::vector<std::string>{"Client connected."});
    EXPECT_EQ(texts(clientSeen), std::vector<std::string>{"Connected to host."});
    EXPECT_EQ(hostSeen[0].kind, LanEventKind::Info);

    // Client shares a chart, then both sides press and burst.
    ASSERT_TRUE(client.lan.sendChart(smallChart()));
    ASSERT_TRUE(client.lan.sendInput(true, Direction::Up, NoteKind::Defense, 3.125));
    ASSERT_TRUE(client.lan.sendBurst(true));
    hostSeen.clear();
    ASSERT_TRUE(drainUntil(host.lan, hostSeen, hasCount(3)));
    // The many lines of a chart arrive as one event, ahead of the input and burst that were sent
    // after it.
    ASSERT_EQ(texts(hostSeen), (std::vector<std::string>{"Chart received.", "Remote input.", "Remote burst."}));
    const Chart& got = hostSeen[0].chart;
    EXPECT_EQ(got.title, "Over\tthe\nwire");
    EXPECT_EQ(got.meter, 9);
    EXPECT_EQ(got.notes.size(), 300u);
    EXPECT_TRUE(got.sourcePath.empty());
    // smallChart never sets lastNoteTime, so the 76.75 found here must have been derived from the
    // notes.
    EXPECT_EQ(got.lastNoteTime, 2.0 + 299 * 0.25);
    EXPECT_TRUE(hostSeen[1].playerTwo);
    EXPECT_EQ(hostSeen[1].direction, Direction::Up);
    EXPECT_EQ(hostSeen[1].noteKind, NoteKind::Defense);
    EXPECT_EQ(hostSeen[1].songTime, 3.125);
    EXPECT_TRUE(hostSeen[2].burstPlayerTwo);

    // A run of presses arrives whole and in order, however TCP cuts it.
    constexpr int kPresses = 2000;
    for (int i = 0; i < kPresses; ++i) {
        ASSERT_TRUE(host.lan.sendInput(false, static_cast<Direction>(i % 4), NoteKind::Attack, i * 0.001));
        // Holds for i = 0, 500, 1000 and 1500, which gives the 4 extra events awaited below.
        if (i % 500 == 0) {
            ASSERT_TRUE(host.lan.sendBurst(false));
        }
    }
    clientSeen.clear();
    ASSERT_TRUE(drainUntil(client.lan, clientSeen, hasCount(kPresses + 4)));
    int press = 0;
    for (const LanEvent& event : clientSeen) {
        // Bursts are mixed in with the presses; skipping them without advancing `press` keeps the
        // press numbering unbroken.
        if (event.kind == LanEventKind::RemoteBurst) {
            EXPECT_FALSE(event.burstPlayerTwo);
            continue;
        }
        ASSERT_EQ(event.kind, LanEventKind::RemoteInput);
        EXPECT_FALSE(event.playerTwo);
        EXPECT_EQ(event.direction, static_cast<Direction>(press % 4));
        // Exact equality: a time such as 0.007 has to come through its text form as the very same
        // double.
        EXPECT_EQ(event.songTime, press * 0.001);
        ++press;
    }
    EXPECT_EQ(press, kPresses);
    EXPECT_TRUE(client.lan.drainEvents().empty());

    // The client leaves: its own stop leaves "Disconnected." in its queue; the
    // host keeps its role but is no longer connected and cannot send.
    client.lan.stop();
    EXPECT_EQ(client.lan.statusText(), "Offline");
    EXPECT_EQ(client.lan.role(), LanRole::None);
    // What the stopped link queued is tagged as older than the link now in place.
    const std::vector<LanEvent> leftOver = client.lan.drainEvents();
    EXPECT_EQ(texts(leftOver), std::vector<std::string>{"Disconnected."});
    ASSERT_EQ(leftOver.size(), 1u);
    // A reader can use the generation to tell events of an ended link from those of the current
    // one.
    EXPECT_NE(leftOver[0].linkGeneration, client.lan.currentGeneration());
    hostSeen.clear();
    ASSERT_TRUE(drainUntil(host.lan, hostSeen, hasCount(1)));
    // The host's link ended by itself, without a stop or a new start, so its last event still
    // carries the current generation.
    EXPECT_EQ(hostSeen[0].linkGeneration, host.lan.currentGeneration());
    EXPECT_EQ(hostSeen[0].kind, LanEventKind::Disconnected);
    EXPECT_EQ(hostSeen[0].text, "Disconnected.");
    EXPECT_EQ(host.lan.status(), LanStatus::Idle);
    EXPECT_EQ(host.lan.statusText(), "Disconnected.");
    EXPECT_EQ(host.lan.role(), LanRole::Host);
    EXPECT_FALSE(host.lan.isConnected());
    EXPECT_FALSE(host.lan.sendLine("BURST\t1"));
    EXPECT_FALSE(host.lan.sendInput(false, Direction::Left, NoteKind::Dance, 1));
}

TEST(LanConnection, StoppingAWaitingHostLeavesOneAcceptFailureEveryTime) {
    Watchdog watchdog(120s, "host then stop");
    LoopbackLan host;
    const uint16_t port = test::freeLoopbackPort();
    // The 150 rounds give each of the three patterns 50 turns, all on one port, so each start
    // depends on the previous link having released it. Draining in every round keeps failures from
    // adding up.
    for (int i = 0; i < 150; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(host.lan.startHost(port));
        // Some rounds stop at once, some while accept blocks, some restart
        // without a stop in between (a start stops the old link itself).
        if (i % 3 == 1) {
            ASSERT_TRUE(waitFor([&] { return host.lan.status() == LanStatus::Listening &&
                                             startsWith(host.lan.statusText(), "Waiting"); }));
        }
        if (i % 3 == 2) {
            ASSERT_TRUE(host.lan.startHost(port));
        }
        host.lan.stop();
        EXPECT_EQ(host.lan.statusText(), "Offline");
        const auto events = host.lan.drainEvents();
        const std::vector<std::string> one = {"Host accept failed."};
        // In a restart round the second startHost ends the first link, whose failure stays queued
        // across the new start; the final stop then adds another.
        const std::vector<std::string> two = {"Host accept failed.", "Host accept failed."};
        ASSERT_EQ(texts(events), i % 3 == 2 ? two : one);
        EXPECT_EQ(events[0].kind, LanEventKind::Error);
    }
    EXPECT_EQ(host.lan.role(), LanRole::None);
    EXPECT_EQ(host.lan.status(), LanStatus::Idle);
    // The port is free again.
    LoopbackLan again;
    startListening(again.lan);
}

TEST(LanConnection, SecondHostOnABusyPortFailsToBindAndCanStartAfresh) {
    Watchdog watchdog(120s, "busy port");
    LoopbackLan first;
    LoopbackLan second;
    const uint16_t port = startListening(first.lan);
    // Succeeds although the port is taken: binding happens on the worker, and its failure shows up
    // later as a status and an event.
    ASSERT_TRUE(second.lan.startHost(port));
    ASSERT_TRUE(waitFor([&] { return second.lan.status() == LanStatus::Error; }));
    EXPECT_EQ(second.lan.statusText(), "Could not bind host port.");
    // A failed start keeps its role; only the status tells that the link is not usable.
    EXPECT_EQ(second.lan.role(), LanRole::Host);
    const auto events = second.lan.drainEvents();
    ASSERT_EQ(texts(events), std::vector<std::string>{"Could not bind host port."});
    EXPECT_EQ(events[0].kind, LanEventKind::Error);
    // The failed bind must leave no socket handle behind in the link.
    EXPECT_EQ(second.lan.listeningSocket, kNoNetSocket);
    EXPECT_EQ(second.lan.connectedSocket, kNoNetSocket);

    first.lan.stop();
    // The second link was not stopped after its error, so startHost itself has to clear away the
    // failed attempt.
    ASSERT_TRUE(second.lan.startHost(port));
    ASSERT_TRUE(waitFor([&] { return second.lan.statusText() == "Waiting for client on port " + std::to_string(port); }));
    EXPECT_TRUE(second.lan.drainEvents().empty());
}

TEST(LanConnection, ClientFailuresEndInErrorWithTheirText) {
    Watchdog watchdog(120s, "client failures");
    LoopbackLan client;
    // Nothing listens on the port: refused at once.
    ASSERT_TRUE(client.lan.startClient("127.0.0.1", test::freeLoopbackPort()));
    ASSERT_TRUE(waitFor([&] { return client.lan.status() == LanStatus::Error; }));
    EXPECT_EQ(client.lan.statusText(), "Could not connect.");
    EXPECT_EQ(texts(client.lan.drainEvents()), std::vector<std::string>{"Could not connect."});
    EXPECT_EQ(client.lan.role(), LanRole::Client);

    // A NUL inside the typed host must not quietly connect to the part before it.
    ASSERT_TRUE(client.lan.startClient(std::string("127.0.0.1\0evil", 14), 1));
    // The explicit length 14 above covers 9 address characters, the NUL and 4 more; without it the
    // string would end at the NUL and name a valid host.
    ASSERT_TRUE(waitFor([&] { return client.lan.status() == LanStatus::Error; }));
    EXPECT_EQ(client.lan.statusText(), "Could not resolve host.");
    EXPECT_EQ(texts(client.lan.drainEvents()), std::vector<std::string>{"Could not resolve host."});
}

// A loopback listener whose accept queue is full, so one more connect stays
// pending (its SYNs are dropped). Returns the port; the sockets stay open.
struct FullListener {
    NetSocket listening = kNoNetSocket;
    std::vector<NetSocket> fillers;
    uint16_t port = 0;
    FullListener() {
        listening = netOpenTcpSocket();
        // Port 0 lets the system pick a free port, which is why the real number is read back next.
        EXPECT_TRUE(netBindAndListen(listening, "127.0.0.1", 0, 0));
        port = netLocalPort(listening);
        const auto address = netResolveIpv4("127.0.0.1", port);
        // How many connections a full queue still admits depends on the system, so fillers are
        // added until one stays pending for 100 ms. That one is kept in the list too, so the
        // destructor closes it.
        for (int i = 0; i < 8; ++i) {
            const NetSocket filler = netOpenSocketFor(*address);
            fillers.push_back(filler);
            NetConnectState state = netBeginConnect(filler, *address);
            if (state == NetConnectState::Pending) state = netWaitConnect(filler, 100);
            if (state == NetConnectState::Pending) break;
        }
    }
    ~FullListener() {
        for (NetSocket filler : fillers) netClose(filler);
        netClose(listening);
    }
};

TEST(LanConnection, StopDuringAPendingConnectReturnsPromptly) {
    Watchdog watchdog(120s, "stop during connect");
    FullListener full;
    LoopbackLan client;
    const std::string expected = "Connecting to 127.0.0.1:" + std::to_string(full.port);
    ASSERT_TRUE(client.lan.startClient("127.0.0.1", full.port));
    // Gives the worker time to get into the connect; the assertion on the text then shows that it
    // is still pending there.
    std::this_thread::sleep_for(150ms);
    ASSERT_EQ(client.lan.statusText(), expected);
    EXPECT_EQ(client.lan.status(), LanStatus::Connecting);
    const auto before = Clock::now();
    client.lan.stop();
    // Well inside the connect time-out: the worker gave up because of the stop.
    EXPECT_LT(Clock::now() - before, 2s);
    EXPECT_EQ(client.lan.statusText(), "Offline");
    // A connect cut short by stop reports the same text as one that was refused or timed out.
    EXPECT_EQ(texts(client.lan.drainEvents()), std::vector<std::string>{"Could not connect."});

    // Left alone, a pending connect gives up after its time-out.
    client.lan.connectTimeoutMs = 200;
    ASSERT_TRUE(client.lan.startClient("127.0.0.1", full.port));
    ASSERT_TRUE(waitFor([&] { return client.lan.status() == LanStatus::Error; }));
    EXPECT_EQ(client.lan.statusText(), "Could not connect.");
    EXPECT_EQ(texts(client.lan.drainEvents()), std::vector<std::string>{"Could not connect."});
}

// A host with one raw peer connected to it, its Info event drained.
struct HostWithRawPeer {
    LoopbackLan host;
    // A test may close this socket and put another in its place; the destructor closes whichever
    // is here at the end.
    NetSocket peer = kNoNetSocket;
    HostWithRawPeer() {
        const uint16_t port = startListening(host.lan);
        peer = rawConnect(port);
        EXPECT_NE(peer, kNoNetSocket);
        std::vector<LanEvent> seen;
        EXPECT_TRUE(drainUntil(host.lan, seen, hasCount(1)));
        EXPECT_EQ(texts(seen), std::vector<std::string>{"Client connected."});
    }
    ~HostWithRawPeer() {
        host.lan.stop();
        netClose(peer);
    }
};

TEST(LanConnection, MalformedLinesFromAPeerAreIgnored) {
    Watchdog watchdog(120s, "malformed lines");
    HostWithRawPeer link;
    // The `s` suffix builds a std::string of full length. As a plain C string the data would end
    // at the embedded NUL, and the INPUT line after it would never be sent.
    const std::string junk =
        "\n\r\n\t\t\t\nINPUT\nINPUT\t2\nBURST\nNOTE\t1\t2\nMETA\ttitle\tx\nCHART_END\n"
        "CHART_BEGIN\tx\n\xff\xfe\x00\x01\nINPUT\t2\tx\ty\tz\n"s;
    ASSERT_TRUE(netSendAll(link.peer, junk));
    ASSERT_TRUE(netSendAll(link.peer, "CHART_BEGIN\nNOTE\tx\ty\tz\tq\tw\nNOTE\nCHART_END\nBURST\t2\n"));
    std::vector<LanEvent> seen;
    ASSERT_TRUE(drainUntil(link.host.lan, seen, hasCount(3)));
    // The two writes hold three INPUT, two CHART_END and two BURST lines, yet one event of each
    // kind is expected. The valid burst is the last line sent, so its event shows that everything
    // before it has been handled.
    EXPECT_EQ(texts(seen), (std::vector<std::string>{"Remote input.", "Chart received.", "Remote burst."}));
    // Unreadable fields do not reject an otherwise full INPUT line; direction and kind fall back
    // to Left and Attack.
    EXPECT_EQ(seen[0].direction, Direction::Left);
    EXPECT_EQ(seen[0].noteKind, NoteKind::Attack);
    // Of the two NOTE lines in that chart, only one becomes a note.
    EXPECT_EQ(seen[1].chart.notes.size(), 1u);
    EXPECT_TRUE(link.host.lan.isConnected());
}

TEST(LanConnection, ALineWithoutEndCutsThePeerOffWithAnError) {
    Watchdog watchdog(120s, "endless line");
    HostWithRawPeer link;
    // A complete line ahead of the endless one must still be delivered before the link is cut.
    ASSERT_TRUE(netSendAll(link.peer, "BURST\t2\n"));
    const std::string endless(kLanMaxLineBytes + 10, 'z');
    netSendAll(link.peer, endless);  // may fail part way once the host has cut it off
    std::vector<LanEvent> seen;
    ASSERT_TRUE(drainUntil(link.host.lan, seen, hasCount(2)));
    EXPECT_EQ(texts(seen), (std::vector<std::string>{"Remote burst.", "LAN peer sent a line that is too long."}));
    EXPECT_EQ(seen[1].kind, LanEventKind::Error);
    EXPECT_EQ(link.host.lan.status(), LanStatus::Error);
    EXPECT_EQ(link.host.lan.statusText(), "LAN peer sent a line that is too long.");
    EXPECT_FALSE(link.host.lan.sendLine("BURST\t1"));
    // The peer sees the end of the stream.
    char byte = 0;
    // Zero is an orderly close and a negative result an error such as a reset, which TCP may send
    // when a socket is closed with unread data. Either one proves the link is gone.
    EXPECT_LE(netReceive(link.peer, &byte, 1), 0);
    // Once the worker is joined nothing can be queued any more: the error was the last event.
    link.host.lan.stop();
    EXPECT_TRUE(link.host.lan.drainEvents().empty());
}

TEST(LanConnection, AFloodFillsTheQueueOnlyToItsBoundAndLosesNothing) {
    Watchdog watchdog(120s, "flood");
    HostWithRawPeer link;
    // Atomic because the sender thread writes it while the test thread polls it to see whether
    // sending has stalled.
    std::atomic<int64_t> linesSent{0};
    std::atomic<bool> senderDone{false};
    const NetSocket peer = link.peer;
    std::thread sender([&] {
        std::string block;
        for (int64_t n = 0;; ++n) {
            // Each press carries its running number as its song time, so a lost, repeated or
            // swapped line shows up when the events are checked.
            block += "INPUT\t1\t0\t0\t" + formatInt(n) + "\n";
            if (block.size() < 4000) continue;
            // The loop's only way out: the send fails once the host has closed the connection.
            if (!netSendAll(peer, block)) break;
            block.clear();
            linesSent = n + 1;
        }
        senderDone = true;
    });
    // Without draining, the queue fills to its bound and then stays there:
    // the host stops reading and TCP stalls the sender.
    const auto queued = [&] {
        // Takes the link's own mutex, because its worker may be adding events at this moment.
        std::lock_guard lock(link.host.lan.mutex);
        return link.host.lan.events.size();
    };
    ASSERT_TRUE(waitFor([&] { return queued() >= kLanMaxQueuedEvents; }));
    int64_t last = linesSent;
    auto stillSince = Clock::now();
    ASSERT_TRUE(waitFor([&] {
        if (linesSent != last) {
            last = linesSent;
            stillSince = Clock::now();
        }
        // An unchanged line count for 200 ms is taken as the sender being stalled; any progress
        // restarts the clock.
        return Clock::now() - stillSince > 200ms;
    }, 10000ms));
    // The queue may overshoot the bound by up to 4096 events, but must not keep growing.
    EXPECT_LE(queued(), kLanMaxQueuedEvents + 4096);
    std::vector<LanEvent> first = link.host.lan.drainEvents();
    EXPECT_GE(first.size(), kLanMaxQueuedEvents);
    // Draining lets the stream go on, with every press in order.
    std::vector<LanEvent> seen = std::move(first);
    // Three times the bound is more than was queued at the stall, so this can only succeed if
    // reading resumed after the drain.
    ASSERT_TRUE(drainUntil(link.host.lan, seen, hasCount(3 * kLanMaxQueuedEvents)));
    for (size_t i = 0; i < seen.size(); ++i) {
        ASSERT_EQ(seen[i].kind, LanEventKind::RemoteInput);
        ASSERT_EQ(seen[i].songTime, static_cast<double>(i));
    }
    EXPECT_TRUE(link.host.lan.isConnected());
    // Must come before the join: the sender runs until a send fails, so joining first would hang.
    link.host.lan.stop();  // ends the sender's blocked send
    sender.join();
    EXPECT_TRUE(senderDone);
}

TEST(LanConnection, SendsAfterThePeerClosedFailWithoutKillingTheProcess) {
    Watchdog watchdog(120s, "send after close");
    HostWithRawPeer link;
    netClose(link.peer);
    // Keeps the fixture's destructor from closing the old handle again, which by then could belong
    // to another socket.
    link.peer = kNoNetSocket;
    // Before the host notices, a send may still succeed; none may crash.
    int failures = 0;
    // `failures` only ends the loop early; the verdict comes from the status wait below.
    for (int i = 0; i < 5000 && failures == 0; ++i) {  // a generous bound: it fails within a few sends
        if (!link.host.lan.sendInput(false, Direction::Down, NoteKind::Dance, i)) ++failures;
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(waitFor([&] { return link.host.lan.statusText() == "Disconnected."; }));
    EXPECT_EQ(link.host.lan.status(), LanStatus::Idle);
    EXPECT_FALSE(link.host.lan.sendBurst(false));
    EXPECT_FALSE(link.host.lan.sendChart(smallChart()));
    // A failing send and the reader can both notice the closed peer, yet only one event may be
    // queued for it.
    expectOnlyEvent(link.host.lan, "Disconnected.");
}

TEST(LanConnection, AStalledSendFailsAndEndsTheLink) {
    Watchdog watchdog(120s, "stalled send");
    HostWithRawPeer link;  // the raw peer never reads
    // The fixture has already started a link with the default send time-out, so it is stopped and
    // started again with the short one.
    link.host.lan.stop();
    link.host.lan.drainEvents();  // the first link's end
    link.host.lan.sendTimeoutMs = 100;
    const uint16_t port = startListening(link.host.lan);
    netClose(link.peer);
    // Stored in the fixture, so its destructor closes this socket as well.
    link.peer = rawConnect(port);
    // The connection's own event is queued just after the status changes.
    std::vector<LanEvent> connected;
    ASSERT_TRUE(drainUntil(link.host.lan, connected, hasCount(1)));
    ASSERT_EQ(texts(connected), std::vector<std::string>{"Client connected."});
    const std::string big = "META\ttitle\t" + std::string(60000, 'b');
    bool sent = true;
    // Up to 2000 lines of some 60 kB come to about 120 MB, far more than socket buffers usually
    // hold, so a send must stall when the peer reads nothing.
    for (int i = 0; i < 2000 && sent; ++i) sent = link.host.lan.sendLine(big);
    EXPECT_FALSE(sent);
    // A half-sent line would corrupt every later one, so the link is over.
    ASSERT_TRUE(waitFor([&] { return link.host.lan.statusText() == "Disconnected."; }));
    EXPECT_FALSE(link.host.lan.sendLine("BURST\t1"));
    expectOnlyEvent(link.host.lan, "Disconnected.");
}

TEST(LanConnection, LinesWithALineFeedInsideAreRefused) {
    HostWithRawPeer link;
    // The receiver splits the stream at line feeds, so this text would arrive as two separate
    // messages.
    EXPECT_FALSE(link.host.lan.sendLine("BURST\t1\nBURST\t2"));
    EXPECT_TRUE(link.host.lan.sendLine("BURST\t1"));
    char buffer[16] = {};
    // Five letters, a tab, a digit and the added line feed make 8 bytes. The 16-byte buffer has
    // room for more, so remains of the refused line would show up here.
    ASSERT_EQ(netReceive(link.peer, buffer, sizeof buffer), 8);
    EXPECT_EQ(std::string(buffer, 8), "BURST\t1\n");
}

}  // namespace
}  // namespace kestrove

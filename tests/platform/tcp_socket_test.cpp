/*
 * Exercises the socket wrappers over real loopback connections: sending to a closed peer, waking
 * blocked calls and refusing bad binds. Each test builds a LoopbackPair, which holds a listener
 * and both ends of one connection, then breaks one of them and checks what the call on the other
 * side or thread returns.
 */
#include "platform/net/tcp_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace kestrove {
namespace {

using namespace std::chrono_literals;

struct LoopbackPair {
    NetSocket listening = kNoNetSocket;
    NetSocket client = kNoNetSocket;
    NetSocket server = kNoNetSocket;
    uint16_t port = 0;
    LoopbackPair() {
        // Binding to port 0 lets the system pick a free port, which netLocalPort then reads back
        // for the client to use.
        listening = netOpenTcpSocket();
        EXPECT_TRUE(netBindAndListen(listening, "127.0.0.1", 0, 1));
        port = netLocalPort(listening);
        const auto address = netResolveIpv4("127.0.0.1", port);
        EXPECT_TRUE(address.has_value());
        client = netOpenSocketFor(*address);
        NetConnectState state = netBeginConnect(client, *address);
        // The count bounds the wait: a connect that stays pending fails the expectation below.
        for (int i = 0; i < 100 && state == NetConnectState::Pending; ++i) state = netWaitConnect(client, 20);
        EXPECT_EQ(state, NetConnectState::Connected);
        server = netAccept(listening);
        EXPECT_NE(server, kNoNetSocket);
    }
    ~LoopbackPair() {
        netClose(client);
        netClose(server);
        netClose(listening);
    }
};

TEST(TcpSocket, SendToAClosedPeerFailsWithoutASignal) {
    LoopbackPair pair;
    netClose(pair.server);
    // Keeps the destructor from closing the same descriptor a second time.
    pair.server = kNoNetSocket;
    // Even with SIGPIPE at its default action, a send must fail quietly.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    bool failed = false;
    // The first send can still succeed, because the kernel takes the bytes before the peer's reset
    // arrives. The pause gives it time to.
    for (int i = 0; i < 5000 && !failed; ++i) {  // a generous bound: it fails within a few sends
        failed = !netSendAll(pair.client, "data\n");
        std::this_thread::sleep_for(1ms);
    }
    std::signal(SIGPIPE, previous);
    EXPECT_TRUE(failed);
}

TEST(TcpSocket, ShutdownWakesABlockedReceiveAndAccept) {
    LoopbackPair pair;
    // A one-byte receive cannot return 99, so the 0 checked below must come from netReceive.
    std::ptrdiff_t received = 99;
    std::thread reader([&] {
        char byte = 0;
        received = netReceive(pair.server, &byte, 1);
    });
    std::this_thread::sleep_for(30ms);
    netShutdown(pair.server);
    reader.join();
    EXPECT_EQ(received, 0);

    NetSocket accepted = 0;
    std::thread acceptor([&] { accepted = netAccept(pair.listening); });
    std::this_thread::sleep_for(30ms);
    netShutdown(pair.listening);
    acceptor.join();
    EXPECT_EQ(accepted, kNoNetSocket);
}

TEST(TcpSocket, BindingABusyPortOrABadAddressFails) {
    LoopbackPair pair;
    const NetSocket second = netOpenTcpSocket();
    EXPECT_FALSE(netBindAndListen(second, "127.0.0.1", pair.port, 1));
    netClose(second);
    const NetSocket third = netOpenTcpSocket();
    EXPECT_FALSE(netBindAndListen(third, "not an address", 0, 1));
    netClose(third);
    EXPECT_FALSE(netResolveIpv4(std::string_view("127.0.0.1\0x", 11), 80).has_value());
}

}  // namespace
}  // namespace kestrove

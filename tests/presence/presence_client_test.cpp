/*
 * Drives PresenceClient against a FakeIpcServer on a Unix socket and checks the JSON it builds,
 * the frames it sends and when it sends them. Time is simulated on the client's side only:
 * ClockedClient moves the clock and calls update, while the server runs on a real thread, so the
 * tests poll with waitFor before reading what arrived. RuntimeDir comes first in each client test,
 * because it redirects the folder in which the client looks for its pipe.
 */
#include "presence/presence_client.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_support/fake_ipc_server.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Clock units in a second: c.at(10, ...) sets the clock to 1010 * kSecond.
constexpr int64_t kSecond = 1000000000;

// Tests the condition before the deadline, so it is tried at least once. The limit runs on the
// real clock, not the one the test moves.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 3000ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// A client whose clock the test moves.
struct ClockedClient {
    // Starts well away from 0, the value lastConnectAttempt holds before any attempt.
    int64_t now = 1000 * kSecond;
    PresenceClient client{"1234567890123456789"};
    ClockedClient() {
        // The lambda keeps a pointer to this object, so a ClockedClient must stay where it was
        // built: a copy's clock would go on reading the first object's time.
        client.clock = [this] { return now; };
    }
    // Seconds count from the start of the test, not from the previous call.
    void at(int64_t seconds, const PresenceActivity& activity) {
        now = 1000 * kSecond + seconds * kSecond;
        client.update(activity);
    }
};

PresenceActivity activityWith(const std::string& details) {
    PresenceActivity activity;
    activity.details = details;
    return activity;
}

// Builds the whole expected payload, so member order and spacing matter too. The client runs
// inside the test process, hence the test's own pid. The activity goes in as raw JSON: "null"
// becomes a JSON null, not a string.
std::string commandFor(const std::string& activityJson, const std::string& nonce) {
    return "{\"cmd\":\"SET_ACTIVITY\",\"args\":{\"pid\":" + std::to_string(::getpid()) +
           ",\"activity\":" + activityJson + "},\"nonce\":\"" + nonce + "\"}";
}

TEST(PresenceJson, ActivityMembersAppearOnlyWhenSetInFixedOrder) {
    struct Case {
        std::function<void(PresenceActivity&)> fill;
        const char* json;
    };
    // Groups appear only when they are usable: a start of 0 counts as unset, a party needs a size
    // above 0, and a button needs both its label and its address. The instance member is written
    // in every row, even when false.
    const Case cases[] = {
        {[](PresenceActivity&) {}, R"({"instance":false})"},
        {[](PresenceActivity& a) { a.details = "Song \"X\""; a.instance = true; },
         R"({"details":"Song \"X\"","instance":true})"},
        {[](PresenceActivity& a) { a.start = 0; a.end = 5; }, R"({"timestamps":{"end":5},"instance":false})"},
        {[](PresenceActivity& a) { a.start = 7; a.end = 9; a.state = "s"; },
         R"({"state":"s","timestamps":{"start":7,"end":9},"instance":false})"},
        {[](PresenceActivity& a) { a.small_text = "t"; a.large_image = "logo"; },
         R"({"assets":{"large_image":"logo","small_text":"t"},"instance":false})"},
        {[](PresenceActivity& a) { a.partyId = "p"; a.partySize = 0; a.partyMax = 2; }, R"({"instance":false})"},
        {[](PresenceActivity& a) { a.partyId = "p"; a.partySize = 1; a.partyMax = 2; },
         R"({"party":{"id":"p","size":[1,2]},"instance":false})"},
        {[](PresenceActivity& a) { a.buttonLabel = "Get"; }, R"({"instance":false})"},
        {[](PresenceActivity& a) { a.buttonLabel = "Get"; a.buttonUrl = "https://x/\"y"; a.details = "d"; },
         R"({"details":"d","buttons":[{"label":"Get","url":"https://x/\"y"}],"instance":false})"},
    };
    for (const Case& c : cases) {
        PresenceActivity activity;
        c.fill(activity);
        EXPECT_EQ(PresenceClient::buildActivityJson(activity), c.json);
    }
}

TEST(PresenceJson, EscapesControlBytesAndRepairsInvalidUtf8) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string in;
        std::string out;
    };
    // The s suffix keeps zero bytes, which would otherwise end the string. A sequence that is
    // valid but cut short gives one U+FFFD, so E2 82 before x gives one. Bytes that cannot start
    // or continue a character give one each: A0 may not follow ED, so ED A0 80 gives three.
    const Case cases[] = {
        {"a\"b\\c", "a\\\"b\\\\c"},
        {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
        {"\x01\x1f"s, "\\u0001\\u001f"},
        {"\0x"s, "\\u0000x"},
        {"\x7f", "\x7f"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
        {"\x80", fffd},
        {"a\xC3", "a" + fffd},                     // cut off at the end
        {"\xE2\x82x", fffd + "x"},                  // one U+FFFD for the cut sequence
        {"\xC0\x80", fffd + fffd},                  // overlong
        {"\xED\xA0\x80", fffd + fffd + fffd},       // surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
        {"\xF5\xFF", fffd + fffd},
    };
    for (const Case& c : cases) EXPECT_EQ(escapeJsonString(c.in), c.out);

    std::string out;
    bool first = true;
    // An empty value writes nothing and leaves first true, so the next member still gets no
    // leading comma.
    writeJsonStringMember(out, "a", "", first);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(first);
    writeJsonStringMember(out, "a", "1", first);
    writeJsonStringMember(out, "b", "2", first);
    EXPECT_EQ(out, R"("a":"1","b":"2")");
    EXPECT_FALSE(first);
}

TEST(PresenceClient, HandshakeThenActivitiesWithProcessIdAndRisingNonces) {
    RuntimeDir runtime;
    FakeIpcServer server(runtime.dir.path / "discord-ipc-0", FakeIpcServer::Mode::Normal);
    ClockedClient c;
    const std::string one = PresenceClient::buildActivityJson(activityWith("one"));
    const std::string two = PresenceClient::buildActivityJson(activityWith("two"));
    c.at(0, activityWith("one"));
    ASSERT_NE(c.client.pipe, kNoIpcPipe);
    // Frames are recorded on the server's thread, so both may arrive after update has returned.
    ASSERT_TRUE(waitFor([&] { return server.snapshot().size() >= 2; }));
    auto frames = server.snapshot();
    EXPECT_EQ(frames[0].opcode, 0u);
    EXPECT_EQ(frames[0].payload, R"({"v":1,"client_id":"1234567890123456789"})");
    EXPECT_EQ(frames[1].opcode, 1u);
    EXPECT_EQ(frames[1].payload, commandFor(one, "kestrove-1"));
    EXPECT_EQ(c.client.lastActivityJson, one);

    // Throttle: a change waits 2 s after the last send; the same activity 600 s.
    c.at(1, activityWith("two"));
    // Second 1 was held back and second 2 sends kestrove-2. Seconds 300 and 601 come less than 600
    // s after that with the same activity, so the next to send is 602, with kestrove-3.
    c.at(2, activityWith("two"));
    c.at(300, activityWith("two"));
    c.at(601, activityWith("two"));
    c.at(602, activityWith("two"));
    // Shutdown clears what is shown, once.
    c.client.close();
    c.client.close();
    EXPECT_EQ(c.client.pipe, kNoIpcPipe);
    // Once the server has read the end of the stream, every frame sent is in.
    ASSERT_TRUE(waitFor([&] { return server.endedCount() == 1; }));
    frames = server.snapshot();
    // The handshake, three activities and one clear; the second close added nothing. The clear
    // takes its number from the same counter as the activities, hence clear-4.
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[2].payload, commandFor(two, "kestrove-2"));
    EXPECT_EQ(frames[3].payload, commandFor(two, "kestrove-3"));
    EXPECT_EQ(frames[4].payload, commandFor("null", "clear-4"));
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST(PresenceClient, ConnectAttemptsAreSpacedTenSecondsApart) {
    RuntimeDir runtime;
    ClockedClient c;
    c.at(0, activityWith("a"));
    EXPECT_EQ(c.client.pipe, kNoIpcPipe);
    // A failed attempt is recorded as well, so the spacing runs from the last try, not the last
    // success.
    EXPECT_EQ(c.client.lastConnectAttempt, 1000 * kSecond);
    for (int64_t second : {1, 2, 5, 9}) {
        c.at(second, activityWith("a"));
        EXPECT_EQ(c.client.lastConnectAttempt, 1000 * kSecond) << second;
    }
    c.at(10, activityWith("a"));
    EXPECT_EQ(c.client.lastConnectAttempt, 1010 * kSecond);

    // The client found later, in a packaged client's folder, on the next due try.
    FakeIpcServer server(runtime.dir.path / "snap.discord" / "discord-ipc-3", FakeIpcServer::Mode::Normal);
    // Nine seconds after the try at 10, so the server is not looked for yet although it is now
    // there.
    c.at(19, activityWith("a"));
    EXPECT_EQ(c.client.pipe, kNoIpcPipe);
    c.at(20, activityWith("a"));
    ASSERT_NE(c.client.pipe, kNoIpcPipe);
    ASSERT_TRUE(waitFor([&] { return server.snapshot().size() >= 2; }));
    // The failed tries used up no nonce: the first activity sent is still number 1.
    EXPECT_EQ(server.snapshot()[1].payload,
              commandFor(PresenceClient::buildActivityJson(activityWith("a")), "kestrove-1"));
    EXPECT_EQ(c.client.lastSent, 1020 * kSecond);
}

TEST(PresenceClient, AServerThatClosesIsReconnectedUnderTheTenSecondRule) {
    RuntimeDir runtime;
    FakeIpcServer server(runtime.dir.path / "discord-ipc-1", FakeIpcServer::Mode::CloseAfterHandshake);
    ClockedClient c;
    c.at(0, activityWith("a"));
    // Waits for the server's own close; without it, the update at second 2 could still write to an
    // open connection. The counter has no accessor, so the lock is taken here.
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(server.mutex);
        return server.closedByServer == 1;
    }));
    const int64_t sentBefore = c.client.lastSent;
    // Two seconds after the last send, so the throttle lets the changed activity through to the
    // write.
    c.at(2, activityWith("b"));  // the write finds the peer gone
    EXPECT_EQ(c.client.pipe, kNoIpcPipe);
    // A failed write does not count as a send.
    EXPECT_EQ(c.client.lastSent, sentBefore);
    // Only 4 s after the attempt at 0, so no new connection is tried until second 10.
    c.at(4, activityWith("b"));
    EXPECT_EQ(server.connectionCount(), 1);
    c.at(10, activityWith("b"));
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 2; }));
}

TEST(PresenceClient, AServerThatNeverReadsCannotBlockUpdates) {
    RuntimeDir runtime;
    FakeIpcServer server(runtime.dir.path / "discord-ipc-0", FakeIpcServer::Mode::NeverRead);
    ClockedClient c;
    const std::string big(200000, 'x');
    int64_t second = 0;
    // The number makes each activity differ and the clock moves 2 s a round, so the throttle holds
    // none back. The test for round 0 is needed because the pipe is not open before the first
    // update. The loop stops at the first drop, before another update could reconnect.
    for (int i = 0; i < 50 && (i == 0 || c.client.pipe != kNoIpcPipe); ++i) {
        c.at(second, activityWith(big + std::to_string(i)));
        second += 2;
    }
    // The buffer filled, a write came up short and the pipe was dropped.
    EXPECT_EQ(c.client.pipe, kNoIpcPipe);
    // The server accepts on its own thread: wait for the one connection, then
    // check there was no second one.
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() >= 1; }));
    EXPECT_EQ(server.connectionCount(), 1);
    c.client.close();
}

TEST(PresenceClient, OffWithoutIdAndSilentWithoutAnything) {
    RuntimeDir runtime;
    FakeIpcServer server(runtime.dir.path / "discord-ipc-0", FakeIpcServer::Mode::Normal);
    {
        // With an empty id, update does not even try to connect: the attempt time stays 0.
        PresenceClient off("");
        off.update(activityWith("a"));
        EXPECT_EQ(off.pipe, kNoIpcPipe);
        EXPECT_EQ(off.lastConnectAttempt, 0);
    }
    {
        PresenceClient idle("1");
        idle.close();  // nothing was ever sent: nothing is written
    }
    // A probe of our own: once the server has answered its handshake, it has
    // accepted every connection queued before it, so it must be the only one.
    EXPECT_TRUE(handshakeAnswered(runtime.dir.path / "discord-ipc-0"));
    EXPECT_EQ(server.connectionCount(), 1);
}

}  // namespace
}  // namespace kestrove

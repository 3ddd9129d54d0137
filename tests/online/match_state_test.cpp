/*
 * Feeds reply bodies written as key=value lines through parseOnlineReply and parseMatchState and
 * checks the match state that comes out. Single values are looked up by key, while event and
 * desync lines are collected into lists in reply order. Event rows also go straight to
 * parseMatchEvent, which either rejects a row or returns it with its numbers brought into range.
 * Together the tests fix how missing, oversized, repeated and malformed input is treated.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/match_state.h"
#include "online/online_reply.h"

namespace kestrove {
namespace {

OnlineMatchState stateOf(const std::string& body) { return parseMatchState(parseOnlineReply(body, 200)); }

// A successful reply may carry no match at all. Callers then see empty texts, zero numbers and
// false flags, so slot 0 with an empty matchId is the state without a match.
TEST(MatchState, ReplyWithoutStateKeysGivesTheDefaultState) {
    const OnlineMatchState state = stateOf("ok=1\nmessage=Queued\n");
    EXPECT_EQ(state.matchId, "");
    EXPECT_EQ(state.slot, 0);
    EXPECT_EQ(state.matchStatus, "");
    EXPECT_FALSE(state.playerOneReady);
    EXPECT_FALSE(state.opponentDisconnected);
    EXPECT_EQ(state.lastEvent, 0);
    EXPECT_TRUE(state.events.empty());
    EXPECT_TRUE(state.desync.empty());
}

TEST(MatchState, ShownTextsAreClippedWhileIdsAndThePayloadStayWhole) {
    const std::string huge(1 << 20, 'x');
    // The leading slash makes this one byte longer than the limit. An overlong address is dropped
    // whole, since a clipped one would name a different file.
    const std::string longAddress = "/" + std::string(kAvatarAddressMaxBytes, 'a');
    const OnlineMatchState state =
        stateOf("matchId=" + huge + "\nmatchStatus=" + huge + "\nplayerOne=" + huge + "\nplayerTwo=" + huge +
                "\nopponent=" + huge + "\nhost=" + huge + "\nchartTitle=" + huge + "\ncloseReason=" + huge +
                "\nchartId=" + huge + "\nchartPayload=" + huge + "\nplayerOneAvatar=" + longAddress +
                "\nplayerTwoAvatar=/p2.png\n");
    // These texts are cut to the limit, not emptied. The ids and the payload checked below must
    // stay complete, because a shortened id no longer matches and a shortened package no longer
    // reads.
    for (const std::string* shown : {&state.matchStatus, &state.playerOne, &state.playerTwo, &state.opponent,
                                     &state.host, &state.chartTitle, &state.closeReason}) {
        EXPECT_EQ(shown->size(), kOnlineTextMaxBytes);
    }
    EXPECT_EQ(state.matchId, huge);
    EXPECT_EQ(state.chartId, huge);
    EXPECT_EQ(state.chartPayload, huge);
    EXPECT_TRUE(state.playerOneAvatar.empty());
    EXPECT_EQ(state.playerTwoAvatar, "/p2.png");
}

TEST(MatchState, KeysMatchOnlyWithTheirEqualsSignAndTheFirstLineCounts) {
    // playerOneAvatar and playerOneReady stand before playerOne, so a lookup by bare prefix would
    // pick the wrong line. Of slot=2 and slot=1 the first wins. A value runs from the first equals
    // sign to the line end, which keeps "Song=Hard" whole.
    const OnlineMatchState state = stateOf(
        "playerOneAvatar=https://h/1.png\nplayerOneReady=ready\nplayerOne=Ann\nplayerTwoReady=True\n"
        "playerTwo=Bea\nplayerTwoAvatar=\nslot=2\nslot=1\nmatchId=m-7\nmatchStatus=lobby\nopponent=Bea\n"
        "host=Ann\nchartId=c1\nchartTitle=Song=Hard\nchartPayload=KESTROVE_PACKAGE|1\ncloseReason=\n"
        "serverModel=relay\ninputDelayMs=45ms\nspectatorCount=x\nopponentDisconnected=1\n"
        "serverTime=1700000000123\n");
    EXPECT_EQ(state.playerOne, "Ann");
    EXPECT_EQ(state.playerOneAvatar, "https://h/1.png");
    EXPECT_TRUE(state.playerOneReady);
    EXPECT_EQ(state.playerTwo, "Bea");
    EXPECT_FALSE(state.playerTwoReady);
    EXPECT_EQ(state.slot, 2);
    EXPECT_EQ(state.matchId, "m-7");
    EXPECT_EQ(state.matchStatus, "lobby");
    EXPECT_EQ(state.opponent, "Bea");
    EXPECT_EQ(state.host, "Ann");
    EXPECT_EQ(state.chartId, "c1");
    EXPECT_EQ(state.chartTitle, "Song=Hard");
    EXPECT_EQ(state.chartPayload, "KESTROVE_PACKAGE|1");
    EXPECT_EQ(state.serverModel, "relay");
    // Numbers are read from their leading digits: "45ms" gives 45, and "x" in the next check gives
    // 0.
    EXPECT_EQ(state.inputDelayMs, 45);
    EXPECT_EQ(state.spectatorCount, 0);
    EXPECT_TRUE(state.opponentDisconnected);
    EXPECT_EQ(state.serverTime, 1700000000123);
}

TEST(MatchState, LastEventIsRaisedToTheHighestValidEventInReplyOrder) {
    struct Case {
        std::string body;
        int64_t lastEvent;
        std::vector<int64_t> seqs;
    };
    // In the first row lastEvent=10 is raised to 12 by an event, and the later 7 does not lower
    // it. The list keeps reply order and duplicates. In the last row event 0 is rejected, so
    // nothing raises the -4.
    const std::vector<Case> cases = {
        {"lastEvent=10\nevent=12|2|p|input|1|0|3.5|0\nevent=7|2|p|burst|0|0|4|0\n", 12, {12, 7}},
        {"lastEvent=abc\n", 0, {}},
        {"lastEvent=30\nevent=12|2|p|input|1|0|3.5|0\n", 30, {12}},
        {"event=5|1|p|input|0|0|1|0\nevent=5|1|p|input|0|0|1|0\n", 5, {5, 5}},
        {"event=0|1|p|input|0|0|1|0\nlastEvent=-4\n", -4, {}},
    };
    for (const Case& c : cases) {
        const OnlineMatchState state = stateOf(c.body);
        EXPECT_EQ(state.lastEvent, c.lastEvent) << c.body;
        std::vector<int64_t> seqs;
        for (const OnlineMatchEvent& event : state.events) seqs.push_back(event.seq);
        EXPECT_EQ(seqs, c.seqs) << c.body;
    }
}

// A row is seq|slot|source|name|direction|kind|time|serverTime. It needs eight fields and ignores
// further ones. Seq must be above 0, slot must lie in 0 to 2, and the name must not be empty.
// Direction is clamped to 0..3 and kind to 0..2, so 7 and 5 become 3 and 2. Time takes a leading
// number, falls back to 0 for a word such as "soon", and rejects the row when it is not finite.
TEST(MatchState, EventRowsAreValidatedAndClamped) {
    struct Case {
        std::string row;
        bool valid;
        int32_t direction = 0;
        int32_t kind = 0;
        double time = 0.0;
    };
    const std::vector<Case> cases = {
        {"3|2|relay|input|1|1|2.25|99", true, 1, 1, 2.25},
        {"3|2|relay|input|1|1|2.25", false},
        {"3|2|relay|input|1|1|2.25|99|extra|more", true, 1, 1, 2.25},
        {"0|2|relay|input|1|1|2.25|99", false},
        {"-4|2|relay|input|1|1|2.25|99", false},
        {"x|2|relay|input|1|1|2.25|99", false},
        {"3|3|relay|input|1|1|2.25|99", false},
        {"3|-1|relay|input|1|1|2.25|99", false},
        {"3|x|relay|input|1|1|2.25|99", true, 1, 1, 2.25},
        {"3|0|relay||1|1|2.25|99", false},
        {"3|1|relay|input|7|5|2.25|99", true, 3, 2, 2.25},
        {"3|1|relay|input|-2|-1|2.25|99", true, 0, 0, 2.25},
        {"3|1|relay|input|1|1|soon|99", true, 1, 1, 0.0},
        {"3|1|relay|input|1|1|1.5e2|99", true, 1, 1, 150.0},
        {"3|1|relay|input|1|1| 12.5|99", true, 1, 1, 12.5},
        {"3|1|relay|input|1|1|+0.5s|99", true, 1, 1, 0.5},
        {"3|1|relay|input|1|1|nan|99", false},
        {"3|1|relay|input|1|1|-inf|99", false},
        {"3|1|relay|input|1|1|infinity|99", false},
    };
    for (const Case& c : cases) {
        const auto event = parseMatchEvent("event=" + c.row);
        ASSERT_EQ(event.has_value(), c.valid) << c.row;
        // Rejected rows have no fields to compare; their expected values in the table are just the
        // defaults.
        if (!event) continue;
        EXPECT_EQ(event->direction, c.direction) << c.row;
        EXPECT_EQ(event->kind, c.kind) << c.row;
        EXPECT_DOUBLE_EQ(event->time, c.time) << c.row;
    }
    // The same row parses without its "event=" prefix, so the prefix is optional for direct
    // callers.
    const auto full = parseMatchEvent("9|1|relay|skip_request|2|0|12.5|1700000000999");
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->seq, 9);
    EXPECT_EQ(full->slot, 1);
    EXPECT_EQ(full->source, "relay");
    EXPECT_EQ(full->name, "skip_request");
    EXPECT_EQ(full->serverTime, 1700000000999);
}

TEST(MatchState, DesyncLinesAreKeptAndLookAlikesIgnored) {
    const OnlineMatchState state =
        stateOf("desync=slot 2 ahead\ndesync=\neventx=1\ndesyncx=2\nevent=\nevents=1|1|p|input|0|0|1|0\n");
    // An empty desync line is kept as an empty entry, whereas an empty event line fails validation
    // and vanishes.
    EXPECT_EQ(state.desync, (std::vector<std::string>{"slot 2 ahead", ""}));
    EXPECT_TRUE(state.events.empty());
}

// The comparison is exact in case and blanks, so an unknown spelling counts as not ready.
TEST(MatchState, ReadyFlagAcceptsOnlyExactWords) {
    for (const char* word : {"1", "true", "ready"}) EXPECT_TRUE(parseReadyFlag(word)) << word;
    for (const char* word : {"True", "READY", "yes", "0", "", " 1", "1 "}) EXPECT_FALSE(parseReadyFlag(word)) << word;
}

}  // namespace
}  // namespace kestrove

// The lobby state: folding replies, the host rule, matchmaking, ready and
// start, the polls' completions and the shared chart's receive.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <fstream>

#include "content/chart_fingerprint.h"
#include "engine/chart_package.h"
#include "engine/stepmania_reader.h"
#include "online/lobby_chart.h"
#include "online/lobby_client_fixture.h"
#include "online/online_match_play.h"

namespace kestrove {
namespace {

// Runs a reply body through the same two parsing steps as a reply with HTTP status 200, so tests
// can write match states as plain text.
OnlineMatchState stateOf(const std::string& body) {
    OnlineResult result = parseOnlineReply(body, 200);
    return parseMatchState(result);
}

// Fixture for state changes that need no prepared server answers. The backend is declared first
// because the client is built on it; members are destroyed in reverse order, so the client goes
// before the backend it refers to.
struct LobbyUnit : ::testing::Test {
    TestBackend backend;
    LobbyClient client{backend};
};

TEST_F(LobbyUnit, ApplyKeepsKnownIdAndSlotAndAssignsEverythingElse) {
    OnlineLobbyContext c = client.context();
    applyMatchState(c, stateOf("matchId=m-7\nslot=2\nmatchStatus=lobby\nplayerOne=ana\nplayerTwo=bo\nhost=ana\n"
                               "playerOneReady=1\nplayerTwoReady=0\nchartTitle=Song\nlastEvent=40\n"));
    EXPECT_EQ(client.lobby.matchId, "m-7");
    EXPECT_EQ(client.lobby.slot, 2);
    EXPECT_TRUE(client.lobby.inLobby);
    EXPECT_FALSE(client.lobby.ownReady);  // slot 2 reads player two's flag
    EXPECT_TRUE(client.lobby.otherReady);
    EXPECT_EQ(client.lobby.since, 40);

    // This reply has no matchId and a slot of 0, and both known values stay. Names, host and title
    // are missing too, but those are overwritten with empty text.
    applyMatchState(c, stateOf("slot=0\nmatchStatus=Started\nlastEvent=12\ninputDelayMs=0\n"));
    EXPECT_EQ(client.lobby.matchId, "m-7");
    EXPECT_EQ(client.lobby.slot, 2);
    EXPECT_FALSE(client.lobby.inLobby);  // the status is compared byte for byte
    EXPECT_FALSE(client.lobby.started);
    EXPECT_EQ(client.lobby.playerOne, "");
    EXPECT_EQ(client.lobby.host, "");
    EXPECT_EQ(client.lobby.chartTitle, "");
    EXPECT_EQ(client.lobby.since, 40);  // since never falls
    // With inputDelayMs=0 the setting reads 45, not 0; the 300 sent next is cut to 250.
    EXPECT_EQ(client.settings.onlineInputDelayMs, 45);

    // lastEvent is 2^33 + 1, chosen so that a 32-bit variable anywhere on the way would show as 1.
    applyMatchState(c, stateOf("matchStatus=started\nlastEvent=8589934593\ninputDelayMs=300\n"));
    EXPECT_TRUE(client.lobby.started);
    EXPECT_EQ(client.lobby.since, 8589934593LL);  // 64-bit, not wrapped to 1
    EXPECT_EQ(client.settings.onlineInputDelayMs, 250);
}

TEST(OnlineLobbyHost, HostByNameElseBySlot) {
    struct Case {
        const char* matchId;
        const char* host;
        int slot;
        const char* user;
        bool isHost;
    };
    // A named host decides alone, and case counts: "Ana" is not "ana" even in slot 1. Only an
    // empty host name falls back to slot 1. Without a match id nobody is host.
    for (const Case& c : {Case{"m", "", 1, "ana", true}, Case{"m", "", 2, "ana", false},
                          Case{"m", "ana", 2, "ana", true}, Case{"m", "Ana", 1, "ana", false},
                          Case{"", "ana", 1, "ana", false}}) {
        OnlineLobbyState lobby;
        lobby.matchId = c.matchId;
        lobby.host = c.host;
        lobby.slot = c.slot;
        OnlineAccount account;
        account.username = c.user;
        EXPECT_EQ(isOnlineLobbyHost(lobby, account), c.isHost) << c.host << " slot " << c.slot;
    }
}

// The generation is the one value that must survive a reset, raised by one instead of cleared,
// because it tells a reply asked for before the reset from one asked for after it.
TEST_F(LobbyUnit, ResetClearsAllAndRaisesTheGeneration) {
    OnlineLobbyContext c = client.context();
    applyMatchState(c, stateOf("matchId=m-1\nslot=1\nmatchStatus=lobby\nplayerOne=ana\nlastEvent=9\n"));
    client.lobby.onlineMatch = true;
    client.lobby.lastChartPayload = "x";
    const int32_t generation = client.lobby.generation;
    resetOnlineMatch(c);
    EXPECT_EQ(client.lobby.generation, generation + 1);
    EXPECT_EQ(client.lobby.matchId, "");
    EXPECT_EQ(client.lobby.since, 0);
    EXPECT_FALSE(client.lobby.onlineMatch);
    EXPECT_EQ(client.lobby.lastChartPayload, "");
    EXPECT_EQ(client.lobby.playerOne, "");
}

// Fixture for whole request and reply rounds: ana is logged in, sits in slot 1 of match m-1 and
// looks at the lobby screen. Jobs started by a test take effect when drain() completes them.
struct LobbyReplies : ::testing::Test {
    TestBackend backend;
    LobbyClient client{backend};
    void SetUp() override {
        backend.serveGameEndpoints();
        backend.answer("/login", 200, "ok=1\nmessage=Logged in.\ntoken=tok-1\nusername=ana\n");
        backend.answer("/matches/leave", 200, "ok=1\nmessage=Left.\n");
        // Login sends a real request to the backend, so its answer has to be registered above
        // first.
        client.login("ana");
        client.lobby.matchId = "m-1";
        client.lobby.slot = 1;
        client.lobby.inLobby = true;
        client.view = LobbyView::OnlineLobby;
    }
};

TEST_F(LobbyReplies, MatchmakingOutcomes) {
    struct Case {
        int status;
        const char* body;
        const char* statusLine;
        LobbyView view;
        const char* matchId;
    };
    // An empty opponent still leaves the trailing "/ " in the status line. A successful reply
    // without a match id counts as a failure: the menu stays open and matchId stays empty. A
    // refusal shows the server's own message.
    for (const Case& c : {
             Case{200, "ok=1\nmessage=Queued.\nmatchId=m-9\nslot=1\nmatchStatus=lobby\nopponent=\n",
                  "Queued. Slot 1 / lobby / ", LobbyView::OnlineLobby, "m-9"},
             Case{200, "ok=1\nmessage=Found.\nmatchId=m-9\nslot=2\nmatchStatus=lobby\nopponent=ana\n",
                  "Found. Slot 2 / lobby / ana", LobbyView::OnlineLobby, "m-9"},
             Case{200, "ok=1\nmessage=Queued.\nslot=1\nmatchStatus=lobby\n", "Online matchmaking reply had no match id.",
                  LobbyView::MultiplayerMenu, ""},
             Case{503, "ok=0\nmessage=Queue is closed.\n", "Queue is closed.", LobbyView::MultiplayerMenu, ""},
         }) {
        OnlineLobbyContext ctx = client.context();
        // The fixture already holds m-1, and with a known match startMatchmaking asks for that
        // match's state instead of the queue. The reset makes every case queue afresh.
        resetOnlineMatch(ctx);
        client.view = LobbyView::MultiplayerMenu;
        backend.answer("/matches/queue", c.status, c.body);
        ASSERT_TRUE(startMatchmaking(ctx));
        EXPECT_EQ(client.status, "Connecting to online match...");
        client.drain();
        EXPECT_EQ(client.status, c.statusLine);
        EXPECT_EQ(client.view, c.view);
        EXPECT_EQ(client.lobby.matchId, c.matchId);
    }
}

TEST_F(LobbyReplies, MatchmakingIsOneJobAndNeedsALogin) {
    backend.answer("/matches/queue", replyWith(200, "ok=1\nmessage=Q.\nmatchId=m-2\nslot=1\nmatchStatus=lobby\n"));
    OnlineLobbyContext ctx = client.context();
    resetOnlineMatch(ctx);
    // The 300 ms delay on /deployment is there to keep the first job pending while
    // startMatchmaking is called again.
    backend.handle("/deployment", [](const RecordedRequest&) {
        CannedReply slow = replyWith(200, "ok=1\nmessage=ok\n");
        slow.delayMs = 300;
        return slow;
    });
    ASSERT_TRUE(startMatchmaking(ctx));
    const int32_t generation = client.lobby.generation;
    EXPECT_FALSE(startMatchmaking(ctx));
    EXPECT_EQ(client.status, "Online matchmaking already running.");
    // A refused call must not raise the generation, so that the reply to the running job is still
    // accepted; m-2 arriving below shows it is.
    EXPECT_EQ(client.lobby.generation, generation);
    client.drain();
    EXPECT_EQ(client.lobby.matchId, "m-2");
    EXPECT_EQ(backend.requestsTo("/matches/queue").size(), 1u);

    // The login check refuses before anything is sent, with its own message.
    client.account.loggedIn = false;
    EXPECT_FALSE(startMatchmaking(ctx));
    EXPECT_EQ(client.status, "Login before joining a server-owned online match.");
}

TEST_F(LobbyReplies, RejoinAsksForTheKnownMatchWithSince) {
    backend.answer("/matches/state", 200, "ok=1\nmessage=Back.\nmatchId=m-1\nslot=1\nmatchStatus=lobby\n");
    // Too large for 32 bits, so the check on the request below also proves that since is sent in
    // full.
    client.lobby.since = 6000000000LL;
    OnlineLobbyContext ctx = client.context();
    ASSERT_TRUE(startMatchmaking(ctx));
    client.drain();
    const std::vector<LoggedRequest> asked = backend.requestsTo("/matches/state");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].field("since"), "6000000000");
    EXPECT_TRUE(backend.requestsTo("/matches/queue").empty());
}

TEST_F(LobbyReplies, StalePollsChangeNothing) {
    backend.answer("/matches/state", 200, "ok=1\nmessage=Synced.\nmatchId=m-1\nslot=1\nmatchStatus=lobby\nplayerOne=ana\n"
                                          "playerTwo=bo\nplayerTwoReady=1\n");
    OnlineLobbyContext ctx = client.context();
    // Left before the reply: a new generation.
    ASSERT_TRUE(startLobbyPoll(ctx));
    // Leaving comes while matchId is still m-1, since the reset clears it. The reset raises the
    // generation, which makes the poll already under way stale.
    leaveOnlineMatch(ctx);
    resetOnlineMatch(ctx);
    // Acts as a marker: if the stale poll were applied, its "Synced." would replace this text.
    client.status = "Left online lobby.";
    client.drain();
    EXPECT_EQ(client.status, "Left online lobby.");
    EXPECT_EQ(client.lobby.playerTwo, "");
    EXPECT_EQ(backend.requestsTo("/matches/leave").size(), 1u);

    // Same generation, other screen.
    client.lobby.matchId = "m-1";
    ASSERT_TRUE(startLobbyPoll(ctx));
    // Here the generation still matches, so the changed screen alone must make the reply be
    // dropped.
    client.view = LobbyView::SongSelect;
    client.drain();
    EXPECT_EQ(client.lobby.playerTwo, "");
    EXPECT_EQ(client.status, "Left online lobby.");

    client.view = LobbyView::OnlineLobby;
    // The same answer now lands, which shows that the two earlier polls were dropped and not
    // merely empty.
    ASSERT_TRUE(startLobbyPoll(ctx));
    client.drain();
    EXPECT_EQ(client.lobby.playerTwo, "bo");
    EXPECT_TRUE(client.lobby.otherReady);
    EXPECT_EQ(client.status, "Synced.");
}

TEST_F(LobbyReplies, PollTimerStartsOnlyWithAMatchAndALogin) {
    OnlineLobbyContext ctx = client.context();
    backend.answer("/matches/state", 200, "ok=1\nmessage=Synced.\nmatchStatus=lobby\n");
    int started = 0;
    // Eight frames of 0.125 s add up to exactly 1 s, as 0.125 has no rounding error in binary.
    // Draining in each frame keeps an unfinished poll from holding back the next.
    for (int frame = 0; frame < 8; ++frame) {
        started += stepLobbyPoll(ctx, 0.125f) ? 1 : 0;
        client.drain();
    }
    EXPECT_EQ(started, 2);  // one every 0.5 s
    client.lobby.matchId.clear();
    // 120 frames are about 2 s, several poll intervals, so a timer that ignored the missing match
    // id would be caught. The loop below does the same for a missing login.
    for (int frame = 0; frame < 120; ++frame) EXPECT_FALSE(stepLobbyPoll(ctx, 1.0f / 60.0f));
    client.lobby.matchId = "m-1";
    client.account.loggedIn = false;
    for (int frame = 0; frame < 120; ++frame) EXPECT_FALSE(stepLobbyPoll(ctx, 1.0f / 60.0f));
}

TEST_F(LobbyReplies, PollOutcomesByStatus) {
    struct Case {
        const char* body;
        int httpStatus;
        const char* statusLine;
        LobbyView view;
    };
    // A closed lobby leads to the menu, with a stock text when no reason is sent. A server error
    // only changes the status line and keeps the player in the lobby. A started match with an
    // empty chartId waits for the map and does not begin.
    for (const Case& c : {
             Case{"ok=1\nmessage=M.\nmatchStatus=closed\ncloseReason=Host left.\n", 200, "Host left.",
                  LobbyView::MultiplayerMenu},
             Case{"ok=1\nmessage=M.\nmatchStatus=closed\n", 200, "Online lobby closed.", LobbyView::MultiplayerMenu},
             Case{"ok=0\nmessage=Server busy.\n", 500, "Online lobby sync: Server busy.", LobbyView::OnlineLobby},
             Case{"ok=1\nmessage=M.\nmatchStatus=started\nchartId=\n", 200,
                  "Waiting for the selected online map transfer.", LobbyView::OnlineLobby},
         }) {
        OnlineLobbyContext ctx = client.context();
        // Both are set again for each case because the closed replies move the view to the menu.
        client.lobby.matchId = "m-1";
        client.view = LobbyView::OnlineLobby;
        backend.answer("/matches/state", c.httpStatus, c.body);
        ASSERT_TRUE(startLobbyPoll(ctx));
        client.drain();
        EXPECT_EQ(client.status, c.statusLine) << c.body;
        EXPECT_EQ(client.view, c.view) << c.body;
    }
}

TEST_F(LobbyReplies, AvatarsNamedByAPollArriveAfterThePollsCompletionIsGone) {
    // A real 2 x 2 PNG for both players, served slower than the state.
    const std::string png(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02"
        "\x08\x06\x00\x00\x00\x72\xb6\x0d\x24\x00\x00\x00\x11\x49\x44\x41\x54\x78\xda\x63\xf8\xcf\xc0\xf0"
        "\x1f\x84\x19\x60\x0c\x00\x47\xca\x07\xf9\x1a\xb6\xf1\xa9\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42"
        "\x60\x82",
        74);
    CannedReply slowPicture = replyWith(200, png);
    slowPicture.delayMs = 200;
    backend.answer("/pics/ana.png", slowPicture);
    backend.answer("/pics/bo.png", slowPicture);
    // One picture is named by a bare path and the other by a full address; both have to end up
    // loaded.
    backend.answer("/matches/state", 200,
                   "ok=1\nmessage=Synced.\nmatchId=m-1\nslot=1\nmatchStatus=lobby\nplayerOne=ana\nplayerTwo=bo\n"
                   "playerOneAvatar=/pics/ana.png\nplayerTwoAvatar=https://cdn.example/pics/bo.png\n");
    int textures = 0;
    // Replaces the texture upload, so no graphics device is needed. Each decoded picture gets the
    // next number as its texture id, which makes textures a count of uploads; an image without
    // width gets id 0.
    client.avatars.loader.load = [&textures](const DecodedImage& image) {
        return Texture2D{image.width > 0 ? static_cast<unsigned int>(++textures) : 0u, image.width, image.height, 1, 7};
    };
    {
        // The context ends with this block, before the completion runs, so the completion must not
        // depend on the caller's context object still existing.
        OnlineLobbyContext ctx = client.context();
        ASSERT_TRUE(startLobbyPoll(ctx));
    }
    // Only the poll's own completion runs; it starts both downloads and is dropped.
    ASSERT_EQ(client.jobs.jobs.size(), 1u);
    // Waits on the future itself because drain() would go on to finish the avatar downloads, and
    // the state between the two steps is what matters here.
    ASSERT_EQ(client.jobs.jobs.front().future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    pollOnlineJobs(client.jobs);
    ASSERT_EQ(client.jobs.jobs.size(), 2u);
    // rfind with position 0 tests only the start of the name, so this is a prefix check.
    for (const OnlineJob& job : client.jobs.jobs) EXPECT_EQ(job.name.rfind("avatar-", 0), 0u) << job.name;
    EXPECT_EQ(client.status, "Synced.");

    client.drain();
    OnlineJobList none;
    OnlineAccount loggedOut;
    // Downloaded pictures are decoded in the background. Waiting here lets the single sync call
    // below find finished images instead of depending on timing.
    for (AvatarSlot& slot : client.avatars.slots) {
        if (isImageDecodePending(slot.decode)) {
            ASSERT_TRUE(waitForImageDecode(slot.decode, std::chrono::seconds(20)));
        }
    }
    // An empty job list and a logged-out account are enough here: the call still turns the decoded
    // lobby pictures into textures.
    syncAccountAvatar(none, client.services, client.avatars, loggedOut, 1.0f / 60.0f);
    EXPECT_TRUE(isAvatarLoaded(client.avatars.slot(AvatarOwner::LobbyOne)));
    EXPECT_TRUE(isAvatarLoaded(client.avatars.slot(AvatarOwner::LobbyTwo)));
    EXPECT_EQ(textures, 2);
}

// Follows ready and start through success, a server refusal and local refusals. The fixture's
// empty host name makes ana host by slot 1, which is why the first start is sent at all.
TEST_F(LobbyReplies, ReadyAndStartRefusalsAndReplies) {
    OnlineLobbyContext ctx = client.context();
    backend.answer("/matches/ready", 200, "ok=1\nmessage=Ready.\nmatchStatus=lobby\nplayerOneReady=1\n");
    ASSERT_TRUE(setLobbyReady(ctx, true));
    EXPECT_EQ(client.status, "Readying...");
    EXPECT_FALSE(setLobbyReady(ctx, true));  // one pending
    client.drain();
    // ana is in slot 1, so playerOneReady is her own flag.
    EXPECT_TRUE(client.lobby.ownReady);
    EXPECT_EQ(client.status, "Ready.");

    backend.answer("/matches/start", 409, "ok=0\nmessage=Both players must ready.\n");
    ASSERT_TRUE(startLobbyMatch(ctx));
    client.drain();
    EXPECT_EQ(client.status, "Both players must ready.");
    // Only the server's refusal has sounded so far; the second ready press, refused while one was
    // pending, was silent.
    EXPECT_EQ(client.errorSounds, 1);

    client.lobby.host = "someone";
    EXPECT_FALSE(startLobbyMatch(ctx));
    EXPECT_EQ(client.status, "Only the lobby host can start the match.");
    client.lobby.matchId.clear();
    EXPECT_FALSE(setLobbyReady(ctx, false));
    EXPECT_EQ(client.status, "Join an online lobby first.");
    // The two local refusals, not being host and having no lobby, each added one sound to the
    // first.
    EXPECT_EQ(client.errorSounds, 3);
}

TEST_F(LobbyReplies, LateStartedReplyNeverRestartsAPlayAPollBegan) {
    const std::string path = (client.temp.path / "song.sm").string();
    {
        // The inner block closes the file, so its text is written out before importPath reads it.
        std::ofstream out(path);
        out << lateStartSong("Late", {"Easy"});
    }
    client.library.importPath(path);
    // The started replies name a chart already in the library, so the play can begin without a map
    // transfer.
    const std::string chartId = client.library.entries.at(0).id;
    const std::string started = "ok=1\nmessage=Started.\nmatchId=m-1\nslot=1\nmatchStatus=started\nchartId=" + chartId + "\n";
    backend.answer("/matches/state", 200, started);
    CannedReply slowStart = replyWith(200, started);
    // The delay makes the poll's started reply arrive first; the start reply then finds the play
    // already running.
    slowStart.delayMs = 200;
    backend.answer("/matches/start", slowStart);
    client.lobby.ownReady = client.lobby.otherReady = true;
    OnlineLobbyContext ctx = client.context();
    ASSERT_TRUE(startLobbyMatch(ctx));
    ASSERT_TRUE(startLobbyPoll(ctx));
    client.drain();
    // Both replies say started, yet the play must begin exactly once.
    EXPECT_EQ(client.playStarts, 1);
    EXPECT_TRUE(client.lobby.onlineMatch);
    // Only the beginning is compared, as the delay value follows it.
    EXPECT_EQ(client.status.rfind("Online map ready: Late. Slot 1 / input delay", 0), 0u) << client.status;
}

TEST_F(LobbyReplies, ReceivedChartByIdTextOrHexAndNotTwice) {
    const std::filesystem::path source = client.temp.path / "src" / "pack.sm";
    std::filesystem::create_directories(source.parent_path());
    {
        std::ofstream out(source);
        out << lateStartSong("Shared", {"Easy", "Hard", "Expert"});
    }
    std::string error;
    const std::vector<Chart> charts = loadStepManiaCharts(source, &error);
    ASSERT_EQ(charts.size(), 3u) << error;
    const std::string package = writeChartPackage(charts);
    OnlineLobbyContext ctx = client.context();

    OnlineMatchState state;
    // The second of three charts is wanted, so picking merely the first one from the package would
    // fail.
    state.chartId = chartFingerprint(charts[1]);
    state.chartPayload = "abc";  // odd and not a package
    EXPECT_FALSE(receiveLobbyChart(ctx, state));
    EXPECT_EQ(client.status, "Online map transfer was not readable.");

    state.chartPayload = package;
    std::optional<SongRecord> entry = receiveLobbyChart(ctx, state);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, chartFingerprint(charts[1]));
    // The whole package is imported, not just the wanted chart, and is reported as one library
    // change.
    EXPECT_EQ(client.library.entries.size(), 3u);
    EXPECT_EQ(client.libraryChanges, 1);

    // Known by id: nothing is decoded, even a broken payload.
    state.chartPayload = "zz";
    ASSERT_TRUE(receiveLobbyChart(ctx, state));
    EXPECT_EQ(client.libraryChanges, 1);

    // The hex form imports the same charts.
    LobbyClient other(backend);
    OnlineLobbyContext otherCtx = other.context();
    state.chartPayload = hexEncode(package);
    entry = receiveLobbyChart(otherCtx, state);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, chartFingerprint(charts[1]));
    EXPECT_EQ(other.library.entries.size(), 3u);

    state.chartId.clear();
    state.chartPayload.clear();
    // With neither id nor payload the lobby is still waiting, which is reported differently from
    // the unreadable payload above.
    EXPECT_FALSE(receiveLobbyChart(ctx, state));
    EXPECT_EQ(client.status, "Waiting for the selected online map transfer.");
}

TEST_F(LobbyReplies, ChartLockRefusalsSendNothing) {
    // Its source file does not exist, so even a host who may pick charts cannot share it.
    SongRecord missing;
    missing.id = "gone";
    missing.title = "Gone";
    missing.source = client.temp.path / "nowhere.sm";
    struct Case {
        const char* name;
        const char* matchId;
        const char* host;
        const char* statusLine;
    };
    // The lobby check is met before the host check: with no match id the message is about joining.
    for (const Case& c : {Case{"no lobby", "", "", "Join an online lobby before picking a shared chart."},
                          Case{"guest", "m-1", "bo", "Only the online lobby host can pick the shared chart."}}) {
        client.lobby.matchId = c.matchId;
        client.lobby.host = c.host;
        OnlineLobbyContext ctx = client.context();
        EXPECT_FALSE(lockLobbyChart(ctx, missing)) << c.name;
        EXPECT_EQ(client.status, c.statusLine) << c.name;
    }
    // As host of a known match, ana passes both checks, and the refusal now comes from the chart
    // itself. The exact message is left open, only that there is one.
    client.lobby.matchId = "m-1";
    client.lobby.host = "ana";
    OnlineLobbyContext ctx = client.context();
    EXPECT_FALSE(lockLobbyChart(ctx, missing));
    EXPECT_FALSE(client.status.empty());
    // One error sound for each of the three refusals.
    EXPECT_EQ(client.errorSounds, 3);
    // Draining first gives a wrongly started job the chance to send its request, so the empty
    // request list means something.
    client.drain();
    EXPECT_TRUE(backend.requestsTo("/matches/queue").empty());
}

TEST_F(LobbyReplies, SongSelectPollAsksTheHostToPickWhileNoChartIsKnown) {
    backend.answer("/matches/state", 200, "ok=1\nmessage=S.\nmatchId=m-1\nmatchStatus=lobby\nchartId=unknown\n");
    client.view = LobbyView::SongSelect;
    OnlineLobbyContext ctx = client.context();
    int started = 0;
    // Four frames of 0.25 s make 1 s, and two polls in that time mean one every 0.5 s, as in the
    // lobby.
    for (int frame = 0; frame < 4; ++frame) {
        started += stepSongSelectPoll(ctx, 0.25f) ? 1 : 0;
        client.drain();
    }
    EXPECT_EQ(started, 2);
    // The server's "unknown" chart id counts as no chart, so the prompt to pick one replaces the
    // reply's own message.
    EXPECT_EQ(client.status, "Online lobby ready. Pick a shared chart or return to lobby.");
    client.lobby.onlineMatch = true;  // no song-select poll once a play runs
    // A step of 1 s is longer than the interval, so only the running play can be what stops the
    // poll.
    EXPECT_FALSE(stepSongSelectPoll(ctx, 1.0f));
}

TEST(LobbyChartSize, LimitIsOneHundredFiftyMebibytes) {
    // 150 * 1024 * 1024 = 157286400 bytes; the limit itself still fits and one byte more does not.
    EXPECT_TRUE(fitsOnlineChartTransfer(157286400));
    EXPECT_FALSE(fitsOnlineChartTransfer(157286401));
}

}  // namespace
}  // namespace kestrove

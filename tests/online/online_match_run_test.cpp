// Online match play: the other player's events applied to the local match,
// the intro-skip agreement, and whole matches of two clients against the
// loopback match server.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <fstream>
#include <limits>

#include "core/number_text.h"
#include "engine/chart_package.h"
#include "engine/stepmania_reader.h"
#include "online/lobby_chart.h"
#include "online/lobby_client_fixture.h"
#include "online/online_match_play.h"
#include "online/score_upload.h"
#include "online/test_match_server.h"

namespace kestrove {
namespace {

// Each name in difficulties gives one chart: the tests below get one from {"Easy"} and two library
// entries from {"Easy", "Hard"}. The stream is a temporary that closes at the end of its
// statement, so the whole song is on disk before a caller reads the returned path.
std::filesystem::path writeSong(const std::filesystem::path& folder, const std::vector<std::string>& difficulties) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "late.sm";
    std::ofstream(file) << lateStartSong("Late Start", difficulties);
    return file;
}

// Direction and kind stay raw integers here, as they arrive from the wire, so a test can pass
// values outside the enums, such as lane 7 with kind 5.
OnlineMatchEvent event(int64_t seq, int slot, const char* name, int direction, int kind, double time) {
    OnlineMatchEvent e;
    e.seq = seq;
    e.slot = slot;
    e.name = name;
    e.direction = direction;
    e.kind = kind;
    e.time = time;
    return e;
}

// One client in the middle of a match that no server knows about. The lobby fields are set by
// hand, so the tests can feed events straight into the apply functions.
struct PlayUnit : ::testing::Test {
    // The client holds on to the backend, so the backend is declared first and destroyed last.
    TestBackend backend;
    LobbyClient client{backend};
    void SetUp() override {
        const std::vector<Chart> charts = loadStepManiaCharts(writeSong(client.temp.path / "song", {"Easy"}));
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // chart and charts[0] is always there.
        ASSERT_EQ(charts.size(), 1u);
        client.match.setMode(MatchMode::LocalMultiplayer);
        client.match.loadChart(charts[0]);
        client.lobby.matchId = "m-1";
        client.lobby.onlineMatch = true;
    }
};

TEST_F(PlayUnit, OpponentPressesGoToTheirSideWithinTheJudgeableWindow) {
    // Slot 2 makes this client player two, so the opponent's presses belong to players[0].
    client.lobby.slot = 2;
    const double t = client.match.firstNoteTime();  // lane 0, then lane 1 half a second later
    // At this clock the lane 1 note is exactly on time and the lane 0 note is exactly 0.5 s old,
    // the oldest press that is still taken.
    client.match.clock = t + 0.5;
    OnlineLobbyContext ctx = client.context();
    OnlineMatchState state;
    state.events = {event(1, 2, "input", 1, 1, t + 0.5),   // own: skipped
                    event(2, 1, "input", 1, 1, t + 0.5),   // pressed on player one
                    event(3, 0, "input", 0, 1, t),         // slot 0 is player one; 0.5 s late still counts
                    event(4, 1, "input", 2, 1, t - 0.01),  // older than 0.5 s: dropped
                    event(5, 1, "input", 3, 1, t + 0.6),   // ahead of the clock: dropped
                    event(6, 1, "input", 7, 5, t + 0.5),   // clamped to lane 3, kind 2
                    event(7, 1, "wave", 0, 0, t + 0.5)};
    // Each comparison with NaN is false, so a check that only asks "too old?" or "too far ahead?"
    // would let this event through. It has to be dropped like the others outside the window.
    state.events.push_back(event(8, 1, "input", 0, 1, std::numeric_limits<double>::quiet_NaN()));
    applyOpponentEvents(ctx, state, ownSlotNumber(client.lobby));
    // Of eight events only numbers 2, 3 and 6 reach the engine, and the hits keep that order.
    ASSERT_EQ(client.hits.size(), 3u);
    EXPECT_EQ(static_cast<int>(client.hits[0].lane), 1);
    EXPECT_EQ(static_cast<int>(client.hits[1].lane), 0);
    EXPECT_EQ(static_cast<int>(client.hits[2].lane), 3);
    // Kind 5 was clamped to 2, which is Defense, and direction 7 to lane 3.
    EXPECT_EQ(client.hits[2].kind, NoteKind::Defense);
    EXPECT_NE(client.hits[0].judgement, Judgement::Empty);  // both notes were hit at their own times
    EXPECT_NE(client.hits[1].judgement, Judgement::Empty);
    int judgedOne = 0;
    for (const Note& note : client.match.players[0].notes) judgedOne += note.judged ? 1 : 0;
    int judgedTwo = 0;
    for (const Note& note : client.match.players[1].notes) judgedTwo += note.judged ? 1 : 0;
    // Two is the lower bound from the presses on lanes 0 and 1. The clamped press on lane 3 may
    // judge a note too, so the count is not fixed.
    EXPECT_GE(judgedOne, 2);
    // Had the client's own event 1 been applied as well, it would have hit player two's lane 1
    // note right on time.
    EXPECT_EQ(judgedTwo, 0);
}

TEST_F(PlayUnit, SkipAcceptJumpsToTheEarlierOfTargetAndOfferAfterTheClock) {
    struct Case {
        double eventTime;
        double clockAfter;
    };
    // A skip lands 1.2 s before the first note, which leaves the players time to get ready.
    const double target = client.match.firstNoteTime() - 1.2;
    // The clock stands at 3. An offer of 12 lies between the clock and the target, so it wins; 2
    // is already past, so the target is used; 25 lies beyond the target, so the target caps it.
    for (const Case& c : {Case{12.0, 12.0}, Case{2.0, target}, Case{25.0, target}}) {
        // The match is shared by the three cases, so the jump of the case before has to be undone
        // first.
        client.match.restart();
        client.match.clock = 3.0;
        client.lobby.skipOffered = true;
        // 9 is none of the expected clocks, so a jump to the stored offer instead of the time in
        // the event would show up below.
        client.lobby.offeredSkipTime = 9;
        OnlineLobbyContext ctx = client.context();
        OnlineMatchState state;
        state.events = {event(1, 1, "skip_accept", 0, 0, c.eventTime)};
        applySkipEvents(ctx, state);
        EXPECT_NEAR(client.match.clock, c.clockAfter, 1e-9) << c.eventTime;
        EXPECT_FALSE(client.lobby.skipOffered);
        EXPECT_EQ(client.lobby.offeredSkipTime, 0);
        EXPECT_EQ(client.status, "Both players skipped intro.");
    }
    // Too close to the first note: the offer ends without a jump.
    client.match.clock = client.match.firstNoteTime() - 0.5;
    // This time the client is the one that asked. The request flag has to be cleared even when no
    // jump follows, or the client would go on waiting.
    client.lobby.skipRequested = true;
    OnlineLobbyContext ctx = client.context();
    OnlineMatchState state;
    state.events = {event(1, 1, "skip_accept", 0, 0, 12.0)};
    applySkipEvents(ctx, state);
    // The target is now 0.7 s behind the clock, and a skip must never move the match backwards.
    // Nothing may touch the clock, so the comparison is exact.
    EXPECT_EQ(client.match.clock, client.match.firstNoteTime() - 0.5);
    EXPECT_FALSE(client.lobby.skipRequested);
}

// Adds a logged-in account to the hand-made match, so the tests can send requests and check both
// the fields sent and the handling of canned replies.
struct PlayReplies : PlayUnit {
    void SetUp() override {
        PlayUnit::SetUp();
        // The answer has to be registered before the login that asks for it.
        backend.answer("/login", 200, "ok=1\nmessage=Logged in.\ntoken=tok-1\nusername=gus\n");
        client.login("gus");
        // Set again after the login, so that the tests start inside a match whatever the login
        // does to the lobby.
        client.lobby.matchId = "m-1";
        client.lobby.onlineMatch = true;
    }
};

TEST_F(PlayReplies, SkipTimesSentForAnOfferAndForARequest) {
    backend.answer("/matches/skip", 200, "ok=1\nmessage=Noted.\nmatchStatus=started\n");
    // Built before the flags below change and used for all three presses, so the context has to
    // refer to the client's live lobby and not to a snapshot.
    OnlineLobbyContext ctx = client.context();
    client.lobby.skipOffered = true;
    client.lobby.offeredSkipTime = 12.5;
    pressOnlineIntroSkip(ctx);
    EXPECT_EQ(client.status, "Accepting skip...");
    // The reply is taken in before the flags are reset by hand; a later one could set them again.
    client.drain();
    // With neither an offer nor a request pending, the next press starts a new request instead of
    // accepting or waiting.
    client.lobby.skipOffered = false;
    client.lobby.skipRequested = false;
    pressOnlineIntroSkip(ctx);
    client.drain();
    EXPECT_TRUE(client.lobby.skipRequested);
    pressOnlineIntroSkip(ctx);  // a request already acknowledged only waits
    EXPECT_EQ(client.status, "Waiting for the other player to accept skip.");
    const std::vector<LoggedRequest> sent = backend.requestsTo("/matches/skip");
    // Three presses but two requests: the last one only changed the status line.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].field("action"), "accept");
    EXPECT_EQ(sent[0].field("songTime"), "12.5000");
    EXPECT_EQ(sent[1].field("action"), "request");
    // An acceptance sends back the offered time, while a request proposes this client's own
    // target. Both travel with four decimals.
    EXPECT_EQ(sent[1].field("songTime"), formatDoubleFixed(client.match.firstNoteTime() - 1.2, 4));
}

TEST_F(PlayReplies, FinishResultBySlotAndItsReply) {
    struct Case {
        int slot;
        int winner;
        int httpStatus;
        const char* body;
        const char* result;
        const char* statusLine;
    };
    // The result compares the winner with the client's own slot: winner 2 is a win for slot 2,
    // winner 1 a loss. The third case shows that a refused report still sent its result and puts
    // the server's message in the status line.
    for (const Case& c : {Case{2, 2, 200, "ok=1\nmessage=Recorded.\nelo=1034\n", "win", "Recorded. Elo 1034."},
                          Case{2, 1, 200, "ok=1\nmessage=Recorded.\nelo=990\n", "loss", "Recorded. Elo 990."},
                          Case{1, 1, 500, "ok=0\nmessage=Match gone.\n", "win", "Online finish failed: Match gone."}}) {
        backend.answer("/matches/finish", c.httpStatus, c.body);
        // queueOnlineFinish clears the match, so each case has to set it up anew.
        client.lobby.matchId = "m-1";
        client.lobby.slot = c.slot;
        client.lobby.onlineMatch = true;
        OnlineLobbyContext ctx = client.context();
        EXPECT_EQ(queueOnlineFinish(ctx, c.winner), "Online finish queued.");
        EXPECT_FALSE(client.lobby.onlineMatch);  // reset at once; the reply still counts
        client.drain();
        // The backend keeps the requests of the earlier cases too, so the newest is the last one.
        EXPECT_EQ(backend.requestsTo("/matches/finish").back().field("result"), c.result);
        EXPECT_EQ(client.status, c.statusLine);
    }
    OnlineLobbyContext ctx = client.context();
    // The last case left onlineMatch false, so nothing is queued and the returned text is empty.
    EXPECT_EQ(queueOnlineFinish(ctx, 1), "");  // no match left to report
}

TEST_F(PlayReplies, PlayPollAfterTheRoundEndChangesNothing) {
    backend.answer("/matches/state", 200, "ok=1\nmessage=S.\nmatchStatus=closed\ncloseReason=Gone.\n");
    OnlineLobbyContext ctx = client.context();
    // Passing a whole poll interval as the elapsed time makes the poll due at once.
    ASSERT_TRUE(stepPlayPoll(ctx, kPlayPollSeconds));
    // The finish resets the match while the poll is still unanswered. The "closed" reply then
    // belongs to a match the client has left, and must not run the close handling.
    queueOnlineFinish(ctx, 1);
    client.status = "Round over.";
    client.drain();
    EXPECT_EQ(client.playEnds, 0);
    EXPECT_EQ(client.view, LobbyView::MultiplayerMenu);  // where the fixture began: no close ran
    // The finish reply may still replace "Round over."; the backend has no answer set for it, so
    // only the start of the text is looked for.
    EXPECT_NE(client.status.find("Online finish"), std::string::npos);
}

TEST(PlaySides, OwnSideAndRelayTimeWindow) {
    OnlineLobbyState lobby;
    // Slot 0, no slot given, counts as player one, just like slot 1.
    for (int slot : {0, 1, 2}) {
        lobby.slot = slot;
        EXPECT_EQ(onlineLocalSide(lobby), slot == 2 ? 1 : 0);
        EXPECT_EQ(ownSlotNumber(lobby), slot == 2 ? 2 : 1);
    }
    struct Case {
        double time;
        bool usable;
    };
    // Around a clock of 10 the window runs from 9.5 to 10.05, both ends included: half a second
    // for relay delay, but only 0.05 s ahead. Infinity and NaN are never usable.
    for (const Case& c : {Case{10.0, true}, Case{9.5, true}, Case{9.49, false}, Case{10.05, true}, Case{10.06, false},
                          Case{std::numeric_limits<double>::infinity(), false},
                          Case{std::numeric_limits<double>::quiet_NaN(), false}}) {
        EXPECT_EQ(isRelayedPressTimeUsable(c.time, 10.0), c.usable) << c.time;
    }
}

// Two clients, each its own world, in one match of the loopback server.
struct TwoClients : ::testing::Test {
    // Both clients talk to this one backend but own separate matches, lobbies and libraries, so
    // whatever one learns of the other came through the server.
    TestBackend backend;
    TestMatchServer server{backend};
    LobbyClient host{backend};
    LobbyClient guest{backend};
    std::filesystem::path songFile;

    // Contexts refer to the client they come from, so one that is kept in a local stays usable
    // while the lobby changes.
    OnlineLobbyContext h() { return host.context(); }
    OnlineLobbyContext g() { return guest.context(); }

    // Runs one full poll, the play poll during a match and the lobby poll before it, and applies
    // the reply. As in the other helpers, a failed ASSERT returns from the helper only, and the
    // test goes on.
    void poll(LobbyClient& client) {
        OnlineLobbyContext ctx = client.context();
        if (client.lobby.onlineMatch) ASSERT_TRUE(stepPlayPoll(ctx, kPlayPollSeconds));
        else ASSERT_TRUE(startLobbyPoll(ctx));
        client.drain();
    }

    void bothInLobby() {
        host.login("hana");
        guest.login("gus");
        OnlineLobbyContext hc = h();
        OnlineLobbyContext gc = g();
        // The order decides the slots: the host searches first and its reply is taken in before
        // the guest starts, so the host gets slot 1 and the guest joins as slot 2.
        ASSERT_TRUE(startMatchmaking(hc));
        host.drain();
        ASSERT_TRUE(startMatchmaking(gc));
        guest.drain();
        ASSERT_EQ(host.lobby.slot, 1) << host.status;
        ASSERT_EQ(guest.lobby.slot, 2) << guest.status;
        ASSERT_EQ(host.lobby.matchId, guest.lobby.matchId);
        EXPECT_EQ(host.view, LobbyView::OnlineLobby);
        EXPECT_EQ(guest.view, LobbyView::OnlineLobby);
        EXPECT_EQ(guest.status, "Match found. Slot 2 / lobby / hana");
    }

    void chartLockedAndBothReady() {
        // Two difficulties, so that locking one entry can show that the package carries the whole
        // song.
        songFile = writeSong(host.temp.path / "songs" / "late", {"Easy", "Hard"});
        host.library.importPath(songFile);
        ASSERT_EQ(host.library.entries.size(), 2u);
        // Locking must lead back from song select to the lobby, so the view starts somewhere else.
        host.view = LobbyView::SongSelect;
        OnlineLobbyContext hc = h();
        ASSERT_TRUE(lockLobbyChart(hc, host.library.entries[0]));
        host.drain();
        EXPECT_EQ(host.view, LobbyView::OnlineLobby);
        EXPECT_EQ(host.status, "Chart locked. Both players must ready before host starts.");
        {
            // The server's data is shared with the code that answers requests, so it is read under
            // its mutex. The inner block gives the lock back before the next poll needs an answer.
            std::lock_guard<std::mutex> lock(server.mutex);
            const std::optional<ChartPackage> sent = parseChartPackage(server.matches.begin()->second.chartPayload);
            ASSERT_TRUE(sent);
            EXPECT_EQ(sent->charts.size(), 2u);  // every chart of the song travels
        }
        // The guest's library starts without the song; this first poll brings the payload and
        // imports both charts.
        poll(guest);
        EXPECT_EQ(guest.library.entries.size(), 2u) << guest.status;
        EXPECT_EQ(guest.libraryChanges, 1);
        EXPECT_EQ(guest.lobby.chartTitle, host.lobby.chartTitle);
        poll(guest);
        EXPECT_EQ(guest.libraryChanges, 1);  // the same payload is not imported twice
        poll(host);
        EXPECT_EQ(host.libraryChanges, 0);  // nor the host's own

        OnlineLobbyContext gc = g();
        // Each client reports only its own readiness. The host needs the poll below to see that
        // the guest is ready as well.
        ASSERT_TRUE(setLobbyReady(hc, true));
        host.drain();
        ASSERT_TRUE(setLobbyReady(gc, true));
        guest.drain();
        poll(host);
        EXPECT_TRUE(host.lobby.ownReady);
        EXPECT_TRUE(host.lobby.otherReady);
        // Both players are ready at this point, so the refusal comes from the guest's role and not
        // from a missing ready.
        EXPECT_FALSE(startLobbyMatch(gc));
        EXPECT_EQ(guest.status, "Only the lobby host can start the match.");
    }

    // Brings both clients from login to a running round. The host begins with the reply to its
    // start request, the guest only when its next poll reports the start.
    void bothPlaying() {
        bothInLobby();
        chartLockedAndBothReady();
        OnlineLobbyContext hc = h();
        ASSERT_TRUE(startLobbyMatch(hc));
        host.drain();
        EXPECT_EQ(host.playStarts, 1) << host.status;
        poll(guest);
        EXPECT_EQ(guest.playStarts, 1) << guest.status;
        // rfind with position 0 only matches at the beginning, so this checks the prefix and
        // leaves the rest of the status open.
        EXPECT_EQ(guest.status.rfind("Online map ready: Late Start. Slot 2 / input delay 60ms.", 0), 0u) << guest.status;
        EXPECT_EQ(guest.match.localSide, 1);
        EXPECT_TRUE(host.lobby.onlineMatch && guest.lobby.onlineMatch);
    }
};

// Presses the client's own notes due this frame (those the predicate keeps)
// at the clock, as the shell's lane step does, and sends each.
bool pressDue(LobbyClient& client, double dt, bool (*keep)(const Note& note, double firstNote)) {
    bool pressed = false;
    const int side = onlineLocalSide(client.lobby);
    Match& match = client.match;
    // A copy, because press works on the match's own notes while this loop is still walking over
    // them.
    const std::deque<Note> notes = match.players[static_cast<size_t>(side)].notes;
    for (const Note& note : notes) {
        const int lane = static_cast<int>(note.lane);
        // Half a frame to each side gives every note a frame in which it is due. The 1e-9 covers
        // rounding at the border, and a note that falls due in two frames is already judged in the
        // second.
        if (note.judged || !keep(note, match.firstNoteTime()) || std::abs(note.time - match.clock) > dt / 2 + 1e-9) continue;
        // The kind is looked up before the press, because the press judges the note that the
        // lookup has to find.
        const NoteKind kind = match.nearestBattleNoteKind(side, lane, match.clock).value_or(NoteKind::Attack);
        match.press(side, lane, kind, match.clock);
        OnlineLobbyContext ctx = client.context();
        // The other side gets the same lane, kind and time that were judged here, so its copy can
        // come to the same judgement.
        sendMatchInput(ctx, note.lane, kind, match.clock);
        pressed = true;
    }
    return pressed;
}

TEST_F(TwoClients, WholeMatchRelaysBothWaysSkipsTheIntroAndFinishes) {
    bothPlaying();

    // The guest asks to skip, the host accepts, both jump to 1.2 s before the first note.
    OnlineLobbyContext gc = g();
    // The false makes this a request; the host's press below finds the offer pending and so
    // becomes the acceptance.
    ASSERT_TRUE(sendIntroSkip(gc, false));
    guest.drain();
    EXPECT_TRUE(guest.lobby.skipRequested);
    EXPECT_EQ(guest.status, "Skip request sent. Waiting for the other player.");
    poll(host);
    EXPECT_TRUE(host.lobby.skipOffered);
    EXPECT_EQ(host.status.rfind("Other player wants to skip the intro. Press ", 0), 0u) << host.status;
    OnlineLobbyContext hc = h();
    pressOnlineIntroSkip(hc);
    host.drain();
    // The host jumps on the reply to its own acceptance, the guest only on this poll.
    poll(guest);
    EXPECT_NEAR(host.match.clock, host.match.firstNoteTime() - 1.2, 1e-6);
    EXPECT_NEAR(guest.match.clock, host.match.clock, 1e-6);
    EXPECT_EQ(host.status, "Both players skipped intro.");
    EXPECT_EQ(guest.status, "Both players skipped intro.");

    // A full burst meter of the host fires on both copies of the match.
    host.match.players[0].burstMeter = 100;
    // Each copy of the match keeps its own meters, so player one's is filled on the guest's side
    // too.
    guest.match.players[0].burstMeter = 100;
    ASSERT_TRUE(host.match.burst(0));
    sendMatchBurst(hc);
    host.drain();
    poll(guest);
    EXPECT_EQ(guest.bursts, 1);

    // The host presses every note, the guest all but the last; each sees the other's presses.
    const double dt = 1.0 / 60.0;
    // 900 frames are 15 s of play, a limit that ends the test if a round never does. The loop
    // needs a winner in both copies.
    for (int frame = 0; frame < 900 && (host.match.roundWinner == 0 || guest.match.roundWinner == 0); ++frame) {
        // The other side polls in the frame after a press, as the 0.1 s poll would within a few frames.
        if (pressDue(host, dt, [](const Note&, double) { return true; })) {
            // Both clocks still stand at the same time here, so the relayed press is judged on the
            // other side at the moment it was made.
            host.drain();
            poll(guest);
        }
        // The bound of 3.4 s after the first note leaves out only the last of the eight notes,
        // which gives the host the better score.
        if (pressDue(guest, dt, [](const Note& note, double first) { return note.time < first + 3.4; })) {
            guest.drain();
            poll(host);
        }
        // Both copies advance together and only after the exchange, which keeps their clocks
        // equal.
        host.match.update(dt);
        guest.match.update(dt);
    }
    ASSERT_NE(host.match.roundWinner, 0);
    EXPECT_EQ(host.match.roundWinner, 1);
    EXPECT_EQ(guest.match.roundWinner, 1);
    for (int side = 0; side < 2; ++side) {
        // One copy built this score from local presses and the other from relayed ones, so a lost,
        // doubled or differently judged press would show here.
        EXPECT_EQ(host.match.players[side].score, guest.match.players[side].score) << "side " << side;
    }
    EXPECT_GT(host.match.players[0].score, host.match.players[1].score);
    EXPECT_EQ(guest.hits.size(), 8u);  // the host's eight presses, none dropped or doubled
    EXPECT_EQ(host.hits.size(), 7u);

    // Each uploads its own slot's score, then reports the round.
    for (LobbyClient* client : {&host, &guest}) {
        // The side and slot are read from the lobby now, because queueOnlineFinish below resets
        // it.
        const VersusPlayEnd end{MatchMode::LocalMultiplayer, false, onlineLocalSide(client->lobby), true,
                                ownSlotNumber(client->lobby)};
        const std::optional<SongRecord> entry = client->library.findById(client->library.entries[0].id);
        ASSERT_TRUE(startVersusUpload(client->jobs, client->services, client->account, client->jobCounter,
                                      versusPlayUpload(client->account.token, &*entry, client->match, end, std::nullopt),
                                      false, client->status));
        client->drain();
        OnlineLobbyContext ctx = client->context();
        EXPECT_EQ(queueOnlineFinish(ctx, client->match.roundWinner), "Online finish queued.");
        EXPECT_FALSE(client->lobby.onlineMatch);
        client->drain();
    }
    const std::vector<LoggedRequest> scores = backend.requestsTo("/scores");
    ASSERT_EQ(scores.size(), 2u);
    // Each client reports its own side from its own copy: the host player one, the guest player
    // two.
    EXPECT_EQ(scores[0].field("score"), std::to_string(host.match.players[0].score));
    EXPECT_EQ(scores[1].field("score"), std::to_string(guest.match.players[1].score));
    const std::vector<LoggedRequest> finishes = backend.requestsTo("/matches/finish");
    ASSERT_EQ(finishes.size(), 2u);
    EXPECT_EQ(finishes[0].field("result"), "win");
    EXPECT_EQ(finishes[1].field("result"), "loss");
    EXPECT_EQ(host.status, "Match recorded. Elo 1016.");
    EXPECT_EQ(guest.status, "Match recorded. Elo 984.");
    // The new rating has to reach the account as well, not just the status line.
    EXPECT_EQ(guest.account.elo, 984);
    std::lock_guard<std::mutex> lock(server.mutex);
    EXPECT_EQ(server.matches.begin()->second.status, "closed");
    EXPECT_EQ(server.matches.begin()->second.closeReason, "Match finished.");
}

TEST_F(TwoClients, LeavingMidRoundShowsTheOtherTheDisconnect) {
    bothPlaying();
    OnlineLobbyContext gc = g();
    // The leave request needs the match id that the reset then clears, so the two calls have to
    // stay in this order.
    leaveOnlineMatch(gc);
    resetOnlineMatch(gc);
    guest.drain();
    // The host is told nothing directly; it finds the closed match on its next poll and ends the
    // round itself.
    poll(host);
    EXPECT_EQ(host.status, "Online opponent disconnected.");
    EXPECT_EQ(host.view, LobbyView::MultiplayerMenu);
    EXPECT_EQ(host.playEnds, 1);
    EXPECT_FALSE(host.lobby.onlineMatch);
    EXPECT_TRUE(host.lobby.matchId.empty());
}

TEST_F(TwoClients, LatePressDuplicatesAndUnknownEventsAreTakenOnce) {
    bothPlaying();
    // Every state reply repeats its first event row and adds one the game does not know.
    server.tamper = [](const std::string& path, std::string& body) {
        if (path != "/matches/state") return;
        const size_t at = body.find("event=");
        // Replies without events pass unchanged, as there is no row to repeat.
        if (at == std::string::npos) return;
        // The row is cut out with its line end, so the made-up event starts on a line of its own.
        const std::string row = body.substr(at, body.find('\n', at) - at + 1);
        body += row + "event=" + std::string("99999999999|1|player|emote|0|0|1.0|0\n");
    };
    const double t = host.match.firstNoteTime();
    // Both clocks are put on the first note, so the press hits it and its age on the guest's side
    // is known.
    host.match.clock = t;
    guest.match.clock = t;
    OnlineLobbyContext hc = h();
    const NoteKind kind = host.match.nearestBattleNoteKind(0, 0, t).value_or(NoteKind::Attack);
    host.match.press(0, 0, kind, t);
    sendMatchInput(hc, Direction::Left, kind, t);
    host.drain();
    // The guest's poll comes 0.25 s after the press: it still reaches the engine,
    // once, however often the rows repeat; the made-up event changes nothing.
    for (int frame = 0; frame < 15; ++frame) guest.match.update(1.0 / 60.0);
    // The first poll brings the same row twice in one reply, the second asks again afterwards.
    // Neither may add another hit.
    poll(guest);
    poll(guest);
    ASSERT_EQ(guest.hits.size(), 1u);
    EXPECT_EQ(static_cast<int>(guest.hits[0].lane), 0);
    // The last number seen has to be kept in 64 bits, or it would be cut off and the next poll
    // would ask from the wrong place.
    EXPECT_GT(guest.lobby.since, int64_t{1} << 32);  // the server's numbers pass 32 bits
}

TEST_F(TwoClients, SkipReplyAppliesTheOpponentPressItCarriesOnce) {
    bothPlaying();
    OnlineLobbyContext gc = g();
    sendMatchInput(gc, Direction::Up, NoteKind::Attack, 0.0);
    // The press has to be on the server before the host asks to skip, so that the skip reply can
    // carry it. The host has not polled since.
    guest.drain();
    OnlineLobbyContext hc = h();
    ASSERT_TRUE(sendIntroSkip(hc, false));
    host.drain();
    ASSERT_EQ(host.hits.size(), 1u);  // the press came with the skip reply
    EXPECT_EQ(static_cast<int>(host.hits[0].lane), 2);
    EXPECT_EQ(host.status, "Skip request sent. Waiting for the other player.");
    // The skip reply has to move the host's position in the event list forward just as a poll
    // does, or these polls would deliver the press again.
    poll(host);
    poll(host);
    EXPECT_EQ(host.hits.size(), 1u);  // and no poll applies it again
}

}  // namespace
}  // namespace kestrove

/*
 * Exercises the online hub from both ends: which jobs a refresh, chart selection or chat send
 * starts, and what their replies do to the rows on screen. The backend tests start real jobs and
 * run them out with finishOnlineJobs, whose polls apply the replies to the hub on the test's own
 * thread. The other tests skip jobs and network and hand made-up results straight to the
 * completion handlers, or close the overlay directly. State read before the jobs are finished is
 * therefore what the starting call itself wrote.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "online/online_fixture.h"
#include "online/online_hub.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

using Rows = std::vector<std::string>;

// A set ignores start order and merges equal names, so tests that care about duplicates check the
// size of the job list as well.
std::set<std::string> jobNames(const OnlineJobList& jobs) {
    std::set<std::string> names;
    for (const OnlineJob& job : jobs.jobs) names.insert(job.name);
    return names;
}

// A complete client state for one test. The services are initialised from backend and dir, so
// those two must stay declared above them. Members are destroyed in reverse order, which ends the
// job list before the backend it talks to.
struct HubSession {
    TestBackend backend;
    TempDir dir;
    OnlineServices services = servicesFor(backend, dir.path);
    OnlineJobList jobs;
    OnlineAccount account;
    OnlineHubState hub;
    SongLeaderboardState song;
    bool inputTaken = false;
    std::string status;
    int counter = 0;
    // The normal answers are in place before a test body runs, so a test replaces only the paths
    // it wants to fail.
    HubSession() { backend.serveGameEndpoints(); }
    // Sets the account directly, without a login request, so the request counts in the tests
    // contain hub traffic only.
    void logIn() {
        account.loggedIn = true;
        account.token = "tok-1";
    }
};

TEST(OnlineHubBackend, RefreshStartsTwoJobsLoggedOutAndFiveLoggedIn) {
    HubSession s;
    toggleOnlineOverlay(s.jobs, s.services, s.account, s.hub, s.inputTaken, s.status);
    EXPECT_TRUE(s.hub.open);
    EXPECT_TRUE(s.inputTaken);
    EXPECT_EQ(s.status, "Online overlay open.");
    EXPECT_EQ(jobNames(s.jobs), (std::set<std::string>{"hub-users", "hub-rankings"}));
    // These rows are checked before the first poll, so the toggle itself must write them. Without
    // a login no job exists that would fill them later.
    EXPECT_EQ(s.hub.friends, Rows{"Login to view friends."});
    EXPECT_EQ(s.hub.achievements, Rows{"Login to view achievements."});
    EXPECT_EQ(s.hub.chat, Rows{"Login to join chat."});
    ASSERT_TRUE(finishOnlineJobs(s.jobs));
    EXPECT_EQ(s.hub.users, (Rows{"ana  Skill 12.34  Elo 1010  Lv 7  DE", "bo  Skill 0.50  Elo 990"}));
    ASSERT_EQ(s.hub.players.size(), 2u);
    EXPECT_EQ(s.hub.leaderboard, Rows{"#1 bob  Skill 25.50  Elo 1200  W14 L3"});
    EXPECT_EQ(s.backend.requestLog().size(), 2u);

    // Logging in while the overlay is open does not start anything here; the next opening does.
    // Closing must not start jobs either, hence the empty list between the two toggles.
    s.logIn();
    s.hub.tab = static_cast<int32_t>(HubTab::Friends);
    toggleOnlineOverlay(s.jobs, s.services, s.account, s.hub, s.inputTaken, s.status);  // close
    EXPECT_TRUE(s.jobs.jobs.empty());
    toggleOnlineOverlay(s.jobs, s.services, s.account, s.hub, s.inputTaken, s.status);  // open: chat included
    // The chat job is present although the Friends tab is selected: opening the overlay loads the
    // chat whichever tab is showing.
    EXPECT_EQ(jobNames(s.jobs),
              (std::set<std::string>{"hub-users", "hub-rankings", "hub-friends", "hub-achievements", "hub-chat"}));
    ASSERT_TRUE(finishOnlineJobs(s.jobs));
    EXPECT_EQ(s.hub.friends, Rows{"ana  online"});
    EXPECT_EQ(s.hub.achievements, Rows{"First Clear  +50xp  Bronze"});
    EXPECT_EQ(s.hub.chat, Rows{"ana: hi"});  // the login row gave way
    EXPECT_EQ(s.hub.lastChatId, 1);
    EXPECT_EQ(s.account.level, 3);
    const auto chats = s.backend.requestsTo("/chat");
    ASSERT_EQ(chats.size(), 1u);
    // The recorded request shows a masked token, so the test compares with the mask and not with
    // "tok-1".
    EXPECT_EQ(chats[0].field("token"), kMaskedToken);
    EXPECT_EQ(chats[0].field("since"), "0");
    // Two requests from the logged-out opening plus five from the logged-in one.
    EXPECT_EQ(s.backend.requestLog().size(), 7u);
}

TEST(OnlineHubBackend, PeriodicRefreshEveryThreeSecondsWhileOpenAndLoggedIn) {
    HubSession s;
    for (int frame = 0; frame < 400; ++frame) {  // closed: the timer stands still
        // 400 frames of 0.01 s make 4 s, longer than the 3 s period, so a timer that ran while
        // closed would have fired.
        EXPECT_FALSE(stepOnlineHubRefresh(s.jobs, s.services, s.account, s.hub, 0.01f));
    }
    s.hub.open = true;
    EXPECT_FALSE(stepOnlineHubRefresh(s.jobs, s.services, s.account, s.hub, 5.0f));  // logged out
    // Being logged out must also leave the timer at zero. Otherwise the 5 s step would cause a
    // refresh right after login.
    EXPECT_EQ(s.hub.refreshTimer, 0.0f);
    s.logIn();
    int refreshes = 0;
    // With a 3 s period, 7 s of frames fire near 3 s and 6 s, giving two refreshes. Finishing the
    // jobs inside the loop frees their unique names before the next one.
    for (int frame = 0; frame < 700; ++frame) {  // 7 s of 10 ms frames
        if (stepOnlineHubRefresh(s.jobs, s.services, s.account, s.hub, 0.01f)) {
            ++refreshes;
            EXPECT_EQ(jobNames(s.jobs),
                      (std::set<std::string>{"hub-users", "hub-rankings", "hub-friends", "hub-achievements"}));
            ASSERT_TRUE(finishOnlineJobs(s.jobs));
        }
    }
    EXPECT_EQ(refreshes, 2);
    // On the Chat tab a periodic refresh also fetches chat. The timer is set just short of the
    // period, so one 0.02 s step takes it from 2.99 to about 3.01.
    s.hub.tab = static_cast<int32_t>(HubTab::Chat);
    s.hub.refreshTimer = 2.99f;
    ASSERT_TRUE(stepOnlineHubRefresh(s.jobs, s.services, s.account, s.hub, 0.02f));
    EXPECT_EQ(jobNames(s.jobs).count("hub-chat"), 1u);
    ASSERT_TRUE(finishOnlineJobs(s.jobs));
}

TEST(OnlineHubBackend, RepeatedRefreshesWhilePendingStartEachJobOnce) {
    HubSession s;
    s.logIn();
    s.backend.answer("/online", failingReply(BackendFailure::Delay, 300));
    // Nothing polls between the presses, so even a finished job stays listed and keeps its name
    // taken. The first press starts four jobs and the third, the only one asking for chat, adds
    // the fifth.
    for (int press = 0; press < 5; ++press) refreshOnlineHub(s.jobs, s.services, s.account, s.hub, press == 2);
    EXPECT_EQ(s.jobs.jobs.size(), 5u);
    ASSERT_TRUE(finishOnlineJobs(s.jobs));
    EXPECT_EQ(s.backend.requestsTo("/online").size(), 1u);
}

// A failed list request replaces the rows with its message, so the player sees the reason where
// the list would be. The rankings reply also fills the leaderboard, so both must show the same
// failure.
TEST(OnlineHubBackend, FailedListRequestsShowTheirMessageAsTheOnlyRow) {
    HubSession s;
    s.backend.answer("/rankings", failingReply(BackendFailure::EmptyBody));
    s.backend.answer("/online", failingReply(BackendFailure::Status, 502));
    refreshOnlineHub(s.jobs, s.services, s.account, s.hub, false);
    ASSERT_TRUE(finishOnlineJobs(s.jobs));
    EXPECT_EQ(s.hub.rankings, Rows{"Online server did not respond."});
    EXPECT_EQ(s.hub.leaderboard, s.hub.rankings);
    EXPECT_EQ(s.hub.users, Rows{"Server error."});
    EXPECT_TRUE(s.hub.players.empty());
}

OnlineResult okRows(Rows lines, std::string message = "ok") {
    OnlineResult result;
    result.ok = true;
    result.message = std::move(message);
    result.lines = std::move(lines);
    return result;
}

// Each onHub...Done call returns a handler that is invoked at once, standing in for a finished
// job. Chat differs from the other lists: a failure goes to the status text and the messages
// already shown stay.
TEST(OnlineHub, ChatCompletionsKeepRowsOnFailureAndDropPlaceholders) {
    OnlineAccount account;
    account.loggedIn = true;
    account.token = "tk";
    OnlineHubState hub;
    // Placeholder, then an empty reply, then messages: no placeholder above them.
    onHubChatDone(hub, account, "tk")(okRows({}));
    EXPECT_EQ(hub.chat, Rows{"No chat messages yet."});
    // The id is above the 32-bit range, so lastChatId must be a 64-bit value; a narrower one would
    // ask for the wrong messages next time.
    onHubChatDone(hub, account, "tk")(okRows({"chat=3000000000|ana|hi|t"}));
    EXPECT_EQ(hub.chat, Rows{"ana: hi"});
    EXPECT_EQ(hub.lastChatId, 3000000000LL);
    onHubChatDone(hub, account, "tk")(failedOnlineResult("Online server did not respond."));
    EXPECT_EQ(hub.chat, Rows{"ana: hi"});
    EXPECT_EQ(hub.statusText, "Chat update failed: Online server did not respond.");
    EXPECT_EQ(hub.lastChatId, 3000000000LL);
    // New messages are appended below the old ones, not put in their place.
    onHubChatDone(hub, account, "tk")(okRows({"chat=3000000001|bo|yo|t"}, "Chat."));
    EXPECT_EQ(hub.chat, (Rows{"ana: hi", "bo: yo"}));
    EXPECT_EQ(hub.statusText, "Chat.");
    // A 401 reply with this message ends the session: the account is logged out and the status
    // says so, replacing the usual failure text.
    onHubChatDone(hub, account, "tk")(parseOnlineReply("ok=0\nmessage=Invalid token.", 401));
    EXPECT_FALSE(account.loggedIn);
    EXPECT_EQ(hub.statusText, kSessionExpiredText);
}

TEST(OnlineHub, ListCompletionsFillRowsAndStatus) {
    OnlineAccount account;
    OnlineHubState hub;
    onHubAchievementsDone(hub, account, "")(parseOnlineReply("message=Ach.\nlevel=5", 200));
    EXPECT_EQ(account.level, 5);
    EXPECT_EQ(hub.achievements, Rows{"No achievements unlocked yet."});
    // A failure must not touch the account: the level stays at the 5 from the earlier reply, while
    // the message becomes the only row.
    onHubAchievementsDone(hub, account, "")(failedOnlineResult("Down."));
    EXPECT_EQ(account.level, 5);
    EXPECT_EQ(hub.achievements, Rows{"Down."});
    onHubFriendsDone(hub, account, "")(okRows({}));
    EXPECT_EQ(hub.friends, Rows{"No friends yet."});
    onHubRankingsDone(hub)(failedOnlineResult("Online server did not respond."));
    EXPECT_EQ(hub.rankings, Rows{"Online server did not respond."});
    EXPECT_EQ(hub.leaderboard, hub.rankings);
    onHubUsersDone(hub)(okRows({}, "None."));
    EXPECT_EQ(hub.users, Rows{"No players online."});
    EXPECT_EQ(hub.statusText, "None.");
}

SongRecord chart(const std::string& id) {
    SongRecord record;
    record.id = id;
    return record;
}

TEST(OnlineHubBackend, SongLeaderboardWaitsForTheSelectionToSettleAndDropsStaleReplies) {
    HubSession s;
    // One frame of 0.05 s with the given chart selected.
    const auto frame = [&s](const std::string& id) {
        fetchSongLeaderboard(s.jobs, s.services, s.song, s.hub, chart(id), 0.05f);
    };
    // Scrolling through charts faster than the settle time asks for none.
    for (const char* id : {"a", "b", "c", "d", "e", "f"}) {
        frame(id);
        frame(id);
        EXPECT_EQ(s.song.rows, Rows{"Loading online scores..."});
    }
    EXPECT_TRUE(s.jobs.jobs.empty());
    // The first frame on a chart only records the selection and counts no time. Four more make
    // 0.20 s, and the sixth frame reaches 0.25 s and starts the job.
    for (int i = 0; i < 5; ++i) frame("A");
    EXPECT_TRUE(s.jobs.jobs.empty());
    frame("A");  // rested 0.25 s
    EXPECT_EQ(jobNames(s.jobs), std::set<std::string>{"song-leaderboard-A"});
    // The sixth frame on B starts its job and the seventh must not start another. The job for A is
    // still listed, which makes two.
    for (int i = 0; i < 7; ++i) frame("B");
    EXPECT_EQ(s.jobs.jobs.size(), 2u);
    ASSERT_TRUE(finishOnlineJobs(s.jobs));
    // Both replies have been delivered by now, but only B's rows show, because the reply for A no
    // longer matches the selection.
    EXPECT_EQ(s.song.rows, (Rows{"#1  ana  990000  99.50%", "#2  B  800000  90.00%"}));
    EXPECT_EQ(s.hub.leaderboard, s.song.rows);
    for (int i = 0; i < 100; ++i) frame("B");  // staying put asks nothing more
    EXPECT_TRUE(s.jobs.jobs.empty());
    EXPECT_EQ(s.backend.requestsTo("/leaderboard").size(), 2u);
    frame("");
    EXPECT_EQ(s.song.rows, Rows{"Pick a chart for online scores."});
    EXPECT_TRUE(s.song.chartId.empty());
}

// A handler compares its chart id with the selection at the moment it runs, not with the selection
// history. Going A, B, A therefore lets the first A reply through, and the late B reply changes
// nothing.
TEST(OnlineHub, SameChartSelectedAgainWhileItsJobRunsShowsThatReply) {
    OnlineHubState hub;
    SongLeaderboardState song;
    song.chartId = "A";
    song.rows = {"Loading online scores..."};
    const OnlineCompletion firstA = onSongLeaderboardDone(song, hub, "A");
    song.chartId = "B";
    const OnlineCompletion staleB = onSongLeaderboardDone(song, hub, "B");
    song.chartId = "A";
    firstA(okRows({"entry=1|ana|5|50|x"}));
    EXPECT_EQ(song.rows, Rows{"#1  ana  5  50%"});
    staleB(okRows({"entry=1|bo|5|50|x"}));
    EXPECT_EQ(song.rows, Rows{"#1  ana  5  50%"});
}

TEST(OnlineHubBackend, TypedChatLineStaysUntilItsSendSucceeds) {
    HubSession s;
    s.logIn();
    s.hub.chatInput = "hello there";
    s.backend.answer("/chat/send", failingReply(BackendFailure::Status, 500));
    // The send is accepted as a job, so this returns true even though the server will answer 500.
    // The typed line may be cleared only once the reply is known, or a failed send would lose it.
    ASSERT_TRUE(sendHubChat(s.jobs, s.services, s.account, s.hub, s.counter));
    EXPECT_EQ(s.jobs.jobs.front().name, "chat-send-0");
    ASSERT_TRUE(finishOnlineJobs(s.jobs));
    EXPECT_EQ(s.hub.chatInput, "hello there");

    // Registers the normal answers again, which replaces the failing one for the send path.
    s.backend.serveGameEndpoints();
    ASSERT_TRUE(sendHubChat(s.jobs, s.services, s.account, s.hub, s.counter));
    ASSERT_TRUE(finishOnlineJobs(s.jobs));
    EXPECT_TRUE(s.hub.chatInput.empty());
    // Each send's refresh asked for the chat since the last id seen.
    EXPECT_EQ(s.hub.chat, (Rows{"ana: hi", "ana: hi"}));
    // The same text appears twice because two chat replies each added one message; the last id of
    // 2 shows that they were separate messages.
    EXPECT_EQ(s.hub.lastChatId, 2);
    const auto sends = s.backend.requestsTo("/chat/send");
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[1].field("text"), "hello there");
    EXPECT_EQ(sends[1].field("token"), kMaskedToken);
    EXPECT_FALSE(sendHubChat(s.jobs, s.services, s.account, s.hub, s.counter));  // empty line
}

// Closing resets only what belongs to the visible panel: the open flag, the chat focus and the
// scroll position. The draft, tab, last chat id and refresh timer stay, so reopening continues
// where the player left off.
TEST(OnlineHub, ClosingKeepsTabAndTypedLineAndResetsScroll) {
    OnlineHubState hub;
    hub.open = true;
    hub.chatFocused = true;
    hub.tab = static_cast<int32_t>(HubTab::Chat);
    hub.scroll = 7;
    hub.chatInput = "draft";
    hub.lastChatId = 9;
    hub.refreshTimer = 1.5f;
    bool taken = false;
    std::string status;
    closeOnlineOverlay(hub, taken, status);
    EXPECT_TRUE(taken);
    EXPECT_FALSE(hub.open);
    EXPECT_FALSE(hub.chatFocused);
    EXPECT_EQ(hub.scroll, 0);
    EXPECT_EQ(status, "Online overlay closed.");
    EXPECT_EQ(hub.tab, static_cast<int32_t>(HubTab::Chat));
    EXPECT_EQ(hub.chatInput, "draft");
    EXPECT_EQ(hub.lastChatId, 9);
    EXPECT_EQ(hub.refreshTimer, 1.5f);
}

}  // namespace
}  // namespace kestrove

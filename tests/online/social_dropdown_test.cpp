/*
 * The social panel's three lists, online players, friends and rankings, are checked from raw reply
 * rows to displayed text. The first test calls the completion functions directly with hand-made
 * results, while the others go through requestSocialList. A request shows a loading text, queues a
 * job and fills the panel when that job is polled, so the tests call finishJobs before they read
 * the final rows. Login state decides whether friends can be requested, and a refused token clears
 * it.
 */
#include "online/social_dropdown.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "test_backend.h"

namespace kestrove {
namespace {

OnlineResult reply(bool ok, std::string message, std::vector<std::string> lines) {
    OnlineResult result;
    result.ok = ok;
    result.message = std::move(message);
    result.lines = std::move(lines);
    return result;
}

// Completes every job, waiting on each one's own result (never on the clock alone).
void finishJobs(OnlineJobList& jobs) {
    // Polling applies a finished job's result to the panel and status. The limit of 100 rounds
    // keeps a stuck job from hanging the test run.
    for (int round = 0; round < 100 && !jobs.jobs.empty(); ++round) {
        jobs.jobs.front().future.wait_for(std::chrono::seconds(10));
        pollOnlineJobs(jobs);
    }
    // A fatal assertion in a helper returns from the helper only, so the calling test continues
    // after a failure here.
    ASSERT_TRUE(jobs.jobs.empty());
}

TEST(SocialDropdown, CompletionsReplaceTheListWithTheReplysRows) {
    OnlineAccount account;
    // The friends completion also needs the account and the request's token, so this wrapper gives
    // it the same signature as the other two and lets it share the table.
    auto friendsDone = [&account](SocialPanelState& panel, std::string& status, const OnlineResult& result) {
        onDropdownFriendsDone(panel, status, account, "", result);
    };
    struct Case {
        std::function<void(SocialPanelState&, std::string&, const OnlineResult&)> done;
        OnlineResult result;
        const char* title;
        std::vector<std::string> lines;
    };
    // Skill arrives in hundredths, so 1234 shows as 12.34 and 50 as 0.50. The long player row has
    // the country in its sixth field and the level in its eleventh; bob's row stops after three
    // fields, so both parts are left out. The last case carries a valid row but a failed result,
    // and must show the message instead of the row.
    const Case cases[] = {
        {onDropdownPlayersDone, reply(true, "2 online", {"user=ana|1234|1010|x||DE|y|52.5|13.4||7|3", "user=bob|50|990"}),
         "Online Players", {"ana  Skill 12.34  Elo 1010  Lv 7  DE", "bob  Skill 0.50  Elo 990"}},
        {onDropdownPlayersDone, reply(true, "0 online", {}), "Online Players", {"No players online."}},
        {friendsDone, reply(true, "Friends", {"friend=cara|online"}), "Friends", {"cara  online"}},
        {friendsDone, reply(true, "Friends", {}), "Friends", {"No friends yet."}},
        {onDropdownRankingsDone, reply(true, "Top", {"entry=1|bob|2550|1200|14|3"}), "Rankings",
         {"#1 bob  Skill 25.50  Elo 1200  W14 L3"}},
        {onDropdownRankingsDone, reply(false, "Online server did not respond.", {"entry=1|bob|2550|1200|14|3"}),
         "Rankings", {"Online server did not respond."}},
    };
    for (const Case& c : cases) {
        SocialPanelState panel;
        // Starts away from zero so that the check below proves the completion resets it.
        panel.scroll = 4;
        std::string status = "before";
        c.done(panel, status, c.result);
        EXPECT_EQ(panel.title, c.title);
        EXPECT_EQ(panel.lines, c.lines);
        EXPECT_EQ(panel.scroll, 0);
        EXPECT_EQ(status, c.result.message);
    }
}

TEST(SocialDropdown, FriendsWithoutLoginAskForItAndStartNothing) {
    SocialPanelState panel;
    std::string status;
    OnlineJobList jobs;
    OnlineAccount account;
    OnlineServices services;
    // The friends request must be turned down before any job exists, so this address is never
    // contacted.
    services.backend = {"127.0.0.1", 1};
    requestSocialList(SocialList::Friends, panel, status, jobs, account, services);
    EXPECT_TRUE(jobs.jobs.empty());
    EXPECT_EQ(panel.title, "Friends");
    EXPECT_EQ(panel.lines, std::vector<std::string>{"Login to view friends."});
    EXPECT_EQ(status, "Login to view friends.");
}

TEST(SocialDropdown, ListsLoadFromTheBackendOneJobAtATime) {
    TestBackend backend;
    // The 300 ms delay keeps the first reply on its way while the second click is made.
    backend.answer("/online", CannedReply{200, "ok=1\nmessage=1 player online\nuser=ana|1234|1010\n", "", 300});
    backend.answer("/friends", 200, "ok=1\nmessage=Friends loaded\nfriend=bob|in a match\n");
    OnlineServices services;
    services.backend = {backend.host, backend.port};
    OnlineAccount account;
    SocialPanelState panel;
    std::string status;
    OnlineJobList jobs;

    requestSocialList(SocialList::OnlinePlayers, panel, status, jobs, account, services);
    EXPECT_EQ(panel.lines, std::vector<std::string>{"Loading online players..."});
    EXPECT_EQ(status, "Loading online players...");
    // A second click while the reply is on its way shows the loading text again and starts nothing.
    requestSocialList(SocialList::OnlinePlayers, panel, status, jobs, account, services);
    // Two requests were made but one job is queued, so the running job blocks another for the same
    // list.
    ASSERT_EQ(jobs.jobs.size(), 1u);
    EXPECT_EQ(jobs.jobs.front().name, "dropdown-online");
    finishJobs(jobs);
    EXPECT_EQ(panel.title, "Online Players");
    EXPECT_EQ(panel.lines, std::vector<std::string>{"ana  Skill 12.34  Elo 1010"});
    EXPECT_EQ(status, "1 player online");

    account.loggedIn = true;
    account.token = "tok-123";
    requestSocialList(SocialList::Friends, panel, status, jobs, account, services);
    EXPECT_EQ(status, "Loading friends...");
    finishJobs(jobs);
    EXPECT_EQ(panel.lines, std::vector<std::string>{"bob  in a match"});
    // The token travels in the query string, which the backend records undecoded.
    EXPECT_NE(backend.lastRequest().query.find("tok-123"), std::string::npos);

    // The backend refuses the token: the list shows why and the session ends.
    backend.answer("/friends", 401, "ok=0\nmessage=Invalid token\n");
    requestSocialList(SocialList::Friends, panel, status, jobs, account, services);
    finishJobs(jobs);
    // The panel shows the server's own reason, while the status line gets the general session
    // text.
    EXPECT_EQ(panel.lines, std::vector<std::string>{"Invalid token"});
    EXPECT_FALSE(account.loggedIn);
    EXPECT_EQ(status, kSessionExpiredText);
}

}  // namespace
}  // namespace kestrove

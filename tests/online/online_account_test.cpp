/*
 * Covers signing in, the numbers shown for an account, the presence heartbeat and the end of a
 * session. The first tests call applyResult, the login completion and the token check directly
 * with parsed replies, without a server. The later ones use a local test backend: a start function
 * queues a job, and finishOnlineJobs runs it to its completion, which then changes account,
 * status, profile and social panel. Results must therefore be read after the jobs are finished.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/online_account.h"
#include "online/online_fixture.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

OnlineResult okReply(const std::string& body) { return parseOnlineReply(body, 200); }

TEST(OnlineAccount, ApplyResultKeepsNumbersInTheirRanges) {
    struct Case {
        std::string body;
        int32_t rating, elo, level, progress, nextLevelXp;
    };
    // In the second row rating -5 becomes 0, level 0 becomes 1, progress 150 becomes 100 and
    // nextLevelXp -1 becomes 0. An elo of zero or less, or none at all, keeps the 900 set below. A
    // missing nextLevelXp leaves 120.
    const std::vector<Case> cases = {
        {"rating=1250\nelo=1040\nlevel=3\nlevelProgress=40\nnextLevelXp=500", 1250, 1040, 3, 40, 500},
        {"rating=-5\nelo=0\nlevel=0\nlevelProgress=150\nnextLevelXp=-1", 0, 900, 1, 100, 0},
        {"elo=-20\nlevel=-3\nlevelProgress=-4", 0, 900, 1, 0, 120},
        {"level=1", 0, 900, 1, 0, 120},
    };
    for (const Case& c : cases) {
        OnlineAccount account;
        account.elo = 900;
        // No reply in the table has an avatar address, so this one has to survive each of them.
        account.avatarUrl = "/old.png";
        account.applyResult(okReply(c.body));
        EXPECT_EQ(account.rating, c.rating) << c.body;
        EXPECT_EQ(account.elo, c.elo) << c.body;
        EXPECT_EQ(account.level, c.level) << c.body;
        EXPECT_EQ(account.levelProgress, c.progress) << c.body;
        EXPECT_EQ(account.nextLevelXp, c.nextLevelXp) << c.body;
        EXPECT_EQ(account.avatarUrl, "/old.png") << c.body;
    }
    OnlineAccount account;
    account.applyResult(okReply("xp=-1\nweightedPlayXp=7\nachievementCount=-2\nachievementPoints=9\navatarUrl=/a.png"));
    EXPECT_EQ(account.xp, 0);
    EXPECT_EQ(account.weightedPlayXp, 7);
    EXPECT_EQ(account.achievementCount, 0);
    EXPECT_EQ(account.achievementPoints, 9);
    EXPECT_EQ(account.avatarUrl, "/a.png");
    // A refused reply changes nothing, even when it carries usable values.
    OnlineAccount untouched;
    untouched.applyResult(parseOnlineReply("ok=0\nlevel=9\navatarUrl=/x.png", 200));
    EXPECT_EQ(untouched.level, 1);
    EXPECT_TRUE(untouched.avatarUrl.empty());
}

// Holds what a login completion writes to, and runs that completion at once with a ready-made
// result. The typed name is passed separately because the reply may lack a username.
struct LoginFixture {
    TempDir dir;
    ProfileStore profiles;
    OnlineAccount account;
    SocialPanelState social;
    std::string status;
    std::string password = "secret";
    LoginFixture() { profiles.load(dir.path, "player"); }
    void complete(const OnlineResult& result, const std::string& typed = "typed") {
        onLoginDone(typed, status, account, profiles, social, password)(result);
    }
};

TEST(OnlineAccount, LoginCompletionSignsInAndFillsTheSummary) {
    LoginFixture f;
    f.complete(okReply("message=Welcome.\ntoken=tk\nusername=player\nrating=1250\nelo=1040\nlevel=3"));
    EXPECT_EQ(f.status, "Welcome.");
    EXPECT_TRUE(f.account.loggedIn);
    EXPECT_EQ(f.account.username, "player");
    EXPECT_EQ(f.account.token, "tk");
    EXPECT_EQ(f.social.title, "Account");
    // The summary shows the rating divided by 100 with two decimals, so 1250 reads as 12.50.
    EXPECT_EQ(f.social.lines, std::vector<std::string>{"player  Lv 3  Skill 12.50  Elo 1040"});
    EXPECT_TRUE(f.password.empty());
    // Loading the same folder into a fresh store with another fallback name proves that the new
    // display name was written to disk.
    ProfileStore reread;
    reread.load(f.dir.path, "someone");
    EXPECT_EQ(reread.active().displayName, "player");
}

TEST(OnlineAccount, LoginWithoutUsernameKeepsTheTypedName) {
    LoginFixture f;
    f.complete(okReply("token=tk"), "typed");
    EXPECT_EQ(f.account.username, "typed");
    EXPECT_EQ(f.profiles.active().displayName, "typed");
}

// The password stays in its field after a refusal, so the player can try again, and the social
// panel keeps its starting title.
TEST(OnlineAccount, RefusedLoginShowsTheMessageAndKeepsThePassword) {
    LoginFixture f;
    f.complete(parseOnlineReply("ok=0\nmessage=Wrong password.", 200));
    EXPECT_EQ(f.status, "Wrong password.");
    EXPECT_FALSE(f.account.loggedIn);
    EXPECT_EQ(f.password, "secret");
    EXPECT_EQ(f.social.title, "Social");
}

// A reply can arrive after the player has signed in again. The token that was sent is compared
// with the current one, so a late refusal of "older" leaves the session alone. A status of 500
// does not end it either, because that says nothing about the token.
TEST(OnlineAccount, RefusedTokenEndsTheSessionOnlyForTheTokenSent) {
    OnlineAccount account;
    account.loggedIn = true;
    account.token = "current";
    std::string status = "Logged in.";
    const OnlineResult refused = parseOnlineReply("ok=0\nmessage=Invalid token.", 401);
    EXPECT_FALSE(endSessionIfTokenRefused(account, refused, "older", status));
    EXPECT_TRUE(account.loggedIn);
    EXPECT_FALSE(endSessionIfTokenRefused(account, parseOnlineReply("ok=0", 500), "current", status));
    EXPECT_TRUE(account.loggedIn);
    EXPECT_TRUE(endSessionIfTokenRefused(account, refused, "current", status));
    EXPECT_FALSE(account.loggedIn);
    EXPECT_TRUE(account.token.empty());
    EXPECT_EQ(status, kSessionExpiredText);
}

struct OnlineSession {
    TestBackend backend;
    TempDir dir;
    // Built from backend and dir, so it must be declared after both; members are initialised in
    // declaration order.
    OnlineServices services = servicesFor(backend, dir.path);
    OnlineJobList jobs;
    ProfileStore profiles;
    OnlineAccount account;
    SocialPanelState social;
    std::string status;
    std::string password;
    OnlineSession() {
        backend.serveGameEndpoints();
        profiles.load(dir.path, "player");
    }
    // Runs one login to its end and returns whether it was started. The typed password is copied
    // into the member first, because a successful login clears that member.
    bool login(const std::string& name, const std::string& typedPassword) {
        password = typedPassword;
        const bool started =
            startAccountLogin(jobs, services, name, password, status, account, profiles, social);
        EXPECT_TRUE(finishOnlineJobs(jobs));
        return started;
    }
};

TEST(OnlineAccountBackend, LoginOkAndRefused) {
    OnlineSession s;
    s.login("ana", "wrong");
    EXPECT_EQ(s.status, "Wrong password.");
    EXPECT_FALSE(s.account.loggedIn);
    EXPECT_EQ(s.password, "wrong");

    s.login("ana", "secret");
    EXPECT_EQ(s.status, "Logged in.");
    EXPECT_TRUE(s.account.loggedIn);
    EXPECT_EQ(s.account.level, 3);
    EXPECT_TRUE(s.password.empty());

    const auto logins = s.backend.requestsTo("/login");
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[1].method, "POST");
    // Compares the complete list, so an added, missing or reordered form field fails here.
    EXPECT_EQ(logins[1].fields,
              (std::vector<std::pair<std::string, std::string>>{{"username", "ana"},
                                                                {"password", "secret"},
                                                                {"clientVersion", "1.0.2"},
                                                                {"clientHash", s.services.clientHash},
                                                                {"hwid", s.services.deviceId}}));
}

TEST(OnlineAccountBackend, LoginRepliesWithoutATokenLogNobodyIn) {
    struct Case {
        std::string body;
        std::string status;
    };
    // The first three bodies contain an equals sign yet are not valid replies, so finding that
    // character is not enough to accept a body. The last two are accepted as replies but give no
    // token, which gets its own message.
    const std::vector<Case> cases = {
        {"{\"ok\":true,\"token\":\"abc\",\"message\":\"a=b\"}", std::string(kReplyNotUnderstoodText)},
        {std::string("\0\xff\xfe=\x01\n\xff\xff", 8), std::string(kReplyNotUnderstoodText)},
        {"<html><meta charset=utf-8>Welcome</html>\n", std::string(kReplyNotUnderstoodText)},
        {"", "Online server did not respond."},
        {"ok=1\nmessage=Logged in.\nusername=ana\n", std::string(kLoginWithoutTokenText)},
        {"ok=1\ntoken=\n", std::string(kLoginWithoutTokenText)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        OnlineSession s;
        s.backend.answer("/login", 200, c.body);
        s.login("ana", "secret");
        EXPECT_EQ(s.status, c.status);
        EXPECT_FALSE(s.account.loggedIn);
        EXPECT_TRUE(s.account.token.empty());
        EXPECT_EQ(s.password, "secret");
        EXPECT_EQ(s.profiles.active().displayName, "player");
        EXPECT_EQ(s.social.title, "Social");
    }
}

TEST(OnlineAccountBackend, SecondLoginWhilePendingIsRefused) {
    OnlineSession s;
    // The slow reply keeps the first login pending while the second is tried.
    s.backend.answer("/login", failingReply(BackendFailure::Delay, 300));
    s.password = "secret";
    EXPECT_TRUE(startAccountLogin(s.jobs, s.services, "ana", s.password, s.status, s.account, s.profiles, s.social));
    EXPECT_EQ(s.status, "Logging in...");
    EXPECT_FALSE(startAccountLogin(s.jobs, s.services, "ana", s.password, s.status, s.account, s.profiles, s.social));
    EXPECT_EQ(s.status, "Account request already running.");
    // The running job's completion writes to members of the session, so it has to finish before
    // the session is destroyed.
    EXPECT_TRUE(finishOnlineJobs(s.jobs));
}

TEST(OnlineAccountBackend, HeartbeatEveryThirtySecondsOfFrameTimeOnlyWhileLoggedIn) {
    OnlineSession s;
    float timer = 0;
    int started = 0;
    for (int frame = 0; frame < 2000; ++frame) {  // 40 s of 20 ms frames, logged out
        started += stepPresenceHeartbeat(s.jobs, s.services, s.account, timer, 0.02f, s.status);
    }
    EXPECT_EQ(started, 0);
    // Time spent logged out does not count, so the first heartbeat comes a full thirty seconds
    // after login.
    EXPECT_EQ(timer, 0.0f);

    s.login("ana", "secret");
    // Lowered by hand so that the check for level 3 below can pass solely through a heartbeat
    // reply.
    s.account.level = 1;
    // 3100 frames of 0.02 s make 62 s, enough for beats near 30 s and 60 s. The two spare seconds
    // absorb rounding in the summed float.
    for (int frame = 0; frame < 3100; ++frame) {  // 62 s of 20 ms frames
        if (stepPresenceHeartbeat(s.jobs, s.services, s.account, timer, 0.02f, s.status)) {
            ++started;
            EXPECT_TRUE(finishOnlineJobs(s.jobs));
        }
    }
    EXPECT_EQ(started, 2);
    EXPECT_EQ(s.account.level, 3);  // the heartbeat's numbers were applied
    const auto beats = s.backend.requestsTo("/presence");
    ASSERT_EQ(beats.size(), 2u);
    // The backend records the token masked, so this shows that a token was sent without comparing
    // its value.
    EXPECT_EQ(beats[0].field("token"), kMaskedToken);
    EXPECT_EQ(beats[0].field("clientVersion"), "1.0.2");
    EXPECT_EQ(beats[0].field("hwid"), s.services.deviceId);
}

TEST(OnlineAccountBackend, FailedHeartbeatIsSilentAndExpiredTokenLogsOut) {
    OnlineSession s;
    s.login("ana", "secret");
    // One step of 0.02 takes the timer to 30.01, just past the interval, which saves running the
    // frames before it.
    float timer = 29.99f;
    // A marker text: a dropped heartbeat must leave it as it is.
    s.status = "Menu.";
    s.backend.answer("/presence", failingReply(BackendFailure::Drop));
    ASSERT_TRUE(stepPresenceHeartbeat(s.jobs, s.services, s.account, timer, 0.02f, s.status));
    ASSERT_TRUE(finishOnlineJobs(s.jobs));
    EXPECT_TRUE(s.account.loggedIn);
    EXPECT_EQ(s.status, "Menu.");

    s.backend.answer("/presence", 401, "");  // an expired token, even without a body
    timer = 29.99f;
    ASSERT_TRUE(stepPresenceHeartbeat(s.jobs, s.services, s.account, timer, 0.02f, s.status));
    ASSERT_TRUE(finishOnlineJobs(s.jobs));
    EXPECT_FALSE(s.account.loggedIn);
    EXPECT_TRUE(s.account.token.empty());
    EXPECT_EQ(s.status, kSessionExpiredText);
    // The timer is due again, so the missing login is what prevents this heartbeat.
    timer = 29.99f;
    EXPECT_FALSE(stepPresenceHeartbeat(s.jobs, s.services, s.account, timer, 0.02f, s.status));
}

}  // namespace
}  // namespace kestrove

/*
 * A finished match is turned into a PlayUpload, sent to the scores endpoint as a background job,
 * and its reply is written back into the account and the status text. The first group of tests
 * checks the value-building functions and completion callbacks without a server. The
 * ScoreUploadBackend group runs the whole path against a TestBackend held by UploadSession. There
 * the order matters: build the upload, start it, check the immediate status, call
 * finishOnlineJobs, and then read the final status, the account and the recorded requests.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "online/file_encoding.h"
#include "online/online_fixture.h"
#include "online/score_upload.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;
using Fields = std::vector<std::pair<std::string, std::string>>;

// The upload's chart title is composed from these fields, so this record must give "Band - Song
// [Hard] 12" in the tests below.
SongRecord songEntry() {
    SongRecord entry;
    entry.id = "chart-1";
    entry.title = "Song";
    entry.artist = "Band";
    entry.difficulty = "Hard";
    entry.meter = 12;
    return entry;
}

// Player one scored 500000 at 3/4 accuracy, player two 700000 at 1/2.
Match finishedMatch(int winner) {
    Match match;
    match.players[0].score = 500000;
    match.players[0].points = 3;
    match.players[0].maxPoints = 4;
    match.players[1].score = 700000;
    match.players[1].points = 1;
    match.players[1].maxPoints = 2;
    // Winners are numbered 1 or 2, while the players array counts from 0. The solo tests pass 0,
    // and their failed flag follows the separate argument to soloPlayUpload instead.
    match.roundWinner = winner;
    return match;
}

TEST(ScoreUpload, VersusCapturesTheLocalSideAndKindOfPlay) {
    struct Case {
        std::string label;
        VersusPlayEnd end;
        int winner;
        int32_t score;
        bool failed;
        std::string mode;
    };
    // The end values are filled by position. In the online rows the last number is the slot,
    // counted from 1, so slot 2 picks player two's 700000. In the LAN row the third value is the
    // side, counted from 0, so 1 also means player two. That row has winner 1, hence the local
    // side failed although its score is the higher one.
    const std::vector<Case> cases = {
        {"bot battle lost on time", {MatchMode::BotBattle}, 2, 500000, true, "Bot Battle"},
        {"bot battle won", {MatchMode::BotBattle}, 1, 500000, false, "Bot Battle"},
        {"local two players", {MatchMode::LocalMultiplayer}, 2, 500000, true, "Local Multiplayer"},
        {"online slot 2 won", {MatchMode::LocalMultiplayer, false, 0, true, 2}, 2, 700000, false, "Multiplayer"},
        {"online slot 1 lost", {MatchMode::LocalMultiplayer, false, 0, true, 1}, 2, 500000, true, "Multiplayer"},
        {"lan client side", {MatchMode::LocalMultiplayer, true, 1, false, 1}, 1, 700000, true, "Multiplayer"},
    };
    const SongRecord entry = songEntry();
    for (const Case& c : cases) {
        // The match is rebuilt for each row with the same scores, so a different expected score
        // can come only from the side chosen through c.end.
        const PlayUpload upload = versusPlayUpload("tk", &entry, finishedMatch(c.winner), c.end, std::nullopt);
        EXPECT_EQ(upload.score, c.score) << c.label;
        EXPECT_EQ(upload.failed, c.failed) << c.label;
        EXPECT_EQ(upload.mode, c.mode) << c.label;
        EXPECT_EQ(upload.chartTitle, "Band - Song [Hard] 12") << c.label;
    }
}

TEST(ScoreUpload, ProceduralBattleSendsTheMatchTitleWithMeterOne) {
    // With no song record there is no id, title or meter to copy, so the id and title both fall
    // back to the match title and the meter to 1.
    const PlayUpload upload = versusPlayUpload("tk", nullptr, finishedMatch(1), {}, std::nullopt);
    EXPECT_EQ(upload.chartId, "Procedural battle");
    EXPECT_EQ(upload.chartTitle, "Procedural battle");
    EXPECT_EQ(upload.chartMeter, 1);
}

TEST(ScoreUpload, AutoplayCountsOnlyInABotBattle) {
    EXPECT_TRUE(versusAutoplayCounts(true, {MatchMode::BotBattle}));
    EXPECT_FALSE(versusAutoplayCounts(false, {MatchMode::BotBattle}));
    EXPECT_FALSE(versusAutoplayCounts(true, {MatchMode::LocalMultiplayer}));
    // This row and the next keep autoplay and the bot battle mode, and turn on LAN play and online
    // play in turn. Either one alone is enough to make the result false.
    EXPECT_FALSE(versusAutoplayCounts(true, {MatchMode::BotBattle, true, 0, false, 1}));
    EXPECT_FALSE(versusAutoplayCounts(true, {MatchMode::BotBattle, false, 0, true, 1}));
}

TEST(ScoreUpload, CompletionTexts) {
    struct Case {
        bool versus;
        bool hasReplay;
        bool ok;
        std::string status;
    };
    // The replay flag changes the wording on both success and failure, and the failure texts carry
    // the server's own message after "Online:".
    const std::vector<Case> cases = {
        {false, true, true, "Play/replay saved online."},
        {false, false, true, "Play saved online."},
        {false, true, false, "Score/replay saved. Online: Nope."},
        {false, false, false, "Score saved. Online: Nope."},
        {true, true, true, "Match replay saved online."},
        {true, false, true, "Match play saved online."},
        {true, true, false, "Match replay saved. Online: Nope."},
        {true, false, false, "Match result saved. Online: Nope."},
    };
    for (const Case& c : cases) {
        OnlineAccount account;
        account.loggedIn = true;
        account.token = "tk";
        std::string status;
        // Both replies use HTTP 200, so the failure is recognised by ok=0 in the body. The success
        // body has no ok line and still counts as success.
        const OnlineResult result = parseOnlineReply(c.ok ? "message=Stored.\nlevel=4" : "ok=0\nmessage=Nope.", 200);
        // Both factories return a callback that refers to the account and status given here, so
        // calling it with the result changes these local variables. The token passed in equals the
        // account's current one.
        const auto done = c.versus ? onPlayUploadDone(c.hasReplay, account, "tk", status)
                                   : onScoreUploadDone(c.hasReplay, account, "tk", status);
        done(result);
        EXPECT_EQ(status, c.status);
        // A successful reply moves the level to its own value of 4. A failed one leaves it at the
        // starting 1.
        EXPECT_EQ(account.level, c.ok ? 4 : 1) << c.status;
    }
}

// Shared state for the backend tests. Members are initialised in declaration order, so backend and
// dir must stay above services, whose initialiser reads both. The constructor logs in with tok-1,
// the one token that the served endpoints accept.
struct UploadSession {
    TestBackend backend;
    TempDir dir;
    OnlineServices services = servicesFor(backend, dir.path);
    OnlineJobList jobs;
    OnlineAccount account;
    std::string status = "Saved locally.";
    // Supplies the number in the job name: the first started upload is score-upload-0 and the next
    // score-upload-1.
    int counter = 0;
    UploadSession() {
        backend.serveGameEndpoints();
        account.loggedIn = true;
        account.token = "tok-1";
    }
    // Writes a replay of the requested size, filled with the letter K, so three bytes appear in
    // the upload as the hex text 4b4b4b. The input count and checksum are fixed values and do not
    // depend on the size.
    Replay replayFile(size_t bytes) {
        Replay replay;
        replay.id = "r-7";
        replay.inputCount = 42;
        replay.inputChecksum = "00ff00ff00ff00ff";
        replay.file = dir.path / "r-7.replay";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before the replay is returned.
        std::ofstream(replay.file, std::ios::binary) << std::string(bytes, 'K');
        return replay;
    }
};

TEST(ScoreUploadBackend, SoloFailedRunWithReplaySendsExactFields) {
    UploadSession s;
    const Replay replay = s.replayFile(3);
    const PlayUpload upload = soloPlayUpload(s.account.token, songEntry(), finishedMatch(0), false, replay);
    ASSERT_TRUE(startSoloUpload(s.jobs, s.services, s.account, s.counter, upload, false, s.status));
    // This text is set by the start call itself, before the reply has been handled. The final text
    // replaces it once the job is finished.
    EXPECT_EQ(s.status, "Failed run saved. Uploading profile play...");
    EXPECT_EQ(s.jobs.jobs.front().name, "score-upload-0");
    ASSERT_TRUE(finishOnlineJobs(s.jobs));
    EXPECT_EQ(s.status, "Play/replay saved online.");
    // The level comes from the profile lines that the backend adds to its score reply.
    EXPECT_EQ(s.account.level, 3);
    const auto sent = s.backend.requestsTo("/scores");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    // Comparing the whole list also checks field order and catches missing or extra fields. The
    // token shows as the mask because the request log replaces it, and 3 of 4 points become
    // 0.7500.
    EXPECT_EQ(sent[0].fields, (Fields{{"token", kMaskedToken},
                                      {"chartId", "chart-1"},
                                      {"chartTitle", "Band - Song [Hard] 12"},
                                      {"chartMeter", "12"},
                                      {"score", "500000"},
                                      {"accuracy", "0.7500"},
                                      {"autoplay", "0"},
                                      {"failed", "1"},
                                      {"mode", "Singleplayer"},
                                      {"clientVersion", "1.0.2"},
                                      {"clientHash", s.services.clientHash},
                                      {"hwid", s.services.deviceId},
                                      {"replayHex", "4b4b4b"},
                                      {"replayId", "r-7"},
                                      {"replayInputCount", "42"},
                                      {"replayChecksum", "00ff00ff00ff00ff"}}));
}

TEST(ScoreUploadBackend, OnlineSlotTwoUploadsItsOwnScoreAsMultiplayer) {
    UploadSession s;
    VersusPlayEnd end;
    end.mode = MatchMode::LocalMultiplayer;
    end.onlineMatch = true;
    end.onlineSlot = 2;
    const SongRecord entry = songEntry();
    // Winner 2 matches slot 2, so the upload counts as passed. Without a replay the replay fields
    // must be absent, not empty.
    const PlayUpload upload = versusPlayUpload(s.account.token, &entry, finishedMatch(2), end, std::nullopt);
    // The lobby may be reset right after the round ends: the upload already holds its side.
    ASSERT_TRUE(startVersusUpload(s.jobs, s.services, s.account, s.counter, upload, false, s.status));
    // Unlike a solo start, a versus start leaves the status alone until the reply has been
    // handled.
    EXPECT_EQ(s.status, "Saved locally.");
    ASSERT_TRUE(finishOnlineJobs(s.jobs));
    EXPECT_EQ(s.status, "Match play saved online.");
    const auto sent = s.backend.requestsTo("/scores");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("score"), "700000");
    EXPECT_EQ(sent[0].field("accuracy"), "0.5000");
    EXPECT_EQ(sent[0].field("failed"), "0");
    EXPECT_EQ(sent[0].field("mode"), "Multiplayer");
    EXPECT_FALSE(sent[0].has("replayHex"));
}

TEST(ScoreUploadBackend, OversizedReplayIsLeftOutAndTheScoreStillGoes) {
    UploadSession s;
    // Six MiB is 6291456 bytes, which would double to 12582912 characters as hex.
    const Replay replay = s.replayFile(6 * 1024 * 1024);
    const PlayUpload upload = soloPlayUpload(s.account.token, songEntry(), finishedMatch(0), true, replay);
    ASSERT_TRUE(startSoloUpload(s.jobs, s.services, s.account, s.counter, upload, true, s.status));
    EXPECT_EQ(s.status, "Score/replay saved. Uploading score...");
    ASSERT_TRUE(finishOnlineJobs(s.jobs));
    const auto sent = s.backend.requestsTo("/scores");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("failed"), "0");
    // The four replay fields are dropped together, so the server never gets an id or checksum
    // without the data it describes.
    for (const char* key : {"replayHex", "replayId", "replayInputCount", "replayChecksum"}) {
        EXPECT_FALSE(sent[0].has(key)) << key;
    }
}

TEST(ScoreUploadBackend, NothingStartsWithoutLoginScoreOrAccuracy) {
    UploadSession s;
    const SongRecord entry = songEntry();
    PlayUpload zeroScore = soloPlayUpload(s.account.token, entry, Match{}, true, std::nullopt);
    PlayUpload zeroAccuracy = soloPlayUpload(s.account.token, entry, finishedMatch(0), true, std::nullopt);
    // The score stays at 500000, so the accuracy alone has to stop this upload.
    zeroAccuracy.accuracy = 0;
    PlayUpload noChart = versusPlayUpload(s.account.token, &entry, finishedMatch(1), {}, std::nullopt);
    noChart.chartId.clear();
    EXPECT_FALSE(startSoloUpload(s.jobs, s.services, s.account, s.counter, zeroScore, true, s.status));
    EXPECT_FALSE(startSoloUpload(s.jobs, s.services, s.account, s.counter, zeroAccuracy, true, s.status));
    EXPECT_FALSE(startVersusUpload(s.jobs, s.services, s.account, s.counter, noChart, false, s.status));
    const PlayUpload good = versusPlayUpload(s.account.token, &entry, finishedMatch(1), {}, std::nullopt);
    // This upload has a score, an accuracy and a chart. It is refused because of the flag before
    // the status, which is false in the versus test that does start.
    EXPECT_FALSE(startVersusUpload(s.jobs, s.services, s.account, s.counter, good, true, s.status));
    s.account.loggedIn = false;
    EXPECT_FALSE(startSoloUpload(s.jobs, s.services, s.account, s.counter,
                                 soloPlayUpload("", entry, finishedMatch(0), true, std::nullopt), true, s.status));
    // A refused start must have no side effects: the old status stays, no job is queued and no job
    // number is used up.
    EXPECT_EQ(s.status, "Saved locally.");
    EXPECT_TRUE(s.jobs.jobs.empty());
    EXPECT_EQ(s.counter, 0);
}

TEST(ScoreUploadBackend, FailureKeepsTheLocalSaveAndARefusedTokenLogsOut) {
    UploadSession s;
    // Replaces the normal score handler until serveGameEndpoints registers it again further down.
    s.backend.answer("/scores", failingReply(BackendFailure::Status, 503));
    const PlayUpload upload = soloPlayUpload(s.account.token, songEntry(), finishedMatch(0), true, std::nullopt);
    ASSERT_TRUE(startSoloUpload(s.jobs, s.services, s.account, s.counter, upload, true, s.status));
    ASSERT_TRUE(finishOnlineJobs(s.jobs));
    EXPECT_EQ(s.status, "Score saved. Online: Server error.");
    // A server error must not end the session; only the refused token below does that.
    EXPECT_TRUE(s.account.loggedIn);

    s.backend.serveGameEndpoints();
    PlayUpload stale = upload;
    // The upload and the account get the same token, and the backend answers 401 to anything but
    // tok-1.
    stale.token = "expired";
    s.account.token = "expired";
    ASSERT_TRUE(startSoloUpload(s.jobs, s.services, s.account, s.counter, stale, true, s.status));
    EXPECT_EQ(s.jobs.jobs.front().name, "score-upload-1");
    ASSERT_TRUE(finishOnlineJobs(s.jobs));
    EXPECT_FALSE(s.account.loggedIn);
    EXPECT_EQ(s.status, kSessionExpiredText);
}

}  // namespace
}  // namespace kestrove

/*
 * Checks the exact HTTP request that each client call sends, down to the order and
 * percent-encoding of its fields. The tests build tables of cases, and one shared function plays
 * each table against a local backend that records what it receives, then compares the newest
 * record with the expected one. Score cases fill in a body template and add replay fields, while
 * files of chosen sizes in a temporary folder probe the size limits. Calls run one after another,
 * because every check relies on the latest record belonging to the call just made.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/text.h"
#include "online/online_client.h"
#include "online/test_backend.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;

using Call = std::function<OnlineResult(const OnlineClient&, const std::string&, uint16_t)>;

// One call and the request it must produce. The call gets the client, host and port from the
// runner, so a case binds only its own arguments. The target includes the query string, and the
// body is empty for GET.
struct EndpointCase {
    std::string label;
    Call call;
    std::string method;
    std::string target;
    std::string body;
};

// Builds the expected hex text of a file filled with one byte: two digits for each byte, so
// 5242880 bytes become 10485760 characters. Reserving first avoids repeated regrowth at that size.
std::string repeatText(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// The stream is a temporary, so it is flushed and closed when the statement ends and the file has
// its full size on return. A count of 0 still creates the file, which the empty-file cases need.
// The default fill 'r' is byte 0x72, seen as "72" in the expected hex.
void writeBytes(const fs::path& path, size_t count, char fill = 'r') {
    std::ofstream(path, std::ios::binary) << std::string(count, fill);
}

// Runs each case against one backend that answers every path with ok=1.
void expectExactRequests(const std::vector<EndpointCase>& cases) {
    TestBackend backend;
    for (const EndpointCase& c : cases) {
        // Answers are registered by path without the query: "/chat?token=x&since=42" gives
        // "/chat". With no '?' in the target, find returns npos and substr keeps the whole string.
        const std::string path = c.target.substr(0, c.target.find('?'));
        backend.answer(path, 200, "ok=1\nmessage=served " + path + "\n");
    }
    OnlineClient client;
    for (const EndpointCase& c : cases) {
        // The count taken before the call proves that it sends exactly one request, so a silent
        // retry or a refused call would both show up.
        const size_t before = backend.received().size();
        const OnlineResult result = c.call(client, backend.host, backend.port);
        EXPECT_TRUE(result.ok) << c.label << ": " << result.message;
        // This must be an ASSERT: without a new record, lastRequest would describe an earlier
        // case. It leaves only this helper, so the remaining cases are skipped while the calling
        // test carries on.
        ASSERT_EQ(backend.received().size(), before + 1) << c.label;
        const RecordedRequest request = backend.lastRequest();
        EXPECT_EQ(request.method, c.method) << c.label;
        EXPECT_EQ(request.target, c.target) << c.label;
        EXPECT_EQ(request.body, c.body) << c.label;
        EXPECT_EQ(request.userAgent, "Kestrove Early Alpha") << c.label;
        if (c.method == "POST") {
            EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded") << c.label;
        }
    }
}

TEST(OnlineEndpoints, GetRequestsCarryTheirParametersInTheQuery) {
    // The token holds '+' and '/', which must arrive as %2B and %2F. A '+' left as it is could be
    // read as a space in a query.
    const std::string token = "t+k/n";
    // The two negative "since" values differ on purpose: chat raises -5 to 0, while match state
    // passes -1 through unchanged. The 'é' in the chart id is two bytes in UTF-8, so it is escaped
    // as %C3%A9.
    expectExactRequests({
        {"latest", [](auto& c, auto& h, auto p) { return c.getLatestVersion(h, p); }, "GET", "/latest.txt", ""},
        {"deployment", [](auto& c, auto& h, auto p) { return c.getDeployment(h, p); }, "GET", "/deployment", ""},
        {"health", [](auto& c, auto& h, auto p) { return c.getHealth(h, p); }, "GET", "/health", ""},
        {"online", [](auto& c, auto& h, auto p) { return c.getOnlinePlayers(h, p); }, "GET", "/online", ""},
        {"rankings", [](auto& c, auto& h, auto p) { return c.getRankings(h, p); }, "GET", "/rankings", ""},
        {"friends", [&](auto& c, auto& h, auto p) { return c.getFriends(h, p, token); }, "GET",
         "/friends?token=t%2Bk%2Fn", ""},
        {"achievements", [&](auto& c, auto& h, auto p) { return c.getAchievements(h, p, token); }, "GET",
         "/achievements?token=t%2Bk%2Fn", ""},
        {"chat", [&](auto& c, auto& h, auto p) { return c.getChat(h, p, token, 42); }, "GET",
         "/chat?token=t%2Bk%2Fn&since=42", ""},
        {"chat negative since", [&](auto& c, auto& h, auto p) { return c.getChat(h, p, token, -5); }, "GET",
         "/chat?token=t%2Bk%2Fn&since=0", ""},
        {"leaderboard", [](auto& c, auto& h, auto p) { return c.getLeaderboard(h, p, "ab 12/é"); }, "GET",
         "/leaderboard?chartId=ab%2012%2F%C3%A9", ""},
        {"match state", [&](auto& c, auto& h, auto p) { return c.getMatchState(h, p, token, "m&1", -1); }, "GET",
         "/matches/state?token=t%2Bk%2Fn&matchId=m%261&since=-1", ""},
    });
}

// Bodies are compared as whole strings, so swapping two fields fails even when their values are
// right. Empty values keep their name, as in "clientHash=", and a newline in the chart payload
// becomes %0A.
TEST(OnlineEndpoints, PostRequestsCarryTheirFieldsInOrder) {
    const std::string token = "t+k/n";
    expectExactRequests({
        {"login",
         [](auto& c, auto& h, auto p) { return c.postLogin(h, p, "Ann Lee", "p@ss&=", "1.0.2", "abc", "hw"); },
         "POST", "/login", "username=Ann%20Lee&password=p%40ss%26%3D&clientVersion=1.0.2&clientHash=abc&hwid=hw"},
        {"presence", [&](auto& c, auto& h, auto p) { return c.postPresence(h, p, token, "1.0.2", "", "hw"); },
         "POST", "/presence", "token=t%2Bk%2Fn&clientVersion=1.0.2&clientHash=&hwid=hw"},
        {"queue", [&](auto& c, auto& h, auto p) { return c.postMatchQueue(h, p, token, "", "", ""); }, "POST",
         "/matches/queue", "token=t%2Bk%2Fn&chartId=&chartTitle=&chartPayload="},
        {"queue with chart",
         [&](auto& c, auto& h, auto p) { return c.postMatchQueue(h, p, token, "c1", "Song|Hard", "KESTROVE\n"); },
         "POST", "/matches/queue", "token=t%2Bk%2Fn&chartId=c1&chartTitle=Song%7CHard&chartPayload=KESTROVE%0A"},
        {"ready", [&](auto& c, auto& h, auto p) { return c.postMatchReady(h, p, token, "m1", true); }, "POST",
         "/matches/ready", "token=t%2Bk%2Fn&matchId=m1&ready=1"},
        {"unready", [&](auto& c, auto& h, auto p) { return c.postMatchReady(h, p, token, "m1", false); }, "POST",
         "/matches/ready", "token=t%2Bk%2Fn&matchId=m1&ready=0"},
        {"start", [&](auto& c, auto& h, auto p) { return c.postMatchStart(h, p, token, "m1"); }, "POST",
         "/matches/start", "token=t%2Bk%2Fn&matchId=m1"},
        {"input",
         [&](auto& c, auto& h, auto p) {
             // Enum values travel as numbers, here 3 for Right and 2 for Defense. The time is
             // rounded to four decimals, so 12.34567 becomes 12.3457.
             return c.postMatchInput(h, p, token, "m1", Direction::Right, NoteKind::Defense, 12.34567);
         },
         "POST", "/matches/input", "token=t%2Bk%2Fn&matchId=m1&direction=3&kind=2&songTime=12.3457"},
        {"input tiny time",
         [&](auto& c, auto& h, auto p) {
             // A time this small must still be written in fixed notation: 0.00004 rounds to 0.0000
             // and never appears as an exponent.
             return c.postMatchInput(h, p, token, "m1", Direction::Left, NoteKind::Dance, 0.00004);
         },
         "POST", "/matches/input", "token=t%2Bk%2Fn&matchId=m1&direction=0&kind=0&songTime=0.0000"},
        {"burst", [&](auto& c, auto& h, auto p) { return c.postMatchBurst(h, p, token, "m1"); }, "POST",
         "/matches/burst", "token=t%2Bk%2Fn&matchId=m1"},
        {"skip", [&](auto& c, auto& h, auto p) { return c.postMatchSkip(h, p, token, "m1", "accept", -1.5); },
         "POST", "/matches/skip", "token=t%2Bk%2Fn&matchId=m1&action=accept&songTime=-1.5000"},
        {"finish won", [&](auto& c, auto& h, auto p) { return c.postMatchFinish(h, p, token, "m1", true); },
         "POST", "/matches/finish", "token=t%2Bk%2Fn&matchId=m1&result=win"},
        {"finish lost", [&](auto& c, auto& h, auto p) { return c.postMatchFinish(h, p, token, "m1", false); },
         "POST", "/matches/finish", "token=t%2Bk%2Fn&matchId=m1&result=loss"},
        {"leave", [&](auto& c, auto& h, auto p) { return c.postMatchLeave(h, p, token, "m1"); }, "POST",
         "/matches/leave", "token=t%2Bk%2Fn&matchId=m1"},
        {"chat send", [&](auto& c, auto& h, auto p) { return c.postChatMessage(h, p, token, "gg wp!"); }, "POST",
         "/chat/send", "token=t%2Bk%2Fn&text=gg%20wp%21"},
    });
}

// The part of the score body that is the same with or without a replay. AUTO is a marker for
// scoreFields to replace, and the accuracy is the 97.12346 from scoreCall rounded to four
// decimals.
const std::string kScoreFields =
    "token=tk&chartId=c1&chartTitle=Song&chartMeter=12&score=987654&accuracy=97.1235&autoplay=AUTO&failed=0"
    "&mode=Solo&clientVersion=1.0.2&clientHash=fp&hwid=hw";

std::string scoreFields(bool autoplay) {
    std::string fields = kScoreFields;
    // The search is case-sensitive, so it skips the field name "autoplay" and finds the marker; 4
    // is the marker's length.
    fields.replace(fields.find("AUTO"), 4, autoplay ? "1" : "0");
    return fields;
}

Call scoreCall(bool autoplay, fs::path replay, int64_t inputCount) {
    // Captures by value, because the returned call runs after this function's parameters are gone.
    // The fixed arguments must match the values in kScoreFields.
    return [=](const OnlineClient& c, const std::string& h, uint16_t p) {
        return c.postScore(h, p, "tk", "c1", "Song", 12, 987654, 97.12346, autoplay, false, "Solo", "1.0.2", "fp",
                           "hw", replay, "r1", inputCount, "sum");
    };
}

// Replay fields are added only for a run without autoplay whose file exists, is not empty and
// holds at most 5242880 bytes. In the other cases the score is still sent, just without them, so a
// bad replay does not cost the player the score.
TEST(OnlineEndpoints, ScoreCarriesTheReplayOnlyWhenItMayAndFits) {
    TempDir dir;
    const fs::path small = dir.path / "small.kvr";
    // The length 3 is needed because the data starts with a zero byte, where a plain C string
    // would end. The bytes must come out as lowercase "00abff", with the leading zeros kept.
    std::ofstream(small, std::ios::binary) << std::string("\x00\xAB\xFF", 3);
    const fs::path atLimit = dir.path / "limit.kvr";
    // 5 * 1024 * 1024 = 5242880 bytes is the largest replay that is sent; the next file is one
    // byte longer and must be left out.
    writeBytes(atLimit, 5242880);
    const fs::path aboveLimit = dir.path / "above.kvr";
    writeBytes(aboveLimit, 5242881);
    const fs::path empty = dir.path / "empty.kvr";
    writeBytes(empty, 0);
    const std::string replayTail = "&replayId=r1&replayInputCount=7&replayChecksum=sum";
    // The replay input count has a floor of zero, so -3 is sent as 0 while the replay itself still
    // goes along.
    expectExactRequests({
        {"small replay", scoreCall(false, small, 7), "POST", "/scores",
         scoreFields(false) + "&replayHex=00abff" + replayTail},
        {"negative count", scoreCall(false, small, -3), "POST", "/scores",
         scoreFields(false) + "&replayHex=00abff&replayId=r1&replayInputCount=0&replayChecksum=sum"},
        {"autoplay never sends a replay", scoreCall(true, small, 7), "POST", "/scores", scoreFields(true)},
        {"no replay path", scoreCall(false, {}, 7), "POST", "/scores", scoreFields(false)},
        {"missing replay", scoreCall(false, dir.path / "none.kvr", 7), "POST", "/scores", scoreFields(false)},
        {"empty replay", scoreCall(false, empty, 7), "POST", "/scores", scoreFields(false)},
        {"replay above 5 MiB", scoreCall(false, aboveLimit, 7), "POST", "/scores", scoreFields(false)},
        {"replay of exactly 5 MiB", scoreCall(false, atLimit, 7), "POST", "/scores",
         scoreFields(false) + "&replayHex=" + repeatText("72", 5242880) + replayTail},
    });
}

TEST(OnlineEndpoints, AvatarUploadSendsNameAndHexOrRefusesWithoutRequest) {
    TempDir dir;
    const fs::path atLimit = dir.path / "my face.png";
    // 2 * 1024 * 1024 = 2097152 bytes is the largest avatar accepted. The fill 'A' is byte 0x41,
    // which gives the repeated "41". The name sent is the file name alone, without its folder,
    // with its space written as %20.
    writeBytes(atLimit, 2097152, 'A');
    expectExactRequests({
        {"avatar of exactly 2 MiB",
         [&](auto& c, auto& h, auto p) { return c.postAvatar(h, p, "tk", atLimit); }, "POST", "/account/avatar",
         "token=tk&fileName=my%20face.png&avatarHex=" + repeatText("41", 2097152)},
    });

    const fs::path aboveLimit = dir.path / "big.png";
    writeBytes(aboveLimit, 2097153);
    const fs::path empty = dir.path / "empty.png";
    writeBytes(empty, 0);
    // A fresh backend starts with no records, so the empty check at the end covers just the
    // refused images.
    TestBackend backend;
    OnlineClient client;
    // Four refusals share one message: one byte over the limit, no bytes, no such file, and a
    // folder instead of a file. Unlike a score with a bad replay, nothing is sent at all.
    for (const fs::path& image : {aboveLimit, empty, dir.path / "missing.png", dir.path}) {
        const OnlineResult result = client.postAvatar(backend.host, backend.port, "tk", image);
        EXPECT_FALSE(result.ok) << image;
        EXPECT_EQ(result.message, "Avatar file was missing or larger than 2 MB.") << image;
    }
    EXPECT_TRUE(backend.received().empty());
}

}  // namespace
}  // namespace kestrove

/*
 * Checks how a reply body becomes an OnlineResult, and how request text is encoded before it is
 * sent. A reply is read line by line as key=value: known keys fill fields, the raw lines are kept
 * for lists, and an ok line outranks the HTTP status. The encoding tests cover single values,
 * query parameters, form bodies and the final URL. All of these are plain functions of their
 * arguments, so no server is needed and the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/online_reply.h"
#include "online/online_request.h"

namespace kestrove {
namespace {

// An ok line decides when there is one: the last counts, and only the exact value 1 means success,
// so "true" and "01" fail. Without one, a 2xx status is success, which is why 204 passes and 302
// fails. A missing or empty message falls back to a fixed text.
TEST(OnlineReply, StatusAndOkLinesDecideSuccess) {
    struct Case {
        int32_t status;
        std::string body;
        bool ok;
        std::string message;
    };
    const std::vector<Case> cases = {
        {200, "ok=1\nmessage=Welcome\n", true, "Welcome"},
        {403, "message=Invalid token\n", false, "Invalid token"},
        {500, "ok=1\n", true, "Online request succeeded."},
        {200, "ok=true\n", false, "Online request failed."},
        {200, "ok=01\n", false, "Online request failed."},
        {200, "ok=\n", false, "Online request failed."},
        {200, "ok=1\nok=0\n", false, "Online request failed."},
        {404, "ok=0\nok=1\n", true, "Online request succeeded."},
        {204, "plain text\nk=v\n", true, "Online request succeeded."},
        {302, "Moved\nk=v\n", false, "Online request failed."},
        {200, "message=a=b\n", true, "a=b"},
        {200, "message=first\nmessage=second\n", true, "second"},
        {200, "Message=capital\n", true, "Online request succeeded."},
        {200, "message=\n", true, "Online request succeeded."},
    };
    for (const Case& c : cases) {
        const OnlineResult result = parseOnlineReply(c.body, c.status);
        EXPECT_EQ(result.ok, c.ok) << c.status << " " << c.body;
        EXPECT_EQ(result.message, c.message) << c.status << " " << c.body;
    }
}

TEST(OnlineReply, BodiesWithoutAKeyValueLineFailWhateverTheStatus) {
    // Most of these contain an equals sign, so that alone does not make a line readable: the part
    // before it must also look like a key. "=value" has an empty one. The explicit length keeps
    // the zero bytes in the second string.
    const std::vector<std::string> unreadable = {
        "{\"ok\":1,\"message\":\"x=y\"}",
        std::string("\0\0\xff=1\n\xff", 6),
        "<!doctype html>\n<meta http-equiv=refresh>\n",
        "=value\n",
        "plain text\n",
    };
    for (const std::string& body : unreadable) {
        for (const int32_t status : {200, 204, 500}) {
            const OnlineResult result = parseOnlineReply(body, status);
            EXPECT_FALSE(result.ok) << status << " " << body;
            EXPECT_EQ(result.message, kReplyNotUnderstoodText) << body;
            // The status is kept even when the body could not be read.
            EXPECT_EQ(result.status, status);
            EXPECT_TRUE(result.token.empty());
        }
    }
    // List replies carry only rows, and still count as read.
    EXPECT_TRUE(parseOnlineReply("user=ana|1|2\n", 200).ok);
    EXPECT_TRUE(parseOnlineReply("version=1.0.3\n", 200).ok);
}

TEST(OnlineReply, DisplayTextsAreClippedAndOverlongAddressesLeftOut) {
    const std::string huge(1 << 20, 'm');
    // The slash makes this address one byte longer than the limit. Texts for display are cut and
    // end in "..." within their limit, but a cut address would point elsewhere, so it is dropped
    // whole.
    const OnlineResult result = parseOnlineReply("ok=1\nmessage=" + huge + "\nusername=" + huge + "\ntoken=" + huge +
                                                     "\navatarUrl=/" + std::string(kAvatarAddressMaxBytes, 'a'),
                                                 200);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.message.size(), kOnlineTextMaxBytes);
    EXPECT_EQ(result.message.substr(result.message.size() - 3), "...");
    EXPECT_EQ(result.username.size(), kOnlineTextMaxBytes);
    EXPECT_EQ(result.token, huge) << "the token travels back as it came";
    EXPECT_TRUE(result.avatarUrl.empty());
    // Exactly at the limit, slash included, the address is kept.
    const std::string longest = "/" + std::string(kAvatarAddressMaxBytes - 1, 'a');
    EXPECT_EQ(parseOnlineReply("avatarUrl=" + longest, 200).avatarUrl, longest);
}

TEST(OnlineReply, LinesKeepEveryNonEmptyLineWithoutLineEnds) {
    // Both kinds of line end are removed and empty lines dropped. A line holding one space is not
    // empty, and the last line counts without a line end.
    const OnlineResult result = parseOnlineReply("ok=1\r\n\r\n\nno equals here\r\nuser=a|b\n\n \nlast", 200);
    EXPECT_EQ(result.lines, (std::vector<std::string>{"ok=1", "no equals here", "user=a|b", " ", "last"}));
    EXPECT_TRUE(result.ok);
}

TEST(OnlineReply, ProfileNumbersParseOrKeepTheValueBefore) {
    struct Case {
        std::string body;
        int32_t level;
        int32_t rating;
    };
    // Leading digits are enough, so "7x" gives 7. A plus sign, a leading space or a number too big
    // for 32 bits is refused and leaves the value as it was: the default, or 4 when "junk" follows
    // "level=4".
    const std::vector<Case> cases = {
        {"level=abc\n", 1, 0},
        {"level=7x\n", 7, 0},
        {"rating=-250\n", 1, -250},
        {"rating=+5\n", 1, 0},
        {"rating=99999999999\n", 1, 0},
        {"rating= 5\n", 1, 0},
        {"level=4\nlevel=junk\n", 4, 0},
        {"level=4\nlevel=9\n", 9, 0},
    };
    for (const Case& c : cases) {
        const OnlineResult result = parseOnlineReply(c.body, 200);
        EXPECT_EQ(result.level, c.level) << c.body;
        EXPECT_EQ(result.rating, c.rating) << c.body;
        // No case sends this key, so it has to stay at its default.
        EXPECT_EQ(result.nextLevelXp, 120) << c.body;
    }
}

TEST(OnlineReply, AccountFieldsTakeTheirLastLine) {
    // A repeated key overwrites the earlier value, so Bea replaces Ann.
    const OnlineResult result = parseOnlineReply(
        "token=\nusername=Ann\nusername=Bea\navatarUrl=https://h/a.png\nelo=1200\nxp=5\nweightedPlayXp=6\n"
        "levelProgress=7\nnextLevelXp=300\nachievementCount=8\nachievementPoints=90\n",
        200);
    EXPECT_EQ(result.token, "");
    EXPECT_EQ(result.username, "Bea");
    EXPECT_EQ(result.avatarUrl, "https://h/a.png");
    EXPECT_EQ(result.elo, 1200);
    EXPECT_EQ(result.xp, 5);
    EXPECT_EQ(result.weightedPlayXp, 6);
    EXPECT_EQ(result.levelProgress, 7);
    EXPECT_EQ(result.nextLevelXp, 300);
    EXPECT_EQ(result.achievementCount, 8);
    EXPECT_EQ(result.achievementPoints, 90);
}

TEST(OnlineReply, FindReplyValueReadsTheFirstLineOfExactlyThatKey) {
    // The lookup takes the first matching line while the parsed fields take the last, so the two
    // differ for "message". Keys must match in full: neither "versionx" nor "vers" stands for
    // "version".
    const OnlineResult result =
        parseOnlineReply("versionx=9\nversion=1.0.3\nversion=2\nmessage=one\nmessage=two\npath=\n", 200);
    EXPECT_EQ(findReplyValue(result, "version"), "1.0.3");
    EXPECT_EQ(findReplyValue(result, "message"), "one");
    EXPECT_EQ(result.message, "two");
    EXPECT_EQ(findReplyValue(result, "path"), "");
    // A missing key and an empty value look the same to the caller.
    EXPECT_EQ(findReplyValue(result, "missing"), "");
    EXPECT_EQ(findReplyValue(result, "vers"), "");
}

TEST(OnlineEncoding, PercentEncodingKeepsOnlyUnreservedBytes) {
    struct Case {
        std::string text;
        std::string encoded;
    };
    // The encoding works on bytes, not characters: the two bytes of a UTF-8 letter give two
    // escapes, with capital hex digits. A space becomes %20 and never a plus.
    const std::vector<Case> cases = {
        {"a b&c=d", "a%20b%26c%3Dd"},
        {"\xC3\xA9", "%C3%A9"},
        {"~a.b_c-d", "~a.b_c-d"},
        {"+/?#%", "%2B%2F%3F%23%25"},
        {"\n\x01\x7F\xFF", "%0A%01%7F%FF"},
        {std::string("a\0b", 3), "a%00b"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(percentEncode(c.text), c.encoded) << c.text;
}

TEST(OnlineEncoding, QueryParamEncodesOnlyTheValue) {
    // The name goes in as it is, so callers must pass one that needs no encoding.
    EXPECT_EQ(queryParam("chartId", "a/b c"), "chartId=a%2Fb%20c");
    EXPECT_EQ(queryParam("since", ""), "since=");
}

TEST(OnlineEncoding, FormBodyJoinsEncodedPairsInOrder) {
    EXPECT_EQ(encodeFormBody({}), "");
    // Unlike queryParam, the form body encodes names too, so "k y" becomes "k%20y".
    EXPECT_EQ(encodeFormBody({{"token", "a+b/c"}, {"empty", ""}, {"k y", "v=1&2"}}),
              "token=a%2Bb%2Fc&empty=&k%20y=v%3D1%262");
}

TEST(OnlineEncoding, UrlCarriesThePortOnlyWhenItIsNotTheDefault) {
    // Port 0 stands for "not given" and is left out like 443, the HTTPS default.
    EXPECT_EQ(buildOnlineUrl("h", 443, "/online"), "https://h/online");
    EXPECT_EQ(buildOnlineUrl("h", 0, "/online"), "https://h/online");
    EXPECT_EQ(buildOnlineUrl("h", 8443, "/online?x=1"), "https://h:8443/online?x=1");
}

}  // namespace
}  // namespace kestrove

/*
 * Sends real HTTPS requests through onlineRequest to a loopback server and checks both ends: what
 * the server received, and what result the caller gets. Each test starts its own TestBackend,
 * registers canned replies by path before asking, and shortens the limits so that failures come
 * quickly. Transport failures, empty bodies and oversized replies end in a fixed message without
 * parsed lines, while other replies go through the usual parsing whatever their status. The last
 * test takes the server address from the environment instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/number_text.h"
#include "core/text.h"
#include "online/online_client.h"
#include "platform/http/service_address.h"
#include "online/online_request.h"
#include "online/test_backend.h"

namespace kestrove {
namespace {

// Short enough that a hanging request fails its test soon. Limits not set here keep their
// defaults, and tests that need a tighter one change their own copy.
OnlineLimits quickLimits() {
    OnlineLimits limits;
    limits.connectTimeoutMs = 3000;
    limits.requestTimeoutMs = 2000;
    return limits;
}

TEST(OnlineRequest, GetSendsPathAndQueryWithoutBody) {
    TestBackend backend;
    backend.answer("/friends", 200, "ok=1\nmessage=Hi\nfriend=a|b\n");
    // The query is already encoded and must not be encoded again: %2B arrives as %2B. The form
    // field is passed only to show that a GET drops it.
    const OnlineResult result = onlineRequest(backend.host, backend.port, "GET", "/friends?token=a%2Bb",
                                              {{"ignored", "x"}}, quickLimits());
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.message, "Hi");
    EXPECT_EQ(result.lines, (std::vector<std::string>{"ok=1", "message=Hi", "friend=a|b"}));
    const RecordedRequest request = backend.lastRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/friends?token=a%2Bb");
    EXPECT_EQ(request.body, "");
    EXPECT_EQ(request.userAgent, "Kestrove Early Alpha");
    EXPECT_EQ(request.contentType, "");
}

TEST(OnlineRequest, PostSendsTheFieldsAsAFormBody) {
    TestBackend backend;
    backend.answer("/login", 403, "message=Invalid token\n");
    const OnlineResult result = onlineRequest(backend.host, backend.port, "POST", "/login",
                                              {{"username", "Zoë"}, {"password", "p&ss=+"}}, quickLimits());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Invalid token");
    const RecordedRequest request = backend.lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/login");
    // The & and = inside the password are escaped, otherwise the server would read them as the
    // start of another field.
    EXPECT_EQ(request.body, "username=Zo%C3%AB&password=p%26ss%3D%2B");
    EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(request.userAgent, "Kestrove Early Alpha");
}

TEST(OnlineRequest, OtherMethodsAreSentAsTheyAreWithoutBody) {
    TestBackend backend;
    backend.answer("/thing", 500, "ok=1\n");
    const OnlineResult result =
        onlineRequest(backend.host, backend.port, "DELETE", "/thing", {{"a", "b"}}, quickLimits());
    // The ok line outranks the 500, and since the body has no message the default text is used.
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.message, "Online request succeeded.");
    EXPECT_EQ(backend.lastRequest().method, "DELETE");
    EXPECT_EQ(backend.lastRequest().body, "");
}

TEST(OnlineRequest, EmptyReplyIsNoAnswerWhateverTheStatus) {
    TestBackend backend;
    // Without a body there is nothing to parse, so even a 200 counts as no answer.
    backend.answer("/empty-ok", 200, "");
    backend.answer("/empty-missing", 404, "");
    for (const char* path : {"/empty-ok", "/empty-missing"}) {
        const OnlineResult result = onlineRequest(backend.host, backend.port, "GET", path, {}, quickLimits());
        EXPECT_FALSE(result.ok) << path;
        EXPECT_EQ(result.message, "Online server did not respond.") << path;
        EXPECT_TRUE(result.lines.empty()) << path;
    }
}

TEST(OnlineRequest, RedirectIsParsedLikeAnyReplyAndNotFollowed) {
    TestBackend backend;
    CannedReply redirect = replyWith(302, "message=Moved\n");
    redirect.location = "/elsewhere";
    backend.answer("/health", redirect);
    backend.answer("/elsewhere", 200, "ok=1\n");
    const OnlineResult result = onlineRequest(backend.host, backend.port, "GET", "/health", {}, quickLimits());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Moved");
    // One request in total: the location was not followed, although /elsewhere would have answered
    // with success. The 302 has no ok line, so it fails with its own message.
    EXPECT_EQ(backend.received().size(), 1u);
}

TEST(OnlineRequest, UntrustedCertificateIsRefused) {
    // The false gives this server a certificate the client does not accept.
    TestBackend stranger(false);
    stranger.answer("/health", 200, "ok=1\n");
    const OnlineResult result = onlineRequest(stranger.host, stranger.port, "GET", "/health", {}, quickLimits());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Online HTTPS failed: SSL peer certificate or SSH remote key was not OK");
    // The connection fails in the handshake, before any path or field has been sent.
    EXPECT_TRUE(stranger.received().empty());
}

TEST(OnlineRequest, ClosedPortFailsWithLibcurlText) {
    // No TestBackend is created in this test, so the certificates are set up by a direct call.
    testCertificates();
    const OnlineResult result =
        onlineRequest("127.0.0.1", closedLoopbackPort(), "GET", "/health", {}, quickLimits());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Online HTTPS failed: Couldn't connect to server");
    // A failed transfer leaves the profile fields at their defaults, and the default level is 1.
    EXPECT_EQ(result.level, 1);
    EXPECT_TRUE(result.lines.empty());
}

TEST(OnlineRequest, SlowOrCutRepliesFail) {
    TestBackend backend;
    CannedReply slow = replyWith(200, "ok=1\n");
    // Ten times the 300 ms limit set below, so the timeout is certain to come first.
    slow.delayMs = 3000;
    backend.answer("/slow", slow);
    CannedReply cut = replyWith(200, std::string(4000, 'a'));
    // The reply breaks off after 1000 of its 4000 bytes. The part that arrived must not be parsed
    // as if it were the whole.
    cut.cutAfter = 1000;
    backend.answer("/cut", cut);
    OnlineLimits limits = quickLimits();
    limits.requestTimeoutMs = 300;
    const OnlineResult slowResult = onlineRequest(backend.host, backend.port, "GET", "/slow", {}, limits);
    EXPECT_EQ(slowResult.message, "Online HTTPS failed: Timeout was reached");
    const OnlineResult cutResult = onlineRequest(backend.host, backend.port, "GET", "/cut", {}, limits);
    EXPECT_EQ(cutResult.message, "Online HTTPS failed: Transferred a partial file");
    EXPECT_FALSE(cutResult.ok);
}

TEST(OnlineRequest, BodiesAboveOneMebibyteGetTheLongTimeLimit) {
    TestBackend backend;
    CannedReply slow = replyWith(200, "ok=1\n");
    // The delay of 800 ms lies between the two limits of 300 and 5000 ms, so the outcome shows
    // which of them was applied.
    slow.delayMs = 800;
    backend.answer("/scores", slow);
    OnlineLimits limits = quickLimits();
    limits.requestTimeoutMs = 300;
    limits.largeRequestTimeoutMs = 5000;
    // "k=" and the value make the encoded body exactly this long.
    const auto bodyOfLength = [](size_t length) { return FormFields{{"k", std::string(length - 2, 'a')}}; };
    // Exactly 1 MiB still gets the short limit and times out; one byte more gets the long one and
    // succeeds.
    const OnlineResult atLimit =
        onlineRequest(backend.host, backend.port, "POST", "/scores", bodyOfLength(1048576), limits);
    EXPECT_EQ(atLimit.message, "Online HTTPS failed: Timeout was reached");
    const OnlineResult aboveLimit =
        onlineRequest(backend.host, backend.port, "POST", "/scores", bodyOfLength(1048577), limits);
    EXPECT_TRUE(aboveLimit.ok) << aboveLimit.message;
}

TEST(OnlineRequest, ReplyAboveTheCapFailsCleanly) {
    TestBackend backend;
    backend.answer("/announced", 200, std::string(5000, 'a'));
    CannedReply streamed = replyWith(200, std::string(5000, 'b'));
    // A chunked reply does not announce its length, so the cap has to be checked while the bytes
    // arrive and not only against a header.
    streamed.chunked = true;
    backend.answer("/streamed", streamed);
    // The ok line with its line end is 5 bytes, so with 995 more the body is exactly at the cap of
    // 1000, which is still allowed.
    backend.answer("/fits", 200, "ok=1\n" + std::string(995, 'c'));
    OnlineLimits limits = quickLimits();
    limits.maxReplyBytes = 1000;
    for (const char* path : {"/announced", "/streamed"}) {
        const OnlineResult result = onlineRequest(backend.host, backend.port, "GET", path, {}, limits);
        EXPECT_FALSE(result.ok) << path;
        EXPECT_EQ(result.message, "Online reply was too large.") << path;
        EXPECT_TRUE(result.lines.empty()) << path;
    }
    EXPECT_TRUE(onlineRequest(backend.host, backend.port, "GET", "/fits", {}, limits).ok);
}

TEST(OnlineRequest, BackendAddressFromTheEnvironmentReachesTheServer) {
    TestBackend backend;
    backend.answer("/health", 200, "ok=1\nmessage=Backend healthy\n");
    setenv("KESTROVE_BACKEND_URL", ("https://127.0.0.1:" + formatInt(backend.port)).c_str(), 1);
    const ServiceAddress address = serviceAddress(OnlineService::Backend);
    // Removed as soon as the address has been read, so that later tests in the same process do not
    // pick up this server.
    unsetenv("KESTROVE_BACKEND_URL");
    const OnlineResult result = OnlineClient{}.getHealth(address.host, address.port);
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.message, "Backend healthy");
}

}  // namespace
}  // namespace kestrove

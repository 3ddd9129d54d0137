/*
 * Downloads files from a local HTTPS test backend and checks both the result and what is left on
 * disk. A download makes the target folder, writes the body to a neighbouring ".part" file and
 * moves that onto the destination once it is complete. The failure tests break this path at one
 * stage each, from the folder to the final move, and expect a message for that stage and no
 * partial file. The last tests cover reading files under a size limit and hex encoding.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/text.h"
#include "online/file_encoding.h"
#include "online/online_client.h"
#include "online/test_backend.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;

// Appends to the whole name, so a.png becomes a.png.part in the same folder. Using /= would name a
// child of the destination instead.
fs::path partialOf(const fs::path& destination) {
    fs::path partial = destination;
    partial += ".part";
    return partial;
}

// Short limits keep the stalled transfer test quick, since it has to wait until the low-speed
// limit gives up.
OnlineClient quickClient() {
    OnlineClient client;
    client.limits.downloadConnectTimeoutMs = 3000;
    client.limits.downloadLowSpeedSeconds = 1;
    return client;
}

TEST(OnlineDownload, WritesToPartialFileThenMovesIntoPlace) {
    TempDir dir;
    const fs::path destination = dir.path / "cache" / "avatars" / "a.png";
    bool stagedWhileServing = false;
    TestBackend backend;
    backend.handle("/avatars/a.png", [&](const RecordedRequest&) {
        // Runs while the request is being served, the one moment when the partial file can be
        // seen. The destination must not exist yet, so a reader cannot find a half-written file
        // there.
        stagedWhileServing = fs::exists(partialOf(destination)) && !fs::exists(destination);
        return replyWith(200, "PNGDATA");
    });
    const OnlineResult result = quickClient().downloadOnlineFile(backend.host, backend.port, "/avatars/a.png",
                                                                 destination);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.message, "Downloaded online file.");
    EXPECT_EQ(result.lines, (std::vector<std::string>{"path=" + destination.string()}));
    EXPECT_EQ(findReplyValue(result, "path"), destination.string());
    EXPECT_EQ(result.level, 1);
    EXPECT_TRUE(stagedWhileServing);
    EXPECT_EQ(readWholeFile(destination), "PNGDATA");
    EXPECT_FALSE(fs::exists(partialOf(destination)));
    EXPECT_EQ(backend.lastRequest().userAgent, "Kestrove Early Alpha");
}

TEST(OnlineDownload, ReplacesAnExistingDestination) {
    TempDir dir;
    const fs::path destination = dir.path / "game.zip";
    // The temporary stream closes at the end of the statement, so the old content is on disk
    // before the download starts.
    std::ofstream(destination) << "old build";
    TestBackend backend;
    backend.answer("/builds/game.zip", 200, "new build");
    const OnlineResult result =
        quickClient().downloadOnlineFile(backend.host, backend.port, "/builds/game.zip", destination);
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(readWholeFile(destination), "new build");
}

TEST(OnlineDownload, ErrorStatusLeavesNothingBehindAndClearsAStalePartialFile) {
    TempDir dir;
    const fs::path destination = dir.path / "a.png";
    // Content left from an earlier run must not be continued or survive, even though this request
    // fails.
    std::ofstream(partialOf(destination)) << "left by an aborted run";
    TestBackend backend;
    // No answer is registered for this path, which makes the backend reply with 404.
    const OnlineResult result = quickClient().downloadOnlineFile(backend.host, backend.port, "/nope", destination);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Online file request failed (HTTP 404).");
    EXPECT_TRUE(result.lines.empty());
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_FALSE(fs::exists(partialOf(destination)));
}

TEST(OnlineDownload, FollowsRedirectsToHttpsOnly) {
    TempDir dir;
    TestBackend backend;
    // Redirects point back to this same backend, so its request log shows which of them were
    // followed.
    const std::string origin = "127.0.0.1:" + formatInt(backend.port);
    backend.answer("/real.zip", 200, "zip bytes");
    CannedReply toHttps = replyWith(302, "moved");
    toHttps.location = "https://" + origin + "/real.zip";
    backend.answer("/moved.zip", toHttps);
    CannedReply toHttp = replyWith(302, "moved");
    toHttp.location = "http://" + origin + "/real.zip";
    backend.answer("/plain.zip", toHttp);
    CannedReply loop = replyWith(302, "again");
    // Redirects to itself, so the client's redirect limit is what ends the transfer.
    loop.location = "/loop.zip";
    backend.answer("/loop.zip", loop);
    const OnlineClient client = quickClient();

    const fs::path followed = dir.path / "followed.zip";
    const OnlineResult ok = client.downloadOnlineFile(backend.host, backend.port, "/moved.zip", followed);
    EXPECT_TRUE(ok.ok) << ok.message;
    EXPECT_EQ(readWholeFile(followed), "zip bytes");

    struct Case {
        const char* path;
        const char* message;
    };
    for (const Case& c : {Case{"/plain.zip", "Online HTTPS failed: Unsupported protocol"},
                          Case{"/loop.zip", "Online HTTPS failed: Number of redirects hit maximum amount"}}) {
        const fs::path destination = dir.path / "refused.zip";
        const OnlineResult refused = client.downloadOnlineFile(backend.host, backend.port, c.path, destination);
        EXPECT_FALSE(refused.ok) << c.path;
        EXPECT_EQ(refused.message, c.message);
        EXPECT_FALSE(fs::exists(destination)) << c.path;
        EXPECT_FALSE(fs::exists(partialOf(destination))) << c.path;
    }
    // The http address was never asked for, and the loop stopped after the
    // first request and 30 redirects.
    size_t realFetches = 0;
    size_t loopFetches = 0;
    for (const RecordedRequest& request : backend.received()) {
        realFetches += request.path == "/real.zip";
        loopFetches += request.path == "/loop.zip";
    }
    // The single fetch comes from /moved.zip; following /plain.zip as well would make it two.
    EXPECT_EQ(realFetches, 1u);
    EXPECT_EQ(loopFetches, 31u);
}

TEST(OnlineDownload, FailedMoveKeepsTheOldDestination) {
    TempDir dir;
    // A folder in the way cannot be replaced by the finished file.
    const fs::path destination = dir.path / "busy";
    fs::create_directories(destination);
    std::ofstream(destination / "kept.txt") << "still here";
    TestBackend backend;
    backend.answer("/busy", 200, "new");
    const OnlineResult result = quickClient().downloadOnlineFile(backend.host, backend.port, "/busy", destination);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Could not finish online cache write.");
    // The move fails after a complete transfer, and the failed attempt must not empty the folder
    // first.
    EXPECT_EQ(readWholeFile(destination / "kept.txt"), "still here");
    EXPECT_FALSE(fs::exists(partialOf(destination)));
}

TEST(OnlineDownload, FolderThatCannotBeMadeFailsBeforeAnyRequest) {
    TempDir dir;
    std::ofstream(dir.path / "plain-file") << "x";
    TestBackend backend;
    const OnlineResult result = quickClient().downloadOnlineFile(backend.host, backend.port, "/a.png",
                                                                 dir.path / "plain-file" / "sub" / "a.png");
    EXPECT_EQ(result.message, "Could not create online cache.");
    // The folder is made before connecting, so a hopeless download costs no network traffic.
    EXPECT_TRUE(backend.received().empty());
}

TEST(OnlineDownload, BodyAboveTheCallersMaximumFails) {
    TempDir dir;
    TestBackend backend;
    backend.answer("/announced", 200, std::string(5000, 'a'));
    CannedReply streamed = replyWith(200, std::string(5000, 'b'));
    // A chunked reply states no total length in advance, so the limit must also be enforced while
    // bytes arrive.
    streamed.chunked = true;
    backend.answer("/streamed", streamed);
    backend.answer("/fits", 200, std::string(1000, 'c'));
    const OnlineClient client = quickClient();
    for (const char* path : {"/announced", "/streamed"}) {
        const fs::path destination = dir.path / "big.bin";
        const OnlineResult result = client.downloadOnlineFile(backend.host, backend.port, path, destination, 1000);
        EXPECT_FALSE(result.ok) << path;
        EXPECT_EQ(result.message, "Online file was too large.") << path;
        EXPECT_FALSE(fs::exists(destination)) << path;
        EXPECT_FALSE(fs::exists(partialOf(destination))) << path;
    }
    // A body of exactly 1000 bytes passes a maximum of 1000, so the limit is inclusive.
    EXPECT_TRUE(client.downloadOnlineFile(backend.host, backend.port, "/fits", dir.path / "fits.bin", 1000).ok);
}

TEST(OnlineDownload, StalledOrCutTransferFailsAndRemovesThePartialFile) {
    TempDir dir;
    TestBackend backend;
    CannedReply trickle;
    // The connection stays open but delivers too slowly, so the low-speed limit ends it and curl
    // reports a timeout.
    trickle.trickle = true;
    backend.answer("/trickle", trickle);
    CannedReply cut = replyWith(200, std::string(4000, 'a'));
    // The transfer stops at 1000 of 4000 bytes. Without the error a shortened file would be moved
    // into place as if complete.
    cut.cutAfter = 1000;
    backend.answer("/cut", cut);
    const OnlineClient client = quickClient();
    struct Case {
        const char* path;
        const char* message;
    };
    for (const Case& c : {Case{"/trickle", "Online HTTPS failed: Timeout was reached"},
                          Case{"/cut", "Online HTTPS failed: Transferred a partial file"}}) {
        const fs::path destination = dir.path / "file.bin";
        const OnlineResult result = client.downloadOnlineFile(backend.host, backend.port, c.path, destination);
        EXPECT_EQ(result.message, c.message);
        EXPECT_FALSE(fs::exists(destination)) << c.path;
        EXPECT_FALSE(fs::exists(partialOf(destination))) << c.path;
    }
}

TEST(FileEncoding, ReadFileLimitedTakesOnlyRegularFilesWithinTheLimit) {
    TempDir dir;
    // Writes a file of the given size and returns its path, so it can be used directly as an
    // argument.
    const auto fileOf = [&](const char* name, size_t size) {
        const fs::path path = dir.path / name;
        std::ofstream(path, std::ios::binary) << std::string(size, 'z');
        return path;
    };
    // An empty file gives the same nullopt as a missing one, so callers cannot tell the two apart.
    EXPECT_EQ(readFileLimited(fileOf("empty", 0), 10), std::nullopt);
    EXPECT_EQ(readFileLimited(fileOf("ten", 10), 10), std::string(10, 'z'));
    EXPECT_EQ(readFileLimited(fileOf("eleven", 11), 10), std::nullopt);
    EXPECT_EQ(readFileLimited(dir.path, 10), std::nullopt);
    EXPECT_EQ(readFileLimited(dir.path / "missing", 10), std::nullopt);
    // Links to the file made for the "ten" check above, so that check must come first. Links are
    // followed, and the target decides whether it is a regular file.
    fs::create_symlink(dir.path / "ten", dir.path / "link");
    EXPECT_EQ(readFileLimited(dir.path / "link", 10), std::string(10, 'z'));
}

TEST(FileEncoding, HexEncodingIsLowerCaseHighNibbleFirst) {
    // The explicit length keeps the leading zero byte. Each byte gives two digits, so 0xAB becomes
    // "ab" and zero becomes "00", not a single digit.
    EXPECT_EQ(hexEncodeLower(std::string("\x00\xAB\xFF", 3)), "00abff");
    EXPECT_EQ(hexEncodeLower("\x0F\xF0"), "0ff0");
    EXPECT_EQ(hexEncodeLower(""), "");
}

}  // namespace
}  // namespace kestrove

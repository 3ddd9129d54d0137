/*
 * Tests the update check from the manifest text to the file on disk. The first tests use no
 * server: they feed parsed replies to the check's callback, artifact paths to the destination
 * rule, and a key press to states with nothing to fetch. The backend tests run the whole path over
 * loopback HTTPS: a check fills the update state, a key press turns that state into a download
 * job, and finishOnlineJobs has to complete the job before its results are examined.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "online/online_fixture.h"
#include "online/update_check.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;

OnlineServices downloadHostAt(const std::string& host, uint16_t port) {
    OnlineServices services;
    services.download = {host, port};
    services.dataFolder = "/data";
    return services;
}

TEST(UpdateCheck, ManifestReadingTable) {
    struct Case {
        std::string label;
        OnlineResult result;
        bool known;
        std::string artifactPath;
    };
    // Version 1.0.2 counts as the running one and 1.0.1 still as an update, so a version needs to
    // differ, not to be higher. An artifact on another host leaves the update known with an empty
    // path, while an address on the download host is cut down to its path. In the look-alike row
    // the port 84430 begins with 8443, so a plain prefix test would accept it and leave "0/g.zip".
    const std::vector<Case> cases = {
        {"current", parseOnlineReply("version=1.0.2\ndownload=/builds/game.zip", 200), false, ""},
        {"older counts", parseOnlineReply("version=1.0.1\ndownload=/builds/game.zip", 200), true, "/builds/game.zip"},
        {"no version", parseOnlineReply("download=/builds/game.zip", 200), false, ""},
        {"failed check", parseOnlineReply("version=2.0.0\ndownload=/b/g.zip", 500), false, ""},
        {"no reply", failedOnlineResult("Online server did not respond."), false, ""},
        {"own host address",
         parseOnlineReply("version=1.1\nwindowsArtifact=https://dl.example:8443/builds/game.zip\ndownload=/x.zip", 200),
         true, "/builds/game.zip"},
        {"windows before download", parseOnlineReply("version=1.1\nwindowsArtifact=/w.zip\ndownload=/d.zip", 200),
         true, "/w.zip"},
        {"empty windows", parseOnlineReply("version=1.1\nwindowsArtifact=\ndownload=/d.zip", 200), true, "/d.zip"},
        {"other host", parseOnlineReply("version=1.1\ndownload=https://evil.example/game.zip", 200), true, ""},
        {"look-alike host", parseOnlineReply("version=1.1\ndownload=https://dl.example:84430/g.zip", 200), true, ""},
        {"no artifact", parseOnlineReply("version=1.1", 200), true, ""},
        {"endless version", parseOnlineReply("version=" + std::string(1 << 20, '9') + "\ndownload=/d.zip", 200), true,
         "/d.zip"},
    };
    const OnlineServices services = downloadHostAt("dl.example", 8443);
    for (const Case& c : cases) {
        UpdateState update;
        std::string status = "before";
        onVersionCheckDone(update, services, status)(c.result);
        EXPECT_EQ(update.known, c.known) << c.label;
        EXPECT_EQ(update.artifactPath, c.artifactPath) << c.label;
        EXPECT_LE(update.latestVersion.size(), kOnlineTextMaxBytes) << c.label;
        if (c.known) {
            // Uses the stored version rather than the sent one, as the last row sends 1048576
            // digits and the stored text has a size limit.
            EXPECT_EQ(status, "Update " + update.latestVersion + " available. Press U on the main menu to download it.")
                << c.label;
        } else {
            EXPECT_EQ(status, "before") << c.label;
        }
    }
}

TEST(UpdateCheck, DestinationAcceptsOnlyPlainFileNames) {
    const fs::path data = "/data";
    struct Case {
        std::string artifact;
        bool accepted;
    };
    // The part after the last slash decides: it may not be empty, begin with a dot or hold a
    // space, question mark, percent sign or backslash, and 128 characters still pass. Refusing the
    // percent sign itself catches %2e%2e without decoding it.
    const std::vector<Case> cases = {
        {"/builds/game.zip", true},
        {"/builds/Game_1.0-3.tar.gz", true},
        {"/builds/", false},
        {"/builds/..", false},
        {"/builds/.bashrc", false},
        {"/builds/a b.zip", false},
        {"/builds/game.zip?sig=1", false},
        {"/builds/..\\..\\evil.exe", false},
        {"/builds/%2e%2e", false},
        {"/" + std::string(128, 'a'), true},
        {"/" + std::string(129, 'a'), false},
    };
    for (const Case& c : cases) {
        const auto destination = updateDestination(data, c.artifact);
        EXPECT_EQ(destination.has_value(), c.accepted) << c.artifact;
        if (destination) {
            EXPECT_EQ(destination->parent_path(), data / "updates") << c.artifact;
        }
    }
}

TEST(UpdateCheck, UWithoutAUsableBuildSaysSo) {
    OnlineJobList jobs;
    std::string status;
    UpdateState update;
    // With no update known the key leaves status alone; with one known but no artifact path, the
    // player is told why nothing starts. Neither case may queue a job.
    EXPECT_FALSE(pressUpdateKey(jobs, downloadHostAt("dl", 443), update, status));  // nothing known
    EXPECT_TRUE(status.empty());
    update.known = true;
    update.latestVersion = "1.1";
    EXPECT_FALSE(pressUpdateKey(jobs, downloadHostAt("dl", 443), update, status));
    EXPECT_EQ(status, "Update is available, but the download manifest is missing this platform build.");
    EXPECT_TRUE(jobs.jobs.empty());
}

std::string fileText(const fs::path& path) { return readWholeFile(path).value_or(""); }

TEST(UpdateCheckBackend, CheckThenUTwiceDownloadsOnceIntoUpdates) {
    TestBackend backend;
    backend.serveGameEndpoints();
    CannedReply slowBuild = replyWith(200, "PK-build-bytes");
    // The wait keeps the first download unfinished while the second press follows right behind it.
    // This reply has to be set after serveGameEndpoints to override the standard one.
    slowBuild.delayMs = 200;
    backend.answer("/builds/game.zip", slowBuild);
    TempDir dir;
    const OnlineServices services = servicesFor(backend, dir.path);
    OnlineJobList jobs;
    UpdateState update;
    std::string status;
    ASSERT_TRUE(startVersionCheck(jobs, services, update, status));
    ASSERT_TRUE(finishOnlineJobs(jobs));
    EXPECT_TRUE(update.known);
    EXPECT_EQ(status, "Update 1.0.3 available. Press U on the main menu to download it.");

    EXPECT_TRUE(pressUpdateKey(jobs, services, update, status));
    // Refused while the first job is pending; the single logged request at the end confirms that
    // no second one went out.
    EXPECT_FALSE(pressUpdateKey(jobs, services, update, status));
    EXPECT_EQ(status, "Downloading Kestrove 1.0.3...");
    ASSERT_TRUE(finishOnlineJobs(jobs));
    const fs::path destination = dir.path / "updates" / "game.zip";
    EXPECT_EQ(status, "Update downloaded: " + destination.string());
    EXPECT_EQ(fileText(destination), "PK-build-bytes");
    EXPECT_EQ(backend.requestsTo("/builds/game.zip").size(), 1u);
}

TEST(UpdateCheckBackend, HostileManifestIsRefusedAndFailedCheckSaysNothing) {
    TestBackend backend;
    backend.serveGameEndpoints();
    TempDir dir;
    const OnlineServices services = servicesFor(backend, dir.path);
    OnlineJobList jobs;
    std::string status = "Ready.";
    UpdateState update;
    // The connection closes partway through the manifest, so the check fails, and a failed check
    // must leave the status text as it was.
    backend.answer("/latest.txt", failingReply(BackendFailure::Drop));
    ASSERT_TRUE(startVersionCheck(jobs, services, update, status));
    ASSERT_TRUE(finishOnlineJobs(jobs));
    EXPECT_FALSE(update.known);
    EXPECT_EQ(status, "Ready.");

    // This manifest is read and the update becomes known; the refusal comes at the key press,
    // because ".profile", the last part of the path, begins with a dot. It must come before a job,
    // a folder or a request exists.
    backend.answer("/latest.txt", 200, "version=9.9\nwindowsArtifact=/builds/../../.profile\n");
    ASSERT_TRUE(startVersionCheck(jobs, services, update, status));
    ASSERT_TRUE(finishOnlineJobs(jobs));
    ASSERT_TRUE(update.known);
    EXPECT_FALSE(pressUpdateKey(jobs, services, update, status));
    EXPECT_EQ(status, "Update download refused: the manifest names no plain file name.");
    EXPECT_TRUE(jobs.jobs.empty());
    EXPECT_FALSE(fs::exists(dir.path / "updates"));
    EXPECT_TRUE(backend.requestsTo("/builds/../../.profile").empty());
}

TEST(UpdateCheckBackend, FailedDownloadShowsItsMessageAndKeepsAnOlderFile) {
    TestBackend backend;
    backend.serveGameEndpoints();
    backend.answer("/builds/game.zip", 404, "gone");
    TempDir dir;
    const OnlineServices services = servicesFor(backend, dir.path);
    fs::create_directories(dir.path / "updates");
    // The temporary stream closes at the end of this statement, so the older bytes are on disk
    // before the download starts.
    std::ofstream(dir.path / "updates" / "game.zip") << "older";
    OnlineJobList jobs;
    std::string status;
    // Sets version, artifact path and known flag by hand, which skips the check and leaves the
    // download as the one request made.
    UpdateState update{"1.0.3", "/builds/game.zip", true};
    ASSERT_TRUE(pressUpdateKey(jobs, services, update, status));
    ASSERT_TRUE(finishOnlineJobs(jobs));
    EXPECT_EQ(status, "Online file request failed (HTTP 404).");
    EXPECT_EQ(fileText(dir.path / "updates" / "game.zip"), "older");
    EXPECT_FALSE(fs::exists(dir.path / "updates" / "game.zip.part"));
}

}  // namespace
}  // namespace kestrove

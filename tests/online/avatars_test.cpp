#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "online/avatars.h"
#include "core/atomic_file.h"
#include "online/online_fixture.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, 'p');

std::string fileText(const fs::path& path) { return readWholeFile(path).value_or(""); }

// Loads files that begin with the PNG signature, as texture ids 1, 2, ...
struct FakeTextures {
    unsigned int nextId = 1;
    int loads = 0;
    int unloads = 0;
    AvatarTextureLoader loader() {
        AvatarTextureLoader l;
        l.load = [this](const fs::path& path) {
            ++loads;
            Texture2D texture{};
            if (fileText(path).rfind("\x89PNG", 0) == 0) texture.id = nextId++;
            return texture;
        };
        l.unload = [this](Texture2D) { ++unloads; };
        return l;
    }
};

TEST(Avatars, AddressPathTable) {
    struct Case {
        std::string address;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"https://cdn.example/pics/A.PNG?v=7", "/pics/A.PNG"},
        {"http://cdn.example/a/b.gif#top", "/a/b.gif"},
        {"pics/me.webp", "/pics/me.webp"},
        {"/pics/me.webp", "/pics/me.webp"},
        {"https://cdn.example", ""},
        {"https://cdn.example?x=/y", "/y"},
        {"", ""},
        {"ftp://x/y.png", "/ftp://x/y.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(avatarUrlPath(c.address), c.path) << c.address;
}

TEST(Avatars, CacheFilesAndImagePaths) {
    const fs::path data = "/data";
    const fs::path upper = avatarCachePath(data, "ana", "https://cdn.example/pics/A.PNG?v=7");
    EXPECT_EQ(upper.parent_path(), data / "avatars" / "cache");
    EXPECT_EQ(upper.extension(), ".png");
    EXPECT_EQ(avatarCachePath(data, "ana", "/pics/face").extension(), ".png");
    EXPECT_EQ(avatarCachePath(data, "ana", "/pics/face.jpeg").extension(), ".jpeg");
    EXPECT_NE(avatarCachePath(data, "ana", "/p.png"), avatarCachePath(data, "2", "/p.png"));
    EXPECT_NE(avatarCachePath(data, "ana", "/p.png"), avatarCachePath(data, "bo", "/p.png"));
    for (const char* good : {"a.png", "b.JPG", "c.jpeg", "d.webp", "e.GIF", "f.bmp", "/x/y.Png"}) {
        EXPECT_TRUE(isImagePath(good)) << good;
    }
    for (const char* bad : {"a.tiff", "b", ".png", "c.png.txt", "d.pn"}) EXPECT_FALSE(isImagePath(bad)) << bad;
}

struct AvatarSession {
    TestBackend backend;
    TempDir dir;
    OnlineServices services = servicesFor(backend, dir.path);
    OnlineJobList jobs;
    FakeTextures fake;
    AvatarTextureLoader loader = fake.loader();
    AvatarTextures avatars;
    OnlineAccount account;
    int ownSlot = 1;
    std::string status;
    AvatarSession() {
        backend.serveGameEndpoints();
        account.loggedIn = true;
        account.token = "tok-1";
        account.username = "ana";
    }
    // One frame of the shell: the account sync, then the downloads it started finish.
    void frame(float seconds = 1.0f / 60.0f) {
        syncAccountAvatar(jobs, services, avatars, loader, account, seconds);
        EXPECT_TRUE(finishOnlineJobs(jobs));
    }
    AvatarSlot& accountSlot() { return avatars.slot(AvatarOwner::Account); }
};

TEST(AvatarsBackend, AccountAvatarDownloadsOnceAndLoadsFromTheCache) {
    AvatarSession s;
    s.backend.answer("/pics/A.PNG", 200, kPng);
    s.account.avatarUrl = "https://elsewhere.example/pics/A.PNG?v=7";
    for (int i = 0; i < 10; ++i) s.frame();
    EXPECT_TRUE(isAvatarLoaded(s.accountSlot()));
    const fs::path cacheFile = avatarCachePath(s.dir.path, "ana", s.account.avatarUrl);
    EXPECT_EQ(s.accountSlot().loadedPath, cacheFile);
    EXPECT_EQ(fileText(cacheFile), kPng);
    EXPECT_EQ(s.backend.requestsTo("/pics/A.PNG").size(), 1u);
    EXPECT_EQ(s.fake.loads, 1);

    // A later run finds the file in the cache and asks for nothing.
    AvatarTextures fresh;
    syncAccountAvatar(s.jobs, s.services, fresh, s.loader, s.account, 0.016f);
    EXPECT_TRUE(s.jobs.jobs.empty());
    EXPECT_TRUE(isAvatarLoaded(fresh.slot(AvatarOwner::Account)));

    s.account.loggedIn = false;
    s.frame();
    EXPECT_FALSE(isAvatarLoaded(s.accountSlot()));
    EXPECT_TRUE(s.accountSlot().lastAddress.empty());
}

TEST(AvatarsBackend, TwoOwnersOfOneFileShareOneDownload) {
    AvatarSession s;
    CannedReply slow = replyWith(200, kPng);
    slow.delayMs = 150;
    s.backend.answer("/pics/shared.png", slow);
    s.account.avatarUrl = "/pics/shared.png";
    syncAccountAvatar(s.jobs, s.services, s.avatars, s.loader, s.account, 0.016f);
    downloadAvatar(s.jobs, s.services, s.avatars, s.loader, 1, "ana", "/pics/shared.png");
    EXPECT_EQ(s.jobs.jobs.size(), 1u);
    ASSERT_TRUE(finishOnlineJobs(s.jobs));
    EXPECT_TRUE(isAvatarLoaded(s.accountSlot()));
    EXPECT_TRUE(isAvatarLoaded(s.avatars.slot(AvatarOwner::LobbyOne)));
    const fs::path cacheFile = avatarCachePath(s.dir.path, "ana", "/pics/shared.png");
    EXPECT_EQ(fileText(cacheFile), kPng);
    EXPECT_FALSE(fs::exists(cacheFile.string() + ".part"));
    EXPECT_EQ(s.backend.requestsTo("/pics/shared.png").size(), 1u);
}

TEST(AvatarsBackend, MissingAvatarIsAskedForAFewTimesAMinuteNotEveryFrame) {
    AvatarSession s;
    s.account.avatarUrl = "/pics/missing.png";  // the backend answers 404
    for (int i = 0; i < 3600; ++i) s.frame();  // 60 s at 60 frames a second
    const size_t asked = s.backend.requestsTo("/pics/missing.png").size();
    EXPECT_GE(asked, 2u);
    EXPECT_LE(asked, 3u);
    EXPECT_FALSE(isAvatarLoaded(s.accountSlot()));
    EXPECT_FALSE(fs::exists(avatarCachePath(s.dir.path, "ana", s.account.avatarUrl)));
}

TEST(AvatarsBackend, OversizedOrDamagedAvatarsAreNotKept) {
    AvatarSession s;
    s.backend.answer("/pics/huge.png", 200, kPng + std::string(kAvatarDownloadLimitBytes, 'x'));
    downloadAvatar(s.jobs, s.services, s.avatars, s.loader, 2, "", "/pics/huge.png");
    ASSERT_TRUE(finishOnlineJobs(s.jobs));
    EXPECT_FALSE(isAvatarLoaded(s.avatars.slot(AvatarOwner::LobbyTwo)));
    EXPECT_FALSE(fs::exists(avatarCachePath(s.dir.path, "2", "/pics/huge.png")));

    // A damaged cache file is fetched again over itself.
    s.backend.answer("/pics/fixed.png", 200, kPng);
    const fs::path cacheFile = avatarCachePath(s.dir.path, "bo", "/pics/fixed.png");
    fs::create_directories(cacheFile.parent_path());
    std::ofstream(cacheFile) << "not an image";
    downloadAvatar(s.jobs, s.services, s.avatars, s.loader, 1, "bo", "/pics/fixed.png");
    ASSERT_TRUE(finishOnlineJobs(s.jobs));
    EXPECT_TRUE(isAvatarLoaded(s.avatars.slot(AvatarOwner::LobbyOne)));
    EXPECT_EQ(fileText(cacheFile), kPng);
}

TEST(AvatarsBackend, AddressWithoutPathStartsNothing) {
    AvatarSession s;
    downloadAvatar(s.jobs, s.services, s.avatars, s.loader, 1, "ana", "https://cdn.example");
    s.account.avatarUrl = "https://cdn.example";
    s.frame();
    EXPECT_TRUE(s.jobs.jobs.empty());
    EXPECT_TRUE(s.backend.requestLog().empty());
}

TEST(AvatarsBackend, UploadRefusalsAndASuccessfulUpload) {
    AvatarSession s;
    const fs::path image = s.dir.path / "Me.GIF";
    std::ofstream(image, std::ios::binary) << kPng;
    s.account.loggedIn = false;
    EXPECT_EQ(startAvatarUpload(s.jobs, s.services, s.avatars, s.loader, s.account, s.ownSlot, image, s.status),
              AvatarUploadStart::Refused);
    EXPECT_EQ(s.status, "Login before uploading an avatar.");
    s.account.loggedIn = true;
    EXPECT_EQ(startAvatarUpload(s.jobs, s.services, s.avatars, s.loader, s.account, s.ownSlot,
                                s.dir.path / "me.tiff", s.status),
              AvatarUploadStart::Refused);
    EXPECT_EQ(s.status, "Choose a png, jpg, webp, gif, or bmp avatar.");
    EXPECT_TRUE(s.jobs.jobs.empty());

    EXPECT_EQ(startAvatarUpload(s.jobs, s.services, s.avatars, s.loader, s.account, s.ownSlot, image, s.status),
              AvatarUploadStart::Started);
    EXPECT_EQ(startAvatarUpload(s.jobs, s.services, s.avatars, s.loader, s.account, s.ownSlot, image, s.status),
              AvatarUploadStart::AlreadyRunning);
    EXPECT_EQ(s.status, "Avatar upload already running.");
    ASSERT_TRUE(finishOnlineJobs(s.jobs));
    EXPECT_EQ(s.status, "Avatar updated.");
    EXPECT_EQ(s.account.avatarUrl, "https://elsewhere.example/avatars/uploaded.png?v=2");
    EXPECT_TRUE(isAvatarLoaded(s.avatars.slot(AvatarOwner::LobbyOne)));  // the own lobby slot
    s.frame();
    EXPECT_TRUE(isAvatarLoaded(s.accountSlot()));
    const auto uploads = s.backend.requestsTo("/account/avatar");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].field("token"), kMaskedToken);
    EXPECT_EQ(uploads[0].field("fileName"), "Me.GIF");
    EXPECT_EQ(uploads[0].field("avatarHex").substr(0, 8), "89504e47");
}

}  // namespace
}  // namespace kestrove

/*
 * Checks how avatar pictures get from an address to a texture: the path is taken from the address,
 * the file is downloaded into a cache, decoded by a worker and loaded on a later frame. A test
 * backend answers by path, a temporary folder holds the cache, and FakeTextures counts loads and
 * unloads in place of a graphics card. AvatarSession ties these together, and its frame method
 * plays one turn of the shell. Since a decode is taken up by the sync after it finishes, tests run
 * several frames before they expect a loaded slot.
 */
#include <gtest/gtest.h>

#include <chrono>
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

// A real 2 x 2 PNG, and the header of a 60000 x 60000 one with nothing after it.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02"
    "\x08\x06\x00\x00\x00\x72\xb6\x0d\x24\x00\x00\x00\x11\x49\x44\x41\x54\x78\xda\x63\xf8\xcf\xc0\xf0"
    "\x1f\x84\x19\x60\x0c\x00\x47\xca\x07\xf9\x1a\xb6\xf1\xa9\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42"
    "\x60\x82",
    74);
// Keeps the start of kPng up to the width and replaces what follows. The explicit lengths 8 and 9
// are needed because the text contains zero bytes, at which a plain literal would be cut off.
const std::string kGiantPng = kPng.substr(0, 16) + std::string("\x00\x00\xea\x60\x00\x00\xea\x60", 8) +
                              std::string("\x08\x06\x00\x00\x00\x00\x00\x00\x00", 9);

// A file that cannot be read gives empty text, so a missing cache file fails the comparison with
// kPng instead of throwing.
std::string fileText(const fs::path& path) { return readWholeFile(path).value_or(""); }

// Makes texture ids 1, 2, ... from finished pixels.
struct FakeTextures {
    // Starts at 1 because raylib uses texture id 0 for "no texture".
    unsigned int nextId = 1;
    int loads = 0;
    int unloads = 0;
    // Both callbacks keep a pointer to this object, so it must outlive every use of the loader it
    // hands out.
    AvatarTextureLoader loader() {
        AvatarTextureLoader l;
        l.load = [this](const DecodedImage& image) {
            ++loads;
            Texture2D texture{};
            // An image without width gets id 0 and so counts as a failed load, though loads still
            // goes up.
            if (image.width > 0) texture.id = nextId++;
            return texture;
        };
        l.unload = [this](Texture2D) { ++unloads; };
        return l;
    }
};

// Lets the image worker finish every slot's decode; the next sync takes them.
void waitForAvatarDecodes(AvatarTextures& avatars) {
    // Slots without a pending decode are skipped. The time limit turns a stuck worker into a
    // failed test instead of an endless wait.
    for (AvatarSlot& slot : avatars.slots) {
        if (isImageDecodePending(slot.decode)) {
            EXPECT_TRUE(waitForImageDecode(slot.decode, std::chrono::seconds(20))) << "the image worker hung";
        }
    }
}

TEST(Avatars, AddressPathTable) {
    struct Case {
        std::string address;
        std::string path;
    };
    // Query and fragment are cut off and a missing leading slash is added. Just http and https are
    // stripped with their host, so the ftp address is handled like a relative path. With no slash
    // after the host, the first one in the query counts, which gives "/y".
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
    // The extension is lowered and taken from the path, not from the query. An address without one
    // gets ".png".
    EXPECT_EQ(upper.extension(), ".png");
    EXPECT_EQ(avatarCachePath(data, "ana", "/pics/face").extension(), ".png");
    EXPECT_EQ(avatarCachePath(data, "ana", "/pics/face.jpeg").extension(), ".jpeg");
    // The second argument is part of the file name, so two users with the same address keep
    // separate files.
    EXPECT_NE(avatarCachePath(data, "ana", "/p.png"), avatarCachePath(data, "2", "/p.png"));
    EXPECT_NE(avatarCachePath(data, "ana", "/p.png"), avatarCachePath(data, "bo", "/p.png"));
    for (const char* good : {"a.png", "b.JPG", "c.jpeg", "d.webp", "e.GIF", "f.bmp", "/x/y.Png"}) {
        EXPECT_TRUE(isImagePath(good)) << good;
    }
    // The last extension decides, so "c.png.txt" fails, and a bare ".png" is a name without an
    // extension.
    for (const char* bad : {"a.tiff", "b", ".png", "c.png.txt", "d.pn"}) EXPECT_FALSE(isImagePath(bad)) << bad;
}

// Members are built from top to bottom, and this order matters: services needs backend and dir,
// and the loader set in the constructor points into fake.
struct AvatarSession {
    TestBackend backend;
    TempDir dir;
    OnlineServices services = servicesFor(backend, dir.path);
    FakeTextures fake;
    AvatarTextures avatars;
    OnlineAccount account;
    // Lobby slot 1, which the upload tests later read as AvatarOwner::LobbyOne.
    int ownSlot = 1;
    std::string status;
    OnlineJobList jobs;  // last: destroyed first, while what its jobs use lives
    AvatarSession() {
        backend.serveGameEndpoints();
        account.loggedIn = true;
        account.token = "tok-1";
        account.username = "ana";
        avatars.loader = fake.loader();
    }
    // One frame of the shell: the account sync, then the downloads it started
    // finish and the decodes they started are let finish.
    std::string frame(float seconds = 1.0f / 60.0f) {
        // The sync comes first, so it takes decodes finished in the previous frame. A picture
        // downloaded in this frame is loaded in the next one at the earliest.
        std::string refusal = syncAccountAvatar(jobs, services, avatars, account, seconds);
        EXPECT_TRUE(finishOnlineJobs(jobs));
        waitForAvatarDecodes(avatars);
        return refusal;
    }
    AvatarSlot& accountSlot() { return avatars.slot(AvatarOwner::Account); }
};

TEST(AvatarsBackend, AccountAvatarDownloadsOnceAndLoadsFromTheCache) {
    AvatarSession s;
    s.backend.answer("/pics/A.PNG", 200, kPng);
    // The host differs from the backend's, yet the backend gets the request: the path of the
    // address is what is asked for.
    s.account.avatarUrl = "https://elsewhere.example/pics/A.PNG?v=7";
    // More frames than the load needs, so a repeated download or texture load would show in the
    // counts below.
    for (int i = 0; i < 10; ++i) s.frame();
    EXPECT_TRUE(isAvatarLoaded(s.accountSlot()));
    const fs::path cacheFile = avatarCachePath(s.dir.path, "ana", s.account.avatarUrl);
    EXPECT_EQ(s.accountSlot().loadedPath, cacheFile);
    EXPECT_EQ(fileText(cacheFile), kPng);
    EXPECT_EQ(s.backend.requestsTo("/pics/A.PNG").size(), 1u);
    EXPECT_EQ(s.fake.loads, 1);

    // A later run finds the file in the cache and asks for nothing.
    AvatarTextures fresh;
    fresh.loader = s.fake.loader();
    // Calls the sync directly because frame would also wait for the decode and hide the state
    // between its start and its finish.
    syncAccountAvatar(s.jobs, s.services, fresh, s.account, 0.016f);
    EXPECT_TRUE(s.jobs.jobs.empty());
    EXPECT_FALSE(isAvatarLoaded(fresh.slot(AvatarOwner::Account))) << "decoded off the frame, not within it";
    waitForAvatarDecodes(fresh);
    syncAccountAvatar(s.jobs, s.services, fresh, s.account, 0.016f);
    EXPECT_TRUE(isAvatarLoaded(fresh.slot(AvatarOwner::Account)));

    s.account.loggedIn = false;
    s.frame();
    EXPECT_FALSE(isAvatarLoaded(s.accountSlot()));
    // Logging out clears the remembered address as well as the picture.
    EXPECT_TRUE(s.accountSlot().lastAddress.empty());
}

TEST(AvatarsBackend, TwoOwnersOfOneFileShareOneDownload) {
    AvatarSession s;
    CannedReply slow = replyWith(200, kPng);
    // The delay keeps the first download running while the second owner asks for the same file.
    slow.delayMs = 150;
    s.backend.answer("/pics/shared.png", slow);
    s.account.avatarUrl = "/pics/shared.png";
    syncAccountAvatar(s.jobs, s.services, s.avatars, s.account, 0.016f);
    // The key "ana" equals the account's user name, and the address is the same, so both owners
    // map to one cache file. That is what lets them share the job.
    downloadAvatar(s.jobs, s.services, s.avatars, 1, "ana", "/pics/shared.png");
    EXPECT_EQ(s.jobs.jobs.size(), 1u);
    // The first frame finishes the download and its decodes, and the second takes the pictures
    // into both slots.
    s.frame();
    s.frame();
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
    // With a 30 s wait between tries, requests fall at about 0 and 30 s. One near 60 s depends on
    // how the summed float steps round, hence 2 or 3.
    EXPECT_GE(asked, 2u);
    EXPECT_LE(asked, 3u);
    EXPECT_FALSE(isAvatarLoaded(s.accountSlot()));
    EXPECT_FALSE(fs::exists(avatarCachePath(s.dir.path, "ana", s.account.avatarUrl)));
}

TEST(AvatarsBackend, AGiantPictureIsRefusedOnceUndecodedAndWaitsOutTheRetry) {
    AvatarSession s;
    s.backend.answer("/pics/giant.png", 200, kGiantPng);
    s.account.avatarUrl = "/pics/giant.png";
    // Noted before the first frame so that the check at the end sees just the decoder runs of this
    // test.
    const uint64_t runs = imageDecoderRuns();
    std::vector<std::string> refusals;
    // 60 * 29 is 1740 frames, one second short of the retry, so a single request and a single
    // refusal are expected.
    for (int i = 0; i < 60 * 29; ++i) {  // 29 s
        if (std::string refusal = s.frame(); !refusal.empty()) refusals.push_back(refusal);
    }
    EXPECT_EQ(refusals, std::vector<std::string>{std::string(kAvatarTooLargeText)});
    EXPECT_FALSE(isAvatarLoaded(s.accountSlot()));
    EXPECT_EQ(s.backend.requestsTo("/pics/giant.png").size(), 1u) << "a refused picture is a failed download";
    // Three more seconds bring the total to 32, which allows a second request. The same refusal is
    // not reported again.
    for (int i = 0; i < 60 * 3; ++i) EXPECT_EQ(s.frame(), "");  // past the 30 s wait: tried again, said once
    EXPECT_EQ(s.backend.requestsTo("/pics/giant.png").size(), 2u);
    // Neither download reached the decoder, so the size was judged without decoding any pixels.
    EXPECT_EQ(imageDecoderRuns(), runs);
    EXPECT_EQ(s.fake.loads, 0);
}

TEST(AvatarsBackend, OversizedOrDamagedAvatarsAreNotKept) {
    AvatarSession s;
    // The body starts as a good PNG and exceeds the limit by the length of kPng, so its size is
    // the reason it is not kept.
    s.backend.answer("/pics/huge.png", 200, kPng + std::string(kAvatarDownloadLimitBytes, 'x'));
    downloadAvatar(s.jobs, s.services, s.avatars, 2, "", "/pics/huge.png");
    s.frame();
    EXPECT_FALSE(isAvatarLoaded(s.avatars.slot(AvatarOwner::LobbyTwo)));
    // The name passed was empty, so the slot number "2" serves as the key in the cache name.
    EXPECT_FALSE(fs::exists(avatarCachePath(s.dir.path, "2", "/pics/huge.png")));

    // A damaged cache file is fetched again over itself at the next call.
    s.backend.answer("/pics/fixed.png", 200, kPng);
    const fs::path cacheFile = avatarCachePath(s.dir.path, "bo", "/pics/fixed.png");
    fs::create_directories(cacheFile.parent_path());
    // The file exists, so the first call has something to decode, and its failure is what leads to
    // the download.
    std::ofstream(cacheFile) << "not an image";
    // Four rounds leave room for the failed decode, the fetch and the second decode. The single
    // request counted below shows that a repeated match state does not fetch again.
    for (int state = 0; state < 4; ++state) {  // a match state, then a frame
        downloadAvatar(s.jobs, s.services, s.avatars, 1, "bo", "/pics/fixed.png");
        s.frame();
    }
    EXPECT_TRUE(isAvatarLoaded(s.avatars.slot(AvatarOwner::LobbyOne)));
    EXPECT_EQ(fileText(cacheFile), kPng);
    EXPECT_EQ(s.backend.requestsTo("/pics/fixed.png").size(), 1u);
}

TEST(AvatarsBackend, AddressWithoutPathStartsNothing) {
    AvatarSession s;
    // Covers both entrances, the lobby download and the account sync. With an empty path neither
    // may leave a job or a request behind.
    downloadAvatar(s.jobs, s.services, s.avatars, 1, "ana", "https://cdn.example");
    s.account.avatarUrl = "https://cdn.example";
    s.frame();
    EXPECT_TRUE(s.jobs.jobs.empty());
    EXPECT_TRUE(s.backend.requestLog().empty());
}

TEST(AvatarsBackend, ALongSignedAddressIsCachedUnderAShortName) {
    AvatarSession s;
    s.backend.answer("/avatars/u/123.png", 200, kPng);
    // Used directly, an address this long would exceed the 255 bytes that common file systems
    // allow for one name.
    const std::string signature(280, 'S');
    s.account.avatarUrl = "https://cdn.example/avatars/u/123.png?X-Amz-Signature=" + signature;
    ASSERT_GT(s.account.avatarUrl.size(), 300u);
    for (int i = 0; i < 3; ++i) s.frame();
    EXPECT_TRUE(isAvatarLoaded(s.accountSlot()));
    const fs::path cacheFile = s.accountSlot().loadedPath;
    EXPECT_LE(cacheFile.filename().string().size(), kAvatarCacheNameMaxBytes);
    EXPECT_EQ(cacheFile.extension(), ".png");
    EXPECT_EQ(fileText(cacheFile), kPng);

    // One address, one file; another key or signature, another file; short names stay as they were.
    EXPECT_EQ(avatarCachePath(s.dir.path, "ana", s.account.avatarUrl), cacheFile);
    // The query does not reach the backend's path but does count for the cache name, so a changed
    // signature means a new file.
    EXPECT_NE(avatarCachePath(s.dir.path, "bo", s.account.avatarUrl), cacheFile);
    EXPECT_NE(avatarCachePath(s.dir.path, "ana", s.account.avatarUrl + "x"), cacheFile);
    // For short names, slashes are dropped, letters lowered and the dot turned into an underscore:
    // "/p/Me.png" becomes "pme_png", set between the key and the extension.
    EXPECT_EQ(avatarCachePath("/d", "ana", "/p/Me.png").filename(), "anapme_png.png");
}

TEST(AvatarsBackend, UploadRefusalsAndASuccessfulUpload) {
    AvatarSession s;
    // The extension is upper case and does not match the PNG content. The upload is accepted by
    // name, and the name is sent unchanged.
    const fs::path image = s.dir.path / "Me.GIF";
    std::ofstream(image, std::ios::binary) << kPng;
    s.account.loggedIn = false;
    EXPECT_EQ(startAvatarUpload(s.jobs, s.services, s.avatars, s.account, s.ownSlot, image, s.status),
              AvatarUploadStart::Refused);
    EXPECT_EQ(s.status, "Login before uploading an avatar.");
    s.account.loggedIn = true;
    EXPECT_EQ(startAvatarUpload(s.jobs, s.services, s.avatars, s.account, s.ownSlot, s.dir.path / "me.tiff",
                                s.status),
              AvatarUploadStart::Refused);
    EXPECT_EQ(s.status, "Choose a png, jpg, webp, gif, or bmp avatar.");
    EXPECT_TRUE(s.jobs.jobs.empty());

    EXPECT_EQ(startAvatarUpload(s.jobs, s.services, s.avatars, s.account, s.ownSlot, image, s.status),
              AvatarUploadStart::Started);
    // The first job is still in the list, so this call gets its own result, distinct from Refused,
    // and adds no second upload.
    EXPECT_EQ(startAvatarUpload(s.jobs, s.services, s.avatars, s.account, s.ownSlot, image, s.status),
              AvatarUploadStart::AlreadyRunning);
    EXPECT_EQ(s.status, "Avatar upload already running.");
    // Completion happens in here: it replaces the status text and stores the address from the
    // reply in the account.
    ASSERT_TRUE(finishOnlineJobs(s.jobs));
    EXPECT_EQ(s.status, "Avatar updated.");
    EXPECT_EQ(s.account.avatarUrl, "https://elsewhere.example/avatars/uploaded.png?v=2");
    waitForAvatarDecodes(s.avatars);
    // The first sync after completion sees the account's new address, and the second takes the
    // picture decoded for it.
    s.frame();
    s.frame();
    EXPECT_TRUE(isAvatarLoaded(s.avatars.slot(AvatarOwner::LobbyOne)));  // the own lobby slot
    EXPECT_TRUE(isAvatarLoaded(s.accountSlot()));
    const auto uploads = s.backend.requestsTo("/account/avatar");
    ASSERT_EQ(uploads.size(), 1u);
    // The request log holds a mask in place of the token, so the test compares with the mask and
    // not with "tok-1".
    EXPECT_EQ(uploads[0].field("token"), kMaskedToken);
    EXPECT_EQ(uploads[0].field("fileName"), "Me.GIF");
    // Two lower-case hex digits per byte: these eight are the first four bytes of kPng.
    EXPECT_EQ(uploads[0].field("avatarHex").substr(0, 8), "89504e47");
}

TEST(AvatarsBackend, AnUploadCompletesWithTheLoaderOfTheMomentItRuns) {
    AvatarSession s;
    const fs::path image = s.dir.path / "me.png";
    std::ofstream(image, std::ios::binary) << kPng;
    ASSERT_EQ(startAvatarUpload(s.jobs, s.services, s.avatars, s.account, s.ownSlot, image, s.status),
              AvatarUploadStart::Started);
    // The loader there was when the upload started is gone before it completes.
    FakeTextures later;
    // Swapped between start and completion. The upload must look up the loader when it completes,
    // since a copy taken at the start would count in s.fake.
    s.avatars.loader = later.loader();
    for (int i = 0; i < 3; ++i) s.frame();
    EXPECT_EQ(s.status, "Avatar updated.");
    EXPECT_TRUE(isAvatarLoaded(s.avatars.slot(AvatarOwner::LobbyOne)));
    EXPECT_EQ(s.fake.loads, 0);
    EXPECT_EQ(later.loads, 2);  // the own lobby slot and the account
    // Unloads while later still exists: it is declared after s and so destroyed before it. Slots
    // without a picture do not call unload, so the count equals the two loads.
    for (AvatarSlot& slot : s.avatars.slots) unloadAvatarSlot(s.avatars, slot);
    EXPECT_EQ(later.unloads, 2);
}

}  // namespace
}  // namespace kestrove

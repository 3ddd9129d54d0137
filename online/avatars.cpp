/*
 * Brings the pictures behind avatar addresses into three texture slots, by way of a disk cache. A
 * slot is pointed at an address, which gives a cache file; that file is decoded if present,
 * otherwise downloaded by a job whose completion starts the decode. syncAccountAvatar has to run
 * every frame, because it counts down the retry waits and turns finished decodes into textures,
 * for the lobby slots as well. The job completions hold references to the avatar state, and for
 * uploads also to the account and status line, so these must outlive the jobs.
 */
#include "online/avatars.h"

#include <optional>
#include <system_error>
#include <utility>

#include "core/hash.h"
#include "core/text.h"

namespace kestrove {

namespace {

namespace fs = std::filesystem;

std::string avatarJobName(const fs::path& cacheFile) { return "avatar-" + cacheFile.filename().string(); }

bool jobPending(const OnlineJobList& jobs, const std::string& name) {
    for (const OnlineJob& job : jobs.jobs) {
        if (job.name == name) return true;
    }
    return false;
}

bool fileExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// Keyed by file, not by slot: slots that want the same file wait together, and a new failure sets
// the full wait again.
void waitBeforeRetry(AvatarTextures& avatars, const fs::path& cacheFile) {
    avatars.retryWait[cacheFile] = kAvatarRetrySeconds;
}

// Leaves the address and the wanted file alone; unloadAvatarSlot clears those as well. The reset
// texture has id 0, so a second call unloads nothing.
void freeTexture(AvatarTextures& avatars, AvatarSlot& slot) {
    if (isAvatarLoaded(slot) && avatars.loader.unload) avatars.loader.unload(slot.texture);
    slot.texture = Texture2D{};
    slot.loadedPath.clear();
    cancelImageDecode(slot.decode);
}

void decodeInto(AvatarSlot& slot, const fs::path& file, bool justDownloaded) {
    cancelImageDecode(slot.decode);
    slot.decode = startImageDecode(file, kAvatarImageLimits);
    slot.decodingDownload = justDownloaded;
}

// A finished decode of the slot's file: its texture, or a failure that sends
// the file to be fetched again (at once for a cached file, after the retry
// wait for one just downloaded). The refusal text comes back once per address.
std::string takeFinishedDecode(AvatarTextures& avatars, AvatarSlot& slot) {
    std::optional<DecodedImage> image = takeDecodedImage(slot.decode);
    if (!image) return {};
    const Texture2D texture = image->failure == ImageFailure::None && avatars.loader.load
                                  ? avatars.loader.load(*image)
                                  : Texture2D{};
    if (texture.id != 0) {
        slot.texture = texture;
        // Copied before wantedFile is cleared. The empty wantedFile then keeps a later download
        // completion from decoding into this slot again.
        slot.loadedPath = slot.wantedFile;
        slot.wantedFile.clear();
        slot.cacheUnusable = false;
        return {};
    }
    // A bad cached file sets no wait, so the next keepSlotOn passes over it and downloads at once.
    // A bad download also waits, otherwise it would be fetched again and again.
    slot.cacheUnusable = true;
    if (slot.decodingDownload) waitBeforeRetry(avatars, slot.wantedFile);
    if (image->failure != ImageFailure::TooLarge || slot.refusalShown) return {};
    slot.refusalShown = true;
    return std::string(kAvatarTooLargeText);
}

// The steps shared by the account and the lobby slots: the cached file is
// decoded while it is usable, else one download job per cache file, never
// while it waits to retry.
void keepSlotOn(OnlineJobList& jobs, const OnlineServices& services, AvatarTextures& avatars, AvatarSlot& slot,
                std::string_view key, std::string_view address) {
    if (address.empty()) {
        unloadAvatarSlot(avatars, slot);
        return;
    }
    if (address == slot.lastAddress && isAvatarLoaded(slot)) return;
    // unloadAvatarSlot clears lastAddress, so the new address is stored after it. Storing it even
    // when no path follows keeps the slot from being emptied again on each call.
    if (address != slot.lastAddress) {
        unloadAvatarSlot(avatars, slot);
        slot.lastAddress = std::string(address);
    }
    const std::string path = avatarUrlPath(address);
    if (path.empty()) {
        slot.wantedFile.clear();
        return;
    }
    const fs::path cacheFile = avatarCachePath(services.dataFolder, key, address);
    // The file can change under the same address when the key does, for example when a player's
    // name changes before the texture has loaded.
    if (cacheFile != slot.wantedFile) {
        cancelImageDecode(slot.decode);
        slot.cacheUnusable = false;
        slot.wantedFile = cacheFile;
    }
    if (isImageDecodePending(slot.decode)) return;
    const std::string jobName = avatarJobName(cacheFile);
    // A running job needs no second one, even if another slot started it: its completion starts
    // the decode in each slot that wants the file.
    if (jobPending(jobs, jobName) || avatars.retryWait.count(cacheFile) != 0) return;
    if (!slot.cacheUnusable && fileExists(cacheFile)) {
        decodeInto(slot, cacheFile, false);
        return;
    }
    // A damaged cache file is downloaded again over itself.
    startOnlineJob(
        jobs, jobName,
        [client = services.client, backend = services.backend, path, cacheFile] {
            return client.downloadOnlineFile(backend.host, backend.port, path, cacheFile, kAvatarDownloadLimitBytes);
        },
        onAvatarDownloadDone(avatars, cacheFile), true);
}

}  // namespace

AvatarTextureLoader graphicsAvatarLoader() {
    AvatarTextureLoader loader;
    loader.load = [](const DecodedImage& image) { return loadTextureFromDecodedImage(image); };
    loader.unload = [](Texture2D texture) { UnloadTexture(texture); };
    return loader;
}

std::string avatarUrlPath(std::string_view address) {
    if (address.empty()) return {};
    std::string path;
    if (startsWith(address, "http://") || startsWith(address, "https://")) {
        // The search starts 3 characters after the find, behind the scheme's own two slashes, so
        // it stops at the slash that ends the host.
        const size_t slash = address.find('/', address.find("://") + 3);
        if (slash == std::string_view::npos) return {};
        path = std::string(address.substr(slash));
    } else {
        path = std::string(address);
    }
    if (path.empty()) return {};
    if (path.front() != '/') path.insert(path.begin(), '/');
    // Cut after the slash is added, so an address of just "?v=2" gives "/" and not an empty path.
    const size_t cut = path.find_first_of("?#");
    if (cut != std::string::npos) path.erase(cut);
    return path;
}

fs::path avatarCachePath(const fs::path& dataFolder, std::string_view key, std::string_view address) {
    // The extension is read from the path without its query, so "a.jpg?v=2" gives ".jpg". The
    // query stays part of the keyed text below.
    std::string extension = pathExtensionLower(fs::path(avatarUrlPath(address)));
    if (!isImageExtension(extension)) extension = ".png";
    const std::string keyed = std::string(key) + "|" + std::string(address);
    std::string name = fileNameKey(keyed);
    // File systems refuse names above 255 bytes, so a long signed address
    // could never be cached; such a name keeps its start and hashes the whole.
    if (name.size() + extension.size() > kAvatarCacheNameMaxBytes) {
        // A 198-byte name with ".png" makes 202, above 200, and becomes 64 + 1 + 32 + 4 = 101
        // bytes.
        name = name.substr(0, kAvatarCacheNamePrefixBytes) + "-" + md5Hex(keyed);
    }
    return dataFolder / "avatars" / "cache" / (name + extension);
}

bool isImageExtension(std::string_view extension) {
    for (const std::string_view known : {".png", ".jpg", ".jpeg", ".webp", ".gif", ".bmp"}) {
        if (extension == known) return true;
    }
    return false;
}

bool isImagePath(const fs::path& path) { return isImageExtension(pathExtensionLower(path)); }

bool isAvatarLoaded(const AvatarSlot& slot) { return slot.texture.id != 0; }

// retryWait is left as it is, so returning to an address whose file has just failed still waits.
void unloadAvatarSlot(AvatarTextures& avatars, AvatarSlot& slot) {
    freeTexture(avatars, slot);
    slot.lastAddress.clear();
    slot.wantedFile.clear();
    slot.decodingDownload = false;
    slot.cacheUnusable = false;
    slot.refusalShown = false;
}

// A failed lobby picture is tried again when this is called again after the wait;
// syncAccountAvatar takes the slot's decodes but does not ask for its file.
void downloadAvatar(OnlineJobList& jobs, const OnlineServices& services, AvatarTextures& avatars, int lobbySlot,
                    std::string_view playerName, std::string_view address) {
    const int number = lobbySlot == 2 ? 2 : 1;
    const AvatarOwner owner = number == 2 ? AvatarOwner::LobbyTwo : AvatarOwner::LobbyOne;
    const std::string key = playerName.empty() ? std::to_string(number) : std::string(playerName);
    keepSlotOn(jobs, services, avatars, avatars.slot(owner), key, address);
}

std::string syncAccountAvatar(OnlineJobList& jobs, const OnlineServices& services, AvatarTextures& avatars,
                              const OnlineAccount& account, float frameSeconds) {
    // The waits run down before the decodes are taken, so a failure found this frame keeps its
    // full wait, and a wait that ends now already lets the account slot ask again below.
    for (auto entry = avatars.retryWait.begin(); entry != avatars.retryWait.end();) {
        entry->second -= frameSeconds;
        entry = entry->second <= 0 ? avatars.retryWait.erase(entry) : std::next(entry);
    }
    std::string refusal;
    for (AvatarSlot& slot : avatars.slots) {
        if (std::string text = takeFinishedDecode(avatars, slot); !text.empty()) refusal = std::move(text);
    }
    const std::string_view address = account.loggedIn ? std::string_view(account.avatarUrl) : std::string_view();
    const std::string key = account.username.empty() ? "account" : account.username;
    keepSlotOn(jobs, services, avatars, avatars.slot(AvatarOwner::Account), key, address);
    return refusal;
}

OnlineCompletion onAvatarDownloadDone(AvatarTextures& avatars, fs::path cacheFile) {
    return [&avatars, cacheFile = std::move(cacheFile)](OnlineResult result) {
        if (!result.ok) {
            waitBeforeRetry(avatars, cacheFile);
            return;
        }
        // The slots are compared when the job ends, not when it started: one that has moved to
        // another file or been emptied no longer matches.
        for (AvatarSlot& slot : avatars.slots) {
            if (slot.wantedFile != cacheFile) continue;
            slot.cacheUnusable = false;
            decodeInto(slot, cacheFile, true);
        }
    };
}

AvatarUploadStart startAvatarUpload(OnlineJobList& jobs, const OnlineServices& services, AvatarTextures& avatars,
                                    OnlineAccount& account, const int& ownLobbySlot, const fs::path& imagePath,
                                    std::string& statusLine) {
    if (!account.loggedIn) {
        statusLine = "Login before uploading an avatar.";
        return AvatarUploadStart::Refused;
    }
    if (imagePath.empty() || !isImagePath(imagePath)) {
        statusLine = "Choose a png, jpg, webp, gif, or bmp avatar.";
        return AvatarUploadStart::Refused;
    }
    const std::string token = account.token;
    const bool started = startOnlineJob(
        jobs, "avatar-upload",
        [client = services.client, backend = services.backend, token, imagePath] {
            return client.postAvatar(backend.host, backend.port, token, imagePath);
        },
        onAvatarUploadDone(jobs, services, avatars, account, ownLobbySlot, token, statusLine), true);
    statusLine = started ? "Uploading avatar..." : "Avatar upload already running.";
    return started ? AvatarUploadStart::Started : AvatarUploadStart::AlreadyRunning;
}

// ownLobbySlot is a reference so that the slot refreshed is the one held when the reply arrives,
// not when the upload began.
OnlineCompletion onAvatarUploadDone(OnlineJobList& jobs, const OnlineServices& services, AvatarTextures& avatars,
                                    OnlineAccount& account, const int& ownLobbySlot, std::string sentToken,
                                    std::string& statusLine) {
    return [&jobs, &services, &avatars, &account, &ownLobbySlot, sentToken = std::move(sentToken),
            &statusLine](OnlineResult result) {
        statusLine = result.message;
        if (endSessionIfTokenRefused(account, result, sentToken, statusLine)) return;
        if (!result.ok) return;
        // The reply is applied first because the lines below read the name and address from the
        // account. The account's own slot follows in the next syncAccountAvatar.
        account.applyResult(result);
        if (!account.username.empty()) {
            downloadAvatar(jobs, services, avatars, ownLobbySlot == 2 ? 2 : 1, account.username, account.avatarUrl);
        }
    };
}

}  // namespace kestrove

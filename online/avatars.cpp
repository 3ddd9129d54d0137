#include "online/avatars.h"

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

void waitBeforeRetry(AvatarTextures& avatars, const fs::path& cacheFile) {
    avatars.retryWait[cacheFile] = kAvatarRetrySeconds;
}

// The steps shared by the account and the lobby slots: the cached file when
// it loads, else one download job per cache file, never while it waits to retry.
void keepSlotOn(OnlineJobList& jobs, const OnlineServices& services, AvatarTextures& avatars,
                const AvatarTextureLoader& loader, AvatarSlot& slot, std::string_view key,
                std::string_view address) {
    if (address.empty()) {
        slot.lastAddress.clear();
        slot.wantedFile.clear();
        syncAvatarTexture(slot, loader, {});
        return;
    }
    if (address == slot.lastAddress && isAvatarLoaded(slot)) return;
    if (address != slot.lastAddress) {
        slot.lastAddress = std::string(address);
        syncAvatarTexture(slot, loader, {});
    }
    const std::string path = avatarUrlPath(address);
    if (path.empty()) {
        slot.wantedFile.clear();
        return;
    }
    const fs::path cacheFile = avatarCachePath(services.dataFolder, key, address);
    slot.wantedFile = cacheFile;
    const std::string jobName = avatarJobName(cacheFile);
    if (jobPending(jobs, jobName) || avatars.retryWait.count(cacheFile) != 0) return;
    if (fileExists(cacheFile)) {
        syncAvatarTexture(slot, loader, cacheFile);
        if (isAvatarLoaded(slot)) {
            slot.wantedFile.clear();
            return;
        }
    }
    // A damaged cache file is downloaded again over itself.
    startOnlineJob(
        jobs, jobName,
        [client = services.client, backend = services.backend, path, cacheFile] {
            return client.downloadOnlineFile(backend.host, backend.port, path, cacheFile, kAvatarDownloadLimitBytes);
        },
        onAvatarDownloadDone(avatars, loader, cacheFile), true);
}

}  // namespace

AvatarTextureLoader graphicsAvatarLoader() {
    AvatarTextureLoader loader;
    loader.load = [](const fs::path& path) { return LoadTexture(path.string().c_str()); };
    loader.unload = [](Texture2D texture) { UnloadTexture(texture); };
    return loader;
}

std::string avatarUrlPath(std::string_view address) {
    if (address.empty()) return {};
    std::string path;
    if (startsWith(address, "http://") || startsWith(address, "https://")) {
        const size_t slash = address.find('/', address.find("://") + 3);
        if (slash == std::string_view::npos) return {};
        path = std::string(address.substr(slash));
    } else {
        path = std::string(address);
    }
    if (path.empty()) return {};
    if (path.front() != '/') path.insert(path.begin(), '/');
    const size_t cut = path.find_first_of("?#");
    if (cut != std::string::npos) path.erase(cut);
    return path;
}

fs::path avatarCachePath(const fs::path& dataFolder, std::string_view key, std::string_view address) {
    std::string extension = pathExtensionLower(fs::path(avatarUrlPath(address)));
    if (!isImageExtension(extension)) extension = ".png";
    const std::string keyed = std::string(key) + "|" + std::string(address);
    std::string name = fileNameKey(keyed);
    // File systems refuse names above 255 bytes; a long signed address would
    // never be cached. Such names keep their start and end in a hash of the whole.
    if (name.size() + extension.size() > kAvatarCacheNameMaxBytes) {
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

void syncAvatarTexture(AvatarSlot& slot, const AvatarTextureLoader& loader, const fs::path& wanted) {
    if (wanted == slot.loadedPath && (wanted.empty() || isAvatarLoaded(slot))) return;
    if (isAvatarLoaded(slot) && loader.unload) loader.unload(slot.texture);
    slot.texture = Texture2D{};
    slot.loadedPath.clear();
    if (wanted.empty() || !fileExists(wanted) || !loader.load) return;
    const Texture2D texture = loader.load(wanted);
    if (texture.id == 0) return;
    slot.texture = texture;
    slot.loadedPath = wanted;
}

void downloadAvatar(OnlineJobList& jobs, const OnlineServices& services, AvatarTextures& avatars,
                    const AvatarTextureLoader& loader, int lobbySlot, std::string_view playerName,
                    std::string_view address) {
    const int number = lobbySlot == 2 ? 2 : 1;
    const AvatarOwner owner = number == 2 ? AvatarOwner::LobbyTwo : AvatarOwner::LobbyOne;
    const std::string key = playerName.empty() ? std::to_string(number) : std::string(playerName);
    keepSlotOn(jobs, services, avatars, loader, avatars.slot(owner), key, address);
}

void syncAccountAvatar(OnlineJobList& jobs, const OnlineServices& services, AvatarTextures& avatars,
                       const AvatarTextureLoader& loader, const OnlineAccount& account, float frameSeconds) {
    for (auto entry = avatars.retryWait.begin(); entry != avatars.retryWait.end();) {
        entry->second -= frameSeconds;
        entry = entry->second <= 0 ? avatars.retryWait.erase(entry) : std::next(entry);
    }
    const std::string_view address = account.loggedIn ? std::string_view(account.avatarUrl) : std::string_view();
    const std::string key = account.username.empty() ? "account" : account.username;
    keepSlotOn(jobs, services, avatars, loader, avatars.slot(AvatarOwner::Account), key, address);
}

OnlineCompletion onAvatarDownloadDone(AvatarTextures& avatars, const AvatarTextureLoader& loader,
                                      fs::path cacheFile) {
    return [&avatars, &loader, cacheFile = std::move(cacheFile)](OnlineResult result) {
        if (!result.ok) {
            waitBeforeRetry(avatars, cacheFile);
            return;
        }
        for (AvatarSlot& slot : avatars.slots) {
            if (slot.wantedFile != cacheFile) continue;
            syncAvatarTexture(slot, loader, cacheFile);
            if (isAvatarLoaded(slot)) {
                slot.wantedFile.clear();
            } else {
                waitBeforeRetry(avatars, cacheFile);
            }
        }
    };
}

AvatarUploadStart startAvatarUpload(OnlineJobList& jobs, const OnlineServices& services, AvatarTextures& avatars,
                                    const AvatarTextureLoader& loader, OnlineAccount& account,
                                    const int& ownLobbySlot, const fs::path& imagePath, std::string& statusLine) {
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
        onAvatarUploadDone(jobs, services, avatars, loader, account, ownLobbySlot, token, statusLine), true);
    statusLine = started ? "Uploading avatar..." : "Avatar upload already running.";
    return started ? AvatarUploadStart::Started : AvatarUploadStart::AlreadyRunning;
}

OnlineCompletion onAvatarUploadDone(OnlineJobList& jobs, const OnlineServices& services, AvatarTextures& avatars,
                                    const AvatarTextureLoader& loader, OnlineAccount& account,
                                    const int& ownLobbySlot, std::string sentToken, std::string& statusLine) {
    return [&jobs, &services, &avatars, &loader, &account, &ownLobbySlot, sentToken = std::move(sentToken),
            &statusLine](OnlineResult result) {
        statusLine = result.message;
        if (endSessionIfTokenRefused(account, result, sentToken, statusLine)) return;
        if (!result.ok) return;
        account.applyResult(result);
        if (!account.username.empty()) {
            downloadAvatar(jobs, services, avatars, loader, ownLobbySlot == 2 ? 2 : 1, account.username,
                           account.avatarUrl);
        }
    };
}

}  // namespace kestrove

// Avatar images: the address rules, the local cache under
// "avatars"/"cache", the download jobs and the three texture slots (the
// account and the two lobby slots). Cache files are decoded on the image
// worker; textures are made and freed only on the main thread, through a
// loader seam so the rules run headless in tests.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "online/online_account.h"
#include "online/online_jobs.h"
#include "online/online_services.h"
#include "platform/rl/image_decode.h"
#include "platform/rl/raylib.h"

namespace kestrove {

// A failed avatar is asked for again only after this much frame time.
inline constexpr float kAvatarRetrySeconds = 30.0f;
// Longest cache file name kept as it is, and the part of a longer one kept
// in front of its hash.
inline constexpr size_t kAvatarCacheNameMaxBytes = 200;
inline constexpr size_t kAvatarCacheNamePrefixBytes = 64;
// Avatar downloads are cut off above this size.
inline constexpr uint64_t kAvatarDownloadLimitBytes = kAvatarImageLimits.maxFileBytes;

inline constexpr std::string_view kAvatarTooLargeText = "Avatar image is too large.";

// How textures are made from finished pixels and freed; a texture with id 0
// did not load.
struct AvatarTextureLoader {
    std::function<Texture2D(const DecodedImage&)> load;
    std::function<void(Texture2D)> unload;
};

// The loader the game uses: textures of the graphics layer.
AvatarTextureLoader graphicsAvatarLoader();

struct AvatarSlot {
    Texture2D texture{};
    std::filesystem::path loadedPath;  // the file now in the texture
    std::string lastAddress;           // the address last asked for
    std::filesystem::path wantedFile;  // its cache file, while the texture waits for it
    ImageDecode decode;                // that file on the image worker
    bool decodingDownload = false;     // the file being decoded has just been downloaded
    bool cacheUnusable = false;        // the cached file did not load: fetch it again
    bool refusalShown = false;         // the address's picture was refused, and the status said so
};

enum class AvatarOwner { Account = 0, LobbyOne = 1, LobbyTwo = 2 };

struct AvatarTextures {
    std::array<AvatarSlot, 3> slots{};
    // Cache files whose download or load failed, with the frame time left
    // before they are asked for again.
    std::map<std::filesystem::path, float> retryWait;
    // Looked up whenever a texture is made or freed, so no completion keeps
    // a loader of its own that could be gone by the time it runs.
    AvatarTextureLoader loader = graphicsAvatarLoader();

    AvatarSlot& slot(AvatarOwner owner) { return slots[static_cast<size_t>(owner)]; }
};

// The path part of an address on the backend host ("http(s)://host/p?q" gives
// "/p"; a bare path gets a leading '/'); empty when there is none.
std::string avatarUrlPath(std::string_view address);
// dataFolder/"avatars"/"cache"/fileNameKey(key + "|" + address) + the image
// extension of the address's path (".png" when it has none). A name that
// would pass kAvatarCacheNameMaxBytes becomes the first
// kAvatarCacheNamePrefixBytes of that name, '-' and the MD5 of key + "|" +
// address, so every address still has exactly one file.
std::filesystem::path avatarCachePath(const std::filesystem::path& dataFolder, std::string_view key,
                                      std::string_view address);
// Exactly one of ".png", ".jpg", ".jpeg", ".webp", ".gif", ".bmp".
bool isImageExtension(std::string_view extension);
bool isImagePath(const std::filesystem::path& path);

bool isAvatarLoaded(const AvatarSlot& slot);

// Empties a slot: its texture is freed, a decode dropped, its address forgotten.
void unloadAvatarSlot(AvatarTextures& avatars, AvatarSlot& slot);

// Keeps a lobby slot (2, else 1) on an address: a cached file is decoded; a
// missing or damaged one is downloaded by a job keyed by the cache file,
// unless that file failed less than kAvatarRetrySeconds ago.
void downloadAvatar(OnlineJobList& jobs, const OnlineServices& services, AvatarTextures& avatars, int lobbySlot,
                    std::string_view playerName, std::string_view address);

// Every frame: advances the retry waits, turns finished decodes into
// textures (a file that does not load, or is refused, counts as a failed
// download), then keeps the account slot on the account's avatar address as
// downloadAvatar does (logged out or without an address the texture is
// unloaded). Returns kAvatarTooLargeText the first time a slot's picture is
// refused for its size, else "".
std::string syncAccountAvatar(OnlineJobList& jobs, const OnlineServices& services, AvatarTextures& avatars,
                              const OnlineAccount& account, float frameSeconds);

// Completion of an avatar download: every slot still waiting for the file
// has it decoded; a failed download starts its retry wait.
OnlineCompletion onAvatarDownloadDone(AvatarTextures& avatars, std::filesystem::path cacheFile);

enum class AvatarUploadStart { Started, AlreadyRunning, Refused };

// The account screen's Upload Avatar row: refuses (status text; the caller
// plays the error sound) when logged out or the path is not an image path,
// else starts "avatar-upload" unique.
AvatarUploadStart startAvatarUpload(OnlineJobList& jobs, const OnlineServices& services, AvatarTextures& avatars,
                                    OnlineAccount& account, const int& ownLobbySlot,
                                    const std::filesystem::path& imagePath, std::string& statusLine);

// Completion of "avatar-upload": the status takes the message; ok applies the
// reply (its avatarUrl becomes the account's) and refreshes the own lobby slot.
OnlineCompletion onAvatarUploadDone(OnlineJobList& jobs, const OnlineServices& services, AvatarTextures& avatars,
                                    OnlineAccount& account, const int& ownLobbySlot, std::string sentToken,
                                    std::string& statusLine);

}  // namespace kestrove

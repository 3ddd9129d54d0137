#include "online/update_check.h"

#include "core/path_safety.h"
#include "core/text.h"

namespace kestrove {

namespace {

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > kMaxUpdateFileNameLength || name.front() == '.') return false;
    for (const char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '.' || c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

}  // namespace

OnlineWork versionCheckJobWork(const OnlineServices& services) {
    return [client = services.client, download = services.download] {
        return client.getLatestVersion(download.host, download.port);
    };
}

OnlineCompletion onVersionCheckDone(UpdateState& update, const OnlineServices& services, std::string& statusLine) {
    const std::string ownAddress = buildOnlineUrl(services.download.host, services.download.port, "");
    return [&update, ownAddress, &statusLine](OnlineResult result) {
        if (!result.ok) return;
        const std::string version = clipText(findReplyValue(result, "version"), kOnlineTextMaxBytes);
        if (version.empty() || version == kClientVersion) return;
        std::string artifact = findReplyValue(result, "windowsArtifact");
        if (artifact.empty()) artifact = findReplyValue(result, "download");
        if (startsWith(artifact, ownAddress)) artifact.erase(0, ownAddress.size());
        update.latestVersion = version;
        update.artifactPath = startsWith(artifact, "/") ? artifact : std::string();
        update.known = true;
        statusLine = "Update " + version + " available. Press U on the main menu to download it.";
    };
}

bool startVersionCheck(OnlineJobList& jobs, const OnlineServices& services, UpdateState& update,
                       std::string& statusLine) {
    return startOnlineJob(jobs, "version-check", versionCheckJobWork(services),
                          onVersionCheckDone(update, services, statusLine), true);
}

std::optional<std::filesystem::path> updateDestination(const std::filesystem::path& dataFolder,
                                                       std::string_view artifactPath) {
    const std::string name = lastPathSegment(artifactPath);
    if (!isPlainFileName(name)) return std::nullopt;
    const std::filesystem::path folder = dataFolder / "updates";
    std::filesystem::path destination = folder / name;
    // The name rules already keep it there; the check states the boundary.
    if (destination.parent_path() != folder || !isPathInside(destination, folder)) return std::nullopt;
    return destination;
}

bool pressUpdateKey(OnlineJobList& jobs, const OnlineServices& services, const UpdateState& update,
                    std::string& statusLine) {
    if (!update.known) return false;
    if (update.artifactPath.empty()) {
        statusLine = "Update is available, but the download manifest is missing this platform build.";
        return false;
    }
    const auto destination = updateDestination(services.dataFolder, update.artifactPath);
    if (!destination) {
        statusLine = "Update download refused: the manifest names no plain file name.";
        return false;
    }
    statusLine = "Downloading Kestrove " + update.latestVersion + "...";
    return startOnlineJob(
        jobs, "client-update-download",
        [client = services.client, download = services.download, path = update.artifactPath,
         destination = *destination] {
            return client.downloadOnlineFile(download.host, download.port, path, destination);
        },
        onUpdateDownloadDone(statusLine), true);
}

OnlineCompletion onUpdateDownloadDone(std::string& statusLine) {
    return [&statusLine](OnlineResult result) {
        statusLine = result.ok ? "Update downloaded: " + findReplyValue(result, "path") : result.message;
    };
}

}  // namespace kestrove

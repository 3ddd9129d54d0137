// The start-up update check against the download host's "/latest.txt" and
// the U download of the named build into the data folder's "updates". The
// download is only stored: nothing runs, opens or unpacks it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "online/online_jobs.h"
#include "online/online_services.h"

namespace kestrove {

struct UpdateState {
    std::string latestVersion;
    std::string artifactPath;  // a path on the download host; empty when unusable
    bool known = false;
};

// Longest file name accepted from the manifest for the downloaded build.
inline constexpr size_t kMaxUpdateFileNameLength = 128;

// Work of "version-check": GET /latest.txt on the download host.
OnlineWork versionCheckJobWork(const OnlineServices& services);

// Completion of "version-check": only an ok reply whose version is not empty
// and differs from this build's makes the update known (with the artifact
// path, windowsArtifact before download, the host's own address removed,
// kept only when it starts with '/') and announces it. Anything else says
// nothing.
OnlineCompletion onVersionCheckDone(UpdateState& update, const OnlineServices& services, std::string& statusLine);

// Starts "version-check" once (unique).
bool startVersionCheck(OnlineJobList& jobs, const OnlineServices& services, UpdateState& update,
                       std::string& statusLine);

// dataFolder/"updates"/<last segment of the artifact path>, only when that
// segment is a plain file name (letters, digits, '.', '_', '-', at most 128,
// not starting with '.'); otherwise empty.
std::optional<std::filesystem::path> updateDestination(const std::filesystem::path& dataFolder,
                                                       std::string_view artifactPath);

// The U key while an update is known: starts "client-update-download" unique
// into updateDestination, or says why it cannot. A second press while the
// download runs repeats the status and starts nothing. True when started.
bool pressUpdateKey(OnlineJobList& jobs, const OnlineServices& services, const UpdateState& update,
                    std::string& statusLine);

// Completion of "client-update-download": "Update downloaded: " and the path,
// or the download's failure message.
OnlineCompletion onUpdateDownloadDone(std::string& statusLine);

}  // namespace kestrove

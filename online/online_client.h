// The backend's endpoints, one operation each, and the file download. Every
// operation blocks and returns the request's OnlineResult unchanged (replies
// are read by the callers), so they run only in background-job work.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/chart.h"
#include "online/online_reply.h"
#include "online/online_request.h"

namespace kestrove {

// Upper bound of a download unless the caller names one.
inline constexpr uint64_t kDefaultDownloadLimitBytes = 1ULL << 30;
// Bounds of the files that travel hex-encoded in uploads.
inline constexpr uint64_t kReplayUploadLimitBytes = 5242880;
inline constexpr uint64_t kAvatarUploadLimitBytes = 2097152;

// Holds only the limits its requests use, so a background job can keep a copy.
// Parameters after host and port are listed in the order they travel; GET
// parameters go in the query, POST parameters in the form body.
struct OnlineClient {
    OnlineLimits limits;

    // GET /latest.txt (on the download host).
    OnlineResult getLatestVersion(std::string_view host, uint16_t port) const;
    // GET /deployment.
    OnlineResult getDeployment(std::string_view host, uint16_t port) const;
    // GET /health.
    OnlineResult getHealth(std::string_view host, uint16_t port) const;
    // GET /online.
    OnlineResult getOnlinePlayers(std::string_view host, uint16_t port) const;
    // GET /rankings.
    OnlineResult getRankings(std::string_view host, uint16_t port) const;
    // GET /friends?token.
    OnlineResult getFriends(std::string_view host, uint16_t port, std::string_view token) const;
    // GET /achievements?token.
    OnlineResult getAchievements(std::string_view host, uint16_t port, std::string_view token) const;
    // GET /chat?token&since; a negative since is sent as 0.
    OnlineResult getChat(std::string_view host, uint16_t port, std::string_view token, int64_t since) const;
    // GET /leaderboard?chartId.
    OnlineResult getLeaderboard(std::string_view host, uint16_t port, std::string_view chartId) const;
    // GET /matches/state?token&matchId&since; since is sent as it is, negative too.
    OnlineResult getMatchState(std::string_view host, uint16_t port, std::string_view token,
                               std::string_view matchId, int64_t since) const;

    // POST /login.
    OnlineResult postLogin(std::string_view host, uint16_t port, std::string_view username,
                           std::string_view password, std::string_view clientVersion, std::string_view clientHash,
                           std::string_view hwid) const;
    // POST /presence.
    OnlineResult postPresence(std::string_view host, uint16_t port, std::string_view token,
                              std::string_view clientVersion, std::string_view clientHash,
                              std::string_view hwid) const;
    // POST /matches/queue (empty chart fields join the queue).
    OnlineResult postMatchQueue(std::string_view host, uint16_t port, std::string_view token,
                                std::string_view chartId, std::string_view chartTitle,
                                std::string_view chartPayload) const;
    // POST /matches/ready with ready 1 or 0.
    OnlineResult postMatchReady(std::string_view host, uint16_t port, std::string_view token,
                                std::string_view matchId, bool ready) const;
    // POST /matches/start.
    OnlineResult postMatchStart(std::string_view host, uint16_t port, std::string_view token,
                                std::string_view matchId) const;
    // POST /matches/input: lane and kind as integers, song time with four decimals.
    OnlineResult postMatchInput(std::string_view host, uint16_t port, std::string_view token,
                                std::string_view matchId, Direction direction, NoteKind kind,
                                double songTime) const;
    // POST /matches/burst.
    OnlineResult postMatchBurst(std::string_view host, uint16_t port, std::string_view token,
                                std::string_view matchId) const;
    // POST /matches/skip: action "request" or "accept", song time with four decimals.
    OnlineResult postMatchSkip(std::string_view host, uint16_t port, std::string_view token,
                               std::string_view matchId, std::string_view action, double songTime) const;
    // POST /matches/finish with result "win" or "loss".
    OnlineResult postMatchFinish(std::string_view host, uint16_t port, std::string_view token,
                                 std::string_view matchId, bool won) const;
    // POST /matches/leave.
    OnlineResult postMatchLeave(std::string_view host, uint16_t port, std::string_view token,
                                std::string_view matchId) const;
    // POST /chat/send.
    OnlineResult postChatMessage(std::string_view host, uint16_t port, std::string_view token,
                                 std::string_view text) const;
    // POST /scores: twelve fields, then replayHex, replayId, replayInputCount
    // (negative sent as 0) and replayChecksum when not autoplay and the replay
    // file holds 1 byte to 5 MiB; otherwise the score goes without them.
    OnlineResult postScore(std::string_view host, uint16_t port, std::string_view token, std::string_view chartId,
                           std::string_view chartTitle, int32_t chartMeter, int64_t score, double accuracy,
                           bool autoplay, bool failed, std::string_view mode, std::string_view clientVersion,
                           std::string_view clientHash, std::string_view hwid,
                           const std::filesystem::path& replayFile, std::string_view replayId,
                           int64_t replayInputCount, std::string_view replayChecksum) const;
    // POST /account/avatar with fileName and avatarHex. An image that is
    // missing, empty or above 2 MiB sends nothing and fails with
    // "Avatar file was missing or larger than 2 MB.".
    OnlineResult postAvatar(std::string_view host, uint16_t port, std::string_view token,
                            const std::filesystem::path& imageFile) const;

    // Streams one file to destination + ".part" and renames it into place when
    // it arrived whole: ok with "Downloaded online file." and one line
    // "path=<destination>". Redirects are followed to https only. Every failure
    // removes the partial file and leaves an existing destination as it was;
    // a body above maxBytes fails with "Online file was too large.".
    OnlineResult downloadOnlineFile(std::string_view host, uint16_t port, std::string_view path,
                                    const std::filesystem::path& destination,
                                    uint64_t maxBytes = kDefaultDownloadLimitBytes) const;
};

}  // namespace kestrove

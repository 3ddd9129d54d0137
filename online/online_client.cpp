/*
 * Maps each backend operation to one HTTP request. Reads go through get, which puts parameters
 * into the query string; changes go through post, which sends them as form fields. Both end in
 * onlineRequest with the client's limits, and its OnlineResult is handed back untouched. The
 * methods are const and keep nothing between calls, so a job can work on its own copy of the
 * client. Files are read and hex-coded here before they join a form.
 */
#include "online/online_client.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "core/number_text.h"
#include "online/file_encoding.h"

namespace kestrove {

namespace {

using QueryParams = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// The first pair is joined with "?" and later ones with "&", so "/chat" with token "ab" and since
// "5" becomes "/chat?token=ab&since=5". With no pairs the path comes back unchanged. Values go
// through queryParam and should be passed in raw.
std::string withQuery(std::string_view path, QueryParams params) {
    std::string out(path);
    char separator = '?';
    for (const auto& [key, value] : params) {
        out.push_back(separator);
        out += queryParam(key, value);
        separator = '&';
    }
    return out;
}

// QueryParams holds views and owns no text, so the strings behind it must live until this call
// returns; the joined path is a temporary that lasts for the request.
OnlineResult get(const OnlineClient& client, std::string_view host, uint16_t port, std::string_view path,
                 QueryParams params = {}) {
    return onlineRequest(host, port, "GET", withQuery(path, params), {}, client.limits);
}

// The fields are taken by value as owned strings, which is why callers build a std::string from
// each view they pass.
OnlineResult post(const OnlineClient& client, std::string_view host, uint16_t port, std::string_view path,
                  FormFields fields) {
    return onlineRequest(host, port, "POST", path, fields, client.limits);
}

// Writes "1" or "0", the first of which parseReadyFlag reads as true when the server sends such a
// value back.
std::string flag(bool value) { return value ? "1" : "0"; }

// A fixed four decimals gives times and accuracy one form: 12.5 goes out as "12.5000", which for a
// time in seconds is a resolution of a tenth of a millisecond.
std::string fourDecimals(double value) { return formatDoubleFixed(value, 4); }

}  // namespace

OnlineResult OnlineClient::getLatestVersion(std::string_view host, uint16_t port) const {
    return get(*this, host, port, "/latest.txt");
}

OnlineResult OnlineClient::getDeployment(std::string_view host, uint16_t port) const {
    return get(*this, host, port, "/deployment");
}

OnlineResult OnlineClient::getHealth(std::string_view host, uint16_t port) const {
    return get(*this, host, port, "/health");
}

OnlineResult OnlineClient::getOnlinePlayers(std::string_view host, uint16_t port) const {
    return get(*this, host, port, "/online");
}

OnlineResult OnlineClient::getRankings(std::string_view host, uint16_t port) const {
    return get(*this, host, port, "/rankings");
}

// The token travels as a query parameter here, because a GET in this client has no form fields to
// carry it.
OnlineResult OnlineClient::getFriends(std::string_view host, uint16_t port, std::string_view token) const {
    return get(*this, host, port, "/friends", {{"token", token}});
}

OnlineResult OnlineClient::getAchievements(std::string_view host, uint16_t port, std::string_view token) const {
    return get(*this, host, port, "/achievements", {{"token", token}});
}

// A negative since is raised to 0, so -1 asks from the beginning. The int64_t is spelled out for
// std::max because the literal 0 is an int and the types would not match. sinceText owns the
// digits that the query pair merely points at.
OnlineResult OnlineClient::getChat(std::string_view host, uint16_t port, std::string_view token,
                                   int64_t since) const {
    const std::string sinceText = formatInt(std::max<int64_t>(since, 0));
    return get(*this, host, port, "/chat", {{"token", token}, {"since", sinceText}});
}

OnlineResult OnlineClient::getLeaderboard(std::string_view host, uint16_t port, std::string_view chartId) const {
    return get(*this, host, port, "/leaderboard", {{"chartId", chartId}});
}

// Unlike in getChat, since is sent as given. parseMatchState reads the reply, and its lastEvent is
// the highest event number seen so far.
OnlineResult OnlineClient::getMatchState(std::string_view host, uint16_t port, std::string_view token,
                                         std::string_view matchId, int64_t since) const {
    const std::string sinceText = formatInt(since);
    return get(*this, host, port, "/matches/state", {{"token", token}, {"matchId", matchId}, {"since", sinceText}});
}

OnlineResult OnlineClient::postLogin(std::string_view host, uint16_t port, std::string_view username,
                                     std::string_view password, std::string_view clientVersion,
                                     std::string_view clientHash, std::string_view hwid) const {
    return post(*this, host, port, "/login",
                {{"username", std::string(username)},
                 {"password", std::string(password)},
                 {"clientVersion", std::string(clientVersion)},
                 {"clientHash", std::string(clientHash)},
                 {"hwid", std::string(hwid)}});
}

// Sends the same client details as the login, with the token in place of name and password.
OnlineResult OnlineClient::postPresence(std::string_view host, uint16_t port, std::string_view token,
                                        std::string_view clientVersion, std::string_view clientHash,
                                        std::string_view hwid) const {
    return post(*this, host, port, "/presence",
                {{"token", std::string(token)},
                 {"clientVersion", std::string(clientVersion)},
                 {"clientHash", std::string(clientHash)},
                 {"hwid", std::string(hwid)}});
}

// The payload is copied into the form, so a large package is held twice while the request runs.
// The text is sent as it is, without hex coding, which receiveLobbyChart recognises by its prefix.
OnlineResult OnlineClient::postMatchQueue(std::string_view host, uint16_t port, std::string_view token,
                                          std::string_view chartId, std::string_view chartTitle,
                                          std::string_view chartPayload) const {
    return post(*this, host, port, "/matches/queue",
                {{"token", std::string(token)},
                 {"chartId", std::string(chartId)},
                 {"chartTitle", std::string(chartTitle)},
                 {"chartPayload", std::string(chartPayload)}});
}

// The wanted state is sent outright and not as a toggle, so repeating the request asks for the
// same state again.
OnlineResult OnlineClient::postMatchReady(std::string_view host, uint16_t port, std::string_view token,
                                          std::string_view matchId, bool ready) const {
    return post(*this, host, port, "/matches/ready",
                {{"token", std::string(token)}, {"matchId", std::string(matchId)}, {"ready", flag(ready)}});
}

OnlineResult OnlineClient::postMatchStart(std::string_view host, uint16_t port, std::string_view token,
                                          std::string_view matchId) const {
    return post(*this, host, port, "/matches/start",
                {{"token", std::string(token)}, {"matchId", std::string(matchId)}});
}

// Direction and kind travel as their enum numbers, so reordering either enum changes what is sent.
// parseMatchEvent clamps the same numbers to 0..3 and 0..2 when an event comes back.
OnlineResult OnlineClient::postMatchInput(std::string_view host, uint16_t port, std::string_view token,
                                          std::string_view matchId, Direction direction, NoteKind kind,
                                          double songTime) const {
    return post(*this, host, port, "/matches/input",
                {{"token", std::string(token)},
                 {"matchId", std::string(matchId)},
                 {"direction", formatInt(static_cast<int32_t>(direction))},
                 {"kind", formatInt(static_cast<int32_t>(kind))},
                 {"songTime", fourDecimals(songTime)}});
}

// Carries no time or direction, just who sends it and for which match.
OnlineResult OnlineClient::postMatchBurst(std::string_view host, uint16_t port, std::string_view token,
                                          std::string_view matchId) const {
    return post(*this, host, port, "/matches/burst",
                {{"token", std::string(token)}, {"matchId", std::string(matchId)}});
}

// The action text is passed through unchecked by this method, so the caller has to use a word the
// server knows.
OnlineResult OnlineClient::postMatchSkip(std::string_view host, uint16_t port, std::string_view token,
                                         std::string_view matchId, std::string_view action,
                                         double songTime) const {
    return post(*this, host, port, "/matches/skip",
                {{"token", std::string(token)},
                 {"matchId", std::string(matchId)},
                 {"action", std::string(action)},
                 {"songTime", fourDecimals(songTime)}});
}

// The outcome has two values, so a caller with a draw must decide which of "win" or "loss" to
// report.
OnlineResult OnlineClient::postMatchFinish(std::string_view host, uint16_t port, std::string_view token,
                                           std::string_view matchId, bool won) const {
    return post(*this, host, port, "/matches/finish",
                {{"token", std::string(token)}, {"matchId", std::string(matchId)}, {"result", won ? "win" : "loss"}});
}

OnlineResult OnlineClient::postMatchLeave(std::string_view host, uint16_t port, std::string_view token,
                                          std::string_view matchId) const {
    return post(*this, host, port, "/matches/leave",
                {{"token", std::string(token)}, {"matchId", std::string(matchId)}});
}

OnlineResult OnlineClient::postChatMessage(std::string_view host, uint16_t port, std::string_view token,
                                           std::string_view text) const {
    return post(*this, host, port, "/chat/send", {{"token", std::string(token)}, {"text", std::string(text)}});
}

OnlineResult OnlineClient::postScore(std::string_view host, uint16_t port, std::string_view token,
                                     std::string_view chartId, std::string_view chartTitle, int32_t chartMeter,
                                     int64_t score, double accuracy, bool autoplay, bool failed,
                                     std::string_view mode, std::string_view clientVersion,
                                     std::string_view clientHash, std::string_view hwid,
                                     const std::filesystem::path& replayFile, std::string_view replayId,
                                     int64_t replayInputCount, std::string_view replayChecksum) const {
    // This list is a named variable, unlike in the other posts, because the replay fields may be
    // added to it below.
    FormFields fields = {
        {"token", std::string(token)},
        {"chartId", std::string(chartId)},
        {"chartTitle", std::string(chartTitle)},
        {"chartMeter", formatInt(chartMeter)},
        {"score", formatInt(score)},
        {"accuracy", fourDecimals(accuracy)},
        {"autoplay", flag(autoplay)},
        {"failed", flag(failed)},
        {"mode", std::string(mode)},
        {"clientVersion", std::string(clientVersion)},
        {"clientHash", std::string(clientHash)},
        {"hwid", std::string(hwid)},
    };
    // The replay is an optional extra. An autoplay run or an empty path skips it, and a file that
    // is missing, empty or over the limit leaves the four replay fields out together while the
    // score is still sent.
    if (!autoplay && !replayFile.empty()) {
        if (const auto replay = readFileLimited(replayFile, kReplayUploadLimitBytes)) {
            // Hex doubles the size: the bytes 0x4B 0x0A become "4b0a", so the form can carry up to
            // twice kReplayUploadLimitBytes for this field.
            fields.emplace_back("replayHex", hexEncodeLower(*replay));
            fields.emplace_back("replayId", std::string(replayId));
            // A negative count is sent as 0.
            fields.emplace_back("replayInputCount", formatInt(std::max<int64_t>(replayInputCount, 0)));
            fields.emplace_back("replayChecksum", std::string(replayChecksum));
        }
    }
    // Moved to avoid a second copy of the replay text; fields must not be used after this.
    return post(*this, host, port, "/scores", std::move(fields));
}

OnlineResult OnlineClient::postAvatar(std::string_view host, uint16_t port, std::string_view token,
                                      const std::filesystem::path& imageFile) const {
    // Without a readable image no request is made, and the failed result takes the same route to
    // the caller as a server refusal. An empty file or a folder ends here too, with the same
    // message.
    const auto image = readFileLimited(imageFile, kAvatarUploadLimitBytes);
    if (!image) return failedOnlineResult("Avatar file was missing or larger than 2 MB.");
    // The name sent is the last part of the path, so "pictures/me.png" goes out as "me.png" and
    // the player's folders stay private.
    return post(*this, host, port, "/account/avatar",
                {{"token", std::string(token)},
                 {"fileName", imageFile.filename().string()},
                 {"avatarHex", hexEncodeLower(*image)}});
}

}  // namespace kestrove

/*
 * Keeps the signed-in account in step with the backend. Login and presence are each split into a
 * work function, which sends the request from copied values, and a completion, which writes the
 * result into the account and the status line. A successful login stores the token that later
 * heartbeats send, and a refused heartbeat takes it away again. The completions hold references to
 * the account, status line, profiles, panel and password field they are given, so those objects
 * must outlive the job.
 */
#include "online/online_account.h"

#include <algorithm>
#include <utility>

#include "core/number_text.h"
#include "online/online_list_rows.h"

namespace kestrove {

void OnlineAccount::applyResult(const OnlineResult& result) {
    if (!result.ok) return;
    rating = std::max(result.rating, 0);
    // Elo and the avatar address keep their old value when the reply has nothing usable, while the
    // other numbers are overwritten, so a rating of 0 or -5 in an ok reply stores 0.
    if (result.elo > 0) elo = result.elo;
    xp = std::max(result.xp, 0);
    weightedPlayXp = std::max(result.weightedPlayXp, 0);
    level = result.level < 2 ? 1 : result.level;
    levelProgress = std::clamp(result.levelProgress, 0, 100);
    nextLevelXp = std::max(result.nextLevelXp, 0);
    achievementCount = std::max(result.achievementCount, 0);
    achievementPoints = std::max(result.achievementPoints, 0);
    if (!result.avatarUrl.empty()) avatarUrl = result.avatarUrl;
}

std::string accountSummaryLine(const OnlineAccount& account) {
    return account.username + "  Lv " + formatInt(account.level) + "  Skill " + decimalText(account.rating) +
           "  Elo " + formatInt(account.elo);
}

// sentToken must come from the job's own copy: compared with a view of account.token itself, the
// test for an older token would have no effect.
bool endSessionIfTokenRefused(OnlineAccount& account, const OnlineResult& result, std::string_view sentToken,
                              std::string& statusLine) {
    // A refusal of an older token (a login happened since) says nothing of the current one.
    if (result.status != 401 || !account.loggedIn || account.token != sentToken) return false;
    // The name and profile numbers stay. With loggedIn false, a second refusal of the same token
    // returns early and leaves the status line alone.
    account.loggedIn = false;
    account.token.clear();
    statusLine = std::string(kSessionExpiredText);
    return true;
}

OnlineWork loginJobWork(const OnlineServices& services, std::string username, std::string password) {
    return [client = services.client, backend = services.backend, hash = services.clientHash,
            hwid = services.deviceId, username = std::move(username), password = std::move(password)] {
        return client.postLogin(backend.host, backend.port, username, password, kClientVersion, hash, hwid);
    };
}

OnlineCompletion onLoginDone(std::string typedUsername, std::string& statusLine, OnlineAccount& account,
                             ProfileStore& profiles, SocialPanelState& social, std::string& password) {
    return [typedUsername = std::move(typedUsername), &statusLine, &account, &profiles, &social,
            &password](OnlineResult result) {
        // Set before the checks so that a failed login shows the server's message; the
        // missing-token case below then replaces it.
        statusLine = result.message;
        if (!result.ok) return;
        // Without a token every later request would go out as nobody's.
        if (result.token.empty()) {
            statusLine = std::string(kLoginWithoutTokenText);
            return;
        }
        account.loggedIn = true;
        // The name must be settled first, because the profile rename reads it and the save then
        // stores the renamed profile.
        account.username = result.username.empty() ? typedUsername : result.username;
        profiles.renameActive(account.username);
        profiles.save();
        account.token = result.token;
        // Has to run before the summary line is built, or the panel would show the previous
        // rating, level and Elo.
        account.applyResult(result);
        social.title = "Account";
        social.lines = {accountSummaryLine(account)};
        social.scroll = 0;
        password.clear();
    };
}

bool startAccountLogin(OnlineJobList& jobs, const OnlineServices& services, const std::string& username,
                       std::string& password, std::string& statusLine, OnlineAccount& account,
                       ProfileStore& profiles, SocialPanelState& social) {
    const bool started = startOnlineJob(jobs, "account-auth", loginJobWork(services, username, password),
                                        onLoginDone(username, statusLine, account, profiles, social, password),
                                        true);
    statusLine = started ? "Logging in..." : "Account request already running.";
    return started;
}

OnlineWork presenceJobWork(const OnlineServices& services, std::string token) {
    return [client = services.client, backend = services.backend, hash = services.clientHash,
            hwid = services.deviceId, token = std::move(token)] {
        return client.postPresence(backend.host, backend.port, token, kClientVersion, hash, hwid);
    };
}

// The token check comes first, as a refused token needs the session ended; for other failures
// applyResult returns without a change.
OnlineCompletion onPresenceDone(OnlineAccount& account, std::string sentToken, std::string& statusLine) {
    return [&account, sentToken = std::move(sentToken), &statusLine](OnlineResult result) {
        if (endSessionIfTokenRefused(account, result, sentToken, statusLine)) return;
        account.applyResult(result);
    };
}

bool stepPresenceHeartbeat(OnlineJobList& jobs, const OnlineServices& services, OnlineAccount& account,
                           float& timer, float frameSeconds, std::string& statusLine) {
    // Returns before the timer moves, so time spent logged out does not count towards the next
    // heartbeat.
    if (!account.loggedIn) return false;
    if (!advanceJobTimer(timer, frameSeconds, kPresencePeriodSeconds)) return false;
    // The work and the completion get their token copies in the same call, so the completion
    // compares against exactly what was sent, even if a new login changes account.token meanwhile.
    return startOnlineJob(jobs, "presence", presenceJobWork(services, account.token),
                          onPresenceDone(account, account.token, statusLine), true);
}

}  // namespace kestrove

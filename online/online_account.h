// The signed-in account: the login job, the profile numbers every reply may
// refresh, and the 30 s presence heartbeat. Held in memory only; the token
// travels in requests and nowhere else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/profile_store.h"
#include "online/online_jobs.h"
#include "online/online_services.h"

namespace kestrove {

inline constexpr float kPresencePeriodSeconds = 30.0f;
inline constexpr std::string_view kSessionExpiredText = "Online session expired. Log in again.";
inline constexpr std::string_view kLoginWithoutTokenText = "Online login reply had no token.";

struct OnlineAccount {
    bool loggedIn = false;
    std::string username;
    std::string token;
    std::string avatarUrl;
    int32_t rating = 0;  // skill times 100
    int32_t elo = 1000;
    int32_t xp = 0;
    int32_t weightedPlayXp = 0;
    int32_t level = 1;
    int32_t levelProgress = 0;  // percent, 0..100
    int32_t nextLevelXp = 120;
    int32_t achievementCount = 0;
    int32_t achievementPoints = 0;

    // Copies the profile numbers (kept in their ranges; an Elo of 0 or less
    // keeps the old one) and a non-empty avatar address of an ok result.
    // A failed result changes nothing; login state, name and token never.
    void applyResult(const OnlineResult& result);
};

// The main menu's social panel, which the login fills with its summary.
struct SocialPanelState {
    bool open = false;
    std::string title = "Social";
    std::vector<std::string> lines = {"Login to see friends.", "Online features unlock after login."};
    int32_t scroll = 0;
};

// "name  Lv 3  Skill 12.50  Elo 1040".
std::string accountSummaryLine(const OnlineAccount& account);

// Ends the signed-in state when the backend refused the token a job sent
// (HTTP 401) and that token is still the account's: the token is dropped and
// the status says so. True when it ended the session.
bool endSessionIfTokenRefused(OnlineAccount& account, const OnlineResult& result, std::string_view sentToken,
                              std::string& statusLine);

// Work of "account-auth": POST /login with copies of the typed name and password.
OnlineWork loginJobWork(const OnlineServices& services, std::string username, std::string password);

// Completion of "account-auth": the status line takes the result's message;
// an ok reply without a token is a failure (kLoginWithoutTokenText); on
// success the account is signed in under the reply's (or the typed) name,
// the active profile takes that name and is saved, the social panel shows the
// summary and the typed password is cleared. A failure keeps the password.
OnlineCompletion onLoginDone(std::string typedUsername, std::string& statusLine, OnlineAccount& account,
                             ProfileStore& profiles, SocialPanelState& social, std::string& password);

// The account screen's Login row: starts "account-auth" unique with the
// name and the typed password; "Logging in..." or, while one runs,
// "Account request already running.". Neither field is checked first.
bool startAccountLogin(OnlineJobList& jobs, const OnlineServices& services, const std::string& username,
                       std::string& password, std::string& statusLine, OnlineAccount& account,
                       ProfileStore& profiles, SocialPanelState& social);

// Work of "presence": POST /presence with a copy of the token.
OnlineWork presenceJobWork(const OnlineServices& services, std::string token);

// Completion of "presence": applies an ok reply silently; a refused token
// ends the session (see endSessionIfTokenRefused); other failures are ignored.
OnlineCompletion onPresenceDone(OnlineAccount& account, std::string sentToken, std::string& statusLine);

// One frame of the heartbeat: while logged in the timer adds the frame time
// and every 30 s starts "presence" unique (a pending one is not doubled);
// logged out it stands still. True when a heartbeat started.
bool stepPresenceHeartbeat(OnlineJobList& jobs, const OnlineServices& services, OnlineAccount& account,
                           float& timer, float frameSeconds, std::string& statusLine);

}  // namespace kestrove

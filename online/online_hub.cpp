/*
 * Fills the online overlay and the song-select leaderboard with rows fetched in the background. A
 * refresh starts one named job per list; the work holds copies of the client, address and token,
 * while the completion holds references to the hub and account and writes the reply there as rows
 * and status text. The referenced objects must therefore outlive the polling of the jobs.
 * Completions of requests that carry a token also check whether it was refused, which ends the
 * session. Rankings and song scores both write hub.leaderboard, and the later one shows.
 */
#include "online/online_hub.h"

#include <utility>

namespace kestrove {

namespace {

constexpr std::string_view kPickChartText = "Pick a chart for online scores.";

// A completion that may end the session: true when it did, with the hub's
// status saying so.
bool tokenRefused(OnlineHubState& hub, OnlineAccount& account, const OnlineResult& result,
                  const std::string& sentToken) {
    // The token sent with the request goes along because the account may hold a newer one by the
    // time the reply arrives.
    return endSessionIfTokenRefused(account, result, sentToken, hub.statusText);
}

}  // namespace

void refreshOnlineHub(OnlineJobList& jobs, const OnlineServices& services, OnlineAccount& account,
                      OnlineHubState& hub, bool includeChat) {
    const OnlineClient client = services.client;
    const ServiceAddress backend = services.backend;
    startOnlineJob(
        jobs, "hub-users", [client, backend] { return client.getOnlinePlayers(backend.host, backend.port); },
        onHubUsersDone(hub), true);
    startOnlineJob(
        jobs, "hub-rankings", [client, backend] { return client.getRankings(backend.host, backend.port); },
        onHubRankingsDone(hub), true);
    // Logged out, the token lists fall back to their login rows; clearing chatHasMessages marks
    // the chat row as a placeholder, so the next messages replace it.
    if (!account.loggedIn) {
        hub.friends = {"Login to view friends."};
        hub.achievements = {"Login to view achievements."};
        hub.chat = {"Login to join chat."};
        hub.chatHasMessages = false;
        return;
    }
    const std::string token = account.token;
    startOnlineJob(
        jobs, "hub-friends", [client, backend, token] { return client.getFriends(backend.host, backend.port, token); },
        onHubFriendsDone(hub, account, token), true);
    startOnlineJob(
        jobs, "hub-achievements",
        [client, backend, token] { return client.getAchievements(backend.host, backend.port, token); },
        onHubAchievementsDone(hub, account, token), true);
    if (includeChat) {
        const int64_t since = hub.lastChatId;
        startOnlineJob(
            jobs, "hub-chat",
            [client, backend, token, since] { return client.getChat(backend.host, backend.port, token, since); },
            onHubChatDone(hub, account, token), true);
    }
}

OnlineCompletion onHubUsersDone(OnlineHubState& hub) {
    return [&hub](OnlineResult result) {
        // A failed reply empties players, while users shows the failure message as its row.
        hub.players = parseOnlinePlayers(result);
        hub.users = formatPlayerRows(result, "user=", "No players online.");
        hub.statusText = result.message;
    };
}

OnlineCompletion onHubRankingsDone(OnlineHubState& hub) {
    return [&hub](OnlineResult result) {
        hub.rankings = formatPlayerRows(result, "entry=", "No ranked players yet.");
        // Also replaces a song's rows shown through hub.leaderboard; the song's own copy in
        // SongLeaderboardState is not touched.
        hub.leaderboard = hub.rankings;
        hub.statusText = result.message;
    };
}

OnlineCompletion onHubFriendsDone(OnlineHubState& hub, OnlineAccount& account, std::string sentToken) {
    return [&hub, &account, sentToken = std::move(sentToken)](OnlineResult result) {
        hub.friends = formatPlayerRows(result, "friend=", "No friends yet.");
        hub.statusText = result.message;
        // Comes after the status is set, so that the text about the ended session is not
        // overwritten by the reply's message.
        tokenRefused(hub, account, result, sentToken);
    };
}

OnlineCompletion onHubAchievementsDone(OnlineHubState& hub, OnlineAccount& account, std::string sentToken) {
    return [&hub, &account, sentToken = std::move(sentToken)](OnlineResult result) {
        account.applyResult(result);
        hub.achievements = parseAchievementRows(result, "No achievements unlocked yet.", 12);
        hub.statusText = result.message;
        tokenRefused(hub, account, result, sentToken);
    };
}

OnlineCompletion onHubChatDone(OnlineHubState& hub, OnlineAccount& account, std::string sentToken) {
    return [&hub, &account, sentToken = std::move(sentToken)](OnlineResult result) {
        // Tested first, so a refused token leaves the chat rows and lastChatId as they are.
        if (tokenRefused(hub, account, result, sentToken)) return;
        if (!result.ok) {
            // The messages already shown stay; the next poll asks from the same id.
            hub.statusText = "Chat update failed: " + result.message;
            return;
        }
        // A placeholder such as "Login to join chat." is not carried over as if it were a message.
        const std::vector<std::string> held = hub.chatHasMessages ? hub.chat : std::vector<std::string>{};
        hub.chat = appendChatRows(result, hub.lastChatId, held);
        // appendChatRows gives the no-messages text as the only row when nothing was held and
        // nothing arrived.
        hub.chatHasMessages = !(hub.chat.size() == 1 && hub.chat.front() == kNoChatMessagesText);
        hub.statusText = result.message;
    };
}

bool sendHubChat(OnlineJobList& jobs, const OnlineServices& services, OnlineAccount& account, OnlineHubState& hub,
                 int& jobCounter) {
    if (hub.chatInput.empty()) return false;
    if (!account.loggedIn) {
        hub.statusText = "Login to join chat.";
        return false;
    }
    const std::string token = account.token;
    const std::string text = hub.chatInput;
    // Not unique, so a second line can go out while the first is still pending; the counted name
    // tells them apart.
    return startOnlineJob(
        jobs, countedJobName("chat-send-", jobCounter),
        [client = services.client, backend = services.backend, token, text] {
            return client.postChatMessage(backend.host, backend.port, token, text);
        },
        onChatSendDone(jobs, services, account, hub, text, token), false);
}

OnlineCompletion onChatSendDone(OnlineJobList& jobs, const OnlineServices& services, OnlineAccount& account,
                                OnlineHubState& hub, std::string sentText, std::string sentToken) {
    return [&jobs, &services, &account, &hub, sentText = std::move(sentText),
            sentToken = std::move(sentToken)](OnlineResult result) {
        hub.statusText = result.message;
        // A refused token keeps the typed line and skips the refresh; another failure keeps the
        // line but still refreshes.
        if (tokenRefused(hub, account, result, sentToken)) return;
        // A line typed since the send started belongs to the player, not to this send.
        if (result.ok && hub.chatInput == sentText) hub.chatInput.clear();
        // The sent line is not added to the chat rows here; it can only show through the chat
        // poll.
        refreshOnlineHub(jobs, services, account, hub, true);
    };
}

void fetchSongLeaderboard(OnlineJobList& jobs, const OnlineServices& services, SongLeaderboardState& song,
                          OnlineHubState& hub, const SongRecord& chart, float frameSeconds) {
    if (chart.id.empty()) {
        // Only on the change, so the rankings copied over the tab are not overwritten every frame.
        if (!song.chartId.empty() || song.rows != std::vector<std::string>{std::string(kPickChartText)}) {
            song.rows = {std::string(kPickChartText)};
            hub.leaderboard = song.rows;
        }
        // With no chart id stored, a late reply for the previous chart no longer matches and is
        // dropped.
        song.chartId.clear();
        song.requested = false;
        song.settleSeconds = 0;
        return;
    }
    // The frame of the change only resets the timer. With frames of 0.1 s the rest then counts
    // 0.1, 0.2, 0.3, and the request starts on the third, so scrolling quickly past charts asks
    // for nothing.
    if (chart.id != song.chartId || song.rows.empty()) {
        song.chartId = chart.id;
        song.rows = {"Loading online scores..."};
        hub.leaderboard = song.rows;
        song.requested = false;
        song.settleSeconds = 0;
        return;
    }
    if (song.requested) return;
    song.settleSeconds += frameSeconds;
    if (song.settleSeconds < kSongLeaderboardSettleSeconds) return;
    song.requested = true;
    // A refused start means this chart's job is still pending; its reply fills the rows.
    startOnlineJob(
        jobs, "song-leaderboard-" + chart.id,
        [client = services.client, backend = services.backend, id = chart.id] {
            return client.getLeaderboard(backend.host, backend.port, id);
        },
        onSongLeaderboardDone(song, hub, chart.id), true);
}

OnlineCompletion onSongLeaderboardDone(SongLeaderboardState& song, OnlineHubState& hub, std::string chartId) {
    return [&song, &hub, chartId = std::move(chartId)](OnlineResult result) {
        if (chartId != song.chartId) return;
        // Also set by a reply to an earlier request: leaving a chart and coming back clears the
        // flag, and the old job's rows then spare a second request.
        song.requested = true;
        song.rows = formatLeaderboardRows(result, "No online scores yet.", 8);
        hub.leaderboard = song.rows;
    };
}

bool stepOnlineHubRefresh(OnlineJobList& jobs, const OnlineServices& services, OnlineAccount& account,
                          OnlineHubState& hub, float frameSeconds) {
    // The timer stands still while the overlay is closed or the player is logged out.
    if (!hub.open || !account.loggedIn) return false;
    if (!advanceJobTimer(hub.refreshTimer, frameSeconds, kHubRefreshSeconds)) return false;
    // A list whose last job is still pending is not asked for twice, because the job names are
    // unique.
    refreshOnlineHub(jobs, services, account, hub, hub.tab == static_cast<int32_t>(HubTab::Chat));
    return true;
}

void toggleOnlineOverlay(OnlineJobList& jobs, const OnlineServices& services, OnlineAccount& account,
                         OnlineHubState& hub, bool& overlayInputTaken, std::string& statusLine) {
    overlayInputTaken = true;
    hub.open = !hub.open;
    hub.chatFocused = false;
    hub.scroll = 0;
    statusLine = hub.open ? "Online overlay open." : "Online overlay closed.";
    // Opening refreshes at once without touching refreshTimer, and does so logged out too, when
    // the periodic refresh does not run.
    if (hub.open) refreshOnlineHub(jobs, services, account, hub, true);
}

void closeOnlineOverlay(OnlineHubState& hub, bool& overlayInputTaken, std::string& statusLine) {
    overlayInputTaken = true;
    hub.open = false;
    hub.chatFocused = false;
    hub.scroll = 0;
    statusLine = "Online overlay closed.";
}

}  // namespace kestrove

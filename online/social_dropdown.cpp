#include "online/social_dropdown.h"

#include "online/online_list_rows.h"

namespace kestrove {

namespace {

void showRows(SocialPanelState& panel, std::string& statusLine, const OnlineResult& result, const char* title,
              const char* key, const char* emptyText) {
    panel.title = title;
    panel.lines = formatPlayerRows(result, key, emptyText);
    panel.scroll = 0;
    statusLine = result.message;
}

void showLoading(SocialPanelState& panel, std::string& statusLine, const char* title, const char* text) {
    panel.title = title;
    panel.lines = {text};
    panel.scroll = 0;
    statusLine = text;
}

}  // namespace

OnlineWork dropdownPlayersWork(const OnlineServices& services) {
    return [client = services.client, backend = services.backend] {
        return client.getOnlinePlayers(backend.host, backend.port);
    };
}

OnlineWork dropdownFriendsWork(const OnlineServices& services, std::string token) {
    return [client = services.client, backend = services.backend, token = std::move(token)] {
        return client.getFriends(backend.host, backend.port, token);
    };
}

OnlineWork dropdownRankingsWork(const OnlineServices& services) {
    return [client = services.client, backend = services.backend] {
        return client.getRankings(backend.host, backend.port);
    };
}

void onDropdownPlayersDone(SocialPanelState& panel, std::string& statusLine, const OnlineResult& result) {
    showRows(panel, statusLine, result, "Online Players", "user=", "No players online.");
}

void onDropdownFriendsDone(SocialPanelState& panel, std::string& statusLine, OnlineAccount& account,
                           std::string_view sentToken, const OnlineResult& result) {
    showRows(panel, statusLine, result, "Friends", "friend=", "No friends yet.");
    endSessionIfTokenRefused(account, result, sentToken, statusLine);
}

void onDropdownRankingsDone(SocialPanelState& panel, std::string& statusLine, const OnlineResult& result) {
    showRows(panel, statusLine, result, "Rankings", "entry=", "No ranked players yet.");
}

void requestSocialList(SocialList list, SocialPanelState& panel, std::string& statusLine, OnlineJobList& jobs,
                       OnlineAccount& account, const OnlineServices& services) {
    switch (list) {
        case SocialList::OnlinePlayers:
            showLoading(panel, statusLine, "Online Players", "Loading online players...");
            startOnlineJob(jobs, "dropdown-online", dropdownPlayersWork(services),
                           [&panel, &statusLine](OnlineResult r) { onDropdownPlayersDone(panel, statusLine, r); }, true);
            return;
        case SocialList::Friends: {
            if (!account.loggedIn) {
                showLoading(panel, statusLine, "Friends", "Login to view friends.");
                return;
            }
            showLoading(panel, statusLine, "Friends", "Loading friends...");
            const std::string token = account.token;
            startOnlineJob(jobs, "dropdown-friends", dropdownFriendsWork(services, token),
                           [&panel, &statusLine, &account, token](OnlineResult r) {
                               onDropdownFriendsDone(panel, statusLine, account, token, r);
                           },
                           true);
            return;
        }
        case SocialList::Rankings:
            showLoading(panel, statusLine, "Rankings", "Loading rankings...");
            startOnlineJob(jobs, "dropdown-rankings", dropdownRankingsWork(services),
                           [&panel, &statusLine](OnlineResult r) { onDropdownRankingsDone(panel, statusLine, r); }, true);
            return;
    }
}

}  // namespace kestrove

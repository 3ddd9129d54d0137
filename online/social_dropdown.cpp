#include "online/social_dropdown.h"

#include "online/online_client.h"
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

OnlineWork dropdownPlayersWork(ServiceAddress backend) {
    return [backend] { return OnlineClient{}.getOnlinePlayers(backend.host, backend.port); };
}

OnlineWork dropdownFriendsWork(ServiceAddress backend, std::string token) {
    return [backend, token = std::move(token)] { return OnlineClient{}.getFriends(backend.host, backend.port, token); };
}

OnlineWork dropdownRankingsWork(ServiceAddress backend) {
    return [backend] { return OnlineClient{}.getRankings(backend.host, backend.port); };
}

void onDropdownPlayersDone(SocialPanelState& panel, std::string& statusLine, const OnlineResult& result) {
    showRows(panel, statusLine, result, "Online Players", "user=", "No players online.");
}

void onDropdownFriendsDone(SocialPanelState& panel, std::string& statusLine, const OnlineResult& result) {
    showRows(panel, statusLine, result, "Friends", "friend=", "No friends yet.");
}

void onDropdownRankingsDone(SocialPanelState& panel, std::string& statusLine, const OnlineResult& result) {
    showRows(panel, statusLine, result, "Rankings", "entry=", "No ranked players yet.");
}

void requestSocialList(SocialList list, SocialPanelState& panel, std::string& statusLine, OnlineJobList& jobs,
                       bool loggedIn, const std::string& token, const ServiceAddress& backend) {
    switch (list) {
        case SocialList::OnlinePlayers:
            showLoading(panel, statusLine, "Online Players", "Loading online players...");
            startOnlineJob(jobs, "dropdown-online", dropdownPlayersWork(backend),
                           [&panel, &statusLine](OnlineResult r) { onDropdownPlayersDone(panel, statusLine, r); }, true);
            return;
        case SocialList::Friends:
            if (!loggedIn) {
                showLoading(panel, statusLine, "Friends", "Login to view friends.");
                return;
            }
            showLoading(panel, statusLine, "Friends", "Loading friends...");
            startOnlineJob(jobs, "dropdown-friends", dropdownFriendsWork(backend, token),
                           [&panel, &statusLine](OnlineResult r) { onDropdownFriendsDone(panel, statusLine, r); }, true);
            return;
        case SocialList::Rankings:
            showLoading(panel, statusLine, "Rankings", "Loading rankings...");
            startOnlineJob(jobs, "dropdown-rankings", dropdownRankingsWork(backend),
                           [&panel, &statusLine](OnlineResult r) { onDropdownRankingsDone(panel, statusLine, r); }, true);
            return;
    }
}

}  // namespace kestrove

// The main menu's social list: the panel's state, the three list requests it
// starts (online players, friends, rankings) and their completions, which
// replace the list with the reply's rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "online/online_jobs.h"
#include "online/online_reply.h"
#include "platform/http/service_address.h"

namespace kestrove {

// Kept by the shell for the whole run.
struct SocialPanelState {
    bool open = false;
    std::string title = "Social";
    std::vector<std::string> lines{"Login to see friends.", "Online features unlock after login."};
    int32_t scroll = 0;  // first visible line
};

// The lists behind the dropdown's entries 1 to 3.
enum class SocialList : int32_t { OnlinePlayers = 1, Friends = 2, Rankings = 3 };

// The jobs' work: one request each, on copies of the address and token.
OnlineWork dropdownPlayersWork(ServiceAddress backend);
OnlineWork dropdownFriendsWork(ServiceAddress backend, std::string token);
OnlineWork dropdownRankingsWork(ServiceAddress backend);

// Completions (main thread): title, the reply's rows (or its empty text),
// scroll 0 and the reply's message in the status line.
void onDropdownPlayersDone(SocialPanelState& panel, std::string& statusLine, const OnlineResult& result);
void onDropdownFriendsDone(SocialPanelState& panel, std::string& statusLine, const OnlineResult& result);
void onDropdownRankingsDone(SocialPanelState& panel, std::string& statusLine, const OnlineResult& result);

// A click on one of the three list entries: the loading texts at once, then
// the job "dropdown-online", "dropdown-friends" or "dropdown-rankings"
// (unique: a click while one is pending starts nothing new). Friends without
// a login show "Login to view friends." and start nothing. The panel and the
// status line must outlive the job list.
void requestSocialList(SocialList list, SocialPanelState& panel, std::string& statusLine, OnlineJobList& jobs,
                       bool loggedIn, const std::string& token, const ServiceAddress& backend);

}  // namespace kestrove

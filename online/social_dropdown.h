// The main menu's social list: the three list requests its entries start
// (online players, friends, rankings) and their completions, which replace
// the panel's lines with the reply's rows. The panel state is the account's
// SocialPanelState, which the login also fills.
#pragma once

#include <cstdint>
#include <string>

#include "online/online_account.h"
#include "online/online_jobs.h"
#include "online/online_reply.h"
#include "online/online_services.h"

namespace kestrove {

// The lists behind the dropdown's entries 1 to 3.
enum class SocialList : int32_t { OnlinePlayers = 1, Friends = 2, Rankings = 3 };

// The jobs' work: one request each, on copies of the client, address and token.
OnlineWork dropdownPlayersWork(const OnlineServices& services);
OnlineWork dropdownFriendsWork(const OnlineServices& services, std::string token);
OnlineWork dropdownRankingsWork(const OnlineServices& services);

// Completions (main thread): title, the reply's rows (or its empty text),
// scroll 0 and the reply's message in the status line. The friends list was
// asked with the account's token; a refusal of that token ends the session.
void onDropdownPlayersDone(SocialPanelState& panel, std::string& statusLine, const OnlineResult& result);
void onDropdownFriendsDone(SocialPanelState& panel, std::string& statusLine, OnlineAccount& account,
                           std::string_view sentToken, const OnlineResult& result);
void onDropdownRankingsDone(SocialPanelState& panel, std::string& statusLine, const OnlineResult& result);

// A click on one of the three list entries: the loading texts at once, then
// the job "dropdown-online", "dropdown-friends" or "dropdown-rankings"
// (unique: a click while one is pending starts nothing new). Friends without
// a login show "Login to view friends." and start nothing. The panel, the
// status line and the account must outlive the job list.
void requestSocialList(SocialList list, SocialPanelState& panel, std::string& statusLine, OnlineJobList& jobs,
                       OnlineAccount& account, const OnlineServices& services);

}  // namespace kestrove

// The online hub's state and refresh: the list jobs, their completions into
// display rows, the chat send, the song-select leaderboard fetch and the
// overlay's open and close. Main thread only; the work runs on pool threads
// with copies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/song_record.h"
#include "online/online_account.h"
#include "online/online_jobs.h"
#include "online/online_list_rows.h"
#include "online/online_services.h"

namespace kestrove {

enum class HubTab : int32_t { Players = 0, WorldMap = 1, Chat = 2, Friends = 3, Achievements = 4, Leaderboard = 5 };

inline constexpr float kHubRefreshSeconds = 3.0f;
// A song-select selection must rest this long before its leaderboard is asked for.
inline constexpr float kSongLeaderboardSettleSeconds = 0.25f;
inline constexpr size_t kMaxChatInputLength = 180;

struct OnlineHubState {
    bool open = false;
    bool chatFocused = false;
    int32_t tab = static_cast<int32_t>(HubTab::Friends);
    int32_t scroll = 0;
    int64_t lastChatId = 0;  // 64-bit: a server's large ids must not stop new messages
    float refreshTimer = 0;
    std::string chatInput;
    std::string statusText = "Press F9 for online.";
    std::vector<std::string> friends = {"Login to load friends."};
    std::vector<std::string> users = {"Loading users..."};
    std::vector<OnlinePlayer> players;
    std::vector<std::string> rankings = {"Loading rankings..."};
    std::vector<std::string> leaderboard = {"Pick a chart for online scores."};
    std::vector<std::string> achievements = {"Login to view achievements."};
    std::vector<std::string> chat = {"Login to join chat."};
    bool chatHasMessages = false;  // false while `chat` holds a placeholder or message row
};

// The online leaderboard of the chart selected in song select.
struct SongLeaderboardState {
    std::vector<std::string> rows = {"Pick a chart for online scores."};
    std::string chartId;      // the chart the rows belong to
    bool requested = false;   // its job was started (or one for it was pending)
    float settleSeconds = 0;  // how long the selection has rested
};

// Starts "hub-users" and "hub-rankings"; logged in also "hub-friends",
// "hub-achievements" and, with includeChat, "hub-chat" since lastChatId (all
// unique); logged out the three token lists show their login rows instead.
void refreshOnlineHub(OnlineJobList& jobs, const OnlineServices& services, OnlineAccount& account,
                      OnlineHubState& hub, bool includeChat);

// Completions of the hub's jobs. The token lists' completions also end the
// session when the backend refused the token they sent.
OnlineCompletion onHubUsersDone(OnlineHubState& hub);
OnlineCompletion onHubRankingsDone(OnlineHubState& hub);
OnlineCompletion onHubFriendsDone(OnlineHubState& hub, OnlineAccount& account, std::string sentToken);
OnlineCompletion onHubAchievementsDone(OnlineHubState& hub, OnlineAccount& account, std::string sentToken);
// New messages are appended; a failed poll keeps the rows shown and says so
// in the status; placeholder rows give way to the first messages.
OnlineCompletion onHubChatDone(OnlineHubState& hub, OnlineAccount& account, std::string sentToken);

// Enter in the chat line: "chat-send-" n (not unique) with copies of the
// token and the line as typed. The line stays until its send succeeds. False
// (nothing sent) for an empty line or when logged out.
bool sendHubChat(OnlineJobList& jobs, const OnlineServices& services, OnlineAccount& account, OnlineHubState& hub,
                 int& jobCounter);
OnlineCompletion onChatSendDone(OnlineJobList& jobs, const OnlineServices& services, OnlineAccount& account,
                                OnlineHubState& hub, std::string sentText, std::string sentToken);

// Called every frame while song select is shown or the overlay is open, with
// the selected chart. A new chart shows "Loading online scores..." at once;
// "song-leaderboard-" + id (unique) starts once the selection has rested
// kSongLeaderboardSettleSeconds. An empty id shows the pick-a-chart row.
void fetchSongLeaderboard(OnlineJobList& jobs, const OnlineServices& services, SongLeaderboardState& song,
                          OnlineHubState& hub, const SongRecord& chart, float frameSeconds);
// Drops a reply for a chart no longer selected; else at most 8 rows.
OnlineCompletion onSongLeaderboardDone(SongLeaderboardState& song, OnlineHubState& hub, std::string chartId);

// One frame of the periodic refresh: while open and logged in, every 3 s of
// frame time (chat only on the Chat tab). True when it refreshed.
bool stepOnlineHubRefresh(OnlineJobList& jobs, const OnlineServices& services, OnlineAccount& account,
                          OnlineHubState& hub, float frameSeconds);

// F9: flips the overlay, takes this frame's input, says so in the status line
// and refreshes (chat included) when it opened. The shell plays the menu sound.
void toggleOnlineOverlay(OnlineJobList& jobs, const OnlineServices& services, OnlineAccount& account,
                         OnlineHubState& hub, bool& overlayInputTaken, std::string& statusLine);
// The overlay's own close: lists, tab, typed line, chat id and timer stay.
// The shell plays the menu sound.
void closeOnlineOverlay(OnlineHubState& hub, bool& overlayInputTaken, std::string& statusLine);

}  // namespace kestrove

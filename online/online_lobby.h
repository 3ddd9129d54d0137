// The client side of a server-owned online match: the lobby state the shell
// keeps for the whole run, how a match-state reply folds into it, and the
// matchmaking, ready, start, leave and close operations with their polls.
// Only completions change the state; each drops a result of an older
// generation, so a late reply never touches a newer lobby.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "content/chart_library.h"
#include "core/settings.h"
#include "engine/match.h"
#include "online/avatars.h"
#include "online/match_state.h"
#include "online/online_account.h"
#include "online/online_jobs.h"
#include "online/online_services.h"

namespace kestrove {

inline constexpr float kLobbyPollSeconds = 0.5f;
inline constexpr float kPlayPollSeconds = 0.1f;
inline constexpr int32_t kMaxOnlineInputDelayMs = 250;

struct OnlineLobbyState {
    int32_t generation = 0;
    std::string matchId;
    int32_t slot = 0;   // 1 or 2 once a state named it
    int64_t since = 0;  // highest event sequence number taken over
    int64_t appliedEventSeq = 0;  // highest play event already applied
    bool inLobby = false;
    bool started = false;
    bool ownReady = false;
    bool otherReady = false;
    bool onlineMatch = false;  // gameplay is fed by the relay
    bool skipRequested = false;
    bool skipOffered = false;
    double offeredSkipTime = 0.0;
    float lobbyPollTimer = 0.0f;
    float playPollTimer = 0.0f;
    std::string lastChartPayload;
    std::string host;
    std::string playerOne;
    std::string playerTwo;
    std::string chartTitle;
    std::string closeReason;
};

// Where the shell shows the player, as far as the lobby cares.
enum class LobbyView { Elsewhere, MultiplayerMenu, OnlineLobby, SongSelect, Gameplay };

// What only the shell can do: screens, sounds, the LAN link and starting or
// ending a play. Empty hooks do nothing (tests leave out what they ignore).
struct OnlineLobbyShell {
    std::function<LobbyView()> view;
    // OnlineLobby and SongSelect also put song select in two-player mode and
    // mark it newly entered.
    std::function<void(LobbyView)> show;
    std::function<void()> errorSound;
    std::function<void()> menuSound;
    std::function<void()> burstSound;
    std::function<void(const HitResult&)> hitSound;
    std::function<void()> stopLan;  // ends the LAN link and the LAN-match flag
    // Music stopped, recording cancelled, replay playback cleared.
    std::function<void()> endPlay;
    // Starts the chart in two-player mode on the side, with a fresh recording
    // of the song, and switches to gameplay.
    std::function<void(const SongRecord&, const Chart&, int localSide)> startPlay;
    // The clock jumped forward: music re-seeked, metronome restarted.
    std::function<void()> clockJumped;
    // New charts landed in the library.
    std::function<void()> libraryChanged;
};

// The pieces of one client the lobby works on, lent by reference; a copy
// refers to the same client, so completions keep one.
struct OnlineLobbyContext {
    OnlineLobbyState& lobby;
    OnlineAccount& account;
    const OnlineServices& services;
    OnlineJobList& jobs;
    int& jobCounter;
    Settings& settings;
    ChartLibrary& library;
    Match& match;
    AvatarTextures& avatars;
    std::string& statusLine;
    OnlineLobbyShell shell;
};

// A completion that runs `done` only while the lobby's generation is still
// the one of the moment it was made; otherwise the result is dropped whole.
using LobbyDone = void (*)(OnlineLobbyContext&, const OnlineResult&);
OnlineCompletion lobbyCompletion(const OnlineLobbyContext& context, LobbyDone done);

// Folds one state into the lobby: a known match id and slot survive a state
// that lacks them; names, chart title and reason are replaced; ready flags by
// slot; since only rises; a positive input delay sets the setting (at most 250).
void applyMatchState(OnlineLobbyContext& context, const OnlineMatchState& state);

// Clears everything, unloads both lobby avatars and raises the generation.
void resetOnlineMatch(OnlineLobbyContext& context);

// A match is known and the host's name is the account's (byte-wise), or,
// while no host is named, the own slot is 1.
bool isOnlineLobbyHost(const OnlineLobbyState& lobby, const OnlineAccount& account);

// Starts "leave-<n>" when logged in with a match id; its completion only
// reports a failure. The caller resets right after: leaving never waits.
void leaveOnlineMatch(OnlineLobbyContext& context);

// Ends the match from a server state: the play ends, the lobby resets, the
// multiplayer menu shows the server's reason, else the message, else
// "Online match closed.". No leave is sent.
void closeOnlineMatch(OnlineLobbyContext& context, const OnlineMatchState& state, const std::string& message);

// The multiplayer menu's online row: logged out says so; logged in raises the
// generation and starts "matchmaking-<generation>". True when it started.
bool startMatchmaking(OnlineLobbyContext& context);

// The work of matchmaking: the deployment check, then the state of a known
// match or a place in the queue.
OnlineWork matchmakingJobWork(const OnlineServices& services, std::string token, std::string matchId,
                              int64_t since);

// Ready and start requests; false when refused (with a message and the error
// sound) or one is still pending (nothing shown).
bool setLobbyReady(OnlineLobbyContext& context, bool ready);
bool startLobbyMatch(OnlineLobbyContext& context);

// The 0.5 s lobby poll while the lobby screen shows, and the song-select poll
// while the host picks a chart; both share the lobby timer. True when a poll
// started this frame.
bool stepLobbyPoll(OnlineLobbyContext& context, float frameSeconds);
bool stepSongSelectPoll(OnlineLobbyContext& context, float frameSeconds);

// Starts "lobby-poll" or "songselect-poll" now (unique); the periodic steps
// above call these.
bool startLobbyPoll(OnlineLobbyContext& context);
bool startSongSelectPoll(OnlineLobbyContext& context);

}  // namespace kestrove

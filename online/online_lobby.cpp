/*
 * Drives the lobby half of an online match by starting server requests as jobs and folding their
 * replies into one shared lobby state. An operation copies what its request needs into the work
 * and pairs it with a completion; all but the leave request's go through lobbyCompletion, so
 * raising the generation disowns the replies still on their way. A good reply is parsed, applied
 * through applyMatchState and only then acted on, because the start and the status text read the
 * slot just stored. A closed match ends in resetOnlineMatch, while a started one passes to the
 * play code.
 */
#include "online/online_lobby.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/number_text.h"
#include "online/lobby_chart.h"
#include "online/online_match_play.h"

namespace kestrove {

namespace {

// Calling an empty std::function throws, so the hooks are tested before they are called.
void errorSound(OnlineLobbyContext& context) {
    if (context.shell.errorSound) context.shell.errorSound();
}

void menuSound(OnlineLobbyContext& context) {
    if (context.shell.menuSound) context.shell.menuSound();
}

// Without a view hook the answer is Elsewhere, which makes onLobbyPollDone drop its replies.
LobbyView currentView(const OnlineLobbyContext& context) {
    return context.shell.view ? context.shell.view() : LobbyView::Elsewhere;
}

bool canAskServer(const OnlineLobbyContext& context) {
    return context.account.loggedIn && !context.lobby.matchId.empty();
}

// The token, match id and since are fixed when the work is made; a reset or a newer state that
// lands meanwhile does not alter the request.
OnlineWork stateWork(const OnlineServices& services, std::string token, std::string matchId, int64_t since) {
    return [client = services.client, backend = services.backend, token = std::move(token),
            matchId = std::move(matchId), since] {
        return client.getMatchState(backend.host, backend.port, token, matchId, since);
    };
}

// "closed" and "started" end a lobby poll's work the same way from either screen.
bool handleClosedOrStarted(OnlineLobbyContext& context, const OnlineMatchState& state) {
    // True means the state has been dealt with, even if the start failed for want of a chart:
    // onlineMatch is then still false, so a later poll that reports "started" tries again. After
    // "closed" the lobby is already reset, so callers must stop there.
    if (state.matchStatus == "closed") {
        closeOnlineMatch(context, state, "Online lobby closed.");
        return true;
    }
    if (state.matchStatus == "started") {
        startOnlineMatchWhenReady(context, state);
        return true;
    }
    return false;
}

// Polls may repeat a chart, so the whole payload is compared with the last one taken; an empty
// payload means the state carries none.
bool isNewPayload(const OnlineLobbyState& lobby, const OnlineMatchState& state) {
    return !state.chartPayload.empty() && state.chartPayload != lobby.lastChartPayload;
}

void receiveNewPayload(OnlineLobbyContext& context, const OnlineMatchState& state) {
    // Remembered before the chart is received, whatever comes of it, so a payload that cannot be
    // used is not tried again on every poll.
    context.lobby.lastChartPayload = state.chartPayload;
    receiveLobbyChart(context, state);
}

// The common start of both lobby polls: a failure is reported, a closed or
// started match is handed on; otherwise the applied state comes back.
std::optional<OnlineMatchState> takeLobbyState(OnlineLobbyContext& context, const OnlineResult& result) {
    // A failed poll leaves the lobby as it was, since included, so the next one asks from the same
    // point.
    if (!result.ok) {
        context.statusLine = "Online lobby sync: " + result.message;
        return std::nullopt;
    }
    OnlineMatchState state = parseMatchState(result);
    applyMatchState(context, state);
    if (handleClosedOrStarted(context, state)) return std::nullopt;
    return state;
}

void onLobbyPollDone(OnlineLobbyContext& context, const OnlineResult& result) {
    // The view is tested when the reply lands, not when the poll started. Off the lobby screen the
    // reply is dropped before it is applied, so since does not move and a later poll can fetch the
    // same events.
    if (currentView(context) != LobbyView::OnlineLobby) return;
    const std::optional<OnlineMatchState> state = takeLobbyState(context, result);
    if (!state) return;
    if (isNewPayload(context.lobby, *state)) receiveNewPayload(context, *state);
    context.statusLine = result.message;
}

void onSongSelectPollDone(OnlineLobbyContext& context, const OnlineResult& result) {
    // Once a play runs, since counts the play's events from 0; a late song-select reply applied
    // here could push it past events not yet read.
    if (context.lobby.onlineMatch) return;
    const std::optional<OnlineMatchState> state = takeLobbyState(context, result);
    if (!state) return;
    // A state with a payload is finished here, new or not, and a chart id the library knows needs
    // no prompt. The prompt is for a lobby with no chart yet, or with one the library lacks.
    if (!state->chartPayload.empty()) {
        if (isNewPayload(context.lobby, *state)) receiveNewPayload(context, *state);
        return;
    }
    if (!state->chartId.empty() && context.library.findById(state->chartId)) return;
    if (context.lobby.inLobby) context.statusLine = "Online lobby ready. Pick a shared chart or return to lobby.";
}

void onMatchmakingDone(OnlineLobbyContext& context, const OnlineResult& result) {
    if (!result.ok) {
        context.statusLine = result.message;
        // This also clears a match id kept from before, so the next try asks for a new place in
        // the queue.
        resetOnlineMatch(context);
        return;
    }
    const OnlineMatchState state = parseMatchState(result);
    // A lobby without an id could never be polled or left; treat it as the failure it is.
    if (state.matchId.empty() && context.lobby.matchId.empty()) {
        context.statusLine = "Online matchmaking reply had no match id.";
        resetOnlineMatch(context);
        return;
    }
    applyMatchState(context, state);
    // The slot is read from the lobby because a reply without a valid one keeps the earlier slot.
    // A match already "started" still only opens the lobby screen here; beginning the play is left
    // to the lobby poll.
    context.statusLine = result.message + " Slot " + formatInt(context.lobby.slot) + " / " + state.matchStatus +
                         " / " + state.opponent;
    if (context.shell.stopLan) context.shell.stopLan();
    if (context.shell.show) context.shell.show(LobbyView::OnlineLobby);
}

void onLobbyReadyDone(OnlineLobbyContext& context, const OnlineResult& result) {
    context.statusLine = result.message;
    if (!result.ok) {
        errorSound(context);
        return;
    }
    // The ready flags come from the server's reply, not from the value requested, so a failed
    // request leaves them as they were.
    applyMatchState(context, parseMatchState(result));
    menuSound(context);
}

void onLobbyStartDone(OnlineLobbyContext& context, const OnlineResult& result) {
    if (!result.ok) {
        context.statusLine = result.message;
        errorSound(context);
        return;
    }
    const OnlineMatchState state = parseMatchState(result);
    applyMatchState(context, state);
    if (state.matchStatus == "started") startOnlineMatchWhenReady(context, state);
    else context.statusLine = result.message;
}

// The two polls have their own job names, so each is unique by itself and a pending lobby poll
// does not block a song-select one.
bool startPoll(OnlineLobbyContext& context, const char* name, LobbyDone done) {
    const OnlineLobbyState& lobby = context.lobby;
    return startOnlineJob(context.jobs, name,
                             stateWork(context.services, context.account.token, lobby.matchId, lobby.since),
                             lobbyCompletion(context, done), true);
}

}  // namespace

OnlineCompletion lobbyCompletion(const OnlineLobbyContext& context, LobbyDone done) {
    // The copy's members are references, so copy.lobby.generation reads the live number while the
    // captured one stays fixed. A completion made at 5 and run after a reset to 6 returns without
    // touching anything. The referenced objects must outlive the pending jobs.
    return [copy = context, generation = context.lobby.generation, done](OnlineResult result) mutable {
        if (generation != copy.lobby.generation) return;
        done(copy, result);
    };
}

void applyMatchState(OnlineLobbyContext& context, const OnlineMatchState& state) {
    OnlineLobbyState& lobby = context.lobby;
    if (!state.matchId.empty()) lobby.matchId = state.matchId;
    // The slot must be settled before the ready flags, which are picked by it: with slot 2 and
    // playerTwoReady set, ownReady becomes true. Slot 0 is treated like slot 1.
    if (state.slot == 1 || state.slot == 2) lobby.slot = state.slot;
    // Any other status, an empty one included, clears both flags and so stops stepSongSelectPoll;
    // stepLobbyPoll goes by login and match id and keeps asking.
    lobby.inLobby = state.matchStatus == "lobby" || state.matchStatus == "started";
    lobby.started = state.matchStatus == "started";
    lobby.host = state.host;
    lobby.playerOne = state.playerOne;
    lobby.playerTwo = state.playerTwo;
    downloadAvatar(context.jobs, context.services, context.avatars, 1, lobby.playerOne, state.playerOneAvatar);
    downloadAvatar(context.jobs, context.services, context.avatars, 2, lobby.playerTwo, state.playerTwoAvatar);
    lobby.chartTitle = state.chartTitle;
    lobby.closeReason = state.closeReason;
    lobby.ownReady = lobby.slot == 2 ? state.playerTwoReady : state.playerOneReady;
    lobby.otherReady = lobby.slot == 2 ? state.playerOneReady : state.playerTwoReady;
    // The maximum keeps a late, older reply from lowering since: 12 followed by 9 stays 12.
    lobby.since = std::max(lobby.since, state.lastEvent);
    // Zero or a negative delay leaves the setting alone; 400 is stored as 250.
    if (state.inputDelayMs > 0) context.settings.onlineInputDelayMs = std::min(state.inputDelayMs, kMaxOnlineInputDelayMs);
}

void resetOnlineMatch(OnlineLobbyContext& context) {
    OnlineLobbyState& lobby = context.lobby;
    // Computed before the assignment below wipes the struct. Starting again from 0 would let a
    // completion from an earlier match fit a later one.
    const int32_t generation = lobby.generation + 1;
    lobby = OnlineLobbyState{};
    lobby.generation = generation;
    for (AvatarOwner owner : {AvatarOwner::LobbyOne, AvatarOwner::LobbyTwo}) {
        unloadAvatarSlot(context.avatars, context.avatars.slot(owner));
    }
}

bool isOnlineLobbyHost(const OnlineLobbyState& lobby, const OnlineAccount& account) {
    if (lobby.matchId.empty()) return false;
    if (!lobby.host.empty()) return lobby.host == account.username;
    return lobby.slot == 1;
}

void leaveOnlineMatch(OnlineLobbyContext& context) {
    if (!canAskServer(context)) return;
    std::string& status = context.statusLine;
    // The completion does not use lobbyCompletion: the caller's reset raises the generation, which
    // would drop the failure text. It refers to the status line, which must outlive the job.
    startOnlineJob(
        context.jobs, countedJobName("leave-", context.jobCounter),
        [client = context.services.client, backend = context.services.backend, token = context.account.token,
         matchId = context.lobby.matchId] { return client.postMatchLeave(backend.host, backend.port, token, matchId); },
        [&status](OnlineResult result) {
            if (!result.ok) status = "Online leave failed: " + result.message;
        },
        false);
}

void closeOnlineMatch(OnlineLobbyContext& context, const OnlineMatchState& state, const std::string& message) {
    const std::string text = state.closeReason.empty() ? message : state.closeReason;
    if (context.shell.endPlay) context.shell.endPlay();
    if (context.shell.stopLan) context.shell.stopLan();
    resetOnlineMatch(context);
    if (context.shell.show) context.shell.show(LobbyView::MultiplayerMenu);
    // Written last, so nothing the hooks put in the status line replaces the reason.
    context.statusLine = text.empty() ? "Online match closed." : text;
}

OnlineWork matchmakingJobWork(const OnlineServices& services, std::string token, std::string matchId,
                              int64_t since) {
    return [client = services.client, backend = services.backend, token = std::move(token),
            matchId = std::move(matchId), since] {
        OnlineResult deployment = client.getDeployment(backend.host, backend.port);
        // A failed check becomes the job's own result: onMatchmakingDone shows its message and no
        // match request is sent.
        if (!deployment.ok) return deployment;
        if (!matchId.empty()) return client.getMatchState(backend.host, backend.port, token, matchId, since);
        return client.postMatchQueue(backend.host, backend.port, token, "", "", "");
    };
}

bool startMatchmaking(OnlineLobbyContext& context) {
    menuSound(context);
    if (!context.account.loggedIn) {
        context.statusLine = "Login before joining a server-owned online match.";
        return false;
    }
    OnlineLobbyState& lobby = context.lobby;
    // One request at a time: a second press while one waits would only race it.
    const int32_t generation = lobby.generation;
    // Raised before the completion is made, so that it captures the new number. Going from 4 to 5
    // drops lobby replies still on their way with 4.
    ++lobby.generation;
    const bool started = startOnlineJob(
        context.jobs, "matchmaking",
        matchmakingJobWork(context.services, context.account.token, lobby.matchId, lobby.since),
        lobbyCompletion(context, onMatchmakingDone), true);
    if (!started) {
        // The pending request's completion holds the old number; keeping the raised one would drop
        // its reply.
        lobby.generation = generation;
        context.statusLine = "Online matchmaking already running.";
        return false;
    }
    context.statusLine = "Connecting to online match...";
    return true;
}

bool setLobbyReady(OnlineLobbyContext& context, bool ready) {
    if (!canAskServer(context)) {
        context.statusLine = "Join an online lobby first.";
        errorSound(context);
        return false;
    }
    const bool started = startOnlineJob(
        context.jobs, "lobby-ready",
        [client = context.services.client, backend = context.services.backend, token = context.account.token,
         matchId = context.lobby.matchId,
         ready] { return client.postMatchReady(backend.host, backend.port, token, matchId, ready); },
        lobbyCompletion(context, onLobbyReadyDone), true);
    if (started) context.statusLine = ready ? "Readying..." : "Clearing ready...";
    return started;
}

bool startLobbyMatch(OnlineLobbyContext& context) {
    if (!canAskServer(context)) {
        context.statusLine = "Join an online lobby first.";
        errorSound(context);
        return false;
    }
    if (!isOnlineLobbyHost(context.lobby, context.account)) {
        context.statusLine = "Only the lobby host can start the match.";
        errorSound(context);
        return false;
    }
    const bool started = startOnlineJob(
        context.jobs, "lobby-start",
        [client = context.services.client, backend = context.services.backend, token = context.account.token,
         matchId = context.lobby.matchId] { return client.postMatchStart(backend.host, backend.port, token, matchId); },
        lobbyCompletion(context, onLobbyStartDone), true);
    if (started) context.statusLine = "Starting online match...";
    return started;
}

bool startLobbyPoll(OnlineLobbyContext& context) { return startPoll(context, "lobby-poll", onLobbyPollDone); }

bool startSongSelectPoll(OnlineLobbyContext& context) {
    return startPoll(context, "songselect-poll", onSongSelectPollDone);
}

bool stepLobbyPoll(OnlineLobbyContext& context, float frameSeconds) {
    OnlineLobbyState& lobby = context.lobby;
    // The timer also runs while the server cannot be asked, so once half a second has built up the
    // first poll goes out on the first frame that allows it.
    lobby.lobbyPollTimer += frameSeconds;
    if (!canAskServer(context) || lobby.lobbyPollTimer < kLobbyPollSeconds) return false;
    // Set to 0, not reduced by the interval: at 0.62 the extra 0.12 is dropped. This happens even
    // if the earlier poll is still pending, which puts the next try half a second later.
    lobby.lobbyPollTimer = 0;
    return startLobbyPoll(context);
}

bool stepSongSelectPoll(OnlineLobbyContext& context, float frameSeconds) {
    OnlineLobbyState& lobby = context.lobby;
    // Here the timer stands still while these conditions fail, unlike in stepLobbyPoll.
    if (!lobby.inLobby || lobby.onlineMatch || !canAskServer(context)) return false;
    lobby.lobbyPollTimer += frameSeconds;
    if (lobby.lobbyPollTimer < kLobbyPollSeconds) return false;
    lobby.lobbyPollTimer = 0;
    return startSongSelectPoll(context);
}

}  // namespace kestrove

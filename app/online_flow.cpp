/*
 * Turns a frame of input on the versus screens into changes of AppState, and carries an online
 * match through song select, gameplay, round end and quit. Steps that touch the lobby build a
 * fresh OnlineLobbyContext over the AppState and hand it to the lobby functions, which reach back
 * through its hooks to switch screens, play sounds or start a play. The stage is read from the
 * lobby state: a matchId without onlineMatch means song select serves the lobby, while both
 * together with a login mean the relay runs. Leaving a match calls leaveOnlineMatch first and
 * resetOnlineMatch second.
 */
#include "app/online_flow.h"

#include <optional>

#include "app/lan_flow.h"
#include "app/menu_input.h"
#include "app/play_start.h"
#include "core/text.h"
#include "online/lobby_chart.h"
#include "online/online_match_play.h"
#include "platform/rl/raylib.h"
#include "ui/intro_prompts.h"
#include "ui/online_screens.h"

namespace kestrove {

namespace {

void missBeep(AppState& app) {
    HitResult miss;
    miss.judgement = Judgement::Miss;
    app.audio.playJudgement(miss);
}

// Screens without a part in the lobby flow, such as the account and LAN join forms, map to
// Elsewhere.
LobbyView lobbyView(Screen screen) {
    switch (screen) {
        case Screen::MultiplayerMenu: return LobbyView::MultiplayerMenu;
        case Screen::OnlineLobby: return LobbyView::OnlineLobby;
        case Screen::SongSelect: return LobbyView::SongSelect;
        case Screen::Gameplay: return LobbyView::Gameplay;
        default: return LobbyView::Elsewhere;
    }
}

// Local play, LAN hosting and the lobby share this, so they enter song select with the same versus
// mode and with the reopened flag set.
void showVersusSongSelect(AppState& app) {
    app.playMode = MatchMode::LocalMultiplayer;
    app.songSelectReopened = true;
    app.screen = Screen::SongSelect;
}

void startOnlinePlay(AppState& app, const SongRecord& song, const Chart& chart, int side) {
    startPlay(app.match, app.audio, app.settings, chart, MatchMode::LocalMultiplayer, side);
    app.playMode = MatchMode::LocalMultiplayer;
    PlayStart start = songPlayStart(PlayKind::Online, song);
    // The side goes to the match through startPlay above and to the play record here. It must be
    // set before beginPlay, which is given the record by move.
    start.localSide = side;
    beginPlay(app, std::move(start));
    noteMissingMusic(app.match, app.statusLine);
    app.screen = Screen::Gameplay;
}

std::string backendHost(const AppState& app) { return app.services.backend.host; }

SongSelectLanLine lanLine(AppState& app) {
    return SongSelectLanLine{app.lan.role(), app.lan.isConnected(), app.lan.status(), app.lan.statusText()};
}

// The LAN rows and Local Multiplayer first drop any link and any online match.
void leaveForLocalPlay(AppState& app) {
    // The leave has to come before the reset, because the reset clears the lobby state that names
    // the match being left.
    app.lan.stop();
    OnlineLobbyContext context = onlineLobbyContext(app);
    leaveOnlineMatch(context);
    resetOnlineMatch(context);
}

void activateMultiplayerRow(AppState& app, int row) {
    // The cases follow the row indexes of multiplayerMenuLayout, so the two must change together.
    // A break leads to the shared menu sound at the end, and a return skips it.
    switch (row) {
        case 0: {
            OnlineLobbyContext context = onlineLobbyContext(app);
            startMatchmaking(context);
            return;  // it sounded itself
        }
        case 1:
            leaveForLocalPlay(app);
            showVersusSongSelect(app);
            break;
        case 2:
            leaveForLocalPlay(app);
            app.lan.startHost(static_cast<uint16_t>(app.settings.networkPort));
            showVersusSongSelect(app);
            app.statusLine = "Hosting LAN practice. For online PvP, use Online Match (Server).";
            break;
        case 3:
            leaveForLocalPlay(app);
            // The form opens with the host from the settings, so joining the same one again needs
            // no typing.
            app.lanJoinHost = app.settings.networkHost;
            app.screen = Screen::LanJoin;
            app.statusLine = "Type LAN practice host address and press Enter.";
            break;
        // The port row has nothing to activate; stepMultiplayerMenu changes its value with clicks
        // and the left and right actions.
        case kMultiplayerPortRow: return;
        default: app.screen = Screen::MainMenu; break;
    }
    app.audio.playMenu();
}

// Every character typed this frame that the field accepts.
template <typename Accept, typename Append>
void takeTypedCharacters(Accept accept, Append append) {
    // GetCharPressed hands out one queued character per call and 0 when the queue is empty, so the
    // loop also consumes rejected characters. accept sees the full code point, but append gets it
    // narrowed to char, so accept should pass only codes that fit in one.
    for (int c = GetCharPressed(); c != 0; c = GetCharPressed()) {
        if (accept(c)) append(static_cast<char>(c));
    }
}

// Copies the edited name to the account and the active profile, then saves the profiles. The
// settings file is not written here; callers save it themselves.
void renameFromSettings(AppState& app) {
    app.account.username = app.settings.username;
    app.profiles.renameActive(app.settings.username);
    app.profiles.save();
}

void activateAccountRow(AppState& app, int row) {
    switch (row) {
        case 3: {
            // Saved before the login starts, so the typed username is kept whatever the login's
            // outcome.
            app.settings.save(app.settingsPath);
            startAccountLogin(app.jobs, app.services, app.settings.username, app.accountPassword, app.statusLine,
                              app.account, app.profiles, app.social);
            app.audio.playMenu();
            break;
        }
        case 4: {
            // The slot from the lobby state goes along with the upload. A refused start gives the
            // error beep, and other outcomes give the menu sound.
            const AvatarUploadStart start = startAvatarUpload(app.jobs, app.services, app.avatars, app.account,
                                                              app.onlineLobby.slot, app.avatarPath, app.statusLine);
            if (start == AvatarUploadStart::Refused) missBeep(app);
            else app.audio.playMenu();
            break;
        }
        case 5: {
            std::string& status = app.statusLine;
            // The job works on its own copies of client and backend, while the result handler
            // writes to the status line by reference, so the AppState must outlive the job. A
            // false return is reported as a ping already running, and the earlier job is left to
            // finish.
            const bool started = startOnlineJob(
                app.jobs, "account-ping",
                [client = app.services.client, backend = app.services.backend] {
                    return client.getHealth(backend.host, backend.port);
                },
                [&status](OnlineResult result) { status = result.message; }, true);
            app.statusLine = started ? "Pinging online backend..." : "Ping already running.";
            app.audio.playMenu();
            break;
        }
        case 6:
            app.settings.save(app.settingsPath);
            app.screen = Screen::MainMenu;
            app.audio.playMenu();
            break;
        default: break;
    }
}

}  // namespace

OnlineLobbyContext onlineLobbyContext(AppState& app) {
    OnlineLobbyShell shell;
    // The hooks keep this pointer and the context refers to members of the AppState, so neither
    // may outlive it. The callers here build a context for a single step and let it go.
    AppState* a = &app;
    shell.view = [a] { return lobbyView(a->screen); };
    shell.show = [a](LobbyView view) {
        // Gameplay and Elsewhere are ignored here; play is entered through the startPlay hook
        // instead. The lobby view first goes through showVersusSongSelect to get the versus mode
        // and the reopened flag, then replaces the screen.
        if (view == LobbyView::MultiplayerMenu) {
            a->screen = Screen::MultiplayerMenu;
        } else if (view == LobbyView::OnlineLobby || view == LobbyView::SongSelect) {
            showVersusSongSelect(*a);
            if (view == LobbyView::OnlineLobby) a->screen = Screen::OnlineLobby;
        }
    };
    shell.errorSound = [a] { missBeep(*a); };
    shell.menuSound = [a] { a->audio.playMenu(); };
    shell.burstSound = [a] { a->audio.playBurst(); };
    shell.hitSound = [a](const HitResult& hit) { a->audio.playJudgement(hit); };
    shell.stopLan = [a] { a->lan.stop(); };
    shell.endPlay = [a] { endPlay(*a); };
    shell.startPlay = [a](const SongRecord& song, const Chart& chart, int side) { startOnlinePlay(*a, song, chart, side); };
    // After a jump the music has to seek to the new clock, and the metronome must forget its last
    // beat, which belongs to the old position. The play record may be absent, hence the check.
    shell.clockJumped = [a] {
        a->audio.resyncMusic(a->match);
        if (a->play) a->play->metronomeLastBeat = kNoBeat;
    };
    shell.libraryChanged = [a] { markSongListStale(*a); };
    return OnlineLobbyContext{app.onlineLobby, app.account, app.services, app.jobs,    app.jobCounter,
                              app.settings,    app.library, app.match,    app.avatars, app.statusLine,
                              std::move(shell)};
}

void openMultiplayerMenu(AppState& app) {
    app.social.open = false;
    app.screen = Screen::MultiplayerMenu;
    app.audio.playMenu();
}

void openAccountScreen(AppState& app) {
    app.social.open = false;
    app.screen = Screen::Account;
    app.audio.playMenu();
}

void stepMultiplayerMenu(AppState& app) {
    const Settings& keys = app.settings;
    // Back is handled first and ends the step, so a click or select in the same frame has no
    // effect.
    if (keys.actionPressed(InputAction::MenuBack)) {
        app.screen = Screen::MainMenu;
        app.audio.playMenu();
        return;
    }
    int& row = app.multiplayerRow;
    if (keys.actionPressed(InputAction::MenuUp)) {
        previousIndex(row, kMultiplayerRows);
        app.audio.playMenu();
    } else if (keys.actionPressed(InputAction::MenuDown)) {
        nextIndex(row, kMultiplayerRows);
        // Keys take precedence over the wheel, and the wheel sounds only when stepIndexByWheel
        // reports a move.
        app.audio.playMenu();
    } else if (const int step = wheelStep(); step != 0 && stepIndexByWheel(row, kMultiplayerRows, step)) {
        app.audio.playMenu();
    }
    bool activate = false;
    int portStep = 0;
    const std::vector<UiRow> rows = multiplayerMenuLayout(GetScreenWidth(), GetScreenHeight());
    // A click is read after the keys and wheel, so it decides the row when both happen in one
    // frame. On the port row it yields a step from the pointer's x position; on another row it
    // activates.
    if (const std::optional<int> clicked = clickedRow(rows)) {
        row = *clicked;
        if (row == kMultiplayerPortRow) portStep = portClickStep(rows[static_cast<size_t>(row)], GetMousePosition().x);
        else activate = true;
    }
    if (row == kMultiplayerPortRow) {
        // The keys count only when no click has set a step, so the port changes at most once a
        // frame. The new value is saved at once.
        if (portStep == 0 && keys.actionPressed(InputAction::MenuRight)) portStep = kPortStep;
        else if (portStep == 0 && keys.actionPressed(InputAction::MenuLeft)) portStep = -kPortStep;
        if (portStep != 0) {
            app.settings.networkPort = steppedNetworkPort(app.settings.networkPort, portStep);
            app.settings.save(app.settingsPath);
            app.audio.playMenu();
        }
    }
    if (activate || keys.actionPressed(InputAction::MenuSelect)) activateMultiplayerRow(app, row);
}

void stepLanJoin(AppState& app) {
    // Typing is taken before back and select are tested, so a character that arrives in the same
    // frame as the select action is still part of the host.
    takeTypedCharacters(isLanHostChar, [&](char c) { app.lanJoinHost.push_back(c); });
    if (IsKeyPressed(KEY_BACKSPACE) && !app.lanJoinHost.empty()) app.lanJoinHost.pop_back();
    const std::optional<int> clicked = clickedRow(lanJoinLayout(GetScreenWidth()));
    // Row 1 of the form acts as back and row 0 as join.
    if (app.settings.actionPressed(InputAction::MenuBack) || clicked == 1) {
        stopLanLink(app);
        app.screen = Screen::MultiplayerMenu;
        app.audio.playMenu();
        return;
    }
    if (!app.settings.actionPressed(InputAction::MenuSelect) && clicked != 0) return;
    // An empty field falls back to the loopback address, so the client tries a host on this
    // machine. The field itself stays empty, but the fallback is saved to the settings.
    app.settings.networkHost = app.lanJoinHost.empty() ? "127.0.0.1" : app.lanJoinHost;
    app.settings.save(app.settingsPath);
    // The old link is dropped before the new one starts, so a second press retries with the
    // current host and port.
    app.lan.stop();
    app.lan.startClient(app.settings.networkHost, static_cast<uint16_t>(app.settings.networkPort));
    app.statusLine = "Connecting to LAN host...";
    app.audio.playMenu();
}

void stepOnlineLobby(AppState& app) {
    OnlineLobbyContext context = onlineLobbyContext(app);
    OnlineLobbyState& lobby = app.onlineLobby;
    // The poll runs before input is read, so the buttons below work on the lobby state it leaves
    // behind.
    stepLobbyPoll(context, frameSeconds(app));
    const Settings& keys = app.settings;
    const std::optional<int> clicked = clickedRow(onlineLobbyLayout(GetScreenWidth(), GetScreenHeight()));
    if (keys.actionPressed(InputAction::MenuBack) || clicked == 3) {
        leaveOnlineMatch(context);
        resetOnlineMatch(context);
        app.screen = Screen::MultiplayerMenu;
        app.statusLine = "Left online lobby.";
        app.audio.playMenu();
        return;
    }
    const bool select = keys.actionPressed(InputAction::MenuSelect);
    // Without a select or a click, left or right toggles the player's own ready state and the step
    // ends.
    if (!select && !clicked) {
        if (keys.actionPressed(InputAction::MenuLeft) || keys.actionPressed(InputAction::MenuRight)) {
            setLobbyReady(context, !lobby.ownReady);
        }
        return;
    }
    const bool host = isOnlineLobbyHost(lobby, app.account);
    // A click names its button; back, button 3, was handled above. Select picks the likely next
    // action: a host without a chart gets 0 (pick a chart), a host with both players ready gets 2
    // (start), and otherwise it is 1 (toggle ready). A guest's select is therefore 1 throughout.
    int button = 1;
    if (clicked) button = *clicked;
    else if (host && lobby.chartTitle.empty()) button = 0;
    else if (host && lobby.ownReady && lobby.otherReady) button = 2;
    switch (button) {
        case 0:
            // The host goes to song select to pick the shared chart; a guest only gets a status
            // line about the choice.
            if (host) {
                showVersusSongSelect(app);
                app.statusLine = "Pick the online lobby chart.";
            } else {
                app.statusLine = lobby.chartTitle.empty() ? "Host has not picked a chart yet."
                                                          : "Chart locked: " + lobby.chartTitle;
            }
            app.audio.playMenu();
            break;
        case 1: setLobbyReady(context, !lobby.ownReady); break;
        default: startLobbyMatch(context); break;
    }
}

void stepAccount(AppState& app) {
    // The row is fixed at the start of the frame so typing, backspace and Enter all apply to the
    // same field, even if a click or a menu action moves accountRow further down.
    const int rowAtStart = app.accountRow;
    switch (rowAtStart) {
        case 0: {
            bool changed = false;
            takeTypedCharacters(isUserNameChar, [&](char c) {
                app.settings.username.push_back(c);
                changed = true;
            });
            // One rename covers all characters typed this frame, so the profiles are saved once
            // rather than per character.
            if (changed) renameFromSettings(app);
            break;
        }
        case 1: takeTypedCharacters(isPasswordChar, [&](char c) { app.accountPassword.push_back(c); }); break;
        case 2:
            takeTypedCharacters(isAvatarPathChar, [&](char c) {
                // Characters beyond the byte limit are consumed and dropped.
                if (app.avatarPath.size() < kAvatarPathMaxBytes) app.avatarPath.push_back(c);
            });
            break;
        // On the button rows nothing is accepted, so typed characters are read and discarded.
        default: takeTypedCharacters([](int) { return false; }, [](char) {}); break;
    }
    if (IsKeyPressed(KEY_BACKSPACE)) {
        if (rowAtStart == 0 && !app.settings.username.empty()) {
            app.settings.username.pop_back();
            renameFromSettings(app);
            app.settings.save(app.settingsPath);
        } else if (rowAtStart == 1 && !app.accountPassword.empty()) {
            app.accountPassword.pop_back();
        } else if (rowAtStart == 2 && !app.avatarPath.empty()) {
            app.avatarPath.pop_back();
        }
    }
    std::optional<int> activation;
    if (const std::optional<int> clicked = clickedRow(accountLayout(GetScreenWidth(), GetScreenHeight()))) {
        app.accountRow = *clicked;
        // Clicking a text row only moves the focus there; clicking a button row also activates it.
        if (isAccountButtonRow(*clicked)) activation = *clicked;
    }
    const Settings& keys = app.settings;
    // Back leaves before the activation step, so a button clicked in the same frame is not run.
    if (keys.actionPressed(InputAction::MenuBack)) {
        app.settings.save(app.settingsPath);
        app.screen = Screen::MainMenu;
        app.audio.playMenu();
        return;
    }
    if (keys.actionPressed(InputAction::MenuUp)) {
        previousIndex(app.accountRow, kAccountRows);
        app.audio.playMenu();
    } else if (keys.actionPressed(InputAction::MenuDown)) {
        nextIndex(app.accountRow, kAccountRows);
        app.audio.playMenu();
    } else if (const int step = wheelStep(); step != 0 && stepIndexByWheel(app.accountRow, kAccountRows, step)) {
        app.audio.playMenu();
    }
    // One activation a frame: Enter on the password row is also menu_select
    // on the Login row it moves to, and must not log in twice.
    if (!activation && rowAtStart == 1 && IsKeyPressed(KEY_ENTER)) {
        app.accountRow = 3;
        activation = 3;
    }
    // Tests the row as it stands after this frame's move, so moving onto a button and pressing
    // select together activates that button. An activation already set by a click or by Enter is
    // kept.
    if (!activation && keys.actionPressed(InputAction::MenuSelect) && isAccountButtonRow(app.accountRow)) {
        activation = app.accountRow;
    }
    if (activation) activateAccountRow(app, *activation);
}

bool songSelectServesLobby(const AppState& app) {
    // Once onlineMatch is set the match is being played, and song select no longer acts for the
    // lobby.
    return !app.onlineLobby.matchId.empty() && !app.onlineLobby.onlineMatch;
}

void returnToOnlineLobby(AppState& app) {
    app.screen = Screen::OnlineLobby;
    app.songSelectReopened = true;
    app.statusLine = "Returned to online lobby.";
}

void lockPickedChart(AppState& app, const SongRecord& song) {
    OnlineLobbyContext context = onlineLobbyContext(app);
    // The sound plays only when lockLobbyChart returns true.
    if (lockLobbyChart(context, song)) app.audio.playMenu();
}

void stepSongSelectLobbyPoll(AppState& app) {
    OnlineLobbyContext context = onlineLobbyContext(app);
    stepSongSelectPoll(context, frameSeconds(app));
}

bool onlinePlayRuns(const AppState& app) {
    // The relay needs all three: an online match, a login and a match id. If one is lost in
    // mid-play, this turns false.
    return app.onlineLobby.onlineMatch && app.account.loggedIn && !app.onlineLobby.matchId.empty();
}

void pressOnlineSkip(AppState& app) {
    OnlineLobbyContext context = onlineLobbyContext(app);
    pressOnlineIntroSkip(context);
}

void feedOnlineInput(AppState& app) {
    OnlineLobbyContext context = onlineLobbyContext(app);
    const int side = onlineLocalSide(app.onlineLobby);
    // Two sides are involved: networkPlayKeysSide selects whose key bindings are read, while side
    // is the local player's seat in the match. The burst is sent and sounded only if match.burst
    // returns true.
    if (app.settings.actionPressed(networkPlayKeysSide() != 0 ? InputAction::P2Burst : InputAction::P1Burst) &&
        app.match.burst(side)) {
        sendMatchBurst(context);
        app.audio.playBurst();
    }
    // Lane presses act on the local match, and the callback passes each reported input on to the
    // other player with its direction, kind and time.
    pollLaneKeysWithCallback(app.match, app.audio, app.settings, side, &app.replays, frameSeconds(app),
                             [&context](Direction direction, NoteKind kind, double time) {
                                 sendMatchInput(context, direction, kind, time);
                             });
    // The poll comes last, after this frame's burst and lane inputs have been handed over for
    // sending.
    stepPlayPoll(context, frameSeconds(app));
}

void feedOnlineHolds(AppState& app) {
    const int side = onlineLocalSide(app.onlineLobby);
    feedHeldLanes(app.match, app.settings, side, networkPlayKeysSide(), frameSeconds(app));
    // This client reads only the local player's keys, so the other side is fed as holding all its
    // lanes. With side 0 the other side is 1, and otherwise it is 0.
    feedAllLanesHeld(app.match, side == 0 ? 1 : 0);
}

std::string finishOnlinePlay(AppState& app) {
    OnlineLobbyContext context = onlineLobbyContext(app);
    const std::string queued = queueOnlineFinish(context, app.match.roundWinner);
    // The leading space lets the caller append the text straight to its status line; an empty
    // answer stays empty.
    return queued.empty() ? std::string() : " " + queued;
}

void leaveOnlinePlay(AppState& app) {
    // Does nothing without a match id or an online match, so quitting an ordinary play can call it
    // too.
    if (app.onlineLobby.matchId.empty() && !app.onlineLobby.onlineMatch) return;
    OnlineLobbyContext context = onlineLobbyContext(app);
    leaveOnlineMatch(context);
    resetOnlineMatch(context);
}

void drawOnlinePlayOverlay(AppState& app) {
    const OnlineLobbyState& lobby = app.onlineLobby;
    // The versus header's fixed boxes would cover the gameplay header's lines
    // and the skip box, so the names stay with the lobby screen for now. The
    // prompt draws nothing until a skip was asked for: the offline hint's
    // box would promise a skip that needs the other player.
    drawSkipIntroPrompt(app.settings, app.match, lobby.skipOffered, lobby.skipRequested);
}

void releaseAvatarTextures(AppState& app) {
    // Takes in every slot, not only the two lobby players, and unloads through the cache that owns
    // the textures.
    for (AvatarSlot& slot : app.avatars.slots) unloadAvatarSlot(app.avatars, slot);
}

// Draws from the current state without stepping it; a false return tells the caller that the
// screen is not one of these four.
bool drawVersusScreen(AppState& app) {
    switch (app.screen) {
        case Screen::MultiplayerMenu:
            drawMultiplayerMenu(app.settings, lanLine(app), app.account, backendHost(app), app.multiplayerRow,
                                app.statusLine, nullptr);
            return true;
        case Screen::LanJoin: drawLanJoinForm(app.settings, lanLine(app), app.lanJoinHost, app.statusLine); return true;
        case Screen::OnlineLobby: {
            const OnlineLobbyState& lobby = app.onlineLobby;
            OnlineLobbyView view;
            view.matchId = lobby.matchId;
            view.slot = lobby.slot;
            view.host = lobby.host;
            view.playerOne = lobby.playerOne;
            view.playerTwo = lobby.playerTwo;
            const AvatarSlot& one = app.avatars.slot(AvatarOwner::LobbyOne);
            const AvatarSlot& two = app.avatars.slot(AvatarOwner::LobbyTwo);
            // The view borrows the texture from the avatar slot for this draw call; null marks an
            // avatar that is not loaded.
            view.playerOneAvatar = isAvatarLoaded(one) ? &one.texture : nullptr;
            view.playerTwoAvatar = isAvatarLoaded(two) ? &two.texture : nullptr;
            view.ownReady = lobby.ownReady;
            view.otherReady = lobby.otherReady;
            view.isHost = isOnlineLobbyHost(lobby, app.account);
            view.chartTitle = lobby.chartTitle;
            drawOnlineLobbyScreen(app.settings, app.account, view, app.statusLine, nullptr);
            return true;
        }
        case Screen::Account:
            drawAccountScreen(app.settings, app.account, app.accountPassword, app.avatarPath, backendHost(app),
                              app.accountRow, app.statusLine, nullptr);
            return true;
        default: return false;
    }
}

}  // namespace kestrove

#include "app/gameplay_flow.h"

#include <cmath>

#include "app/end_of_play.h"
#include "app/online_flow.h"
#include "app/menu_input.h"
#include "app/music_sync.h"
#include "app/play_clock.h"
#include "app/play_start.h"
#include "ui/intro_prompts.h"
#include "ui/pause_menu.h"
#include "platform/rl/raylib.h"

namespace kestrove {

namespace {

// The dialog over a battle or network play. True when it kept the Escape key
// for itself this frame (open, or just cancelled), so the play does not pause.
bool stepQuitConfirm(AppState& app) {
    if (!app.quitConfirmOpen) return false;
    bool confirm = false;
    if (const std::optional<int> clicked = clickedRow(quitConfirmLayout())) {
        app.quitConfirmRow = *clicked;
        confirm = true;
    }
    if (!confirm && app.settings.actionPressed(InputAction::MenuBack)) {
        app.quitConfirmOpen = false;
        app.statusLine = "Quit cancelled.";
        app.audio.playMenu();
        return true;
    }
    if (!confirm) {
        if (app.settings.actionPressed(InputAction::MenuLeft) || app.settings.actionPressed(InputAction::MenuRight) ||
            app.settings.actionPressed(InputAction::MenuUp) || app.settings.actionPressed(InputAction::MenuDown)) {
            app.quitConfirmRow = app.quitConfirmRow == 0 ? 1 : 0;
            app.audio.playMenu();
        } else if (const int step = wheelStep(); step != 0) {
            stepIndexByWheel(app.quitConfirmRow, 2, step);
            app.audio.playMenu();
        }
    }
    if (confirm || app.settings.actionPressed(InputAction::MenuSelect)) {
        if (app.quitConfirmRow == 0) {
            quitMatch(app, "Match quit.");
        } else {
            app.quitConfirmOpen = false;
            app.statusLine = "Quit cancelled.";
            app.audio.playMenu();
        }
    }
    return true;
}

bool lanMatchConnected(AppState& app) { return app.lanMatchActive && app.lan.isConnected(); }

void pressSoloDanceKeys(AppState& app) {
    pollSoloDanceKeys(app.match, app.audio, app.settings, &app.replays, frameSeconds(app));
}

void burstIfPressed(AppState& app, InputAction action, int side) {
    if (app.settings.actionPressed(action) && app.match.burst(side)) app.audio.playBurst();
}

void feedInput(AppState& app) {
    if (onlinePlayRuns(app)) {
        feedOnlineInput(app);
    } else if (app.replayPlaybackActive && app.playbackReplay) {
        feedReplayInputs(app.match, app.audio, app.playbackReplay->inputs, app.playbackNextInput,
                         app.match.clock + boundedMatchStep(frameSeconds(app)));
    } else if (lanMatchConnected(app)) {
        const int side = app.lanLocalSide;
        if (app.settings.actionPressed(side == 1 ? InputAction::P2Burst : InputAction::P1Burst) &&
            app.match.burst(side)) {
            app.lan.sendBurst(side != 0);
            app.audio.playBurst();
        }
        pollLaneKeys(app.match, app.audio, app.settings, app.lan, side, &app.replays, frameSeconds(app));
    } else if (app.match.mode == MatchMode::Singleplayer) {
        pressSoloDanceKeys(app);
    } else {
        burstIfPressed(app, InputAction::P1Burst, 0);
        if (app.match.mode == MatchMode::LocalMultiplayer) burstIfPressed(app, InputAction::P2Burst, 1);
        pollLocalLaneKeys(app.match, app.audio, app.settings, 0, &app.replays, frameSeconds(app));
        if (app.match.mode == MatchMode::LocalMultiplayer) {
            pollLocalLaneKeys(app.match, app.audio, app.settings, 1, &app.replays, frameSeconds(app));
        }
    }
}

void feedHolds(AppState& app) {
    if (onlinePlayRuns(app)) {
        feedOnlineHolds(app);
    } else if (app.replayPlaybackActive && app.playbackReplay) {
        feedAllLanesHeld(app.match, 0);
    } else if (lanMatchConnected(app)) {
        feedHeldLanes(app.match, app.settings, app.lanLocalSide, frameSeconds(app));
        feedAllLanesHeld(app.match, app.lanLocalSide == 0 ? 1 : 0);
    } else {
        if (app.settings.autoplay && app.match.mode != MatchMode::LocalMultiplayer) {
            feedAllLanesHeld(app.match, 0);
        } else {
            feedHeldLanes(app.match, app.settings, 0, frameSeconds(app));
        }
        if (app.match.mode == MatchMode::LocalMultiplayer) feedHeldLanes(app.match, app.settings, 1, frameSeconds(app));
        if (app.match.mode == MatchMode::BotBattle) feedAllLanesHeld(app.match, 1);
    }
}

void soundMetronome(AppState& app) {
    if (!app.settings.metronomeEnabled || app.match.roundWinner != 0) return;
    if (app.match.clock < app.match.audioLeadIn()) return;
    const int beat = static_cast<int>(std::floor(app.match.currentBeat() + 0.0001));
    if (beat == app.metronomeLastBeat) return;
    app.audio.playMetronome(beat % 4 == 0);
    app.metronomeLastBeat = beat;
}

void skipIntroIfAsked(AppState& app) {
    const bool clicked = IsMouseButtonPressed(MOUSE_BUTTON_LEFT) &&
                         CheckCollisionPointRec(GetMousePosition(), skipIntroButtonRect());
    if (!app.settings.actionPressed(InputAction::SkipIntro) && !clicked) return;
    if (onlinePlayRuns(app)) {
        pressOnlineSkip(app);
        return;
    }
    if (app.lanMatchActive || !canSkipIntro(app.match)) return;
    app.match.skipForwardTo(introSkipTarget(app.match));
    app.audio.resyncMusic(app.match);
    app.metronomeLastBeat = kNoBeat;
    app.statusLine = "Skipped intro.";
    app.audio.playMenu();
}

}  // namespace

void keepMusicInStep(AppState& app, bool frameWasCut) {
    if (!app.audio.musicLoaded || app.match.roundWinner != 0) return;
    if (frameWasCut) {
        app.audio.resyncMusic(app.match);
        return;
    }
    if (!app.audio.musicPlaying) return;
    const double expected = musicFilePosition(app.match.clock, app.match.audioLeadIn(), app.audio.pitch);
    if (musicOutOfStep(GetMusicTimePlayed(app.audio.songMusic), expected, GetMusicTimeLength(app.audio.songMusic))) {
        app.audio.resyncMusic(app.match);
    }
}

void stepGameplay(AppState& app) {
    const bool dialogKeptInput = stepQuitConfirm(app);
    if (app.screen != Screen::Gameplay) return;
    if (!dialogKeptInput && app.settings.actionPressed(InputAction::MenuBack)) {
        if (canPause(app.match.mode, app.lanMatchActive, app.onlineLobby.onlineMatch)) {
            app.audio.pauseMusic();
            app.pauseRow = 0;
            app.screen = Screen::Pause;
            app.statusLine = "Paused.";
        } else {
            app.quitConfirmOpen = true;
            app.quitConfirmRow = 0;
            app.statusLine = "Confirm quit match.";
            app.audio.playMenu();
        }
        return;
    }
    if (!app.lanMatchActive && !app.onlineLobby.onlineMatch && app.settings.actionPressed(InputAction::Restart)) {
        restartSong(app);
    }
    skipIntroIfAsked(app);

    const double frame = frameSeconds(app);
    const double dt = boundedMatchStep(frame);
    feedInput(app);
    const int winnerBefore = app.match.roundWinner;
    app.match.update(dt);
    if (app.match.roundWinner == 0) feedHolds(app);
    app.audio.updateMusic(app.match, true);
    keepMusicInStep(app, matchStepWasCut(frame));
    soundMetronome(app);
    if (winnerBefore == 0 && app.match.roundWinner != 0) finishPlay(app);
}

}  // namespace kestrove

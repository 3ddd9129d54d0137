#include "app/end_of_play.h"

#include <vector>

#include "app/menu_input.h"
#include "app/online_flow.h"
#include "app/play_start.h"
#include "online/online_match_play.h"
#include "online/score_upload.h"
#include "ui/pause_menu.h"
#include "ui/results_screen.h"
#include "content/chart_display_name.h"
#include "core/text.h"
#include "platform/rl/raylib.h"

namespace kestrove {

namespace {

void clearPlayback(AppState& app) {
    app.replayPlaybackActive = false;
    app.playbackReplay.reset();
    app.playbackNextInput = 0;
}

std::string joinParts(const std::vector<std::string>& parts, const std::string& last) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += i + 1 == parts.size() ? last : ", ";
        text += parts[i];
    }
    return text;
}

void finishSoloPlay(AppState& app) {
    const PlayerState& one = app.match.players[0];
    const bool cleared = app.match.roundWinner == 1 && one.health > 0;
    const bool autoplay = app.settings.autoplay;
    bool scoreSaved = true;
    bool profileSaved = true;
    if (cleared && !autoplay) {
        app.library.addScore(*app.currentSong, one.score, one.maxCombo, one.health);
        scoreSaved = app.library.saveScores();
    }
    if (!autoplay) {
        app.profiles.recordResult(*app.currentSong, MatchMode::Singleplayer, one);
        profileSaved = app.profiles.save();
    }
    app.resultHandled = true;
    if (autoplay) {
        app.replays.cancelRecording();
        app.statusLine = "Autoplay run not saved.";
        return;
    }
    const bool replayWanted = app.replays.recording.has_value();
    const std::optional<Replay> written = app.replays.finishRecording(one);
    app.statusLine = soloSaveStatus(cleared, scoreSaved, profileSaved, replayWanted, written.has_value());
    // The upload's own status would claim a local save; it goes out only when that save succeeded.
    if (scoreSaved && profileSaved && (!replayWanted || written)) {
        startSoloUpload(app.jobs, app.services, app.account, app.jobCounter,
                        soloPlayUpload(app.account.token, *app.currentSong, app.match, cleared, written), cleared,
                        app.statusLine);
    }
}

void finishBattlePlay(AppState& app, PlayKind kind) {
    const VersusPlayEnd end{app.match.mode, kind == PlayKind::Lan, app.lanLocalSide, kind == PlayKind::Online,
                            ownSlotNumber(app.onlineLobby)};
    const int side = versusLocalSide(end);
    const PlayerState& local = app.match.players[static_cast<size_t>(side)];
    const bool noSave = versusAutoplayCounts(app.settings.autoplay, end);
    const std::string chartId = app.currentSong ? app.currentSong->id : app.match.title();
    const std::string chartTitle = app.currentSong ? chartDisplayName(*app.currentSong) : app.match.title();
    std::string notes;
    bool summarySaved = false;
    if (noSave) {
        app.replays.cancelRecording();
    } else {
        app.profiles.recordPlay(chartId, chartTitle, app.match.mode, local.score, local.maxCombo, local.health);
        if (!app.profiles.save()) notes += " Could not save the profile.";
        const bool replayWanted = app.replays.recording.has_value();
        const std::optional<Replay> written = app.replays.finishRecording(local);
        if (!written && replayWanted) notes += " Could not save the replay.";
        const SongRecord* entry = app.currentSong ? &*app.currentSong : nullptr;
        startVersusUpload(app.jobs, app.services, app.account, app.jobCounter,
                          versusPlayUpload(app.account.token, entry, app.match, end, written), false, app.statusLine);
        summarySaved = app.replays.addMatchSummary(chartId, chartTitle, app.match.mode, app.match.roundStats).has_value();
    }
    std::string status = resultBannerText(app.match);
    if (noSave) status += ". Autoplay play not saved.";
    else if (summarySaved) status += ". Match summary saved.";
    else status += ". Could not save the match summary.";
    app.statusLine = status + notes;
}

void backToSongSelect(AppState& app, const char* message) {
    app.screen = Screen::SongSelect;
    app.songSelectReopened = true;
    app.statusLine = message;
}

void leaveNetworkPlay(AppState& app) {
    if (app.lanMatchActive || app.lan.role() != LanRole::None) {
        app.lan.stop();
        app.lanMatchActive = false;
    }
}

}  // namespace

std::string soloSaveStatus(bool cleared, bool scoreSaved, bool profileSaved, bool replayWanted, bool replaySaved) {
    if (scoreSaved && profileSaved && (!replayWanted || replaySaved)) {
        if (replaySaved) return cleared ? "Score and replay saved." : "Failed run saved with replay.";
        return cleared ? "Score saved." : "Failed run saved.";
    }
    std::vector<std::string> saved;
    std::vector<std::string> failed;
    if (cleared) (scoreSaved ? saved : failed).push_back("score");
    (profileSaved ? saved : failed).push_back("profile");
    if (replayWanted) (replaySaved ? saved : failed).push_back("replay");
    std::string text;
    if (!saved.empty()) text = joinParts(saved, " and ") + " saved; could not save the " + joinParts(failed, " or the ") + ".";
    else text = "could not save the " + joinParts(failed, " or the ") + ".";
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

bool canContinue(AppState& app) {
    return app.currentSong.has_value() && !app.startedByOnlineMatch && !app.lanMatchActive &&
           !app.onlineLobby.onlineMatch && app.lan.role() != LanRole::Client;
}

void finishPlay(AppState& app) {
    const PlayKind kind = currentPlayKind(app);
    if (!app.resultHandled && app.match.mode == MatchMode::Singleplayer && app.currentSong) finishSoloPlay(app);
    app.audio.stopMusic();
    if (kind == PlayKind::Replay) {
        app.statusLine = "Replay complete.";
    } else if (app.match.mode != MatchMode::Singleplayer) {
        finishBattlePlay(app, kind);
        if (kind == PlayKind::Online) app.statusLine += finishOnlinePlay(app);
    }
    app.replayPlaybackActive = false;
    app.resultsRow = 0;
    app.screen = Screen::Results;
}

void restartSong(AppState& app) {
    app.match.restart();
    app.audio.resetMusic();
    app.audio.playStart();
    app.playbackNextInput = 0;
    app.metronomeLastBeat = kNoBeat;
    if (app.replayPlaybackActive) {
        app.resultHandled = true;
        return;
    }
    app.resultHandled = false;
    app.replays.cancelRecording();
    if (app.currentSong && !(app.settings.autoplay && app.match.mode != MatchMode::LocalMultiplayer)) {
        app.replays.beginRecording(app.currentSong->id, app.currentSong->title, app.match.mode);
    }
}

void quitMatch(AppState& app, const std::string& message) {
    app.audio.stopMusic();
    app.replays.cancelRecording();
    clearPlayback(app);
    app.quitConfirmOpen = false;
    leaveNetworkPlay(app);
    leaveOnlinePlay(app);
    app.screen = Screen::MainMenu;
    app.statusLine = message;
    app.audio.playMenu();
}

void stepPause(AppState& app) {
    if (!canPause(app.match.mode, app.lanMatchActive, app.onlineLobby.onlineMatch)) {
        app.audio.resumeMusic();
        app.screen = Screen::Gameplay;
        app.statusLine = "Pause is disabled in bot battles and multiplayer.";
        return;
    }
    app.pauseRow = clampIndex(app.pauseRow, 4);
    const std::optional<int> row =
        stepRowMenu(app, app.pauseRow, pauseMenuLayout());
    if (!row) return;
    switch (*row) {
        case 0:
            app.audio.resumeMusic();
            app.screen = Screen::Gameplay;
            app.statusLine = "Resumed.";
            break;
        case 1:
            restartSong(app);
            app.screen = Screen::Gameplay;
            app.statusLine = "Restarted.";
            break;
        default:
            app.audio.stopMusic();
            app.replays.cancelRecording();
            clearPlayback(app);
            if (*row == 2) {
                backToSongSelect(app, "Back to song select.");
            } else {
                app.lan.stop();
                app.lanMatchActive = false;
                app.screen = Screen::MainMenu;
                app.statusLine = "Returned to main menu.";
            }
            break;
    }
    app.audio.playMenu();
}

void stepResults(AppState& app) {
    app.resultsRow = clampIndex(app.resultsRow, 3);
    const std::optional<int> row =
        stepRowMenu(app, app.resultsRow, resultsLayout());
    if (!row) return;
    const bool mayContinue = canContinue(app);
    if (*row == 0) {
        clearPlayback(app);
        app.replays.cancelRecording();
        if (app.lanMatchActive || app.lan.role() != LanRole::None) {
            leaveNetworkPlay(app);
            app.screen = Screen::MainMenu;
            app.statusLine = "Match ended.";
        } else {
            backToSongSelect(app, "Back to song select.");
        }
        app.audio.playMenu();
    } else if (*row == 1) {
        if (!mayContinue) {
            app.statusLine = "This match cannot be retried from results.";
            playRefusal(app);
        } else if (app.match.mode != MatchMode::Singleplayer && !app.match.setComplete) {
            app.match.nextRound();
            app.audio.resetMusic();
            app.audio.playStart();
            app.resultHandled = true;
            clearPlayback(app);
            app.replays.cancelRecording();
            app.metronomeLastBeat = kNoBeat;
            app.statusLine = "Round " + std::to_string(app.match.roundNumber) + ". Set P1 " +
                             std::to_string(app.match.playerRoundsWon) + " - Opponent " +
                             std::to_string(app.match.opponentRoundsWon) + ".";
            app.screen = Screen::Gameplay;
        } else if (playSelectedChart(app.match, app.audio, app.settings, app.library, *app.currentSong, app.playMode,
                                     app.statusLine)) {
            app.resultHandled = false;
            clearPlayback(app);
            app.replays.cancelRecording();
            if (!app.settings.autoplay || app.playMode == MatchMode::LocalMultiplayer) {
                app.replays.beginRecording(app.currentSong->id, app.currentSong->title, app.playMode);
            }
            app.metronomeLastBeat = kNoBeat;
            app.screen = Screen::Gameplay;
        }
    } else {
        app.audio.stopMusic();
        app.replays.cancelRecording();
        clearPlayback(app);
        app.lan.stop();
        app.lanMatchActive = false;
        app.screen = Screen::MainMenu;
        app.statusLine = "Returned to main menu.";
        app.audio.playMenu();
    }
}

}  // namespace kestrove

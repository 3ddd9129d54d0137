/*
 * Picks the drawing for the current screen and hands it the parts of AppState it shows.
 * drawCurrentScreen switches on the screen; the helpers above it gather arguments or fill a view,
 * and replace whatever may be absent (a play, a profile, a texture) with null, 0 or an empty
 * record. Gameplay and pause share one board drawing, with their own layers drawn over it.
 * drawOverlays is a separate call for what is not tied to one screen.
 */
#include "app/screen_draw.h"

#include <string>

#include "app/collections_flow.h"
#include "app/end_of_play.h"
#include "app/settings_screens_flows.h"
#include "app/online_flow.h"
#include "app/song_select_flow.h"
#include "platform/rl/raylib.h"
#include "ui/first_run_setup.h"
#include "ui/gameplay_screen.h"
#include "ui/hub_overlay.h"
#include "ui/main_menu.h"
#include "ui/results_screen.h"
#include "ui/intro_prompts.h"
#include "ui/pause_menu.h"
#include "ui/quick_mods.h"
#include "ui/song_select_screen.h"

namespace kestrove {

namespace {

void drawFirstRun(AppState& app) {
    drawFirstRunSetupScreen(app.settings, app.libraryFolders, app.firstRunRow, app.statusLine,
                            libraryScanProgress(app.libraryScan));
}

void drawMainMenu(AppState& app) {
    // The view gets null instead of a texture that is not loaded.
    const AvatarSlot& own = app.avatars.slot(AvatarOwner::Account);
    const Texture2D* avatar = isAvatarLoaded(own) ? &own.texture : nullptr;
    // The active profile is asked for only when the list has one; otherwise the view gets null.
    const Profile* profile = app.profiles.profiles.empty() ? nullptr : &app.profiles.active();
    MainMenuView view{app.settings, static_cast<int>(app.library.entries.size()),
                      static_cast<int>(app.assets.packs.size()), profile, app.account, avatar, app.social,
                      app.mainMenuItem, app.statusLine};
    drawMainMenuScreen(view);
}

void drawSongSelect(AppState& app) {
    const SongSelectState& s = app.songSelect;
    // Filtered with the same query and sort mode that go into the view below, so the rows match
    // the search text and sort shown beside them.
    const std::vector<int32_t>& list =
        filteredSongList(app.library, app.songSelectCache, s.songSearchQuery, s.songSortMode);
    SongSelectView view{app.settings, app.library, app.replays, list, app.songSelectCache};
    view.selectedRow = s.selectedSongRow;
    view.selectedDifficulty = s.selectedDifficulty;
    view.playMode = app.playMode;
    view.statusLine = app.statusLine;
    view.searchQuery = s.songSearchQuery;
    view.searchFocused = s.songSearchFocused;
    view.sortMode = s.songSortMode;
    view.quickModRow = s.quickModRow;
    view.quickModsFocused = s.quickModsFocused;
    // Null when there is no valid background texture, so the screen is never handed an unusable
    // one.
    view.background = IsTextureValid(app.songSelectBackground.texture) ? &app.songSelectBackground.texture : nullptr;
    view.lan = SongSelectLanLine{app.lan.role(), app.lan.isConnected(), app.lan.status(), app.lan.statusText()};
    view.onlineLeaderboardLines = &app.songLeaderboard.rows;
    drawSongSelectScreen(view);
}

// The play as it stands: the board, the replay line during playback, and
// the intro-skip hint outside LAN play.
void drawGameplayFrame(AppState& app) {
    GameplayCaptions captions;
    // The kind alone does not prove a recording is there, so the play and its replay are both
    // checked before the timestamp is read.
    if (app.play && app.play->kind == PlayKind::Replay && app.play->replay) {
        captions.topRight = "REPLAY  " + app.play->replay->timestamp;
    }
    captions.modSummary = modifierSummary(app.settings, app.match.mode == MatchMode::BotBattle);
    drawGameplayScreen(app.match, app.settings, captions);
}

void drawPause(AppState& app) {
    // The board goes first because later drawing covers earlier; the menu then lies over the
    // halted play.
    drawGameplayFrame(app);
    drawPauseMenu(app.settings, app.match, app.play ? app.play->pauseRow : 0, app.statusLine);
}

void drawResults(AppState& app) {
    // Takes the song's place when there is no play, so the results can still be drawn; the
    // selected row is then 0.
    const std::optional<SongRecord> none;
    drawResultsScreen(app.settings, app.match, app.play ? app.play->song : none, app.play ? app.play->resultsRow : 0,
                      canContinue(app), app.statusLine);
}

}  // namespace

void drawCurrentScreen(AppState& app) {
    switch (app.screen) {
        case Screen::FirstRunSetup: drawFirstRun(app); break;
        case Screen::MainMenu: drawMainMenu(app); break;
        case Screen::SongCollections: drawSongCollections(app); break;
        case Screen::SongSelect: drawSongSelect(app); break;
        case Screen::Gameplay: {
            drawGameplayFrame(app);
            const PlayKind kind = currentPlayKind(app);
            // At most one layer goes over the board. The quit question comes first and hides the
            // online overlay or the skip hint while it is open; a LAN play without it gets no
            // layer at all.
            if (app.play && app.play->quitConfirmOpen) {
                drawQuitConfirm(app.settings, app.match, app.play->quitConfirmRow, app.statusLine);
            } else if (kind == PlayKind::Online) {
                drawOnlinePlayOverlay(app);
            } else if (kind != PlayKind::Lan) {
                drawSkipIntroHint(app.settings, app.match);
            }
            break;
        }
        case Screen::Pause: drawPause(app); break;
        case Screen::Results: drawResults(app); break;
        case Screen::SettingsMenu:
        case Screen::KeybindEditor:
        case Screen::HudLayoutEditor:
        case Screen::Tutorial:
        case Screen::Assets: drawSettingsScreen(app); break;
        default:
            // Reached by the multiplayer menu, online lobby, account and LAN join screens. When
            // drawVersusScreen reports that it drew nothing, a backdrop with the title and status
            // line keeps the frame from staying empty.
            if (!drawVersusScreen(app)) drawBackdrop(app.settings, screenTitle(app.screen), app.statusLine);
            break;
    }
}

void drawOverlays(AppState& app) {
    // The performance figures come second so that they stay readable over an open hub.
    drawOnlineHub(app.settings, app.account, app.hub);
    drawPerformanceOverlay(app.settings, app.frameStats);
}

}  // namespace kestrove

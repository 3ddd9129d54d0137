#include "app/screen_draw.h"

#include <string>

#include "app/end_of_play.h"
#include "app/menu_flows.h"
#include "app/online_flow.h"
#include "app/song_select_flow.h"
#include "platform/rl/raylib.h"
#include "ui/gameplay_screen.h"
#include "ui/intro_prompts.h"
#include "ui/pause_menu.h"
#include "ui/quick_mods.h"
#include "ui/song_select_screen.h"

namespace kestrove {

namespace {

void drawRows(const AppState& app, const std::vector<UiRow>& rows, const std::vector<std::string>& labels,
              int selected) {
    const UiPalette p = uiPalette(app.settings);
    for (const UiRow& row : rows) {
        const bool on = row.index == selected;
        drawPanel(rowRect(row), on ? p.panelRaised : colorWithAlpha(p.panelRaised, 0.6f),
                  on ? p.accent : colorWithAlpha(p.text, 0.2f));
        if (static_cast<size_t>(row.index) < labels.size()) {
            drawTextFitCentered(labels[static_cast<size_t>(row.index)], rowRect(row), 18, p.text);
        }
    }
}

void drawFirstRun(AppState& app) {
    drawBackdrop(app.settings, "First Setup", app.statusLine);
    const std::vector<std::string> labels = {"Scan Etterna / osu! Libraries",
                                             std::string("Detect Known Paths: ") + onOffText(app.settings.autoScanLibraries),
                                             "Continue", "Open Settings"};
    std::vector<UiRow> rows = firstRunSetupLayout(GetScreenWidth());
    for (UiRow& row : rows) row.height = 54;
    drawRows(app, rows, labels, app.firstRunRow);
}

void drawMainMenu(AppState& app) {
    drawBackdrop(app.settings, "4-key chart combat", app.statusLine);
    std::vector<std::string> labels;
    for (int i = 0; i < 8; ++i) labels.push_back(mainMenuItemLabel(i));
    std::vector<UiRow> rows = mainMenuLayout(GetScreenWidth());
    for (UiRow& row : rows) row.height = 58;
    drawRows(app, rows, labels, app.mainMenu.selectedItem);
}

void drawSongSelect(AppState& app) {
    const SongSelectState& s = app.songSelect;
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
    view.background = IsTextureValid(app.songSelectBackground.texture) ? &app.songSelectBackground.texture : nullptr;
    view.lan = SongSelectLanLine{app.lan.role(), app.lan.isConnected(), app.lan.status(), app.lan.statusText()};
    view.onlineLeaderboardLines = &app.songLeaderboard.rows;
    drawSongSelectScreen(view);
}

// The play as it stands: the board, the replay line during playback, and
// the intro-skip hint outside LAN play.
void drawGameplayFrame(AppState& app) {
    GameplayCaptions captions;
    if (app.replayPlaybackActive && app.playbackReplay) captions.topRight = "REPLAY  " + app.playbackReplay->timestamp;
    captions.modSummary = modifierSummary(app.settings, app.match.mode == MatchMode::BotBattle);
    drawGameplayScreen(app.match, app.settings, captions);
}

void drawPause(AppState& app) {
    drawGameplayFrame(app);
    drawPauseMenu(app.settings, app.match, app.pauseRow, app.statusLine);
}

void drawResults(AppState& app) {
    drawBackdrop(app.settings, "Results", app.statusLine);
    const UiPalette p = uiPalette(app.settings);
    drawTextAt(resultBannerText(app.match), 72, 150, 34, app.match.roundWinner == 1 ? p.accentAlt : p.danger);
    drawTextAt("Score " + std::to_string(app.match.players[0].score), 72, 210, 26, p.text);
    const std::string middle = app.match.mode == MatchMode::Singleplayer
                                   ? "Retry"
                                   : (app.match.setComplete ? "New Set" : "Next Round");
    drawRows(app, resultsLayout(GetScreenWidth(), GetScreenHeight()), {"Back to Songs", middle, "Main Menu"},
             app.resultsRow);
}

}  // namespace

void drawCurrentScreen(AppState& app) {
    switch (app.screen) {
        case Screen::FirstRunSetup: drawFirstRun(app); break;
        case Screen::MainMenu: drawMainMenu(app); break;
        case Screen::SongSelect: drawSongSelect(app); break;
        case Screen::Gameplay:
            drawGameplayFrame(app);
            if (app.quitConfirmOpen) drawQuitConfirm(app.settings, app.match, app.quitConfirmRow, app.statusLine);
            else if (app.onlineLobby.onlineMatch) drawOnlinePlayOverlay(app);
            else if (!app.lanMatchActive) drawSkipIntroHint(app.settings, app.match);
            break;
        case Screen::Pause: drawPause(app); break;
        case Screen::Results: drawResults(app); break;
        default:
            if (!drawVersusScreen(app)) drawBackdrop(app.settings, screenTitle(app.screen), app.statusLine);
            break;
    }
}

void drawOverlays(AppState&) {}

}  // namespace kestrove

#include "app/screen_draw.h"

#include <string>

#include "app/end_of_play.h"
#include "app/menu_flows.h"
#include "app/song_select_flow.h"
#include "platform/rl/raylib.h"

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
    drawBackdrop(app.settings, "Song Select", app.statusLine);
    const UiPalette p = uiPalette(app.settings);
    const SongSelectLayout layout = songSelectLayout(GetScreenWidth(), GetScreenHeight());
    drawPanel(layout.listHeader, p.panel, app.songSelect.songSearchFocused ? p.accent : p.textDim);
    drawTextAt(app.songSelect.songSearchQuery.empty() ? "All beatmaps" : app.songSelect.songSearchQuery,
               layout.listHeader.x + 16, layout.listHeader.y + 12, 18, p.text);
    const std::vector<int32_t>& list = filteredSongList(app.library, app.songSelectCache,
                                                        app.songSelect.songSearchQuery, app.songSelect.songSortMode);
    std::vector<std::string> labels;
    for (int32_t index : list) labels.push_back(app.library.entries[static_cast<size_t>(index)].title);
    drawRows(app, songSelectRowLayout(layout, static_cast<int>(list.size()), app.songSelect.selectedSongRow), labels,
             app.songSelect.selectedSongRow);
    const int32_t chart = selectedSongChartIndex(app);
    if (chart >= 0) {
        const SongRecord& song = app.library.entries[static_cast<size_t>(chart)];
        drawTextAt(song.title, layout.detailPanel.x + 30, layout.detailPanel.y + 40, 32, p.text);
        drawTextAt(song.difficulty + " " + std::to_string(song.meter), layout.detailPanel.x + 30,
                   layout.detailPanel.y + 90, 20, p.accentAlt);
    }
}

void drawGameplayFrame(AppState& app) {
    const UiPalette p = uiPalette(app.settings);
    ClearBackground(p.background);
    const int w = GetScreenWidth();
    const int h = GetScreenHeight();
    const float laneW = 90;
    const float left = w / 2.0f - 2 * laneW;
    const float target = h - 140.0f;
    DrawRectangle(static_cast<int>(left), 0, static_cast<int>(4 * laneW), h, colorWithAlpha(p.panel, 0.9f));
    DrawRectangle(static_cast<int>(left), static_cast<int>(target), static_cast<int>(4 * laneW), 4, p.accent);
    const PlayerState& one = app.match.players[0];
    for (const Note& note : one.notes) {
        if (note.judged && !note.isHold()) continue;
        const double ahead = note.time - app.match.clock;
        if (ahead > app.match.approachTime || ahead < -0.2) continue;
        const float y = target - static_cast<float>(ahead / app.match.approachTime) * target;
        DrawRectangle(static_cast<int>(left + static_cast<int>(note.lane) * laneW + 8), static_cast<int>(y) - 10,
                      static_cast<int>(laneW - 16), 20, p.accentAlt);
    }
    drawTextAt(std::to_string(one.score), left + 4 * laneW + 30, 120, 36, p.text);
    drawTextAt(app.statusLine, 24, h - 40.0f, 18, p.textDim);
}

void drawPause(AppState& app) {
    drawGameplayFrame(app);
    drawRows(app, pauseMenuLayout(GetScreenWidth(), GetScreenHeight()),
             {"Resume", "Restart", "Song Select", "Main Menu"}, app.pauseRow);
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
            if (app.quitConfirmOpen) {
                drawRows(app, quitConfirmLayout(GetScreenWidth(), GetScreenHeight()), {"Quit Match", "Keep Playing"},
                         app.quitConfirmRow);
            }
            break;
        case Screen::Pause: drawPause(app); break;
        case Screen::Results: drawResults(app); break;
        default: drawBackdrop(app.settings, screenTitle(app.screen), app.statusLine); break;
    }
}

void drawOverlays(AppState&) {}

}  // namespace kestrove

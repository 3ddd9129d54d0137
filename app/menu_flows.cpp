#include "app/menu_flows.h"

#include "app/menu_input.h"
#include "app/online_flow.h"
#include "content/data_folder.h"
#include "platform/rl/raylib.h"

namespace kestrove {

namespace {

constexpr int kMainMenuItems = 8;
constexpr int kFirstRunRows = 4;

void missBeep(AppState& app) {
    HitResult miss;
    miss.judgement = Judgement::Miss;
    app.audio.playJudgement(miss);
}

void openSongSelect(AppState& app, MatchMode mode) {
    app.mainMenu.dropdownOpen = false;
    app.lan.stop();
    app.lanMatchActive = false;
    app.playMode = mode;
    app.songSelectReopened = true;
    app.screen = Screen::SongSelect;
    app.audio.playMenu();
}

void refuseUnbuilt(AppState& app, Screen screen) {
    app.mainMenu.dropdownOpen = false;
    app.statusLine = screenNotThereYetText(screen);
    missBeep(app);
}

void activateMainMenuItem(AppState& app, int item) {
    switch (item) {
        case 0: openSongSelect(app, MatchMode::Singleplayer); break;
        case 1: openSongSelect(app, MatchMode::BotBattle); break;
        case 2: openMultiplayerMenu(app); break;
        case 3: refuseUnbuilt(app, Screen::Tutorial); break;
        case 4: refuseUnbuilt(app, Screen::SongCollections); break;
        case 5: refuseUnbuilt(app, Screen::Assets); break;
        case 6: refuseUnbuilt(app, Screen::SettingsMenu); break;
        default: app.quitRequested = true; break;
    }
}

}  // namespace

void stepMainMenu(AppState& app) {
    MainMenuState& menu = app.mainMenu;
    if (app.settings.actionPressed(InputAction::MenuUp)) {
        previousIndex(menu.selectedItem, kMainMenuItems);
        app.audio.playMenu();
    }
    if (app.settings.actionPressed(InputAction::MenuDown)) {
        nextIndex(menu.selectedItem, kMainMenuItems);
        app.audio.playMenu();
    }
    if (const int step = wheelStep(); step != 0) {
        stepIndexByWheel(menu.selectedItem, kMainMenuItems, step);
        app.audio.playMenu();
    }
    bool activate = app.settings.actionPressed(InputAction::MenuSelect);
    if (const std::optional<int> clicked = clickedRow(mainMenuLayout(GetScreenWidth()))) {
        menu.selectedItem = clampIndex(*clicked, kMainMenuItems);
        activate = true;
    }
    if (activate) activateMainMenuItem(app, menu.selectedItem);
}

std::vector<UiRow> firstRunSetupLayout(int screenWidth) {
    std::vector<UiRow> rows;
    const float width = static_cast<float>(std::min(screenWidth - 128, 560));
    for (int i = 0; i < kFirstRunRows; ++i) rows.push_back(UiRow{64, 154.0f + 66.0f * i, width, 66, i});
    return rows;
}

void stepFirstRunSetup(AppState& app) {
    int& row = app.firstRunRow;
    if (app.settings.actionPressed(InputAction::MenuUp)) {
        row = (row + 3) % kFirstRunRows;
        app.audio.playMenu();
    }
    if (app.settings.actionPressed(InputAction::MenuDown)) {
        row = (row + 1) % kFirstRunRows;
        app.audio.playMenu();
    }
    if (const int step = wheelStep(); step != 0) {
        stepIndexByWheel(row, kFirstRunRows, step);
        app.audio.playMenu();
    }
    bool confirm = app.settings.actionPressed(InputAction::MenuSelect);
    if (const std::optional<int> clicked = clickedRow(firstRunSetupLayout(GetScreenWidth()))) {
        row = *clicked;
        confirm = true;
    }
    if (!confirm) return;
    Settings& settings = app.settings;
    switch (row) {
        case 0: {
            app.libraryFolders = detectSongFolders(settings);
            const ImportResult result = scanLibraryFolders(app.library, app.libraryFolders);
            markSongListStale(app);
            settings.songLibraryPaths = joinLibraryFolders(app.libraryFolders);
            settings.setupComplete = true;
            settings.save(app.settingsPath);
            app.statusLine = result.message;
            break;
        }
        case 1:
            settings.autoScanLibraries = !settings.autoScanLibraries;
            app.libraryFolders = settings.autoScanLibraries ? detectSongFolders(settings)
                                                            : splitLibraryRoots(settings.songLibraryPaths);
            settings.save(app.settingsPath);
            app.statusLine = settings.autoScanLibraries ? "Known path detection enabled."
                                                        : "Known path detection disabled.";
            break;
        case 2:
            settings.songLibraryPaths = joinLibraryFolders(app.libraryFolders);
            settings.setupComplete = true;
            settings.save(app.settingsPath);
            app.screen = Screen::MainMenu;
            app.statusLine = "Setup saved. Drop song folders or asset packs anytime.";
            break;
        default:
            // The settings screen is not in this build: setup is kept and the
            // player lands on the main menu with a word on why.
            settings.setupComplete = true;
            settings.save(app.settingsPath);
            app.screen = Screen::MainMenu;
            app.statusLine = "Setup saved. " + screenNotThereYetText(Screen::SettingsMenu);
            break;
    }
    app.audio.playMenu();
}

void stepUnbuiltScreen(AppState& app) { app.screen = Screen::MainMenu; }

}  // namespace kestrove

/*
 * Steps the main menu and the first-run setup screen, and opens the screens they lead to. Each
 * step first moves the selected row by keys or wheel, then lets a click pick a row and confirm it,
 * and acts on the final row last. On the main menu the social panel gets each click before the
 * menu items do. First-run choices are written to the settings file as they are made, while a
 * library scan started there is collected by pollFirstRunScan on later calls.
 */
#include "app/menu_flows.h"

#include "app/collections_flow.h"
#include "app/lan_flow.h"
#include "app/menu_input.h"
#include "app/settings_flow.h"
#include "app/online_flow.h"
#include "content/data_folder.h"
#include "platform/rl/raylib.h"
#include "ui/first_run_setup.h"
#include "ui/main_menu.h"
#include "ui/social_panel.h"

namespace kestrove {

namespace {

// The social panel is closed on the way out, so it is not still open when the player comes back.
void openScreen(AppState& app, Screen screen) {
    app.social.open = false;
    app.screen = screen;
    app.audio.playMenu();
}

void activateMainMenuItem(AppState& app, int item) {
    switch (mainMenuItemAction(item)) {
        case MainMenuAction::PlaySingle: openSongSelect(app, MatchMode::Singleplayer); break;
        case MainMenuAction::PlayBotBattle: openSongSelect(app, MatchMode::BotBattle); break;
        case MainMenuAction::Multiplayer: openMultiplayerMenu(app); break;
        case MainMenuAction::Tutorial: openScreen(app, Screen::Tutorial); break;
        case MainMenuAction::SongCollections:
            // This item does not go through openScreen, so the social panel is closed here.
            app.social.open = false;
            openSongCollections(app);
            break;
        case MainMenuAction::Assets:
            app.settingsScreens.assetsRow = 0;
            app.statusLine = "Choose noteskins, board skins, and hit sounds.";
            openScreen(app, Screen::Assets);
            break;
        case MainMenuAction::Settings: openScreen(app, Screen::SettingsMenu); break;
        // Only raises a flag; nothing is shut down inside the menu step.
        case MainMenuAction::Quit: app.quitRequested = true; break;
        case MainMenuAction::None: break;
    }
}

// A click on the account button or its dropdown; true when the click ends there.
bool clickSocialPanel(AppState& app, Vector2 point) {
    SocialPanelState& social = app.social;
    const float width = static_cast<float>(GetScreenWidth());
    const int lines = static_cast<int>(social.lines.size());
    // The hit test needs the panel's current width, open state, line count and scroll, because the
    // clickable areas depend on them.
    const SocialHit hit = socialPanelHitTest(width, social.open, lines, social.scroll, point);
    switch (hit.click) {
        case SocialClick::ToggleButton:
            social.open = !social.open;
            // The list may have become shorter since the panel was last scrolled, so the old
            // offset is brought back into range.
            social.scroll = clampSocialScroll(social.scroll, lines);
            app.audio.playMenu();
            return true;
        case SocialClick::Line:
            // A hit outside the list copies no text, but the click is still used up.
            if (hit.lineIndex >= 0 && static_cast<size_t>(hit.lineIndex) < social.lines.size()) {
                app.statusLine = social.lines[static_cast<size_t>(hit.lineIndex)];
            }
            app.audio.playMenu();
            return true;
        case SocialClick::Account:
            openAccountScreen(app);
            return true;
        case SocialClick::OnlinePlayers:
        case SocialClick::Friends:
        case SocialClick::Rankings: {
            // The three list clicks share one request and differ only in the list they name.
            const SocialList list = hit.click == SocialClick::OnlinePlayers ? SocialList::OnlinePlayers
                                    : hit.click == SocialClick::Friends     ? SocialList::Friends
                                                                            : SocialList::Rankings;
            requestSocialList(list, social, app.statusLine, app.jobs, app.account, app.services);
            app.audio.playMenu();
            return true;
        }
        // A click on an empty part of the panel ends here, so it does not reach a menu item behind
        // it.
        case SocialClick::InsidePanel: return true;
        case SocialClick::Outside:
            social.open = false;
            // The click closes the panel and is still passed on, so one click can both dismiss the
            // panel and activate a menu item.
            return false;
    }
    return false;
}

void startFirstRunScan(AppState& app) {
    Settings& settings = app.settings;
    app.libraryFolders = detectSongFolders(settings);
    // When the scan cannot start, the function returns before the settings change, so setup is not
    // marked complete by this attempt.
    if (!startLibraryScan(app.libraryScan, app.libraryFolders)) {
        app.statusLine = "A library scan is already running.";
        return;
    }
    // The detected folders are saved together with the completed flag as soon as the scan has
    // started, without waiting for its result.
    settings.songLibraryPaths = joinLibraryFolders(app.libraryFolders);
    settings.setupComplete = true;
    settings.save(app.settingsPath);
    app.statusLine = "Scanning song folders...";
}

}  // namespace

void openSongSelect(AppState& app, MatchMode mode) {
    app.social.open = false;
    // Song select opened from here is for local play, so a running link is ended. If it had a
    // role, the status line reports the stop.
    stopLanLink(app);
    app.playMode = mode;
    app.songSelectReopened = true;
    app.screen = Screen::SongSelect;
    app.audio.playMenu();
}

void stepMainMenu(AppState& app) {
    int& item = app.mainMenuItem;
    if (app.settings.actionPressed(InputAction::MenuUp)) {
        previousIndex(item, kMainMenuItemCount);
        app.audio.playMenu();
    }
    if (app.settings.actionPressed(InputAction::MenuDown)) {
        nextIndex(item, kMainMenuItemCount);
        app.audio.playMenu();
    }
    const float width = static_cast<float>(GetScreenWidth());
    if (const int step = wheelStep(); step != 0) {
        const int lines = static_cast<int>(app.social.lines.size());
        // The wheel scrolls the social list only while the pointer is over the open dropdown;
        // otherwise it moves the menu selection.
        if (app.social.open && CheckCollisionPointRec(GetMousePosition(), socialDropdownRect(width, lines))) {
            app.social.scroll = clampSocialScroll(app.social.scroll + step, lines);
        } else {
            stepIndexByWheel(item, kMainMenuItemCount, step);
        }
        app.audio.playMenu();
    }
    bool activate = app.settings.actionPressed(InputAction::MenuSelect);
    // The panel is asked first, and only a click it does not use is tested against the menu items.
    if (IsMouseButtonPressed(MOUSE_BUTTON_LEFT) && !clickSocialPanel(app, GetMousePosition())) {
        if (const std::optional<int> clicked =
                clickedRow(mainMenuLayout(width, static_cast<float>(GetScreenHeight())))) {
            item = clampIndex(*clicked, kMainMenuItemCount);
            activate = true;
        }
    }
    // Runs after all selection changes, so pressing down and select in the same frame activates
    // the newly selected item.
    if (activate) activateMainMenuItem(app, item);
}

void stepFirstRunSetup(AppState& app) {
    int& row = app.firstRunRow;
    if (app.settings.actionPressed(InputAction::MenuUp)) {
        // Adding the count before taking the remainder keeps the value from going negative: with a
        // count of 4, row 0 becomes (0 + 4 - 1) % 4 = 3.
        row = (row + kFirstRunRowCount - 1) % kFirstRunRowCount;
        app.audio.playMenu();
    }
    if (app.settings.actionPressed(InputAction::MenuDown)) {
        row = (row + 1) % kFirstRunRowCount;
        app.audio.playMenu();
    }
    if (const int step = wheelStep(); step != 0) {
        stepIndexByWheel(row, kFirstRunRowCount, step);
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
        // Stays on this screen whether or not the scan starts; the outcome shows in the status
        // line.
        case 0: startFirstRunScan(app); break;
        case 1:
            settings.autoScanLibraries = !settings.autoScanLibraries;
            // The folder list is rebuilt at once, by detection when the option is on and from the
            // saved paths when it is off, so that a later finish saves the list matching the
            // option.
            app.libraryFolders = settings.autoScanLibraries ? detectSongFolders(settings)
                                                            : splitLibraryRoots(settings.songLibraryPaths);
            settings.save(app.settingsPath);
            app.statusLine = settings.autoScanLibraries ? "Known path detection enabled."
                                                        : "Known path detection disabled.";
            break;
        case 2:
            // The folders are saved as they stand, without a scan.
            settings.songLibraryPaths = joinLibraryFolders(app.libraryFolders);
            settings.setupComplete = true;
            settings.save(app.settingsPath);
            app.screen = Screen::MainMenu;
            app.statusLine = "Setup saved. Drop song folders or asset packs anytime.";
            break;
        default:
            settings.setupComplete = true;
            settings.save(app.settingsPath);
            // Opened before the status line is set, so the sentence below is the one that remains.
            openSettingsAtStart(app);
            app.statusLine = "Setup saved. Settings opened.";
            break;
    }
    app.audio.playMenu();
}

void pollFirstRunScan(AppState& app) {
    // Does nothing until the poll yields a result. The song list is then marked stale so that it
    // is rebuilt with what the scan brought in, and the scan's own message is shown.
    if (const std::optional<ImportResult> done = pollLibraryScan(app.libraryScan, app.library)) {
        markSongListStale(app);
        app.statusLine = done->message;
    }
}

}  // namespace kestrove

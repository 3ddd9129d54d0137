/*
 * Turns one frame of keyboard, wheel and mouse input into a row move, a pack change or a return to
 * the main menu. stepAssets first settles which row is selected, then whether that row's pack
 * steps back or forward. cycleActivePack moves the id in the settings and then applies the pack
 * that id names. The settings are saved after a step and again on leaving.
 */
#include "app/assets_flow.h"

#include <algorithm>

#include "content/asset_styles.h"
#include "platform/rl/raylib.h"
#include "ui/assets_screen.h"

namespace kestrove {

namespace {

void leave(AppState& app) {
    app.settings.save(app.settingsPath);
    app.screen = Screen::MainMenu;
    app.audio.playMenu();
}

// The array order must match the screen's rows 0 to 2. Any other row gives Unknown, for which
// cycleActivePack does nothing and activePackStatus returns an empty text.
AssetType rowType(int row) {
    static constexpr AssetType types[] = {AssetType::Noteskin, AssetType::BoardSkin, AssetType::Sfx};
    return row >= 0 && row < 3 ? types[row] : AssetType::Unknown;
}

std::string statusFor(const std::string& id, const char* kind, const char* defaultText) {
    return id.empty() ? defaultText : std::string(kind) + " active: " + id;
}

}  // namespace

void cycleActivePack(AppState& app, AssetType type, int direction) {
    Settings& s = app.settings;
    switch (type) {
        case AssetType::Noteskin:
            // The id moves first, since the lookup that follows reads the new one. The other two
            // types keep the same order.
            cycleNoteskinPack(s, app.assets, direction);
            applyNoteskinStyle(s, app.assets.findById(s.activeNoteskinPack));
            break;
        case AssetType::BoardSkin:
            cycleBoardSkinPack(s, app.assets, direction);
            applyBoardSkinStyle(s, app.assets.findById(s.activeBoardSkinPack));
            break;
        case AssetType::Sfx:
            cycleSfxPack(s, app.assets, direction);
            app.audio.applySfxPack(app.assets.findById(s.activeSfxPack));
            applyAudioSettings(app.audio, s);
            break;
        default: break;
    }
}

std::string activePackStatus(const Settings& s, AssetType type) {
    switch (type) {
        case AssetType::Noteskin: return statusFor(s.activeNoteskinPack, "Noteskin", "Default noteskin active.");
        case AssetType::BoardSkin: return statusFor(s.activeBoardSkinPack, "Board skin", "Default board skin active.");
        case AssetType::Sfx: return statusFor(s.activeSfxPack, "Hit sounds", "Default hit sounds active.");
        default: return {};
    }
}

void stepAssets(AppState& app) {
    int& row = app.settingsScreens.assetsRow;
    const Settings& s = app.settings;
    if (s.actionPressed(InputAction::MenuBack)) {
        leave(app);
        return;
    }
    // One chain, so a frame moves the row at most once by key or wheel, and keys win over the
    // wheel.
    if (s.actionPressed(InputAction::MenuUp)) {
        previousIndex(row, kAssetsRowCount);
        app.audio.playMenu();
    } else if (s.actionPressed(InputAction::MenuDown)) {
        nextIndex(row, kAssetsRowCount);
        app.audio.playMenu();
    } else if (stepIndexByWheel(row, kAssetsRowCount, wheelStep())) {
        app.audio.playMenu();
    }

    int pointerStep = 0;
    bool backClicked = false;
    if (IsMouseButtonPressed(MOUSE_BUTTON_LEFT)) {
        const Vector2 pointer = GetMousePosition();
        const std::vector<UiRow> rows = assetsLayout();
        if (const UiRow* hit = hitRow(rows, pointer)) {
            // A click both selects the row and acts on it, overriding a key move from the same
            // frame.
            row = hit->index;
            if (row == kAssetsBackRow) backClicked = true;
            else pointerStep = pointer.x < hit->x + hit->width * 0.5f ? -1 : 1;
        }
    }
    row = std::clamp(row, 0, kAssetsRowCount - 1);

    const bool select = s.actionPressed(InputAction::MenuSelect);
    const bool left = s.actionPressed(InputAction::MenuLeft);
    const bool right = s.actionPressed(InputAction::MenuRight);
    const bool enter = select && row != kAssetsBackRow;
    if (!left && !right && pointerStep == 0 && !enter) {
        if ((select || backClicked) && row == kAssetsBackRow) leave(app);
        return;
    }
    // A click decides first. Select steps forward even while left is pressed, and left wins when
    // left and right arrive together.
    const int direction = pointerStep != 0 ? pointerStep : (left && !enter ? -1 : 1);
    if (row != kAssetsBackRow) {
        cycleActivePack(app, rowType(row), direction);
        // Read after the step, so the text names the pack that has just become active.
        app.statusLine = activePackStatus(app.settings, rowType(row));
    }
    app.settings.save(app.settingsPath);
    app.audio.playMenu();
}

}  // namespace kestrove

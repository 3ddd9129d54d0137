// The five settings-side screens drawn through the real shell at the common
// window sizes: every clickable rectangle lies inside the window, and with
// KESTROVE_UI_SHOTS set each frame is saved for a person to look at.
#include <gtest/gtest.h>

#include "app_harness.h"
#include "ui/assets_screen.h"
#include "ui/hud_layout.h"
#include "ui/hud_layout_editor.h"
#include "ui/keybind_editor.h"
#include "ui/settings_menu.h"
#include "ui/tutorial_screen.h"

namespace kestrove::test {
namespace {

// One frame has to run first, so that the state just set by the test is drawn before the picture
// is taken.
void shot(AppHarness& h, const std::string& name) {
    h.run(1);
    saveUiShot(name);
}

// Checks the rectangles a layout function returns, not the drawn pixels. An empty list passes.
void expectInside(const std::vector<UiRow>& rows, int width, int height, const std::string& what) {
    for (const UiRow& row : rows) {
        EXPECT_GE(row.x, 0) << what;
        EXPECT_GE(row.y, 0) << what;
        EXPECT_LE(row.x + row.width, width) << what << " row " << row.index;
        // The lowest 72 pixels belong to the footer. In a window 720 high a row may therefore end
        // at 648 at the latest.
        EXPECT_LE(row.y + row.height, height - 72) << what << " row " << row.index << " reaches the footer";
    }
}

// The comparisons are strict, so rectangles that only share an edge do not count: with one
// spanning 0 to 10 and the next starting at 10, the test 10 < 10 fails.
bool overlaps(Rectangle a, Rectangle b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

void installPack(const std::filesystem::path& dataDir, const std::string& folder, const std::string& manifest) {
    writeFile(dataDir / "assets" / folder / "manifest.ini", manifest);
}

class SettingsScreensLook : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(SettingsScreensLook, EveryScreenStaysInsideTheWindow) {
    const auto [width, height] = GetParam();
    AppHarness h;
    h.writeSetupDone();
    // The pack is written before the start so the app can find it. Its long name and author give
    // the library panel long text to fit.
    installPack(h.dataDir, "noteskins/neon-bars",
                "type=noteskin\nid=neon-bars\nname=Neon Bars With A Rather Long Display Name\nauthor=Kestrove Art "
                "Club\nnoteShape=bars\n");
    h.start({}, width, height);
    // A reference into the running app, so each assignment through it shows in the next frame.
    SettingsScreensState& s = h.app->settingsScreens;

    h.app->screen = Screen::SettingsMenu;
    shot(h, "settings-categories");
    expectInside(settingsMenuLayout(0, 0, false), width, height, "categories");
    // No frame is needed here: the layout function gets the category and row directly, so every
    // category can be checked without drawing it.
    for (int category = 0; category < kSettingsCategoryCount; ++category) {
        s.menu = {category, 0, true};
        expectInside(settingsMenuLayout(category, 0, true), width, height, settingsCategoryName(category));
    }
    s.menu = {3, 24, true};
    h.app->statusLine = "HUD";
    shot(h, "settings-hud-rows");
    s.menu = {5, 2, true};
    shot(h, "settings-audio-rows");

    h.app->screen = Screen::KeybindEditor;
    s.keybinds = {15, false};
    shot(h, "keybinds");
    expectInside(keybindEditorLayout(15), width, height, "keybinds");

    h.app->screen = Screen::HudLayoutEditor;
    h.app->statusLine = "Score reset.";
    shot(h, "hud-editor");
    const HudEditorHelp help = hudEditorHelpFor(width);
    // Without any help lines the loop below would pass having checked nothing.
    ASSERT_FALSE(help.lines.empty());
    for (const std::string& line : help.lines) {
        // raylib measures with its default font, which is loaded together with the window, so this
        // works only after the start. The size 14 has to match the size the help text is drawn in
        // for the check to mean anything.
        EXPECT_LE(static_cast<float>(MeasureText(line.c_str(), 14)), help.rect.width) << line;
    }
    EXPECT_GE(help.rect.y, 0);
    EXPECT_LE(help.rect.x + help.rect.width, width);
    for (const HudElementEntry& entry : hudElementEntriesFor(h.app->settings, width, height)) {
        // A hidden element takes no space on the preview, so the help may lie over its rectangle.
        if (!entry.visible) continue;
        EXPECT_FALSE(overlaps(help.rect, entry.rect))
            << "the editor help covers " << hudElementName(entry.element);
    }

    h.app->screen = Screen::Tutorial;
    shot(h, "tutorial");
    expectInside(tutorialLayout(h.app->settings), width, height, "tutorial");

    h.app->screen = Screen::Assets;
    // The pack is activated directly in the settings, so the panel is drawn with the long name.
    h.app->settings.activeNoteskinPack = "neon-bars";
    s.assetsRow = 0;
    h.app->statusLine = "Choose noteskins, board skins, and hit sounds.";
    shot(h, "assets");
    expectInside(assetsLayout(), width, height, "assets");
    const AssetsGeometry g = assetsGeometry(width);
    // The panel keeps 24 pixels free at the right: in a window 1024 wide it may reach 1000.
    EXPECT_LE(g.panelX + g.panelWidth, width - 24) << "the Skin Library panel leaves the window";
    EXPECT_GE(g.panelWidth, 200);
    const AssetsPanelLayout panel = assetsPanelLayout(width, height);
    const std::pair<const char*, Rectangle> boxes[] = {{"panel", panel.panel},
                                                        {"active card", panel.activeCard},
                                                        {"preview card", panel.previewCard},
                                                        {"manifest note", panel.noteBox}};
    for (const auto& [name, box] : boxes) {
        // A box squeezed to nothing or turned inside out by a low window could still pass the edge
        // checks below, so its height is checked first.
        EXPECT_GT(box.height, 0) << name;
        EXPECT_LE(box.x + box.width, width) << name << " leaves the window";
        EXPECT_LE(box.y + box.height, height - 72) << name << " reaches the footer";
        for (const UiRow& row : assetsLayout()) {
            EXPECT_FALSE(overlaps(box, rowRect(row))) << name << " covers row " << row.index;
        }
    }
}

// Each size runs as a test of its own with a fresh app. The lowest window, 640 high, leaves 568
// above the footer.
INSTANTIATE_TEST_SUITE_P(Sizes, SettingsScreensLook,
                         ::testing::Values(std::pair{1920, 1080}, std::pair{1280, 720}, std::pair{1152, 648},
                                           std::pair{1024, 640}));

}  // namespace
}  // namespace kestrove::test

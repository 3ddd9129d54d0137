// Every screen of the shell drawn through the real loop at the common window
// sizes with a library of real charts (long and Japanese titles among them).
// With KESTROVE_UI_SHOTS set each frame is saved for a person to look at.
#include <gtest/gtest.h>

#include "app_harness.h"
#include "ui/keybind_editor.h"
#include "ui/settings_menu.h"

namespace kestrove::test {
namespace {

struct Size {
    int width;
    int height;
};

// Runs two frames first, so that a screen or overlay set just before is drawn by the time the
// picture is taken.
void shot(AppHarness& h, const std::string& name) {
    h.run(2);
    saveUiShot(name);
}

class EveryScreen : public ::testing::TestWithParam<Size> {};

TEST_P(EveryScreen, DrawsAtThisSize) {
    const Size size = GetParam();
    AppHarness h;
    h.writeSetupDone();
    const std::filesystem::path corpus(KESTROVE_CORPUS_DIR);
    h.start({(corpus / "reamber/osu/JounetsuTairiku.osu").string(), (corpus / "reamber/osu/LEG.osu").string(),
             (corpus / "stepmania/Springtime").string(), (corpus / "stepmania/MechaTribe Assault").string(),
             writeFile(h.temp.path / "songs/long/long.sm",
                       shortSong("A Remarkably Long Song Title That Keeps Going Well Past Any Panel Edge"))
                 .string()},
            size.width, size.height);
    // These screens can be shown by setting the field alone. Gameplay, pause and results are not
    // in the table, because they need a running match and are reached through play further down.
    const std::pair<Screen, const char*> screens[] = {
        {Screen::FirstRunSetup, "first-setup"}, {Screen::MainMenu, "main-menu"},
        {Screen::SongCollections, "collections"}, {Screen::Assets, "assets"},
        {Screen::MultiplayerMenu, "multiplayer"}, {Screen::OnlineLobby, "online-lobby"},
        {Screen::SongSelect, "song-select"}, {Screen::Account, "account"},
        {Screen::SettingsMenu, "settings"}, {Screen::HudLayoutEditor, "hud-editor"},
        {Screen::KeybindEditor, "keybinds"}, {Screen::LanJoin, "lan-join"},
        {Screen::Tutorial, "tutorial"},
    };
    for (const auto& [screen, name] : screens) {
        h.app->screen = screen;
        shot(h, name);
        // A screen that switches away during the two frames would otherwise leave a picture of
        // another screen under this name.
        EXPECT_EQ(h.screen(), screen) << name << " left its screen on its own";
    }
    h.app->screen = Screen::SongSelect;
    h.tap(KEY_F9);
    shot(h, "online-overlay");
    // Closes the overlay again before play starts, since a match stands still under an open one.
    h.tap(KEY_F9);
    h.app->screen = Screen::MainMenu;
    h.run(2);
    startFirstSong(h);
    h.run(30);
    shot(h, "gameplay");
    h.tap(KEY_ESCAPE);
    ASSERT_EQ(h.screen(), Screen::Pause);
    shot(h, "pause");
    // Resumes by setting the screen directly, without going through the pause menu, and then plays
    // on until the results appear.
    h.app->screen = Screen::Gameplay;
    playOn(h, true, 20000);
    ASSERT_EQ(h.screen(), Screen::Results);
    shot(h, "results");
}

// A layout returns only the rows in view, so a row is recognised by its index field and not by its
// position in the vector.
bool holds(const std::vector<UiRow>& rows, int index) {
    for (const UiRow& row : rows)
        if (row.index == index) return true;
    return false;
}

// On the short window the rows past the first screenful come into view with
// the keys, and a click on one of them then picks it.
TEST(EveryScreenRows, KeysScrollToHiddenRowsAndAClickPicksThem) {
    AppHarness h;
    h.writeSetupDone();
    h.start({}, 1152, 648);
    SettingsScreensState& s = h.app->settingsScreens;

    h.app->screen = Screen::SettingsMenu;
    // Category 5, first row, already inside the category.
    s.menu = {5, 0, true};  // Audio / Input
    h.run(1);
    // Back is the last row, so its index is the row count less one, which is also the number of
    // Down presses needed from row 0.
    const int back = static_cast<int>(settingsCategoryRows(5).size()) - 1;
    // If Back were in view from the start, the rest would prove nothing about scrolling.
    ASSERT_FALSE(holds(settingsMenuLayout(5, 0, true), back)) << "Back fits the first screenful already";
    for (int i = 0; i < back; ++i) h.tap(KEY_DOWN);
    ASSERT_EQ(s.menu.settingsRow, back);
    // The visible rows depend on the selected one, so the layout is worked out again for the new
    // selection before its rectangles are clicked.
    const std::vector<UiRow> rows = settingsMenuLayout(5, back, true);
    ASSERT_TRUE(holds(rows, back));
    h.click(rows.back());
    EXPECT_FALSE(s.menu.settingsInCategory) << "the Back row was not picked";

    h.app->screen = Screen::KeybindEditor;
    s.keybinds = {0, false};
    h.run(1);
    // From the first action the last one must be out of view, so that reaching it has to scroll.
    ASSERT_FALSE(holds(keybindEditorLayout(0), kInputActionCount - 1));
    h.tap(KEY_UP);  // wraps to the last action
    ASSERT_EQ(s.keybinds.keybindRow, kInputActionCount - 1);
    const std::vector<UiRow> keys = keybindEditorLayout(kInputActionCount - 1);
    ASSERT_TRUE(holds(keys, kInputActionCount - 2));
    // With the last action at the end of the visible rows, the second to last entry is the action
    // before it. Clicking a row other than the selected one shows that the click itself moves the
    // selection and starts the capture.
    h.click(keys[keys.size() - 2]);
    EXPECT_EQ(s.keybinds.keybindRow, kInputActionCount - 2);
    EXPECT_TRUE(s.keybinds.keybindCapturing);
}

INSTANTIATE_TEST_SUITE_P(Sizes, EveryScreen,
                         ::testing::Values(Size{1920, 1080}, Size{1280, 720}, Size{1152, 648}, Size{800, 600}),
                         [](const auto& info) {
                             // Names each case after its size, such as 1280x720. GoogleTest takes
                             // only letters, digits and underscores here, and the names must
                             // differ.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace kestrove::test

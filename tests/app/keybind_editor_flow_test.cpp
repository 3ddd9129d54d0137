// The keybind editor through the real shell with keys pushed into the key
// queue: binding, unbinding, capturing Escape, and always a way out.
#include <gtest/gtest.h>

#include "app_harness.h"
#include "ui/keybind_editor.h"

// Tests drive a started shell with key and mouse events, then read back the editor's selected row
// and capturing flag, the live settings, the settings file and the status line. The fixture puts
// the shell on the editor screen directly, so no menu path is involved. A test sets the row first,
// because Enter captures for whichever row is selected. Raw pushes only queue input, so settle has
// to follow them before anything is checked.
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "detect_leaks=0"; }

namespace kestrove::test {
namespace {

struct KeybindEditorFlow : ::testing::Test {
    AppHarness h;
    void SetUp() override {
        h.writeSetupDone();
        h.start();
        h.app->screen = Screen::KeybindEditor;
    }
    KeybindEditorState& editor() { return h.app->settingsScreens.keybinds; }
    // Reads the file into a fresh Settings, so a match proves the binding was written out and not
    // just changed in memory. A failed load marks the test failed but still returns a key.
    int savedKey(InputAction action) {
        Settings saved;
        EXPECT_TRUE(saved.load(h.app->settingsPath));
        return saved.keyFor(action);
    }
};

TEST_F(KeybindEditorFlow, ConfirmCapturesTheNextKeyBackspaceUnbinds) {
    editor().keybindRow = static_cast<int>(InputAction::P1DanceLeft);
    // Enter and Q in one frame: the frame that starts capturing takes no key.
    pushKey(KEY_ENTER, true);
    pushKey(KEY_Q, true);
    pushKey(KEY_ENTER, false);
    pushKey(KEY_Q, false);
    h.settle();
    EXPECT_TRUE(editor().keybindCapturing);
    EXPECT_EQ(h.status(), "Press a key. Escape cancels, Backspace clears the selected binding.");
    EXPECT_EQ(h.app->settings.keyFor(InputAction::P1DanceLeft), KEY_LEFT);

    h.tap(KEY_Q);
    EXPECT_FALSE(editor().keybindCapturing);
    EXPECT_EQ(h.app->settings.keyFor(InputAction::P1DanceLeft), KEY_Q);
    EXPECT_EQ(savedKey(InputAction::P1DanceLeft), KEY_Q);
    EXPECT_EQ(h.status(), "P1 Dance Left -> Q");

    // Q ended the capture, so Enter has to start a new one before Backspace can clear the binding.
    h.tap(KEY_ENTER);
    h.tap(KEY_BACKSPACE);
    // Key code 0 means unbound, both in memory and in the file.
    EXPECT_EQ(h.app->settings.keyFor(InputAction::P1DanceLeft), 0);
    EXPECT_EQ(savedKey(InputAction::P1DanceLeft), 0);
    EXPECT_EQ(h.status(), "P1 Dance Left -> Unbound");
    EXPECT_EQ(h.screen(), Screen::KeybindEditor);
}

TEST_F(KeybindEditorFlow, EscapeWhileCapturingCancelsAndKeepsTheBinding) {
    // Menu Up bound to Escape would break Up in every menu: Escape backs out.
    editor().keybindRow = static_cast<int>(InputAction::MenuUp);
    h.tap(KEY_ENTER);
    ASSERT_TRUE(editor().keybindCapturing);
    h.tap(KEY_ESCAPE);
    EXPECT_EQ(h.screen(), Screen::KeybindEditor) << "the cancelling Escape does not also leave";
    EXPECT_FALSE(editor().keybindCapturing);
    EXPECT_EQ(h.app->settings.keyFor(InputAction::MenuUp), KEY_UP);
    EXPECT_EQ(savedKey(InputAction::MenuUp), KEY_UP);
    EXPECT_EQ(h.status(), "Rebind cancelled. Menu Up stays Up.");
    h.tap(KEY_UP);
    EXPECT_EQ(editor().keybindRow, kInputActionCount - 1) << "Up still moves the list (from row 0 to the last)";
    // A second Escape, no longer capturing, leaves for the settings.
    h.tap(KEY_ESCAPE);
    EXPECT_EQ(h.screen(), Screen::SettingsMenu);
}

TEST_F(KeybindEditorFlow, EscapeLeavesEvenWithMenuBackUnboundOrRebound) {
    const int menuBack = static_cast<int>(InputAction::MenuBack);
    editor().keybindRow = menuBack;
    h.tap(KEY_ENTER);
    h.tap(KEY_BACKSPACE);
    ASSERT_EQ(h.app->settings.keyFor(InputAction::MenuBack), 0);
    h.tap(KEY_ESCAPE);
    EXPECT_EQ(h.screen(), Screen::SettingsMenu) << "an unbound menu_back must not trap the player";

    // The selection is still on the Menu Back row, so Enter captures for it without setting the
    // row again.
    h.app->screen = Screen::KeybindEditor;
    h.tap(KEY_ENTER);
    h.tap(KEY_B);
    ASSERT_EQ(h.app->settings.keyFor(InputAction::MenuBack), KEY_B);
    h.tap(KEY_ESCAPE);
    EXPECT_EQ(h.screen(), Screen::SettingsMenu);
    h.app->screen = Screen::KeybindEditor;
    h.tap(KEY_B);
    EXPECT_EQ(h.screen(), Screen::SettingsMenu) << "the rebound key leaves too";
    EXPECT_EQ(editor().keybindRow, menuBack) << "the selection is kept for the next visit";
}

TEST_F(KeybindEditorFlow, ClickSelectsAndCapturesUnlessAMoveTakesTheFrame) {
    editor().keybindRow = 0;
    const std::vector<UiRow> rows = keybindEditorLayout(0);
    ASSERT_GT(rows.size(), 4u);
    h.click(rows[4]);
    // A row's index is the action's number, which may differ from its position in the vector; the
    // cast below relies on that.
    EXPECT_EQ(editor().keybindRow, rows[4].index);
    EXPECT_TRUE(editor().keybindCapturing);
    h.tap(KEY_X);
    EXPECT_EQ(h.app->settings.keyFor(static_cast<InputAction>(rows[4].index)), KEY_X);

    // The layout depends on the selected row, so it is computed again after the click changed the
    // selection.
    const std::vector<UiRow> now = keybindEditorLayout(editor().keybindRow);
    const UiRow target = now[2];
    pushMouseMove(target.x + 20, target.y + 10);
    pushMouseButton(target.x + 20, target.y + 10, true);
    pushMouseButton(target.x + 20, target.y + 10, false);
    pushKey(KEY_UP, true);
    pushKey(KEY_UP, false);
    h.settle();
    // The click selects the target and Up then moves one row above it: with index 2 the selection
    // ends on 1. The move also keeps the click from starting a capture.
    EXPECT_EQ(editor().keybindRow, target.index - 1);
    EXPECT_FALSE(editor().keybindCapturing);

    // Up from the first row wraps to the last; the wheel moves the selection.
    editor().keybindRow = 0;
    h.tap(KEY_UP);
    EXPECT_EQ(editor().keybindRow, kInputActionCount - 1);
    pushWheel(-1);
    h.settle();
    // Only leaving the last row is checked, not how far the wheel moves.
    EXPECT_NE(editor().keybindRow, kInputActionCount - 1);
}

}  // namespace
}  // namespace kestrove::test

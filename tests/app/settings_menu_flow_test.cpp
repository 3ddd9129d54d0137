// The settings screen through the real shell: every row's step and confirm,
// what is saved, what reaches the match and the audio manager, the pointer's
// row halves, the two levels and the pack rows over installed packs.
#include <gtest/gtest.h>

#include "app_harness.h"
#include "ui/main_menu.h"
#include "ui/settings_menu.h"

// AddressSanitizer's runtime looks this function up by its plain C name at startup, so it needs
// extern "C". The returned option turns the leak check at exit off and leaves the other memory
// checks on.
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "detect_leaks=0"; }

namespace kestrove::test {
namespace {

// Opens the settings screen on the row with that id.
void openRow(AppHarness& h, int rowId) {
    // The menu addresses a row by category and position, while the tests know it by id, so the
    // categories are searched in order until one lists the id. The first match wins.
    for (int c = 0; c < kSettingsCategoryCount; ++c) {
        const std::vector<int>& ids = settingsCategoryRows(c);
        for (size_t i = 0; i < ids.size(); ++i) {
            if (ids[i] != rowId) continue;
            // The menu state is set directly, as category, position and "inside the category", so
            // the result does not depend on where an earlier step left the cursor. No frame runs
            // here; the next tap or click is the first to see it.
            h.app->settingsScreens.menu = {c, static_cast<int>(i), true};
            h.app->screen = Screen::SettingsMenu;
            return;
        }
    }
    // FAIL returns from this function only, and it compiles only in a function returning void. The
    // calling test goes on with the screen and menu it had before.
    FAIL() << "no row " << rowId;
}

// The text comes from the settings in memory. Comparing it with savedRowText shows whether the
// value on screen is also the one on disk.
std::string rowText(AppHarness& h, int rowId) { return settingsRowText(h.app->settings, rowId); }

// The row's text as settings.ini now holds it.
std::string savedRowText(AppHarness& h, int rowId) {
    // A fresh Settings object is loaded, so nothing held by the running app can hide a value that
    // was not written.
    Settings saved;
    EXPECT_TRUE(saved.load(h.app->settingsPath));
    return settingsRowText(saved, rowId);
}

struct SettingsMenuFlow : ::testing::Test {
    AppHarness h;
    // The setup-done file has to exist before the start, since a start without it opens the
    // first-run setup instead of the main menu.
    void SetUp() override {
        h.writeSetupDone();
        h.start();
    }
    // Removing the file first turns a later savedFileExists into proof that the steps in between
    // wrote it.
    void forgetSavedFile() { std::filesystem::remove(h.app->settingsPath); }
    bool savedFileExists() { return std::filesystem::exists(h.app->settingsPath); }
};

TEST_F(SettingsMenuFlow, EveryOptionRowStepsBothWaysSavesAndConfirmsByItsKind) {
    for (int id = 0; id < kSettingsRowIdCount; ++id) {
        const SettingsRowKind kind = settingsMenuRow(id).kind;
        // Action rows open screens and pack rows depend on what is installed, so both kinds have
        // tests of their own below.
        if (kind == SettingsRowKind::Action || kind == SettingsRowKind::Pack) continue;
        SCOPED_TRACE("row " + std::to_string(id) + " " + rowText(h, id));
        openRow(h, id);
        const std::string before = rowText(h, id);

        forgetSavedFile();
        h.tap(KEY_RIGHT);
        const std::string raised = rowText(h, id);
        // This stops the test when nothing was written, before savedRowText tries to load the
        // file.
        ASSERT_TRUE(savedFileExists());
        EXPECT_EQ(savedRowText(h, id), raised);
        h.tap(KEY_LEFT);
        const std::string back = rowText(h, id);
        // Toggles and cycles must change on every step, so only a number already at its upper
        // bound M may show the same text after right. Left then gives one step below M, and the
        // extra right brings M back, so both branches leave the row at its starting value.
        if (raised == before) {
            // At the top of its range: right stayed, left comes down.
            EXPECT_EQ(kind, SettingsRowKind::Number);
            EXPECT_NE(back, before);
            h.tap(KEY_RIGHT);
        } else {
            EXPECT_EQ(back, before);
        }
        // Whichever branch ran, its last key press must have been saved too.
        EXPECT_EQ(savedRowText(h, id), rowText(h, id));

        // The steps above wrote the file, so it is removed again to see whether the confirm alone
        // writes one.
        forgetSavedFile();
        const std::string beforeConfirm = rowText(h, id);
        h.tap(KEY_ENTER);
        if (kind == SettingsRowKind::Number) {
            EXPECT_EQ(rowText(h, id), beforeConfirm);
            EXPECT_FALSE(savedFileExists()) << "a confirm on a number row saves nothing";
        } else {
            EXPECT_NE(rowText(h, id), beforeConfirm);
            ASSERT_TRUE(savedFileExists());
            EXPECT_EQ(savedRowText(h, id), rowText(h, id));
            h.tap(KEY_LEFT);  // leave the option as it was for the rows after it
        }
        EXPECT_EQ(h.screen(), Screen::SettingsMenu);
    }
}

TEST_F(SettingsMenuFlow, NumberStepsStopAtTheirBoundsAndCarryNoDrift) {
    Settings& s = h.app->settings;
    // The row steps by 0.25, so a left press without a bound would give 0. The chart offset below
    // is tried at its upper end in the same way.
    s.xMod = 0.25f;
    openRow(h, 1);
    h.tap(KEY_LEFT);
    EXPECT_EQ(s.xMod, 0.25f);
    s.chartOffsetMs = 250;
    openRow(h, 10);
    h.tap(KEY_RIGHT);
    EXPECT_EQ(s.chartOffsetMs, 250);

    s.patternDensity = 0.35f;
    openRow(h, 13);
    // Twenty steps of 0.05 lead from 0.35 to 1.35. The comparison is exact on purpose: plain
    // repeated float addition can end a little beside 1.35, so each step has to land on the value
    // its decimal text stands for.
    for (int i = 0; i < 20; ++i) h.tap(KEY_RIGHT);
    EXPECT_EQ(s.patternDensity, 1.35f);
    // The line break belongs to the search, so a longer number such as 1.3500001 in the file would
    // not match.
    EXPECT_NE(readFile(h.app->settingsPath).find("patternDensity=1.35\n"), std::string::npos);
    for (int i = 0; i < 20; ++i) h.tap(KEY_LEFT);
    EXPECT_EQ(s.patternDensity, 0.35f);
}

TEST_F(SettingsMenuFlow, ChangesReachTheMatchAndTheAudioAtOnce) {
    AppState& app = *h.app;
    // The mode matters for the autoplay row: with two local players the match holds autoplay off,
    // as the end of this test shows.
    app.match.setMode(MatchMode::BotBattle);
    // One row and what must hold after a single right press on it. The check gets the whole app
    // state, so it can look at the match, the audio manager or the settings behind them.
    struct Case {
        int id;
        std::function<bool(const AppState&)> pushed;
    };
    // The fixed numbers are one step away from the starting settings, and nothing is reset between
    // cases. A changed default or step size therefore changes the expected value here. Bot skill
    // is compared with a tolerance because 0.81 has no exact binary form.
    const std::vector<Case> cases = {
        {0, [](const AppState& a) { return a.match.scrollSpeed == a.settings.effectiveScrollSpeed(); }},
        {3, [](const AppState& a) { return a.match.scrollSpeed == a.settings.effectiveScrollSpeed(); }},
        {9, [](const AppState& a) { return a.audio.pitch == 1.05f; }},
        {14, [](const AppState& a) { return a.match.autoplay; }},
        {15, [](const AppState& a) { return a.match.noFail; }},
        {16, [](const AppState& a) { return !a.match.battleJunkEnabled; }},
        {17, [](const AppState& a) { return std::abs(a.match.botSkill - 0.81) < 1e-6; }},
        {18, [](const AppState& a) { return a.match.botPersonality == BotPersonality::Aggressive; }},
        {68, [](const AppState& a) { return a.audio.musicVolume == 0; }},
        {73, [](const AppState& a) { return a.audio.judgementVolume == 0.4f; }},
    };
    for (const Case& c : cases) {
        openRow(h, c.id);
        h.tap(KEY_RIGHT);
        EXPECT_TRUE(c.pushed(app)) << "row " << c.id << " " << rowText(h, c.id);
    }
    // Two players on one keyboard: the flag is stored, the match keeps autoplay off.
    app.match.setMode(MatchMode::LocalMultiplayer);
    // The loop above switched autoplay on through this same row. Without the reset the confirm
    // would switch it off, and the two flags could not be seen to differ.
    app.settings.autoplay = false;
    openRow(h, 14);
    h.tap(KEY_ENTER);
    EXPECT_TRUE(app.settings.autoplay);
    EXPECT_FALSE(app.match.autoplay);
}

TEST_F(SettingsMenuFlow, PointerStepsByRowHalfAndConfirmsActionRows) {
    Settings& s = h.app->settings;
    openRow(h, 1);
    // The layout is computed from the menu state at the moment of the call, so rowOf has to be
    // called after openRow. A position that is not shown records a failure and yields an empty
    // rectangle, because FAIL cannot be used in a lambda that returns a value.
    auto rowOf = [&](int position) {
        const SettingsMenuState& m = h.app->settingsScreens.menu;
        for (const UiRow& row : settingsMenuLayout(m.settingsCategory, m.settingsRow, true))
            if (row.index == position) return row;
        ADD_FAILURE() << "row " << position << " not shown";
        return UiRow{};
    };
    // Traced from the default of 1.0: the left half gives 0.75, the middle 1.0 again and the right
    // half 1.25. The rectangle is reused because the row stays in place while its value changes.
    const UiRow xmod = rowOf(1);
    h.click(xmod.x + 10, xmod.y + 10);
    EXPECT_EQ(s.xMod, 0.75f);
    h.click(xmod.x + xmod.width * 0.5f, xmod.y + 10);  // the exact middle steps up
    EXPECT_EQ(s.xMod, 1.0f);
    h.click(xmod.x + xmod.width - 10, xmod.y + 10);
    EXPECT_EQ(s.xMod, 1.25f);
    const UiRow direction = rowOf(4);
    h.click(direction.x + 10, direction.y + 10);  // a cycle wraps back from Downscroll
    EXPECT_EQ(s.scrollDirection, 1);
    // The click landed on a row that was not selected, so it has to move the selection as well as
    // step the value.
    EXPECT_EQ(h.app->settingsScreens.menu.settingsRow, 4);

    openRow(h, 47);
    const UiRow score = rowOf(h.app->settingsScreens.menu.settingsRow);
    h.click(score.x + 10, score.y + 10);  // a toggle flips from either half
    EXPECT_FALSE(s.showScoreHud);

    // A click on the left half of an action row confirms it instead of stepping it, so Back leaves
    // the screen from either side.
    openRow(h, kSettingsBackRow);
    const UiRow back = rowOf(h.app->settingsScreens.menu.settingsRow);
    h.click(back.x + 10, back.y + 10);
    EXPECT_EQ(h.screen(), Screen::MainMenu);
}

TEST_F(SettingsMenuFlow, TwoLevelsBackAndReopeningWhereLeft) {
    AppState& app = *h.app;
    app.screen = Screen::SettingsMenu;
    // The list starts at category 0 and wraps: up gives 5, then two downs give 0 and 1, and Enter
    // opens category 1.
    h.tap(KEY_UP);
    EXPECT_EQ(app.settingsScreens.menu.settingsCategory, 5);
    h.tap(KEY_DOWN);
    h.tap(KEY_DOWN);
    h.tap(KEY_ENTER);
    EXPECT_TRUE(app.settingsScreens.menu.settingsInCategory);
    EXPECT_EQ(h.status(), "Mods");
    h.tap(KEY_DOWN);
    // The file is removed here so the two Escapes can be told apart: the first only goes up to the
    // list, the second leaves the screen and writes the settings.
    forgetSavedFile();
    h.tap(KEY_ESCAPE);
    EXPECT_FALSE(app.settingsScreens.menu.settingsInCategory);
    EXPECT_EQ(h.screen(), Screen::SettingsMenu);
    EXPECT_FALSE(savedFileExists()) << "leaving a category saves nothing";
    h.tap(KEY_ESCAPE);
    EXPECT_EQ(h.screen(), Screen::MainMenu);
    EXPECT_TRUE(savedFileExists());

    // The main menu's Settings item reopens the screen as it was left.
    app.settingsScreens.menu = {3, 7, true};
    app.mainMenuItem = 6;
    h.tap(KEY_ENTER);
    EXPECT_EQ(h.screen(), Screen::SettingsMenu);
    EXPECT_EQ(app.settingsScreens.menu.settingsCategory, 3);
    EXPECT_EQ(app.settingsScreens.menu.settingsRow, 7);

    // The Back row leaves in one step; the next visit opens at the list with the category kept.
    openRow(h, kSettingsBackRow);
    h.tap(KEY_ENTER);
    EXPECT_EQ(h.screen(), Screen::MainMenu);
    // The main menu still has its Settings item selected, so Enter alone opens the screen again.
    h.tap(KEY_ENTER);
    EXPECT_EQ(h.screen(), Screen::SettingsMenu);
    EXPECT_FALSE(app.settingsScreens.menu.settingsInCategory);
    // Category 5 is where openRow found the Back row.
    EXPECT_EQ(app.settingsScreens.menu.settingsCategory, 5);

    // A click on a tile opens its category.
    const UiRow tile = settingsMenuLayout(0, 0, false)[2];
    h.click(tile);
    EXPECT_TRUE(app.settingsScreens.menu.settingsInCategory);
    EXPECT_EQ(app.settingsScreens.menu.settingsCategory, 2);
    EXPECT_EQ(h.status(), "Visuals");
}

TEST_F(SettingsMenuFlow, ActionRowsOpenTheirScreensAndResetKeys) {
    AppState& app = *h.app;
    // A copy from before any change, used to judge the key bindings after the steps and after the
    // reset.
    const Settings start = app.settings;
    for (int id : {kHudLayoutEditorRow, kRebindKeysRow, kResetKeybindsRow, kSettingsBackRow}) {
        openRow(h, id);
        forgetSavedFile();
        // A step on an action row saves the settings but does not run the action; that takes a
        // confirm or a click.
        h.tap(KEY_RIGHT);
        EXPECT_TRUE(savedFileExists()) << id;
        EXPECT_EQ(h.screen(), Screen::SettingsMenu) << id;
        EXPECT_EQ(app.settings.keyBindings, start.keyBindings) << id;
    }
    openRow(h, kHudLayoutEditorRow);
    h.tap(KEY_ENTER);
    EXPECT_EQ(h.screen(), Screen::HudLayoutEditor);
    EXPECT_EQ(h.status(), "Drag HUD elements onto the gameplay preview.");
    h.tap(KEY_ESCAPE);
    EXPECT_EQ(h.screen(), Screen::SettingsMenu);
    EXPECT_EQ(app.settingsScreens.menu.settingsCategory, 3) << "the editor returns to the row it was opened from";

    openRow(h, kRebindKeysRow);
    h.tap(KEY_ENTER);
    EXPECT_EQ(h.screen(), Screen::KeybindEditor);

    // The binding is changed first, since a reset of untouched bindings would leave nothing to
    // see.
    app.settings.setKey(InputAction::P1DanceLeft, KEY_Q);
    openRow(h, kResetKeybindsRow);
    h.tap(KEY_ENTER);
    EXPECT_EQ(app.settings.keyFor(InputAction::P1DanceLeft), start.keyFor(InputAction::P1DanceLeft));
    EXPECT_EQ(h.status(), "Keybinds reset.");
    EXPECT_EQ(savedRowText(h, 0), rowText(h, 0));
}

// SetUp replaces the base version instead of calling it, because the base already starts the app
// and the packs have to be on disk before that.
struct SettingsMenuPacks : SettingsMenuFlow {
    void SetUp() override {
        h.writeSetupDone();
        for (const char* id : {"ink", "paper", "stone"}) {
            writeFile(h.dataDir / "assets" / "noteskins" / id / "manifest.ini",
                      std::string("type=noteskin\nid=") + id + "\nname=" + id + "\nnoteShape=circles\n");
        }
        writeFile(h.dataDir / "assets" / "sfx" / "clack" / "manifest.ini", "type=sfx\nid=clack\nname=Clack\n");
        h.start();
    }
};

TEST_F(SettingsMenuPacks, PackRowsCycleThroughDefaultAndTheInstalledPacks) {
    AppState& app = *h.app;
    const std::vector<AssetPack> noteskins = app.assets.packsOfType(AssetType::Noteskin);
    ASSERT_GE(noteskins.size(), 3u);
    // The default is one stop in the ring, so n packs make n + 1 stops. Left from the default
    // lands on the last pack and right returns to the default.
    openRow(h, 64);
    h.tap(KEY_LEFT);
    EXPECT_EQ(app.settings.activeNoteskinPack, noteskins.back().id);
    EXPECT_EQ(h.status(), "Noteskin active: " + noteskins.back().id);
    h.tap(KEY_RIGHT);
    EXPECT_EQ(app.settings.activeNoteskinPack, "");
    EXPECT_EQ(h.status(), "Default noteskin active.");
    // An installed pack's style is copied into the settings.
    app.settings.activeNoteskinPack = "";
    // The order of the packs is not assumed. From the default, one press per pack is enough to
    // pass them all, so the loop ends even if "paper" does not turn up.
    for (size_t i = 0; i < noteskins.size() && app.settings.activeNoteskinPack != "paper"; ++i) h.tap(KEY_RIGHT);
    EXPECT_EQ(app.settings.activeNoteskinPack, "paper");
    EXPECT_EQ(app.settings.noteShape, static_cast<int32_t>(NoteShape::Circles));
    EXPECT_EQ(savedRowText(h, 64), "Noteskin: paper");

    // The SFX row changes the pack without a word on left/right; its confirm says so.
    openRow(h, 66);
    // A known text is planted in the status line, so a step that writes any message shows up.
    app.statusLine = "unchanged";
    h.tap(KEY_RIGHT);
    EXPECT_EQ(app.settings.activeSfxPack, app.assets.packsOfType(AssetType::Sfx).front().id);
    EXPECT_EQ(h.status(), "unchanged");
    app.settings.activeSfxPack = "";
    // Eight presses at most, so a pack that is not found ends in the failed check below and not in
    // an endless loop.
    for (int i = 0; i < 8 && app.settings.activeSfxPack != "clack"; ++i) h.tap(KEY_RIGHT);
    ASSERT_EQ(app.settings.activeSfxPack, "clack");
    // Left moves off "clack" and the confirm steps forward onto it again, which shows that a
    // confirm on a pack row moves like right but also reports the pack.
    h.tap(KEY_LEFT);
    h.tap(KEY_ENTER);
    EXPECT_EQ(h.status(), "SFX pack active: clack");
}

}  // namespace
}  // namespace kestrove::test

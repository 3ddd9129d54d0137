// The tutorial and the assets screen through the real shell: the keys the
// tutorial names, its two ways on, and pack cycling over installed packs.
#include <gtest/gtest.h>

#include "app_harness.h"
#include "test_support/lan_peer.h"
#include "ui/assets_screen.h"
#include "ui/main_menu.h"
#include "ui/tutorial_screen.h"

// AddressSanitizer reads this hook at startup, and the option turns leak reports off. Being weak,
// it gives way to a strong definition elsewhere in the program.
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "detect_leaks=0"; }

namespace kestrove::test {
namespace {

struct TutorialFlow : ::testing::Test {
    AppHarness h;
    void SetUp() override {
        h.writeSetupDone();
        h.start();
    }
    // Computed afresh on each call, so the positions follow the settings of that moment. Entry 0
    // starts singleplayer, entry 1 goes back to the main menu.
    std::vector<UiRow> buttons() { return tutorialLayout(h.app->settings); }
};

TEST_F(TutorialFlow, TheDanceLineNamesTheKeysNowBound) {
    h.app->mainMenuItem = 3;
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::Tutorial);
    // Builds the page from the current settings on each call, so a new binding shows without
    // reopening the screen. When no line matches it returns an empty string, which fails the
    // comparison instead of ending the test run.
    const auto lineStarting = [&](const std::string& start) {
        for (const TutorialLine& line : tutorialPageFor(h.app->settings, 1280, 720).lines)
            if (line.text.rfind(start, 0) == 0) return line.text;
        return std::string();
    };
    const auto danceLine = [&] { return lineStarting("Singleplayer dance keys:"); };
    EXPECT_EQ(danceLine(), "Singleplayer dance keys: Left Down Up Right");
    // Rebound in the keybind editor, the new key is named first.
    h.app->screen = Screen::KeybindEditor;
    h.app->settingsScreens.keybinds.keybindRow = static_cast<int>(InputAction::P1DanceLeft);
    // Enter on the row starts waiting for a key, and the next press becomes its binding.
    h.tap(KEY_ENTER);
    h.tap(KEY_Q);
    EXPECT_EQ(danceLine(), "Singleplayer dance keys: Q Down Up Right");
    // Key code 0 means no key: the third place then reads Unbound, and the other three keep
    // theirs.
    h.app->settings.setKey(InputAction::P1AttackUp, 0);
    EXPECT_EQ(lineStarting("P1 attack:"), "P1 attack: A S Unbound D");
}

TEST_F(TutorialFlow, BackWinsOverStartAndAClickOutsideDoesNothing) {
    h.app->screen = Screen::Tutorial;
    h.click(20, 400);
    EXPECT_EQ(h.screen(), Screen::Tutorial);
    // Both presses are queued before another frame runs, so the screen has to choose between them;
    // two separate taps would let the first leave before the second arrived. If Start won, the
    // test would end on song select.
    pushKey(KEY_ESCAPE, true);
    pushKey(KEY_ENTER, true);
    pushKey(KEY_ESCAPE, false);
    pushKey(KEY_ENTER, false);
    h.settle();
    EXPECT_EQ(h.screen(), Screen::MainMenu);
    h.app->screen = Screen::Tutorial;
    h.click(buttons()[1]);
    EXPECT_EQ(h.screen(), Screen::MainMenu);
}

TEST_F(TutorialFlow, StartSingleplayerCleansUpLikeTheMainMenu) {
    AppState& app = *h.app;
    // Sets up what earlier play could leave behind, a bot battle, a LAN host and an open social
    // panel, each of which the start must clear.
    app.playMode = MatchMode::BotBattle;
    app.lan.hostAddress = "127.0.0.1";
    ASSERT_TRUE(startListeningHost(app.lan, freeLoopbackPort()));
    app.social.open = true;
    app.screen = Screen::Tutorial;
    h.click(buttons()[0]);
    EXPECT_EQ(h.screen(), Screen::SongSelect);
    EXPECT_EQ(app.playMode, MatchMode::Singleplayer);
    EXPECT_EQ(app.lan.role(), LanRole::None) << "no earlier LAN link lingers into the play";
    EXPECT_FALSE(app.social.open);
    // Enter takes the same way on as the first button.
    app.screen = Screen::Tutorial;
    h.tap(KEY_ENTER);
    EXPECT_EQ(h.screen(), Screen::SongSelect);
}

struct AssetsFlow : ::testing::Test {
    AppHarness h;
    void SetUp() override {
        h.writeSetupDone();
        // The packs are written before the start, so they are in place when the shell comes up.
        writeFile(h.dataDir / "assets" / "sfx" / "aa-clack" / "manifest.ini",
                  "type=sfx\nid=aa-clack\nname=AA Clack\npreset=metallic\n");
        writeFile(h.dataDir / "assets" / "sfx" / "ab-tock" / "manifest.ini",
                  "type=sfx\nid=ab-tock\nname=AB Tock\npreset=soft\n");
        writeFile(h.dataDir / "assets" / "boards" / "slate" / "manifest.ini",
                  "type=board-skin\nid=slate\nname=Zz Slate\nboardOpacity=0.5\nboardFrame=0\n");
        h.start();
        h.app->mainMenuItem = 5;
        h.tap(KEY_ENTER);
    }
    int& row() { return h.app->settingsScreens.assetsRow; }
    // Reads the file back into fresh settings, so a check on the result proves that a step was
    // written to disk and not just held in memory.
    Settings saved() {
        Settings s;
        EXPECT_TRUE(s.load(h.app->settingsPath));
        return s;
    }
};

TEST_F(AssetsFlow, SoundPacksCycleFromDefaultThroughEachAndBack) {
    ASSERT_EQ(h.screen(), Screen::Assets);
    EXPECT_EQ(row(), 0);
    EXPECT_EQ(h.status(), "Choose noteskins, board skins, and hit sounds.");
    std::vector<std::string> ids;
    // Taken from the loaded library, so other installed packs are counted too. With just the two
    // packs above, the presses give aa-clack, ab-tock and then the empty id that stands for
    // Default.
    for (const AssetPack& pack : h.app->assets.packsOfType(AssetType::Sfx)) ids.push_back(pack.id);
    ids.push_back("");  // then Default again
    h.tap(KEY_DOWN);
    h.tap(KEY_DOWN);
    ASSERT_EQ(row(), 2);
    for (const std::string& id : ids) {
        h.tap(KEY_RIGHT);
        EXPECT_EQ(h.app->settings.activeSfxPack, id);
        EXPECT_EQ(saved().activeSfxPack, id);
        EXPECT_EQ(h.status(), id.empty() ? "Default hit sounds active." : "Hit sounds active: " + id);
        EXPECT_EQ(assetRowLabel(2, h.app->settings), "Hit Sounds: " + (id.empty() ? std::string("Default") : id));
    }
}

TEST_F(AssetsFlow, EnterStepsForwardClicksStepByHalfAndBackLeaves) {
    const std::vector<AssetPack> boards = h.app->assets.packsOfType(AssetType::BoardSkin);
    ASSERT_FALSE(boards.empty());
    h.tap(KEY_DOWN);
    h.tap(KEY_ENTER);
    EXPECT_EQ(h.app->settings.activeBoardSkinPack, boards.front().id);
    h.tap(KEY_LEFT);
    EXPECT_EQ(h.app->settings.activeBoardSkinPack, "");
    EXPECT_EQ(h.status(), "Default board skin active.");

    const UiRow board = assetsLayout()[1];
    // A click near the right edge steps forward like the right key; one near the left edge steps
    // back.
    h.click(board.x + board.width - 8, board.y + 10);
    EXPECT_EQ(h.app->settings.activeBoardSkinPack, boards.front().id);
    h.click(board.x + 8, board.y + 10);
    EXPECT_EQ(h.app->settings.activeBoardSkinPack, "");

    // Named to sort last, the slate pack is one step left of Default; its
    // board style stays when the step goes on to Default.
    h.tap(KEY_LEFT);
    ASSERT_EQ(h.app->settings.activeBoardSkinPack, "slate");
    EXPECT_FLOAT_EQ(h.app->settings.boardOpacity, 0.5f);
    EXPECT_FALSE(h.app->settings.showBoardFrame);
    h.tap(KEY_RIGHT);
    EXPECT_EQ(h.app->settings.activeBoardSkinPack, "");
    EXPECT_FLOAT_EQ(h.app->settings.boardOpacity, 0.5f);
    EXPECT_FALSE(saved().showBoardFrame);

    // On Back, left/right only save; Enter leaves.
    row() = kAssetsBackRow;
    // Removed first, so that finding the file after the next press shows that this press saved it.
    std::filesystem::remove(h.app->settingsPath);
    h.tap(KEY_RIGHT);
    EXPECT_EQ(h.screen(), Screen::Assets);
    EXPECT_TRUE(std::filesystem::exists(h.app->settingsPath));
    h.tap(KEY_ENTER);
    EXPECT_EQ(h.screen(), Screen::MainMenu);

    h.app->screen = Screen::Assets;
    h.click(assetsLayout()[kAssetsBackRow]);
    EXPECT_EQ(h.screen(), Screen::MainMenu);
}

}  // namespace
}  // namespace kestrove::test

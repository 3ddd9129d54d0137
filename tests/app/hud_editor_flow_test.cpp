// The HUD layout editor through the real shell with mouse sequences: presses
// under and over the drag threshold, row and element drags, releases, resets
// and the offsets written to settings.ini.
#include <gtest/gtest.h>

#include "app_harness.h"
#include "ui/hud_layout.h"

extern "C" __attribute__((weak)) const char* __asan_default_options() { return "detect_leaks=0"; }

namespace kestrove::test {
namespace {

Vector2 centreOf(Rectangle r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
Vector2 centreOf(const UiRow& r) { return centreOf(rowRect(r)); }

// Each test starts on the editor, reached by setting the screen directly. The accessors look into
// the running app on every call, so they show the state as of the latest frame.
struct HudEditorFlow : ::testing::Test {
    AppHarness h;
    void SetUp() override {
        h.writeSetupDone();
        h.start();
        h.app->screen = Screen::HudLayoutEditor;
    }
    HudEditorState& editor() { return h.app->settingsScreens.hudEditor; }
    Settings& settings() { return h.app->settings; }
    // The layout lists its rows in the order of HudElement, so the enum value serves as the row
    // index.
    UiRow row(HudElement e) { return hudLayoutEditorLayout()[static_cast<size_t>(e)]; }
    // Worked out from the current settings on each call; a rectangle kept from before a drag still
    // holds the old place.
    Rectangle rectOf(HudElement e) { return hudElementById(settings(), e).rect; }
    // Reads the file afresh, which tells a setting that was written from one changed only in
    // memory.
    Settings saved() {
        Settings s;
        EXPECT_TRUE(s.load(h.app->settingsPath));
        return s;
    }
    // Press at a point, move through the others frame by frame, release at the last.
    void drag(std::vector<Vector2> path) {
        pushMouseMove(path.front().x, path.front().y);
        pushMouseButton(path.front().x, path.front().y, true);
        h.settle();
        for (size_t i = 1; i < path.size(); ++i) {
            pushMouseMove(path[i].x, path[i].y);
            h.settle();
        }
        pushMouseButton(path.back().x, path.back().y, false);
        h.settle();
    }
};

TEST_F(HudEditorFlow, RowClickAndShortDragToggleALongDragPlacesTheElement) {
    const Vector2 scoreRow = centreOf(row(HudElement::Score));
    h.click(scoreRow.x, scoreRow.y);
    EXPECT_FALSE(settings().showScoreHud);
    EXPECT_FALSE(saved().showScoreHud);
    EXPECT_EQ(editor().selectedHudElement, static_cast<int>(HudElement::Score));
    // -1 stands for no element being held.
    EXPECT_EQ(editor().draggedHudElement, -1);

    drag({scoreRow, {scoreRow.x + 3, scoreRow.y + 2}});  // 3.6 px: still a click
    EXPECT_TRUE(settings().showScoreHud);

    // Hides the score again, so that the next drag has to make it visible as well as move it.
    h.click(scoreRow.x, scoreRow.y);
    ASSERT_FALSE(settings().showScoreHud);
    // Dragged onto the play area, the hidden element shows, centred on the release.
    const Vector2 drop{300, 400};
    // The 40 px step to the left passes the drag threshold before the pointer goes on to the drop
    // point.
    drag({scoreRow, {scoreRow.x - 40, scoreRow.y}, drop});
    EXPECT_TRUE(settings().showScoreHud);
    const Rectangle placed = rectOf(HudElement::Score);
    EXPECT_NEAR(placed.x + placed.width / 2, drop.x, 0.01);
    EXPECT_NEAR(placed.y + placed.height / 2, drop.y, 0.01);
    const Settings file = saved();
    EXPECT_TRUE(file.showScoreHud);
    EXPECT_FLOAT_EQ(file.scoreHudOffsetX, settings().scoreHudOffsetX);
    // Two zero offsets would also pass the comparison above, so this makes sure that a real move
    // was saved.
    EXPECT_NE(file.scoreHudOffsetX, 0);
}

TEST_F(HudEditorFlow, NotefieldRowNeverHidesButItsDragMovesTheBoard) {
    const Vector2 notefieldRow = centreOf(row(HudElement::Notefield));
    // A click and Enter both toggle the other elements; on this row neither may hide the
    // notefield.
    h.click(notefieldRow.x, notefieldRow.y);
    EXPECT_TRUE(isHudElementVisible(settings(), HudElement::Notefield));
    h.tap(KEY_ENTER);
    EXPECT_EQ(settings().notefieldOffsetX, 0);
    const Settings before = settings();
    const Vector2 drop{400, 360};
    drag({notefieldRow, drop});
    const Rectangle board = rectOf(HudElement::Notefield);
    EXPECT_NEAR(board.x + board.width / 2, drop.x, 0.01);
    EXPECT_NEAR(board.y + board.height / 2, drop.y, 0.01);
    // Dragging the board must not show or hide any other element.
    for (int e = 1; e < kHudElementCount; ++e) {
        EXPECT_EQ(isHudElementVisible(settings(), static_cast<HudElement>(e)),
                  isHudElementVisible(before, static_cast<HudElement>(e)));
    }
}

TEST_F(HudEditorFlow, PressOnThePlayAreaPicksTheTopElementAndDragsIt) {
    // The junk label lies on the notefield; the later element wins.
    const Rectangle junk = rectOf(HudElement::JunkLabel);
    const Vector2 start = centreOf(junk);
    // The offset follows the total distance from the press, so it ends at 50 and 30 and not at the
    // sum of the steps, which would be 70 and 40. Unlike a drag from a row, the element is not
    // centred on the pointer.
    drag({start, {start.x + 20, start.y + 10}, {start.x + 50, start.y + 30}});
    EXPECT_EQ(editor().selectedHudElement, static_cast<int>(HudElement::JunkLabel));
    EXPECT_FLOAT_EQ(settings().junkLabelOffsetX, 50);
    EXPECT_FLOAT_EQ(settings().junkLabelOffsetY, 30);
    EXPECT_FLOAT_EQ(saved().junkLabelOffsetX, 50);
    EXPECT_TRUE(settings().showJunkLabels);

    // Where no visible element lies nothing starts and the selection stays.
    h.click(4, static_cast<float>(GetScreenHeight() - 4));
    EXPECT_EQ(editor().selectedHudElement, static_cast<int>(HudElement::JunkLabel));
    EXPECT_EQ(editor().draggedHudElement, -1);

    // A judgement sub-element keeps its place relative to the judgement block.
    const Vector2 timing = centreOf(rectOf(HudElement::TimingBar));
    // The bar first gets an offset of its own, so that the later check covers a sub-element
    // already moved from its default place.
    drag({timing, {timing.x, timing.y + 40}});
    const Rectangle barBefore = rectOf(HudElement::TimingBar);
    // Inside the judgement block, clear of its visible sub-elements.
    const Rectangle block = rectOf(HudElement::Judgement);
    // A press on a visible sub-element would pick that one up instead of the block.
    const Vector2 grab{block.x + 5, block.y + 80};
    drag({grab, {grab.x + 30, grab.y}});
    // The block moved 30 px to the right and the bar went with it, on top of its own offset.
    EXPECT_FLOAT_EQ(rectOf(HudElement::TimingBar).x, barBefore.x + 30);
}

TEST_F(HudEditorFlow, ResetsAndKeyboardSelection) {
    setHudElementOffset(settings(), HudElement::Score, 120, -40);
    setHudElementOffset(settings(), HudElement::Notefield, 30, 30);
    editor().selectedHudElement = static_cast<int>(HudElement::Score);
    // R alone resets the selected element: the score returns to 0 while the notefield keeps its
    // 30.
    h.tap(KEY_R);
    EXPECT_EQ(h.status(), "Score reset.");
    EXPECT_EQ(hudElementOffset(settings(), HudElement::Score).x, 0);
    EXPECT_EQ(settings().notefieldOffsetX, 30);
    setHudElementOffset(settings(), HudElement::Health, 5, 5);
    // Shift is held down across the tap, which turns the reset of one element into a reset of the
    // whole layout.
    pushKey(KEY_LEFT_SHIFT, true);
    h.tap(KEY_R);
    pushKey(KEY_LEFT_SHIFT, false);
    h.settle();
    EXPECT_EQ(h.status(), "HUD layout reset.");
    EXPECT_EQ(settings().notefieldOffsetX, 0);
    EXPECT_EQ(saved().healthHudOffsetX, 0);

    editor().selectedHudElement = 0;
    h.tap(KEY_UP);
    // Up from the first element wraps to the last of the sixteen. That is the junk label, as the
    // Enter that follows shows by hiding it.
    EXPECT_EQ(editor().selectedHudElement, 15);
    h.tap(KEY_ENTER);
    EXPECT_FALSE(settings().showJunkLabels);
    h.tap(KEY_DOWN);
    EXPECT_EQ(editor().selectedHudElement, 0);
    h.tap(KEY_ESCAPE);
    EXPECT_EQ(h.screen(), Screen::SettingsMenu);
    EXPECT_FALSE(saved().showJunkLabels);
    h.app->screen = Screen::HudLayoutEditor;
    h.settle();
    EXPECT_EQ(editor().selectedHudElement, 0) << "the selection is kept across visits";
}

}  // namespace
}  // namespace kestrove::test

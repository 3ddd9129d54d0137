/*
 * Checks how held keys and gamepad buttons become actions through the bindings and controller
 * layout in Settings. The tests change one global InputFrame, and the code under test reads it
 * through the pointer lent in SetUp. A change counts as pressed until newFrame is called, while
 * down lasts until release or, for buttons, until the gamepad is disconnected. Most expectations
 * compare the full set of active actions, so an action that fires by mistake fails them as well.
 */
#include "core/input_actions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/input_codes.h"
#include "core/input_frame.h"
#include "core/settings.h"

namespace kestrove {
namespace {

using A = InputAction;
using ActionSet = std::set<int32_t>;

// The frame the actions read; the tests change it as the platform would.
InputFrame frame;

// Assigns into the same object, so the pointer lent to the input code stays valid when a test
// resets in the middle.
void resetFrame() { frame = InputFrame{}; }
void newFrame() { startInputFrame(frame, 0); }
void setKey(int code, bool down) { applyKeyChange(frame, code, down, 0); }
void setButton(int code, bool down) { applyGamepadButtonChange(frame, code, down, 0); }
// Disconnecting also releases every button. Connecting leaves the button state as it is.
void connectGamepad(bool connected) {
    frame.gamepadAvailable = connected;
    if (!connected) frame.buttonDown.fill(false);
}

// Clears the frame before lending it, so a key held at the end of one test cannot leak into the
// next. TearDown takes the pointer back.
struct InputActions : ::testing::Test {
    void SetUp() override {
        resetFrame();
        lendInputFrame(&frame);
    }
    void TearDown() override { lendInputFrame(nullptr); }
};

// Asks about every row of the action table and collects those that are active, by numeric value.
// The flag chooses between newly pressed and held.
ActionSet activeActions(const Settings& settings, bool pressed) {
    ActionSet active;
    for (const InputActionInfo& info : inputActionTable()) {
        if (pressed ? settings.actionPressed(info.action) : settings.actionDown(info.action)) {
            active.insert(static_cast<int32_t>(info.action));
        }
    }
    return active;
}

ActionSet setOf(std::initializer_list<A> actions) {
    ActionSet out;
    for (A a : actions) out.insert(static_cast<int32_t>(a));
    return out;
}

// Row i must describe the action with value i, and no two rows may share an id. A value outside
// the table gives row 0, menu_up. Whoever adds an action with value 31 must change the outside
// values here and in ActionsOutsideTheTableHaveNoKey.
TEST_F(InputActions, TableRowsAreInValueOrderAndUnknownValuesGiveTheFirstRow) {
    const auto& table = inputActionTable();
    ASSERT_EQ(table.size(), static_cast<size_t>(kInputActionCount));
    std::set<std::string> ids;
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(static_cast<size_t>(table[i].action), i);
        ids.insert(table[i].id);
    }
    EXPECT_EQ(ids.size(), table.size());
    EXPECT_STREQ(findInputAction(A::Restart).label, "Restart Song");
    EXPECT_STREQ(findInputAction(A::ReplaySelected).label, "Replay Selected Song");
    EXPECT_STREQ(findInputAction(A::P2DefenseUp).label, "P2 Defense Up");
    for (int32_t outside : {-1, 31, 1000}) EXPECT_STREQ(findInputAction(static_cast<A>(outside)).id, "menu_up");
}

// Letters are named by their upper-case codes 65 to 90, so 97 is just "Key 97". Gaps between named
// codes, such as 260, 336 and 343, fall back to the number, and so do negative codes down to
// INT32_MIN. Only 0 reads as "Unbound".
TEST_F(InputActions, KeyNamesCoverNamedKeysAndNumberTheRest) {
    const std::vector<std::pair<int32_t, const char*>> cases = {
        {0, "Unbound"},        {65, "A"},           {90, "Z"},           {48, "0"},
        {57, "9"},             {32, "Space"},       {39, "'"},           {44, ","},
        {45, "-"},             {46, "."},           {47, "/"},           {59, ";"},
        {61, "="},             {91, "["},           {93, "]"},           {96, "`"},
        {256, "Escape"},       {257, "Enter"},      {258, "Tab"},        {259, "Backspace"},
        {262, "Right"},        {263, "Left"},       {264, "Down"},       {265, "Up"},
        {320, "Numpad 0"},     {324, "Numpad 4"},   {329, "Numpad 9"},   {330, "Numpad ."},
        {331, "Numpad /"},     {332, "Numpad *"},   {333, "Numpad -"},   {334, "Numpad +"},
        {335, "Numpad Enter"}, {340, "Left Shift"}, {341, "Left Ctrl"},  {342, "Left Alt"},
        {344, "Right Shift"},  {345, "Right Ctrl"}, {346, "Right Alt"},  {92, "Key 92"},
        {97, "Key 97"},        {292, "Key 292"},    {336, "Key 336"},    {343, "Key 343"},
        {260, "Key 260"},      {600, "Key 600"},    {-7, "Key -7"},      {INT32_MIN, "Key -2147483648"},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(keyName(code), name) << code;
}

// By default the left arrow drives a menu, a dance and a defense action together, and none of them
// may block the others.
TEST_F(InputActions, OneKeyServesEveryActionBoundToIt) {
    Settings settings;
    setKey(KEY_LEFT, true);
    const ActionSet left = setOf({A::MenuLeft, A::P1DanceLeft, A::P1DefenseLeft});
    EXPECT_EQ(activeActions(settings, true), left);
    EXPECT_EQ(activeActions(settings, false), left);
    // The key is still held, so down stays while pressed ends with the frame.
    newFrame();
    EXPECT_EQ(activeActions(settings, true), ActionSet{});
    EXPECT_EQ(activeActions(settings, false), left);

    // The binding is looked up when the action is queried, so a new binding to a key that is
    // already held is down at once, without another press.
    settings.setKey(A::P1Burst, KEY_LEFT);
    EXPECT_EQ(settings.keyFor(A::P1Burst), KEY_LEFT);
    EXPECT_TRUE(settings.actionDown(A::P1Burst));
    settings.resetKeyBindings();
    EXPECT_EQ(settings.keyFor(A::P1Burst), KEY_SPACE);
}

// Every code from 1 to 511 is held, so a code outside the range that was wrapped or clamped onto a
// real key would show up as active. 512 is the first code past the range.
TEST_F(InputActions, CodesOutsideTheKeyRangeAreNeverActive) {
    for (int code = 1; code < 512; ++code) setKey(code, true);
    for (int32_t code : {0, -7, 512, 600, INT32_MAX}) {
        Settings settings;
        for (const InputActionInfo& info : inputActionTable()) settings.setKey(info.action, code);
        EXPECT_EQ(activeActions(settings, true), ActionSet{}) << code;
        EXPECT_EQ(activeActions(settings, false), ActionSet{}) << code;
    }
}

// The whole binding table is compared with its old copy, so a write for -1 or 31 that landed on
// another action would be noticed.
TEST_F(InputActions, ActionsOutsideTheTableHaveNoKey) {
    Settings settings;
    const Settings before = settings;
    for (int32_t outside : {-1, 31, 99}) {
        settings.setKey(static_cast<A>(outside), KEY_A);
        EXPECT_EQ(settings.keyFor(static_cast<A>(outside)), 0);
        EXPECT_FALSE(settings.actionDown(static_cast<A>(outside)));
    }
    EXPECT_EQ(settings.keyBindings, before.keyBindings);
}

// Key code 0 removes only the keyboard side of an action. The gamepad side depends on a connected
// pad and on the layout.
TEST_F(InputActions, UnboundActionStillAnswersToTheGamepad) {
    Settings settings;
    settings.setKey(A::MenuUp, 0);
    setButton(GAMEPAD_BUTTON_LEFT_FACE_UP, true);
    EXPECT_FALSE(settings.actionPressed(A::MenuUp)) << "no gamepad connected";
    connectGamepad(true);
    setButton(GAMEPAD_BUTTON_LEFT_FACE_UP, true);
    EXPECT_TRUE(settings.actionPressed(A::MenuUp));
    // The button is still held and the frame has not changed, so the layout alone silences the
    // action, both pressed and down.
    settings.controllerLayout = static_cast<int32_t>(ControllerLayout::Off);
    EXPECT_FALSE(settings.actionPressed(A::MenuUp));
    EXPECT_FALSE(settings.actionDown(A::MenuUp));
}

// Which actions each gamepad button triggers, per controller layout.
TEST_F(InputActions, ControllerLayoutsMapButtonsToActions) {
    // One button with the actions it must trigger under each layout. Split puts defense on the
    // directional pad and attack on the face buttons, inverted swaps the two, and dance only has
    // neither. Menu and dance actions are the same in all three.
    struct Row {
        int button;
        ActionSet split;
        ActionSet inverted;
        ActionSet danceOnly;
    };
    const std::vector<Row> rows = {
        {GAMEPAD_BUTTON_LEFT_FACE_UP, setOf({A::MenuUp, A::P1DanceUp, A::P1DefenseUp}),
         setOf({A::MenuUp, A::P1DanceUp, A::P1AttackUp}), setOf({A::MenuUp, A::P1DanceUp})},
        {GAMEPAD_BUTTON_LEFT_FACE_RIGHT, setOf({A::MenuRight, A::P1DanceRight, A::P1DefenseRight}),
         setOf({A::MenuRight, A::P1DanceRight, A::P1AttackRight}), setOf({A::MenuRight, A::P1DanceRight})},
        {GAMEPAD_BUTTON_LEFT_FACE_DOWN, setOf({A::MenuDown, A::P1DanceDown, A::P1DefenseDown}),
         setOf({A::MenuDown, A::P1DanceDown, A::P1AttackDown}), setOf({A::MenuDown, A::P1DanceDown})},
        {GAMEPAD_BUTTON_LEFT_FACE_LEFT, setOf({A::MenuLeft, A::P1DanceLeft, A::P1DefenseLeft}),
         setOf({A::MenuLeft, A::P1DanceLeft, A::P1AttackLeft}), setOf({A::MenuLeft, A::P1DanceLeft})},
        {GAMEPAD_BUTTON_RIGHT_FACE_UP, setOf({A::P1AttackUp}), setOf({A::P1DefenseUp}), {}},
        {GAMEPAD_BUTTON_RIGHT_FACE_RIGHT, setOf({A::MenuSelect, A::P1AttackRight}),
         setOf({A::MenuSelect, A::P1DefenseRight}), setOf({A::MenuSelect})},
        {GAMEPAD_BUTTON_RIGHT_FACE_DOWN, setOf({A::MenuSelect, A::P1AttackDown}),
         setOf({A::MenuSelect, A::P1DefenseDown}), setOf({A::MenuSelect})},
        {GAMEPAD_BUTTON_RIGHT_FACE_LEFT, setOf({A::MenuBack, A::P1AttackLeft}),
         setOf({A::MenuBack, A::P1DefenseLeft}), setOf({A::MenuBack})},
        {GAMEPAD_BUTTON_LEFT_TRIGGER_1, setOf({A::ReplaySelected}), setOf({A::ReplaySelected}),
         setOf({A::ReplaySelected})},
        {GAMEPAD_BUTTON_LEFT_TRIGGER_2, setOf({A::ReplaySelected}), setOf({A::ReplaySelected}),
         setOf({A::ReplaySelected})},
        {GAMEPAD_BUTTON_RIGHT_TRIGGER_1, setOf({A::P1Burst}), setOf({A::P1Burst}), setOf({A::P1Burst})},
        {GAMEPAD_BUTTON_RIGHT_TRIGGER_2, setOf({A::P1Burst}), setOf({A::P1Burst}), setOf({A::P1Burst})},
        {GAMEPAD_BUTTON_MIDDLE_LEFT, setOf({A::SkipIntro}), setOf({A::SkipIntro}), setOf({A::SkipIntro})},
        {GAMEPAD_BUTTON_MIDDLE, {}, {}, {}},
        {GAMEPAD_BUTTON_MIDDLE_RIGHT, setOf({A::Restart}), setOf({A::Restart}), setOf({A::Restart})},
        {GAMEPAD_BUTTON_LEFT_THUMB, {}, {}, {}},
        {GAMEPAD_BUTTON_RIGHT_THUMB, {}, {}, {}},
    };
    Settings settings;
    // With every key unbound, an active action can come only from the gamepad.
    for (const InputActionInfo& info : inputActionTable()) settings.setKey(info.action, 0);
    for (const Row& row : rows) {
        // Layouts 0, 1 and 2 are the three columns. 3, 7 and -1 must give no action at all, so an
        // unknown stored value acts like a switched-off controller.
        const std::vector<std::pair<int32_t, ActionSet>> layouts = {
            {0, row.split}, {1, row.inverted}, {2, row.danceOnly}, {3, {}}, {7, {}}, {-1, {}}};
        for (const auto& [layout, expected] : layouts) {
            settings.controllerLayout = layout;
            // Each round starts from an empty frame, so the button goes down anew and counts as
            // pressed. Then newFrame must leave only down, and disconnecting must end that too.
            resetFrame();
            connectGamepad(true);
            setButton(row.button, true);
            EXPECT_EQ(activeActions(settings, true), expected) << "button " << row.button << " layout " << layout;
            newFrame();
            EXPECT_EQ(activeActions(settings, true), ActionSet{}) << "button " << row.button << " layout " << layout;
            EXPECT_EQ(activeActions(settings, false), expected) << "button " << row.button << " layout " << layout;
            connectGamepad(false);
            EXPECT_EQ(activeActions(settings, false), ActionSet{}) << "button " << row.button << " layout " << layout;
        }
    }
}

// The list forms answer true if at least one listed button matches, so an empty list is false.
// Nothing counts until the gamepad is marked as available, even if a button change was applied
// before.
TEST_F(InputActions, GamepadButtonListsNeedPadZero) {
    setButton(GAMEPAD_BUTTON_RIGHT_FACE_DOWN, true);
    EXPECT_FALSE(anyGamepadButtonDown({GAMEPAD_BUTTON_RIGHT_FACE_UP, GAMEPAD_BUTTON_RIGHT_FACE_DOWN}));
    connectGamepad(true);
    setButton(GAMEPAD_BUTTON_RIGHT_FACE_DOWN, true);
    EXPECT_TRUE(anyGamepadButtonDown({GAMEPAD_BUTTON_RIGHT_FACE_UP, GAMEPAD_BUTTON_RIGHT_FACE_DOWN}));
    EXPECT_TRUE(anyGamepadButtonPressed({GAMEPAD_BUTTON_RIGHT_FACE_DOWN}));
    EXPECT_FALSE(anyGamepadButtonPressed({GAMEPAD_BUTTON_RIGHT_FACE_UP}));
    EXPECT_FALSE(anyGamepadButtonDown({}));
    EXPECT_TRUE(gamepadButtonDown(GAMEPAD_BUTTON_RIGHT_FACE_DOWN));
    newFrame();
    EXPECT_FALSE(gamepadButtonPressed(GAMEPAD_BUTTON_RIGHT_FACE_DOWN));
}

// Lanes 0 to 3 are left, down, up and right; other numbers give left. Lane 4 would also be left if
// lanes wrapped round, but -1 would then be right, so -1 shows that it is a fallback.
TEST_F(InputActions, DanceActionOfEachLane) {
    EXPECT_EQ(danceAction(0), A::P1DanceLeft);
    EXPECT_EQ(danceAction(1), A::P1DanceDown);
    EXPECT_EQ(danceAction(2), A::P1DanceUp);
    EXPECT_EQ(danceAction(3), A::P1DanceRight);
    EXPECT_EQ(danceAction(4), A::P1DanceLeft);
    EXPECT_EQ(danceAction(-1), A::P1DanceLeft);
}

}  // namespace
}  // namespace kestrove

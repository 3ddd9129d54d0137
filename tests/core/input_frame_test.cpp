/*
 * Feeds timed key, mouse and gamepad changes into an input frame and checks the ordered change
 * list, the held and pressed flags, and which actions a change answers to. startInputFrame sets
 * the collection time that later stamps are held to, so it comes before the changes are applied.
 * The last test hands ready-made events to Settings and needs the frame just for its gamepad flag.
 */
#include "core/input_frame.h"

#include <gtest/gtest.h>

#include "core/input_codes.h"
#include "core/settings.h"

namespace kestrove {
namespace {

TEST(InputFrame, ChangesAreKeptInTimeOrderAndNeverAfterTheCollection) {
    InputFrame frame;
    startInputFrame(frame, 10.0);
    applyKeyChange(frame, KEY_A, true, 9.990);
    applyKeyChange(frame, KEY_B, true, 9.980);   // stamped before the one it followed
    applyKeyChange(frame, KEY_A, true, 9.995);   // already down: no change
    applyKeyChange(frame, KEY_A, false, 10.5);   // after the collection
    applyMouseButtonChange(frame, MOUSE_BUTTON_LEFT, true, 9.999);
    applyGamepadButtonChange(frame, GAMEPAD_BUTTON_LEFT_FACE_UP, true, 9.999);
    applyKeyChange(frame, 600, true, 9.999);     // no such key
    // Seven calls before the count and one key out of range leave five changes, since the repeated
    // press and key 600 add none. A time is raised to the one before it and cut to the collection:
    // B's 9.980 becomes 9.990, the release's 10.5 becomes 10.0, and both buttons at 9.999 then
    // follow at 10.0.
    ASSERT_EQ(frame.eventCount, 5);
    const InputEvent expected[] = {
        {InputDevice::Key, KEY_A, true, 9.990},
        {InputDevice::Key, KEY_B, true, 9.990},
        {InputDevice::Key, KEY_A, false, 10.0},
        {InputDevice::MouseButton, MOUSE_BUTTON_LEFT, true, 10.0},
        {InputDevice::GamepadButton, GAMEPAD_BUTTON_LEFT_FACE_UP, true, 10.0},
    };
    for (int i = 0; i < frame.eventCount; ++i) {
        const InputEvent& e = frame.events[static_cast<size_t>(i)];
        EXPECT_EQ(e.device, expected[i].device) << i;
        EXPECT_EQ(e.code, expected[i].code) << i;
        EXPECT_EQ(e.down, expected[i].down) << i;
        EXPECT_DOUBLE_EQ(e.time, expected[i].time) << i;
    }
    // A tap within the frame is still a press; the next frame starts with no changes.
    EXPECT_TRUE(keyPressed(frame, KEY_A));
    EXPECT_FALSE(keyDown(frame, KEY_A));
    // Starting again clears the changes and the pressed flags but keeps held keys, so B is still
    // down without being pressed.
    startInputFrame(frame, 10.016);
    EXPECT_EQ(frame.eventCount, 0);
    EXPECT_FALSE(keyPressed(frame, KEY_B));
    EXPECT_TRUE(keyDown(frame, KEY_B));
}

TEST(InputFrame, PastItsCapAFrameKeepsTheFlagsButNoMoreChanges) {
    InputFrame frame;
    startInputFrame(frame, 1.0);
    // The list stops at kInputEventCount, and the last key's flags must be set even when its
    // change finds no room.
    for (int key = 1; key < kInputKeyCount; ++key) applyKeyChange(frame, key, true, 0.5);
    EXPECT_EQ(frame.eventCount, kInputEventCount);
    EXPECT_TRUE(keyPressed(frame, kInputKeyCount - 1));
    EXPECT_TRUE(keyDown(frame, kInputKeyCount - 1));
}

TEST(InputFrame, AnActionAnswersToItsKeyAndToItsButtonsWhileAGamepadIsThere) {
    Settings settings;
    InputFrame frame;
    const InputEvent left{InputDevice::Key, KEY_LEFT, true, 0};
    EXPECT_TRUE(settings.actionAnswersTo(InputAction::P1DanceLeft, left, frame));
    EXPECT_TRUE(settings.actionAnswersTo(InputAction::P1DefenseLeft, left, frame));
    EXPECT_FALSE(settings.actionAnswersTo(InputAction::P1AttackLeft, left, frame));
    const InputEvent face{InputDevice::GamepadButton, GAMEPAD_BUTTON_RIGHT_FACE_LEFT, true, 0};
    EXPECT_FALSE(settings.actionAnswersTo(InputAction::P1AttackLeft, face, frame)) << "no gamepad";
    frame.gamepadAvailable = true;
    EXPECT_TRUE(settings.actionAnswersTo(InputAction::P1AttackLeft, face, frame));  // Split layout
    // The same button moves from attack to defense when the layout changes from Split to Inverted.
    settings.controllerLayout = static_cast<int32_t>(ControllerLayout::Inverted);
    EXPECT_TRUE(settings.actionAnswersTo(InputAction::P1DefenseLeft, face, frame));
    EXPECT_FALSE(settings.actionAnswersTo(InputAction::P1AttackLeft, face, frame));
    const InputEvent click{InputDevice::MouseButton, MOUSE_BUTTON_LEFT, true, 0};
    for (const InputActionInfo& info : inputActionTable()) {
        EXPECT_FALSE(settings.actionAnswersTo(info.action, click, frame)) << info.id;
    }
    // A plain comparison of code 0 with a binding of 0 would match, so unbound has to be told
    // apart first.
    settings.setKey(InputAction::P1DanceLeft, 0);  // unbound: no key answers
    EXPECT_FALSE(settings.actionAnswersTo(InputAction::P1DanceLeft, InputEvent{InputDevice::Key, 0, true, 0}, frame));
}

}  // namespace
}  // namespace kestrove

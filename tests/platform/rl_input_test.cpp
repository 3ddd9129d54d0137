/*
 * Feeds made-up key, character, mouse and gamepad events through the rl:: input functions, then
 * checks what the raylib query calls report. Both sides work on one shared state, so the fixture
 * resets it before and after each test. Within a test, rlInputNewFrame starts the next frame:
 * presses, wheel movement and queued characters lapse, while held keys stay down.
 */
#include <gtest/gtest.h>

#include "platform/rl/raylib.h"
#include "platform/rl/rl_input_state.h"

namespace {

struct RlInput : ::testing::Test {
    void SetUp() override { rl::rlInputReset(); }
    void TearDown() override { rl::rlInputReset(); }
};

TEST_F(RlInput, PressIsSeenForExactlyOneFrame) {
    rl::rlInputNewFrame();
    rl::rlInputKey(KEY_A, true);
    EXPECT_TRUE(IsKeyPressed(KEY_A));
    EXPECT_TRUE(IsKeyDown(KEY_A));
    rl::rlInputNewFrame();
    EXPECT_FALSE(IsKeyPressed(KEY_A));
    EXPECT_TRUE(IsKeyDown(KEY_A));
    rl::rlInputKey(KEY_A, false);
    EXPECT_TRUE(IsKeyReleased(KEY_A));
}

TEST_F(RlInput, TapWithinOneFrameStillCountsAsPressed) {
    rl::rlInputNewFrame();
    // The release must not cancel the press, or a tap shorter than a frame would be lost to code
    // that polls once per frame.
    rl::rlInputKey(KEY_SPACE, true);
    rl::rlInputKey(KEY_SPACE, false);
    EXPECT_TRUE(IsKeyPressed(KEY_SPACE));
    EXPECT_FALSE(IsKeyDown(KEY_SPACE));
}

TEST_F(RlInput, RepeatIsNotAPress) {
    // Sent before the new frame, so this first press has lapsed and cannot be mistaken for an
    // effect of the repeat.
    rl::rlInputKey(KEY_B, true);
    rl::rlInputNewFrame();
    rl::rlInputKey(KEY_B, true, true);
    EXPECT_FALSE(IsKeyPressed(KEY_B));
    EXPECT_TRUE(IsKeyPressedRepeat(KEY_B));
    EXPECT_EQ(GetKeyPressed(), 0);
}

TEST_F(RlInput, CodesOutsideRangeAreNeverActive) {
    for (int code : {0, -1, 512, 600}) {
        rl::rlInputKey(code, true);
        EXPECT_FALSE(IsKeyDown(code)) << code;
        EXPECT_FALSE(IsKeyPressed(code)) << code;
    }
}

TEST_F(RlInput, QueuesDrainInOrderAndClearEachFrame) {
    rl::rlInputKey(KEY_A, true);
    rl::rlInputKey(KEY_B, true);
    rl::rlInputChar('x');
    rl::rlInputChar(0x00E9);
    EXPECT_EQ(GetKeyPressed(), KEY_A);
    EXPECT_EQ(GetKeyPressed(), KEY_B);
    EXPECT_EQ(GetKeyPressed(), 0);
    EXPECT_EQ(GetCharPressed(), 'x');
    // 0x00E9 is still unread here, so the 0 below shows that a new frame drops leftover
    // characters.
    rl::rlInputNewFrame();
    EXPECT_EQ(GetCharPressed(), 0);
}

TEST_F(RlInput, GamepadNeedsConnectionAndOnlyPadZero) {
    // Sent before the pad is connected, so it must have no effect.
    rl::rlInputGamepadButton(GAMEPAD_BUTTON_RIGHT_FACE_DOWN, true);
    EXPECT_FALSE(IsGamepadButtonDown(0, GAMEPAD_BUTTON_RIGHT_FACE_DOWN));
    rl::rlInputGamepadConnected(true);
    rl::rlInputGamepadButton(GAMEPAD_BUTTON_RIGHT_FACE_DOWN, true);
    EXPECT_TRUE(IsGamepadAvailable(0));
    EXPECT_FALSE(IsGamepadAvailable(1));
    EXPECT_TRUE(IsGamepadButtonPressed(0, GAMEPAD_BUTTON_RIGHT_FACE_DOWN));
    EXPECT_FALSE(IsGamepadButtonDown(1, GAMEPAD_BUTTON_RIGHT_FACE_DOWN));
    // The same 0.05 reads as 0 on the stick but passes unchanged on the trigger.
    rl::rlInputGamepadAxis(GAMEPAD_AXIS_LEFT_X, 0.05f);
    rl::rlInputGamepadAxis(GAMEPAD_AXIS_RIGHT_TRIGGER, 0.05f);
    EXPECT_EQ(GetGamepadAxisMovement(0, GAMEPAD_AXIS_LEFT_X), 0.0f);
    EXPECT_EQ(GetGamepadAxisMovement(0, GAMEPAD_AXIS_RIGHT_TRIGGER), 0.05f);
}

TEST_F(RlInput, MouseButtonsAndWheel) {
    rl::rlInputMouseMove(10, 20);
    rl::rlInputMouseButton(MOUSE_BUTTON_LEFT, true);
    rl::rlInputMouseWheel(-1);
    EXPECT_TRUE(IsMouseButtonPressed(MOUSE_BUTTON_LEFT));
    EXPECT_EQ(GetMouseWheelMove(), -1);
    EXPECT_EQ(GetMousePosition().y, 20);
    rl::rlInputNewFrame();
    rl::rlInputMouseButton(MOUSE_BUTTON_LEFT, false);
    EXPECT_TRUE(IsMouseButtonReleased(MOUSE_BUTTON_LEFT));
    EXPECT_EQ(GetMouseWheelMove(), 0);
}

}  // namespace

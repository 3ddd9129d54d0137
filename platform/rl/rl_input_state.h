// The input state behind the raylib-shaped input functions. The window layer
// feeds it from system events; tests set it directly, so every input rule is
// checked without a window. Like raylib, input is polled once per frame: the
// frame's events are applied between two calls of rlInputNewFrame.
#pragma once

#include <array>
#include <cstdint>

namespace rl {

inline constexpr int kMaxKeys = 512;
inline constexpr int kMaxQueue = 16;
inline constexpr int kMaxGamepadButtons = 32;
inline constexpr int kMaxGamepadAxes = 8;
inline constexpr int kMaxMouseButtons = 7;

struct InputState {
    std::array<bool, kMaxKeys> keyDown{};
    std::array<bool, kMaxKeys> keyDownBefore{};
    // Set by a press event, so a key pressed and released within one frame is
    // still reported as pressed for that frame.
    std::array<bool, kMaxKeys> keyPressedInFrame{};
    std::array<bool, kMaxKeys> keyRepeatInFrame{};
    std::array<int, kMaxQueue> keyQueue{};
    int keyQueueCount = 0;
    std::array<int, kMaxQueue> charQueue{};
    int charQueueCount = 0;

    bool gamepadAvailable = false;
    std::array<bool, kMaxGamepadButtons> buttonDown{};
    std::array<bool, kMaxGamepadButtons> buttonDownBefore{};
    std::array<bool, kMaxGamepadButtons> buttonPressedInFrame{};
    std::array<float, kMaxGamepadAxes> axis{};

    float mouseX = 0;
    float mouseY = 0;
    std::array<bool, kMaxMouseButtons> mouseDown{};
    std::array<bool, kMaxMouseButtons> mouseDownBefore{};
    std::array<bool, kMaxMouseButtons> mousePressedInFrame{};
    float wheelMove = 0;
};

// The one input state of the process (raylib's input is global too).
InputState& inputState();

// Starts a new input frame: what was down becomes "before", edges and queues clear.
void rlInputNewFrame();
// Forgets everything (tests call it between cases).
void rlInputReset();

void rlInputKey(int key, bool down, bool repeat = false);
void rlInputChar(int codepoint);
void rlInputGamepadConnected(bool connected);
void rlInputGamepadButton(int button, bool down);
void rlInputGamepadAxis(int axis, float value);
void rlInputMouseMove(float x, float y);
void rlInputMouseButton(int button, bool down);
void rlInputMouseWheel(float move);

}  // namespace rl

#include <cmath>

#include "platform/rl/raylib.h"
#include "platform/rl/rl_input_state.h"

namespace rl {

InputState& inputState() {
    static InputState state;
    return state;
}

void rlInputNewFrame() {
    InputState& s = inputState();
    s.keyDownBefore = s.keyDown;
    s.keyPressedInFrame.fill(false);
    s.keyRepeatInFrame.fill(false);
    s.keyQueueCount = 0;
    s.charQueueCount = 0;
    s.buttonDownBefore = s.buttonDown;
    s.buttonPressedInFrame.fill(false);
    s.mouseDownBefore = s.mouseDown;
    s.mousePressedInFrame.fill(false);
    s.wheelMove = 0;
}

void rlInputReset() { inputState() = InputState{}; }

void rlInputKey(int key, bool down, bool repeat) {
    if (key <= 0 || key >= kMaxKeys) return;
    InputState& s = inputState();
    if (repeat) {
        if (down) s.keyRepeatInFrame[key] = true;
        return;
    }
    if (down && !s.keyDown[key]) {
        s.keyPressedInFrame[key] = true;
        if (s.keyQueueCount < kMaxQueue) s.keyQueue[s.keyQueueCount++] = key;
    }
    s.keyDown[key] = down;
}

void rlInputChar(int codepoint) {
    InputState& s = inputState();
    if (s.charQueueCount < kMaxQueue) s.charQueue[s.charQueueCount++] = codepoint;
}

void rlInputGamepadConnected(bool connected) {
    InputState& s = inputState();
    s.gamepadAvailable = connected;
    if (!connected) {
        s.buttonDown.fill(false);
        s.axis.fill(0);
    }
}

void rlInputGamepadButton(int button, bool down) {
    if (button <= 0 || button >= kMaxGamepadButtons) return;
    InputState& s = inputState();
    if (down && !s.buttonDown[button]) s.buttonPressedInFrame[button] = true;
    s.buttonDown[button] = down;
}

void rlInputGamepadAxis(int axis, float value) {
    if (axis < 0 || axis >= kMaxGamepadAxes) return;
    inputState().axis[axis] = value;
}

void rlInputMouseMove(float x, float y) {
    inputState().mouseX = x;
    inputState().mouseY = y;
}

void rlInputMouseButton(int button, bool down) {
    if (button < 0 || button >= kMaxMouseButtons) return;
    InputState& s = inputState();
    if (down && !s.mouseDown[button]) s.mousePressedInFrame[button] = true;
    s.mouseDown[button] = down;
}

void rlInputMouseWheel(float move) { inputState().wheelMove += move; }

}  // namespace rl

namespace {

// raylib knows key codes 1..511 only; anything else is never down or pressed.
bool validKey(int key) { return key > 0 && key < rl::kMaxKeys; }
bool validButton(int gamepad, int button) {
    return gamepad == 0 && button > 0 && button < rl::kMaxGamepadButtons && rl::inputState().gamepadAvailable;
}
bool validMouse(int button) { return button >= 0 && button < rl::kMaxMouseButtons; }

// Queues are read front to back, one entry per call, as raylib does.
int popFront(int* queue, int& count) {
    if (count <= 0) return 0;
    const int value = queue[0];
    for (int i = 1; i < count; ++i) queue[i - 1] = queue[i];
    --count;
    return value;
}

}  // namespace

bool IsKeyPressed(int key) {
    if (!validKey(key)) return false;
    const rl::InputState& s = rl::inputState();
    return s.keyPressedInFrame[key] || (s.keyDown[key] && !s.keyDownBefore[key]);
}

bool IsKeyPressedRepeat(int key) { return validKey(key) && rl::inputState().keyRepeatInFrame[key]; }

bool IsKeyDown(int key) { return validKey(key) && rl::inputState().keyDown[key]; }

bool IsKeyReleased(int key) {
    if (!validKey(key)) return false;
    const rl::InputState& s = rl::inputState();
    return !s.keyDown[key] && s.keyDownBefore[key];
}

bool IsKeyUp(int key) { return !IsKeyDown(key); }

int GetKeyPressed(void) {
    rl::InputState& s = rl::inputState();
    return popFront(s.keyQueue.data(), s.keyQueueCount);
}

int GetCharPressed(void) {
    rl::InputState& s = rl::inputState();
    return popFront(s.charQueue.data(), s.charQueueCount);
}

bool IsGamepadAvailable(int gamepad) { return gamepad == 0 && rl::inputState().gamepadAvailable; }

bool IsGamepadButtonPressed(int gamepad, int button) {
    if (!validButton(gamepad, button)) return false;
    const rl::InputState& s = rl::inputState();
    return s.buttonPressedInFrame[button] || (s.buttonDown[button] && !s.buttonDownBefore[button]);
}

bool IsGamepadButtonDown(int gamepad, int button) {
    return validButton(gamepad, button) && rl::inputState().buttonDown[button];
}

bool IsGamepadButtonReleased(int gamepad, int button) {
    if (!validButton(gamepad, button)) return false;
    const rl::InputState& s = rl::inputState();
    return !s.buttonDown[button] && s.buttonDownBefore[button];
}

float GetGamepadAxisMovement(int gamepad, int axis) {
    if (gamepad != 0 || axis < 0 || axis >= rl::kMaxGamepadAxes || !rl::inputState().gamepadAvailable) return 0.0f;
    float value = rl::inputState().axis[axis];
    // Sticks get raylib's small dead zone; triggers report their full range.
    if (axis != GAMEPAD_AXIS_LEFT_TRIGGER && axis != GAMEPAD_AXIS_RIGHT_TRIGGER && std::fabs(value) < 0.1f) value = 0.0f;
    return value;
}

bool IsMouseButtonPressed(int button) {
    if (!validMouse(button)) return false;
    const rl::InputState& s = rl::inputState();
    return s.mousePressedInFrame[button] || (s.mouseDown[button] && !s.mouseDownBefore[button]);
}

bool IsMouseButtonDown(int button) { return validMouse(button) && rl::inputState().mouseDown[button]; }

bool IsMouseButtonReleased(int button) {
    if (!validMouse(button)) return false;
    const rl::InputState& s = rl::inputState();
    return !s.mouseDown[button] && s.mouseDownBefore[button];
}

bool IsMouseButtonUp(int button) { return !IsMouseButtonDown(button); }

int GetMouseX(void) { return static_cast<int>(rl::inputState().mouseX); }
int GetMouseY(void) { return static_cast<int>(rl::inputState().mouseY); }
Vector2 GetMousePosition(void) { return Vector2{rl::inputState().mouseX, rl::inputState().mouseY}; }
float GetMouseWheelMove(void) { return rl::inputState().wheelMove; }

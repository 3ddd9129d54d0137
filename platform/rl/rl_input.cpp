/*
 * Holds the program's input state and serves both of its sides: the rlInput functions write device
 * changes into it, and the raylib functions below answer queries from it. A frame opens with
 * rlInputNewFrame; writers that take no time stamp their change with the state's collectedAt.
 * Press, down and release logic for keys and buttons lives in the kestrove functions, which take
 * the state as an argument, while text, axes, pointer and wheel are handled here directly.
 */
#include <cmath>

#include "platform/rl/raylib.h"
#include "platform/rl/rl_input_state.h"

namespace rl {

InputState& inputState() {
    // Declared before lent, which passes its address on; static initialisation makes the lend
    // happen once, on the first call.
    static InputState state;
    // Core's action queries read the frame through this lend, as core includes nothing of the platform.
    static const bool lent = (kestrove::lendInputFrame(&state), true);
    (void)lent;
    return state;
}

void rlInputNewFrame(double collectedAt) { kestrove::startInputFrame(inputState(), collectedAt); }

// Assigns in place, so the address lent to core stays valid.
void rlInputReset() { inputState() = InputState{}; }

void rlInputKey(int key, bool down, bool repeat) {
    // A repeat only raises its flag for this frame. Key 0 is left out since it means no key.
    if (repeat) {
        if (down && key > 0 && key < kMaxKeys) inputState().keyRepeatInFrame[key] = true;
        return;
    }
    rlInputKeyAt(key, down, inputState().collectedAt);
}

void rlInputKeyAt(int key, bool down, double time) { kestrove::applyKeyChange(inputState(), key, down, time); }

void rlInputChar(int codepoint) {
    InputState& s = inputState();
    // When the queue is full, further characters are lost and those already waiting are kept.
    if (s.charQueueCount < kMaxQueue) s.charQueue[s.charQueueCount++] = codepoint;
}

void rlInputGamepadConnected(bool connected) {
    InputState& s = inputState();
    s.gamepadAvailable = connected;
    // No more events come from a removed pad, so held buttons and deflected axes would otherwise
    // stay as they were.
    if (!connected) {
        s.buttonDown.fill(false);
        s.axis.fill(0);
    }
}

void rlInputGamepadButton(int button, bool down) { rlInputGamepadButtonAt(button, down, inputState().collectedAt); }

void rlInputGamepadButtonAt(int button, bool down, double time) {
    kestrove::applyGamepadButtonChange(inputState(), button, down, time);
}

void rlInputGamepadAxis(int axis, float value) {
    if (axis < 0 || axis >= kMaxGamepadAxes) return;
    inputState().axis[axis] = value;
}

void rlInputMouseMove(float x, float y) {
    inputState().mouseX = x;
    inputState().mouseY = y;
}

void rlInputMouseButton(int button, bool down) { rlInputMouseButtonAt(button, down, inputState().collectedAt); }

void rlInputMouseButtonAt(int button, bool down, double time) {
    kestrove::applyMouseButtonChange(inputState(), button, down, time);
}

// Adds up, so moves of 1 and 0.5 collected together read as 1.5.
void rlInputMouseWheel(float move) { inputState().wheelMove += move; }

}  // namespace rl

namespace {

// Queues are read front to back, one entry per call, as raylib does.
int popFront(int* queue, int& count) {
    // An empty queue gives 0. Otherwise 65, 66, 67 with count 3 returns 65 and leaves 66, 67 with
    // count 2.
    if (count <= 0) return 0;
    const int value = queue[0];
    for (int i = 1; i < count; ++i) queue[i - 1] = queue[i];
    --count;
    return value;
}

}  // namespace

bool IsKeyPressed(int key) { return kestrove::keyPressed(rl::inputState(), key); }

bool IsKeyPressedRepeat(int key) { return key > 0 && key < rl::kMaxKeys && rl::inputState().keyRepeatInFrame[key]; }

bool IsKeyDown(int key) { return kestrove::keyDown(rl::inputState(), key); }

bool IsKeyReleased(int key) { return kestrove::keyReleased(rl::inputState(), key); }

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
    return gamepad == 0 && kestrove::gamepadButtonPressed(rl::inputState(), button);
}

bool IsGamepadButtonDown(int gamepad, int button) {
    return gamepad == 0 && kestrove::gamepadButtonDown(rl::inputState(), button);
}

bool IsGamepadButtonReleased(int gamepad, int button) {
    return gamepad == 0 && kestrove::gamepadButtonReleased(rl::inputState(), button);
}

float GetGamepadAxisMovement(int gamepad, int axis) {
    if (gamepad != 0 || axis < 0 || axis >= rl::kMaxGamepadAxes || !rl::inputState().gamepadAvailable) return 0.0f;
    // A stick at 0.05 reads 0, while 0.12 passes unchanged, with no rescaling past the dead zone.
    float value = rl::inputState().axis[axis];
    // Sticks get raylib's small dead zone; triggers report their full range.
    if (axis != GAMEPAD_AXIS_LEFT_TRIGGER && axis != GAMEPAD_AXIS_RIGHT_TRIGGER && std::fabs(value) < 0.1f) value = 0.0f;
    return value;
}

bool IsMouseButtonPressed(int button) { return kestrove::mouseButtonPressed(rl::inputState(), button); }

bool IsMouseButtonDown(int button) { return kestrove::mouseButtonDown(rl::inputState(), button); }

bool IsMouseButtonReleased(int button) { return kestrove::mouseButtonReleased(rl::inputState(), button); }

bool IsMouseButtonUp(int button) { return !IsMouseButtonDown(button); }

// The cast drops the fraction, so 10.9 reads as 10; GetMousePosition keeps it.
int GetMouseX(void) { return static_cast<int>(rl::inputState().mouseX); }
int GetMouseY(void) { return static_cast<int>(rl::inputState().mouseY); }
Vector2 GetMousePosition(void) { return Vector2{rl::inputState().mouseX, rl::inputState().mouseY}; }
float GetMouseWheelMove(void) { return rl::inputState().wheelMove; }

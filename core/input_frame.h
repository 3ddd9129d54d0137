// The input of one frame as the platform layer collected it: what is down and
// what went down, the typed text, and every key and button change with the
// moment it happened. The layer fills the record; the action queries read it,
// so the bindings never reach into the platform.
#pragma once

#include <array>
#include <cstdint>

namespace kestrove {

inline constexpr int kInputKeyCount = 512;       // raylib key codes 1..511
inline constexpr int kInputQueueLength = 16;     // keys and characters queued per frame
inline constexpr int kGamepadButtonCount = 32;
inline constexpr int kGamepadAxisCount = 8;
inline constexpr int kMouseButtonCount = 7;
// Changes kept per frame with their time; the down and pressed flags still
// follow the ones beyond.
inline constexpr int kInputEventCount = 128;

enum class InputDevice : int32_t {
    Key = 0,
    GamepadButton = 1,
    MouseButton = 2,
};

// One key or button going down or up.
struct InputEvent {
    InputDevice device = InputDevice::Key;
    int32_t code = 0;   // key code, gamepad button or mouse button
    bool down = false;
    double time = 0;    // seconds on the input clock
};

struct InputFrame {
    std::array<bool, kInputKeyCount> keyDown{};
    std::array<bool, kInputKeyCount> keyDownBefore{};
    // Set by a press, so a key pressed and released within one frame is
    // still reported as pressed for that frame.
    std::array<bool, kInputKeyCount> keyPressedInFrame{};
    std::array<bool, kInputKeyCount> keyRepeatInFrame{};
    std::array<int, kInputQueueLength> keyQueue{};
    int keyQueueCount = 0;
    std::array<int, kInputQueueLength> charQueue{};
    int charQueueCount = 0;

    bool gamepadAvailable = false;
    std::array<bool, kGamepadButtonCount> buttonDown{};
    std::array<bool, kGamepadButtonCount> buttonDownBefore{};
    std::array<bool, kGamepadButtonCount> buttonPressedInFrame{};
    std::array<float, kGamepadAxisCount> axis{};

    float mouseX = 0;
    float mouseY = 0;
    std::array<bool, kMouseButtonCount> mouseDown{};
    std::array<bool, kMouseButtonCount> mouseDownBefore{};
    std::array<bool, kMouseButtonCount> mousePressedInFrame{};
    float wheelMove = 0;

    // The frame's changes in the order they happened, times never decreasing.
    std::array<InputEvent, kInputEventCount> events{};
    int eventCount = 0;
    // The instant the frame's events were collected, on the input clock; no
    // event of the frame lies after it.
    double collectedAt = 0;
};

// Key down / went down this frame / went up this frame; false for codes
// outside 1..511.
bool keyDown(const InputFrame& frame, int key);
bool keyPressed(const InputFrame& frame, int key);
bool keyReleased(const InputFrame& frame, int key);
// The same for gamepad 0's buttons; false while no gamepad is connected.
bool gamepadButtonDown(const InputFrame& frame, int button);
bool gamepadButtonPressed(const InputFrame& frame, int button);
bool gamepadButtonReleased(const InputFrame& frame, int button);
// The same for mouse buttons 0..6.
bool mouseButtonDown(const InputFrame& frame, int button);
bool mouseButtonPressed(const InputFrame& frame, int button);
bool mouseButtonReleased(const InputFrame& frame, int button);

// Starts the next frame, collected at `collectedAt`: what was down becomes
// "before"; edges, queues, the wheel and the changes clear.
void startInputFrame(InputFrame& frame, double collectedAt);
// A key, gamepad button or mouse button going down or up at `time` on the
// input clock: the down and pressed flags follow, and a real change is kept
// as an event (its time raised to the previous event's, lowered to the
// collection, so the list is in time order). Codes outside the ranges do
// nothing.
void applyKeyChange(InputFrame& frame, int key, bool down, double time);
void applyGamepadButtonChange(InputFrame& frame, int button, bool down, double time);
void applyMouseButtonChange(InputFrame& frame, int button, bool down, double time);

// The frame the action queries without a frame argument read. The platform
// layer lends its record once; until then it is an empty frame, where nothing
// is down.
void lendInputFrame(const InputFrame* frame);
const InputFrame& lentInputFrame();

}  // namespace kestrove

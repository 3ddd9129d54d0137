#include "core/input_frame.h"

#include <algorithm>

namespace kestrove {

namespace {

bool validKey(int key) { return key > 0 && key < kInputKeyCount; }
bool validButton(const InputFrame& frame, int button) {
    return frame.gamepadAvailable && button > 0 && button < kGamepadButtonCount;
}
bool validMouse(int button) { return button >= 0 && button < kMouseButtonCount; }

// Beyond kInputEventCount changes a frame keeps only the flags.
void addEvent(InputFrame& frame, InputDevice device, int32_t code, bool down, double time) {
    if (frame.eventCount >= kInputEventCount) return;
    if (!(time < frame.collectedAt)) time = frame.collectedAt;
    if (frame.eventCount > 0) time = std::max(time, frame.events[static_cast<size_t>(frame.eventCount - 1)].time);
    frame.events[static_cast<size_t>(frame.eventCount++)] = InputEvent{device, code, down, time};
}

const InputFrame*& lentFrame() {
    static const InputFrame* frame = nullptr;
    return frame;
}

}  // namespace

bool keyDown(const InputFrame& frame, int key) { return validKey(key) && frame.keyDown[key]; }

bool keyPressed(const InputFrame& frame, int key) {
    if (!validKey(key)) return false;
    return frame.keyPressedInFrame[key] || (frame.keyDown[key] && !frame.keyDownBefore[key]);
}

bool keyReleased(const InputFrame& frame, int key) {
    return validKey(key) && !frame.keyDown[key] && frame.keyDownBefore[key];
}

bool gamepadButtonDown(const InputFrame& frame, int button) {
    return validButton(frame, button) && frame.buttonDown[button];
}

bool gamepadButtonPressed(const InputFrame& frame, int button) {
    if (!validButton(frame, button)) return false;
    return frame.buttonPressedInFrame[button] || (frame.buttonDown[button] && !frame.buttonDownBefore[button]);
}

bool gamepadButtonReleased(const InputFrame& frame, int button) {
    return validButton(frame, button) && !frame.buttonDown[button] && frame.buttonDownBefore[button];
}

bool mouseButtonDown(const InputFrame& frame, int button) { return validMouse(button) && frame.mouseDown[button]; }

bool mouseButtonPressed(const InputFrame& frame, int button) {
    if (!validMouse(button)) return false;
    return frame.mousePressedInFrame[button] || (frame.mouseDown[button] && !frame.mouseDownBefore[button]);
}

bool mouseButtonReleased(const InputFrame& frame, int button) {
    return validMouse(button) && !frame.mouseDown[button] && frame.mouseDownBefore[button];
}

void startInputFrame(InputFrame& frame, double collectedAt) {
    frame.keyDownBefore = frame.keyDown;
    frame.keyPressedInFrame.fill(false);
    frame.keyRepeatInFrame.fill(false);
    frame.keyQueueCount = 0;
    frame.charQueueCount = 0;
    frame.buttonDownBefore = frame.buttonDown;
    frame.buttonPressedInFrame.fill(false);
    frame.mouseDownBefore = frame.mouseDown;
    frame.mousePressedInFrame.fill(false);
    frame.wheelMove = 0;
    frame.eventCount = 0;
    frame.collectedAt = collectedAt;
}

void applyKeyChange(InputFrame& frame, int key, bool down, double time) {
    if (!validKey(key)) return;
    if (down && !frame.keyDown[key]) {
        frame.keyPressedInFrame[key] = true;
        if (frame.keyQueueCount < kInputQueueLength) frame.keyQueue[frame.keyQueueCount++] = key;
    }
    if (down != frame.keyDown[key]) addEvent(frame, InputDevice::Key, key, down, time);
    frame.keyDown[key] = down;
}

void applyGamepadButtonChange(InputFrame& frame, int button, bool down, double time) {
    if (button <= 0 || button >= kGamepadButtonCount) return;
    if (down && !frame.buttonDown[button]) frame.buttonPressedInFrame[button] = true;
    if (down != frame.buttonDown[button]) addEvent(frame, InputDevice::GamepadButton, button, down, time);
    frame.buttonDown[button] = down;
}

void applyMouseButtonChange(InputFrame& frame, int button, bool down, double time) {
    if (!validMouse(button)) return;
    if (down && !frame.mouseDown[button]) frame.mousePressedInFrame[button] = true;
    if (down != frame.mouseDown[button]) addEvent(frame, InputDevice::MouseButton, button, down, time);
    frame.mouseDown[button] = down;
}

void lendInputFrame(const InputFrame* frame) { lentFrame() = frame; }

const InputFrame& lentInputFrame() {
    static const InputFrame empty;
    const InputFrame* frame = lentFrame();
    return frame ? *frame : empty;
}

}  // namespace kestrove

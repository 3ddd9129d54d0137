/*
 * Records input changes into a frame and answers down, pressed and released queries from it. The
 * writer first calls startInputFrame(), which saves the held state as "before", and then applies
 * each change; queries compare the two states and the in-frame press flags. Keys, gamepad buttons
 * and mouse buttons share the same templates and the same event list. A separate pointer holds the
 * frame lent to callers that pass none.
 */
#include "core/input_frame.h"

#include <algorithm>

namespace kestrove {

namespace {

// Doubles as the bounds check for the flag arrays; code 0 is refused although the arrays have a
// slot for it.
bool validKey(int key) { return key > 0 && key < kInputKeyCount; }
bool validButton(const InputFrame& frame, int button) {
    return frame.gamepadAvailable && button > 0 && button < kGamepadButtonCount;
}
bool validMouse(int button) { return button >= 0 && button < kMouseButtonCount; }

// Beyond kInputEventCount changes a frame keeps only the flags.
void addEvent(InputFrame& frame, InputDevice device, int32_t code, bool down, double time) {
    if (frame.eventCount >= kInputEventCount) return;
    // Written as a negated comparison so that a NaN time also becomes the collection time. With
    // collection at 10.0 and the previous event at 9.98, a change stamped 9.95 is kept as 9.98 and
    // one stamped 10.2 as 10.0.
    if (!(time < frame.collectedAt)) time = frame.collectedAt;
    if (frame.eventCount > 0) time = std::max(time, frame.events[static_cast<size_t>(frame.eventCount - 1)].time);
    frame.events[static_cast<size_t>(frame.eventCount++)] = InputEvent{device, code, down, time};
}

// A press seen since the frame began: by its event, or by the flags alone.
template <typename Flags>
bool wentDown(const Flags& pressedInFrame, const Flags& down, const Flags& before, int i) {
    // The second half covers a frame whose down flags were set without an event.
    return pressedInFrame[i] || (down[i] && !before[i]);
}

template <typename Flags>
bool wentUp(const Flags& down, const Flags& before, int i) {
    return !down[i] && before[i];
}

template <typename Flags>
void applyChange(InputFrame& frame, Flags& down, Flags& pressedInFrame, InputDevice device, int code, bool isDown,
                 double time) {
    // Both tests need the old state, so the flag is overwritten last. A repeated "down" for a held
    // key adds neither a press nor an event.
    if (isDown && !down[code]) pressedInFrame[code] = true;
    if (isDown != down[code]) addEvent(frame, device, code, isDown, time);
    down[code] = isDown;
}

// Returns a reference to the pointer, so lendInputFrame() can assign through it.
const InputFrame*& lentFrame() {
    static const InputFrame* frame = nullptr;
    return frame;
}

}  // namespace

bool keyDown(const InputFrame& frame, int key) { return validKey(key) && frame.keyDown[key]; }

bool keyPressed(const InputFrame& frame, int key) {
    return validKey(key) && wentDown(frame.keyPressedInFrame, frame.keyDown, frame.keyDownBefore, key);
}

bool keyReleased(const InputFrame& frame, int key) {
    return validKey(key) && wentUp(frame.keyDown, frame.keyDownBefore, key);
}

bool gamepadButtonDown(const InputFrame& frame, int button) {
    return validButton(frame, button) && frame.buttonDown[button];
}

bool gamepadButtonPressed(const InputFrame& frame, int button) {
    return validButton(frame, button) &&
           wentDown(frame.buttonPressedInFrame, frame.buttonDown, frame.buttonDownBefore, button);
}

bool gamepadButtonReleased(const InputFrame& frame, int button) {
    return validButton(frame, button) && wentUp(frame.buttonDown, frame.buttonDownBefore, button);
}

bool mouseButtonDown(const InputFrame& frame, int button) { return validMouse(button) && frame.mouseDown[button]; }

bool mouseButtonPressed(const InputFrame& frame, int button) {
    return validMouse(button) && wentDown(frame.mousePressedInFrame, frame.mouseDown, frame.mouseDownBefore, button);
}

bool mouseButtonReleased(const InputFrame& frame, int button) {
    return validMouse(button) && wentUp(frame.mouseDown, frame.mouseDownBefore, button);
}

void startInputFrame(InputFrame& frame, double collectedAt) {
    // Must run before the new frame's changes are applied, or their edges would be lost. The down
    // flags are not cleared: a held key stays down until its release arrives.
    frame.keyDownBefore = frame.keyDown;
    frame.keyPressedInFrame.fill(false);
    frame.keyRepeatInFrame.fill(false);
    // Resetting the count is enough; older entries stay in the array, so readers must stop at the
    // count.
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
    // Queues only a fresh press, and must come before applyChange() updates keyDown. A seventeenth
    // press in one frame misses the queue but still sets its flags.
    if (down && !frame.keyDown[key] && frame.keyQueueCount < kInputQueueLength) {
        frame.keyQueue[frame.keyQueueCount++] = key;
    }
    applyChange(frame, frame.keyDown, frame.keyPressedInFrame, InputDevice::Key, key, down, time);
}

void applyGamepadButtonChange(InputFrame& frame, int button, bool down, double time) {
    // Checks the range without validButton(), so changes are recorded even while gamepadAvailable
    // is false.
    if (button <= 0 || button >= kGamepadButtonCount) return;
    applyChange(frame, frame.buttonDown, frame.buttonPressedInFrame, InputDevice::GamepadButton, button, down, time);
}

void applyMouseButtonChange(InputFrame& frame, int button, bool down, double time) {
    if (!validMouse(button)) return;
    applyChange(frame, frame.mouseDown, frame.mousePressedInFrame, InputDevice::MouseButton, button, down, time);
}

// Keeps the pointer, not a copy, so the frame must outlive its use here; a null pointer brings
// back the empty frame.
void lendInputFrame(const InputFrame* frame) { lentFrame() = frame; }

const InputFrame& lentInputFrame() {
    static const InputFrame empty;
    const InputFrame* frame = lentFrame();
    return frame ? *frame : empty;
}

}  // namespace kestrove

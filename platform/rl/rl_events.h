// System events into the raylib-shaped input state: keys, text, mouse, the
// first game controller, dropped files and window events.
//
// Every key, gamepad button and mouse button change keeps the moment it was
// taken from the system's queue, on the performance counter. The window layer
// takes events at several points of a frame (the start of drawing, before the
// present, about every millisecond of the frame-cap wait) and applies them
// all when the frame's input is collected, so a press is placed within a
// pump's interval of when it arrived rather than at the frame's end.
#pragma once

#include <cstdint>

union SDL_Event;

namespace rl {

struct WindowEvents {
    bool closeRequested = false;  // the window's close button, or the exit key
    bool resized = false;
    int width = 0;
    int height = 0;
};

struct CollectedEvents {
    WindowEvents window;
    uint64_t counter = 0;  // performance counter at the collection
};

// Takes what the system has queued, stamped with the current counter.
void pumpSystemEvents();
// The same when the last pump lies at least `seconds` back.
void pumpSystemEventsEvery(double seconds);
// Starts the next input frame and applies every event taken since the last
// collection (and what is still queued), each at its time in seconds since
// `clockOrigin` on the performance counter; the frame's collection instant
// is the final pump.
CollectedEvents collectSystemEvents(int exitKey, uint64_t clockOrigin);
// Tests: an event that reaches the next collection as if taken that many
// seconds before it (0 = at the collection), whatever the wall clock does.
void queueEventForTest(const SDL_Event& event, double secondsBeforeCollection = 0);
// raylib's key code for an SDL scancode, 0 for keys raylib has no code for.
int keyFromScancode(int scancode);
// Closes the open game controller and forgets pending events and dropped files (CloseWindow calls it).
void closeSystemInput();

}  // namespace rl

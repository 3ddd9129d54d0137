// System events into the raylib-shaped input state: keys, text, mouse, the
// first game controller, dropped files and window events.
#pragma once

namespace rl {

struct WindowEvents {
    bool closeRequested = false;  // the window's close button, or the exit key
    bool resized = false;
    int width = 0;
    int height = 0;
};

// Applies every waiting system event to the input state; call after rlInputNewFrame.
WindowEvents pollSystemEvents(int exitKey);
// raylib's key code for an SDL scancode, 0 for keys raylib has no code for.
int keyFromScancode(int scancode);
// Closes the open game controller and forgets pending dropped files (CloseWindow calls it).
void closeSystemInput();

}  // namespace rl

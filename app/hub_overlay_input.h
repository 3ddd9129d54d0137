// The online hub overlay's input step: one frame of close, tab, wheel and
// chat-line input while the overlay is open. Reading the frame's input,
// deciding, and carrying out the side effects are kept apart so the rules
// can be checked without a window.
#pragma once

#include <string>
#include <vector>

#include "app/app_state.h"
#include "online/online_hub.h"
#include "raylib.h"

namespace kestrove {

// One frame's input as the overlay sees it.
struct HubOverlayInput {
    bool back = false;  // menu_back, or Escape; see readHubOverlayInput
    bool clicked = false;
    Vector2 pointer{};
    bool right = false;  // raw arrow keys, not bindable actions
    bool left = false;
    float wheel = 0;
    bool enter = false;
    bool backspace = false;
    std::vector<int> characters;  // this frame's typed code points, in order
};

// What the shell is to do after the step.
struct HubOverlayEffects {
    bool close = false;
    bool refresh = false;
    bool refreshWithChat = false;
    bool sendChat = false;
    bool menuSound = false;
};

// Reads this frame's input and drains the character queue. While the chat
// line has the focus a menu_back bound to a key that types or edits the line
// does not close (the key goes to the line); Escape always does.
HubOverlayInput readHubOverlayInput(const Settings& settings, const OnlineHubState& hub);

// The overlay's rules over the hub state for one frame (window size, login
// state and whether a send of the line is still on its way are given).
HubOverlayEffects stepHubOverlay(OnlineHubState& hub, const HubOverlayInput& input, int width, int height,
                                 bool loggedIn, bool sendPending);

// The frame loop's call: nothing while the overlay is closed; else it takes
// the frame's input from the screen below and carries out the step.
void updateOnlineOverlay(AppState& app);

}  // namespace kestrove

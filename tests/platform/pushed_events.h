// System input events pushed into the window layer's queue, as a player's
// keyboard, mouse and file manager would send them: how tests drive the real
// frame loop. SDL stays on this side of the platform folder. Each event
// reaches the next collection with the age the test gives it (0: taken at
// the collection), so no time a test sees depends on the wall clock.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/rl/rl_events.h"

namespace kestrove::test {

inline SDL_Scancode scancodeForKey(int key) {
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        if (rl::keyFromScancode(code) == key) return static_cast<SDL_Scancode>(code);
    }
    ADD_FAILURE() << "no scancode for key " << key;
    return SDL_SCANCODE_UNKNOWN;
}

inline void pushEvent(SDL_Event e, double secondsBeforeCollection = 0) {
    rl::queueEventForTest(e, secondsBeforeCollection);
}

inline void pushKey(int key, bool down, double secondsBeforeCollection = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = scancodeForKey(key);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    pushEvent(e, secondsBeforeCollection);
}

inline void pushText(const std::string& text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text.c_str(), sizeof e.text.text);
    pushEvent(e);
}

inline void pushMouseMove(float x, float y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<Sint32>(x);
    e.motion.y = static_cast<Sint32>(y);
    pushEvent(e);
}

inline void pushMouseButton(float x, float y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = static_cast<Sint32>(x);
    e.button.y = static_cast<Sint32>(y);
    pushEvent(e);
}

inline void pushWheel(float move) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = static_cast<Sint32>(move);
    e.wheel.preciseY = move;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    pushEvent(e);
}

inline void pushDrop(const std::vector<std::filesystem::path>& paths) {
    SDL_Event begin{};
    begin.type = SDL_DROPBEGIN;
    pushEvent(begin);
    for (const std::filesystem::path& path : paths) {
        SDL_Event e{};
        e.type = SDL_DROPFILE;
        e.drop.file = SDL_strdup(path.string().c_str());
        pushEvent(e);
    }
    SDL_Event done{};
    done.type = SDL_DROPCOMPLETE;
    pushEvent(done);
}

// The window's close button.
inline void pushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    pushEvent(e);
}

}  // namespace kestrove::test

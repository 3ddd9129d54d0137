/*
 * Carries SDL events into the raylib-shaped input state in two steps, taking and applying. The
 * pump functions move events from SDL's queue into one shared pending list, stamped with the
 * counter. collectSystemEvents then pumps a last time, starts the new input frame and runs the
 * list through applyEvent, which translates SDL codes and calls the rlInput functions. Window
 * changes return to the caller, while dropped files stay in the shared state until the drop
 * functions at the end read and clear them. closeSystemInput closes the controller and frees what
 * was never collected.
 */
#include "platform/rl/rl_events.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/rl/raylib.h"
#include "platform/rl/rl_input_state.h"
#include "platform/rl/rl_utf8.h"

namespace rl {

namespace {

// An event taken from the system's queue before its frame collects it, with
// the moment it was taken: a performance-counter reading, or for an event a
// test queued, its age at the collection.
struct PendingEvent {
    SDL_Event event{};
    Uint64 takenAt = 0;
    double ageAtCollection = -1;  // >= 0 for queued test events
};

// Taken events wait here for the collection; beyond this many the rest stay
// in the system's queue and are taken (and stamped) at the next pump.
constexpr size_t kMaxPendingEvents = 4096;

struct SystemInput {
    std::vector<PendingEvent> pending;
    Uint64 lastPump = 0;
    SDL_GameController* controller = nullptr;
    // Instance id of the open controller, matched against incoming events; -1 while none is open.
    SDL_JoystickID controllerId = -1;
    std::vector<std::string> dropped;   // the last complete drop, until UnloadDroppedFiles
    std::vector<std::string> dropping;  // files of a drop still arriving
    bool dropOpen = false;              // between a drop's begin and complete events
};

SystemInput& systemInput() {
    static SystemInput input;
    return input;
}

// Face buttons map by position, so A, the bottom one, becomes RIGHT_FACE_DOWN. The TRIGGER_2
// buttons have no case here because applyAxis derives them.
int buttonFromController(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return GAMEPAD_BUTTON_RIGHT_FACE_DOWN;
        case SDL_CONTROLLER_BUTTON_B: return GAMEPAD_BUTTON_RIGHT_FACE_RIGHT;
        case SDL_CONTROLLER_BUTTON_X: return GAMEPAD_BUTTON_RIGHT_FACE_LEFT;
        case SDL_CONTROLLER_BUTTON_Y: return GAMEPAD_BUTTON_RIGHT_FACE_UP;
        case SDL_CONTROLLER_BUTTON_BACK: return GAMEPAD_BUTTON_MIDDLE_LEFT;
        case SDL_CONTROLLER_BUTTON_GUIDE: return GAMEPAD_BUTTON_MIDDLE;
        case SDL_CONTROLLER_BUTTON_START: return GAMEPAD_BUTTON_MIDDLE_RIGHT;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return GAMEPAD_BUTTON_LEFT_THUMB;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return GAMEPAD_BUTTON_RIGHT_THUMB;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return GAMEPAD_BUTTON_LEFT_TRIGGER_1;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return GAMEPAD_BUTTON_RIGHT_TRIGGER_1;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return GAMEPAD_BUTTON_LEFT_FACE_UP;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return GAMEPAD_BUTTON_LEFT_FACE_DOWN;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return GAMEPAD_BUTTON_LEFT_FACE_LEFT;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return GAMEPAD_BUTTON_LEFT_FACE_RIGHT;
        default: return GAMEPAD_BUTTON_UNKNOWN;
    }
}

// The two libraries number buttons differently: SDL counts left, middle, right as 1, 2, 3, raylib
// as 0, 2, 1. Since 0 is a real raylib button, an unmapped one gives -1.
int mouseButtonFromSdl(int button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return MOUSE_BUTTON_LEFT;
        case SDL_BUTTON_RIGHT: return MOUSE_BUTTON_RIGHT;
        case SDL_BUTTON_MIDDLE: return MOUSE_BUTTON_MIDDLE;
        case SDL_BUTTON_X1: return MOUSE_BUTTON_SIDE;
        case SDL_BUTTON_X2: return MOUSE_BUTTON_EXTRA;
        default: return -1;
    }
}

// Triggers report raylib's range: -1 released, 1 fully pressed. Being axes
// here, they also drive the second trigger buttons, as raylib's do.
void applyAxis(int sdlAxis, Sint16 raw) {
    const float value = raw >= 0 ? raw / 32767.0f : raw / 32768.0f;
    if (sdlAxis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || sdlAxis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        // A released trigger is 0 here and becomes -1, halfway becomes 0 and 1 stays 1. The button
        // below is down above 0.1, a little past 55% of the travel.
        const float trigger = value * 2.0f - 1.0f;
        const bool left = sdlAxis == SDL_CONTROLLER_AXIS_TRIGGERLEFT;
        rlInputGamepadAxis(left ? GAMEPAD_AXIS_LEFT_TRIGGER : GAMEPAD_AXIS_RIGHT_TRIGGER, trigger);
        rlInputGamepadButton(left ? GAMEPAD_BUTTON_LEFT_TRIGGER_2 : GAMEPAD_BUTTON_RIGHT_TRIGGER_2, trigger > 0.1f);
        return;
    }
    static constexpr int kAxes[] = {GAMEPAD_AXIS_LEFT_X, GAMEPAD_AXIS_LEFT_Y, GAMEPAD_AXIS_RIGHT_X,
                                    GAMEPAD_AXIS_RIGHT_Y};
    if (sdlAxis >= 0 && sdlAxis < 4) rlInputGamepadAxis(kAxes[sdlAxis], value);
}

void openController(int deviceIndex) {
    SystemInput& in = systemInput();
    if (in.controller || !SDL_IsGameController(deviceIndex)) return;
    in.controller = SDL_GameControllerOpen(deviceIndex);
    if (!in.controller) return;
    // Device indices shift as devices come and go, so later events are matched by instance id
    // instead.
    in.controllerId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(in.controller));
    rlInputGamepadConnected(true);
    // An axis left at 0 would read as a trigger pulled halfway, so both are fed raw 0, which
    // applyAxis turns into -1.
    applyAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
    applyAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
}

void closeController() {
    SystemInput& in = systemInput();
    if (!in.controller) return;
    SDL_GameControllerClose(in.controller);
    in.controller = nullptr;
    in.controllerId = -1;
    rlInputGamepadConnected(false);
}

// Only the first gamepad counts; when it goes, the next one connected takes its place.
void controllerRemoved(SDL_JoystickID id) {
    if (id != systemInput().controllerId) return;
    closeController();
    // openController returns early once one is open, so the first device that opens wins.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) openController(i);
}

void applyText(const char* utf8) {
    while (*utf8) {
        int bytes = 1;
        rlInputChar(nextCodepoint(utf8, bytes));
        utf8 += bytes;
    }
}

void finishDrop() {
    SystemInput& in = systemInput();
    // An empty list leaves the earlier drop alone. This matters because each collection without an
    // open drop ends up here, and the files must last until UnloadDroppedFiles.
    if (!in.dropping.empty()) in.dropped = std::move(in.dropping);
    in.dropping.clear();
    in.dropOpen = false;
}

}  // namespace

// Scancodes name physical key positions, so the result doesn't follow the user's keyboard layout.
// The four ranges run in the same order in both libraries: SDL_SCANCODE_C lies 2 past
// SDL_SCANCODE_A, giving KEY_A + 2, which is KEY_C.
int keyFromScancode(int scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return KEY_A + (scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return KEY_ONE + (scancode - SDL_SCANCODE_1);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return KEY_F1 + (scancode - SDL_SCANCODE_F1);
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return KEY_KP_1 + (scancode - SDL_SCANCODE_KP_1);
    switch (scancode) {
        // SDL places 0 after 9, on the main row and on the keypad, while raylib places it before
        // 1, so neither zero fits the ranges above.
        case SDL_SCANCODE_0: return KEY_ZERO;
        case SDL_SCANCODE_RETURN: return KEY_ENTER;
        case SDL_SCANCODE_ESCAPE: return KEY_ESCAPE;
        case SDL_SCANCODE_BACKSPACE: return KEY_BACKSPACE;
        case SDL_SCANCODE_TAB: return KEY_TAB;
        case SDL_SCANCODE_SPACE: return KEY_SPACE;
        case SDL_SCANCODE_MINUS: return KEY_MINUS;
        case SDL_SCANCODE_EQUALS: return KEY_EQUAL;
        case SDL_SCANCODE_LEFTBRACKET: return KEY_LEFT_BRACKET;
        case SDL_SCANCODE_RIGHTBRACKET: return KEY_RIGHT_BRACKET;
        case SDL_SCANCODE_BACKSLASH: return KEY_BACKSLASH;
        case SDL_SCANCODE_NONUSHASH: return KEY_BACKSLASH;
        case SDL_SCANCODE_SEMICOLON: return KEY_SEMICOLON;
        case SDL_SCANCODE_APOSTROPHE: return KEY_APOSTROPHE;
        case SDL_SCANCODE_GRAVE: return KEY_GRAVE;
        case SDL_SCANCODE_COMMA: return KEY_COMMA;
        case SDL_SCANCODE_PERIOD: return KEY_PERIOD;
        case SDL_SCANCODE_SLASH: return KEY_SLASH;
        case SDL_SCANCODE_CAPSLOCK: return KEY_CAPS_LOCK;
        case SDL_SCANCODE_PRINTSCREEN: return KEY_PRINT_SCREEN;
        case SDL_SCANCODE_SCROLLLOCK: return KEY_SCROLL_LOCK;
        case SDL_SCANCODE_PAUSE: return KEY_PAUSE;
        case SDL_SCANCODE_INSERT: return KEY_INSERT;
        case SDL_SCANCODE_HOME: return KEY_HOME;
        case SDL_SCANCODE_PAGEUP: return KEY_PAGE_UP;
        case SDL_SCANCODE_DELETE: return KEY_DELETE;
        case SDL_SCANCODE_END: return KEY_END;
        case SDL_SCANCODE_PAGEDOWN: return KEY_PAGE_DOWN;
        case SDL_SCANCODE_RIGHT: return KEY_RIGHT;
        case SDL_SCANCODE_LEFT: return KEY_LEFT;
        case SDL_SCANCODE_DOWN: return KEY_DOWN;
        case SDL_SCANCODE_UP: return KEY_UP;
        case SDL_SCANCODE_NUMLOCKCLEAR: return KEY_NUM_LOCK;
        case SDL_SCANCODE_KP_DIVIDE: return KEY_KP_DIVIDE;
        case SDL_SCANCODE_KP_MULTIPLY: return KEY_KP_MULTIPLY;
        case SDL_SCANCODE_KP_MINUS: return KEY_KP_SUBTRACT;
        case SDL_SCANCODE_KP_PLUS: return KEY_KP_ADD;
        case SDL_SCANCODE_KP_ENTER: return KEY_KP_ENTER;
        case SDL_SCANCODE_KP_0: return KEY_KP_0;
        case SDL_SCANCODE_KP_PERIOD: return KEY_KP_DECIMAL;
        case SDL_SCANCODE_KP_EQUALS: return KEY_KP_EQUAL;
        case SDL_SCANCODE_APPLICATION: return KEY_KB_MENU;
        case SDL_SCANCODE_LCTRL: return KEY_LEFT_CONTROL;
        case SDL_SCANCODE_LSHIFT: return KEY_LEFT_SHIFT;
        case SDL_SCANCODE_LALT: return KEY_LEFT_ALT;
        case SDL_SCANCODE_LGUI: return KEY_LEFT_SUPER;
        case SDL_SCANCODE_RCTRL: return KEY_RIGHT_CONTROL;
        case SDL_SCANCODE_RSHIFT: return KEY_RIGHT_SHIFT;
        case SDL_SCANCODE_RALT: return KEY_RIGHT_ALT;
        case SDL_SCANCODE_RGUI: return KEY_RIGHT_SUPER;
        default: return KEY_NULL;
    }
}

namespace {

// Subtracting as doubles gives a negative result when counter lies before origin, where Uint64
// values would wrap. At a frequency of 10,000,000, origin 10,000,000 and counter 25,000,000 give
// 1.5 seconds.
double secondsSince(Uint64 origin, Uint64 counter) {
    return (static_cast<double>(counter) - static_cast<double>(origin)) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// Moves what the system has queued into the pending list, stamped with now,
// while the list holds fewer than `cap` events.
void takeQueuedEvents(size_t cap) {
    SystemInput& in = systemInput();
    SDL_PumpEvents();
    // Read once, after the pump, so the whole batch shares one stamp and events the pump has just
    // gathered aren't dated before they arrived.
    const Uint64 now = SDL_GetPerformanceCounter();
    in.lastPump = now;
    SDL_Event e;
    // The size test comes first: SDL_PeepEvents removes the event it returns, so with a full list
    // it must not run. It does not pump by itself either, hence the call above.
    while (in.pending.size() < cap && SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        in.pending.push_back(PendingEvent{e, now, -1});
    }
}

void applyEvent(const SDL_Event& e, double time, int exitKey, WindowEvents& result) {
    switch (e.type) {
        case SDL_QUIT: result.closeRequested = true; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) result.closeRequested = true;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                result.resized = true;
                result.width = e.window.data1;
                result.height = e.window.data2;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int key = keyFromScancode(e.key.keysym.scancode);
            const bool down = e.type == SDL_KEYDOWN;
            // An auto-repeat only sets the frame's repeat flag; sent as an ordinary change it
            // would reach the key-down handling again while the key is still held.
            if (down && e.key.repeat != 0) rlInputKey(key, true, true);
            else rlInputKeyAt(key, down, time);
            // The exit key acts on the first press, not on repeats. Scancodes without a raylib key
            // all become KEY_NULL, so without that test an exitKey of KEY_NULL would let any
            // unknown key request a close.
            if (down && e.key.repeat == 0 && key != KEY_NULL && key == exitKey) result.closeRequested = true;
            break;
        }
        case SDL_TEXTINPUT: applyText(e.text.text); break;
        case SDL_MOUSEMOTION: rlInputMouseMove(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int button = mouseButtonFromSdl(e.button.button);
            // The position goes first so that the press is applied with the pointer where the
            // click happened, even if no motion event came before. Unmapped buttons still move the
            // pointer.
            rlInputMouseMove(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            if (button >= 0) rlInputMouseButtonAt(button, e.type == SDL_MOUSEBUTTONDOWN, time);
            break;
        }
        case SDL_MOUSEWHEEL: {
            float move = e.wheel.preciseY;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) move = -move;
            rlInputMouseWheel(move);
            break;
        }
        // The which field means different things in these two events: a device index when added,
        // an instance id when removed.
        case SDL_CONTROLLERDEVICEADDED: openController(e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: controllerRemoved(e.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (e.cbutton.which == systemInput().controllerId)
                rlInputGamepadButtonAt(buttonFromController(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN,
                                       time);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.which == systemInput().controllerId) applyAxis(e.caxis.axis, e.caxis.value);
            break;
        case SDL_DROPBEGIN:
            systemInput().dropping.clear();
            systemInput().dropOpen = true;
            break;
        case SDL_DROPFILE:
            if (e.drop.file) {
                // The string belongs to whoever takes the event, so it is copied and then released
                // with SDL_free.
                systemInput().dropping.emplace_back(e.drop.file);
                SDL_free(e.drop.file);
            }
            break;
        case SDL_DROPTEXT:
            // Dropped text is not used, but its string still has to be freed.
            SDL_free(e.drop.file);
            break;
        case SDL_DROPCOMPLETE: finishDrop(); break;
        default: break;
    }
}

}  // namespace

void pumpSystemEvents() { takeQueuedEvents(kMaxPendingEvents); }

void pumpSystemEventsEvery(double seconds) {
    // At a frequency of 10,000,000, 0.001 seconds is 10,000 ticks. They count from the last pump
    // of any kind, a collection's included.
    const Uint64 interval = static_cast<Uint64>(seconds * static_cast<double>(SDL_GetPerformanceFrequency()));
    if (SDL_GetPerformanceCounter() - systemInput().lastPump >= interval) takeQueuedEvents(kMaxPendingEvents);
}

void queueEventForTest(const SDL_Event& event, double secondsBeforeCollection) {
    // The age is clamped to 0 or more because a negative one marks a real event. The event
    // bypasses SDL's queue and the pending cap.
    systemInput().pending.push_back(PendingEvent{event, 0, secondsBeforeCollection > 0 ? secondsBeforeCollection : 0});
}

CollectedEvents collectSystemEvents(int exitKey, uint64_t clockOrigin) {
    SystemInput& in = systemInput();
    // The collection takes everything still queued, past the pending cap too.
    takeQueuedEvents(SIZE_MAX);
    const Uint64 collectedAt = in.lastPump;
    CollectedEvents collected;
    collected.counter = collectedAt;
    // The frame starts before any event is applied, so the changes below land in the new frame and
    // not in the one that has ended.
    rlInputNewFrame(secondsSince(clockOrigin, collectedAt));
    const double collectedSeconds = inputState().collectedAt;
    for (const PendingEvent& p : in.pending) {
        // With the collection at 10.0 seconds, a test event of age 0.25 gets 9.75; a real event
        // converts its own stamp.
        const double time = p.ageAtCollection >= 0 ? collectedSeconds - p.ageAtCollection
                                                   : secondsSince(clockOrigin, p.takenAt);
        applyEvent(p.event, time, exitKey, collected.window);
    }
    in.pending.clear();
    // Files that came without a begin event form one drop per frame.
    if (!in.dropOpen) finishDrop();
    return collected;
}

void closeSystemInput() {
    closeController();
    // Events never collected still own their drop strings, which clearing the list alone would
    // leak.
    for (PendingEvent& p : systemInput().pending) {
        if (p.event.type == SDL_DROPFILE || p.event.type == SDL_DROPTEXT) SDL_free(p.event.drop.file);
    }
    systemInput().pending.clear();
    systemInput().dropped.clear();
    systemInput().dropping.clear();
    systemInput().dropOpen = false;
}

}  // namespace rl

bool IsFileDropped(void) { return !rl::systemInput().dropped.empty(); }

FilePathList LoadDroppedFiles(void) {
    const std::vector<std::string>& dropped = rl::systemInput().dropped;
    FilePathList list{};
    if (dropped.empty()) return list;
    list.capacity = list.count = static_cast<unsigned int>(dropped.size());
    list.paths = static_cast<char**>(std::calloc(dropped.size(), sizeof(char*)));
    for (std::size_t i = 0; i < dropped.size(); ++i) {
        // The extra byte holds the terminator. These C allocations pair with std::free in
        // UnloadDroppedFiles.
        list.paths[i] = static_cast<char*>(std::malloc(dropped[i].size() + 1));
        std::memcpy(list.paths[i], dropped[i].c_str(), dropped[i].size() + 1);
    }
    return list;
}

// The list handed out is the caller's copy; unloading it also forgets the drop.
void UnloadDroppedFiles(FilePathList files) {
    for (unsigned int i = 0; i < files.count && files.paths; ++i) std::free(files.paths[i]);
    std::free(files.paths);
    rl::systemInput().dropped.clear();
}

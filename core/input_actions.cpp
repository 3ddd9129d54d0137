/*
 * Answers whether a named action is down or pressed by joining two sources: a rebindable key held
 * in Settings and a button map fixed for each controller layout. One table of rows supplies the
 * ids, labels and default keys, and the action's numeric value links it to the key bindings and
 * the lane arithmetic of the button map. The Settings queries try the bound key first and then the
 * gamepad, both against the same frame. Overloads without a frame argument forward the lent frame,
 * so they report nothing until the platform layer has lent one.
 */
#include "core/input_actions.h"

#include "core/input_codes.h"
#include "core/number_text.h"
#include "core/settings.h"

namespace kestrove {

namespace {

// Keeps the default key beside the public row without exposing it: inputActionTable() hands out
// only the info part.
struct ActionRow {
    InputActionInfo info;
    int32_t defaultKey = 0;
};

const std::vector<ActionRow>& actionRows() {
    // Built on the first call, so code running during static initialisation can use it too. Each
    // action needs its own row here, because resetKeyBindings() writes only the slots that have
    // one. Default keys may repeat: KEY_UP serves Menu Up, P1 Dance Up and P1 Defense Up.
    static const std::vector<ActionRow> rows = {
        {{InputAction::MenuUp, "menu_up", "Menu Up"}, KEY_UP},
        {{InputAction::MenuDown, "menu_down", "Menu Down"}, KEY_DOWN},
        {{InputAction::MenuLeft, "menu_left", "Menu Left"}, KEY_LEFT},
        {{InputAction::MenuRight, "menu_right", "Menu Right"}, KEY_RIGHT},
        {{InputAction::MenuSelect, "menu_select", "Menu Select"}, KEY_ENTER},
        {{InputAction::MenuBack, "menu_back", "Menu Back"}, KEY_ESCAPE},
        {{InputAction::P1DanceLeft, "p1_dance_left", "P1 Dance Left"}, KEY_LEFT},
        {{InputAction::P1DanceDown, "p1_dance_down", "P1 Dance Down"}, KEY_DOWN},
        {{InputAction::P1DanceUp, "p1_dance_up", "P1 Dance Up"}, KEY_UP},
        {{InputAction::P1DanceRight, "p1_dance_right", "P1 Dance Right"}, KEY_RIGHT},
        {{InputAction::P1AttackLeft, "p1_attack_left", "P1 Attack Left"}, KEY_A},
        {{InputAction::P1AttackDown, "p1_attack_down", "P1 Attack Down"}, KEY_S},
        {{InputAction::P1AttackUp, "p1_attack_up", "P1 Attack Up"}, KEY_W},
        {{InputAction::P1AttackRight, "p1_attack_right", "P1 Attack Right"}, KEY_D},
        {{InputAction::P1DefenseLeft, "p1_defense_left", "P1 Defense Left"}, KEY_LEFT},
        {{InputAction::P1DefenseDown, "p1_defense_down", "P1 Defense Down"}, KEY_DOWN},
        {{InputAction::P1DefenseUp, "p1_defense_up", "P1 Defense Up"}, KEY_UP},
        {{InputAction::P1DefenseRight, "p1_defense_right", "P1 Defense Right"}, KEY_RIGHT},
        {{InputAction::P1Burst, "p1_burst", "P1 Burst"}, KEY_SPACE},
        {{InputAction::P2AttackLeft, "p2_attack_left", "P2 Attack Left"}, KEY_J},
        {{InputAction::P2AttackDown, "p2_attack_down", "P2 Attack Down"}, KEY_K},
        {{InputAction::P2AttackUp, "p2_attack_up", "P2 Attack Up"}, KEY_I},
        {{InputAction::P2AttackRight, "p2_attack_right", "P2 Attack Right"}, KEY_L},
        {{InputAction::P2DefenseLeft, "p2_defense_left", "P2 Defense Left"}, KEY_KP_4},
        {{InputAction::P2DefenseDown, "p2_defense_down", "P2 Defense Down"}, KEY_KP_2},
        {{InputAction::P2DefenseUp, "p2_defense_up", "P2 Defense Up"}, KEY_KP_8},
        {{InputAction::P2DefenseRight, "p2_defense_right", "P2 Defense Right"}, KEY_KP_6},
        {{InputAction::P2Burst, "p2_burst", "P2 Burst"}, KEY_RIGHT_SHIFT},
        {{InputAction::Restart, "restart", "Restart Song"}, KEY_R},
        {{InputAction::ReplaySelected, "replay_selected", "Replay Selected Song"}, KEY_P},
        {{InputAction::SkipIntro, "skip_intro", "Skip Intro"}, KEY_TAB},
    };
    return rows;
}

// Guards the indexing of keyBindings. An InputAction cast from a stored number can hold any
// int32_t, so both ends are checked: SkipIntro (30) passes, 31 and -1 do not.
bool inTable(InputAction action) {
    const auto value = static_cast<int32_t>(action);
    return value >= 0 && value < kInputActionCount;
}

// raylib only knows these codes; anything else is never down or pressed.
bool isKeyCode(int32_t code) { return code >= 1 && code <= 511; }

// Both lane arrays run Left, Down, Up, Right, the order of the enumerators in each dance, attack
// and defense group. That lets an action's distance from its group's Left serve as the index, so
// reordering either side breaks the mapping.
constexpr int kDpadLanes[4] = {GAMEPAD_BUTTON_LEFT_FACE_LEFT, GAMEPAD_BUTTON_LEFT_FACE_DOWN,
                               GAMEPAD_BUTTON_LEFT_FACE_UP, GAMEPAD_BUTTON_LEFT_FACE_RIGHT};
constexpr int kFaceLanes[4] = {GAMEPAD_BUTTON_RIGHT_FACE_LEFT, GAMEPAD_BUTTON_RIGHT_FACE_DOWN,
                               GAMEPAD_BUTTON_RIGHT_FACE_UP, GAMEPAD_BUTTON_RIGHT_FACE_RIGHT};

// The fixed buttons of an action in a layout: at most two, -1 for none.
struct Buttons {
    // The -1 defaults let a one-value return such as {GAMEPAD_BUTTON_MIDDLE_LEFT} leave the second
    // slot empty, and an empty return {} leave both so.
    int first = -1;
    int second = -1;
};

// The single source of the gamepad map: the down, pressed and uses queries all go through it, so
// they agree on which buttons belong to an action. The layout arrives as a plain integer and is
// compared with each known layout in turn.
Buttons gamepadButtonsFor(InputAction action, int32_t layout) {
    const bool split = layout == static_cast<int32_t>(ControllerLayout::Split);
    const bool inverted = layout == static_cast<int32_t>(ControllerLayout::Inverted);
    const bool danceOnly = layout == static_cast<int32_t>(ControllerLayout::DanceOnly);
    if (!split && !inverted && !danceOnly) return {};
    const int32_t value = static_cast<int32_t>(action);
    const int32_t attackLeft = static_cast<int32_t>(InputAction::P1AttackLeft);
    const int32_t defenseLeft = static_cast<int32_t>(InputAction::P1DefenseLeft);
    const int32_t danceLeft = static_cast<int32_t>(InputAction::P1DanceLeft);
    // Dance lanes sit on the D-pad in all three layouts. P1DanceUp is 8 and P1DanceLeft is 6, so
    // index 2 picks the D-pad's up button.
    if (value >= danceLeft && value < danceLeft + 4) return {kDpadLanes[value - danceLeft]};
    // Split puts attack on the face buttons and defense on the D-pad; Inverted swaps them;
    // DanceOnly gives neither any button. P1AttackRight is 13 - 10 = 3: the right face button in
    // Split, D-pad right in Inverted.
    if (value >= attackLeft && value < attackLeft + 4) {
        if (split) return {kFaceLanes[value - attackLeft]};
        if (inverted) return {kDpadLanes[value - attackLeft]};
        return {};
    }
    if (value >= defenseLeft && value < defenseLeft + 4) {
        if (split) return {kDpadLanes[value - defenseLeft]};
        if (inverted) return {kFaceLanes[value - defenseLeft]};
        return {};
    }
    // These buttons are the same in every layout that has any. The menu directions share the D-pad
    // with the dance lanes, so one press can answer to several actions and the caller decides
    // which of them to ask about.
    switch (action) {
        case InputAction::MenuUp: return {GAMEPAD_BUTTON_LEFT_FACE_UP};
        case InputAction::MenuDown: return {GAMEPAD_BUTTON_LEFT_FACE_DOWN};
        case InputAction::MenuLeft: return {GAMEPAD_BUTTON_LEFT_FACE_LEFT};
        case InputAction::MenuRight: return {GAMEPAD_BUTTON_LEFT_FACE_RIGHT};
        case InputAction::MenuSelect: return {GAMEPAD_BUTTON_RIGHT_FACE_DOWN, GAMEPAD_BUTTON_RIGHT_FACE_RIGHT};
        case InputAction::MenuBack: return {GAMEPAD_BUTTON_RIGHT_FACE_LEFT};
        case InputAction::P1Burst: return {GAMEPAD_BUTTON_RIGHT_TRIGGER_1, GAMEPAD_BUTTON_RIGHT_TRIGGER_2};
        case InputAction::Restart: return {GAMEPAD_BUTTON_MIDDLE_RIGHT};
        case InputAction::ReplaySelected: return {GAMEPAD_BUTTON_LEFT_TRIGGER_1, GAMEPAD_BUTTON_LEFT_TRIGGER_2};
        case InputAction::SkipIntro: return {GAMEPAD_BUTTON_MIDDLE_LEFT};
        default: return {};  // player two has no gamepad
    }
}

}  // namespace

const std::vector<InputActionInfo>& inputActionTable() {
    // Copies the info out of each row once, in row order. The id and label pointers refer to
    // string literals, so the copies stay valid for the whole run.
    static const std::vector<InputActionInfo> table = [] {
        std::vector<InputActionInfo> infos;
        for (const ActionRow& row : actionRows()) infos.push_back(row.info);
        return infos;
    }();
    return table;
}

const InputActionInfo& findInputAction(InputAction action) {
    const auto& table = inputActionTable();
    for (const InputActionInfo& info : table) {
        if (info.action == action) return info;
    }
    // The table is never empty, so front() is valid and callers always get a row to show.
    return table.front();
}

InputAction danceAction(int32_t lane) {
    switch (lane) {
        case 1: return InputAction::P1DanceDown;
        case 2: return InputAction::P1DanceUp;
        case 3: return InputAction::P1DanceRight;
        default: return InputAction::P1DanceLeft;
    }
}

// The two-argument call picks the overload that takes a frame, which also does the range and
// availability checks.
bool gamepadButtonDown(int button) { return gamepadButtonDown(lentInputFrame(), button); }

bool gamepadButtonPressed(int button) { return gamepadButtonPressed(lentInputFrame(), button); }

bool anyGamepadButtonDown(std::initializer_list<int> buttons) {
    for (int button : buttons) {
        if (gamepadButtonDown(button)) return true;
    }
    return false;
}

bool anyGamepadButtonPressed(std::initializer_list<int> buttons) {
    for (int button : buttons) {
        if (gamepadButtonPressed(button)) return true;
    }
    return false;
}

bool gamepadActionDown(InputAction action, int32_t controllerLayout, const InputFrame& frame) {
    const Buttons buttons = gamepadButtonsFor(action, controllerLayout);
    // An empty slot (-1) is skipped before the frame is asked. Either button is enough, so holding
    // one of the two Menu Select buttons counts as down.
    return (buttons.first >= 0 && gamepadButtonDown(frame, buttons.first)) ||
           (buttons.second >= 0 && gamepadButtonDown(frame, buttons.second));
}

bool gamepadActionPressed(InputAction action, int32_t controllerLayout, const InputFrame& frame) {
    const Buttons buttons = gamepadButtonsFor(action, controllerLayout);
    // Each button's press is judged by itself: pressing the second while the first is held reports
    // a new press of the action.
    return (buttons.first >= 0 && gamepadButtonPressed(frame, buttons.first)) ||
           (buttons.second >= 0 && gamepadButtonPressed(frame, buttons.second));
}

bool gamepadActionDown(InputAction action, int32_t controllerLayout) {
    return gamepadActionDown(action, controllerLayout, lentInputFrame());
}

bool gamepadActionPressed(InputAction action, int32_t controllerLayout) {
    return gamepadActionPressed(action, controllerLayout, lentInputFrame());
}

bool gamepadActionUses(InputAction action, int32_t controllerLayout, int button) {
    const Buttons buttons = gamepadButtonsFor(action, controllerLayout);
    // Without the test for a negative button, -1 would equal an empty slot and match actions that
    // have no button.
    return button >= 0 && (button == buttons.first || button == buttons.second);
}

std::string keyName(int32_t code) {
    if (code == 0) return "Unbound";
    // raylib's codes for digits and letters are their ASCII values, with letters in upper case, so
    // the code itself is the character to show.
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return std::string(1, static_cast<char>(code));
    if (code == KEY_SPACE) return "Space";
    switch (code) {
        // These punctuation keys also carry their ASCII codes. Space does too, but is named above
        // because a bare blank would be unreadable.
        case '\'': case ',': case '-': case '.': case '/': case ';': case '=': case '[': case ']': case '`':
            return std::string(1, static_cast<char>(code));
        case KEY_ESCAPE: return "Escape";
        case KEY_ENTER: return "Enter";
        case KEY_TAB: return "Tab";
        case KEY_BACKSPACE: return "Backspace";
        case KEY_RIGHT: return "Right";
        case KEY_LEFT: return "Left";
        case KEY_DOWN: return "Down";
        case KEY_UP: return "Up";
        case KEY_KP_DECIMAL: return "Numpad .";
        case KEY_KP_DIVIDE: return "Numpad /";
        case KEY_KP_MULTIPLY: return "Numpad *";
        case KEY_KP_SUBTRACT: return "Numpad -";
        case KEY_KP_ADD: return "Numpad +";
        case KEY_KP_ENTER: return "Numpad Enter";
        case KEY_LEFT_SHIFT: return "Left Shift";
        case KEY_LEFT_CONTROL: return "Left Ctrl";
        case KEY_LEFT_ALT: return "Left Alt";
        case KEY_RIGHT_SHIFT: return "Right Shift";
        case KEY_RIGHT_CONTROL: return "Right Ctrl";
        case KEY_RIGHT_ALT: return "Right Alt";
        default: break;
    }
    // The keypad digits have consecutive codes, so the distance from KEY_KP_0 is the digit:
    // KEY_KP_4 gives "Numpad 4".
    if (code >= KEY_KP_0 && code <= KEY_KP_9) return "Numpad " + formatInt(code - KEY_KP_0);
    return "Key " + formatInt(code);
}

// An action outside the table reads as 0, the unbound code. isKeyCode() refuses 0, so such an
// action is never down by key.
int32_t Settings::keyFor(InputAction action) const {
    if (!inTable(action)) return 0;
    return keyBindings[static_cast<size_t>(action)];
}

// Stores the code as given, without a range check or a search for other actions on the same key.
// The queries filter with isKeyCode(), so an out-of-range code acts as unbound, though keyName()
// still shows it as "Key <code>".
void Settings::setKey(InputAction action, int32_t code) {
    if (!inTable(action)) return;
    keyBindings[static_cast<size_t>(action)] = code;
}

// Overwrites the binding of every action that has a row; the controller layout is left as it is.
void Settings::resetKeyBindings() {
    for (const ActionRow& row : actionRows()) keyBindings[static_cast<size_t>(row.info.action)] = row.defaultKey;
}

// A held key settles the answer; otherwise the gamepad is asked. An unbound key therefore still
// leaves the action reachable by its fixed buttons.
bool Settings::actionDown(InputAction action, const InputFrame& frame) const {
    const int32_t code = keyFor(action);
    if (isKeyCode(code) && keyDown(frame, code)) return true;
    return gamepadActionDown(action, controllerLayout, frame);
}

bool Settings::actionPressed(InputAction action, const InputFrame& frame) const {
    const int32_t code = keyFor(action);
    if (isKeyCode(code) && keyPressed(frame, code)) return true;
    return gamepadActionPressed(action, controllerLayout, frame);
}

bool Settings::actionDown(InputAction action) const { return actionDown(action, lentInputFrame()); }

bool Settings::actionPressed(InputAction action) const { return actionPressed(action, lentInputFrame()); }

// Matches a single event to an action by device and code. It ignores event.down, so the release of
// a bound key matches as well and the caller must tell the two apart.
bool Settings::actionAnswersTo(InputAction action, const InputEvent& event, const InputFrame& frame) const {
    switch (event.device) {
        // The range check keeps an event with code 0 from matching an unbound action, whose key is
        // also 0.
        case InputDevice::Key: return isKeyCode(event.code) && event.code == keyFor(action);
        case InputDevice::GamepadButton:
            // Button events count only while the frame has a gamepad, the same condition the down
            // and pressed queries apply.
            return frame.gamepadAvailable && gamepadActionUses(action, controllerLayout, event.code);
        case InputDevice::MouseButton: return false;
    }
    return false;
}

}  // namespace kestrove

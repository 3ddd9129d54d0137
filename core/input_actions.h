// The named input actions of menus and play, their default keys, the fixed
// gamepad map of each controller layout and the display names of key codes.
// Key codes are raylib keyboard codes; only gamepad 0 is ever read.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/input_frame.h"
#include "core/options.h"

namespace kestrove {

// The value is the row of the action table and the index into
// Settings::keyBindings.
enum class InputAction : int32_t {
    MenuUp = 0,
    MenuDown = 1,
    MenuLeft = 2,
    MenuRight = 3,
    MenuSelect = 4,
    MenuBack = 5,
    P1DanceLeft = 6,
    P1DanceDown = 7,
    P1DanceUp = 8,
    P1DanceRight = 9,
    P1AttackLeft = 10,
    P1AttackDown = 11,
    P1AttackUp = 12,
    P1AttackRight = 13,
    P1DefenseLeft = 14,
    P1DefenseDown = 15,
    P1DefenseUp = 16,
    P1DefenseRight = 17,
    P1Burst = 18,
    P2AttackLeft = 19,
    P2AttackDown = 20,
    P2AttackUp = 21,
    P2AttackRight = 22,
    P2DefenseLeft = 23,
    P2DefenseDown = 24,
    P2DefenseUp = 25,
    P2DefenseRight = 26,
    P2Burst = 27,
    Restart = 28,
    ReplaySelected = 29,
    SkipIntro = 30,
};

inline constexpr int kInputActionCount = 31;

struct InputActionInfo {
    InputAction action = InputAction::MenuUp;
    const char* id = "";     // suffix of the "key." line in settings.ini
    const char* label = "";  // shown by the keybind editor
};

// The 31 rows in value order; built once, never changes.
const std::vector<InputActionInfo>& inputActionTable();

// The row of the action; the first row (menu_up) for a value outside the table.
const InputActionInfo& findInputAction(InputAction action);

// The dance action of a lane (Left 0, Down 1, Up 2, Right 3); P1DanceLeft for
// any other value.
InputAction danceAction(int32_t lane);

// Gamepad 0's button is down / was pressed in the lent frame; false without
// gamepad 0.
bool gamepadButtonDown(int button);
bool gamepadButtonPressed(int button);
// True when any listed button is down / was pressed, by the two functions above.
bool anyGamepadButtonDown(std::initializer_list<int> buttons);
bool anyGamepadButtonPressed(std::initializer_list<int> buttons);

// The action's fixed gamepad buttons in the controller layout are down /
// pressed. Layout Off (and any value outside the enumeration) has no buttons.
bool gamepadActionDown(InputAction action, int32_t controllerLayout);
bool gamepadActionPressed(InputAction action, int32_t controllerLayout);
bool gamepadActionDown(InputAction action, int32_t controllerLayout, const InputFrame& frame);
bool gamepadActionPressed(InputAction action, int32_t controllerLayout, const InputFrame& frame);
// The button is one of the action's fixed buttons in the layout.
bool gamepadActionUses(InputAction action, int32_t controllerLayout, int button);

// Display name of a key code: "Unbound" for 0, letters and digits as
// themselves, named keys ("Enter", "Numpad 4", "Right Shift"), and
// "Key <code>" for every other code, negative ones included.
std::string keyName(int32_t code);

}  // namespace kestrove

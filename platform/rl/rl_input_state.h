// The input state behind the raylib-shaped input functions. The window layer
// feeds it from system events; tests set it directly, so every input rule is
// checked without a window. Like raylib, input is polled once per frame: the
// frame's events are applied between two calls of rlInputNewFrame. The record
// is core's InputFrame, lent to the action queries when it is first made.
#pragma once

#include "core/input_frame.h"

namespace rl {

inline constexpr int kMaxKeys = kestrove::kInputKeyCount;
inline constexpr int kMaxQueue = kestrove::kInputQueueLength;
inline constexpr int kMaxGamepadButtons = kestrove::kGamepadButtonCount;
inline constexpr int kMaxGamepadAxes = kestrove::kGamepadAxisCount;
inline constexpr int kMaxMouseButtons = kestrove::kMouseButtonCount;

using InputState = kestrove::InputFrame;

// The one input state of the process (raylib's input is global too).
InputState& inputState();

// Starts a new input frame collected at `collectedAt` (seconds on the input
// clock): what was down becomes "before", edges, queues and events clear.
void rlInputNewFrame(double collectedAt = 0);
// Forgets everything (tests call it between cases).
void rlInputReset();

// Key, button and mouse button changes carry the moment they happened, on the
// input clock; without one they happened at the frame's collection. A time
// after the collection is taken as the collection.
void rlInputKey(int key, bool down, bool repeat = false);
void rlInputKeyAt(int key, bool down, double time);
void rlInputChar(int codepoint);
void rlInputGamepadConnected(bool connected);
void rlInputGamepadButton(int button, bool down);
void rlInputGamepadButtonAt(int button, bool down, double time);
void rlInputGamepadAxis(int axis, float value);
void rlInputMouseMove(float x, float y);
void rlInputMouseButton(int button, bool down);
void rlInputMouseButtonAt(int button, bool down, double time);
void rlInputMouseWheel(float move);

}  // namespace rl

// Renderer choice and frame completion for programs that measure drawing
// (benchmarks, demos). Game code never needs these.
#pragma once

namespace rl {

// Picks the renderer the next InitWindow creates, by the system's driver name
// ("opengl", "opengles2", "software"); an unknown name falls back to the default.
void chooseRenderDriver(const char* name);

// The name of the renderer in use; "?" without a window.
const char* rendererName();

// Draws everything queued so far and waits until its pixels exist, as a real
// window's buffer swap would force.
void finishDrawing();

}  // namespace rl

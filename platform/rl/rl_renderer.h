// Renderer choice and frame completion for programs that measure drawing
// (benchmarks, demos). Game code never needs these.
#pragma once

#include <cstdint>

namespace rl {

// Picks the renderer the next InitWindow creates, by the system's driver name
// ("opengl", "opengles2", "software"); an unknown name falls back to the default.
void chooseRenderDriver(const char* name);

// The name of the renderer in use; "?" without a window.
const char* rendererName();

// Draws everything queued so far and waits until its pixels exist, as a real
// window's buffer swap would force.
void finishDrawing();

// What the layer handed to the renderer since the last reset: geometry
// batches, their vertices, and the wall time spent inside the renderer's own
// calls (geometry submission and present), so a benchmark can tell the
// layer's work from the driver's.
struct DrawCounters {
    std::uint64_t batches = 0;
    std::uint64_t vertices = 0;
    double driverSeconds = 0;
};
const DrawCounters& drawCounters();
void resetDrawCounters();

}  // namespace rl

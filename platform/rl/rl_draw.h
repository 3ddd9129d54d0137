// The drawing state shared by the window, shapes, text and texture halves of
// the raylib-shaped layer: one SDL renderer and one batch of triangles that
// is handed to SDL_RenderGeometry whenever its texture changes or the frame
// ends. The 2D camera is applied to every vertex as it is queued.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/rl/raylib.h"
#include "platform/rl/rl_renderer.h"

namespace rl {

struct DrawState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool softwareRenderer = false;
    bool cameraOn = false;
    Camera2D camera{};
    float cameraCos = 1.0f;  // of the camera's rotation, times its zoom
    float cameraSin = 0.0f;
    std::vector<SDL_Vertex> vertices;
    SDL_Texture* batchTexture = nullptr;
    std::uint64_t frameIndex = 0;  // counts EndDrawing calls; the text cache keeps what recent frames used
    DrawCounters counters;
};

// Seconds of SDL's performance counter, for the driver-time counter.
inline double counterSeconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

DrawState& drawState();

inline SDL_Color sdlColor(Color c) { return SDL_Color{c.r, c.g, c.b, c.a}; }

// Where a world point lands on the screen under the current camera.
inline SDL_FPoint toScreen(const DrawState& s, float x, float y) {
    if (!s.cameraOn) return SDL_FPoint{x, y};
    const float dx = x - s.camera.target.x;
    const float dy = y - s.camera.target.y;
    return SDL_FPoint{dx * s.cameraCos - dy * s.cameraSin + s.camera.offset.x,
                      dx * s.cameraSin + dy * s.cameraCos + s.camera.offset.y};
}

// Sends the queued triangles to the renderer (nothing without a window).
void flushBatch();
// Queues one untextured triangle with a colour per corner; any winding draws.
void pushTriangle(Vector2 a, Vector2 b, Vector2 c, Color ca, Color cb, Color cc);
inline void pushTriangle(Vector2 a, Vector2 b, Vector2 c, Color color) { pushTriangle(a, b, c, color, color, color); }
// Queues a textured quad: corners in order top-left, top-right, bottom-right,
// bottom-left, with their texture coordinates, tinted by `tint`.
void pushTexturedQuad(SDL_Texture* texture, const Vector2 corners[4], const SDL_FPoint uv[4], Color tint);

// Composes the text lines first drawn in the previous frame into the atlas
// (BeginDrawing calls it, before anything of the new frame reads the atlas).
void cachePendingLines();

// Release what the text and texture halves keep on the renderer (CloseWindow calls them).
void closeTextCache();
void closeTextures();

}  // namespace rl

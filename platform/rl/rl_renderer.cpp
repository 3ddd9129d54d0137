/*
 * Reports on and controls the SDL renderer held in the shared draw state; without a renderer the
 * name reads "?" and finishing does nothing.
 */
#include "platform/rl/rl_renderer.h"

#include <SDL.h>

#include "platform/rl/rl_draw.h"

namespace rl {

void chooseRenderDriver(const char* name) { SDL_SetHint(SDL_HINT_RENDER_DRIVER, name); }

const char* rendererName() {
    SDL_Renderer* renderer = drawState().renderer;
    if (!renderer) return "?";
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return "?";
    return info.name;
}

void finishDrawing() {
    SDL_Renderer* renderer = drawState().renderer;
    if (!renderer) return;
    // The layer's own batch has to reach SDL first, or the read-back would complete without those
    // triangles.
    flushBatch();
    // Reading one pixel back makes the renderer finish every queued draw.
    Uint32 pixel = 0;
    const SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
}

const DrawCounters& drawCounters() { return drawState().counters; }
void resetDrawCounters() { drawState().counters = DrawCounters{}; }

}  // namespace rl

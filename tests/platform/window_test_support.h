// A headless window for the drawing and input tests, and frame read-back.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/rl/raylib.h"
#include "platform/rl/rl_draw.h"

namespace kestrove::test {

// Must run before SDL starts its video system, which is when the variable is read.
inline void useHeadlessVideo() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

// Opens a window with the named SDL render driver ("" for the default, accelerated one).
inline bool openTestWindow(int width, int height, const std::string& renderDriver = "") {
    useHeadlessVideo();
    // SDL reads this hint when it creates a renderer, so it has to be set before the window is
    // opened.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderDriver.c_str());
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    InitWindow(width, height, "kestrove test");
    return IsWindowReady();
}

// Gives "none" both when there is no renderer and when the query fails.
inline std::string rendererName() {
    SDL_RendererInfo info{};
    if (!rl::drawState().renderer || SDL_GetRendererInfo(rl::drawState().renderer, &info) != 0) return "none";
    return info.name;
}

// Pixels lie row by row, four bytes each, without padding. At width 10, pixel (3, 2) starts at
// byte (2 * 10 + 3) * 4 = 92. Coordinates are not checked against the size.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    Color at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return Color{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
    // Alpha is ignored, so a pixel drawn in black also counts as blank.
    bool blank(int x, int y) const {
        const Color c = at(x, y);
        return c.r == 0 && c.g == 0 && c.b == 0;
    }
};

// What has been drawn so far this frame (call before EndDrawing).
inline Frame readFrame() {
    // Shapes still waiting in the batch have to reach the renderer first, or the read-back would
    // miss them.
    rl::flushBatch();
    Frame f;
    SDL_GetRendererOutputSize(rl::drawState().renderer, &f.width, &f.height);
    f.rgba.resize(static_cast<std::size_t>(f.width) * f.height * 4);
    EXPECT_EQ(SDL_RenderReadPixels(rl::drawState().renderer, nullptr, SDL_PIXELFORMAT_RGBA32, f.rgba.data(),
                                   f.width * 4),
              0)
        << SDL_GetError();
    return f;
}

// The tolerance is inclusive and applies to each colour channel separately; alpha is not compared.
inline bool near(Color a, Color b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::string describe(Color c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

}  // namespace kestrove::test

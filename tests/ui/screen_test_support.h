// Helpers for the screen drawing tests: a hidden window of a given size, pixel
// searches over regions, and optional screenshots for people to look at
// (written only when KESTROVE_UI_SHOTS names a folder).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/window_test_support.h"
#include "ui/ui_kit.h"

namespace kestrove::test {

struct ScreenWindow {
    ScreenWindow(int width, int height) { ok = openTestWindow(width, height); }
    ~ScreenWindow() { CloseWindow(); }
    ScreenWindow(const ScreenWindow&) = delete;
    ScreenWindow& operator=(const ScreenWindow&) = delete;
    bool ok = false;
};

// Draws one frame with `draw`, returns its pixels and, when asked, saves it.
template <typename Draw>
Frame renderFrame(Draw&& draw, const std::string& shotName = "") {
    BeginDrawing();
    draw();
    Frame frame = readFrame();
    EndDrawing();
    if (const char* dir = std::getenv("KESTROVE_UI_SHOTS"); dir && *dir && !shotName.empty()) {
        std::filesystem::create_directories(dir);
        const std::string name = shotName + "-" + std::to_string(frame.width) + "x" + std::to_string(frame.height);
        TakeScreenshot((std::filesystem::path(dir) / (name + ".png")).string().c_str());
    }
    return frame;
}

inline bool anyNear(const Frame& f, Rectangle r, Color c, int tolerance) {
    for (int y = std::max(0, int(r.y)); y < std::min(f.height, int(r.y + r.height)); ++y)
        for (int x = std::max(0, int(r.x)); x < std::min(f.width, int(r.x + r.width)); ++x)
            if (near(f.at(x, y), c, tolerance)) return true;
    return false;
}

// True when every pixel of the region is within tolerance of `c`.
inline bool allNear(const Frame& f, Rectangle r, Color c, int tolerance) {
    for (int y = std::max(0, int(r.y)); y < std::min(f.height, int(r.y + r.height)); ++y)
        for (int x = std::max(0, int(r.x)); x < std::min(f.width, int(r.x + r.width)); ++x)
            if (!near(f.at(x, y), c, tolerance)) return false;
    return true;
}

inline bool sameRegion(const Frame& a, const Frame& b, Rectangle r) {
    for (int y = std::max(0, int(r.y)); y < std::min(a.height, int(r.y + r.height)); ++y)
        for (int x = std::max(0, int(r.x)); x < std::min(a.width, int(r.x + r.width)); ++x)
            if (!near(a.at(x, y), b.at(x, y), 0)) return false;
    return true;
}

// `top` drawn with alpha `alpha` (0..255) over `base`.
inline Color over(Color base, Color top, int alpha) { return lerpColor(base, top, alpha / 255.0f); }

struct WindowSize {
    int width;
    int height;
};
inline constexpr WindowSize kScreenSizes[] = {{1920, 1080}, {1280, 720}, {1152, 648}, {800, 600}};

// Test names such as "1280x720" for suites instantiated over window sizes.
inline std::string sizeName(const ::testing::TestParamInfo<WindowSize>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

}  // namespace kestrove::test

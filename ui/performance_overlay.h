// The performance overlay (F3): frame rate, recent frame times, display setup
// and a bar graph of the last 60 frames, drawn last in every frame. The frame
// times are recorded every frame, shown or not.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/settings.h"
#include "ui/ui_kit.h"

namespace kestrove {

inline constexpr int kFrameStatsSize = 1000;

// A ring of the last 1000 frame times in milliseconds, each clamped to 0..250.
struct FrameStats {
    std::array<float, kFrameStatsSize> frameMs{};
    int count = 0;  // valid entries, 0..1000
    int next = 0;   // index of the next write
};

void recordFrameTime(FrameStats& stats, float frameSeconds);
float latestFrameMs(const FrameStats& stats, float liveMs);  // liveMs while nothing is recorded
float averageFrameMs(const FrameStats& stats);               // 0 while nothing is recorded
float worstFrameMs(const FrameStats& stats);                 // 0 while nothing is recorded

// The frame cap the program sets and the overlay reports: the monitor's
// refresh rate when above 120 Hz, else 180.
int frameCapFor(int refreshRate);

// accentAlt up to 9.2 ms, accent up to 16.8 ms, else danger.
Color frameTimeColor(float ms, const UiPalette& palette);

Rectangle performanceOverlayBox(int width, int height);
struct FrameBar {
    Rectangle rect{};
    float ms = 0;
};
// Up to 60 bars, oldest first, inside the graph of the box; none below 2 frames.
std::vector<FrameBar> performanceBars(const FrameStats& stats, Rectangle box);
// "{W}x{H} {cap}fps on display {refresh}Hz, on {monitor}".
std::string performanceDisplayLine(int width, int height, int refreshRate, int monitor);

void drawPerformanceOverlay(const Settings& settings, const FrameStats& stats);

}  // namespace kestrove

/*
 * Keeps a ring of recent frame times and turns it into figures, colours and a bar graph.
 * recordFrameTime is the writer; the other functions read the ring through count and next. Until
 * the ring is full the valid entries are the first count slots, and after that the whole array, so
 * average and worst can scan from index 0 while the latest time and the bars must work back from
 * next. drawPerformanceOverlay combines them, and draws nothing when the setting is off.
 */
#include "ui/performance_overlay.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"

namespace kestrove {

void recordFrameTime(FrameStats& stats, float frameSeconds) {
    float ms = frameSeconds * 1000.0f;
    // NaN passes through std::clamp unchanged and would spoil the average for as long as it stayed
    // in the ring.
    if (std::isnan(ms)) ms = 0;
    stats.frameMs[static_cast<std::size_t>(stats.next)] = std::clamp(ms, 0.0f, 250.0f);
    stats.next = (stats.next + 1) % kFrameStatsSize;
    stats.count = std::min(stats.count + 1, kFrameStatsSize);
}

float latestFrameMs(const FrameStats& stats, float liveMs) {
    if (stats.count == 0) return liveMs;
    // The newest entry is one behind next. Adding the size first keeps the index from going
    // negative: next = 0 gives 999.
    return stats.frameMs[static_cast<std::size_t>((stats.next + kFrameStatsSize - 1) % kFrameStatsSize)];
}

float averageFrameMs(const FrameStats& stats) {
    if (stats.count <= 0) return 0;
    double sum = 0;
    // Order doesn't matter for a sum, so the wrapped ring needs no unrolling here.
    for (int i = 0; i < stats.count; ++i) sum += stats.frameMs[static_cast<std::size_t>(i)];
    return static_cast<float>(sum / stats.count);
}

float worstFrameMs(const FrameStats& stats) {
    if (stats.count <= 0) return 0;
    // The count check above matters: an empty range would yield its end iterator, which must not
    // be dereferenced.
    return *std::max_element(stats.frameMs.begin(), stats.frameMs.begin() + stats.count);
}

// 144 Hz gives 144, while 60 Hz, exactly 120 Hz and a failed query of 0 give 180.
int frameCapFor(int refreshRate) { return refreshRate > 120 ? refreshRate : 180; }

// The middle limit of 16.8 ms just admits a steady 60 fps frame of 16.67 ms.
Color frameTimeColor(float ms, const UiPalette& palette) {
    if (ms <= 9.2f) return palette.accentAlt;
    if (ms <= 16.8f) return palette.accent;
    return palette.danger;
}

// The box keeps 18 px to the right and bottom edges, and at least 14 px to the left and top on
// small windows, where it may then run over the far edges. At 1280x720 it is {970, 576, 292, 126}.
Rectangle performanceOverlayBox(int width, int height) {
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    const float bw = std::clamp(W - 28, 228.0f, 292.0f);
    return {std::max(W - bw - 18, 14.0f), std::max(H - 144, 14.0f), bw, 126};
}

std::vector<FrameBar> performanceBars(const FrameStats& stats, Rectangle box) {
    std::vector<FrameBar> bars;
    if (stats.count < 2) return bars;
    const int n = std::min(stats.count, 60);
    // Fewer frames make wider bars, so the graph is filled from the start. With 60 frames in a 292
    // px box the step is 4.4 and a bar 3.4 wide.
    const float step = (box.width - 28) / static_cast<float>(n);
    const float barWidth = std::max(step - 1, 1.0f);
    for (int j = 0; j < n; ++j) {
        // j = 0 is the oldest frame shown and j = n - 1 the newest. With next = 10 and n = 60 the
        // first index is 950, read from before the wrap.
        const float t = stats.frameMs[static_cast<std::size_t>((stats.next + j - n + kFrameStatsSize) % kFrameStatsSize)];
        // 33.4 ms or more fills the 10 px height; the 0.02 floor keeps a sliver visible for very
        // short frames. 16.7 ms gives 0.5, a 5 px bar standing on the graph's bottom edge.
        const float v = std::clamp(t / 33.4f, 0.02f, 1.0f);
        bars.push_back({{box.x + 14 + static_cast<float>(j) * step, box.y + 102 + (1 - v) * 10, barWidth, v * 10}, t});
    }
    return bars;
}

std::string performanceDisplayLine(int width, int height, int refreshRate, int monitor) {
    return std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(frameCapFor(refreshRate)) +
           "fps on display " + std::to_string(refreshRate > 0 ? refreshRate : 0) + "Hz, on " + std::to_string(monitor);
}

void drawPerformanceOverlay(const Settings& settings, const FrameStats& stats) {
    if (!settings.showPerformanceOverlay) return;
    const UiPalette p = uiPalette(settings);
    const int W = GetScreenWidth();
    const int H = GetScreenHeight();
    const Rectangle box = performanceOverlayBox(W, H);
    drawPanel(box, withAlphaByte(p.panel, 234), withAlphaByte(p.text, 76));
    const float current = latestFrameMs(stats, GetFrameTime() * 1000.0f);
    const int monitor = GetCurrentMonitor();
    const int refresh = GetMonitorRefreshRate(monitor);
    drawTextAt("Performance", box.x + 14, box.y + 10, 17, p.text);
    drawTextAt("F3", box.x + box.width - 36, box.y + 10, 14, p.textDim);
    // The colour follows the latest frame time, not the FPS number beside it, so a single slow
    // frame shows up at once.
    drawTextAt("FPS " + std::to_string(GetFPS()), box.x + 14, box.y + 38, 22, frameTimeColor(current, p));
    // Both figure lines shrink to the graph's width: with wide figures they would run past the box.
    const int inner = static_cast<int>(box.width - 28);
    const std::string figures = "frame " + formatDoubleFixed(current, 2) + "ms  avg " +
                                formatDoubleFixed(averageFrameMs(stats), 2) + "  worst " +
                                formatDoubleFixed(worstFrameMs(stats), 2);
    drawTextAt(figures, box.x + 14, box.y + 66, static_cast<float>(fitFontSize(figures, 13, inner)), p.textDim);
    const std::string display = performanceDisplayLine(W, H, refresh, monitor);
    drawTextAt(display, box.x + 14, box.y + 86, static_cast<float>(fitFontSize(display, 13, inner)), p.textDim);
    // The track covers the same 10 px band as the bars and is drawn first so that they lie on top.
    DrawRectangleRounded({box.x + 14, box.y + 102, box.width - 28, 10}, 0.5f, 4, withAlphaByte(p.panelRaised, 183));
    for (const FrameBar& bar : performanceBars(stats, box)) DrawRectangleRec(bar.rect, frameTimeColor(bar.ms, p));
}

}  // namespace kestrove

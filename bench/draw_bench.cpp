// Frame cost of the raylib-shaped drawing layer: a 1920x1080 offscreen frame
// of about 3,000 mixed calls (rounded panels, texts, notes as triangle fans,
// lines), on the accelerated and on the software renderer.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "platform/rl/raylib.h"
#include "platform/rl/rl_renderer.h"

namespace {

using kestrove::bench::threadCpuMs;
using kestrove::bench::nowMs;

// texts, textAt and textSize are parallel: index i in all three describes one text. lines holds
// end points, two consecutive ones per line.
struct Scene {
    std::vector<Rectangle> panels;
    std::vector<std::string> texts;
    std::vector<Vector2> textAt;
    std::vector<int> textSize;
    std::vector<Vector2> notes;
    std::vector<Vector2> lines;
};

Scene makeScene() {
    // The fixed seed gives both renderers and repeated runs of one build the same scene. Adding,
    // removing or reordering a draw from rng changes everything generated after it, so figures
    // from before and after such an edit are not comparable.
    std::mt19937 rng(12345);
    auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    Scene s;
    // The ranges keep panels inside the 1920x1080 frame: 1700 + 220 = 1920 and 980 + 100 = 1080.
    // Braced initialisers are evaluated left to right, which fixes the order of the random draws.
    for (int i = 0; i < 300; ++i) s.panels.push_back({uniform(0, 1700), uniform(0, 980), uniform(60, 220), uniform(30, 100)});
    const char* words[] = {"Kestrove", "accuracy", "combo", "perfect", "great", "song", "select", "burst", "lane", "hold"};
    for (int i = 0; i < 900; ++i) {
        std::string text;
        // Lengths run from 20 to 60 characters. Whole words are appended until the length is
        // reached, then resize cuts the surplus, possibly inside a word.
        const std::size_t length = 20 + rng() % 41;
        while (text.size() < length) text += std::string(words[rng() % 10]) + " ";
        text.resize(length);
        s.texts.push_back(text);
        s.textAt.push_back({uniform(0, 1500), uniform(0, 1040)});
        // Sizes are 12, 16, 20, 24 or 28, so the text load is spread over five font sizes.
        s.textSize.push_back(12 + static_cast<int>(rng() % 5) * 4);
    }
    // The margin of 40 exceeds the fan radius of 22 used in drawScene, so no note is clipped by
    // the frame's edge.
    for (int i = 0; i < 1000; ++i) s.notes.push_back({uniform(40, 1880), uniform(40, 1040)});
    for (int i = 0; i < 800; ++i) s.lines.push_back({uniform(0, 1920), uniform(0, 1080)});
    return s;
}

// Each kind is one bit, so a mask can combine them; kAll is their sum and has to grow with any new
// kind.
enum Parts { kPanels = 1, kNotes = 2, kLines = 4, kTexts = 8, kAll = 15 };

void drawScene(const Scene& s, int frame, int parts) {
    ClearBackground(Color{18, 20, 28, 255});
    // The camera offset cycles through 0, 1 and 2 pixels, so consecutive frames differ. Texts are
    // drawn after EndMode2D and stay in place.
    BeginMode2D(Camera2D{{static_cast<float>(frame % 3), 0}, {0, 0}, 0, 1});
    if (parts & kPanels) for (const Rectangle& r : s.panels) {
        DrawRectangleRounded(r, 0.2f, 6, Color{40, 44, 60, 230});
        DrawRectangleRoundedLinesEx(r, 0.2f, 6, 2, Color{90, 100, 140, 255});
    }
    if (parts & kNotes) for (std::size_t i = 0; i < s.notes.size(); ++i) {
        const Vector2 c = s.notes[i];
        Vector2 fan[10];
        fan[0] = c;
        // Nine rim points make eight segments: k = 8 gives a full turn and lands on the point of k
        // = 0, closing the circle. With the centre in fan[0] that is ten points.
        for (int k = 0; k < 9; ++k) {
            const float a = static_cast<float>(k) / 8.0f * 6.2831853f;
            fan[k + 1] = {c.x + 22 * std::cos(a), c.y + 22 * std::sin(a)};
        }
        DrawTriangleFan(fan, 10, i % 2 ? SKYBLUE : PINK);
    }
    // The step of 2 takes the points in pairs, so 800 points give 400 lines; the bound i + 1 would
    // skip an unpaired last point.
    if (parts & kLines) for (std::size_t i = 0; i + 1 < s.lines.size(); i += 2) DrawLineEx(s.lines[i], s.lines[i + 1], 2, Color{255, 255, 255, 90});
    EndMode2D();
    if (parts & kTexts) for (std::size_t i = 0; i < s.texts.size(); ++i)
        DrawText(s.texts[i].c_str(), static_cast<int>(s.textAt[i].x), static_cast<int>(s.textAt[i].y), s.textSize[i], RAYWHITE);
}

// This has to follow drawScene when its calls change. The full scene counts 600 panel calls, 900
// texts, 1000 notes and 400 lines, plus 1 whatever the mask: 2901.
int callsPerFrame(const Scene& s, int parts) {
    return static_cast<int>((parts & kPanels ? s.panels.size() * 2 : 0) + (parts & kTexts ? s.texts.size() : 0) +
                            (parts & kNotes ? s.notes.size() : 0) + (parts & kLines ? s.lines.size() / 2 : 0)) +
           1;
}

const char* partsLabel(int parts) {
    switch (parts) {
        case kPanels: return ", panels only";
        case kNotes: return ", notes only";
        case kLines: return ", lines only";
        case kTexts: return ", texts only";
        default: return "";
    }
}

void run(const char* label, const char* driver, const Scene& scene, int frames, int parts) {
    // The driver is chosen before InitWindow because the renderer is created along with the
    // window.
    rl::chooseRenderDriver(driver);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    InitWindow(1920, 1080, "draw bench");
    if (!IsWindowReady()) {
        std::printf("%s: no window\n", label);
        return;
    }
    const char* rendererName = rl::rendererName();
    // A target of 0 switches off raylib's frame limiter, whose waiting would otherwise be part of
    // each time.
    SetTargetFPS(0);
    // Whole frames: each one is waited for until its pixels exist, as a
    // window's buffer swap would. Then the calls alone, which the renderer may
    // still be working through after EndDrawing returns.
    double total = 0, worst = 0, submitted = 0, threadCpu = 0;
    // The first ten frames are drawn but not counted, so one-time work such as loading glyphs
    // stays out of the mean and the worst.
    const int warmup = 10;
    for (int f = 0; f < frames + warmup; ++f) {
        const auto start = std::chrono::steady_clock::now();
        BeginDrawing();
        drawScene(scene, f, parts);
        rl::finishDrawing();
        EndDrawing();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (f >= warmup) {
            total += ms;
            worst = std::max(worst, ms);
        }
    }
    // Leaving out finishDrawing is the only change to the drawing here. No second warm-up is
    // needed, since the loop above has already drawn this scene in this window.
    for (int f = 0; f < frames; ++f) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMs();
        BeginDrawing();
        drawScene(scene, f, parts);
        EndDrawing();
        threadCpu += threadCpuMs() - cpuStart;
        submitted += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    std::printf(
        "%s (%s)%s: %d calls/frame, %d frames: mean %.2f ms, worst %.2f ms; calls alone: mean %.2f ms, of it %.2f ms "
        "CPU on the drawing thread\n",
        label, rendererName, partsLabel(parts), callsPerFrame(scene, parts), frames, total / frames,
        worst, submitted / frames, threadCpu / frames);
    CloseWindow();
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 300;
    std::string only;  // "accelerated" or "software"; both when empty
    bool breakdown = false;  // also each kind of call on its own
    for (int i = 1; i + 1 < argc; ++i) {
        // atoi gives 0 for text that is not a number, so such a value ends up as the minimum of 4
        // frames. That minimum also keeps the divisions in run away from zero.
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(4, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--renderer") == 0) only = argv[i + 1];
    }
    // This flag takes no value, so its loop also looks at the last argument, which the loop above
    // never tests as an option name.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--breakdown") == 0) breakdown = true;
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const Scene scene = makeScene();
    for (int parts : {kAll, kPanels, kNotes, kLines, kTexts}) {
        // kAll comes first in the list, so without --breakdown the loop stops after the full
        // scene.
        if (parts != kAll && !breakdown) break;
        if (only.empty() || only == "accelerated") run("accelerated", "", scene, frames, parts);
        if (only.empty() || only == "software") run("software", "software", scene, frames, parts);
    }
    return 0;
}

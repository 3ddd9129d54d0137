// A small window that shows the raylib-shaped layer at work: panels, text,
// notes and a moving camera. Runs until closed, or for --frames N frames;
// --screenshot FILE saves the last frame.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/rl/raylib.h"

int main(int argc, char** argv) {
    // Frame numbers start at 0, so -1 matches none of them and the demo runs until the window is
    // closed.
    int frames = -1;
    const char* screenshot = nullptr;
    // Stopping one argument early keeps argv[i + 1] inside the array; a flag given last, without
    // its value, is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--screenshot") == 0) screenshot = argv[i + 1];
    }
    // raylib reads these flags while it creates the window, so they have to be set before
    // InitWindow.
    SetConfigFlags(FLAG_VSYNC_HINT | FLAG_WINDOW_RESIZABLE);
    InitWindow(960, 540, "Kestrove layer demo");
    if (!IsWindowReady()) {
        std::fprintf(stderr, "no window could be opened\n");
        return 1;
    }
    SetTargetFPS(60);
    for (int frame = 0; !WindowShouldClose() && frame != frames; ++frame) {
        const float t = static_cast<float>(GetTime());
        const int w = GetScreenWidth(), h = GetScreenHeight();
        BeginDrawing();
        ClearBackground(Color{18, 20, 28, 255});
        DrawRectangleGradientV(0, 0, w, h / 3, Color{40, 30, 80, 255}, Color{18, 20, 28, 255});
        const Rectangle panel{40, 40, 420, 200};
        DrawRectangleRounded(panel, 0.12f, 8, Color{40, 44, 60, 235});
        DrawRectangleRoundedLinesEx(panel, 0.12f, 8, 2, Color{120, 130, 190, 255});
        DrawText("Kestrove", 60, 56, 40, RAYWHITE);
        DrawText("DejaVu Sans through the glyph cache: 0123456789", 60, 110, 16, LIGHTGRAY);
        const std::string fps = "FPS " + std::to_string(GetFPS()) + "   frame " +
                                std::to_string(static_cast<int>(GetFrameTime() * 1000.0f)) + " ms";
        DrawText(fps.c_str(), 60, 140, 20, GOLD);
        const Vector2 mouse = GetMousePosition();
        DrawText(CheckCollisionPointRec(mouse, panel) ? "mouse over the panel" : "move the mouse over the panel", 60, 180,
                 18, SKYBLUE);
        DrawRectangleLinesEx({500, 40, 200, 120}, 4, ORANGE);
        // The camera offset swings 3 px to either side, about three times a second. Only what is
        // drawn before EndMode2D shakes; the shapes after it stay still.
        BeginMode2D(Camera2D{{std::sin(t * 20) * 3, 0}, {0, 0}, 0, 1});
        for (int lane = 0; lane < 4; ++lane) {
            const float x = 540 + lane * 90.0f;
            DrawLineEx({x, 200}, {x, 520}, 2, Color{255, 255, 255, 60});
            // Notes fall 180 px a second from y 220 and wrap after 280 px. At t = 1, lane 2 gives
            // 180 + 140 = 320, which wraps to 40, so y is 260.
            const float y = 220 + std::fmod(t * 180 + lane * 70, 280);
            Vector2 fan[9];
            fan[0] = {x, y};
            for (int k = 0; k < 8; ++k) {
                // Dividing by 7 puts the first and last of the eight rim points at the same place,
                // angle 0 and a full turn, which closes the shape.
                const float a = k / 7.0f * 6.2831853f;
                fan[k + 1] = {x + 24 * std::cos(a), y + 24 * std::sin(a)};
            }
            DrawTriangleFan(fan, 9, lane % 2 ? PINK : SKYBLUE);
            DrawCircleLines(static_cast<int>(x), 480, 26, WHITE);
        }
        EndMode2D();
        DrawTriangle({80, 300}, {200, 300}, {140, 400}, GREEN);
        DrawCircleV({300, 350}, 50, Color{230, 41, 55, 200});
        DrawRectangleGradientH(40, 440, 400, 40, VIOLET, DARKBLUE);
        DrawLine(40, 500, 440, 500, YELLOW);
        // With --frames 3 this holds for frame 2, once its drawing calls are done. Without
        // --frames no image is saved.
        if (screenshot && frame + 1 == frames) TakeScreenshot(screenshot);
        EndDrawing();
    }
    CloseWindow();
    return 0;
}

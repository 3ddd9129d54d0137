// Window, frame loop and time over SDL2. Like raylib, EndDrawing presents the
// frame, waits out the target frame time and then polls the next frame's input,
// so a press is seen for exactly one frame. Events are taken from the system
// during the frame as well, so each keeps close to the moment it came.
#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/atomic_file.h"
#include "platform/rl/raylib.h"
#include "platform/rl/rl_draw.h"
#include "platform/rl/rl_events.h"
#include "platform/rl/rl_input_state.h"
#include "platform/rl/rl_screen_recording.h"
#include "platform/rl/rl_signals.h"

namespace {

// Size of the ring of frame times that GetFPS averages. At 60 frames a second it spans half a
// second, so the reading needs that long to settle after a change of pace.
constexpr int kFpsFrames = 30;

// CloseWindow puts this struct back to its defaults except for configFlags, so the initial values
// below also describe a closed window.
struct WindowState {
    unsigned int configFlags = 0;
    bool ready = false;
    bool shouldClose = false;
    int exitKey = KEY_ESCAPE;
    // Cached window size, refreshed by InitWindow, SetWindowSize and the end of EndDrawing, so a
    // resize by the user does not show up halfway through a frame.
    int width = 0;
    int height = 0;
    double targetFrame = 0.0;  // seconds; 0 paces nothing
    Uint64 startCounter = 0;
    // Counter value of the last input collection, not of the last draw call; both the frame time
    // and the wait deadline are measured from it.
    Uint64 lastFrameEnd = 0;
    double frameTime = 0.0;
    std::array<double, kFpsFrames> recentFrames{};
    int recentCount = 0;
    int recentNext = 0;
    int screenshotCounter = 0;
};

// A function-local static exists from its first use, so flags, exit key and target rate can be set
// before InitWindow.
WindowState& windowState() {
    static WindowState state;
    return state;
}

// The subtraction is unsigned: `from` must not lie after `to`, or the result wraps to a huge time
// instead of going negative.
double secondsBetween(Uint64 from, Uint64 to) {
    return static_cast<double>(to - from) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// How often the frame-cap wait takes waiting events, which bounds how far
// an event's time may lie after the moment it arrived.
constexpr double kWaitPumpSeconds = 0.0005;

// Sleeps most of the wait in single milliseconds and spins the last part, so
// frames keep their pace even where the system's sleep is coarse; events that
// arrive meanwhile are taken as they come.
void waitUntil(Uint64 deadline) {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    for (;;) {
        // Pumping comes before the clock check, so events are offered a turn even when the
        // deadline has already passed.
        rl::pumpSystemEventsEvery(kWaitPumpSeconds);
        const Uint64 now = SDL_GetPerformanceCounter();
        if (now >= deadline) return;
        const double left = static_cast<double>(deadline - now) / static_cast<double>(frequency);
        // With 5 ms left this sleeps in steps of about 1 ms until 2 ms or less remain, then loops
        // without sleeping. The 2 ms margin absorbs a sleep that overruns its millisecond.
        if (left > 0.002) SDL_Delay(1);
    }
}

SDL_Renderer* createRenderer(SDL_Window* window, bool vsync) {
    const Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, flags);
    // The software fallback asks for no vsync, so frames are then paced by the target frame time
    // alone, if one is set.
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return renderer;
}

// An SDL output stream into a string, so screenshots go through the atomic write.
Sint64 stringSize(SDL_RWops* rw) { return static_cast<Sint64>(static_cast<std::string*>(rw->hidden.unknown.data1)->size()); }
// The stream can only be written front to back: seeking reports failure and reading yields
// nothing.
Sint64 stringSeek(SDL_RWops*, Sint64, int) { return -1; }
size_t stringRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
// SDL2 expects the number of objects written, not bytes, so `count` is returned although size *
// count bytes are appended.
size_t stringWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    static_cast<std::string*>(rw->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
    return count;
}
// Frees just the stream object; the string belongs to encodePng's caller and keeps the bytes.
int stringClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

bool encodePng(SDL_Surface* surface, std::string& bytes) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return false;
    rw->size = stringSize;
    rw->seek = stringSeek;
    rw->read = stringRead;
    rw->write = stringWrite;
    rw->close = stringClose;
    rw->hidden.unknown.data1 = &bytes;
    // The final 1 makes SDL_image close the stream, which reaches stringClose, so `rw` must not be
    // used or freed after this call.
    return IMG_SavePNG_RW(surface, rw, 1) == 0;
}

// Overwrites the oldest entry once the ring is full. Until then the entries fill from index 0
// upwards, which lets GetFPS read the first recentCount slots without looking at recentNext.
void recordFrameTime(WindowState& w, double seconds) {
    w.frameTime = seconds;
    w.recentFrames[w.recentNext] = seconds;
    w.recentNext = (w.recentNext + 1) % kFpsFrames;
    if (w.recentCount < kFpsFrames) ++w.recentCount;
}

}  // namespace

namespace rl {

DrawState& drawState() {
    static DrawState state;
    return state;
}

}  // namespace rl

// Replaces the whole flag set rather than adding to it. InitWindow reads the flags, so a change
// while the window is open waits for the next InitWindow.
void SetConfigFlags(unsigned int flags) { windowState().configFlags = flags; }

void InitWindow(int width, int height, const char* title) {
    rl::ignoreBrokenPipeOnce();
    WindowState& w = windowState();
    rl::DrawState& d = rl::drawState();
    if (w.ready) return;
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    // Must be set before SDL_Init, which otherwise installs handlers that turn an interrupt signal
    // into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // raylib reads the gamepad whether or not the window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");  // closing is the window's close button, not Ctrl+C
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "WARNING: SYSTEM: Failed to initialize video: %s\n", SDL_GetError());
        return;
    }
    Uint32 windowFlags = SDL_WINDOW_SHOWN;
    if (w.configFlags & FLAG_WINDOW_RESIZABLE) windowFlags |= SDL_WINDOW_RESIZABLE;
    if (w.configFlags & FLAG_WINDOW_UNDECORATED) windowFlags |= SDL_WINDOW_BORDERLESS;
    // Hidden has to take the shown flag away as well, since the two contradict each other.
    if (w.configFlags & FLAG_WINDOW_HIDDEN) windowFlags = (windowFlags & ~SDL_WINDOW_SHOWN) | SDL_WINDOW_HIDDEN;
    if (w.configFlags & FLAG_WINDOW_MAXIMIZED) windowFlags |= SDL_WINDOW_MAXIMIZED;
    if (w.configFlags & FLAG_WINDOW_MINIMIZED) windowFlags |= SDL_WINDOW_MINIMIZED;
    if (w.configFlags & FLAG_WINDOW_TOPMOST) windowFlags |= SDL_WINDOW_ALWAYS_ON_TOP;
    if (w.configFlags & FLAG_FULLSCREEN_MODE) windowFlags |= SDL_WINDOW_FULLSCREEN;
    d.window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                windowFlags);
    if (d.window) d.renderer = createRenderer(d.window, (w.configFlags & FLAG_VSYNC_HINT) != 0);
    // Either step may have failed, so what exists is undone in reverse order. The message is
    // printed first because later SDL calls may replace the error text. `ready` stays false, which
    // makes WindowShouldClose answer true.
    if (!d.window || !d.renderer) {
        std::fprintf(stderr, "WARNING: SYSTEM: Failed to open the window: %s\n", SDL_GetError());
        if (d.renderer) SDL_DestroyRenderer(d.renderer);
        if (d.window) SDL_DestroyWindow(d.window);
        d = rl::DrawState{};
        SDL_Quit();
        return;
    }
    SDL_SetRenderDrawBlendMode(d.renderer, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    // Asks the renderer what it really is instead of trusting the request, because createRenderer
    // may have fallen back.
    d.softwareRenderer = SDL_GetRendererInfo(d.renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    // The system may grant another size than the one asked for, for example when the window is
    // maximized or fullscreen.
    SDL_GetWindowSize(d.window, &w.width, &w.height);
    w.ready = true;
    w.shouldClose = false;
    w.startCounter = w.lastFrameEnd = SDL_GetPerformanceCounter();
    w.frameTime = 0.0;
    w.recentCount = w.recentNext = 0;
    rl::rlInputReset();
    // Gamepads already plugged in arrive as added events with the first poll.
    SDL_PumpEvents();
}

void CloseWindow(void) {
    WindowState& w = windowState();
    rl::DrawState& d = rl::drawState();
    if (!w.ready) return;
    // Everything that depends on the renderer goes before it. SDL frees a renderer's textures
    // along with it, so calling closeTextures later would destroy the same textures a second time
    // through stale pointers.
    rl::stopScreenRecording();
    rl::closeTextCache();
    rl::closeTextures();
    rl::closeSystemInput();
    SDL_DestroyRenderer(d.renderer);
    SDL_DestroyWindow(d.window);
    d = rl::DrawState{};
    IMG_Quit();
    SDL_Quit();
    // The flags outlive the window for a later InitWindow; the exit key, target rate and
    // screenshot counter return to their defaults.
    const unsigned int flags = w.configFlags;
    w = WindowState{};
    w.configFlags = flags;
}

bool IsWindowReady(void) { return windowState().ready; }

// True without a window, so a loop that runs until this is true ends at once when InitWindow
// failed.
bool WindowShouldClose(void) { return windowState().ready ? windowState().shouldClose : true; }

void SetExitKey(int key) { windowState().exitKey = key; }

// 60 gives about 0.0167 s per frame; zero or a negative rate turns the wait in EndDrawing off.
void SetTargetFPS(int fps) { windowState().targetFrame = fps > 0 ? 1.0 / fps : 0.0; }

int GetScreenWidth(void) { return windowState().width; }
int GetScreenHeight(void) { return windowState().height; }

int GetCurrentMonitor(void) {
    const rl::DrawState& d = rl::drawState();
    if (!d.window) return 0;
    const int index = SDL_GetWindowDisplayIndex(d.window);
    return index < 0 ? 0 : index;
}

int GetMonitorRefreshRate(int monitor) {
    if (!windowState().ready) return 0;
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(monitor, &mode) != 0) return 0;
    // SDL reports 0 when the rate is unknown, so callers can't tell that from a failed query.
    return mode.refresh_rate;
}

int GetMonitorWidth(int monitor) {
    if (!windowState().ready) return 0;
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(monitor, &mode) != 0) return 0;
    return mode.w;
}

int GetMonitorHeight(int monitor) {
    if (!windowState().ready) return 0;
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(monitor, &mode) != 0) return 0;
    return mode.h;
}

void SetWindowSize(int width, int height) {
    WindowState& w = windowState();
    rl::DrawState& d = rl::drawState();
    if (!w.ready || !d.window || width < 1 || height < 1) return;
    SDL_SetWindowSize(d.window, width, height);
    SDL_SetWindowPosition(d.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    // Read back because the system may not grant the exact size; the getters then report the size
    // SDL holds.
    SDL_GetWindowSize(d.window, &w.width, &w.height);
}

void BeginDrawing(void) {
    rl::DrawState& d = rl::drawState();
    if (windowState().ready) rl::pumpSystemEvents();
    d.cameraOn = false;
    rl::cachePendingLines();
}

void EndDrawing(void) {
    WindowState& w = windowState();
    rl::DrawState& d = rl::drawState();
    if (!w.ready) return;
    // Batched quads must reach the renderer before the screenshot and recording code below and
    // before the present.
    rl::flushBatch();
    d.cameraOn = false;
    ++d.frameIndex;
    // raylib's own screenshot key, and with Ctrl its GIF recording key; a number already taken is skipped,
    // so no earlier screenshot is overwritten.
    const bool ctrlDown = IsKeyDown(KEY_LEFT_CONTROL) || IsKeyDown(KEY_RIGHT_CONTROL);
    rl::screenRecordingFrame(IsKeyPressed(KEY_F12) && ctrlDown);
    // The key state still belongs to the frame being finished, since new input is collected
    // further down. The capture also has to precede the present, after which SDL leaves the back
    // buffer's contents undefined.
    if (IsKeyPressed(KEY_F12) && !ctrlDown) {
        char name[64] = "";
        std::error_code ec;
        bool free = false;
        // The counter keeps its place between screenshots. If 000 and 001 exist, the search takes
        // 002 and leaves the counter at 3. A name that can't be checked counts as taken, and after
        // 999 the search gives up.
        while (!free && w.screenshotCounter < 1000) {
            std::snprintf(name, sizeof name, "screenshot%03d.png", w.screenshotCounter++);
            free = !std::filesystem::exists(name, ec) && !ec;
        }
        if (free) TakeScreenshot(name);
        else std::fprintf(stderr, "WARNING: SYSTEM: No free screenshot name left in this folder\n");
    }
    rl::pumpSystemEvents();  // a present may block until the display's next refresh
    const double presentStart = rl::counterSeconds();
    SDL_RenderPresent(d.renderer);
    d.counters.driverSeconds += rl::counterSeconds() - presentStart;

    if (w.targetFrame > 0.0) {
        const auto target = static_cast<Uint64>(w.targetFrame * static_cast<double>(SDL_GetPerformanceFrequency()));
        // The deadline counts from the last collection, so drawing time is part of the frame: at
        // 60 FPS, 10 ms of work leaves about 6.7 ms to wait. A late frame skips the wait, and the
        // next one gets its full length.
        if (SDL_GetPerformanceCounter() - w.lastFrameEnd < target) waitUntil(w.lastFrameEnd + target);
    }
    // A frame lasts from one collection of input to the next, so the match
    // clock, advanced by frame times, meets each collection instant.
    const rl::CollectedEvents collected = rl::collectSystemEvents(w.exitKey, w.startCounter);
    // One counter value both ends this frame and starts the next. Reading the clock again here
    // would leave small gaps, and the frame times would no longer add up to the time elapsed.
    recordFrameTime(w, secondsBetween(w.lastFrameEnd, collected.counter));
    w.lastFrameEnd = collected.counter;
    // Set but not cleared here, so a close request stays in force until the window is closed or
    // opened again.
    if (collected.window.closeRequested) w.shouldClose = true;
    if (collected.window.resized) {
        w.width = collected.window.width;
        w.height = collected.window.height;
    }
}

void ClearBackground(Color color) {
    rl::DrawState& d = rl::drawState();
    if (!d.renderer) return;
    // Quads still in the batch were drawn before the clear; without this flush they would appear
    // on top of it.
    rl::flushBatch();
    SDL_SetRenderDrawColor(d.renderer, color.r, color.g, color.b, color.a);
    SDL_RenderClear(d.renderer);
}

void BeginMode2D(Camera2D camera) {
    rl::DrawState& d = rl::drawState();
    d.cameraOn = true;
    d.camera = camera;
    const float radians = camera.rotation * static_cast<float>(M_PI) / 180.0f;
    // Zoom is folded into the sine and cosine, so one rotation step also scales: rotation 90 with
    // zoom 2 gives a cosine near 0 and a sine of 2.
    d.cameraCos = std::cos(radians) * camera.zoom;
    d.cameraSin = std::sin(radians) * camera.zoom;
}

void EndMode2D(void) { rl::drawState().cameraOn = false; }

float GetFrameTime(void) { return static_cast<float>(windowState().frameTime); }

double GetTime(void) {
    const WindowState& w = windowState();
    if (!w.ready) return 0.0;
    return secondsBetween(w.startCounter, SDL_GetPerformanceCounter());
}

int GetFPS(void) {
    const WindowState& w = windowState();
    if (w.recentCount == 0) return 0;
    double total = 0.0;
    for (int i = 0; i < w.recentCount; ++i) total += w.recentFrames[i];
    // Divides frames by total time rather than averaging rates, so slow frames weigh by their
    // length: 30 frames in 0.5 s read as 60.
    return total > 0.0 ? static_cast<int>(std::lround(w.recentCount / total)) : 0;
}

void TakeScreenshot(const char* fileName) {
    if (!rl::drawState().renderer || !fileName) return;
    int width = 0;
    int height = 0;
    std::vector<Uint8> pixels;
    std::string bytes;
    std::string error;
    bool ok = rl::readFrameRgba(width, height, pixels);
    if (ok) {
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
        // The surface borrows `pixels` without copying, so the vector must outlive it. The chain
        // stops at the first failure, and the file is written only once the whole PNG is in
        // memory.
        ok = surface && encodePng(surface, bytes) && kestrove::writeFileAtomically(fileName, bytes, error);
        SDL_FreeSurface(surface);
    }
    if (ok) std::fprintf(stderr, "INFO: SYSTEM: [%s] Screenshot taken successfully\n", fileName);
    else std::fprintf(stderr, "WARNING: SYSTEM: [%s] Screenshot could not be saved %s\n", fileName, error.c_str());
}

/*
 * Turns drawn frames into an animated GIF. Each screenRecordingFrame call compares the performance
 * counter with a deadline and, when a frame is due, reads the picture back and appends it to the
 * one process-wide Recording. A toggle, a reached limit or an outside call ends the recording,
 * which then goes to disk under a free name. Reading back has to happen before presenting, because
 * SDL does not keep the back buffer's content afterwards.
 */
#include "platform/rl/rl_screen_recording.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/atomic_file.h"
#include "platform/rl/rl_draw.h"
#include "platform/rl/rl_gif.h"

namespace rl {

namespace {

struct Recording {
    bool running = false;
    GifWriter gif;
    Uint64 nextCapture = 0;  // performance counter of the next due frame
    std::vector<std::uint8_t> scratch;  // one read-back frame, reused
};

Recording& recording() {
    static Recording state;
    return state;
}

void captureFrame(Recording& r) {
    int width = 0;
    int height = 0;
    if (!readFrameRgba(width, height, r.scratch)) return;
    // The first successful read sets the size the GIF begins with; a failed read leaves the count
    // at 0, so the next due frame tries again.
    if (r.gif.frameCount == 0) r.gif = beginGif(width, height);
    // GIF delays are in hundredths of a second: 0.1 * 100 + 0.5 truncates to 10.
    const int centiseconds = static_cast<int>(kRecordingFrameSeconds * 100.0 + 0.5);
    addGifFrame(r.gif, r.scratch.data(), width, height, centiseconds);
}

}  // namespace

bool readFrameRgba(int& width, int& height, std::vector<std::uint8_t>& rgba) {
    DrawState& d = drawState();
    if (!d.renderer) return false;
    flushBatch();
    width = height = 0;
    if (SDL_GetRendererOutputSize(d.renderer, &width, &height) != 0 || width <= 0 || height <= 0) return false;
    rgba.resize(static_cast<std::size_t>(width) * height * 4);
    if (SDL_RenderReadPixels(d.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) != 0) return false;
    // The frame has no meaningful alpha; what is saved is opaque like the window.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

bool isScreenRecording() { return recording().running; }

void screenRecordingFrame(bool toggle) {
    Recording& r = recording();
    if (toggle && r.running) {
        stopScreenRecording();
        return;
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    const auto interval =
        static_cast<Uint64>(kRecordingFrameSeconds * static_cast<double>(SDL_GetPerformanceFrequency()));
    if (toggle) {
        r.running = true;
        r.gif = GifWriter{};
        // Due at once, so the call that starts the recording also captures its first frame.
        r.nextCapture = now;
        std::fprintf(stderr, "INFO: SYSTEM: Start animated GIF recording\n");
    }
    if (!r.running || now < r.nextCapture) return;
    captureFrame(r);
    // Keep to the 10-per-second grid; a long stall starts a new grid instead of capturing a burst.
    r.nextCapture += interval;
    // With an interval of 100 and a deadline of 1000, a capture at 1030 makes 1100 next; one at
    // 1250 finds 1100 already past and takes 1350.
    if (r.nextCapture <= now) r.nextCapture = now + interval;
    if (r.gif.frameCount >= kRecordingMaxFrames || r.gif.bytes.size() >= kRecordingMaxBytes) stopScreenRecording();
}

void stopScreenRecording() {
    Recording& r = recording();
    if (!r.running) return;
    r.running = false;
    r.scratch = {};
    if (r.gif.frameCount == 0) {
        std::fprintf(stderr, "WARNING: SYSTEM: Animated GIF recording has no frames to save\n");
        return;
    }
    // A number already taken is skipped, so no earlier recording is overwritten.
    char name[64] = "";
    std::error_code ec;
    bool found = false;
    for (int number = 0; !found && number < 1000; ++number) {
        std::snprintf(name, sizeof name, "screenrec%03d.gif", number);
        found = !std::filesystem::exists(name, ec) && !ec;
    }
    // Reported when no number from 000 to 999 was free, since the && then skips the write.
    std::string error = "no free name left in this folder";
    const bool ok = found && kestrove::writeFileAtomically(name, finishGif(r.gif), error);
    r.gif = GifWriter{};
    if (ok) std::fprintf(stderr, "INFO: SYSTEM: [%s] Animated GIF recording saved\n", name);
    else std::fprintf(stderr, "WARNING: SYSTEM: Animated GIF recording could not be saved: %s\n", error.c_str());
}

}  // namespace rl

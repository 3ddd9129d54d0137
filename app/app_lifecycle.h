// Start-up and shutdown of the program: the window and audio device, the
// stores of the data folder, the match and audio from the settings, the
// network and presence clients, the first screen and the command-line import;
// at the end every store saved and everything released in a fixed order.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "app/app_state.h"

namespace kestrove {

inline constexpr int kRequestedWindowWidth = 1920;
inline constexpr int kRequestedWindowHeight = 1080;

// What tests change about start-up; the game passes none of it.
struct StartOptions {
    std::optional<std::filesystem::path> dataDir;  // else chooseDataRoot
    bool hiddenWindow = false;
    std::optional<int> windowWidth;   // else the requested size, fitted to the display
    std::optional<int> windowHeight;
    bool versionCheck = true;
    std::optional<float> fixedFrameSeconds;
};

// A hidden window of the size on this data folder, no version check, a
// fixed 60 Hz frame time: how tests and benchmarks run the shell.
StartOptions headlessStartOptions(const std::filesystem::path& dataDir, int width, int height);

struct WindowSize {
    int width = 0;
    int height = 0;
};

// The requested size when the monitor holds it (or its size is unknown), else
// the same shape scaled to 90% of the monitor, so a small display shows the
// whole window.
WindowSize fittedWindowSize(int requestedWidth, int requestedHeight, int monitorWidth, int monitorHeight);

// Start-up steps 1 to 15; the frame loop comes next.
void startUp(AppState& app, int argc, const char* const* argv, const StartOptions& options = {});

// Imports the paths given on the command line, in order. The status line
// shows one path's own message, or for several one sentence of their summed
// counts.
void importCommandLinePaths(AppState& app, const std::vector<std::filesystem::path>& paths);

// Saves every store and releases the window, audio, presence and jobs. A job
// still waiting on the network is told to stop, so this never hangs on it.
void shutDown(AppState& app);

// The whole program: start-up, the frame loop until the window closes, shutdown.
int runGame(int argc, const char* const* argv);

}  // namespace kestrove

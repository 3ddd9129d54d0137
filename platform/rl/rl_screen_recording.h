// The window's animated GIF recording, toggled by Ctrl+F12 like the screenshot
// key beside it: frames are read back at 10 per second while it runs and saved
// as the first free "screenrecNNN.gif" in the working folder when it stops.
#pragma once

#include <cstdint>
#include <vector>

namespace rl {

// One frame is captured every this many seconds; the GIF shows each for as long.
constexpr double kRecordingFrameSeconds = 0.1;
// A recording stops and saves by itself past this length or this much compressed data.
constexpr int kRecordingMaxFrames = 600;
constexpr std::size_t kRecordingMaxBytes = 256u << 20;

// Reads the frame drawn so far as opaque RGBA rows; false without a renderer or when the read fails.
bool readFrameRgba(int& width, int& height, std::vector<std::uint8_t>& rgba);
// Called by EndDrawing before presenting: starts or stops on a toggle, captures the frame when one is due.
void screenRecordingFrame(bool toggle);
// True between a start and the save.
bool isScreenRecording();
// Stops and saves a running recording (CloseWindow calls it); nothing when none runs.
void stopScreenRecording();

}  // namespace rl

// Animated GIF89a writing for the screen recorder, with no window behind it:
// RGBA frames go in, file bytes come out. Each frame is quantised to one fixed
// palette and compressed the moment it is added, so a recording holds only
// compressed bytes, never raw frames.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace rl {

// Colour levels of the fixed palette: red x green x blue (the eye tells greens apart best).
constexpr int kGifRedLevels = 6;
constexpr int kGifGreenLevels = 7;
constexpr int kGifBlueLevels = 6;

struct GifWriter {
    int width = 0;   // logical screen; every frame is cropped or padded to it
    int height = 0;
    int frameCount = 0;
    std::string bytes;  // header, palette, loop extension and frames so far; no trailer
};

// Starts a GIF that loops forever; width and height are clamped to 1..65535.
GifWriter beginGif(int width, int height);
// Appends one frame of width*height RGBA pixels (rows of width*4 bytes) shown for
// delayCentiseconds; parts outside the logical screen are cut off, missing parts are black.
void addGifFrame(GifWriter& gif, const std::uint8_t* rgba, int width, int height, int delayCentiseconds = 10);
// The finished file: everything so far plus the trailer. The writer stays usable for more frames.
std::string finishGif(const GifWriter& gif);

// The palette entry a colour is stored as, and that entry's colour.
std::uint8_t gifPaletteIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b);
std::array<std::uint8_t, 3> gifPaletteColor(std::uint8_t index);

}  // namespace rl

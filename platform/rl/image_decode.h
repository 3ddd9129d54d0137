// Images from files for textures, decoded only after their header showed a
// size within bounds, and off the main thread: one image worker decodes in
// request order, the main thread asks without waiting whether a decode is
// done and then makes the texture from the finished pixels.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rl/raylib.h"

namespace kestrove {

struct ImageLimits {
    int32_t maxWidth = 4096;
    int32_t maxHeight = 4096;
    uint64_t maxFileBytes = 64ULL * 1024 * 1024;
};

// Pictures drawn in the screens' boxes (song-select backgrounds and banners).
inline constexpr ImageLimits kScreenImageLimits{};
// Avatars are drawn a few dozen pixels wide and downloaded up to 2 MiB.
inline constexpr ImageLimits kAvatarImageLimits{2048, 2048, 2097152};

enum class ImageFailure { None, Missing, TooLarge, Unreadable };

// Finished pixels: 8-bit RGBA rows of width * 4 bytes, top row first.
struct DecodedImage {
    ImageFailure failure = ImageFailure::None;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<unsigned char> rgba;
};

// Reads, checks and decodes one file, blocking; safe on any thread. A file
// above the limits (its byte count, or the size its header declares) is
// TooLarge before any decoder runs; a file of no known format, or one whose
// decoder fails, is Unreadable.
DecodedImage decodeImageFile(const std::filesystem::path& path, const ImageLimits& limits);

// How many files reached a decoder so far in this process: lets a test see
// that a refusal decoded nothing.
uint64_t imageDecoderRuns();

struct ImageDecodeState;

// One decode handed to the image worker; empty when none was asked for.
// Dropping it never waits for the worker.
struct ImageDecode {
    std::shared_ptr<ImageDecodeState> state;
};

ImageDecode startImageDecode(std::filesystem::path path, ImageLimits limits);
bool isImageDecodePending(const ImageDecode& decode);  // asked for and not yet taken
// The result once done (the handle is then empty); nothing before.
std::optional<DecodedImage> takeDecodedImage(ImageDecode& decode);
// Forgets the decode: the worker skips it when it has not begun. Never waits.
void cancelImageDecode(ImageDecode& decode);
// Waits until the decode is done or the bound has passed (for callers that
// must have the picture, and tests); true when done.
bool waitForImageDecode(const ImageDecode& decode, std::chrono::milliseconds bound);

// A texture of the window's renderer from finished pixels; id 0 without a
// window or for an empty image. Main thread only.
Texture2D loadTextureFromDecodedImage(const DecodedImage& image);

}  // namespace kestrove

// The pixel size an image file declares in its first bytes, read before any
// decoder sees the file, for the formats the texture loader decodes: PNG,
// JPEG, BMP, GIF and WebP. Pure byte reading, no library.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrove {

enum class ImageFormat { Png, Jpeg, Bmp, Gif, WebP };

struct ImageHeader {
    ImageFormat format = ImageFormat::Png;
    // The largest picture the decoder will allocate: for a GIF the larger of
    // the screen and its first frame.
    uint32_t width = 0;
    uint32_t height = 0;
};

// The format (from the content, never the file name) and size of an image;
// nothing when the bytes are no complete header of one of the five formats,
// or declare no pixels.
std::optional<ImageHeader> readImageHeader(std::string_view bytes);

}  // namespace kestrove

#include "platform/rl/image_header.h"

#include <algorithm>
#include <cstdlib>

namespace kestrove {

namespace {

uint32_t byteAt(std::string_view bytes, size_t at) { return static_cast<unsigned char>(bytes[at]); }

uint32_t le16(std::string_view b, size_t at) { return byteAt(b, at) | byteAt(b, at + 1) << 8; }
uint32_t le24(std::string_view b, size_t at) { return le16(b, at) | byteAt(b, at + 2) << 16; }
uint32_t le32(std::string_view b, size_t at) { return le24(b, at) | byteAt(b, at + 3) << 24; }
uint32_t be16(std::string_view b, size_t at) { return byteAt(b, at) << 8 | byteAt(b, at + 1); }
uint32_t be32(std::string_view b, size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }

std::optional<ImageHeader> sized(ImageFormat format, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return std::nullopt;
    return ImageHeader{format, width, height};
}

// The signature, then IHDR, which must be the first chunk.
std::optional<ImageHeader> pngHeader(std::string_view b) {
    if (b.size() < 24 || b.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) return std::nullopt;
    if (be32(b, 8) != 13 || b.substr(12, 4) != "IHDR") return std::nullopt;
    // Widths above 2^31 - 1 are no PNG; libpng would refuse them anyway.
    const uint32_t width = be32(b, 16), height = be32(b, 20);
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return std::nullopt;
    return sized(ImageFormat::Png, width, height);
}

bool isStartOfFrame(uint32_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the marker segments up to the first start-of-frame. A scan, the end
// or anything that is no marker before it leaves the size unknown.
std::optional<ImageHeader> jpegHeader(std::string_view b) {
    if (b.size() < 4 || byteAt(b, 0) != 0xFF || byteAt(b, 1) != 0xD8) return std::nullopt;
    size_t at = 2;
    while (at < b.size()) {
        if (byteAt(b, at) != 0xFF) return std::nullopt;
        while (at < b.size() && byteAt(b, at) == 0xFF) ++at;  // fill bytes
        if (at >= b.size()) return std::nullopt;
        const uint32_t marker = byteAt(b, at++);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA || at + 2 > b.size()) return std::nullopt;
        const uint32_t length = be16(b, at);
        if (length < 2) return std::nullopt;
        if (isStartOfFrame(marker)) {
            if (length < 7 || at + 7 > b.size()) return std::nullopt;
            // A height of 0 is set later by a DNL marker: no size to check, so no image.
            return sized(ImageFormat::Jpeg, be16(b, at + 5), be16(b, at + 3));
        }
        at += length;
    }
    return std::nullopt;
}

// The file header, then a core (12-byte) or an info header (40 bytes and up).
std::optional<ImageHeader> bmpHeader(std::string_view b) {
    if (b.size() < 26 || b.substr(0, 2) != "BM") return std::nullopt;
    const uint32_t infoSize = le32(b, 14);
    if (infoSize == 12) return sized(ImageFormat::Bmp, le16(b, 18), le16(b, 20));
    if (infoSize < 40) return std::nullopt;
    const auto width = static_cast<int32_t>(le32(b, 18));
    const auto height = static_cast<int32_t>(le32(b, 22));
    // A negative height stores the rows top down.
    if (width <= 0 || height == INT32_MIN) return std::nullopt;
    return sized(ImageFormat::Bmp, static_cast<uint32_t>(width), static_cast<uint32_t>(std::abs(height)));
}

// The logical screen, then blocks up to the first image descriptor: the
// decoder draws that frame at its own size, so both sizes count.
std::optional<ImageHeader> gifHeader(std::string_view b) {
    if (b.size() < 13 || (b.substr(0, 6) != "GIF87a" && b.substr(0, 6) != "GIF89a")) return std::nullopt;
    const uint32_t screenWidth = le16(b, 6), screenHeight = le16(b, 8);
    const uint32_t packed = byteAt(b, 10);
    size_t at = 13;
    if (packed & 0x80) at += 3u << ((packed & 7) + 1);  // global colour table
    while (at < b.size()) {
        const uint32_t block = byteAt(b, at++);
        if (block == 0x2C) {
            if (at + 9 > b.size()) return std::nullopt;
            const uint32_t frameWidth = le16(b, at + 4), frameHeight = le16(b, at + 6);
            if (frameWidth == 0 || frameHeight == 0) return std::nullopt;
            return sized(ImageFormat::Gif, std::max(screenWidth, frameWidth), std::max(screenHeight, frameHeight));
        }
        if (block != 0x21) return std::nullopt;  // the trailer, or no GIF block at all
        ++at;                                    // the extension's label
        while (at < b.size()) {                  // its sub-blocks, up to an empty one
            const uint32_t length = byteAt(b, at++);
            if (length == 0) break;
            at += length;
        }
    }
    return std::nullopt;
}

// RIFF, then the first chunk: a lossy or lossless bitstream, or the
// extended header with the canvas size.
std::optional<ImageHeader> webpHeader(std::string_view b) {
    if (b.size() < 30 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WEBP") return std::nullopt;
    const std::string_view chunk = b.substr(12, 4);
    if (chunk == "VP8 ") {
        if (byteAt(b, 23) != 0x9D || byteAt(b, 24) != 0x01 || byteAt(b, 25) != 0x2A) return std::nullopt;
        return sized(ImageFormat::WebP, le16(b, 26) & 0x3FFF, le16(b, 28) & 0x3FFF);
    }
    if (chunk == "VP8L") {
        if (byteAt(b, 20) != 0x2F) return std::nullopt;
        const uint32_t bits = le32(b, 21);
        return sized(ImageFormat::WebP, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (chunk == "VP8X") return sized(ImageFormat::WebP, le24(b, 24) + 1, le24(b, 27) + 1);
    return std::nullopt;
}

}  // namespace

std::optional<ImageHeader> readImageHeader(std::string_view bytes) {
    for (auto reader : {pngHeader, jpegHeader, bmpHeader, gifHeader, webpHeader}) {
        if (auto header = reader(bytes)) return header;
    }
    return std::nullopt;
}

}  // namespace kestrove

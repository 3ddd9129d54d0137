/*
 * Builds tiny picture files in memory, byte by byte, and checks the size and format that
 * readImageHeader reports for them. The helpers turn numbers into big- or little-endian fields,
 * and the per-format builders join those fields into just enough of a file to declare a size. One
 * table of cases expects a header with exact values; the other feeds cut, malformed or foreign
 * data and expects an empty result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rl/image_header.h"

namespace kestrove {
namespace {

// Most significant byte first, as PNG stores its numbers: 640 is 0x00000280 and becomes 00 00 02
// 80.
std::string be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string le16(uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
// The low half goes first, so 54 becomes 36 00 00 00.
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (const int b : list) out.push_back(static_cast<char>(b));
    return out;
}

const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

std::string png(uint32_t width, uint32_t height) {
    // The IHDR length of 13 is two 4-byte sizes plus five single bytes. The chunk's checksum is
    // written as zero and the data stops there, so the expected sizes come out only if the reader
    // neither verifies the checksum nor needs later chunks.
    return kPngSignature + be32(13) + "IHDR" + be32(width) + be32(height) + bytes({8, 6, 0, 0, 0}) + be32(0);
}

// SOI, an APP0 segment of `appBytes` payload, then a baseline or progressive frame header.
std::string jpeg(uint32_t width, uint32_t height, int sof = 0xC0, size_t appBytes = 14) {
    // A JPEG segment length counts its own two bytes: 14 payload bytes are declared as 16, and
    // 4000 as 4002, which is 0x0F 0xA2.
    std::string out = bytes({0xFF, 0xD8, 0xFF, 0xE0}) + std::string(1, static_cast<char>((appBytes + 2) >> 8)) +
                      std::string(1, static_cast<char>((appBytes + 2) & 0xFF)) + std::string(appBytes, 'j');
    // The first 0xFF is a fill byte, which JPEG allows before a marker, so the reader has to step
    // over it. The length 0x0011 covers itself, the precision, both sizes and ten more bytes;
    // height is stored before width.
    out += bytes({0xFF, 0xFF, sof, 0x00, 0x11, 0x08}) + std::string(1, static_cast<char>(height >> 8)) +
           std::string(1, static_cast<char>(height)) + std::string(1, static_cast<char>(width >> 8)) +
           std::string(1, static_cast<char>(width)) + std::string(10, '\x01');
    return out;
}

std::string bmp(int32_t width, int32_t height) {
    // A 14-byte file header, then a 40-byte info header: 4 + 4 + 4 + 28. The casts keep the two's
    // complement bits, so a height of -17 is written as 0xFFFFFFEF, the mark of a top-down
    // picture.
    return "BM" + le32(0) + le32(0) + le32(54) + le32(40) + le32(static_cast<uint32_t>(width)) +
           le32(static_cast<uint32_t>(height)) + std::string(28, '\0');
}

// A GIF89a with a 4-colour global table and a comment before its first frame.
std::string gif(uint32_t screenW, uint32_t screenH, uint32_t frameW, uint32_t frameH) {
    // In 0x81 the high bit announces the global table and the low bits give 2 << 1 = 4 colours,
    // hence 12 bytes.
    return "GIF89a" + le16(screenW) + le16(screenH) + bytes({0x81, 0, 0}) + std::string(12, '\0') +
           bytes({0x21, 0xFE, 3, 'h', 'e', 'y', 0}) + "," + le16(0) + le16(0) + le16(frameW) + le16(frameH) +
           bytes({0, 2, 2, 0x44, 1, 0, ';'});
}

std::string riff(const std::string& chunk, const std::string& payload) {
    // The RIFF size counts what follows it: "WEBP", the chunk name and the chunk size make the
    // extra 12 bytes.
    return "RIFF" + le32(static_cast<uint32_t>(payload.size() + 12)) + "WEBP" + chunk +
           le32(static_cast<uint32_t>(payload.size())) + payload;
}

TEST(ImageHeader, ReadsTheSizeEachFormatDeclares) {
    struct Case {
        std::string label;
        std::string bytes;
        ImageFormat format;
        uint32_t width, height;
    };
    // Lossless WebP packs each size minus one into 14 bits, so 99 x 44 is stored as 98 | 43 << 14.
    // Extended WebP uses 24 bits minus one: FF FF 00 means 65536.
    const std::vector<Case> cases = {
        {"png", png(640, 480), ImageFormat::Png, 640, 480},
        {"png header only, giant", png(60000, 60000), ImageFormat::Png, 60000, 60000},
        {"jpeg baseline", jpeg(1920, 1080), ImageFormat::Jpeg, 1920, 1080},
        {"jpeg progressive after a long app segment", jpeg(300, 200, 0xC2, 4000), ImageFormat::Jpeg, 300, 200},
        {"bmp bottom up", bmp(33, 17), ImageFormat::Bmp, 33, 17},
        {"bmp top down", bmp(33, -17), ImageFormat::Bmp, 33, 17},
        {"bmp core header", "BM" + le32(0) + le32(0) + le32(26) + le32(12) + le16(7) + le16(9) + std::string(4, '\0'),
         ImageFormat::Bmp, 7, 9},
        {"gif frame within the screen", gif(100, 50, 10, 10), ImageFormat::Gif, 100, 50},
        {"gif frame beyond the screen", gif(1, 1, 65535, 3), ImageFormat::Gif, 65535, 3},
        {"webp lossy", riff("VP8 ", bytes({0x10, 0x02, 0x00, 0x9D, 0x01, 0x2A}) + le16(321) + le16(123) +
                                        std::string(10, '\0')),
         ImageFormat::WebP, 321, 123},
        {"webp lossless", riff("VP8L", "\x2f" + le32((99 - 1) | (44 - 1) << 14) + std::string(8, '\0')),
         ImageFormat::WebP, 99, 44},
        {"webp extended", riff("VP8X", std::string(4, '\0') + bytes({0xFF, 0xFF, 0x00, 0x0F, 0x00, 0x00}) +
                                           std::string(8, '\0')),
         ImageFormat::WebP, 65536, 16},
    };
    for (const Case& c : cases) {
        const std::optional<ImageHeader> header = readImageHeader(c.bytes);
        // An assertion that ends the test, because the next lines dereference the header.
        ASSERT_TRUE(header) << c.label;
        EXPECT_EQ(header->format, c.format) << c.label;
        EXPECT_EQ(header->width, c.width) << c.label;
        EXPECT_EQ(header->height, c.height) << c.label;
    }
}

TEST(ImageHeader, IncompleteForeignOrEmptyPicturesGiveNoHeader) {
    std::string noChunk = png(10, 10);
    // Offset 12 is the chunk name: 8 signature bytes, then 4 of chunk length.
    noChunk.replace(12, 4, "IDAT");
    // substr(2) drops the second SOI. A complete frame header still follows the scan, so the early
    // scan alone must make the reader give up.
    std::string scanFirst = bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x04, 0, 0}) + jpeg(10, 10).substr(2);
    // Each row breaks one thing. INT32_MIN, for example, has no positive counterpart to use as a
    // height, and 0x87 promises 768 table bytes that the GIF does not contain.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"png cut inside IHDR", png(10, 10).substr(0, 20)},
        {"png whose first chunk is not IHDR", noChunk},
        {"png of zero width", png(0, 10)},
        {"png width beyond 2^31", png(0x80000000u, 1)},
        {"jpeg cut before its frame", jpeg(10, 10).substr(0, 12)},
        {"jpeg scan before a frame", scanFirst},
        {"jpeg height left to a DNL marker", jpeg(10, 0)},
        {"jpeg garbage between segments", bytes({0xFF, 0xD8, 'x'}) + jpeg(10, 10).substr(2)},
        {"bmp of zero width", bmp(0, 10)},
        {"bmp of the lowest height", bmp(5, INT32_MIN)},
        {"bmp with an unknown header size", "BM" + le32(0) + le32(0) + le32(54) + le32(20) + std::string(20, '\0')},
        {"gif ending before a frame", "GIF89a" + le16(5) + le16(5) + bytes({0, 0, 0, ';'})},
        {"gif colour table past the end", "GIF87a" + le16(5) + le16(5) + bytes({0x87, 0, 0}) + "," + le16(0)},
        {"gif frame of zero width", gif(5, 5, 0, 5)},
        {"webp of an unknown chunk", riff("ALPH", std::string(20, '\0'))},
        {"webp lossy without its start code", riff("VP8 ", std::string(20, '\0'))},
        {"svg", "<svg width=\"100000\" height=\"100000\"></svg>"},
        {"targa", bytes({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0x10, 0, 32, 0})},
    };
    for (const auto& [label, data] : cases) EXPECT_FALSE(readImageHeader(data)) << label;
}

}  // namespace
}  // namespace kestrove

/*
 * Tests how picture files become RGBA pixels and then textures. The helpers write pictures, bare
 * headers and damaged bytes into a temporary folder; the decoder is then called directly, or
 * through a background worker whose handle is waited on, taken from, cancelled or dropped.
 * Pictures over a limit have to be refused before a decoder runs, which a counter of decoder runs
 * confirms. The last test turns finished pixels into a texture, which needs an open window.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rl/image_decode.h"
#include "platform/window_test_support.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A generous bound for the worker; a healthy run needs milliseconds.
constexpr auto kWorkerBound = 20s;

// The stream is a temporary, so the file is closed when the statement ends and can be read at
// once. The explicit length keeps zero bytes.
void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Most significant byte first, as PNG stores its numbers: 60000 is 0xEA60 and gives 00 00 EA 60.
std::string be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The signature and IHDR of a w x h RGBA picture, and no pixel data at all.
std::string headerOnlyPng(uint32_t width, uint32_t height) {
    // The IHDR data is 13 bytes: two four-byte sizes, then bit depth 8, colour type 6 and three
    // zeros. The length 5 is passed because those zeros would otherwise end the string early. The
    // checksum is written as 0, not computed, so these files suit cases that are refused for their
    // size.
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(width) + be32(height) +
           std::string("\x08\x06\x00\x00\x00", 5) + be32(0);
}

// A w x h picture, red on the left half and blue on the right, saved as PNG.
void savePicture(const fs::path& path, int width, int height) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
            // RGBA32 means the byte order R, G, B, A on any machine. At width 8, columns 0 to 3
            // are red and 4 to 7 blue.
            p[0] = x < width / 2 ? 255 : 0, p[1] = 0, p[2] = x < width / 2 ? 0 : 255, p[3] = 255;
        }
    ASSERT_EQ(IMG_SavePNG(s, path.string().c_str()), 0);
    SDL_FreeSurface(s);
}

// GoogleTest builds a new fixture for each test, so each has its own folder and names such as
// giant.png can recur.
struct ImageDecoding : ::testing::Test {
    TempDir dir;
    fs::path file(const char* name) { return dir.path / name; }
};

TEST_F(ImageDecoding, EachFormatDecodesToRgbaRows) {
    savePicture(file("p.png"), 8, 4);
    SDL_Surface* png = IMG_Load(file("p.png").string().c_str());
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(SDL_SaveBMP(png, file("p.bmp").string().c_str()), 0);
    ASSERT_EQ(IMG_SaveJPG(png, file("p.jpg").string().c_str(), 100), 0);
    SDL_FreeSurface(png);
    // One red pixel as GIF; one transparent pixel as lossless WebP.
    writeBytes(file("dot.gif"), std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\x00,\x00\x00\x00"
                                            "\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                                            35));
    const unsigned char webp[] = {0x52, 0x49, 0x46, 0x46, 0x1a, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50,
                                  0x56, 0x50, 0x38, 0x4c, 0x0d, 0x00, 0x00, 0x00, 0x2f, 0x00, 0x00, 0x00,
                                  0x10, 0x07, 0x10, 0x11, 0x11, 0x88, 0x88, 0xfe, 0x07, 0x00};
    writeBytes(file("dot.webp"), std::string(reinterpret_cast<const char*>(webp), sizeof webp));
    // A PNG under a JPEG name: the content decides the decoder.
    fs::copy_file(file("p.png"), file("named.jpg"));

    struct Case {
        const char* name;
        int width, height;
        unsigned char red, alpha;  // of the top-left pixel
        int tolerance;
    };
    // JPEG is lossy, hence its tolerance of 40; the other formats must give the exact value.
    for (const Case& c : {Case{"p.png", 8, 4, 255, 255, 0}, Case{"p.bmp", 8, 4, 255, 255, 0},
                          Case{"p.jpg", 8, 4, 255, 255, 40}, Case{"dot.gif", 1, 1, 255, 255, 0},
                          Case{"dot.webp", 1, 1, 0, 0, 0}, Case{"named.jpg", 8, 4, 255, 255, 0}}) {
        SCOPED_TRACE(c.name);
        const DecodedImage image = decodeImageFile(file(c.name), kAvatarImageLimits);
        ASSERT_EQ(image.failure, ImageFailure::None);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        // Rows are packed without padding, so 8 x 4 pixels give 128 bytes. This must hold before
        // the checks below index the buffer.
        ASSERT_EQ(image.rgba.size(), static_cast<size_t>(c.width * c.height * 4));
        EXPECT_NEAR(image.rgba[0], c.red, c.tolerance);
        EXPECT_EQ(image.rgba[3], c.alpha);
        if (c.width == 8) {
            // Index (8 - 1) * 4 + 2 = 30 is the blue byte of the last pixel in the top row.
            EXPECT_NEAR(image.rgba[(c.width - 1) * 4 + 2], 255, c.tolerance) << "right half is blue";
        }
    }
}

TEST_F(ImageDecoding, OversizedPicturesAreRefusedBeforeAnyDecoderRuns) {
    // At four bytes a pixel this would be 14.4 billion bytes. The next file has very few pixels
    // and must be refused for its width alone.
    writeBytes(file("giant.png"), headerOnlyPng(60000, 60000));
    writeBytes(file("wide.png"), headerOnlyPng(4097, 1));
    // A real bomb: 4097 x 4097 zeros compress to a few kilobytes and would
    // decode to 64 MiB.
    SDL_Surface* zeros = SDL_CreateRGBSurfaceWithFormat(0, 4097, 4097, 8, SDL_PIXELFORMAT_INDEX8);
    ASSERT_NE(zeros, nullptr);
    ASSERT_EQ(IMG_SavePNG(zeros, file("bomb.png").string().c_str()), 0);
    SDL_FreeSurface(zeros);
    // A bomb has to be small on disk; a large file could be refused for its weight and would say
    // nothing about dimensions.
    ASSERT_LT(fs::file_size(file("bomb.png")), 1u << 20);
    savePicture(file("avatar-sized.png"), 2049, 1);
    // The picture is only 8 x 8, but the zeros after its 33 header bytes put the file 33 bytes
    // over the limit, so weight alone must refuse it.
    writeBytes(file("heavy.png"), headerOnlyPng(8, 8) + std::string(kAvatarImageLimits.maxFileBytes, '\0'));

    struct Case {
        const char* name;
        ImageLimits limits;
        ImageFailure failure;
    };
    const uint64_t runsBefore = imageDecoderRuns();
    for (const Case& c : {Case{"giant.png", kScreenImageLimits, ImageFailure::TooLarge},
                          Case{"wide.png", kScreenImageLimits, ImageFailure::TooLarge},
                          Case{"bomb.png", kScreenImageLimits, ImageFailure::TooLarge},
                          Case{"avatar-sized.png", kAvatarImageLimits, ImageFailure::TooLarge},
                          Case{"heavy.png", kAvatarImageLimits, ImageFailure::TooLarge},
                          Case{"missing.png", kScreenImageLimits, ImageFailure::Missing}}) {
        EXPECT_EQ(decodeImageFile(file(c.name), c.limits).failure, c.failure) << c.name;
    }
    EXPECT_EQ(imageDecoderRuns(), runsBefore) << "a refused picture reached a decoder";

    // The same 2049-pixel row is fine where screens draw larger pictures.
    const DecodedImage banner = decodeImageFile(file("avatar-sized.png"), kScreenImageLimits);
    EXPECT_EQ(banner.failure, ImageFailure::None);
    EXPECT_EQ(banner.width, 2049);
    // One more run shows that the counter does move, which gives the unchanged value above its
    // meaning.
    EXPECT_EQ(imageDecoderRuns(), runsBefore + 1);
}

TEST_F(ImageDecoding, DamagedPicturesAreUnreadable) {
    savePicture(file("whole.png"), 16, 16);
    std::ifstream in(file("whole.png"), std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Half of the file is gone, its end chunk included. A partly decoded picture must not come
    // back, so rgba has to be empty.
    writeBytes(file("cut.png"), whole.substr(0, whole.size() / 2));
    writeBytes(file("text.png"), "not a picture");
    writeBytes(file("empty.png"), "");
    for (const char* name : {"cut.png", "text.png", "empty.png"}) {
        const DecodedImage image = decodeImageFile(file(name), kScreenImageLimits);
        EXPECT_EQ(image.failure, ImageFailure::Unreadable) << name;
        EXPECT_TRUE(image.rgba.empty()) << name;
    }
}

TEST_F(ImageDecoding, TheWorkerHandsBackResultsAndNeverHoldsTheCaller) {
    savePicture(file("a.png"), 6, 2);
    writeBytes(file("giant.png"), headerOnlyPng(60000, 60000));
    // The three jobs cover three outcomes: a picture, a refusal that is delivered as a result, and
    // a cancelled decode that yields none.
    ImageDecode good = startImageDecode(file("a.png"), kScreenImageLimits);
    ImageDecode refused = startImageDecode(file("giant.png"), kScreenImageLimits);
    ImageDecode dropped = startImageDecode(file("a.png"), kScreenImageLimits);
    EXPECT_TRUE(isImageDecodePending(good));
    cancelImageDecode(dropped);
    EXPECT_FALSE(isImageDecodePending(dropped));
    EXPECT_FALSE(takeDecodedImage(dropped));

    // The bound makes a stuck worker fail the test instead of hanging it.
    ASSERT_TRUE(waitForImageDecode(good, kWorkerBound));
    ASSERT_TRUE(waitForImageDecode(refused, kWorkerBound));
    const std::optional<DecodedImage> picture = takeDecodedImage(good);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 6);
    EXPECT_FALSE(isImageDecodePending(good)) << "a taken result leaves the handle empty";
    EXPECT_EQ(takeDecodedImage(refused)->failure, ImageFailure::TooLarge);

    // A handle dropped while its decode is queued or running costs the caller nothing.
    for (int i = 0; i < 8; ++i) startImageDecode(file("a.png"), kScreenImageLimits);
    // The eight handles above are temporaries, destroyed at once. That this later decode still
    // finishes shows they neither blocked nor stopped the worker.
    ImageDecode last = startImageDecode(file("a.png"), kScreenImageLimits);
    ASSERT_TRUE(waitForImageDecode(last, kWorkerBound));
}

TEST(ImageTextures, FinishedPixelsBecomeATextureOnlyWithAWindow) {
    DecodedImage image;
    image.width = 2;
    image.height = 1;
    image.rgba = {255, 0, 0, 255, 0, 0, 255, 255};
    // Has to run before the window opens; id 0 stands for no texture.
    EXPECT_EQ(loadTextureFromDecodedImage(image).id, 0u) << "no window";
    ASSERT_TRUE(test::openTestWindow(40, 20));
    const Texture2D texture = loadTextureFromDecodedImage(image);
    EXPECT_TRUE(IsTextureValid(texture));
    EXPECT_EQ(texture.width, 2);
    DecodedImage shortRows = image;
    // Leaves 4 bytes where 2 x 1 pixels need 8, so an upload would read past the end of the
    // buffer.
    shortRows.rgba.resize(4);
    EXPECT_EQ(loadTextureFromDecodedImage(shortRows).id, 0u);
    DecodedImage refused;
    refused.failure = ImageFailure::TooLarge;
    EXPECT_EQ(loadTextureFromDecodedImage(refused).id, 0u);
    // Comes before CloseWindow, which ends the graphics context that the texture belongs to.
    UnloadTexture(texture);
    CloseWindow();
}

}  // namespace
}  // namespace kestrove

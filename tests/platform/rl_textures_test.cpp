/*
 * Writes small images to a temporary folder, loads them as textures and reads the drawn frame back
 * to check which colours landed where. The test image has four quarters of different colours, so
 * one pixel probe per quarter is enough to tell scaling, mirroring and turning apart. The fixture
 * opens a 200x120 window before a test body and closes it afterwards, because loading without a
 * window yields id 0, as the last test checks on its own. Pixels are read between the draw calls
 * and EndDrawing, while the frame is still being built.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/rl/image_decode.h"
#include "platform/rl/raylib.h"
#include "platform/window_test_support.h"
#include "test_support/temp_dir.h"

namespace {

using kestrove::test::near;

// The four colours differ from one another and from the black background, so a misplaced quarter
// or an undrawn area cannot pass for the right one.
constexpr Color kTopLeft{255, 0, 0, 255};
constexpr Color kTopRight{0, 255, 0, 255};
constexpr Color kBottomLeft{0, 0, 255, 255};
constexpr Color kBottomRight{255, 255, 255, 255};

// A 16x16 image of four coloured quarters (big enough that JPEG keeps the colours).
SDL_Surface* quarters() {
    // RGBA32 fixes the byte order in memory as red, green, blue, alpha on any endianness, which
    // the byte writes below depend on.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Color c = y < 8 ? (x < 8 ? kTopLeft : kTopRight) : (x < 8 ? kBottomLeft : kBottomRight);
            // Rows are stepped by pitch and not by 16 * 4, since SDL may pad a row.
            auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    // The caller owns the surface and has to release it with SDL_FreeSurface.
    return s;
}

struct RlTextures : ::testing::Test {
    kestrove::TempDir dir;
    // A fatal failure here makes gtest skip the test body, so no test runs its drawing calls
    // without a window.
    void SetUp() override { ASSERT_TRUE(kestrove::test::openTestWindow(200, 120)); }
    void TearDown() override { CloseWindow(); }
    std::string path(const char* name) { return (dir.path / name).string(); }
};

TEST_F(RlTextures, LoadsEachImageFormat) {
    SDL_Surface* image = quarters();
    ASSERT_EQ(IMG_SavePNG(image, path("q.png").c_str()), 0);
    ASSERT_EQ(SDL_SaveBMP(image, path("q.bmp").c_str()), 0);
    ASSERT_EQ(IMG_SaveJPG(image, path("q.jpg").c_str(), 100), 0);
    // The saved files are all that is needed from here on, so the surface can go before anything
    // is loaded.
    SDL_FreeSurface(image);
    // One red pixel.
    const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0,
                                 ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0, ';'};
    std::ofstream(path("dot.gif"), std::ios::binary).write(reinterpret_cast<const char*>(gif), sizeof gif);

    struct Case {
        const char* file;
        int size;
        int tolerance;
    };
    // PNG, BMP and GIF must give the exact colours. JPEG is lossy even at quality 100, so its
    // channels may be off by up to 40.
    for (const Case& c : {Case{"q.png", 16, 0}, Case{"q.bmp", 16, 0}, Case{"q.jpg", 16, 40}, Case{"dot.gif", 1, 0}}) {
        SCOPED_TRACE(c.file);
        const Texture2D t = LoadTexture(path(c.file).c_str());
        ASSERT_TRUE(IsTextureValid(t));
        EXPECT_EQ(t.width, c.size);
        EXPECT_EQ(t.height, c.size);
        BeginDrawing();
        ClearBackground(BLACK);
        // The whole texture is stretched over x and y from 10 to 49. Pixel 15 therefore samples
        // source column (15 - 10) * 16 / 40 = 2, in the top-left quarter, and pixel 45 samples
        // column 14, in the bottom-right one.
        DrawTexturePro(t, {0, 0, static_cast<float>(t.width), static_cast<float>(t.height)}, {10, 10, 40, 40}, {0, 0},
                       0, WHITE);
        const kestrove::test::Frame f = kestrove::test::readFrame();
        EndDrawing();
        EXPECT_TRUE(near(f.at(15, 15), kTopLeft, c.tolerance)) << kestrove::test::describe(f.at(15, 15));
        // The GIF is a single red pixel, so it has no white quarter to look for.
        if (c.size > 1) {
            EXPECT_TRUE(near(f.at(45, 45), kBottomRight, c.tolerance));
        }
        // The destination ends at x = 50, so 51 must still show the cleared background.
        EXPECT_TRUE(f.blank(51, 30));
        UnloadTexture(t);
        // t is const and keeps its old fields, so this answer has to come from state held outside
        // the struct.
        EXPECT_FALSE(IsTextureValid(t));
    }
}

TEST_F(RlTextures, FilesThatDoNotDecodeGiveIdZero) {
    std::ofstream(path("banner.png")) << "not a picture";
    EXPECT_EQ(LoadTexture(path("banner.png").c_str()).id, 0u);
    EXPECT_EQ(LoadTexture(path("missing.jpg").c_str()).id, 0u);
    // A PNG header claiming 60000 x 60000 pixels is refused before any decoder sees it.
    const unsigned char giant[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                   0, 0, 0xEA, 0x60, 0, 0, 0xEA, 0x60, 8, 6, 0, 0, 0, 0, 0, 0, 0};
    std::ofstream(path("giant.png"), std::ios::binary).write(reinterpret_cast<const char*>(giant), sizeof giant);
    // An id of 0 alone would not tell an early refusal from a decoder that ran and failed, so the
    // run counter is compared as well.
    const uint64_t runs = kestrove::imageDecoderRuns();
    EXPECT_EQ(LoadTexture(path("giant.png").c_str()).id, 0u);
    EXPECT_EQ(kestrove::imageDecoderRuns(), runs);
    // Drawing or unloading the empty texture does nothing.
    BeginDrawing();
    // Nothing is asserted about these calls: the test passes if they return normally.
    DrawTexturePro(Texture2D{}, {0, 0, 1, 1}, {0, 0, 10, 10}, {0, 0}, 0, WHITE);
    EndDrawing();
    UnloadTexture(Texture2D{});
}

TEST_F(RlTextures, ProDrawingFlipsRotatesAndTints) {
    SDL_Surface* image = quarters();
    ASSERT_EQ(IMG_SavePNG(image, path("q.png").c_str()), 0);
    SDL_FreeSurface(image);
    const Texture2D t = LoadTexture(path("q.png").c_str());
    ASSERT_TRUE(IsTextureValid(t));
    BeginDrawing();
    ClearBackground(BLACK);
    // A negative source width mirrors the picture while the destination stays at 10 to 49, so x =
    // 15 shows the right-hand colour.
    DrawTexturePro(t, {0, 0, -16, 16}, {10, 10, 40, 40}, {0, 0}, 0, WHITE);       // mirrored left to right
    // The destination position is where the origin lands, so with origin (20, 20) the square is
    // centred on (100, 60) and covers x 80 to 119 and y 40 to 79. The four probes lie 10 pixels
    // from that centre, one in each quarter.
    DrawTexturePro(t, {0, 0, 16, 16}, {100, 60, 40, 40}, {20, 20}, 90, WHITE);   // quarter turn about its centre
    DrawTexturePro(t, {8, 8, 8, 8}, {150, 10, 20, 20}, {0, 0}, 0, Color{255, 255, 255, 128});  // white quarter, half alpha
    const kestrove::test::Frame f = kestrove::test::readFrame();
    EndDrawing();
    EXPECT_TRUE(near(f.at(15, 15), kTopRight, 0));
    EXPECT_TRUE(near(f.at(45, 15), kTopLeft, 0));
    // Turned clockwise by 90 degrees: the top-left quarter lands top-right, the bottom-left top-left.
    struct Probe {
        int x, y;
        Color expected;
    };
    for (const Probe& p : {Probe{110, 50, kTopLeft}, Probe{110, 70, kTopRight}, Probe{90, 50, kBottomLeft},
                           Probe{90, 70, kBottomRight}})
        EXPECT_TRUE(near(f.at(p.x, p.y), p.expected, 0)) << p.x << "," << p.y << " " << kestrove::test::describe(f.at(p.x, p.y));
    // White at alpha 128 over black gives 255 * 128 / 255 = 128 per channel. The tolerance of 3
    // leaves room for rounding in the blend.
    EXPECT_TRUE(near(f.at(160, 20), Color{128, 128, 128, 255}, 3)) << kestrove::test::describe(f.at(160, 20));
    UnloadTexture(t);
}

TEST(RlTexturesNoWindow, LoadingWithoutAWindowGivesIdZero) {
    // This test stays off the fixture because it needs the state without a window, which the
    // fixture's TearDown restores after the tests above.
    ASSERT_FALSE(IsWindowReady());
    EXPECT_EQ(LoadTexture("/usr/share/pixmaps/debian-logo.png").id, 0u);
}

}  // namespace

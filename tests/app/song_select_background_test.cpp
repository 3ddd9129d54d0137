// The selected song's picture on song select: decoded off the frame loop,
// shown once finished, and an oversized one refused with a sentence.
#include <gtest/gtest.h>

#include "app_harness.h"

extern "C" __attribute__((weak)) const char* __asan_default_options() { return "detect_leaks=0"; }

namespace kestrove::test {
namespace {

// Frames until the background slot has no decode pending, waiting on the
// worker between frames; the bound only ends a hung test.
void runUntilBackgroundSettles(AppHarness& h) {
    for (int frame = 0; frame < 200; ++frame) {
        h.frame();
        TextureSlot& slot = h.app->songSelectBackground;
        if (!isImageDecodePending(slot.decode)) return;
        waitForImageDecode(slot.decode, std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the background decode never finished";
}

TEST(SongSelectBackground, APictureShowsOnceDecodedAndAGiantOneIsRefused) {
    AppHarness h;
    h.writeSetupDone();
    // The header of a 60000 x 60000 PNG, nothing after it.
    const unsigned char giant[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                   0, 0, 0xEA, 0x60, 0, 0, 0xEA, 0x60, 8, 6, 0, 0, 0, 0, 0, 0, 0};
    writeFile(h.temp.path / "songs" / "Giant" / "bg.png", std::string(reinterpret_cast<const char*>(giant), sizeof giant));
    std::vector<std::string> paths;
    for (const std::string title : {"Fine", "Giant"}) {
        std::string text = shortSong(title);
        text.insert(text.find("#OFFSET"), "#BACKGROUND:bg.png;\n");
        paths.push_back(writeFile(h.temp.path / "songs" / title / (title + ".sm"), text).string());
    }
    h.start(paths);
    h.run(1);
    TakeScreenshot((h.temp.path / "songs" / "Fine" / "bg.png").string().c_str());

    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::SongSelect);
    runUntilBackgroundSettles(h);
    EXPECT_TRUE(IsTextureValid(h.app->songSelectBackground.texture)) << h.status();
    EXPECT_EQ(h.app->songSelectBackground.texture.width, 1280);

    const uint64_t runs = imageDecoderRuns();
    h.tap(KEY_DOWN);
    runUntilBackgroundSettles(h);
    h.run(2);
    EXPECT_EQ(h.status(), "Background image is too large.");
    EXPECT_FALSE(IsTextureValid(h.app->songSelectBackground.texture));
    EXPECT_EQ(imageDecoderRuns(), runs);
}

}  // namespace
}  // namespace kestrove::test

/*
 * Checks the GIF writer and the screen recorder built on it. A small strict decoder written here
 * turns the produced bytes back into palette indices, which are compared with the source pixels
 * mapped through the writer's own palette. The encoding tests concentrate on where LZW streams go
 * wrong: growing code widths, full tables and the end code. The recording tests open a real
 * window, push key events and draw frames, then decode the file left in the working directory.
 * Since that directory belongs to the whole process, those tests switch it and restore it.
 */
#include "platform/rl/rl_gif.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/atomic_file.h"
#include "platform/rl/raylib.h"
#include "platform/rl/rl_screen_recording.h"
#include "platform/window_test_support.h"
#include "test_support/temp_dir.h"

namespace {

// An independent reading of the file: block structure, then LZW as decoders do
// it (entries added one code late, width growing at each power of two, clear codes).
struct DecodedFrame {
    // In hundredths of a second; stays -1 when no graphic control block came before the frame.
    int delay = -1;
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> indices;
    // Includes the clear code that opens the stream.
    int clearCodes = 0;
    int widestCode = 0;
    bool endWidened = false;      // the last pixel code widened the end code
    bool endByteAligned = false;  // and a too-narrow end code would have left the last byte out
    std::vector<std::size_t> widenedAfter;  // pixel counts after which the code width grew
};

// The result of decodeGif. When ok is false, error says why, and the other fields hold whatever
// was read up to that point.
struct DecodedGif {
    bool ok = false;
    std::string error;
    int width = 0, height = 0;
    int packed = 0;
    std::vector<std::uint8_t> palette;  // rgb triples
    int loopCount = -1;                 // -1: no loop extension
    std::vector<DecodedFrame> frames;
    bool trailer = false;
};

// A cursor over the file's bytes. Reading past the end gives 0 and sets failed, which then stays
// set, so a caller can parse several fields and check once afterwards. The string is held by
// reference and must outlive the reader.
struct Reader {
    const std::string& bytes;
    std::size_t at = 0;
    bool failed = false;
    int byte() {
        if (at >= bytes.size()) {
            failed = true;
            return 0;
        }
        return static_cast<std::uint8_t>(bytes[at++]);
    }
    int word() {
        // The low byte is read in its own statement because the operands of | have no fixed order
        // of evaluation.
        const int lo = byte();
        return lo | (byte() << 8);
    }
    // Joins a chain of blocks, each led by its size, up to the block of size 0. The failed check
    // ends the loop on a truncated file.
    std::string subBlocks() {
        std::string data;
        for (int size = byte(); size > 0 && !failed; size = byte())
            for (int i = 0; i < size; ++i) data.push_back(static_cast<char>(byte()));
        return data;
    }
};

// Decodes one frame's pixel data and notes in the frame how the code width developed. It returns
// false with a message if the stream breaks a rule, has no end code, leaves bytes over or yields a
// different number of pixels than expected.
bool decodeLzw(const std::string& data, int minBits, std::size_t pixelCount, DecodedFrame& frame, std::string& error) {
    const int clear = 1 << minBits;
    const int end = clear + 1;
    // An entry is stored as the code of a shorter string plus one last index. A prefix of -1 marks
    // a single-index root and ends the walk in spell.
    std::vector<int> prefix(4096, -1);
    std::vector<std::uint8_t> suffix(4096, 0);
    std::vector<std::uint8_t> first(4096, 0);
    for (int i = 0; i < clear; ++i) suffix[i] = first[i] = static_cast<std::uint8_t>(i);
    int tableSize = clear + 2;
    int bits = minBits + 1;
    std::size_t bitPos = 0;
    // Codes are packed from the lowest bit up: a 9-bit code at position 0 takes all of byte 0 and
    // the lowest bit of byte 1. Returns -1 when fewer than width bits remain.
    const auto read = [&](int width) -> int {
        if (bitPos + width > data.size() * 8) return -1;
        int code = 0;
        for (int i = 0; i < width; ++i, ++bitPos)
            if ((static_cast<std::uint8_t>(data[bitPos / 8]) >> (bitPos % 8)) & 1) code |= 1 << i;
        return code;
    };
    std::vector<std::uint8_t> entry;
    // The prefix chain runs from the last index to the first, so the string is collected backwards
    // and then reversed.
    const auto spell = [&](int code) {
        entry.clear();
        for (int c = code; c >= 0; c = prefix[c]) entry.push_back(suffix[c]);
        std::reverse(entry.begin(), entry.end());
    };
    // -1 means that no pixel code has been read since the last clear; the first one after it has
    // nothing to extend and adds no entry.
    int previous = -1;
    bool widenedByLastCode = false;
    for (;;) {
        const std::size_t codeStart = bitPos;
        const int code = read(bits);
        if (code < 0) {
            error = "data ends without an end code";
            return false;
        }
        frame.widestCode = std::max(frame.widestCode, bits);
        // Back to the starting state: with 8-bit roots the next free code is 258 and codes are 9
        // bits wide. Old entries stay in the arrays, but tableSize keeps them out of reach.
        if (code == clear) {
            ++frame.clearCodes;
            tableSize = clear + 2;
            bits = minBits + 1;
            previous = -1;
            continue;
        }
        if (code == end) {
            frame.endWidened = widenedByLastCode;
            // True when only the end code's top bit falls into the last byte. Starting at bit 79,
            // a 10-bit code ends after 89 bits and needs 12 bytes, while a 9-bit one would fit in
            // 11.
            frame.endByteAligned = (codeStart + bits) % 8 == 1;
            // The used bits, rounded up to whole bytes, must account for the data exactly.
            if ((codeStart + bits + 7) / 8 != data.size()) {
                error = "bytes left after the end code";
                return false;
            }
            break;
        }
        if (code < tableSize) {
            // A code already in the table simply spells its string.
            spell(code);
        } else if (code == tableSize && previous >= 0) {
            // The code names the entry that is only now being made, which must be the previous
            // string plus its own first index. Pixels 5 5 5 with 8-bit roots arrive as 5, then
            // 258; at that moment 258 is the next free code, so it spells 5 5.
            spell(previous);
            entry.push_back(entry[0]);
        } else {
            error = "code " + std::to_string(code) + " past the table (" + std::to_string(tableSize) + ")";
            return false;
        }
        widenedByLastCode = false;
        // The new entry is the previous string plus the first index of this one. Once 4096 entries
        // exist nothing more is added, and codes stay 12 bits wide until a clear.
        if (previous >= 0 && tableSize < 4096) {
            prefix[tableSize] = previous;
            suffix[tableSize] = entry[0];
            ++tableSize;
            // With 512 entries the next free code no longer fits in 9 bits, so reading goes on
            // with 10.
            if (tableSize == (1 << bits) && bits < 12) {
                ++bits;
                widenedByLastCode = true;
            }
        }
        frame.indices.insert(frame.indices.end(), entry.begin(), entry.end());
        // Recorded after this code's pixels were added, so a frame cut to this length ends exactly
        // on the code that widened.
        if (widenedByLastCode) frame.widenedAfter.push_back(frame.indices.size());
        previous = code;
    }
    if (frame.indices.size() != pixelCount) {
        error = "frame has " + std::to_string(frame.indices.size()) + " pixels, expected " + std::to_string(pixelCount);
        return false;
    }
    return true;
}

// Walks the blocks up to the trailer. It is stricter than a viewer: unknown blocks, local colour
// tables, interlacing, early ends and trailing bytes all leave ok false.
DecodedGif decodeGif(const std::string& bytes) {
    DecodedGif gif;
    Reader r{bytes};
    if (bytes.substr(0, 6) != "GIF89a") {
        gif.error = "no GIF89a header";
        return gif;
    }
    r.at = 6;
    gif.width = r.word();
    gif.height = r.word();
    gif.packed = r.byte();
    // The background index and the aspect ratio are skipped.
    r.byte();
    r.byte();
    // The low three bits give the table size: 0xF7 has 7 there, so 2 << 7 = 256 colours and 768
    // bytes follow.
    if (gif.packed & 0x80)
        for (int i = 0; i < 3 * (2 << (gif.packed & 7)); ++i) gif.palette.push_back(static_cast<std::uint8_t>(r.byte()));
    // A delay arrives in its own block ahead of the frame it belongs to. It is handed to the next
    // frame and then reset, so a frame without one does not inherit an earlier value.
    int pendingDelay = -1;
    while (!r.failed) {
        const int kind = r.byte();
        if (kind == 0x3B) {
            gif.trailer = true;
            break;
        }
        if (kind == 0x21) {
            const int label = r.byte();
            const std::string body = r.subBlocks();
            if (label == 0xF9 && body.size() == 4)
                pendingDelay = static_cast<std::uint8_t>(body[1]) | (static_cast<std::uint8_t>(body[2]) << 8);
            // Joined together, the 11-byte name and the 3-byte block after it make 14 bytes: the
            // name, a 1, then the count with its low byte first.
            if (label == 0xFF && body.size() == 14 && body.substr(0, 11) == "NETSCAPE2.0" && body[11] == 1)
                gif.loopCount = static_cast<std::uint8_t>(body[12]) | (static_cast<std::uint8_t>(body[13]) << 8);
            continue;
        }
        if (kind != 0x2C) {
            gif.error = "unknown block " + std::to_string(kind);
            return gif;
        }
        DecodedFrame frame;
        frame.delay = pendingDelay;
        pendingDelay = -1;
        frame.left = r.word();
        frame.top = r.word();
        frame.width = r.word();
        frame.height = r.word();
        if (r.byte() != 0) {
            gif.error = "frame has a local table or interlacing";
            return gif;
        }
        const int minBits = r.byte();
        const std::string data = r.subBlocks();
        if (r.failed || !decodeLzw(data, minBits, static_cast<std::size_t>(frame.width) * frame.height, frame, gif.error))
            return gif;
        gif.frames.push_back(std::move(frame));
    }
    // The trailer must be the very last byte.
    gif.ok = !r.failed && gif.trailer && r.at == bytes.size();
    if (!gif.ok) gif.error = "file ends early or has bytes after the trailer";
    return gif;
}

// The expected indices for a frame: each pixel's red, green and blue mapped through the writer's
// palette, with alpha ignored.
std::vector<std::uint8_t> quantised(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) out.push_back(rl::gifPaletteIndex(rgba[i], rgba[i + 1], rgba[i + 2]));
    return out;
}

// Random pixels, the same for the same seed. Fewer colours means fewer, evenly spaced levels per
// channel: 2 gives 0 and 255, 3 gives 0, 127 and 254. The max keeps a single colour from dividing
// by zero.
std::vector<std::uint8_t> noise(int width, int height, unsigned seed, int colours = 256) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>((random() % colours) * (255 / std::max(colours - 1, 1)));
    return rgba;
}

// Red rises across, green rises down, blue follows the diagonal and wraps at 256, and alpha is a
// constant 77. The max lets a picture one pixel wide or high through without dividing by zero.
std::vector<std::uint8_t> gradient(int width, int height) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int v : {x * 255 / std::max(width - 1, 1), y * 255 / std::max(height - 1, 1), (x + y) % 256, 77})
                rgba.push_back(static_cast<std::uint8_t>(v));
    return rgba;
}

TEST(GifEncoding, FramesDecodeBackToTheirQuantisedPixels) {
    struct Case {
        const char* name;
        int width, height;
        std::vector<std::uint8_t> rgba;
    };
    // The flat picture is one long run, which leads to codes that name the entry still being
    // built; noise does the opposite and fills the table quickly.
    const std::vector<Case> cases = {
        {"one pixel", 1, 1, {255, 255, 255, 255}},
        {"gradient", 37, 23, gradient(37, 23)},
        {"few colours", 64, 48, noise(64, 48, 7, 2)},
        {"noise", 80, 60, noise(80, 60, 11)},
        {"flat", 200, 100, std::vector<std::uint8_t>(200 * 100 * 4, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rl::GifWriter writer = rl::beginGif(c.width, c.height);
        rl::addGifFrame(writer, c.rgba.data(), c.width, c.height);
        const DecodedGif gif = decodeGif(rl::finishGif(writer));
        ASSERT_TRUE(gif.ok) << gif.error;
        ASSERT_EQ(gif.frames.size(), 1u);
        EXPECT_EQ(gif.frames[0].indices, quantised(c.rgba));
    }
}

TEST(GifEncoding, EndCodeTakesTheWidthTheLastPixelCodeGrewTo) {
    // A frame cut right after a pixel code that grows the width must write its end
    // code at the new width. Where a too-narrow end code would still fill the same
    // bytes no decoder notices, so the cuts come from a long noisy stream whose table
    // restarts many times, which moves the growth points across every bit of a byte.
    const int length = 40000;
    const std::vector<std::uint8_t> rgba = noise(length, 1, 5);
    rl::GifWriter whole = rl::beginGif(length, 1);
    rl::addGifFrame(whole, rgba.data(), length, 1);
    const DecodedGif full = decodeGif(rl::finishGif(whole));
    ASSERT_TRUE(full.ok) << full.error;
    // Makes sure that the stream offers enough growth points for the cuts to mean something.
    ASSERT_GE(full.frames[0].widenedAfter.size(), 20u);
    int alignedEnds = 0;
    for (std::size_t cut : full.frames[0].widenedAfter) {
        // The first cut pixels, at four bytes each. Encoding this shorter run repeats the long
        // stream's codes up to the growth point, and the end code comes straight after it.
        const std::vector<std::uint8_t> part(rgba.begin(), rgba.begin() + static_cast<std::ptrdiff_t>(cut * 4));
        rl::GifWriter writer = rl::beginGif(static_cast<int>(cut), 1);
        rl::addGifFrame(writer, part.data(), static_cast<int>(cut), 1);
        const DecodedGif gif = decodeGif(rl::finishGif(writer));
        ASSERT_TRUE(gif.ok) << "cut after " << cut << " pixels: " << gif.error;
        ASSERT_EQ(gif.frames[0].indices, quantised(part)) << "cut after " << cut << " pixels";
        EXPECT_TRUE(gif.frames[0].endWidened) << "cut after " << cut << " pixels";
        alignedEnds += gif.frames[0].endByteAligned ? 1 : 0;
    }
    // At least one cut must be of the kind where an end code of the old width would change the
    // byte count; otherwise the loop could pass without testing anything.
    EXPECT_GE(alignedEnds, 1);
}

TEST(GifEncoding, EveryShortFrameLengthRoundTrips) {
    for (int length = 1; length <= 700; ++length) {
        // The length doubles as the seed, so each length also gets different pixels.
        const std::vector<std::uint8_t> rgba = noise(length, 1, static_cast<unsigned>(length), 3);
        rl::GifWriter writer = rl::beginGif(length, 1);
        rl::addGifFrame(writer, rgba.data(), length, 1);
        const DecodedGif gif = decodeGif(rl::finishGif(writer));
        ASSERT_TRUE(gif.ok) << "length " << length << ": " << gif.error;
        ASSERT_EQ(gif.frames[0].indices, quantised(rgba)) << "length " << length;
    }
}

TEST(GifEncoding, HeaderScreenLoopFrameCountAndDelays) {
    rl::GifWriter writer = rl::beginGif(300, 2);
    const std::vector<std::uint8_t> rgba = gradient(300, 2);
    // No delay is passed for these three, so they show the default of 10; the fourth asks for 25.
    for (int i = 0; i < 3; ++i) rl::addGifFrame(writer, rgba.data(), 300, 2);
    rl::addGifFrame(writer, rgba.data(), 300, 2, 25);
    EXPECT_EQ(writer.frameCount, 4);
    const std::string bytes = rl::finishGif(writer);
    const DecodedGif gif = decodeGif(bytes);
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
    EXPECT_EQ(gif.width, 300);
    EXPECT_EQ(gif.height, 2);
    EXPECT_EQ(gif.packed, 0xF7);  // a 256-entry global table of 8-bit colour
    ASSERT_EQ(gif.palette.size(), 768u);
    for (int i = 0; i < 256; ++i) {
        const auto c = rl::gifPaletteColor(static_cast<std::uint8_t>(i));
        EXPECT_EQ(gif.palette[i * 3], c[0]);
        EXPECT_EQ(gif.palette[i * 3 + 1], c[1]);
        EXPECT_EQ(gif.palette[i * 3 + 2], c[2]);
    }
    EXPECT_EQ(gif.loopCount, 0);  // forever
    ASSERT_EQ(gif.frames.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gif.frames[i].delay, i < 3 ? 10 : 25);
        EXPECT_EQ(gif.frames[i].left, 0);
        EXPECT_EQ(gif.frames[i].width, 300);
        EXPECT_EQ(gif.frames[i].height, 2);
    }
    // Finishing leaves the writer open for more frames.
    rl::addGifFrame(writer, rgba.data(), 300, 2);
    EXPECT_EQ(decodeGif(rl::finishGif(writer)).frames.size(), 5u);
}

TEST(GifEncoding, LargeNoisyFrameGrowsToTwelveBitCodesAndClearsTheTable) {
    const int width = 400;
    const int height = 300;
    const std::vector<std::uint8_t> rgba = noise(width, height, 3);
    rl::GifWriter writer = rl::beginGif(width, height);
    rl::addGifFrame(writer, rgba.data(), width, height);
    rl::addGifFrame(writer, gradient(width, height).data(), width, height);
    const std::string bytes = rl::finishGif(writer);
    const DecodedGif gif = decodeGif(bytes);
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_EQ(gif.frames[0].widestCode, 12);
    // With 256 roots plus the clear and end codes, a table has room for 3838 more strings, so
    // 120000 noisy pixels fill it many times over.
    EXPECT_GT(gif.frames[0].clearCodes, 10);  // the first clear starts the stream, the rest restart a full table
    EXPECT_EQ(gif.frames[0].indices, quantised(rgba));
    EXPECT_EQ(gif.frames[1].indices, quantised(gradient(width, height)));

    // An outside decoder reads the same pixels.
    kestrove::TempDir dir;
    const std::filesystem::path path = dir.path / "noise.gif";
    std::string error;
    ASSERT_TRUE(kestrove::writeFileAtomically(path, bytes, error)) << error;
    IMG_Animation* animation = IMG_LoadAnimation(path.c_str());
    ASSERT_NE(animation, nullptr) << IMG_GetError();
    ASSERT_EQ(animation->count, 2);
    // The file's 10 hundredths of a second, as SDL_image reports them.
    EXPECT_EQ(animation->delays[0], 100);  // milliseconds
    for (int f = 0; f < 2; ++f) {
        // In this format the bytes lie in the order red, green, blue, alpha on any machine, so
        // they can be compared one by one.
        SDL_Surface* frame = SDL_ConvertSurfaceFormat(animation->frames[f], SDL_PIXELFORMAT_RGBA32, 0);
        ASSERT_NE(frame, nullptr);
        // Mismatches are counted, so a bad frame gives one message and not one for each pixel.
        int mismatches = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Rows are stepped by pitch, since a surface may pad them beyond width * 4 bytes.
                const auto* p = static_cast<const std::uint8_t*>(frame->pixels) + y * frame->pitch + x * 4;
                const auto expected = rl::gifPaletteColor(gif.frames[f].indices[y * width + x]);
                if (p[0] != expected[0] || p[1] != expected[1] || p[2] != expected[2]) ++mismatches;
            }
        EXPECT_EQ(mismatches, 0) << "frame " << f;
        SDL_FreeSurface(frame);
    }
    IMG_FreeAnimation(animation);
}

TEST(GifEncoding, PaletteKeepsColoursNearAndExtremesExact) {
    const auto black = rl::gifPaletteColor(rl::gifPaletteIndex(0, 0, 0));
    const auto white = rl::gifPaletteColor(rl::gifPaletteIndex(255, 255, 255));
    EXPECT_EQ(black, (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(white, (std::array<std::uint8_t, 3>{255, 255, 255}));
    // Within half a level step on every channel (51 for 6 levels, 42.5 for 7), for every value.
    for (int v = 0; v < 256; ++v) {
        const auto c = rl::gifPaletteColor(rl::gifPaletteIndex(static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v),
                                                               static_cast<std::uint8_t>(v / 2)));
        // Red and blue may be off by half of 51, green by half of 42.5, both rounded up to whole
        // values.
        EXPECT_LE(std::abs(c[0] - v), 26) << v;
        EXPECT_LE(std::abs(c[1] - (255 - v)), 22) << v;
        EXPECT_LE(std::abs(c[2] - v / 2), 26) << v;
    }
    // Six, seven and six levels make 252 colours, so 255 lies beyond them.
    EXPECT_EQ(rl::gifPaletteColor(255), (std::array<std::uint8_t, 3>{0, 0, 0}));  // past the used entries
}

TEST(GifEncoding, FramesOfAnotherSizeAreCroppedOrPaddedWithBlack) {
    rl::GifWriter writer = rl::beginGif(4, 3);
    const std::vector<std::uint8_t> small(2 * 2 * 4, 255);    // white 2x2
    const std::vector<std::uint8_t> large = gradient(6, 5);  // cut to 4x3
    rl::addGifFrame(writer, small.data(), 2, 2);
    rl::addGifFrame(writer, large.data(), 6, 5);
    const DecodedGif gif = decodeGif(rl::finishGif(writer));
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), 2u);
    const std::uint8_t w = rl::gifPaletteIndex(255, 255, 255);
    const std::uint8_t k = rl::gifPaletteIndex(0, 0, 0);
    // Row by row in a 4 x 3 frame: the white square fills the top left corner, and the right side
    // and the bottom row are black.
    EXPECT_EQ(gif.frames[0].indices, (std::vector<std::uint8_t>{w, w, k, k, w, w, k, k, k, k, k, k}));
    std::vector<std::uint8_t> expected;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // The source rows are 6 pixels long although only 4 are kept, so pixel (1, 1) is
            // number 7 and starts at byte 28.
            const std::uint8_t* p = large.data() + (y * 6 + x) * 4;
            expected.push_back(rl::gifPaletteIndex(p[0], p[1], p[2]));
        }
    EXPECT_EQ(gif.frames[1].indices, expected);
}

// The window's recording keys.

struct WorkingDirectory {
    // Initialised before the constructor's body runs, so it still holds the old directory. Declare
    // this object after the temporary folder it enters: it is then destroyed first, and the
    // process has left the folder before that goes away.
    std::filesystem::path before = std::filesystem::current_path();
    explicit WorkingDirectory(const std::filesystem::path& to) { std::filesystem::current_path(to); }
    ~WorkingDirectory() { std::filesystem::current_path(before); }
};

// Puts the event straight into SDL's queue, where it waits until a frame polls it. A failed
// assertion leaves only this helper, not the calling test.
void pushKey(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// The square covers the top left 50 x 50 pixels, so (10, 10) shows its colour and (100, 100) the
// black background.
void frame(Color square) {
    BeginDrawing();
    ClearBackground(BLACK);
    DrawRectangle(0, 0, 50, 50, square);
    EndDrawing();
}

// Draws one frame itself. SDL_SCANCODE_UNKNOWN stands for no Ctrl key. The releases are queued
// after that frame, so the caller must draw another one, both to have them polled and to see the
// effect of the press.
void tapF12(SDL_Scancode ctrl, Color square = RED) {
    if (ctrl != SDL_SCANCODE_UNKNOWN) pushKey(ctrl, true);
    pushKey(SDL_SCANCODE_F12, true);
    frame(square);  // the press is polled here and acted on in the next frame
    pushKey(SDL_SCANCODE_F12, false);
    if (ctrl != SDL_SCANCODE_UNKNOWN) pushKey(ctrl, false);
}

struct RlScreenRecording : ::testing::Test {
    kestrove::TempDir dir;
    void SetUp() override {
        ASSERT_TRUE(kestrove::test::openTestWindow(160, 120));
        // No key may close the window while the tests push their key events.
        SetExitKey(KEY_NULL);
    }
    void TearDown() override { CloseWindow(); }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path)) names.push_back(entry.path().filename());
        // Directory iteration has no fixed order, so the names are sorted for comparison with a
        // literal list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(RlScreenRecording, CtrlF12TwiceSavesTheFramesAsAGifAndTakesNoScreenshot) {
    for (SDL_Scancode ctrl : {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL}) {
        SCOPED_TRACE(SDL_GetScancodeName(ctrl));
        kestrove::TempDir folder;
        WorkingDirectory cd(folder.path);
        tapF12(ctrl);
        frame(RED);  // recording starts with this frame
        EXPECT_TRUE(rl::isScreenRecording());
        // Longer than the tenth of a second between recorded frames, so the next frame is due.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        frame(GREEN);  // due again after a tenth of a second
        tapF12(ctrl, GREEN);
        frame(BLUE);  // stopped before this frame
        EXPECT_FALSE(rl::isScreenRecording());
        const auto bytes = kestrove::readWholeFile(folder.path / "screenrec000.gif");
        ASSERT_TRUE(bytes.has_value());
        const DecodedGif gif = decodeGif(*bytes);
        ASSERT_TRUE(gif.ok) << gif.error;
        EXPECT_EQ(gif.width, 160);
        EXPECT_EQ(gif.height, 120);
        EXPECT_EQ(gif.loopCount, 0);
        // Not an exact count, because on a slow machine the green frame drawn by the second tap
        // may be recorded as well.
        ASSERT_GE(gif.frames.size(), 2u);
        EXPECT_EQ(gif.frames[0].delay, 10);
        // Row 10, column 10 of a 160-pixel-wide frame, inside the square.
        EXPECT_EQ(gif.frames[0].indices[10 * 160 + 10], rl::gifPaletteIndex(RED.r, RED.g, RED.b));
        EXPECT_EQ(gif.frames[0].indices[100 * 160 + 100], rl::gifPaletteIndex(0, 0, 0));
        // The last recorded frame is green, which shows that the blue one drawn after the stop was
        // left out.
        EXPECT_EQ(gif.frames.back().indices[10 * 160 + 10], rl::gifPaletteIndex(GREEN.r, GREEN.g, GREEN.b));
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path)) ++count;
        EXPECT_EQ(count, 1u) << "only the recording, no screenshot";
    }
}

TEST_F(RlScreenRecording, F12AloneStillTakesAScreenshotAndRecordingsNeverOverwrite) {
    WorkingDirectory cd(dir.path);
    { std::ofstream(dir.path / "screenrec000.gif") << "an older recording"; }
    tapF12(SDL_SCANCODE_UNKNOWN);
    frame(RED);
    EXPECT_FALSE(rl::isScreenRecording());
    EXPECT_EQ(files(), (std::vector<std::string>{"screenrec000.gif", "screenshot000.png"}));
    tapF12(SDL_SCANCODE_LCTRL);
    frame(RED);
    tapF12(SDL_SCANCODE_LCTRL);
    frame(RED);
    // Number 000 was taken by the older file, so the recording went to 001.
    EXPECT_EQ(files(), (std::vector<std::string>{"screenrec000.gif", "screenrec001.gif", "screenshot000.png"}));
    EXPECT_EQ(kestrove::readWholeFile(dir.path / "screenrec000.gif").value_or(""), "an older recording");
    EXPECT_TRUE(decodeGif(kestrove::readWholeFile(dir.path / "screenrec001.gif").value_or("")).ok);
}

TEST_F(RlScreenRecording, ClosingTheWindowSavesTheRecording) {
    WorkingDirectory cd(dir.path);
    tapF12(SDL_SCANCODE_LCTRL);
    frame(RED);
    ASSERT_TRUE(rl::isScreenRecording());
    // TearDown closes the window again, so this test also relies on a second close being accepted.
    CloseWindow();
    EXPECT_FALSE(rl::isScreenRecording());
    const DecodedGif gif = decodeGif(kestrove::readWholeFile(dir.path / "screenrec000.gif").value_or(""));
    ASSERT_TRUE(gif.ok) << gif.error;
    // One frame was drawn while recording, and closing adds no other.
    EXPECT_EQ(gif.frames.size(), 1u);
}

}  // namespace

#include "platform/rl/rl_gif.h"

#include <algorithm>
#include <vector>

namespace rl {

namespace {

constexpr int kPaletteBits = 8;  // a 256-entry table; entries past the fixed palette stay black
constexpr int kClearCode = 1 << kPaletteBits;
constexpr int kEndCode = kClearCode + 1;
constexpr int kMaxCodeBits = 12;
constexpr int kMaxCodes = 1 << kMaxCodeBits;

void putByte(std::string& out, int value) { out.push_back(static_cast<char>(value & 0xFF)); }

void putWord(std::string& out, int value) {
    putByte(out, value);
    putByte(out, value >> 8);
}

int levelOf(int value, int levels) { return (value * (levels - 1) + 127) / 255; }
int valueOf(int level, int levels) { return (level * 255 + (levels - 1) / 2) / (levels - 1); }

// Packs variable-width codes least significant bit first into 255-byte sub-blocks.
struct CodeWriter {
    std::string& out;
    std::uint32_t bitBuffer = 0;
    int bitCount = 0;
    std::string block;

    void put(int code, int bits) {
        bitBuffer |= static_cast<std::uint32_t>(code) << bitCount;
        bitCount += bits;
        while (bitCount >= 8) {
            pushByte(static_cast<int>(bitBuffer & 0xFF));
            bitBuffer >>= 8;
            bitCount -= 8;
        }
    }
    void pushByte(int value) {
        block.push_back(static_cast<char>(value));
        if (block.size() == 255) flushBlock();
    }
    void flushBlock() {
        if (block.empty()) return;
        putByte(out, static_cast<int>(block.size()));
        out += block;
        block.clear();
    }
    void finish() {
        if (bitCount > 0) pushByte(static_cast<int>(bitBuffer & 0xFF));
        bitBuffer = 0;
        bitCount = 0;
        flushBlock();
        putByte(out, 0);
    }
};

// The string table: (prefix code, next index) -> code, open addressing. A clear
// bumps the generation instead of wiping the slots, since clears come often on busy frames.
struct CodeTable {
    static constexpr std::size_t kSlots = 1 << 14;
    std::vector<std::uint32_t> keys = std::vector<std::uint32_t>(kSlots, 0);
    std::vector<std::uint16_t> codes = std::vector<std::uint16_t>(kSlots, 0);
    std::vector<std::uint32_t> generations = std::vector<std::uint32_t>(kSlots, 0);
    std::uint32_t generation = 1;

    static std::size_t slotOf(std::uint32_t key) { return (key * 2654435761u) >> (32 - 14); }
    void clear() { ++generation; }
    int find(std::uint32_t key) const {
        for (std::size_t s = slotOf(key);; s = (s + 1) & (kSlots - 1)) {
            if (generations[s] != generation) return -1;
            if (keys[s] == key) return codes[s];
        }
    }
    void add(std::uint32_t key, int code) {
        std::size_t s = slotOf(key);
        while (generations[s] == generation) s = (s + 1) & (kSlots - 1);
        generations[s] = generation;
        keys[s] = key;
        codes[s] = static_cast<std::uint16_t>(code);
    }
};

// LZW over palette indices as GIF decoders expect: the code width grows one step
// after the code that fills the current width, and a clear code restarts the
// table before it would pass 4096 entries.
void compressIndices(std::string& out, const std::vector<std::uint8_t>& indices) {
    putByte(out, kPaletteBits);
    CodeWriter writer{out, 0, 0, {}};
    CodeTable table;
    int codeBits = kPaletteBits + 1;
    int nextCode = kEndCode + 1;
    writer.put(kClearCode, codeBits);
    if (indices.empty()) {
        writer.put(kEndCode, codeBits);
        writer.finish();
        return;
    }
    int current = indices[0];
    // The decoder adds its entry one code late, so the width grows once nextCode passes the width's limit.
    const auto emit = [&](int code) {
        writer.put(code, codeBits);
        ++nextCode;
        if (nextCode > (1 << codeBits) && codeBits < kMaxCodeBits) ++codeBits;
    };
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const int index = indices[i];
        const std::uint32_t key = (static_cast<std::uint32_t>(current) << 8) | static_cast<std::uint32_t>(index);
        const int found = table.find(key);
        if (found >= 0) {
            current = found;
            continue;
        }
        const int added = nextCode;
        emit(current);
        if (added < kMaxCodes) table.add(key, added);
        if (nextCode >= kMaxCodes) {
            writer.put(kClearCode, codeBits);
            table.clear();
            codeBits = kPaletteBits + 1;
            nextCode = kEndCode + 1;
        }
        current = index;
    }
    emit(current);
    writer.put(kEndCode, codeBits);
    writer.finish();
}

}  // namespace

std::uint8_t gifPaletteIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint8_t>((levelOf(r, kGifRedLevels) * kGifGreenLevels + levelOf(g, kGifGreenLevels)) *
                                         kGifBlueLevels +
                                     levelOf(b, kGifBlueLevels));
}

std::array<std::uint8_t, 3> gifPaletteColor(std::uint8_t index) {
    constexpr int kUsed = kGifRedLevels * kGifGreenLevels * kGifBlueLevels;
    if (index >= kUsed) return {0, 0, 0};
    const int b = index % kGifBlueLevels;
    const int g = (index / kGifBlueLevels) % kGifGreenLevels;
    const int r = index / (kGifBlueLevels * kGifGreenLevels);
    return {static_cast<std::uint8_t>(valueOf(r, kGifRedLevels)), static_cast<std::uint8_t>(valueOf(g, kGifGreenLevels)),
            static_cast<std::uint8_t>(valueOf(b, kGifBlueLevels))};
}

GifWriter beginGif(int width, int height) {
    GifWriter gif;
    gif.width = std::clamp(width, 1, 65535);
    gif.height = std::clamp(height, 1, 65535);
    std::string& out = gif.bytes;
    out += "GIF89a";
    putWord(out, gif.width);
    putWord(out, gif.height);
    putByte(out, 0x80 | ((kPaletteBits - 1) << 4) | (kPaletteBits - 1));  // global table, 8-bit colour, 256 entries
    putByte(out, 0);                                                      // background: palette entry 0 (black)
    putByte(out, 0);                                                      // square pixels
    for (int i = 0; i < (1 << kPaletteBits); ++i) {
        const auto c = gifPaletteColor(static_cast<std::uint8_t>(i));
        for (std::uint8_t v : c) putByte(out, v);
    }
    // Loop forever: the application extension every browser and viewer honours.
    out += "\x21\xFF\x0B" "NETSCAPE2.0" "\x03\x01";
    putWord(out, 0);
    putByte(out, 0);
    return gif;
}

void addGifFrame(GifWriter& gif, const std::uint8_t* rgba, int width, int height, int delayCentiseconds) {
    std::string& out = gif.bytes;
    out += "\x21\xF9\x04";
    putByte(out, 0x04);  // keep the frame (each frame covers the whole screen anyway), no transparency
    putWord(out, std::clamp(delayCentiseconds, 0, 65535));
    putByte(out, 0);
    putByte(out, 0);

    putByte(out, 0x2C);
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, gif.width);
    putWord(out, gif.height);
    putByte(out, 0);  // no local table, not interlaced

    // Precomputed per-channel steps keep quantising to a table look-up per pixel.
    static const auto kSteps = [] {
        std::array<std::array<std::uint8_t, 256>, 3> steps{};
        for (int v = 0; v < 256; ++v) {
            steps[0][v] = static_cast<std::uint8_t>(levelOf(v, kGifRedLevels) * kGifGreenLevels * kGifBlueLevels);
            steps[1][v] = static_cast<std::uint8_t>(levelOf(v, kGifGreenLevels) * kGifBlueLevels);
            steps[2][v] = static_cast<std::uint8_t>(levelOf(v, kGifBlueLevels));
        }
        return steps;
    }();
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(gif.width) * gif.height, gifPaletteIndex(0, 0, 0));
    const int copyWidth = rgba ? std::min(std::max(width, 0), gif.width) : 0;
    const int copyHeight = rgba ? std::min(std::max(height, 0), gif.height) : 0;
    for (int y = 0; y < copyHeight; ++y) {
        const std::uint8_t* row = rgba + static_cast<std::size_t>(y) * width * 4;
        std::uint8_t* target = indices.data() + static_cast<std::size_t>(y) * gif.width;
        for (int x = 0; x < copyWidth; ++x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
            target[x] = static_cast<std::uint8_t>(kSteps[0][p[0]] + kSteps[1][p[1]] + kSteps[2][p[2]]);
        }
    }
    compressIndices(out, indices);
    ++gif.frameCount;
}

std::string finishGif(const GifWriter& gif) {
    std::string out = gif.bytes;
    out.push_back(0x3B);
    return out;
}

}  // namespace rl

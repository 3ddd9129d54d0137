// The texture atlas that text is drawn from: at most kMaxAtlasPages pages of
// kAtlasSize x kAtlasSize, cut into rows of one height, each row handing out
// horizontal spans. Clearing the atlas keeps its page textures and makes every
// slot handed out before it invalid, so a holder checks `atlasSlotValid`
// instead of being told.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace rl {

constexpr int kAtlasSize = 2048;
constexpr int kMaxAtlasPages = 3;

struct AtlasSlot {
    int page = -1;  // -1: no slot
    int row = -1;
    std::uint64_t generation = 0;  // the atlas generation it was handed out in
    SDL_Rect rect{};               // the bitmap; one clear texel right of and below it is the slot's too
};

struct AtlasSpan {
    int x = 0;
    int width = 0;
};

struct AtlasRow {
    int page = 0;
    int y = 0;
    int height = 0;
    int used = 0;                 // spans handed out
    int widest = 0;               // no free span is wider, so a full row is passed over at once
    std::vector<AtlasSpan> free;  // sorted by x
};

struct AtlasPage {
    SDL_Texture* texture = nullptr;
    int nextRowY = 0;
};

struct Atlas {
    std::vector<AtlasPage> pages;
    std::vector<AtlasRow> rows;
    std::uint64_t generation = 1;
};

// Whether a width x height bitmap could ever get a slot, in empty pages.
bool fitsAtlas(int width, int height);

// A slot for a width x height bitmap, adding a page while fewer than
// kMaxAtlasPages exist; false when no row or page has room.
bool allocateAtlasSlot(Atlas& atlas, SDL_Renderer* renderer, int width, int height, AtlasSlot& slot);

// Gives a slot's room back to its row; a slot of an earlier generation or none is ignored.
void releaseAtlasSlot(Atlas& atlas, const AtlasSlot& slot);

// True while the slot holds what was uploaded to it (it was handed out since the last clear).
bool atlasSlotValid(const Atlas& atlas, const AtlasSlot& slot);

// Forgets every row and slot; the pages stay for reuse. Whatever the renderer
// still has to draw from the old contents must have been handed to it before
// the next upload.
void clearAtlas(Atlas& atlas);

// Destroys the page textures; slots handed out before stay invalid.
void destroyAtlas(Atlas& atlas);

// The texels a slot takes: (rect.w + 1) x (rect.h + 1), row after row, white
// with the bitmap's coverage as alpha; the last column and row stay clear.
inline Uint32 coverageTexel(std::uint8_t alpha) { return (static_cast<Uint32>(alpha) << 24) | 0x00FFFFFFu; }
void clearSlotTexels(const AtlasSlot& slot, std::vector<Uint32>& texels);
void uploadSlotTexels(const Atlas& atlas, const AtlasSlot& slot, const std::vector<Uint32>& texels);

// Uploads a rect.w x rect.h coverage bitmap; `texels` is scratch room the caller keeps.
void uploadAtlasAlpha(const Atlas& atlas, const AtlasSlot& slot, const std::vector<std::uint8_t>& alpha,
                      std::vector<Uint32>& texels);

inline SDL_Texture* atlasTexture(const Atlas& atlas, const AtlasSlot& slot) { return atlas.pages[slot.page].texture; }

}  // namespace rl

/*
 * Packs bitmaps into texture pages and writes their coverage as white texels with alpha.
 * Allocation tries the existing rows in order, then opens a row on a page with height left, and
 * creates a page last. Release puts a span back into its row's free list, but rows themselves go
 * only when the atlas is cleared or destroyed. Both of those raise the generation, which is how
 * older slots are recognised; uploads don't check this, so the caller must pass a valid slot.
 */
#include "platform/rl/rl_text_atlas.h"

#include <algorithm>
#include <cstddef>

namespace rl {

namespace {

bool addPage(Atlas& a, SDL_Renderer* renderer) {
    if (static_cast<int>(a.pages.size()) >= kMaxAtlasPages) return false;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kAtlasSize, kAtlasSize);
    if (!texture) return false;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    a.pages.push_back(AtlasPage{texture, 0});
    return true;
}

// First fit from the left. After a success `widest` may be too high, which only costs a scan; a
// failed scan sets it exactly.
bool takeSpan(AtlasRow& row, int width, int& x) {
    if (row.widest < width) return false;
    int widest = 0;
    for (std::size_t i = 0; i < row.free.size(); ++i) {
        AtlasSpan& span = row.free[i];
        if (span.width < width) {
            widest = std::max(widest, span.width);
            continue;
        }
        x = span.x;
        span.x += width;
        span.width -= width;
        if (span.width == 0) row.free.erase(row.free.begin() + static_cast<std::ptrdiff_t>(i));
        ++row.used;
        return true;
    }
    row.widest = widest;  // every span was looked at
    return false;
}

// A row fits a bitmap when it is at least as tall and not much taller; an empty row fits any shorter bitmap.
bool rowFits(const AtlasRow& row, int height) {
    if (row.height < height) return false;
    // For height 20 a row in use may be up to 20 + 5 + 2 = 27 tall; this limits the height wasted
    // under short bitmaps.
    return row.used == 0 || row.height <= height + height / 4 + 2;
}

AtlasSlot slotIn(const Atlas& a, int row, int x, int width, int height) {
    const AtlasRow& r = a.rows[static_cast<std::size_t>(row)];
    return AtlasSlot{r.page, row, a.generation, SDL_Rect{x, r.y, width, height}};
}

}  // namespace

bool fitsAtlas(int width, int height) { return width + 1 <= kAtlasSize && height + 1 <= kAtlasSize; }

bool allocateAtlasSlot(Atlas& a, SDL_Renderer* renderer, int width, int height, AtlasSlot& slot) {
    if (!fitsAtlas(width, height)) return false;
    const int w = width + 1, h = height + 1;  // a clear texel between neighbours
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
        AtlasRow& row = a.rows[r];
        int x = 0;
        if (rowFits(row, h) && takeSpan(row, w, x)) {
            slot = slotIn(a, static_cast<int>(r), x, width, height);
            return true;
        }
    }
    // Rounding up to a multiple of 4 lets near heights share rows: a bitmap 17 tall needs 18 and
    // gets a row of 20.
    const int rowHeight = std::min((h + 3) / 4 * 4, kAtlasSize);
    // A cleared atlas reuses its pages in order before making new ones.
    for (std::size_t p = 0; p <= a.pages.size(); ++p) {
        // At p == size the new page becomes pages[p], so the index below is valid.
        if (p == a.pages.size() && !addPage(a, renderer)) return false;
        AtlasPage& page = a.pages[p];
        if (page.nextRowY + rowHeight > kAtlasSize) continue;
        a.rows.push_back(
            AtlasRow{static_cast<int>(p), page.nextRowY, rowHeight, 0, kAtlasSize, {AtlasSpan{0, kAtlasSize}}});
        page.nextRowY += rowHeight;
        int x = 0;
        // Cannot fail: the row is empty and fitsAtlas has bounded w by its width.
        takeSpan(a.rows.back(), w, x);
        slot = slotIn(a, static_cast<int>(a.rows.size()) - 1, x, width, height);
        return true;
    }
    return false;
}

void releaseAtlasSlot(Atlas& a, const AtlasSlot& slot) {
    // After a clear, the row index of an old slot may name an unrelated row.
    if (!atlasSlotValid(a, slot)) return;
    AtlasRow& row = a.rows[static_cast<std::size_t>(slot.row)];
    // The rect leaves out the clear texel, so it is added back here.
    AtlasSpan span{slot.rect.x, slot.rect.w + 1};
    auto at = std::lower_bound(row.free.begin(), row.free.end(), span.x,
                               [](const AtlasSpan& s, int x) { return s.x < x; });
    at = row.free.insert(at, span);
    // Join with the free neighbours on both sides.
    if (at + 1 != row.free.end() && at->x + at->width == (at + 1)->x) {
        // With {0,10} and {30,50} free, releasing {10,20} gives {10,70} here and {0,80} below.
        at->width += (at + 1)->width;
        row.free.erase(at + 1);
    }
    if (at != row.free.begin() && (at - 1)->x + (at - 1)->width == at->x) {
        --at;
        at->width += (at + 1)->width;
        row.free.erase(at + 1);
    }
    // Without raising the bound, takeSpan would pass over the room just freed.
    row.widest = std::max(row.widest, at->width);
    --row.used;
}

bool atlasSlotValid(const Atlas& a, const AtlasSlot& slot) { return slot.row >= 0 && slot.generation == a.generation; }

void clearAtlas(Atlas& a) {
    a.rows.clear();
    for (AtlasPage& page : a.pages) page.nextRowY = 0;
    ++a.generation;
}

void destroyAtlas(Atlas& a) {
    for (AtlasPage& page : a.pages) SDL_DestroyTexture(page.texture);
    a.pages.clear();
    a.rows.clear();
    // Old slots must fail the check, as their page index now points into an empty vector.
    ++a.generation;
}

void clearSlotTexels(const AtlasSlot& slot, std::vector<Uint32>& texels) {
    texels.assign(static_cast<std::size_t>(slot.rect.w + 1) * (slot.rect.h + 1), coverageTexel(0));
}

void uploadSlotTexels(const Atlas& a, const AtlasSlot& slot, const std::vector<Uint32>& texels) {
    // The clear texels are written too: a reused place may hold an older bitmap's ink.
    const SDL_Rect area{slot.rect.x, slot.rect.y, slot.rect.w + 1, slot.rect.h + 1};
    SDL_UpdateTexture(atlasTexture(a, slot), &area, texels.data(), area.w * static_cast<int>(sizeof(Uint32)));
}

void uploadAtlasAlpha(const Atlas& a, const AtlasSlot& slot, const std::vector<std::uint8_t>& alpha,
                      std::vector<Uint32>& texels) {
    clearSlotTexels(slot, texels);
    // Each target row is one texel longer than its source row, which leaves the last column clear.
    const int stride = slot.rect.w + 1;
    for (int y = 0; y < slot.rect.h; ++y) {
        const std::uint8_t* src = alpha.data() + static_cast<std::size_t>(y) * slot.rect.w;
        Uint32* dst = texels.data() + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < slot.rect.w; ++x) dst[x] = coverageTexel(src[x]);
    }
    uploadSlotTexels(a, slot, texels);
}

}  // namespace rl

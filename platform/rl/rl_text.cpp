// Text in the default font: DejaVu Sans through SDL2_ttf, each glyph drawn
// once per pixel size into a shared atlas texture and reused every frame.
// Sizes and spacing follow raylib's rules (a size is the line's height in
// pixels; DrawText and MeasureText use at least 10 and a spacing of size/10).
// Measuring needs no window.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/rl/raylib.h"
#include "platform/rl/rl_draw.h"
#include "platform/rl/rl_utf8.h"

namespace {

constexpr int kAtlasSize = 2048;
constexpr int kLineSpacing = 2;  // extra pixels between lines, as raylib's default
constexpr int kMinSize = 1;
constexpr int kMaxSize = 512;
constexpr const char* kFontPaths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/local/share/fonts/DejaVuSans.ttf",
};

struct Glyph {
    int advance = 0;
    int offsetX = 0;     // where the glyph's bitmap starts, from the pen
    bool drawn = false;  // the bitmap step was tried on the current atlas
    int page = -1;       // -1: nothing to draw (blank or failed)
    SDL_Rect rect{};
};

struct SizedFont {
    TTF_Font* font = nullptr;
    std::unordered_map<int, Glyph> glyphs;
};

struct AtlasPage {
    SDL_Texture* texture = nullptr;
    int shelfX = 0;
    int shelfY = 0;
    int shelfHeight = 0;
};

struct TextCache {
    bool opened = false;
    bool usable = false;
    const char* fontPath = nullptr;
    double pixelsPerPoint = 1.0;  // line height of one point
    std::map<int, SizedFont> fonts;
    std::vector<AtlasPage> pages;
};

TextCache& textCache() {
    static TextCache cache;
    return cache;
}

bool openTextCache(TextCache& c) {
    if (c.opened) return c.usable;
    c.opened = true;
    if (!TTF_WasInit() && TTF_Init() != 0) return false;
    for (const char* path : kFontPaths) {
        TTF_Font* probe = TTF_OpenFont(path, 100);
        if (!probe) continue;
        c.fontPath = path;
        c.pixelsPerPoint = TTF_FontHeight(probe) / 100.0;
        TTF_CloseFont(probe);
        break;
    }
    if (!c.fontPath || c.pixelsPerPoint <= 0) {
        std::fprintf(stderr, "WARNING: FONT: DejaVu Sans not found; text is measured but not drawn\n");
        return false;
    }
    c.usable = true;
    return true;
}

SizedFont* fontForSize(int size) {
    TextCache& c = textCache();
    if (!openTextCache(c)) return nullptr;
    size = std::clamp(size, kMinSize, kMaxSize);
    auto it = c.fonts.find(size);
    if (it != c.fonts.end()) return it->second.font ? &it->second : nullptr;
    SizedFont& f = c.fonts[size];
    const int points = std::max(1, static_cast<int>(std::lround(size / c.pixelsPerPoint)));
    f.font = TTF_OpenFont(c.fontPath, points);
    if (f.font) TTF_SetFontHinting(f.font, TTF_HINTING_LIGHT);
    return f.font ? &f : nullptr;
}

int pixelSize(float fontSize) { return std::clamp(static_cast<int>(std::lround(fontSize)), kMinSize, kMaxSize); }

// A code point the font lacks is drawn as '?', as raylib does.
int drawableCodepoint(SizedFont& f, int codepoint) {
    if (codepoint < 0x20 && codepoint != '\t') return '?';
    return TTF_GlyphIsProvided32(f.font, static_cast<Uint32>(codepoint)) ? codepoint : '?';
}

Glyph& glyphMetrics(SizedFont& f, int codepoint) {
    auto it = f.glyphs.find(codepoint);
    if (it != f.glyphs.end()) return it->second;
    Glyph& g = f.glyphs[codepoint];
    const int shown = codepoint == '\t' ? ' ' : drawableCodepoint(f, codepoint);
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(f.font, static_cast<Uint32>(shown), &minx, &maxx, &miny, &maxy, &advance) == 0) {
        g.advance = advance;
        g.offsetX = std::min(0, minx);
    }
    return g;
}

AtlasPage* newPage(SDL_Renderer* renderer) {
    TextCache& c = textCache();
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kAtlasSize, kAtlasSize);
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    // The first page starts with a white block for plain shapes.
    int reserved = 0;
    if (c.pages.empty()) {
        Uint32 white[16];
        std::fill(std::begin(white), std::end(white), 0xFFFFFFFFu);
        const SDL_Rect block{0, 0, 4, 4};
        SDL_UpdateTexture(texture, &block, white, 4 * sizeof(Uint32));
        reserved = 5;
    }
    c.pages.push_back(AtlasPage{texture, reserved, 0, reserved});
    return &c.pages.back();
}

// Finds room for a w x h bitmap; false when it cannot be placed at all.
bool placeInAtlas(SDL_Renderer* renderer, int w, int h, int& page, SDL_Rect& rect) {
    TextCache& c = textCache();
    if (w + 1 > kAtlasSize || h + 1 > kAtlasSize) return false;
    if (c.pages.empty() && !newPage(renderer)) return false;
    AtlasPage* p = &c.pages.back();
    if (p->shelfX + w + 1 > kAtlasSize) {
        p->shelfY += p->shelfHeight;
        p->shelfX = 0;
        p->shelfHeight = 0;
    }
    if (p->shelfY + h + 1 > kAtlasSize) {
        p = newPage(renderer);
        if (!p) return false;
    }
    rect = SDL_Rect{p->shelfX, p->shelfY, w, h};
    p->shelfX += w + 1;
    p->shelfHeight = std::max(p->shelfHeight, h + 1);
    page = static_cast<int>(c.pages.size()) - 1;
    return true;
}

void drawGlyphBitmap(SizedFont& f, Glyph& g, int codepoint, SDL_Renderer* renderer) {
    g.drawn = true;
    if (codepoint == ' ' || codepoint == '\t') return;
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(f.font, static_cast<Uint32>(drawableCodepoint(f, codepoint)), white);
    if (!rendered) return;
    SDL_Surface* surface = rendered->format->format == SDL_PIXELFORMAT_ARGB8888
                               ? rendered
                               : SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    if (surface && surface->w > 0 && surface->h > 0 &&
        placeInAtlas(renderer, surface->w, surface->h, g.page, g.rect)) {
        SDL_UpdateTexture(textCache().pages[g.page].texture, &g.rect, surface->pixels, surface->pitch);
    } else {
        g.page = -1;
    }
    if (surface && surface != rendered) SDL_FreeSurface(surface);
    SDL_FreeSurface(rendered);
}

}  // namespace

namespace rl {

bool whiteTexel(SDL_Texture*& texture, SDL_FPoint& uv) {
    TextCache& c = textCache();
    SDL_Renderer* renderer = drawState().renderer;
    if (!renderer) return false;
    if (c.pages.empty() && !newPage(renderer)) return false;
    texture = c.pages.front().texture;
    uv = SDL_FPoint{2.0f / kAtlasSize, 2.0f / kAtlasSize};
    return true;
}

void closeTextCache() {
    TextCache& c = textCache();
    for (AtlasPage& p : c.pages) SDL_DestroyTexture(p.texture);
    c.pages.clear();
    // Metrics stay (measuring needs no window); bitmaps are drawn again on the next renderer.
    for (auto& [size, font] : c.fonts)
        for (auto& [codepoint, glyph] : font.glyphs) {
            glyph.drawn = false;
            glyph.page = -1;
        }
}

}  // namespace rl

Font GetFontDefault(void) {
    Font font{};
    font.baseSize = 10;
    font.glyphCount = 95;
    font.texture.id = 1;
    font.texture.width = kAtlasSize;
    font.texture.height = kAtlasSize;
    font.texture.mipmaps = 1;
    return font;
}

Vector2 MeasureTextEx(Font, const char* text, float fontSize, float spacing) {
    if (!text || !*text) return Vector2{0, 0};
    SizedFont* f = fontForSize(pixelSize(fontSize));
    float width = 0;
    float lineWidth = 0;
    int glyphsOnLine = 0;
    int lines = 1;
    for (const char* p = text; *p;) {
        int bytes = 1;
        const int codepoint = rl::nextCodepoint(p, bytes);
        p += bytes;
        if (codepoint == '\n') {
            ++lines;
            lineWidth = 0;
            glyphsOnLine = 0;
            continue;
        }
        // Without the font file, a width of 0.6 of the size keeps layouts sensible.
        const float advance = f ? static_cast<float>(glyphMetrics(*f, codepoint).advance) : fontSize * 0.6f;
        lineWidth += advance + (glyphsOnLine > 0 ? spacing : 0.0f);
        ++glyphsOnLine;
        width = std::max(width, lineWidth);
    }
    return Vector2{width, fontSize + (lines - 1) * (fontSize + kLineSpacing)};
}

int MeasureText(const char* text, int fontSize) {
    if (!text || !*text) return 0;
    fontSize = std::max(fontSize, 10);
    return static_cast<int>(MeasureTextEx(GetFontDefault(), text, static_cast<float>(fontSize),
                                          static_cast<float>(fontSize / 10))
                                .x);
}

void DrawTextEx(Font, const char* text, Vector2 position, float fontSize, float spacing, Color tint) {
    rl::DrawState& s = rl::drawState();
    if (!text || !*text || !s.renderer) return;
    SizedFont* f = fontForSize(pixelSize(fontSize));
    if (!f) return;
    TextCache& c = textCache();
    // Glyphs sit on whole pixels so the atlas is copied texel for texel.
    float penX = std::round(position.x);
    float penY = std::round(position.y);
    const float lineStartX = penX;
    for (const char* p = text; *p;) {
        int bytes = 1;
        const int codepoint = rl::nextCodepoint(p, bytes);
        p += bytes;
        if (codepoint == '\n') {
            penX = lineStartX;
            penY += std::round(fontSize + kLineSpacing);
            continue;
        }
        Glyph& g = glyphMetrics(*f, codepoint);
        if (!g.drawn) drawGlyphBitmap(*f, g, codepoint, s.renderer);
        if (g.page >= 0) {
            const float x = penX + g.offsetX;
            const float w = static_cast<float>(g.rect.w), h = static_cast<float>(g.rect.h);
            const Vector2 corners[4] = {{x, penY}, {x + w, penY}, {x + w, penY + h}, {x, penY + h}};
            const float u0 = static_cast<float>(g.rect.x) / kAtlasSize, v0 = static_cast<float>(g.rect.y) / kAtlasSize;
            const float u1 = static_cast<float>(g.rect.x + g.rect.w) / kAtlasSize;
            const float v1 = static_cast<float>(g.rect.y + g.rect.h) / kAtlasSize;
            const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
            rl::pushTexturedQuad(c.pages[g.page].texture, corners, uv, tint);
        }
        penX += static_cast<float>(g.advance) + spacing;
    }
}

void DrawText(const char* text, int posX, int posY, int fontSize, Color color) {
    fontSize = std::max(fontSize, 10);
    DrawTextEx(GetFontDefault(), text, Vector2{static_cast<float>(posX), static_cast<float>(posY)},
               static_cast<float>(fontSize), static_cast<float>(fontSize / 10), color);
}

// Text in the default font: DejaVu Sans through SDL2_ttf. Each glyph is
// rasterized once per pixel size and kept; each line of text drawn is composed
// from those glyphs once into an atlas texture and then drawn as one quad for
// as long as frames keep drawing it, so a frame full of text costs a few
// hundred quads, not tens of thousands. Sizes and spacing follow raylib's
// rules (a size is the line's height in pixels; DrawText and MeasureText use at
// least 10 and a spacing of size/10). Measuring needs no window.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/rl/raylib.h"
#include "platform/rl/rl_draw.h"
#include "platform/rl/rl_utf8.h"

namespace {

constexpr int kAtlasSize = 2048;
constexpr int kMaxPages = 3;
constexpr std::size_t kMaxCachedLines = 20000;
constexpr std::size_t kMaxPendingLines = 512;  // new lines of one frame kept for caching
constexpr int kLineSpacing = 2;  // extra pixels between lines, as raylib's default
constexpr int kMinSize = 1;
constexpr int kMaxSize = 512;
constexpr const char* kFontPaths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/local/share/fonts/DejaVuSans.ttf",
};

// ---- Atlas: pages of rows, each row handing out horizontal spans ----------

struct Span {
    int x = 0;
    int width = 0;
};

struct AtlasRow {
    int page = 0;
    int y = 0;
    int height = 0;
    int used = 0;             // spans handed out
    std::vector<Span> free;  // sorted by x
};

struct AtlasPage {
    SDL_Texture* texture = nullptr;
    int nextRowY = 0;
};

struct Slot {
    int row = -1;  // -1: no slot
    SDL_Rect rect{};
};

struct Atlas {
    std::vector<AtlasPage> pages;
    std::vector<AtlasRow> rows;
};

bool addPage(Atlas& a, SDL_Renderer* renderer) {
    if (static_cast<int>(a.pages.size()) >= kMaxPages) return false;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kAtlasSize, kAtlasSize);
    if (!texture) return false;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    a.pages.push_back(AtlasPage{texture, 0});
    return true;
}

bool takeSpan(AtlasRow& row, int width, int& x) {
    for (std::size_t i = 0; i < row.free.size(); ++i) {
        Span& span = row.free[i];
        if (span.width < width) continue;
        x = span.x;
        span.x += width;
        span.width -= width;
        if (span.width == 0) row.free.erase(row.free.begin() + static_cast<std::ptrdiff_t>(i));
        ++row.used;
        return true;
    }
    return false;
}

// A row fits a bitmap when it is at least as tall and not much taller; an empty row fits any shorter bitmap.
bool rowFits(const AtlasRow& row, int height) {
    if (row.height < height) return false;
    return row.used == 0 || row.height <= height + height / 4 + 2;
}

bool allocateSlot(Atlas& a, SDL_Renderer* renderer, int width, int height, Slot& slot) {
    const int w = width + 1, h = height + 1;  // a clear texel between neighbours
    if (w > kAtlasSize || h > kAtlasSize) return false;
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
        AtlasRow& row = a.rows[r];
        int x = 0;
        if (rowFits(row, h) && takeSpan(row, w, x)) {
            slot = Slot{static_cast<int>(r), SDL_Rect{x, row.y, width, height}};
            return true;
        }
    }
    const int rowHeight = (h + 3) / 4 * 4;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (a.pages.empty() || a.pages.back().nextRowY + rowHeight > kAtlasSize) {
            if (!addPage(a, renderer)) return false;
        }
        AtlasPage& page = a.pages.back();
        if (page.nextRowY + rowHeight > kAtlasSize) continue;
        AtlasRow row{static_cast<int>(a.pages.size()) - 1, page.nextRowY, rowHeight, 0, {Span{0, kAtlasSize}}};
        page.nextRowY += rowHeight;
        a.rows.push_back(row);
        int x = 0;
        takeSpan(a.rows.back(), w, x);
        slot = Slot{static_cast<int>(a.rows.size()) - 1, SDL_Rect{x, row.y, width, height}};
        return true;
    }
    return false;
}

void releaseSlot(Atlas& a, const Slot& slot) {
    if (slot.row < 0) return;
    AtlasRow& row = a.rows[slot.row];
    Span span{slot.rect.x, slot.rect.w + 1};
    auto at = std::lower_bound(row.free.begin(), row.free.end(), span.x,
                               [](const Span& s, int x) { return s.x < x; });
    at = row.free.insert(at, span);
    // Join with the free neighbours on both sides.
    if (at + 1 != row.free.end() && at->x + at->width == (at + 1)->x) {
        at->width += (at + 1)->width;
        row.free.erase(at + 1);
    }
    if (at != row.free.begin() && (at - 1)->x + (at - 1)->width == at->x) {
        (at - 1)->width += at->width;
        row.free.erase(at);
    }
    --row.used;
}

// Uploads an alpha bitmap as white texels with that alpha.
void uploadAlpha(const Atlas& a, const Slot& slot, const std::vector<Uint8>& alpha) {
    std::vector<Uint32> pixels(alpha.size());
    for (std::size_t i = 0; i < alpha.size(); ++i) pixels[i] = (static_cast<Uint32>(alpha[i]) << 24) | 0x00FFFFFFu;
    SDL_UpdateTexture(a.pages[a.rows[slot.row].page].texture, &slot.rect, pixels.data(),
                      slot.rect.w * static_cast<int>(sizeof(Uint32)));
}

// ---- Fonts and glyphs ------------------------------------------------------

struct Glyph {
    int advance = 0;
    bool rendered = false;  // the bitmap below was made
    int inkX = 0;           // the inked box, from the pen position and the line's top
    int inkY = 0;
    int inkW = 0;
    int inkH = 0;
    std::vector<Uint8> alpha;  // inkW x inkH coverage
    Slot slot;                 // in the atlas, for text too wide to keep whole
};

struct SizedFont {
    TTF_Font* font = nullptr;
    std::unordered_map<int, Glyph> glyphs;
};

struct CachedLine {
    Slot slot;
    int offsetX = 0;  // of the bitmap, from the drawing position
    int offsetY = 0;
    std::uint64_t lastFrame = 0;
};

struct TextCache {
    bool opened = false;
    bool usable = false;
    const char* fontPath = nullptr;
    double pixelsPerPoint = 1.0;  // line height of one point
    std::map<int, SizedFont> fonts;
    Atlas atlas;
    std::unordered_map<std::string, CachedLine> lines;
    // Lines first drawn this frame, glyph by glyph; they are composed into the
    // atlas when the next frame begins (see drawCachedLine).
    struct PendingLine {
        int size = 0;
        std::string line;
        float spacing = 0;
    };
    std::vector<PendingLine> pending;
    std::unordered_set<std::string> pendingKeys;
    std::vector<int> codepoints;  // scratch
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

int pixelSize(float fontSize) { return std::clamp(static_cast<int>(std::lround(fontSize)), kMinSize, kMaxSize); }

SizedFont* fontForSize(int size) {
    TextCache& c = textCache();
    if (!openTextCache(c)) return nullptr;
    auto it = c.fonts.find(size);
    if (it != c.fonts.end()) return it->second.font ? &it->second : nullptr;
    SizedFont& f = c.fonts[size];
    const int points = std::max(1, static_cast<int>(std::lround(size / c.pixelsPerPoint)));
    f.font = TTF_OpenFont(c.fontPath, points);
    if (f.font) TTF_SetFontHinting(f.font, TTF_HINTING_LIGHT);
    return f.font ? &f : nullptr;
}

// A code point the font lacks is drawn as '?', as raylib does; a tab as a space.
int shownCodepoint(SizedFont& f, int codepoint) {
    if (codepoint == '\t') return ' ';
    if (codepoint < 0x20) return '?';
    return TTF_GlyphIsProvided32(f.font, static_cast<Uint32>(codepoint)) ? codepoint : '?';
}

Glyph& glyphMetrics(SizedFont& f, int codepoint) {
    auto it = f.glyphs.find(codepoint);
    if (it != f.glyphs.end()) return it->second;
    Glyph& g = f.glyphs[codepoint];
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(f.font, static_cast<Uint32>(shownCodepoint(f, codepoint)), &minx, &maxx, &miny, &maxy,
                           &advance) == 0)
        g.advance = advance;
    return g;
}

// Rasterizes a glyph once and keeps only its inked box.
Glyph& renderedGlyph(SizedFont& f, int codepoint) {
    Glyph& g = glyphMetrics(f, codepoint);
    if (g.rendered) return g;
    g.rendered = true;
    const int shown = shownCodepoint(f, codepoint);
    if (shown == ' ') return g;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    TTF_GlyphMetrics32(f.font, static_cast<Uint32>(shown), &minx, &maxx, &miny, &maxy, &advance);
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(f.font, static_cast<Uint32>(shown), SDL_Color{255, 255, 255, 255});
    if (!rendered) return g;
    SDL_Surface* s = rendered->format->format == SDL_PIXELFORMAT_ARGB8888
                         ? rendered
                         : SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    if (s) {
        // The rendered cell starts at the pen, or further left for a glyph that reaches back.
        const int cellX = std::min(0, minx);
        int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
        for (int y = 0; y < s->h; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < s->w; ++x)
                if (row[x] >> 24) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        }
        if (x1 >= x0) {
            g.inkX = cellX + x0;
            g.inkY = y0;
            g.inkW = x1 - x0 + 1;
            g.inkH = y1 - y0 + 1;
            g.alpha.resize(static_cast<std::size_t>(g.inkW) * g.inkH);
            for (int y = 0; y < g.inkH; ++y) {
                const auto* row =
                    reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + (y0 + y) * s->pitch);
                for (int x = 0; x < g.inkW; ++x) g.alpha[static_cast<std::size_t>(y) * g.inkW + x] = row[x0 + x] >> 24;
            }
        }
        if (s != rendered) SDL_FreeSurface(s);
    }
    SDL_FreeSurface(rendered);
    return g;
}

// Frees the atlas space of lines no frame drew since the previous one.
void forgetOldLines(TextCache& c, std::uint64_t frame) {
    for (auto it = c.lines.begin(); it != c.lines.end();) {
        if (it->second.lastFrame + 1 < frame) {
            releaseSlot(c.atlas, it->second.slot);
            it = c.lines.erase(it);
        } else {
            ++it;
        }
    }
}

bool allocateOrMakeRoom(TextCache& c, SDL_Renderer* renderer, int w, int h, Slot& slot) {
    if (allocateSlot(c.atlas, renderer, w, h, slot)) return true;
    forgetOldLines(c, rl::drawState().frameIndex);
    return allocateSlot(c.atlas, renderer, w, h, slot);
}

void pushBitmapQuad(const TextCache& c, const Slot& slot, float x, float y, Color tint) {
    const SDL_Rect& r = slot.rect;
    const float w = static_cast<float>(r.w), h = static_cast<float>(r.h);
    const Vector2 corners[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    const float u0 = static_cast<float>(r.x) / kAtlasSize, v0 = static_cast<float>(r.y) / kAtlasSize;
    const float u1 = static_cast<float>(r.x + r.w) / kAtlasSize, v1 = static_cast<float>(r.y + r.h) / kAtlasSize;
    const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    rl::pushTexturedQuad(c.atlas.pages[c.atlas.rows[slot.row].page].texture, corners, uv, tint);
}

// Where each glyph of a line starts, from the line's drawing position; the
// same rule for measuring, composing and drawing glyph by glyph.
template <typename Visit>
void walkLine(SizedFont& f, std::string_view line, float spacing, Visit visit) {
    float pen = 0;
    for (std::size_t i = 0; i < line.size();) {
        int bytes = 1;
        const int codepoint = rl::nextCodepoint(line.data() + i, bytes);
        i += bytes;
        visit(codepoint, static_cast<int>(std::lround(pen)));
        pen += static_cast<float>(glyphMetrics(f, codepoint).advance) + spacing;
    }
}

std::string lineKey(int size, std::string_view line, float spacing) {
    std::string key(line);
    key += '\x1f';
    key += std::to_string(size);
    key += ':';
    key += std::to_string(std::lround(spacing * 100.0f));
    return key;
}

// Composes a line from its glyphs into the atlas; the end iterator when it
// cannot be kept whole.
std::unordered_map<std::string, CachedLine>::iterator cacheLine(TextCache& c, SizedFont& f, std::string key,
                                                                std::string_view line, float spacing) {
    SDL_Renderer* renderer = rl::drawState().renderer;
    const std::uint64_t frame = rl::drawState().frameIndex;
    // Lines with no ink take no atlas room, so only their number says when to forget them.
    if (c.lines.size() >= kMaxCachedLines) forgetOldLines(c, frame);
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
    walkLine(f, line, spacing, [&](int codepoint, int penX) {
        const Glyph& g = renderedGlyph(f, codepoint);
        if (g.inkW == 0) return;
        x0 = std::min(x0, penX + g.inkX), x1 = std::max(x1, penX + g.inkX + g.inkW);
        y0 = std::min(y0, g.inkY), y1 = std::max(y1, g.inkY + g.inkH);
    });
    CachedLine cached;
    cached.lastFrame = frame;
    if (x1 > x0) {
        const int w = x1 - x0, h = y1 - y0;
        if (!allocateOrMakeRoom(c, renderer, w, h, cached.slot)) return c.lines.end();
        std::vector<Uint8> alpha(static_cast<std::size_t>(w) * h, 0);
        walkLine(f, line, spacing, [&](int codepoint, int penX) {
            const Glyph& g = renderedGlyph(f, codepoint);
            for (int gy = 0; gy < g.inkH; ++gy)
                for (int gx = 0; gx < g.inkW; ++gx) {
                    Uint8& dst = alpha[static_cast<std::size_t>(g.inkY + gy - y0) * w + (penX + g.inkX + gx - x0)];
                    dst = std::max(dst, g.alpha[static_cast<std::size_t>(gy) * g.inkW + gx]);
                }
        });
        uploadAlpha(c.atlas, cached.slot, alpha);
        cached.offsetX = x0;
        cached.offsetY = y0;
    }
    return c.lines.emplace(std::move(key), cached).first;
}

// Draws one line as one cached bitmap; false when the caller should draw it
// glyph by glyph. A line not yet cached is drawn by glyphs this frame and
// cached when the next one begins: writing the atlas while this frame's
// draws still read it would make the renderer finish everything queued so
// far (on llvmpipe a full flush per new line), and numbers that change many
// times a second would pay that every frame.
bool drawCachedLine(TextCache& c, int size, std::string_view line, float x, float y, float spacing, Color tint) {
    std::string key = lineKey(size, line, spacing);
    auto it = c.lines.find(key);
    if (it == c.lines.end()) {
        if (c.pending.size() < kMaxPendingLines && c.pendingKeys.insert(key).second)
            c.pending.push_back({size, std::string(line), spacing});
        return false;
    }
    it->second.lastFrame = rl::drawState().frameIndex;
    if (it->second.slot.row >= 0) pushBitmapQuad(c, it->second.slot, x + it->second.offsetX, y + it->second.offsetY, tint);
    return true;
}

// Text too wide for the atlas goes glyph by glyph.
void drawLineByGlyphs(TextCache& c, SizedFont& f, std::string_view line, float x, float y, float spacing, Color tint) {
    SDL_Renderer* renderer = rl::drawState().renderer;
    walkLine(f, line, spacing, [&](int codepoint, int penX) {
        Glyph& g = renderedGlyph(f, codepoint);
        if (g.inkW == 0) return;
        if (g.slot.row < 0) {
            if (!allocateOrMakeRoom(c, renderer, g.inkW, g.inkH, g.slot)) return;
            uploadAlpha(c.atlas, g.slot, g.alpha);
        }
        pushBitmapQuad(c, g.slot, x + penX + g.inkX, y + g.inkY, tint);
    });
}

}  // namespace

namespace rl {

void cachePendingLines() {
    TextCache& c = textCache();
    if (c.pending.empty()) return;
    std::vector<TextCache::PendingLine> pending;
    pending.swap(c.pending);
    c.pendingKeys.clear();
    if (!drawState().renderer) return;
    for (const TextCache::PendingLine& p : pending) {
        SizedFont* f = fontForSize(p.size);
        std::string key = lineKey(p.size, p.line, p.spacing);
        if (f && c.lines.find(key) == c.lines.end()) cacheLine(c, *f, std::move(key), p.line, p.spacing);
    }
}

void closeTextCache() {
    TextCache& c = textCache();
    c.pending.clear();
    c.pendingKeys.clear();
    for (AtlasPage& p : c.atlas.pages) SDL_DestroyTexture(p.texture);
    c.atlas = Atlas{};
    c.lines.clear();
    // Glyph bitmaps and metrics stay (measuring needs no window); atlas places are made again.
    for (auto& [size, font] : c.fonts)
        for (auto& [codepoint, glyph] : font.glyphs) glyph.slot = Slot{};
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
    if (!text || !*text || !rl::drawState().renderer) return;
    const int size = pixelSize(fontSize);
    SizedFont* f = fontForSize(size);
    if (!f) return;
    TextCache& c = textCache();
    // Text sits on whole pixels so the atlas is copied texel for texel.
    const float x = std::round(position.x);
    float y = std::round(position.y);
    std::string_view rest(text);
    for (;;) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        if (!line.empty() && !drawCachedLine(c, size, line, x, y, spacing, tint))
            drawLineByGlyphs(c, *f, line, x, y, spacing, tint);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
        y += std::round(fontSize + kLineSpacing);
    }
}

void DrawText(const char* text, int posX, int posY, int fontSize, Color color) {
    fontSize = std::max(fontSize, 10);
    DrawTextEx(GetFontDefault(), text, Vector2{static_cast<float>(posX), static_cast<float>(posY)},
               static_cast<float>(fontSize), static_cast<float>(fontSize / 10), color);
}

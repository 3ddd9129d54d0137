// Text in the default font: DejaVu Sans through SDL2_ttf, with the glyphs it
// lacks (Japanese, Chinese, Korean titles and many symbols) from fallback
// fonts on the same baseline. Each glyph is rasterized once per pixel size and
// kept; each line of text drawn is composed from those glyphs once into an
// atlas texture and then drawn as one quad for as long as frames keep drawing
// it, so a frame full of text costs a few hundred quads, not tens of
// thousands. Sizes and spacing follow raylib's rules (a size is the line's
// height in pixels; DrawText and MeasureText use at least 10 and a spacing of
// size/10). Measuring needs no window and picks each glyph's font as drawing
// does, so a measured width is the drawn one.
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
#include "platform/rl/rl_text.h"
#include "platform/rl/rl_text_atlas.h"
#include "platform/rl/rl_utf8.h"

namespace {

using rl::Atlas;
using rl::AtlasSlot;

constexpr std::size_t kMaxCachedLines = 20000;
constexpr std::size_t kMaxPendingLines = 512;  // new lines of one frame kept for caching
constexpr int kLineSpacing = 2;  // extra pixels between lines, as raylib's default
constexpr int kMinSize = 1;
constexpr int kMaxSize = 512;
constexpr std::uint64_t kNoFrame = ~std::uint64_t{0};
constexpr const char* kFontPaths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/local/share/fonts/DejaVuSans.ttf",
};
// Debian's fonts-droid-fallback, asked in this order: the first has the rarer
// CJK ideographs but no Hangul syllables, the second has them.
constexpr const char* kFallbackFontPaths[] = {
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
    "/usr/share/fonts-droid-fallback/truetype/DroidSansFallback.ttf",
};
constexpr int kNoFace = -1;

// ---- Fonts and glyphs ------------------------------------------------------

struct Glyph {
    int advance = 0;
    int shown = 0;          // the code point drawn: the one asked for, ' ' for a tab or '?'
    int face = 0;           // the font it is drawn from: 0 the main font, then the fallbacks
    bool rendered = false;  // the bitmap below was made
    int inkX = 0;           // the inked box, from the pen position and the line's top
    int inkY = 0;
    int inkW = 0;
    int inkH = 0;
    std::vector<Uint8> alpha;  // inkW x inkH coverage
    AtlasSlot slot;            // in the atlas, for lines drawn glyph by glyph
};

struct SizedFace {
    TTF_Font* font = nullptr;
    bool opened = false;
    int shift = 0;  // added to a glyph's top so every font shares the main font's baseline
};

struct SizedFont {
    TTF_Font* font = nullptr;  // the main font
    int points = 0;
    std::vector<SizedFace> faces;  // one per font of the cache, opened when a glyph of this size first needs it
    std::unordered_map<int, Glyph> glyphs;
};

struct CachedLine {
    AtlasSlot slot;
    int offsetX = 0;  // of the bitmap, from the drawing position
    int offsetY = 0;
    int size = 0;
    float spacing = 0;
    std::uint64_t lastFrame = 0;
};

struct PendingLine {
    int size = 0;
    std::string line;
    float spacing = 0;
};

struct TextCache {
    bool opened = false;
    bool usable = false;
    double pixelsPerPoint = 1.0;  // line height of the main font at one point
    // The main font, then the fallbacks found, each also open at one size to
    // ask whether it has a code point.
    std::vector<const char*> facePaths;
    std::vector<TTF_Font*> probes;
    std::unordered_map<int, int> faceOf;  // code point -> the first font that has it, or kNoFace
    std::map<int, SizedFont> fonts;
    Atlas atlas;
    std::unordered_map<std::string, CachedLine> lines;
    // Lines first drawn this frame, glyph by glyph; they are composed into the
    // atlas when the next frame begins (see drawCachedLine).
    std::vector<PendingLine> pending;
    std::unordered_set<std::string> pendingKeys;
    std::uint64_t forgotAtFrame = kNoFrame;  // a second sweep in one frame would find nothing more
    std::vector<Uint32> texels;  // scratch room for composing and uploading
    rl::TextCacheCounters counters;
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
        c.facePaths.push_back(path);
        c.probes.push_back(probe);
        c.pixelsPerPoint = TTF_FontHeight(probe) / 100.0;
        break;
    }
    if (c.probes.empty() || c.pixelsPerPoint <= 0) {
        std::fprintf(stderr, "WARNING: FONT: DejaVu Sans not found; text is measured but not drawn\n");
        return false;
    }
    for (const char* path : kFallbackFontPaths) {
        TTF_Font* probe = TTF_OpenFont(path, 100);
        if (!probe) continue;
        c.facePaths.push_back(path);
        c.probes.push_back(probe);
    }
    if (c.probes.size() == 1)
        std::fprintf(stderr,
                     "WARNING: FONT: no fallback font found (fonts-droid-fallback); Japanese, Chinese and Korean "
                     "text shows as '?'\n");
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
    f.points = std::max(1, static_cast<int>(std::lround(size / c.pixelsPerPoint)));
    f.faces.resize(c.facePaths.size());
    f.font = TTF_OpenFont(c.facePaths[0], f.points);
    if (f.font) TTF_SetFontHinting(f.font, TTF_HINTING_LIGHT);
    f.faces[0] = SizedFace{f.font, true, 0};
    return f.font ? &f : nullptr;
}

// A fallback font at this size, or null when it does not open. It is set at
// the main font's point size, as a line of mixed scripts is set in one size.
TTF_Font* sizedFace(const TextCache& c, SizedFont& f, int face) {
    SizedFace& sized = f.faces[static_cast<std::size_t>(face)];
    if (sized.opened) return sized.font;
    sized.opened = true;
    sized.font = TTF_OpenFont(c.facePaths[static_cast<std::size_t>(face)], f.points);
    if (!sized.font) return nullptr;
    TTF_SetFontHinting(sized.font, TTF_HINTING_LIGHT);
    sized.shift = TTF_FontAscent(f.font) - TTF_FontAscent(sized.font);
    return sized.font;
}

int faceFor(TextCache& c, int codepoint) {
    auto it = c.faceOf.find(codepoint);
    if (it != c.faceOf.end()) return it->second;
    int face = kNoFace;
    for (std::size_t i = 0; i < c.probes.size() && face == kNoFace; ++i)
        if (TTF_GlyphIsProvided32(c.probes[i], static_cast<Uint32>(codepoint))) face = static_cast<int>(i);
    c.faceOf.emplace(codepoint, face);
    return face;
}

// A code point neither font has is drawn as '?', as raylib does; a tab as a space.
Glyph& glyphMetrics(SizedFont& f, int codepoint) {
    auto it = f.glyphs.find(codepoint);
    if (it != f.glyphs.end()) return it->second;
    Glyph& g = f.glyphs[codepoint];
    TextCache& c = textCache();
    g.shown = '?';
    if (codepoint == '\t') {
        g.shown = ' ';
    } else if (codepoint >= 0x20) {
        const int face = faceFor(c, codepoint);
        if (face != kNoFace && sizedFace(c, f, face)) g.shown = codepoint, g.face = face;
    }
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(f.faces[static_cast<std::size_t>(g.face)].font, static_cast<Uint32>(g.shown), &minx, &maxx,
                           &miny, &maxy, &advance) == 0)
        g.advance = advance;
    return g;
}

// Rasterizes a glyph once and keeps only its inked box.
Glyph& renderedGlyph(SizedFont& f, int codepoint) {
    Glyph& g = glyphMetrics(f, codepoint);
    if (g.rendered) return g;
    g.rendered = true;
    if (g.shown == ' ') return g;
    const SizedFace& face = f.faces[static_cast<std::size_t>(g.face)];
    TTF_Font* font = face.font;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    TTF_GlyphMetrics32(font, static_cast<Uint32>(g.shown), &minx, &maxx, &miny, &maxy, &advance);
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(g.shown), SDL_Color{255, 255, 255, 255});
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
            g.inkY = y0 + face.shift;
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

// ---- Room in the atlas -----------------------------------------------------

// Frees the atlas room of lines no frame drew since the previous one; none of
// them can be queued for drawing in this frame.
void forgetOldLines(TextCache& c, std::uint64_t frame) {
    c.forgotAtFrame = frame;
    for (auto it = c.lines.begin(); it != c.lines.end();) {
        if (it->second.lastFrame + 1 < frame) {
            releaseAtlasSlot(c.atlas, it->second.slot);
            it = c.lines.erase(it);
            ++c.counters.evictedLines;
        } else {
            ++it;
        }
    }
}

// A free place, else the room of lines no recent frame drew.
bool allocateOrForget(TextCache& c, int w, int h, AtlasSlot& slot) {
    SDL_Renderer* renderer = rl::drawState().renderer;
    if (allocateAtlasSlot(c.atlas, renderer, w, h, slot)) return true;
    const std::uint64_t frame = rl::drawState().frameIndex;
    if (c.forgotAtFrame == frame) return false;
    forgetOldLines(c, frame);
    return allocateAtlasSlot(c.atlas, renderer, w, h, slot);
}

// Forgets every place: lines are composed again when next drawn, glyph slots
// of the old generation are placed again on their next use.
void startAtlasAfresh(TextCache& c) {
    clearAtlas(c.atlas);
    c.lines.clear();
}

// A glyph drawn on its own needs its place inside the frame. When every page
// is taken by what recent frames drew, the frame's queued drawing is handed to
// the renderer first (which then draws it before any upload changes what it
// reads), so starting the atlas afresh spoils nothing already drawn.
bool placeGlyph(TextCache& c, Glyph& g) {
    if (allocateOrForget(c, g.inkW, g.inkH, g.slot)) return true;
    if (!rl::fitsAtlas(g.inkW, g.inkH)) return false;
    rl::flushBatch();
    startAtlasAfresh(c);
    ++c.counters.flushedRebuilds;
    return allocateAtlasSlot(c.atlas, rl::drawState().renderer, g.inkW, g.inkH, g.slot);
}

void pushBitmapQuad(const TextCache& c, const AtlasSlot& slot, float x, float y, Color tint) {
    const SDL_Rect& r = slot.rect;
    const float w = static_cast<float>(r.w), h = static_cast<float>(r.h);
    const Vector2 corners[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    constexpr float kSize = rl::kAtlasSize;
    const float u0 = static_cast<float>(r.x) / kSize, v0 = static_cast<float>(r.y) / kSize;
    const float u1 = static_cast<float>(r.x + r.w) / kSize, v1 = static_cast<float>(r.y + r.h) / kSize;
    const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    rl::pushTexturedQuad(atlasTexture(c.atlas, slot), corners, uv, tint);
}

// ---- Lines -----------------------------------------------------------------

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

constexpr char kKeySeparator = '\x1f';

std::string lineKey(int size, std::string_view line, float spacing) {
    std::string key(line);
    key += kKeySeparator;
    key += std::to_string(size);
    key += ':';
    key += std::to_string(std::lround(spacing * 100.0f));
    return key;
}

enum class Caching { Done, TooWide, NoRoom };

// Composes a line from its glyphs into the atlas; TooWide when it can never
// be kept whole, NoRoom when the atlas is full even of old lines.
Caching cacheLine(TextCache& c, SizedFont& f, std::string key, std::string_view line, int size, float spacing) {
    const std::uint64_t frame = rl::drawState().frameIndex;
    // Lines with no ink take no atlas room, so only their number says when to forget them.
    if (c.lines.size() >= kMaxCachedLines && c.forgotAtFrame != frame) forgetOldLines(c, frame);
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
    walkLine(f, line, spacing, [&](int codepoint, int penX) {
        const Glyph& g = renderedGlyph(f, codepoint);
        if (g.inkW == 0) return;
        x0 = std::min(x0, penX + g.inkX), x1 = std::max(x1, penX + g.inkX + g.inkW);
        y0 = std::min(y0, g.inkY), y1 = std::max(y1, g.inkY + g.inkH);
    });
    CachedLine cached;
    cached.lastFrame = frame;
    cached.size = size;
    cached.spacing = spacing;
    if (x1 > x0) {
        const int w = x1 - x0, h = y1 - y0;
        if (!rl::fitsAtlas(w, h)) return Caching::TooWide;
        if (!allocateOrForget(c, w, h, cached.slot)) return Caching::NoRoom;
        std::vector<Uint32>& texels = c.texels;
        clearSlotTexels(cached.slot, texels);
        const std::size_t stride = static_cast<std::size_t>(w) + 1;
        // Overlapping glyphs keep the larger coverage; every texel is white, so comparing texels compares alpha.
        walkLine(f, line, spacing, [&](int codepoint, int penX) {
            const Glyph& g = renderedGlyph(f, codepoint);
            for (int gy = 0; gy < g.inkH; ++gy) {
                const Uint8* src = g.alpha.data() + static_cast<std::size_t>(gy) * g.inkW;
                Uint32* dst = texels.data() + static_cast<std::size_t>(g.inkY + gy - y0) * stride + (penX + g.inkX - x0);
                for (int gx = 0; gx < g.inkW; ++gx) dst[gx] = std::max(dst[gx], rl::coverageTexel(src[gx]));
            }
        });
        uploadSlotTexels(c.atlas, cached.slot, texels);
        cached.offsetX = x0;
        cached.offsetY = y0;
    }
    c.lines.emplace(std::move(key), cached);
    return Caching::Done;
}

// The cached lines that the previous frame drew, as lines to compose again.
std::vector<PendingLine> linesOnScreen(const TextCache& c, std::uint64_t frame) {
    std::vector<PendingLine> onScreen;
    for (const auto& [key, line] : c.lines)
        if (line.lastFrame + 1 >= frame)
            onScreen.push_back({line.size, key.substr(0, key.rfind(kKeySeparator)), line.spacing});
    return onScreen;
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
    if (atlasSlotValid(c.atlas, it->second.slot))
        pushBitmapQuad(c, it->second.slot, x + it->second.offsetX, y + it->second.offsetY, tint);
    return true;
}

// New text and text too wide for the atlas go glyph by glyph.
void drawLineByGlyphs(TextCache& c, SizedFont& f, std::string_view line, float x, float y, float spacing, Color tint) {
    walkLine(f, line, spacing, [&](int codepoint, int penX) {
        Glyph& g = renderedGlyph(f, codepoint);
        if (g.inkW == 0) return;
        if (!atlasSlotValid(c.atlas, g.slot)) {
            if (!placeGlyph(c, g)) return;
            uploadAtlasAlpha(c.atlas, g.slot, g.alpha, c.texels);
        }
        pushBitmapQuad(c, g.slot, x + penX + g.inkX, y + g.inkY, tint);
    });
}

}  // namespace

namespace rl {

void cachePendingLines() {
    TextCache& c = textCache();
    if (c.pending.empty()) return;
    std::vector<PendingLine> pending;
    pending.swap(c.pending);
    c.pendingKeys.clear();
    if (!drawState().renderer) return;
    const std::uint64_t frame = drawState().frameIndex;
    bool rebuilt = false;
    for (std::size_t i = 0; i < pending.size();) {
        const PendingLine& p = pending[i];
        SizedFont* f = fontForSize(p.size);
        std::string key = lineKey(p.size, p.line, p.spacing);
        if (!f || c.lines.count(key) ||
            cacheLine(c, *f, std::move(key), p.line, p.size, p.spacing) != Caching::NoRoom || rebuilt) {
            ++i;
            continue;
        }
        // The pages are cut into rows for other heights or hold lines still
        // on screen: nothing of this frame reads them yet, so they start
        // afresh with the lines on screen and those still to cache.
        std::vector<PendingLine> again = linesOnScreen(c, frame);
        again.insert(again.end(), std::make_move_iterator(pending.begin() + static_cast<std::ptrdiff_t>(i)),
                     std::make_move_iterator(pending.end()));
        pending.swap(again);
        i = 0;
        startAtlasAfresh(c);
        ++c.counters.rebuilds;
        rebuilt = true;
    }
}

void closeTextCache() {
    TextCache& c = textCache();
    c.pending.clear();
    c.pendingKeys.clear();
    // Glyph bitmaps and metrics stay (measuring needs no window); their atlas places are made again.
    destroyAtlas(c.atlas);
    c.lines.clear();
    c.forgotAtFrame = kNoFrame;
    c.counters = TextCacheCounters{};
}

TextCacheCounters textCacheCounters() {
    TextCacheCounters counters = textCache().counters;
    counters.pages = static_cast<int>(textCache().atlas.pages.size());
    return counters;
}

}  // namespace rl

Font GetFontDefault(void) {
    Font font{};
    font.baseSize = 10;
    font.glyphCount = 95;
    font.texture.id = 1;
    font.texture.width = rl::kAtlasSize;
    font.texture.height = rl::kAtlasSize;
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

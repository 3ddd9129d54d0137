/*
 * Provides the shared look and behaviour of the screens: theme colours, text fitting, panels and
 * glyphs, row lists and texture loading. Text is measured before it is drawn: fitText cuts it,
 * fitFontSize shrinks it, and wrapText breaks it into lines that fitText then trims. Rows from
 * menuListRows serve both drawing and, through hitRow, pointer tests. State lives in the caller's
 * objects. A TextureSlot, for one, goes from a wanted path through a pending decode to a loaded
 * texture or a remembered failure, driven by repeated calls to syncTexturePath.
 */
#include "ui/ui_kit.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace kestrove {

namespace {

constexpr float kPanelRoundness = 0.08f;
constexpr int kPanelSegments = 8;
constexpr float kPanelOutline = 2.0f;

// Clamping comes before the cast, because converting a float outside the byte range is undefined.
// The product is truncated, so 0.5 gives 127.
unsigned char alphaByte(float alpha) { return static_cast<unsigned char>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f); }

// MeasureText needs a NUL-terminated string, which a string_view does not promise, hence the copy.
int measure(std::string_view text, int fontSize) { return MeasureText(std::string(text).c_str(), fontSize); }

// Where the character starting at `at` ends: a lead byte with exactly the
// continuation bytes it asks for is one character, any other byte is one of
// its own (a stray continuation byte too). These are the characters a cut from
// the end would remove one at a time, and MeasureText reads each one whole.
std::size_t characterEnd(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // A lead byte of 0xC3 asks for one continuation byte, 0xE2 for two and 0xF0 for three; a plain
    // ASCII byte asks for none.
    const std::size_t expected = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (expected == 0 || at + expected >= text.size()) return at + 1;
    for (std::size_t k = 1; k <= expected; ++k) {
        // Continuation bytes have the bit form 10xxxxxx, which this mask tests.
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return at + 1;
    }
    return at + expected + 1;
}

// MeasureText ends a text at its first NUL and measures each line on its own.
bool endsLine(std::string_view text, std::size_t at) {
    return at >= text.size() || text[at] == '\n' || text[at] == '\0';
}

}  // namespace

UiPalette uiPaletteForTheme(int32_t theme) {
    switch (static_cast<Theme>(theme)) {
        case Theme::Sakura:
            return {{19, 18, 24, 255},    {31, 27, 36, 255},    {45, 36, 50, 255},   {245, 232, 238, 255},
                    {187, 169, 180, 255}, {242, 117, 156, 255}, {106, 211, 198, 255}, {239, 74, 80, 255}};
        case Theme::Voltage:
            return {{15, 18, 14, 255},    {23, 30, 24, 255},   {34, 44, 35, 255},   {235, 240, 221, 255},
                    {171, 184, 158, 255}, {221, 240, 77, 255}, {67, 177, 255, 255}, {255, 92, 76, 255}};
        case Theme::Mono:
            return {{14, 15, 16, 255},    {25, 27, 29, 255},    {39, 42, 45, 255},    {238, 238, 232, 255},
                    {170, 172, 168, 255}, {238, 238, 232, 255}, {130, 205, 255, 255}, {240, 95, 95, 255}};
        // Neon shares the default branch, so a theme number outside the enum still gets a full
        // palette.
        case Theme::Neon:
        default:
            return {{13, 17, 20, 255},    {18, 23, 28, 255},  {28, 36, 45, 255},   {246, 247, 238, 255},
                    {170, 176, 181, 255}, {239, 74, 80, 255}, {44, 119, 255, 255}, {239, 74, 80, 255}};
    }
}

UiPalette uiPalette(const Settings& settings) { return uiPaletteForTheme(settings.theme); }

// Alpha is a fraction from 0 to 1 here, while withAlphaByte takes 0 to 255. Mixing them up gives a
// fully opaque colour one way and a nearly invisible one the other.
Color colorWithAlpha(Color color, float alpha) {
    color.a = alphaByte(alpha);
    return color;
}

Color withAlphaByte(Color color, int alpha) {
    color.a = static_cast<unsigned char>(std::clamp(alpha, 0, 255));
    return color;
}

Color lerpColor(Color a, Color b, float t) {
    // Keeping t within 0 to 1 keeps each channel between its two ends, so the cast back to a byte
    // cannot overflow. From 200 to 100 at 0.25 a channel becomes 175.
    t = std::clamp(t, 0.0f, 1.0f);
    auto mix = [t](unsigned char x, unsigned char y) {
        return static_cast<unsigned char>(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t);
    };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

Color meterColor(int meter, const UiPalette& palette) {
    if (meter <= 10) return palette.accentAlt;
    if (meter <= 15) return palette.accent;
    return palette.danger;
}

// Where rows overlap the first one wins. The result points into `rows`, so it is valid only while
// that vector lives unchanged.
const UiRow* hitRow(const std::vector<UiRow>& rows, Vector2 point) {
    for (const UiRow& row : rows)
        if (CheckCollisionPointRec(point, rowRect(row))) return &row;
    return nullptr;
}

Rectangle rowRect(const UiRow& row) { return {row.x, row.y, row.width, row.height}; }

std::string fitText(std::string_view text, int fontSize, float maxWidth) {
    return fitText(text, fontSize, maxWidth,
                   [fontSize](const std::string& line) { return MeasureText(line.c_str(), fontSize); });
}

// The answer is the longest prefix, cut between characters, that fits with
// "..." appended (or the text itself when it fits). MeasureText gives a text
// the width of its widest line, and a line's width is the sum of its glyph
// advances (never negative, no kerning) plus the spacing between glyphs, so
// a longer prefix of a line is never narrower and a line of n characters is
// at least (n - 1) spacings wide. That bounds how much of the text can matter
// and makes the fitting cut a binary search over a box's worth of characters.
// Only a text of many lines that each fit is measured line by line to its
// end: it is the answer itself, and drawing it costs as much.
std::string fitText(std::string_view text, int fontSize, float maxWidth,
                    const std::function<int(const std::string&)>& measureLine) {
    // The negated comparison also catches NaN, which would pass a plain `maxWidth <= 0` test.
    if (!(maxWidth > 0)) return "";
    // The cap keeps the cast in range where long has 32 bits. Widths are whole numbers, so
    // dropping the fraction changes no comparison.
    const long limit = static_cast<long>(std::min(maxWidth, 1.0e9f));
    // This mirrors MeasureText, which treats sizes under 10 as 10 and puts size / 10 between
    // glyphs: 1 at size 18, 2 at size 23. If the two disagreed, the character bounds below would
    // be wrong.
    const long spacing = std::max(fontSize, 10) / 10;
    // With a limit of 100 and a spacing of 2, a line of 52 characters is at least 102 wide, so 51
    // is the most that can fit.
    const long maxLineCharacters = limit / spacing + 1;

    // The first line that does not fit; when every line fits, the whole text does.
    std::size_t lineStart = 0;
    for (;;) {
        std::size_t at = lineStart;
        long characters = 0;
        // Counting stops one character past the bound, so a very long line is rejected without
        // being measured.
        while (!endsLine(text, at) && characters <= maxLineCharacters) {
            at = characterEnd(text, at);
            ++characters;
        }
        if (characters > maxLineCharacters) break;
        if (at > lineStart && measureLine(std::string(text.substr(lineStart, at - lineStart))) > limit) break;
        // Reaching the end or a NUL means that every line before it fitted.
        if (at >= text.size() || text[at] == '\0') return std::string(text);
        lineStart = at + 1;
    }

    // Every earlier line fits, so a cut fits exactly when its part of this
    // line does with "..." after it.
    const long dots = measureLine("...");
    // The dots are returned even though they are too wide themselves, so in a very narrow box the
    // result can exceed maxWidth.
    if (dots > limit) return "...";
    // Each character kept before the dots adds at least one spacing. With a limit of 100, dots 12
    // wide and a spacing of 2, at most 44 characters can stay.
    const long maxCutCharacters = (limit - dots) / spacing;
    // Holds byte offsets: cuts[n] is where the line ends after n whole characters, so no cut
    // splits a multi-byte character.
    std::vector<std::size_t> cuts = {lineStart};
    for (std::size_t at = lineStart; !endsLine(text, at) && static_cast<long>(cuts.size()) <= maxCutCharacters;) {
        at = characterEnd(text, at);
        cuts.push_back(at);
    }
    auto fits = [&](std::size_t cut) {
        std::string piece(text.substr(lineStart, cut - lineStart));
        piece += "...";
        return measureLine(piece) <= limit;
    };
    std::size_t fitting = 0;  // cuts[0] fits: "..." alone does
    std::size_t tooLong = cuts.size();
    // Throughout the search cuts[fitting] fits, and cuts[tooLong] either does not or lies past the
    // end of the list. When the two are neighbours, `fitting` is the longest cut.
    while (tooLong - fitting > 1) {
        const std::size_t middle = fitting + (tooLong - fitting) / 2;
        if (fits(cuts[middle])) {
            fitting = middle;
        } else {
            tooLong = middle;
        }
    }
    // The prefix starts at 0, not at lineStart, so the earlier lines that fitted are kept whole.
    std::string result(text.substr(0, cuts[fitting]));
    result += "...";
    return result;
}

// Steps down one size at a time and stops at 8, or at the start size if that is already smaller.
// At that floor the text may still be too wide, so callers that need a hard limit must cut it as
// well.
int fitFontSize(std::string_view text, int startSize, int maxWidth) {
    int size = std::max(1, startSize);
    const int floor = std::min(size, 8);
    const int limit = std::max(1, maxWidth);
    while (size > floor && measure(text, size) > limit) --size;
    return size;
}

// Fills lines greedily: a word joins the current line while the joined text still fits. Spaces are
// the only break points. A text that is empty or all spaces gives no lines at all.
std::vector<std::string> wrapText(std::string_view text, int size, float width) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        const size_t space = text.find(' ', at);
        const std::string word(text.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at));
        at = space == std::string_view::npos ? text.size() : space + 1;
        const std::string joined = line.empty() ? word : line + " " + word;
        // The first word of a line is taken without measuring, or a word wider than the box could
        // never be placed. fitText cuts it when the line is stored.
        if (line.empty() || MeasureText(joined.c_str(), size) <= width) {
            line = joined;
        } else {
            lines.push_back(fitText(line, size, width));
            line = word;
        }
    }
    if (!line.empty()) lines.push_back(fitText(line, size, width));
    return lines;
}

void drawTextCentered(std::string_view text, Rectangle rect, int fontSize, Color color) {
    const std::string s(text);
    const float m = static_cast<float>(MeasureText(s.c_str(), fontSize));
    const int x = static_cast<int>(rect.x + rect.width / 2 - m / 2);
    const int y = static_cast<int>(rect.y + rect.height / 2 - static_cast<float>(fontSize) / 2);
    DrawText(s.c_str(), x, y, fontSize, color);
}

void drawTextAt(std::string_view text, float x, float y, float fontSize, Color color) {
    // The spacing is a fixed 1, while MeasureText counts size / 10. From size 20 up the text is
    // therefore drawn a little narrower than measured, and fitted text still fits.
    DrawTextEx(GetFontDefault(), std::string(text).c_str(), {x, y}, fontSize, 1, color);
}

void drawTextFitCentered(std::string_view text, Rectangle rect, int fontSize, Color color) {
    // Leaves 2 free on each side. The text is shrunk but never cut here, so a long one can
    // overflow once it reaches the smallest size.
    const int size = fitFontSize(text, fontSize, static_cast<int>(rect.width - 4));
    drawTextCentered(text, rect, size, color);
}

std::string formatClock(double seconds) {
    // Capped at 1e12 s, where minutes still fit a long long.
    const double clamped = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 1.0e12) : 0.0;
    // Rounds to the nearest second before splitting, so 59.5 becomes 60 and shows as "1:00", not
    // "0:60". Negative and non-finite input has already become 0.
    const long long r = static_cast<long long>(std::floor(clamped + 0.5));
    const long long s = r % 60;
    return std::to_string(r / 60) + ":" + (s < 10 ? "0" : "") + std::to_string(s);
}

void drawPanel(Rectangle rect, Color fill, Color border) {
    DrawRectangleRounded(rect, kPanelRoundness, kPanelSegments, fill);
    DrawRectangleRoundedLinesEx(rect, kPanelRoundness, kPanelSegments, kPanelOutline, border);
}

void drawButton(Rectangle rect, std::string_view title, std::string_view subLabel, Color fill, Color border,
                Color textColor) {
    drawPanel(rect, fill, border);
    drawTextCentered(title, {rect.x + 8, rect.y + 8, rect.width - 16, 24}, 18, textColor);
    if (!subLabel.empty())
        drawTextCentered(subLabel, {rect.x + 8, rect.y + rect.height / 2 - 10, rect.width - 16, 24}, 15,
                         withAlphaByte(textColor, 198));
}

void drawSmallButton(Rectangle rect, std::string_view text, Color fill, Color border, Color textColor) {
    drawPanel(rect, fill, border);
    const float inner = rect.width - 8;
    // Only two sizes are tried, 13 and then 11, so that small buttons look alike; what is still
    // too wide is cut.
    const int size = measure(text, 13) > static_cast<int>(inner) ? 11 : 13;
    const std::string fitted = fitText(text, size, inner);
    const float m = static_cast<float>(MeasureText(fitted.c_str(), size));
    DrawText(fitted.c_str(), static_cast<int>(rect.x + rect.width / 2 - m / 2),
             static_cast<int>(rect.y + rect.height / 2 - static_cast<float>(size) / 2), size, textColor);
}

void drawLabelValue(Rectangle rect, std::string_view label, std::string_view value, Color valueColor,
                    const UiPalette& palette) {
    drawTextAt(fitText(label, 14, rect.width), rect.x, rect.y, 14, palette.textDim);
    // A value too wide for its cell first shrinks a little (down to 16) so
    // that figures such as "100.00%" stay whole; only then is it cut.
    const int size = std::max(16, fitFontSize(value, 23, static_cast<int>(rect.width)));
    drawTextAt(fitText(value, size, rect.width), rect.x, rect.y + 22, static_cast<float>(size), valueColor);
}

void drawAvatarBox(const UiPalette& palette, Rectangle rect, const Texture2D* texture, std::string_view name,
                   Color border) {
    drawPanel(rect, withAlphaByte(palette.panelRaised, 219), withAlphaByte(border, 122));
    // raylib uses id 0 for a texture that is not loaded; such a box shows the initial of the name
    // instead.
    if (texture && texture->id != 0) {
        const Rectangle inner{rect.x + 3, rect.y + 3, rect.width - 6, rect.height - 6};
        drawTextureCover(*texture, inner, WHITE);
        DrawRectangleLinesEx(inner, 1, withAlphaByte(palette.background, 140));
        return;
    }
    std::string letter = "?";
    if (!name.empty()) {
        char c = name.front();
        // Only ASCII letters are raised, so the bytes of a multi-byte character pass through
        // untouched.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        letter = std::string(1, c);
        // A name that starts with a multi-byte character shows that whole character.
        if (static_cast<unsigned char>(c) >= 0xC0) {
            // A UTF-8 character has at most 4 bytes, which bounds the scan over continuation
            // bytes.
            const std::size_t end = std::min<std::size_t>(name.size(), 4);
            std::size_t n = 1;
            while (n < end && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) ++n;
            letter = std::string(name.substr(0, n));
        }
    }
    // A box 100 high gets a letter of size 42; one 40 high would get 16 and is raised to 18.
    drawTextCentered(letter, rect, static_cast<int>(std::max(rect.height * 0.42f, 18.0f)), border);
}

// Returns the centred part of the texture that has the shape of `dest`, so it fills the box
// without distortion. A 200x100 texture in a square box gives {50, 0, 100, 100}: full height, 50
// cut from each side. The heights and `dest` sides must be positive, since they are divided by;
// drawTextureCover checks this first.
Rectangle textureCoverSource(int textureWidth, int textureHeight, Rectangle dest) {
    const float tw = static_cast<float>(textureWidth);
    const float th = static_cast<float>(textureHeight);
    const float r = dest.width / dest.height;
    if (tw / th > r) return {(tw - th * r) / 2, 0, th * r, th};
    return {0, (th - tw / r) / 2, tw, tw / r};
}

void drawTextureCover(Texture2D texture, Rectangle rect, Color tint) {
    if (texture.id == 0 || texture.width <= 0 || texture.height <= 0 || rect.width <= 0 || rect.height <= 0) return;
    DrawTexturePro(texture, textureCoverSource(texture.width, texture.height, rect), rect, {0, 0}, 0, tint);
}

// Positive when a, b, c run counterclockwise as seen on screen, where y grows downwards: (0,0),
// (0,1), (1,0) gives 1. Zero means that the points lie on one line.
float screenWinding(Vector2 a, Vector2 b, Vector2 c) {
    return (b.y - a.y) * (c.x - a.x) - (b.x - a.x) * (c.y - a.y);
}

void windCounterClockwise(Vector2 a, Vector2& b, Vector2& c) {
    // Swapping two corners flips the sign without changing the triangle. DrawTriangle expects
    // counterclockwise corners, and a clockwise one would be culled.
    if (screenWinding(a, b, c) < 0) std::swap(b, c);
}

// Splits the outline into count - 2 triangles that share points[0]. The whole shape must be
// visible from that point, or the fill spills outside it. The arrow below meets this because its
// first point is the tip.
void fillTriangleFan(const Vector2* points, int count, Color color) {
    if (!points || count < 3) return;
    for (int i = 1; i + 1 < count; ++i) {
        // These are copies, as the winding step may swap them and the caller's points must keep
        // their order for the outline.
        Vector2 b = points[i], c = points[i + 1];
        windCounterClockwise(points[0], b, c);
        DrawTriangle(points[0], b, c, color);
    }
}

void drawArrowGlyph(Vector2 centre, Direction direction, float size, Color fill, Color outline, float alpha) {
    Vector2 d{0, -1};
    switch (direction) {
        case Direction::Left: d = {-1, 0}; break;
        case Direction::Down: d = {0, 1}; break;
        case Direction::Right: d = {1, 0}; break;
        default: break;
    }
    // The sideways axis, at right angles to d. Points are given as (along, side) in units of size,
    // so one list serves all four directions. For up, d is {0, -1} and n is {1, 0}, which puts the
    // tip 0.54 sizes above the centre.
    const Vector2 n{-d.y, d.x};
    const float s = size;
    auto at = [&](float along, float side) {
        return Vector2{centre.x + along * s * d.x + side * s * n.x, centre.y + along * s * d.y + side * s * n.y};
    };
    const Vector2 points[7] = {at(0.54f, 0),     at(0.12f, 0.46f),  at(0.12f, 0.24f), at(-0.46f, 0.24f),
                               at(-0.46f, -0.24f), at(0.12f, -0.24f), at(0.12f, -0.46f)};
    // The alpha argument replaces the alpha of both colours; it does not scale what they already
    // have.
    const unsigned char a = alphaByte(alpha);
    fillTriangleFan(points, 7, withAlphaByte(fill, a));
    for (int i = 0; i < 7; ++i) DrawLineEx(points[i], points[(i + 1) % 7], 2, withAlphaByte(outline, a));
}

void drawNoteGlyph(Vector2 centre, Direction direction, float size, Color fill, Color outline, float alpha,
                   NoteShape shape) {
    const float s = size;
    const unsigned char a = alphaByte(alpha);
    const Color f = withAlphaByte(fill, a);
    const Color o = withAlphaByte(outline, a);
    switch (shape) {
        case NoteShape::Arrows: drawArrowGlyph(centre, direction, size, fill, outline, alpha); return;
        case NoteShape::Bars: {
            const Rectangle r{centre.x - 0.6f * s, centre.y - 0.25f * s, 1.2f * s, 0.5f * s};
            DrawRectangleRounded(r, 0.22f, 8, f);
            DrawRectangleRoundedLinesEx(r, 0.22f, 8, 2, o);
            return;
        }
        case NoteShape::Circles:
            DrawCircleV(centre, 0.5f * s, f);
            DrawCircleLines(static_cast<int>(centre.x), static_cast<int>(centre.y), 0.5f * s, o);
            // Alpha is clamped before it is scaled, so a value above 1 still gives the centre dot
            // 0.42 and no more.
            DrawCircleV(centre, 0.16f * s, withAlphaByte(outline, alphaByte(std::clamp(alpha, 0.0f, 1.0f) * 0.42f)));
            return;
        case NoteShape::Diamonds:
        default: {
            const Vector2 points[4] = {{centre.x, centre.y - 0.56f * s},
                                       {centre.x + 0.56f * s, centre.y},
                                       {centre.x, centre.y + 0.56f * s},
                                       {centre.x - 0.56f * s, centre.y}};
            fillTriangleFan(points, 4, f);
            for (int i = 0; i < 4; ++i) DrawLineEx(points[i], points[(i + 1) % 4], 2, o);
            return;
        }
    }
}

void drawBackdrop(const Settings& settings, std::string_view title, std::string_view status) {
    const UiPalette p = uiPalette(settings);
    const float W = static_cast<float>(GetScreenWidth());
    const float H = static_cast<float>(GetScreenHeight());
    // This wipes the whole frame, so the backdrop has to be drawn before anything else on the
    // screen.
    ClearBackground(p.background);
    DrawRectangleRec({0, 0, W, 104}, withAlphaByte(p.panelRaised, 137));
    DrawRectangleRec({0, H - 72, W, 72}, withAlphaByte(p.panel, 183));
    if (settings.backgroundGrid) {
        for (float x = 0; x < W; x += 80) DrawLineEx({x, 104}, {x, H - 72}, 1, withAlphaByte(p.text, 11));
        if (H - 72 > 120)
            for (float y = 120; y < H - 72; y += 56) DrawLineEx({0, y}, {W, y}, 1, withAlphaByte(p.text, 10));
    }
    DrawRectangleRec({0, 104, W, 3}, withAlphaByte(p.accent, 204));
    DrawTextEx(GetFontDefault(), "Kestrove", {44, 26}, 36, 1, p.text);
    drawTextAt(title, 46, 70, 20, p.accentAlt);
    if (!status.empty()) drawTextAt(status, 44, H - 46, 18, p.text);
}

std::vector<UiRow> menuListRows(int itemCount, float x, float y, float width, float rowHeight) {
    std::vector<UiRow> rows;
    // A gap of 12 separates the rows: a height of 44 puts them 56 apart.
    const float step = rowHeight + 12;
    for (int i = 0; i < itemCount; ++i) rows.push_back({x, y + static_cast<float>(i) * step, width, rowHeight, i});
    return rows;
}

std::vector<UiRow> drawMenuList(const Settings& settings, const std::vector<std::string>& items, int selected,
                                float x, float y, float width, float rowHeight) {
    const UiPalette p = uiPalette(settings);
    const std::vector<UiRow> rows = menuListRows(static_cast<int>(items.size()), x, y, width, rowHeight);
    // Swings between 0 and 1 about once every 1.2 seconds.
    const float pulse = 0.5f * std::sin(5.2f * static_cast<float>(GetTime())) + 0.5f;
    for (const UiRow& row : rows) {
        const bool isSelected = row.index == selected;
        Rectangle drawn{row.x, row.y, row.width, row.height};
        if (isSelected) {
            // The selected tile slides 5 to 7 to the right with the pulse. Only this drawn
            // rectangle moves; the returned rows keep their place, so the click area does not
            // wander.
            drawn = {row.x + 5 + 2 * pulse, row.y, row.width - 5, row.height};
            drawPanel(drawn, lerpColor(p.panelRaised, p.accent, 0.08f + 0.06f * pulse),
                      colorWithAlpha(p.accent, 0.82f + 0.18f * pulse));
            DrawRectangleRounded({drawn.x + 8, drawn.y + 8, 5, row.height - 16}, 0.8f, 4, p.accent);
        } else {
            drawPanel(drawn, p.panel, withAlphaByte(p.text, 63));
        }
        drawTextAt(items[static_cast<std::size_t>(row.index)], drawn.x + 22, drawn.y + row.height / 2 - 12, 22,
                   p.text);
    }
    return rows;
}

// Empties the slot and drops any decode under way. The failed path and its write time are left
// alone; syncTexturePath resets them itself when it starts on another file.
void unloadTextureSlot(TextureSlot& slot) {
    if (slot.texture.id != 0) UnloadTexture(slot.texture);
    slot.texture = {};
    slot.path.clear();
    cancelImageDecode(slot.decode);
    slot.pendingPath.clear();
    slot.pendingWriteTime.reset();
}

// Brings the slot towards `wanted` and is cheap to repeat: it returns early when the texture is
// loaded, still being decoded, or known to fail. Any other case empties the slot first, so the old
// image is gone before the new one arrives.
void syncTexturePath(TextureSlot& slot, const std::filesystem::path& wanted) {
    // While a decode is pending, slot.path is empty and would equal an empty `wanted`. The last
    // test lets that case go on, so the decode is cancelled.
    if (wanted == slot.path && (slot.texture.id != 0 || wanted.empty()) && slot.pendingPath.empty()) return;
    if (!wanted.empty() && wanted == slot.pendingPath) {
        pollTextureSlot(slot);
        return;
    }
    std::error_code ec;
    std::optional<std::filesystem::file_time_type> writeTime;
    if (!wanted.empty()) {
        const auto t = std::filesystem::last_write_time(wanted, ec);
        if (!ec) writeTime = t;
    }
    // A failed file is tried again only once its write time changes. A missing file has no time on
    // either side, so it stays quiet until it appears.
    if (!wanted.empty() && wanted == slot.failedPath && writeTime == slot.failedWriteTime) return;
    unloadTextureSlot(slot);
    slot.failedPath.clear();
    slot.failedWriteTime.reset();
    if (wanted.empty()) return;
    if (writeTime && std::filesystem::is_regular_file(wanted, ec)) {
        slot.pendingPath = wanted;
        // The time was read before the decode starts. If the file is rewritten meanwhile and the
        // decode fails, the times differ and the next call tries again.
        slot.pendingWriteTime = writeTime;
        slot.decode = startImageDecode(wanted, slot.limits);
        return;
    }
    // A missing file, or a path such as a directory, is remembered as failed without starting a
    // decode.
    slot.failedPath = wanted;
    slot.failedWriteTime = writeTime;
}

// Returns None both while the decode is still running and after success, so a caller must look at
// slot.texture to tell them apart.
ImageFailure pollTextureSlot(TextureSlot& slot) {
    std::optional<DecodedImage> image = takeDecodedImage(slot.decode);
    if (!image) return ImageFailure::None;
    const std::filesystem::path path = std::move(slot.pendingPath);
    const std::optional<std::filesystem::file_time_type> writeTime = slot.pendingWriteTime;
    // A moved-from path has an unspecified value, and syncTexturePath relies on this one being
    // empty once nothing is pending.
    slot.pendingPath.clear();
    slot.pendingWriteTime.reset();
    const Texture2D loaded = loadTextureFromDecodedImage(*image);
    if (loaded.id != 0) {
        slot.texture = loaded;
        slot.path = path;
        return ImageFailure::None;
    }
    slot.failedPath = path;
    slot.failedWriteTime = writeTime;
    // The image may decode without error and still give no texture. That is reported as
    // Unreadable, so a failure never returns None.
    return image->failure == ImageFailure::None ? ImageFailure::Unreadable : image->failure;
}

const char* onOffText(bool flag) { return flag ? "On" : "Off"; }

void nextIndex(int& index, int count) {
    if (count < 1) {
        index = 0;
        return;
    }
    // The remainder of a negative index is negative or zero; adding count makes the sum
    // non-negative before the last remainder. With a count of 5, index 4 goes to 0 and so does -1.
    index = ((index % count) + count + 1) % count;
}

void previousIndex(int& index, int count) {
    if (count < 1) {
        index = 0;
        return;
    }
    // With a count of 5, index 0 gives 0 + 5 - 1 = 4, the wrap to the last entry.
    index = ((index % count) + count - 1) % count;
}

bool stepIndexByWheel(int& index, int count, int step) {
    if (step == 0 || count < 1) return false;
    // The same as |step| single steps, without looping over a huge step.
    const long long n = count;
    // Each remainder is greater than -n, so adding 2n keeps the sum positive. Index 1 with count 5
    // and step -3 gives (1 - 3 + 10) % 5 = 3, the same as going 0, 4, 3.
    const long long moved = (static_cast<long long>(index) % n + static_cast<long long>(step) % n + 2 * n) % n;
    index = static_cast<int>(moved);
    // True means that a step was applied; after a full lap the index can still be where it was.
    return true;
}

int wheelStepFrom(float wheelMove) {
    // Tiny movements count as none, and the negated comparison makes NaN do so too.
    if (!(std::fabs(wheelMove) >= 0.01f)) return 0;
    // A positive wheel move goes towards earlier rows, hence the flipped sign.
    return wheelMove > 0 ? -1 : 1;
}

int wheelStep() { return wheelStepFrom(GetMouseWheelMove()); }

// Applies one frame of input, in the order click, back, then movement with select. The row is
// brought into range first, and an empty list leaves it at 0 with nothing activated.
ModalRowStep stepModalRows(int& row, const std::vector<UiRow>& rows, const ModalRowInput& input) {
    ModalRowStep step;
    const int count = static_cast<int>(rows.size());
    row = clampIndex(row, count);
    if (count == 0) return step;
    if (input.clicked) {
        // A click that misses the rows is not consumed; the other inputs are still handled.
        if (const UiRow* hit = hitRow(rows, input.pointer)) {
            // Takes the row's own index, not its place in the vector. The two must agree, because
            // the steps below count by place.
            row = hit->index;
            step.activate = true;
            return step;
        }
    }
    if (input.back) {
        // Back activates row 0, so a list used here must keep the choice that back stands for in
        // first place.
        row = 0;
        step.activate = true;
        return step;
    }
    const int before = row;
    // At most one kind of movement applies per call: previous wins over next, and both win over
    // the wheel.
    if (input.previous) previousIndex(row, count);
    else if (input.next) nextIndex(row, count);
    else stepIndexByWheel(row, count, input.wheel);
    step.moved = row != before;
    // Select is read after the movement, so when both come in one frame the newly reached row is
    // activated.
    step.activate = input.select;
    return step;
}

int clampIndex(int index, int count) {
    // An empty list has to leave before the clamp, since std::clamp is undefined when its upper
    // bound is below the lower one.
    if (count < 1) return 0;
    return std::clamp(index, 0, count - 1);
}

}  // namespace kestrove

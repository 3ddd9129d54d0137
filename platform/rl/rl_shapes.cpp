// 2D shapes as triangles in the shared batch. Rectangles cover the pixels
// raylib's do: DrawRectangle(x, y, w, h) fills columns x .. x+w-1.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/rl/raylib.h"
#include "platform/rl/rl_draw.h"

namespace rl {

void flushBatch() {
    DrawState& s = drawState();
    if (!s.vertices.empty() && s.renderer) {
        const double start = counterSeconds();
        SDL_RenderGeometry(s.renderer, s.batchTexture, s.vertices.data(), static_cast<int>(s.vertices.size()),
                           nullptr, 0);
        s.counters.driverSeconds += counterSeconds() - start;
        ++s.counters.batches;
        s.counters.vertices += s.vertices.size();
    }
    s.vertices.clear();
}

namespace {

// A texture switch ends the batch. Plain shapes go untextured: sampling even
// a white texel costs the software rasterizers more than the extra batches.
void useTexture(DrawState& s, SDL_Texture* texture) {
    if (s.batchTexture != texture) {
        flushBatch();
        s.batchTexture = texture;
    }
}

SDL_Vertex vertex(const DrawState& s, Vector2 p, Color c, SDL_FPoint uv = {0, 0}) {
    return SDL_Vertex{toScreen(s, p.x, p.y), sdlColor(c), uv};
}

}  // namespace

void pushTriangle(Vector2 a, Vector2 b, Vector2 c, Color ca, Color cb, Color cc) {
    DrawState& s = drawState();
    if (!s.renderer) return;
    useTexture(s, nullptr);
    s.vertices.push_back(vertex(s, a, ca));
    s.vertices.push_back(vertex(s, b, cb));
    s.vertices.push_back(vertex(s, c, cc));
}

void pushTexturedQuad(SDL_Texture* texture, const Vector2 corners[4], const SDL_FPoint uv[4], Color tint) {
    DrawState& s = drawState();
    if (!s.renderer || !texture) return;
    useTexture(s, texture);
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i : order) s.vertices.push_back(vertex(s, corners[i], tint, uv[i]));
}

}  // namespace rl

namespace {

void quad(Vector2 a, Vector2 b, Vector2 c, Vector2 d, Color color) {
    rl::pushTriangle(a, b, c, color);
    rl::pushTriangle(a, c, d, color);
}

void fillRect(float x, float y, float w, float h, Color color) {
    if (w <= 0 || h <= 0) return;
    quad({x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, color);
}

// Enough segments that a circle's edge strays less than half a pixel.
int circleSegments(float radius) {
    if (radius <= 0.5f) return 8;
    const double step = std::acos(1.0 - 0.5 / radius);
    return std::clamp(static_cast<int>(std::ceil(M_PI / step)), 12, 256);
}

// The outline of a rounded rectangle, corner by corner (clockwise from the
// top-left), with corner arcs of `radius` around centres inset by `inset`.
std::vector<Vector2> roundedOutline(Rectangle rec, float inset, float radius, int segments) {
    const Vector2 centres[4] = {{rec.x + inset, rec.y + inset},
                                {rec.x + rec.width - inset, rec.y + inset},
                                {rec.x + rec.width - inset, rec.y + rec.height - inset},
                                {rec.x + inset, rec.y + rec.height - inset}};
    std::vector<Vector2> points;
    points.reserve(4 * (segments + 1));
    for (int corner = 0; corner < 4; ++corner) {
        const float start = static_cast<float>(M_PI) * (1.0f + 0.5f * corner);
        for (int i = 0; i <= segments; ++i) {
            const float a = start + static_cast<float>(M_PI) * 0.5f * i / segments;
            points.push_back({centres[corner].x + radius * std::cos(a), centres[corner].y + radius * std::sin(a)});
        }
    }
    return points;
}

// raylib's rule: the corner radius is roundness (0..1) of half the shorter side.
float cornerRadius(Rectangle rec, float roundness) {
    return std::min(roundness, 1.0f) * std::min(rec.width, rec.height) * 0.5f;
}

// Segments per corner: the caller's count (or, below 4, enough for the
// radius), but never more than keep the arc within half a pixel; more would
// not change a pixel and small corners are drawn by the thousand.
int cornerSegments(float radius, int segments) {
    const int enough = std::max(2, (circleSegments(radius) + 3) / 4);
    if (segments < 4) return std::max(4, enough);
    return std::min(segments, enough);
}

}  // namespace

void DrawRectangle(int posX, int posY, int width, int height, Color color) {
    fillRect(static_cast<float>(posX), static_cast<float>(posY), static_cast<float>(width),
             static_cast<float>(height), color);
}

void DrawRectangleRec(Rectangle rec, Color color) { fillRect(rec.x, rec.y, rec.width, rec.height, color); }

void DrawRectangleRounded(Rectangle rec, float roundness, int segments, Color color) {
    if (rec.width <= 0 || rec.height <= 0) return;
    const float radius = cornerRadius(rec, roundness);
    if (roundness <= 0.0f || radius < 0.5f) {
        DrawRectangleRec(rec, color);
        return;
    }
    // Three rectangles and four corner fans: few, compact triangles fill fastest.
    const float x = rec.x, y = rec.y, w = rec.width, h = rec.height, r = radius;
    fillRect(x + r, y, w - 2 * r, h, color);
    fillRect(x, y + r, r, h - 2 * r, color);
    fillRect(x + w - r, y + r, r, h - 2 * r, color);
    const int perCorner = cornerSegments(radius, segments);
    const std::vector<Vector2> outline = roundedOutline(rec, radius, radius, perCorner);
    const Vector2 centres[4] = {{x + r, y + r}, {x + w - r, y + r}, {x + w - r, y + h - r}, {x + r, y + h - r}};
    for (int corner = 0; corner < 4; ++corner)
        for (int i = 0; i < perCorner; ++i) {
            const std::size_t at = static_cast<std::size_t>(corner) * (perCorner + 1) + i;
            rl::pushTriangle(centres[corner], outline[at], outline[at + 1], color);
        }
}

void DrawRectangleRoundedLinesEx(Rectangle rec, float roundness, int segments, float lineThick, Color color) {
    if (lineThick <= 0) return;
    const float radius = cornerRadius(rec, roundness);
    if (roundness <= 0.0f || radius <= 0.0f) {
        DrawRectangleLinesEx({rec.x - lineThick, rec.y - lineThick, rec.width + 2 * lineThick,
                              rec.height + 2 * lineThick},
                             lineThick, color);
        return;
    }
    // The stroke lies outside the rectangle: inner edge on the rectangle, outer edge lineThick beyond.
    const int perCorner = cornerSegments(radius + lineThick, segments);
    const std::vector<Vector2> inner = roundedOutline(rec, radius, radius, perCorner);
    const std::vector<Vector2> outer = roundedOutline(rec, radius, radius + lineThick, perCorner);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const std::size_t j = (i + 1) % inner.size();
        quad(inner[i], outer[i], outer[j], inner[j], color);
    }
}

void DrawRectangleLinesEx(Rectangle rec, float lineThick, Color color) {
    if (rec.width <= 0 || rec.height <= 0 || lineThick <= 0) return;
    // The frame lies inside the rectangle; a frame thicker than half the rectangle fills it.
    const float t = std::min({lineThick, rec.width * 0.5f, rec.height * 0.5f});
    fillRect(rec.x, rec.y, rec.width, t, color);
    fillRect(rec.x, rec.y + rec.height - t, rec.width, t, color);
    fillRect(rec.x, rec.y + t, t, rec.height - 2 * t, color);
    fillRect(rec.x + rec.width - t, rec.y + t, t, rec.height - 2 * t, color);
}

void DrawRectangleGradientV(int posX, int posY, int width, int height, Color top, Color bottom) {
    if (width <= 0 || height <= 0) return;
    const float x = static_cast<float>(posX), y = static_cast<float>(posY);
    const float r = x + width, b = y + height;
    rl::pushTriangle({x, y}, {r, y}, {r, b}, top, top, bottom);
    rl::pushTriangle({x, y}, {r, b}, {x, b}, top, bottom, bottom);
}

void DrawRectangleGradientH(int posX, int posY, int width, int height, Color left, Color right) {
    if (width <= 0 || height <= 0) return;
    const float x = static_cast<float>(posX), y = static_cast<float>(posY);
    const float r = x + width, b = y + height;
    rl::pushTriangle({x, y}, {r, y}, {r, b}, left, right, right);
    rl::pushTriangle({x, y}, {r, b}, {x, b}, left, right, left);
}

void DrawLineEx(Vector2 startPos, Vector2 endPos, float thick, Color color) {
    const float dx = endPos.x - startPos.x;
    const float dy = endPos.y - startPos.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length <= 0.0f || thick <= 0.0f) return;
    const float nx = -dy / length * thick * 0.5f;
    const float ny = dx / length * thick * 0.5f;
    // For the software renderer a long slanted line goes in short pieces: it
    // walks each triangle's bounding box, which for one long sliver is mostly
    // empty. The accelerated one is faster with the single quad.
    const bool slanted = rl::drawState().softwareRenderer && std::fabs(dx) > thick && std::fabs(dy) > thick;
    const int pieces = slanted ? std::clamp(static_cast<int>(length / 48.0f) + 1, 1, 64) : 1;
    for (int i = 0; i < pieces; ++i) {
        const float t0 = static_cast<float>(i) / pieces, t1 = static_cast<float>(i + 1) / pieces;
        const Vector2 a{startPos.x + dx * t0, startPos.y + dy * t0};
        const Vector2 b{startPos.x + dx * t1, startPos.y + dy * t1};
        quad({a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}, color);
    }
}

void DrawLineV(Vector2 startPos, Vector2 endPos, Color color) { DrawLineEx(startPos, endPos, 1.0f, color); }

// Integer lines run through pixel centres, so a horizontal line covers one row.
void DrawLine(int startPosX, int startPosY, int endPosX, int endPosY, Color color) {
    DrawLineEx({startPosX + 0.5f, startPosY + 0.5f}, {endPosX + 0.5f, endPosY + 0.5f}, 1.0f, color);
}

void DrawCircleV(Vector2 center, float radius, Color color) {
    if (radius <= 0) return;
    const int segments = circleSegments(radius);
    Vector2 previous{center.x + radius, center.y};
    for (int i = 1; i <= segments; ++i) {
        const float a = 2.0f * static_cast<float>(M_PI) * i / segments;
        const Vector2 next{center.x + radius * std::cos(a), center.y + radius * std::sin(a)};
        rl::pushTriangle(center, previous, next, color);
        previous = next;
    }
}

void DrawCircleLines(int centerX, int centerY, float radius, Color color) {
    if (radius <= 0) return;
    const int segments = circleSegments(radius);
    const float cx = static_cast<float>(centerX), cy = static_cast<float>(centerY);
    const float inner = std::max(0.0f, radius - 0.5f), outer = radius + 0.5f;
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2.0f * static_cast<float>(M_PI) * i / segments;
        const float a1 = 2.0f * static_cast<float>(M_PI) * (i + 1) / segments;
        quad({cx + inner * std::cos(a0), cy + inner * std::sin(a0)}, {cx + outer * std::cos(a0), cy + outer * std::sin(a0)},
             {cx + outer * std::cos(a1), cy + outer * std::sin(a1)}, {cx + inner * std::cos(a1), cy + inner * std::sin(a1)},
             color);
    }
}

void DrawTriangle(Vector2 v1, Vector2 v2, Vector2 v3, Color color) { rl::pushTriangle(v1, v2, v3, color); }

void DrawTriangleFan(const Vector2* points, int pointCount, Color color) {
    if (!points || pointCount < 3) return;
    for (int i = 1; i + 1 < pointCount; ++i) rl::pushTriangle(points[0], points[i], points[i + 1], color);
}

bool CheckCollisionPointRec(Vector2 point, Rectangle rec) {
    return point.x >= rec.x && point.x < rec.x + rec.width && point.y >= rec.y && point.y < rec.y + rec.height;
}

// Textures from image files (decoded by image_decode) and from finished
// pixels. A texture id names an SDL texture of the current renderer; 0 is
// "no texture" (nothing loaded).
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "platform/rl/image_decode.h"
#include "platform/rl/raylib.h"
#include "platform/rl/rl_draw.h"

namespace {

struct TextureTable {
    unsigned int nextId = 1;
    std::unordered_map<unsigned int, SDL_Texture*> textures;
};

TextureTable& textureTable() {
    static TextureTable table;
    return table;
}

SDL_Texture* sdlTexture(unsigned int id) {
    const auto& textures = textureTable().textures;
    const auto it = textures.find(id);
    return it == textures.end() ? nullptr : it->second;
}

}  // namespace

namespace rl {

void closeTextures() {
    for (auto& [id, texture] : textureTable().textures) SDL_DestroyTexture(texture);
    textureTable().textures.clear();
}

}  // namespace rl

Texture2D LoadTexture(const char* fileName) {
    if (!rl::drawState().renderer || !fileName) return Texture2D{};
    // The size in the header is checked before anything is decoded.
    return kestrove::loadTextureFromDecodedImage(kestrove::decodeImageFile(fileName, kestrove::kScreenImageLimits));
}

namespace kestrove {

Texture2D loadTextureFromDecodedImage(const DecodedImage& image) {
    SDL_Renderer* renderer = rl::drawState().renderer;
    if (!renderer || image.failure != ImageFailure::None || image.width <= 0 || image.height <= 0 ||
        image.rgba.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        return Texture2D{};
    }
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image.width, image.height);
    if (!texture || SDL_UpdateTexture(texture, nullptr, image.rgba.data(), image.width * 4) != 0) {
        std::fprintf(stderr, "WARNING: TEXTURE: Failed to load texture: %s\n", SDL_GetError());
        if (texture) SDL_DestroyTexture(texture);
        return Texture2D{};
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    TextureTable& table = textureTable();
    const unsigned int id = table.nextId++;
    table.textures[id] = texture;
    // Format 7 is raylib's 8-bit RGBA; every texture here is kept that way.
    return Texture2D{id, image.width, image.height, 1, 7};
}

}  // namespace kestrove

void UnloadTexture(Texture2D texture) {
    TextureTable& table = textureTable();
    const auto it = table.textures.find(texture.id);
    if (it == table.textures.end()) return;
    SDL_DestroyTexture(it->second);
    table.textures.erase(it);
}

bool IsTextureValid(Texture2D texture) {
    return texture.id > 0 && texture.width > 0 && texture.height > 0 && sdlTexture(texture.id) != nullptr;
}

void DrawTexturePro(Texture2D texture, Rectangle source, Rectangle dest, Vector2 origin, float rotation, Color tint) {
    SDL_Texture* sdl = sdlTexture(texture.id);
    if (!sdl || texture.width <= 0 || texture.height <= 0) return;
    // A negative source size mirrors the image along that axis.
    bool flipX = false, flipY = false;
    if (source.width < 0) {
        flipX = true;
        source.width = -source.width;
    }
    if (source.height < 0) {
        flipY = true;
        source.height = -source.height;
    }
    const float w = static_cast<float>(texture.width), h = static_cast<float>(texture.height);
    float u0 = source.x / w, u1 = (source.x + source.width) / w;
    float v0 = source.y / h, v1 = (source.y + source.height) / h;
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    // The destination turns by `rotation` degrees around dest.x, dest.y; origin is measured from the corner.
    const float radians = rotation * static_cast<float>(M_PI) / 180.0f;
    const float cs = std::cos(radians), sn = std::sin(radians);
    const float local[4][2] = {{-origin.x, -origin.y},
                               {dest.width - origin.x, -origin.y},
                               {dest.width - origin.x, dest.height - origin.y},
                               {-origin.x, dest.height - origin.y}};
    Vector2 corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = {dest.x + local[i][0] * cs - local[i][1] * sn, dest.y + local[i][0] * sn + local[i][1] * cs};
    const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    rl::pushTexturedQuad(sdl, corners, uv, tint);
}

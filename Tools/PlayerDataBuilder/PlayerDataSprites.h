#pragma once
// The description's "sprites" and "spriteAtlases": sprite and sprite atlas objects of
// resources.assets, listed in the resource manager's table by their path (so Resources.Load finds
// them), after the compute shaders, sprites first.
//
// A sprite names a described texture by its path and cuts "rect" ([x, y, width, height] in pixels)
// out of it, with a "pivot" ([x, y], a fraction of the rect), "pixelsPerUnit", a nine-slice "border"
// ([left, bottom, right, top] in pixels), "extrude", its "mesh" ("full" for the quad or "tight" for
// the mesh over the visible pixels, which needs a readable rect of at least 32 pixels each way and
// otherwise falls back to the quad) and its "atlasTags". Its render-data key is derived from its
// path, so the atlases that pack it find it again.
//
// An atlas has a "tag" (the manager files it under it) and packs described sprites onto one page
// texture: each "sprites" entry names a sprite and the "position" ([x, y], page pixels) of its rect's
// lower-left corner; the packed data keeps the sprite's texture rectangle at the same offset inside
// the rect, its settings (marked packed in rectangle mode) and maps its coordinates onto the page. Nothing is
// bound when the data is built: a sprite finds its atlas when the game registers it (late binding).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Tools/PlayerDataBuilder/PlayerDataTextures.h"

class Object;
class Texture2D;

struct DescribedSprite
{
    std::string path;
    std::string name;
    std::string texture; // a described texture's path
    std::array<float, 4> rect = {0, 0, 0, 0};
    std::array<float, 2> pivot = {0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;
    std::array<float, 4> border = {0, 0, 0, 0};
    int extrude = 0;
    bool tight = false;
    std::vector<std::string> atlasTags;
    bool listed = true;
    std::string where; // "sprites[0]"
};
inline constexpr size_t kDescriptionMaxSprites = 10000;
inline constexpr size_t kDescriptionMaxAtlasTags = 64;

struct DescribedPackedSprite
{
    std::string sprite; // a described sprite's path
    std::array<float, 2> position = {0, 0};
};

struct DescribedSpriteAtlas
{
    std::string path;
    std::string name;
    std::string tag;
    std::string texture; // the page: a described texture's path
    bool variant = false;
    bool listed = true;
    std::vector<DescribedPackedSprite> sprites;
    std::string where; // "spriteAtlases[0]"
};
inline constexpr size_t kDescriptionMaxSpriteAtlases = 1000;

// Reads "sprites" and "spriteAtlases" (either may be null: absent). Paths are unique among
// themselves and not in `usedPaths`; every texture and packed sprite named is described; numbers are
// finite, sizes positive and rects inside 0 .. 16384. False with `error` set ("sprites[i].field:
// what").
bool ReadDescribedSprites(const rapidjson::Value* sprites, const rapidjson::Value* atlases,
                          const std::vector<std::string>& usedPaths,
                          const std::vector<DescribedTexture>& textures,
                          std::vector<DescribedSprite>& outSprites,
                          std::vector<DescribedSpriteAtlas>& outAtlases, std::string& error);

// The texture made for a described texture's path (null when there is none).
using FindDescribedTexture = std::function<Texture2D*(const std::string& path)>;

// Makes the sprites, then the atlases, from nextPathID on, listing (path, path ID) pairs of the listed
// ones and adding every one to `made` by path. A sprite whose rect leaves its texture is refused.
// False with `error` set.
bool MakeDescribedSprites(const std::vector<DescribedSprite>& sprites,
                          const std::vector<DescribedSpriteAtlas>& atlases, const MakeFileObject& make,
                          const FindDescribedTexture& findTexture, int64_t nextPathID,
                          std::vector<std::pair<std::string, int64_t>>& listed,
                          std::map<std::string, Object*>& made, std::string& error);

// The described sprites and atlases made as objects (the reading and checking is PlayerDataSprites.cpp).
#include "Tools/PlayerDataBuilder/PlayerDataSprites.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteAtlas.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/PublishedHashes.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

namespace
{
// The render-data key of a described sprite: the four words of the 128-bit hash of its path.
SpriteRenderDataKey KeyForPath(const std::string& path)
{
    // The hash call reads these as its seeds and writes the result back into them. Constant seeds
    // give a path the same key in every build.
    uint64_t seed1 = 0, seed2 = 0;
    SpookyHashV2Hash128(path.data(), path.size(), &seed1, &seed2);
    SpriteRenderDataKey key;
    // Low half first: a first word of 0x1122334455667788 gives data[0] = 0x55667788 and data[1] =
    // 0x11223344.
    key.first.data[0] = uint32_t(seed1);
    key.first.data[1] = uint32_t(seed1 >> 32);
    key.first.data[2] = uint32_t(seed2);
    key.first.data[3] = uint32_t(seed2 >> 32);
    key.second = 0;
    return key;
}

// Used for a sprite's rectangle on its source texture and for its packed rectangle on an atlas
// page. Touching the far edge is allowed: on a texture 64 wide, x = 32 with width 32 fits and x =
// 33 does not.
bool Inside(const SpriteRect& rect, const Texture2D& texture)
{
    return rect.x >= 0.0f && rect.y >= 0.0f && rect.x + rect.width <= float(texture.GetDataWidth()) &&
           rect.y + rect.height <= float(texture.GetDataHeight());
}

// The sprite's render data moved onto the page, its rect's lower-left corner at `position` (the
// texture rectangle keeps its offset inside the rect).
SpriteAtlasData PackedData(const Sprite& sprite, Texture2D* page, const std::array<float, 2>& position)
{
    const SpriteRenderData& rd = sprite.GetRenderData();
    // With position 100 and an offset of 3 inside the rect, the texture rectangle starts at 103 on
    // the page.
    const float x = position[0] + rd.textureRectOffset.x;
    const float y = position[1] + rd.textureRectOffset.y;
    SpriteAtlasData data;
    data.texture = PPtr<Texture2D>(page);
    data.textureRect = SpriteRect{x, y, rd.textureRect.width, rd.textureRect.height};
    data.textureRectOffset = rd.textureRectOffset;
    data.atlasRectOffset = Vector2f(x, y);
    // The scales in x and z stay; the offsets in y and w shift by the distance the pixels moved. A
    // rectangle that went from 10 to 103 adds 93.
    data.uvTransform = Vector4f(rd.uvTransform.x, rd.uvTransform.y + (x - rd.textureRect.x), rd.uvTransform.z,
                                rd.uvTransform.w + (y - rd.textureRect.y));
    data.downscaleMultiplier = 1.0f;
    // The packing bits are added to the sprite's own settings, which are otherwise kept.
    data.settingsRaw = rd.settingsRaw | kSpriteSettingPacked | kSpriteSettingPackingMode;
    return data;
}
} // namespace

// Sprites are made before atlases, which look them up by path. Path IDs run on from `nextPathID`
// in description order: from 100, three sprites take 100 to 102 and the first atlas 103, so
// reordering the description changes the IDs. After a failure, the sprites and atlases finished so
// far remain in `made` and `listed`.
bool MakeDescribedSprites(const std::vector<DescribedSprite>& sprites,
                          const std::vector<DescribedSpriteAtlas>& atlases, const MakeFileObject& make,
                          const FindDescribedTexture& findTexture, int64_t nextPathID,
                          std::vector<std::pair<std::string, int64_t>>& listed,
                          std::map<std::string, Object*>& made, std::string& error)
{
    std::map<std::string, Sprite*> byPath;
    for (const DescribedSprite& described : sprites)
    {
        Texture2D* texture = findTexture(described.texture);
        const SpriteRect rect{described.rect[0], described.rect[1], described.rect[2], described.rect[3]};
        // The null test has to come first, since Inside takes the texture by reference.
        if (texture == nullptr || !Inside(rect, *texture))
        {
            error = described.where + ".rect: lies outside the texture \"" + described.texture + "\"";
            return false;
        }
        const int64_t pathID = nextPathID++;
        auto* sprite = static_cast<Sprite*>(make(Sprite::GetClassRuntimeType(), pathID));
        if (sprite == nullptr ||
            !sprite->Initialize(
                texture, rect, Vector2f(described.pivot[0], described.pivot[1]), described.pixelsPerUnit,
                uint32_t(described.extrude),
                described.tight ? SpriteMeshType::kTight : SpriteMeshType::kFullRect,
                Vector4f(described.border[0], described.border[1], described.border[2], described.border[3]),
                false))
        {
            error = described.where + ": the sprite could not be made";
            return false;
        }
        sprite->SetName(described.name.c_str());
        for (const std::string& tag : described.atlasTags)
            sprite->GetAtlasTags().push_back(core::string(tag.c_str(), tag.size()));
        // Must be set before the atlas pass, which files the packed data under this same key.
        sprite->GetRenderDataKey() = KeyForPath(described.path);
        // Keeps the Sprite type for the atlas pass, while `made` holds plain objects and receives
        // the atlases too.
        byPath[described.path] = sprite;
        made[described.path] = sprite;
        // An unlisted sprite still gets a path ID and its place in `made`; it is only left out of
        // `listed`.
        if (described.listed)
            listed.emplace_back(described.path, pathID);
    }
    for (const DescribedSpriteAtlas& described : atlases)
    {
        Texture2D* page = findTexture(described.texture);
        const int64_t pathID = nextPathID++;
        auto* atlas = static_cast<SpriteAtlas*>(make(SpriteAtlas::GetClassRuntimeType(), pathID));
        if (atlas == nullptr || page == nullptr)
        {
            error = described.where + ": the atlas could not be made";
            return false;
        }
        atlas->SetName(described.name.c_str());
        atlas->SetTag(described.tag.c_str());
        atlas->SetIsVariant(described.variant);
        for (size_t i = 0; i < described.sprites.size(); ++i)
        {
            const DescribedPackedSprite& packed = described.sprites[i];
            // at() throws for an unknown path, so an atlas may name only sprites from `sprites`.
            const Sprite* sprite = byPath.at(packed.sprite);
            const SpriteAtlasData data = PackedData(*sprite, page, packed.position);
            // Only the texture rectangle has to fit: the rest of the sprite's rect may reach past
            // the edge of the page.
            if (!Inside(data.textureRect, *page))
            {
                error = described.where + ".sprites[" + std::to_string(i) + "].position: the sprite \"" +
                        packed.sprite + "\" does not fit on the page there";
                return false;
            }
            atlas->AddRenderData(sprite->GetRenderDataKey(), data);
            // The sprite and its name are appended together, so an index means the same sprite in
            // both lists.
            atlas->GetPackedSprites().push_back(PPtr<Sprite>(sprite));
            atlas->GetPackedSpriteNames().push_back(core::string(sprite->GetName()));
        }
        made[described.path] = atlas;
        if (described.listed)
            listed.emplace_back(described.path, pathID);
    }
    return true;
}

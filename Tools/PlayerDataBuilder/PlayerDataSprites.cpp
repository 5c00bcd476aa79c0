// The description's sprites and atlases read and checked (making them is PlayerDataSpriteAssets.cpp),
// apart so that the description reader links without the engine's graphics.
#include "Tools/PlayerDataBuilder/PlayerDataSprites.h"
#include "Tools/PlayerDataBuilder/DescriptionEntryReader.h"
#include "Tools/PlayerDataBuilder/DescriptionText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

namespace
{
// Bounds a single number, so x and width are each held to it but their sum is not; whether a rect
// fits its texture is settled when the sprites are made.
constexpr float kMaxCoordinate = 16384.0f;

std::string LastComponent(const std::string& path)
{
    // Without a '/', rfind gives npos and adding 1 wraps to 0, so the whole path comes back:
    // "ui/star" and "star" both give "star".
    return path.substr(path.rfind('/') + 1);
}

bool ReadSprite(EntryReader& reader, DescribedSprite& sprite)
{
    // Mesh and extrude go through locals because the sprite keeps them as a flag and an int, set
    // further down once both values have been checked.
    std::string mesh = "full";
    float extrude = 0.0f;
    // The chain stops at the first reader that fails and leaves the sprite partly filled;
    // ReadDescribedSprites returns before such a sprite reaches its output.
    if (!reader.Keys({"path", "name", "texture", "rect", "pivot", "pixelsPerUnit", "border", "extrude",
                      "mesh", "atlasTags", "listed"}) ||
        !reader.Bool("listed", sprite.listed) || !reader.Text("path", sprite.path, true) ||
        !reader.Text("name", sprite.name, false) || !reader.Text("texture", sprite.texture, true) ||
        !reader.Numbers("rect", sprite.rect, 0.0f, kMaxCoordinate, true) ||
        !reader.Numbers("pivot", sprite.pivot, -16.0f, 16.0f) ||
        !reader.Number("pixelsPerUnit", sprite.pixelsPerUnit, 0.0f, 1e6f) ||
        !reader.Numbers("border", sprite.border, 0.0f, kMaxCoordinate) ||
        !reader.Number("extrude", extrude, 0.0f, 32.0f) || !reader.Text("mesh", mesh, false) ||
        !reader.Texts("atlasTags", sprite.atlasTags, kDescriptionMaxAtlasTags))
        return false;
    if (mesh != "full" && mesh != "tight")
        return reader.Fail("mesh", "must be \"full\" or \"tight\"");
    // The range given above starts at 0, so zero needs its own refusal. The negated comparison
    // would also catch a NaN, which "<= 0" would let through.
    if (!(sprite.pixelsPerUnit > 0.0f))
        return reader.Fail("pixelsPerUnit", "must be above 0");
    if (!(sprite.rect[2] > 0.0f) || !(sprite.rect[3] > 0.0f))
        return reader.Fail("rect", "must have a width and a height above 0");
    // Read as a float, so 1.5 is refused here (its floor is 1) while 4.0 passes, and the cast to
    // int below loses nothing.
    if (extrude != std::floor(extrude))
        return reader.Fail("extrude", "must be a whole number");
    sprite.extrude = int(extrude);
    sprite.tight = mesh == "tight";
    // The path has not been checked at this point: the caller does that after this returns, so a
    // name taken from a malformed path is dropped with its sprite.
    if (sprite.name.empty())
        sprite.name = LastComponent(sprite.path);
    sprite.where = reader.Where();
    return true;
}

// Expects spritePaths to hold the sprites already read, since a packed sprite must be one of them.
// The atlas's own path and page texture are checked by the caller afterwards.
bool ReadAtlas(EntryReader& reader, const std::set<std::string>& spritePaths, DescribedSpriteAtlas& atlas)
{
    if (!reader.Keys({"path", "name", "tag", "texture", "variant", "listed", "sprites"}) ||
        !reader.Bool("listed", atlas.listed) || !reader.Text("path", atlas.path, true) ||
        !reader.Text("name", atlas.name, false) || !reader.Text("tag", atlas.tag, true) ||
        !reader.Text("texture", atlas.texture, true) || !reader.Bool("variant", atlas.variant))
        return false;
    atlas.where = reader.Where();
    if (atlas.name.empty())
        atlas.name = LastComponent(atlas.path);
    // An atlas without "sprites" is accepted and packs nothing.
    if (!reader.Entry().HasMember("sprites"))
        return true;
    const rapidjson::Value& packed = reader.Entry()["sprites"];
    if (!packed.IsArray() || packed.Size() > kDescriptionMaxSprites)
        return reader.Fail("sprites", "must be an array of packed sprites");
    // Made anew for each atlas, so two atlases may pack the same sprite but one atlas may not pack
    // it twice.
    std::set<std::string> seen;
    for (rapidjson::SizeType i = 0; i < packed.Size(); ++i)
    {
        // Builds on atlas.where, so a fault is placed as in "spriteAtlases[0].sprites[2]", and
        // shares the outer reader's error string so the message reaches the caller.
        EntryReader entry(packed[i], atlas.where + ".sprites[" + std::to_string(i) + "]", reader.ErrorSink());
        DescribedPackedSprite sprite;
        if (!entry.Keys({"sprite", "position"}) || !entry.Text("sprite", sprite.sprite, true) ||
            !entry.Numbers("position", sprite.position, 0.0f, kMaxCoordinate, true))
            return false;
        if (spritePaths.count(sprite.sprite) == 0)
            return entry.Fail("sprite", "\"" + PrintableDescriptionText(sprite.sprite) +
                                            "\" is not a described sprite");
        if (!seen.insert(sprite.sprite).second)
            return entry.Fail("sprite",
                              "\"" + PrintableDescriptionText(sprite.sprite) + "\" is packed twice");
        atlas.sprites.push_back(std::move(sprite));
    }
    return true;
}
} // namespace

// Sprites are read before atlases because atlases refer to them. Both outputs are appended to, and
// after a failure they still hold the entries read before the bad one.
bool ReadDescribedSprites(const rapidjson::Value* sprites, const rapidjson::Value* atlases,
                          const std::vector<std::string>& usedPaths,
                          const std::vector<DescribedTexture>& textures,
                          std::vector<DescribedSprite>& outSprites,
                          std::vector<DescribedSpriteAtlas>& outAtlases, std::string& error)
{
    // Paths from `textures` are not added here, so a clash with a texture is found through
    // usedPaths, which has to list them.
    std::set<std::string> paths(usedPaths.begin(), usedPaths.end());
    std::set<std::string> texturePaths;
    for (const DescribedTexture& texture : textures)
        texturePaths.insert(texture.path);
    // Checks a path and claims it in one step through insert, so it must run once per entry: a
    // second call for the same path would report a clash.
    auto unique = [&](EntryReader& reader, const std::string& path)
    {
        if (!IsContainedRelativePath(path, false))
            return reader.Fail("path", "must be a relative path of plain components (no \"..\", \".\", empty "
                                       "component, backslash or leading \"/\")");
        return paths.insert(path).second ||
               reader.Fail("path", "\"" + PrintableDescriptionText(path) +
                                       "\" names a resource, an asset, a texture or a sprite already");
    };
    auto described = [&](EntryReader& reader, const std::string& texture)
    {
        return texturePaths.count(texture) != 0 ||
               reader.Fail("texture",
                           "\"" + PrintableDescriptionText(texture) + "\" is not a described texture");
    };
    std::set<std::string> spritePaths;
    // When this is null, spritePaths stays empty and an atlas that packs a sprite is refused.
    if (sprites != nullptr)
    {
        if (!sprites->IsArray() || sprites->Size() > kDescriptionMaxSprites)
        {
            error =
                "sprites: must be an array of at most " + std::to_string(kDescriptionMaxSprites) + " sprites";
            return false;
        }
        for (rapidjson::SizeType i = 0; i < sprites->Size(); ++i)
        {
            EntryReader reader((*sprites)[i], "sprites[" + std::to_string(i) + "]", error);
            DescribedSprite sprite;
            if (!ReadSprite(reader, sprite) || !unique(reader, sprite.path) ||
                !described(reader, sprite.texture))
                return false;
            // Copied into the set before the move below empties the sprite's path.
            spritePaths.insert(sprite.path);
            outSprites.push_back(std::move(sprite));
        }
    }
    if (atlases != nullptr)
    {
        if (!atlases->IsArray() || atlases->Size() > kDescriptionMaxSpriteAtlases)
        {
            error = "spriteAtlases: must be an array of at most " +
                    std::to_string(kDescriptionMaxSpriteAtlases) + " atlases";
            return false;
        }
        for (rapidjson::SizeType i = 0; i < atlases->Size(); ++i)
        {
            EntryReader reader((*atlases)[i], "spriteAtlases[" + std::to_string(i) + "]", error);
            DescribedSpriteAtlas atlas;
            if (!ReadAtlas(reader, spritePaths, atlas) || !unique(reader, atlas.path) ||
                !described(reader, atlas.texture))
                return false;
            outAtlases.push_back(std::move(atlas));
        }
    }
    return true;
}

// The description's sprites and atlases read and checked (making them is PlayerDataSpriteAssets.cpp),
// apart so that the description reader links without the engine's graphics.
#include "Tools/PlayerDataBuilder/PlayerDataSprites.h"
#include "Tools/PlayerDataBuilder/DescriptionText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

namespace
{
constexpr float kMaxCoordinate = 16384.0f;

// Reads one entry's members; the first fault sets `error` ("<where>.<member>: what").
class EntryReader
{
public:
    EntryReader(const rapidjson::Value& entry, std::string where, std::string& error)
        : m_Entry(entry), m_Where(std::move(where)), m_Error(error)
    {
    }

    bool Keys(std::initializer_list<const char*> keys)
    {
        if (!m_Entry.IsObject())
            return Fail("", "must be an object");
        for (auto member = m_Entry.MemberBegin(); member != m_Entry.MemberEnd(); ++member)
            if (std::none_of(keys.begin(), keys.end(),
                             [&](const char* key)
                             { return std::strcmp(key, member->name.GetString()) == 0; }))
                return Fail("", "has an unknown key \"" +
                                    PrintableDescriptionText(std::string_view(
                                        member->name.GetString(),
                                        std::min<size_t>(member->name.GetStringLength(), 64))) +
                                    "\"");
        return true;
    }
    // A text of 1 to 1024 bytes without NUL; a missing member fails only when required.
    bool Text(const char* member, std::string& out, bool required)
    {
        if (!m_Entry.HasMember(member))
            return !required || Fail(member, "is missing");
        return TextValue(m_Entry[member], member, out);
    }
    bool Texts(const char* member, std::vector<std::string>& out, size_t most)
    {
        if (!m_Entry.HasMember(member))
            return true;
        const rapidjson::Value& value = m_Entry[member];
        if (!value.IsArray() || value.Size() > most)
            return Fail(member, "must be an array of at most " + std::to_string(most) + " texts");
        for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
        {
            std::string text;
            if (!TextValue(value[i], member, text))
                return false;
            out.push_back(std::move(text));
        }
        return true;
    }
    template <size_t N>
    bool Numbers(const char* member, std::array<float, N>& out, float low, float high, bool required = false)
    {
        if (!m_Entry.HasMember(member))
            return !required || Fail(member, "is missing");
        const rapidjson::Value& value = m_Entry[member];
        if (!value.IsArray() || value.Size() != N)
            return Fail(member, "must be an array of " + std::to_string(N) + " numbers");
        for (rapidjson::SizeType i = 0; i < N; ++i)
            if (!NumberValue(value[i], member, low, high, out[i]))
                return false;
        return true;
    }
    bool Number(const char* member, float& out, float low, float high)
    {
        return !m_Entry.HasMember(member) || NumberValue(m_Entry[member], member, low, high, out);
    }
    bool Bool(const char* member, bool& out)
    {
        if (!m_Entry.HasMember(member))
            return true;
        if (!m_Entry[member].IsBool())
            return Fail(member, "must be true or false");
        out = m_Entry[member].GetBool();
        return true;
    }
    bool Fail(const char* member, const std::string& what)
    {
        m_Error = m_Where + (*member != '\0' ? std::string(".") + member : std::string()) + ": " + what;
        return false;
    }
    const rapidjson::Value& Entry() const { return m_Entry; }
    std::string& ErrorSink() { return m_Error; }
    const std::string& Where() const { return m_Where; }

private:
    bool TextValue(const rapidjson::Value& value, const char* member, std::string& out)
    {
        if (!value.IsString() || value.GetStringLength() == 0 || value.GetStringLength() > 1024 ||
            std::memchr(value.GetString(), 0, value.GetStringLength()) != nullptr)
            return Fail(member, "must be a text of 1 to 1024 bytes");
        out.assign(value.GetString(), value.GetStringLength());
        return true;
    }
    bool NumberValue(const rapidjson::Value& value, const char* member, float low, float high, float& out)
    {
        if (!value.IsNumber() || !std::isfinite(value.GetDouble()) || value.GetDouble() < low ||
            value.GetDouble() > high)
            return Fail(member,
                        "must hold numbers from " + std::to_string(low) + " to " + std::to_string(high));
        out = float(value.GetDouble());
        return true;
    }

    const rapidjson::Value& m_Entry;
    std::string m_Where;
    std::string& m_Error;
};

std::string LastComponent(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

bool ReadSprite(EntryReader& reader, DescribedSprite& sprite)
{
    std::string mesh = "full";
    float extrude = 0.0f;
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
    if (!(sprite.pixelsPerUnit > 0.0f))
        return reader.Fail("pixelsPerUnit", "must be above 0");
    if (!(sprite.rect[2] > 0.0f) || !(sprite.rect[3] > 0.0f))
        return reader.Fail("rect", "must have a width and a height above 0");
    if (extrude != std::floor(extrude))
        return reader.Fail("extrude", "must be a whole number");
    sprite.extrude = int(extrude);
    sprite.tight = mesh == "tight";
    if (sprite.name.empty())
        sprite.name = LastComponent(sprite.path);
    sprite.where = reader.Where();
    return true;
}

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
    if (!reader.Entry().HasMember("sprites"))
        return true;
    const rapidjson::Value& packed = reader.Entry()["sprites"];
    if (!packed.IsArray() || packed.Size() > kDescriptionMaxSprites)
        return reader.Fail("sprites", "must be an array of packed sprites");
    std::set<std::string> seen;
    for (rapidjson::SizeType i = 0; i < packed.Size(); ++i)
    {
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

bool ReadDescribedSprites(const rapidjson::Value* sprites, const rapidjson::Value* atlases,
                          const std::vector<std::string>& usedPaths,
                          const std::vector<DescribedTexture>& textures,
                          std::vector<DescribedSprite>& outSprites,
                          std::vector<DescribedSpriteAtlas>& outAtlases, std::string& error)
{
    std::set<std::string> paths(usedPaths.begin(), usedPaths.end());
    std::set<std::string> texturePaths;
    for (const DescribedTexture& texture : textures)
        texturePaths.insert(texture.path);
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

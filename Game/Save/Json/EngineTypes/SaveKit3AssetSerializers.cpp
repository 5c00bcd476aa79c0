// The serializers of the engine's shading and image assets: shaders (by name), materials (their
// shader, queue, keywords, lighting flags and the values of a fixed list of shader properties),
// textures and 2D textures (size, format, sampling and pixel bytes) and sprites (made from their
// parts), fonts (their name and material) and lens flares (their hide flags).

#include "Game/Save/Json/EngineTypes/SaveKit3AssetTypes.h"
#include "Game/Save/Json/EngineTypes/SaveKit3EngineObjectType.h"
#include "Game/Save/Json/EngineTypes/SaveKit3EngineTypes.h"
#include "Game/Save/Json/EngineTypes/SaveKit3Keys.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLight.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

#include <unordered_map>

using namespace RazezAraruz;
namespace keys = savekit3_keys;

namespace
{
// Converts shading and image assets to stored members and back, with one serializer per asset
// type, handed out by the factories at the end. Shaders, fonts and flares handle null, liveness
// and the object's start and end themselves; textures and materials supply hooks to a common
// engine object base, and sprites replace its reading. Getters and setters run inside
// SaveKit3EngineCall and pass results out through locals, so writing happens outside those calls.
// Where a new shader, texture or font is made, its leading members are taken by position, so the
// order of the writes is part of the stored format.
constexpr const char* kCoreModule = "RazezAraruz.CoreModule";

// Managed text is copied out as UTF-8, the form in which the save layer handles strings.
std::string TextOf(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

// The value of the next stored member, whatever its key; a missing member is a format error.
template <typename T>
T ReadPositional(SaveKit3Reader& reader, const char* what)
{
    // The key is read only to get past it. Old saves with other key names therefore still load,
    // but a change in the order of the members would put values in the wrong place.
    if (!reader.ReadPropertyName())
        SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                      std::string("A stored ") + what + " ends before its members do.");
    T value{};
    reader.ReadTyped(value);
    return value;
}

// ---- shaders ----

// A shader by its name and maximum level of detail. Read as a new value, the shader is found by its
// stored name (the first member, whatever its key), else the default shader; the members after it
// are applied to that shared shader. Read into a shader, every member is applied to it.
class ShaderSerializer final : public SaveKit3TypeOf<Shader*>
{
public:
    // The value is a pointer that may be null and refers to a shared object, so it is not marked
    // as a value type; fonts and flares do the same.
    ShaderSerializer() : SaveKit3TypeOf<Shader*>("RazezAraruz.Shader", kCoreModule) { isValueType = false; }

    void Write(Shader* const& value, SaveKit3Writer& writer) const override
    {
        if (value == nullptr)
        {
            writer.WriteNull();
            return;
        }
        // A pointer can be non-null while its engine object is already destroyed. That is an error
        // here, whereas a null pointer is a legal value and was stored as null above.
        if (!Object::IsAlive(value))
            SaveKit3Raise(SaveKit3ErrorKind::kArgument, "A shader that no longer exists cannot be saved.");
        // Both values are fetched before the object is started, so a failing engine call leaves no
        // half-written object behind.
        std::string name;
        std::int32_t lod = 0;
        SaveKit3EngineCall("read", "a shader",
                           [&]
                           {
                               name = TextOf(value->get_name());
                               lod = value->get_maximumLOD();
                           });
        writer.StartWriteObject();
        // The name has to stay first: ReadInto takes the first member as the name without looking
        // at its key.
        writer.WriteProperty(keys::kName, name);
        writer.WriteProperty(keys::kMaximumLOD, lod);
        writer.EndWriteObject();
    }

    void ReadInto(SaveKit3Reader& reader, Shader*& target) const override
    {
        savekit3_detail::NestingScope nesting(reader);
        // True means that the stored value is null. There are no members to read then, and no
        // object end either.
        if (reader.ReadObjectStart())
        {
            target = nullptr;
            return;
        }
        // Without a shader to fill, the first member is used up here and the loop starts at the
        // second. With a shader given, the loop sees the name too and renames that shader.
        if (target == nullptr)
            target = Find(ReadPositional<std::string>(reader, "shader"));
        while (std::optional<std::string> key = reader.ReadPropertyName())
        {
            // When the shader was found by name, this is reached only if a name is stored again
            // after the first member.
            if (*key == keys::kName)
            {
                std::string name;
                reader.ReadTyped(name);
                SaveKit3EngineCall("rename", "a shader",
                                   [&] { target->set_name(scripting::StringNew(name.c_str())); });
            }
            else if (*key == keys::kMaximumLOD)
            {
                std::int32_t lod = 0;
                reader.ReadTyped(lod);
                SaveKit3EngineCall("change", "a shader", [&] { target->set_maximumLOD(lod); });
            }
            else
                reader.SkipValue();
        }
        reader.ReadObjectEnd();
    }

    // Looks for the name, then for the default shader, and raises if neither is alive, so callers
    // get a usable shader and need no check of their own. The material serializer calls it with
    // the default name to get a starting shader.
    static Shader* Find(const std::string& name)
    {
        Shader* found = nullptr;
        SaveKit3EngineCall("find", "a shader",
                           [&]
                           {
                               found = Shader::Find(scripting::StringNew(name.c_str()));
                               if (!Object::IsAlive(found))
                                   found = Shader::Find(scripting::StringNew(kSaveKit3DefaultShaderName));
                           });
        // The raise stands outside the engine call, with the result carried out in the local; the
        // other methods here follow the same pattern.
        if (!Object::IsAlive(found))
            SaveKit3Raise(SaveKit3ErrorKind::kFormat, "Neither the stored shader \"" + name +
                                                          "\" nor the default shader \"" +
                                                          kSaveKit3DefaultShaderName + "\" is loaded.");
        return found;
    }
};

// ---- textures ----

// A stored texture makes at most this many texels (and no side longer than kMaxTextureSide).
constexpr std::int64_t kMaxTextureTexels = std::int64_t(1) << 24;
// Both limits are needed. 4096 x 4096 is exactly 2^24 texels and passes, as does 16384 x 1024;
// 16384 x 16384 respects the side limit but has 2^28 texels and is refused.
constexpr std::int32_t kMaxTextureSide = 16384;

// Used by both texture serializers, so a 2D texture is stored alike whether the field holding it
// is declared as Texture or as Texture2D.
void WriteTexture2D(Texture2D& texture, SaveKit3Writer& writer)
{
    std::int32_t width = 0, height = 0, format = 0, mipmaps = 0, filter = 0, aniso = 0, wrap = 0;
    float bias = 0.0f;
    // The pixels are copied out of the managed array inside the engine call; writing then uses the
    // copy.
    std::vector<std::uint8_t> bytes;
    SaveKit3EngineCall("read", "a texture",
                       [&]
                       {
                           width = texture.get_width();
                           height = texture.get_height();
                           format = texture.get_format();
                           mipmaps = texture.get_mipmapCount();
                           filter = texture.get_filterMode();
                           aniso = texture.get_anisoLevel();
                           wrap = texture.get_wrapMode();
                           bias = texture.get_mipMapBias();
                           scripting::Array* raw = texture.GetRawTextureData();
                           const std::uint8_t* first = scripting::ArrayData<std::uint8_t>(raw);
                           if (raw != nullptr)
                               bytes.assign(first, first + scripting::ArrayLength(raw));
                       });
    // Width, height, format and mipmap count must stay the first four, in this order, because
    // CreateTexture2D reads them by position. The members after them are found by key.
    writer.WriteProperty(keys::kWidth, width);
    writer.WriteProperty(keys::kHeight, height);
    writer.WriteProperty(keys::kFormat, format);
    writer.WriteProperty(keys::kMipmapCount, mipmaps);
    writer.WriteProperty(keys::kFilterMode, filter);
    writer.WriteProperty(keys::kAnisoLevel, aniso);
    writer.WriteProperty(keys::kWrapMode, wrap);
    writer.WriteProperty(keys::kMipMapBias, bias);
    // Comes after the members that make the texture, since the bytes can be loaded only into a
    // texture that already has its size and format.
    writer.WriteProperty(keys::kRawTextureData, bytes);
}

// A new texture from the stored width (the value at the reader, its key taken) and the height,
// format and mipmap count that follow it positionally.
Texture2D* CreateTexture2D(SaveKit3Reader& reader)
{
    std::int32_t width = 0;
    // Reads the value directly where the next three use ReadPositional, because the caller has
    // already taken this member's key.
    reader.ReadTyped(width);
    const std::int32_t height = ReadPositional<std::int32_t>(reader, "texture");
    const std::int32_t format = ReadPositional<std::int32_t>(reader, "texture");
    const std::int32_t mipmaps = ReadPositional<std::int32_t>(reader, "texture");
    // Checked before anything is allocated, as the sizes come from the save. The product is
    // computed in 64 bits. For example, 5000 x 5000 passes the side limits but makes 25,000,000
    // texels, above the 16,777,216 allowed.
    if (width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide ||
        std::int64_t(width) * height > kMaxTextureTexels)
        SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A stored texture of " + std::to_string(width) + " x " +
                                                      std::to_string(height) + " texels cannot be made.");
    Texture2D* texture = nullptr;
    SaveKit3EngineCall("make", "a texture",
                       [&]
                       {
                           auto* made =
                               static_cast<Texture2D*>(scripting::ObjectNew(Texture2D::ManagedClass()));
                           // Only yes or no is passed on for mipmaps: a stored count of 1 asks for
                           // none, a count of 5 asks for a chain without giving its length.
                           made->ConstructWithFormat(width, height, format, mipmaps > 1);
                           // Set only once construction has finished, so a texture that was
                           // allocated but not constructed is never returned.
                           texture = made;
                       });
    // Construction can also end without a live texture; that is reported with the format, as the
    // size has been checked already.
    if (!Object::IsAlive(texture))
        SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                      "A stored texture of format " + std::to_string(format) + " cannot be made.");
    return texture;
}

// Applies a sampling member or the pixel bytes; false for any other key (the creation members too).
bool ReadTexture2DMember(SaveKit3Reader& reader, const std::string& key, Texture2D& texture)
{
    // The three integer members share one read. Inside the call the last branch can only be the
    // wrap mode, because no other key gets past this condition.
    if (key == keys::kFilterMode || key == keys::kAnisoLevel || key == keys::kWrapMode)
    {
        std::int32_t value = 0;
        reader.ReadTyped(value);
        SaveKit3EngineCall("change", "a texture",
                           [&]
                           {
                               if (key == keys::kFilterMode)
                                   texture.set_filterMode(value);
                               else if (key == keys::kAnisoLevel)
                                   texture.set_anisoLevel(value);
                               else
                                   texture.set_wrapMode(value);
                           });
        return true;
    }
    if (key == keys::kMipMapBias)
    {
        float bias = 0.0f;
        reader.ReadTyped(bias);
        SaveKit3EngineCall("change", "a texture", [&] { texture.set_mipMapBias(bias); });
        return true;
    }
    // Nothing has been read from the value at this point, so on false the caller still has to get
    // past it. Width, height, format and mipmap count end here when an existing texture is loaded
    // into: it keeps its own size.
    if (key != keys::kRawTextureData)
        return false;
    std::vector<std::uint8_t> bytes;
    reader.ReadTyped(bytes);
    bool loaded = false;
    SaveKit3EngineCall("load the pixels of", "a texture",
                       [&]
                       {
                           scripting::Array* array = scripting::ArrayNew(
                               scripting::ByteClass(), static_cast<std::intptr_t>(bytes.size()), nullptr);
                           std::copy(bytes.begin(), bytes.end(), scripting::ArrayData<std::uint8_t>(array));
                           // The texture judges whether the byte count suits its size and format.
                           // Apply follows only when it took the bytes.
                           loaded = texture.LoadRawTextureData(array);
                           if (loaded)
                               texture.Apply(true, false);
                       });
    // Also met when pixels saved from a texture of one size are loaded into an existing texture of
    // another.
    if (!loaded)
        SaveKit3Raise(SaveKit3ErrorKind::kFormat, "The stored pixel data (" + std::to_string(bytes.size()) +
                                                      " bytes) does not fit the texture.");
    return true;
}

Texture2D* AsTexture2D(Texture* texture)
{
    // Asks for the object's managed class, because the static type Texture says nothing about the
    // kind; the cast is made only after the check.
    return scripting::ObjectIsInstance(texture, Texture2D::ManagedClass()) != nullptr
               ? static_cast<Texture2D*>(texture)
               : nullptr;
}

// A 2D texture: its size, format and mipmap count (which make it when it is read as a new object),
// then its sampling and its pixel bytes.
class Texture2DSerializer final : public SaveKit3EngineObjectType<Texture2D>
{
public:
    Texture2DSerializer() : SaveKit3EngineObjectType<Texture2D>("RazezAraruz.Texture2D", kCoreModule) {}

    Texture2D* CreateNew(SaveKit3Reader& reader) const override { return CreateTexture2D(reader); }
    // Tells the base that CreateNew begins at the first member's value with its key already taken,
    // which is how CreateTexture2D reads the width.
    bool CreateNewReadsFirstMember() const override { return true; }
    void WriteDurezObject(Texture2D* const& value, SaveKit3Writer& writer) const override
    {
        WriteTexture2D(*value, writer);
    }
    // Passes the answer on: false means that the member's value is still unread.
    bool ReadMember(SaveKit3Reader& reader, const std::string& key, Texture2D*& target) const override
    {
        return ReadTexture2DMember(reader, key, *target);
    }
};

// Any texture: a 2D texture stores its content as Texture2DSerializer does, other kinds only their
// reference. Content read as a new object makes a 2D texture.
class TextureSerializer final : public SaveKit3EngineObjectType<Texture>
{
public:
    TextureSerializer() : SaveKit3EngineObjectType<Texture>("RazezAraruz.Texture", kCoreModule) {}

    // Stored content says nothing about the kind of texture, and only 2D textures write content,
    // so a 2D texture is what it makes.
    Texture* CreateNew(SaveKit3Reader& reader) const override { return CreateTexture2D(reader); }
    bool CreateNewReadsFirstMember() const override { return true; }
    void WriteDurezObject(Texture* const& value, SaveKit3Writer& writer) const override
    {
        // For another kind no member is written here.
        if (Texture2D* texture = AsTexture2D(value))
            WriteTexture2D(*texture, writer);
    }
    bool ReadMember(SaveKit3Reader& reader, const std::string& key, Texture*& target) const override
    {
        // If the target is another kind of texture, each member is declined and the texture stays
        // as it is.
        Texture2D* texture = AsTexture2D(target);
        return texture != nullptr && ReadTexture2DMember(reader, key, *texture);
    }
};

// ---- sprites ----

// The pixels per unit of a stored sprite that does not store them.
constexpr float kDefaultPixelsPerUnit = 100.0f;

// A sprite by its parts. Read as a new object, the stored parts make a new sprite; read into an
// existing sprite, every stored member is skipped: a sprite is never changed by a load.
class SpriteSerializer final : public SaveKit3EngineObjectType<Sprite>
{
public:
    SpriteSerializer() : SaveKit3EngineObjectType<Sprite>("RazezAraruz.Sprite", kCoreModule) {}

    // A sprite cannot start empty and be filled member by member. ReadInto below gathers the parts
    // and makes the sprite itself, so a call to this hook is an error.
    Sprite* CreateNew(SaveKit3Reader&) const override
    {
        SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A sprite is made from all its stored parts at once.");
    }
    void WriteDurezObject(Sprite* const& value, SaveKit3Writer& writer) const override
    {
        // One engine call fills all the parts; they are written afterwards, so the nested write of
        // the texture runs outside it.
        Parts parts;
        SaveKit3EngineCall("read", "a sprite",
                           [&]
                           {
                               parts.texture = value->get_texture();
                               parts.rect = value->get_textureRect();
                               parts.pivot = value->get_pivot();
                               parts.pixelsPerUnit = value->get_pixelsPerUnit();
                               parts.border = value->get_border();
                           });
        writer.WriteProperty(keys::kTexture, parts.texture);
        writer.WriteProperty(keys::kTextureRect, parts.rect);
        writer.WriteProperty(keys::kPivot, parts.pivot);
        writer.WriteProperty(keys::kPixelsPerUnit, parts.pixelsPerUnit);
        writer.WriteProperty(keys::kBorder, parts.border);
    }
    // Declines each member: reading is done in ReadInto, and an existing sprite is not to be
    // changed.
    bool ReadMember(SaveKit3Reader&, const std::string&, Sprite*&) const override { return false; }

    // Collects the parts first and makes the sprite after the object's end, so the parts may be
    // stored in any order, unlike the leading members of a texture.
    void ReadInto(SaveKit3Reader& reader, Sprite*& target) const override
    {
        savekit3_detail::NestingScope nesting(reader);
        if (reader.ReadObjectStart())
        {
            target = nullptr;
            return;
        }
        std::int64_t storedId = kSaveKit3NoRefId;
        Parts parts;
        // Tells an object with at least one part from an object holding only a reference. An
        // unknown reference without parts leaves the target as it was.
        bool stored = false;
        while (std::optional<std::string> key = reader.ReadPropertyName())
        {
            if (*key == kSaveKit3RefPropertyName)
            {
                // The id is kept even if it resolves to nothing, for registering the new sprite
                // below. If it does resolve, the found sprite replaces the target, the parts still
                // to come are skipped, and those already read are dropped.
                storedId = reader.ReadInt64();
                if (Sprite* found = Resolve(storedId))
                    target = found;
            }
            else if (target == nullptr && ReadPart(reader, *key, parts))
                stored = true;
            else
                reader.SkipValue();
        }
        reader.ReadObjectEnd();
        // Leaves an existing or referenced sprite alone, and makes nothing when no part was
        // stored.
        if (target != nullptr || !stored)
            return;
        // The pivot is stored in pixels of the rectangle (as the sprite gives it); a sprite is made
        // with it relative to the rectangle's size.
        Vector2 pivot = parts.pivot;
        // A rectangle of 64 x 32 with a stored pivot of (32, 8) gives (0.5, 0.25). A side of zero
        // is left undivided, since dividing would give infinity or NaN.
        if (parts.rect.m_Width != 0.0f)
            pivot.x /= parts.rect.m_Width;
        if (parts.rect.m_Height != 0.0f)
            pivot.y /= parts.rect.m_Height;
        SaveKit3EngineCall("make", "a sprite",
                           [&]
                           {
                               target = Sprite::Create(parts.texture, parts.rect, pivot, parts.pixelsPerUnit,
                                                       0, SpriteMeshType::Tight, parts.border, false);
                           });
        if (!Object::IsAlive(target))
            SaveKit3Raise(SaveKit3ErrorKind::kFormat, "The stored parts of a sprite make no sprite.");
        // Done only for a sprite known to be alive. Later references to the same id can then
        // resolve to it instead of making a second sprite.
        Register(target, storedId);
    }

private:
    // The initial values stand in for members that a save does not have, so an incomplete sprite
    // is still tried with no texture, an empty rectangle or no border.
    struct Parts
    {
        Texture2D* texture = nullptr;
        Rect rect{};
        Vector2 pivot{};
        float pixelsPerUnit = kDefaultPixelsPerUnit;
        Vector4 border{};
    };

    // On false the value has not been touched, and the caller skips it. If a part is stored twice,
    // the later one wins.
    static bool ReadPart(SaveKit3Reader& reader, const std::string& key, Parts& parts)
    {
        if (key == keys::kTexture)
            reader.ReadTyped(parts.texture);
        else if (key == keys::kTextureRect)
            reader.ReadTyped(parts.rect);
        else if (key == keys::kPivot)
            reader.ReadTyped(parts.pivot);
        else if (key == keys::kPixelsPerUnit)
            reader.ReadTyped(parts.pixelsPerUnit);
        else if (key == keys::kBorder)
            reader.ReadTyped(parts.border);
        else
            return false;
        return true;
    }
};

// ---- materials ----

enum class PropertyKind
{
    kColor,
    kFloat,
    kTexture,
    // The offset and scale have kinds of their own here, while the property list knows only
    // textures; PropertyEntries adds them.
    kTextureOffset,
    kTextureScale,
};

// One stored entry of a material: its key, the shader property it stands for and its kind. The
// offset and scale of a texture are stored under keys of their own but are those of the texture's
// property: the shader is asked for the texture's name, and reading applies them to it.
struct PropertyEntry
{
    std::string key;
    std::string property;
    PropertyKind kind;
};

// The listed shader properties in stored order; each texture brings its offset and scale after it.
const std::vector<PropertyEntry>& PropertyEntries()
{
    // Built once on the first call and not changed afterwards. EntryOfKey keeps pointers into this
    // vector, so adding to it later could leave them dangling.
    static const std::vector<PropertyEntry> entries = []
    {
        std::vector<PropertyEntry> list;
        for (const SaveKit3MaterialProperty& property : SaveKit3MaterialProperties())
        {
            const std::string name = property.name;
            switch (property.kind)
            {
                case SaveKit3MaterialPropertyKind::kColor:
                    list.push_back({name, name, PropertyKind::kColor});
                    break;
                case SaveKit3MaterialPropertyKind::kFloat:
                    list.push_back({name, name, PropertyKind::kFloat});
                    break;
                case SaveKit3MaterialPropertyKind::kTexture:
                    // One listed texture becomes three entries: its plain name, the name with the
                    // offset suffix and the name with the scale suffix. All three carry the plain
                    // name as their property.
                    list.push_back({name, name, PropertyKind::kTexture});
                    list.push_back({name + kSaveKit3TextureOffsetSuffix, name, PropertyKind::kTextureOffset});
                    list.push_back({name + kSaveKit3TextureScaleSuffix, name, PropertyKind::kTextureScale});
                    break;
            }
        }
        return list;
    }();
    return entries;
}

// The entry of each stored key, built on the first read.
const PropertyEntry* EntryOfKey(const std::string& key)
{
    // The pointers lead into the static list of PropertyEntries, which lives as long as this map.
    // If a key were listed twice, emplace would keep the first entry.
    static const std::unordered_map<std::string, const PropertyEntry*> byKey = []
    {
        std::unordered_map<std::string, const PropertyEntry*> map;
        for (const PropertyEntry& entry : PropertyEntries())
            map.emplace(entry.key, &entry);
        return map;
    }();
    // Null tells ReadMember that the key belongs to no listed property.
    auto found = byKey.find(key);
    return found == byKey.end() ? nullptr : found->second;
}

// Copies the managed keywords into plain strings. It makes engine calls without a wrapper of its
// own, so it is called from inside one.
std::vector<std::string> KeywordsOf(Material& material)
{
    scripting::Array* array = material.get_shaderKeywords();
    std::vector<std::string> keywords(scripting::ArrayLength(array));
    for (std::size_t i = 0; i < keywords.size(); ++i)
        keywords[i] = TextOf(static_cast<scripting::String*>(scripting::ArrayGetReference(array, i)));
    return keywords;
}

// The way back from KeywordsOf, likewise called inside an engine call. An empty list gives an
// empty array, which takes the place of the material's present keywords.
scripting::Array* ManagedKeywords(const std::vector<std::string>& keywords)
{
    scripting::Array* array =
        scripting::ArrayNew(scripting::StringClass(), static_cast<std::intptr_t>(keywords.size()), nullptr);
    for (std::size_t i = 0; i < keywords.size(); ++i)
        scripting::ArraySetReference(array, i, scripting::StringNew(keywords[i].c_str()));
    return array;
}

// A material: its shader, render queue, keywords and lighting flags, then the value of every listed
// shader property its shader has. Read as a new object it starts with the default shader.
class MaterialSerializer final : public SaveKit3EngineObjectType<Material>
{
public:
    MaterialSerializer() : SaveKit3EngineObjectType<Material>("RazezAraruz.Material", kCoreModule) {}

    Material* CreateNew(SaveKit3Reader&) const override
    {
        // A material is made from a shader, so the default one serves until the stored shader
        // member replaces it. Find raises if the default is not loaded, so the shader passed on is
        // alive.
        Shader* shader = ShaderSerializer::Find(kSaveKit3DefaultShaderName);
        Material* material = nullptr;
        SaveKit3EngineCall("make", "a material", [&] { material = Material::New(shader); });
        if (!Object::IsAlive(material))
            SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A stored material cannot be made.");
        return material;
    }

    void WriteDurezObject(Material* const& value, SaveKit3Writer& writer) const override
    {
        Material& material = *value;
        Shader* shader = nullptr;
        std::int32_t queue = 0, flags = 0;
        std::vector<std::string> keywords;
        // The plain values are read together; the listed properties follow one by one, as each
        // depends on what the shader has.
        SaveKit3EngineCall("read", "a material",
                           [&]
                           {
                               shader = material.get_shader();
                               queue = material.get_renderQueue();
                               keywords = KeywordsOf(material);
                               flags = static_cast<std::int32_t>(material.get_globalIlluminationFlags());
                           });
        // Written first because members are applied in stored order: the queue, keywords and
        // property values then reach a material that already has its stored shader.
        writer.WriteProperty(keys::kShader, shader);
        writer.WriteProperty(keys::kRenderQueue, queue);
        writer.WriteProperty(keys::kShaderKeywords, keywords);
        writer.WriteProperty(keys::kGlobalIlluminationFlags, flags);
        // The list fixes the order, with a texture directly followed by its offset and scale.
        // Properties the shader lacks leave no trace in the save.
        for (const PropertyEntry& entry : PropertyEntries())
            WriteEntry(material, entry, writer);
    }

    // Each branch reads the value completely before it changes the material, so a value that
    // cannot be read leaves that setting as it was. Members applied earlier stay applied.
    bool ReadMember(SaveKit3Reader& reader, const std::string& key, Material*& target) const override
    {
        Material& material = *target;
        // Accepted when a save has it, although WriteDurezObject does not write a name.
        if (key == keys::kName)
        {
            std::string name;
            reader.ReadTyped(name);
            Apply([&] { material.set_name(scripting::StringNew(name.c_str())); });
        }
        else if (key == keys::kShader)
        {
            // Starts as null so that the stored shader is looked up by name. Reading into the
            // material's present shader would rename that shared shader instead.
            Shader* shader = nullptr;
            reader.ReadTyped(shader);
            Apply([&] { material.set_shader(shader); });
        }
        else if (key == keys::kRenderQueue || key == keys::kGlobalIlluminationFlags)
        {
            // Both members are plain integers in the save; the flags become their enum only when
            // they are set.
            std::int32_t value = 0;
            reader.ReadTyped(value);
            Apply(
                [&]
                {
                    if (key == keys::kRenderQueue)
                        material.set_renderQueue(value);
                    else
                        material.set_globalIlluminationFlags(
                            static_cast<MaterialGlobalIlluminationFlags>(value));
                });
        }
        else if (key == keys::kShaderKeywords)
        {
            std::vector<std::string> keywords;
            reader.ReadTyped(keywords);
            // The managed array is built inside the engine call, together with the setter that
            // takes it.
            Apply([&] { material.set_shaderKeywords(ManagedKeywords(keywords)); });
        }
        else if (const PropertyEntry* entry = EntryOfKey(key))
            ReadEntry(reader, *entry, material);
        else
            return false;
        return true;
    }

private:
    template <typename Call>
    static void Apply(Call&& call)
    {
        // Gives each change to a material the same wording in errors and keeps the setters short.
        SaveKit3EngineCall("change", "a material", std::forward<Call>(call));
    }

    static void WriteEntry(Material& material, const PropertyEntry& entry, SaveKit3Writer& writer)
    {
        // The property's name, not the entry's key: for an offset or a scale the two differ, and
        // the shader knows only the texture's name.
        scripting::String* name = scripting::StringNew(entry.property.c_str());
        bool has = false;
        // Asked for each entry because the list covers more properties than a given shader need
        // have.
        SaveKit3EngineCall("read", "a material", [&] { has = material.HasProperty(name); });
        if (!has)
            return;
        switch (entry.kind)
        {
            case PropertyKind::kColor:
                writer.WriteProperty(entry.key, Read<Color>([&] { return material.GetColor(name); }));
                break;
            case PropertyKind::kFloat:
                writer.WriteProperty(entry.key, Read<float>([&] { return material.GetFloat(name); }));
                break;
            case PropertyKind::kTexture:
                // Goes out as a Texture, so a 2D texture can bring its content with it and other
                // kinds only their reference.
                writer.WriteProperty(entry.key, Read<Texture*>([&] { return material.GetTexture(name); }));
                break;
            case PropertyKind::kTextureOffset:
                writer.WriteProperty(entry.key,
                                     Read<Vector2>([&] { return material.GetTextureOffset(name); }));
                break;
            case PropertyKind::kTextureScale:
                writer.WriteProperty(entry.key,
                                     Read<Vector2>([&] { return material.GetTextureScale(name); }));
                break;
        }
    }

    // Brings the value out of the engine call before the writer sees it. Writing a texture makes
    // engine calls of its own, and these then do not run inside this one.
    template <typename T, typename Get>
    static T Read(Get&& get)
    {
        T value{};
        SaveKit3EngineCall("read", "a material", [&] { value = get(); });
        return value;
    }

    template <typename T, typename Set>
    static void ReadValue(SaveKit3Reader& reader, Set&& set)
    {
        // A fresh value is read and then set. For a texture this means starting from null, so the
        // texture the material holds now is replaced and not overwritten.
        T value{};
        reader.ReadTyped(value);
        Apply([&] { set(value); });
    }

    // Mirrors WriteEntry, but without asking HasProperty: the setter is called for each listed
    // property found in the save.
    static void ReadEntry(SaveKit3Reader& reader, const PropertyEntry& entry, Material& material)
    {
        scripting::String* name = scripting::StringNew(entry.property.c_str());
        switch (entry.kind)
        {
            case PropertyKind::kColor:
                ReadValue<Color>(reader, [&](Color value) { material.SetColor(name, value); });
                break;
            case PropertyKind::kFloat:
                ReadValue<float>(reader, [&](float value) { material.SetFloat(name, value); });
                break;
            case PropertyKind::kTexture:
                ReadValue<Texture*>(reader, [&](Texture* value) { material.SetTexture(name, value); });
                break;
            case PropertyKind::kTextureOffset:
                // Set under the texture's own name, since entry.property has no suffix.
                ReadValue<Vector2>(reader, [&](Vector2 value) { material.SetTextureOffset(name, value); });
                break;
            case PropertyKind::kTextureScale:
                ReadValue<Vector2>(reader, [&](Vector2 value) { material.SetTextureScale(name, value); });
                break;
        }
    }
};

// ---- fonts ----

// A font by value: its name, then its material (through the material serializer, so by reference,
// by value or both as the save's member reference mode says). Read as a new value, the first stored
// member (whatever its key) names a new font; only the material is applied after it. Read into a
// font, only its material changes.
class FontSerializer final : public SaveKit3TypeOf<Font*>
{
public:
    FontSerializer() : SaveKit3TypeOf<Font*>("RazezAraruz.Font", "RazezAraruz.TextRenderingModule")
    {
        isValueType = false;
    }

    void Write(Font* const& value, SaveKit3Writer& writer) const override
    {
        if (value == nullptr)
        {
            writer.WriteNull();
            return;
        }
        if (!Object::IsAlive(value))
            SaveKit3Raise(SaveKit3ErrorKind::kArgument, "A font that no longer exists cannot be saved.");
        // Name and material are fetched before the object is started, as with shaders.
        std::string name;
        Material* material = nullptr;
        SaveKit3EngineCall("read", "a font",
                           [&]
                           {
                               name = TextOf(value->get_name());
                               material = value->get_material();
                           });
        writer.StartWriteObject();
        // Must stay the first member: a new font takes its name from the first position.
        writer.WriteProperty(keys::kName, name);
        writer.WriteProperty(keys::kMaterial, material);
        writer.EndWriteObject();
    }

    void ReadInto(SaveKit3Reader& reader, Font*& target) const override
    {
        savekit3_detail::NestingScope nesting(reader);
        if (reader.ReadObjectStart())
        {
            target = nullptr;
            return;
        }
        if (target == nullptr)
        {
            // Uses up the first member, so the loop below begins with the material. For a given
            // font this step is left out, the name reaches the loop, and it is skipped there: the
            // font keeps its own name.
            const std::string name = ReadPositional<std::string>(reader, "font");
            SaveKit3EngineCall("make", "a font",
                               [&] { target = Font::New(scripting::StringNew(name.c_str())); });
            if (!Object::IsAlive(target))
                SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A stored font cannot be made.");
        }
        while (std::optional<std::string> key = reader.ReadPropertyName())
        {
            if (*key != keys::kMaterial)
            {
                reader.SkipValue();
                continue;
            }
            // Read from null, so the font gets the stored material and the one it had is not
            // altered, which matters if other objects share it.
            Material* material = nullptr;
            reader.ReadTyped(material);
            SaveKit3EngineCall("change", "a font", [&] { target->set_material(material); });
        }
        reader.ReadObjectEnd();
    }
};

// ---- lens flares ----

// A flare by value: its hide flags. Read as a new value, a new flare (the parameterless
// constructor's) takes the stored members; read into a flare, they change that flare. Other keys are
// skipped.
class FlareSerializer final : public SaveKit3TypeOf<Flare*>
{
public:
    FlareSerializer() : SaveKit3TypeOf<Flare*>("RazezAraruz.Flare", kCoreModule) { isValueType = false; }

    void Write(Flare* const& value, SaveKit3Writer& writer) const override
    {
        if (value == nullptr)
        {
            writer.WriteNull();
            return;
        }
        if (!Object::IsAlive(value))
            SaveKit3Raise(SaveKit3ErrorKind::kArgument, "A flare that no longer exists cannot be saved.");
        HideFlags flags = HideFlags::None;
        SaveKit3EngineCall("read", "a flare", [&] { flags = value->get_hideFlags(); });
        writer.StartWriteObject();
        // Stored as a number, the same form in which ReadInto takes it back.
        writer.WriteProperty(keys::kHideFlags, static_cast<std::int32_t>(flags));
        writer.EndWriteObject();
    }

    void ReadInto(SaveKit3Reader& reader, Flare*& target) const override
    {
        savekit3_detail::NestingScope nesting(reader);
        if (reader.ReadObjectStart())
        {
            target = nullptr;
            return;
        }
        if (target == nullptr)
        {
            // No member is needed to make a flare, so nothing is read by position here and the
            // members may come in any order.
            SaveKit3EngineCall("make", "a flare",
                               [&]
                               {
                                   auto* made =
                                       static_cast<Flare*>(scripting::ObjectNew(Flare::ManagedClass()));
                                   // Allocating does not run the constructor; that is this
                                   // separate step. The target is set after it, so a failed
                                   // construction does not leave a raw object there.
                                   if (made != nullptr)
                                       made->Construct();
                                   target = made;
                               });
            // Checked before the loop, because its setter needs a live flare; a flare passed in by
            // the caller is checked as well, with an argument error instead of a format error.
            if (!Object::IsAlive(target))
                SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A stored flare cannot be made.");
        }
        else if (!Object::IsAlive(target))
            SaveKit3Raise(SaveKit3ErrorKind::kArgument,
                          "A flare that no longer exists cannot be loaded into.");
        while (std::optional<std::string> key = reader.ReadPropertyName())
        {
            // Unknown members are stepped over, so a save with further members still loads.
            if (*key != keys::kHideFlags)
            {
                reader.SkipValue();
                continue;
            }
            std::int32_t flags = 0;
            reader.ReadTyped(flags);
            SaveKit3EngineCall("change", "a flare",
                               [&] { target->set_hideFlags(static_cast<HideFlags>(flags)); });
        }
        reader.ReadObjectEnd();
    }
};
} // namespace

// The serializer classes are local to this source file, so these factories are the way to get one.
// Each call makes a new object and hands its ownership to the caller.
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Font*>::Make()
{
    return std::make_unique<FontSerializer>();
}
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Flare*>::Make()
{
    return std::make_unique<FlareSerializer>();
}
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Shader*>::Make()
{
    return std::make_unique<ShaderSerializer>();
}
// The declared type picks the factory: a Texture field gets the serializer that checks the kind at
// run time, a Texture2D field the one that need not.
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Texture*>::Make()
{
    return std::make_unique<TextureSerializer>();
}
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Texture2D*>::Make()
{
    return std::make_unique<Texture2DSerializer>();
}
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Sprite*>::Make()
{
    return std::make_unique<SpriteSerializer>();
}
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Material*>::Make()
{
    return std::make_unique<MaterialSerializer>();
}

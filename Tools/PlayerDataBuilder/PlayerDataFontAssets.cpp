// The built-in font of the default resources and the described fonts of resources.assets, made as
// Font, Texture2D and Material objects.
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/PlayerDataBuilder/PlayerDataFonts.h"

namespace
{
// Builds each font as three linked objects: the font, its glyph texture, and a material that
// refers to the text shader and that texture. MakeFontObjects does the part common to the built-in
// and the described fonts; its callers then set the material's name, the size and the font names
// through the returned font. Described fonts get their fallbacks in a second pass, once all of
// them exist. Font files are read whole into memory by ReadFace, which treats an empty file as a
// failure.
bool ReadFace(const std::string& path, std::vector<char>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty();
}

// A TrueType ("\0\1\0\0", "true"), OpenType ("OTTO") or collection ("ttcf") file's signature.
bool IsFontFile(const std::vector<char>& bytes)
{
    // Refuses anything too short to hold a font header, which also keeps the four-byte compares
    // inside the buffer.
    if (bytes.size() < 12)
        return false;
    static const char* const kSignatures[] = {"\x00\x01\x00\x00", "true", "OTTO", "ttcf"};
    // memcmp rather than a string compare, since the first signature begins with a zero byte and
    // would read as an empty string.
    for (const char* signature : kSignatures)
        if (std::memcmp(bytes.data(), signature, 4) == 0)
            return true;
    return false;
}

// Path IDs for one font's three objects, in the order the brace initialisers rely on.
struct FontObjectIDs
{
    int64_t font, texture, material;
};

// The font, its empty glyph texture and its material over the text shader of the default resources.
Font* MakeFontObjects(const MakeFileObject& make, const FontObjectIDs& ids, const std::string& name,
                      const std::vector<char>& face, const std::string& where, std::string& error)
{
    Object* fontObject = make(Font::GetClassRuntimeType(), ids.font);
    Object* textureObject = make(Texture2D::GetClassRuntimeType(), ids.texture);
    Object* materialObject = make(Material::GetClassRuntimeType(), ids.material);
    if (fontObject == nullptr || !fontObject->Is<Font>() || textureObject == nullptr ||
        !textureObject->Is<Texture2D>() || materialObject == nullptr || !materialObject->Is<Material>())
    {
        error = where + ": the font, its texture or its material could not be made";
        return nullptr;
    }
    auto& texture = *static_cast<Texture2D*>(textureObject);
    constexpr int kSide = kPlayerDataFontTextureSide;
    if (!texture.InitTexture(kSide, kSide, kTexFormatAlpha8, 0, 1, -1))
    {
        error = where + ": its glyph texture could not be made";
        return nullptr;
    }
    texture.SetName("Font Texture");

    auto& material = *static_cast<Material*>(materialObject);
    // The shader lives in the default resources, so the material refers to it by the instance ID
    // for that file and path ID, without needing the shader object here.
    material.m_Shader.SetInstanceID(GetPersistentManager().GetInstanceIDFromPathAndPathID(
        kDefaultResourcesPath, kPlayerDataTextShaderPathID));
    material.m_SavedProperties.GetOrAddTexEnv(FastPropertyNameFromString("_MainTex"))
        .m_Texture.SetInstanceID(texture.GetInstanceID());

    auto& font = *static_cast<Font*>(fontObject);
    font.Reset();
    font.SetName(name.c_str());
    font.SetTexture(&texture);
    font.SetMaterial(&material);
    FontImpl& impl = font.GetImpl();
    // The dynamic marker is kept in m_ConvertCase; the face's bytes are copied, so the caller's
    // buffer may go away afterwards.
    impl.m_ConvertCase = kFontDynamic;
    impl.m_FontData.assign(face.data(), face.data() + face.size());
    return &font;
}
} // namespace

bool MakeBuiltinFont(const MakeFileObject& make, std::string& error)
{
    const std::string where = std::string("the built-in font '") + kPlayerDataBuiltinFontName + "'";
    std::vector<char> face;
    if (!ReadFace(kPlayerDataBuiltinFontFace, face))
    {
        error = where + ": its face " + kPlayerDataBuiltinFontFace + " could not be read";
        return false;
    }
    const FontObjectIDs ids{kPlayerDataBuiltinFontPathID, kPlayerDataBuiltinFontTexturePathID,
                            kPlayerDataFontMaterialPathID};
    Font* font = MakeFontObjects(make, ids, kPlayerDataBuiltinFontName, face, where, error);
    if (font == nullptr)
        return false;
    font->GetMaterial()->SetName("Default Font Material");
    font->SetFontSize(kPlayerDataBuiltinFontSize);
    font->GetImpl().m_FontNames.push_back(core::string(kPlayerDataBuiltinFontName));
    return true;
}

// Makes every font in a first pass and links fallbacks in a second, so a font may fall back on one
// listed after it. nextPathID is a copy: the caller must count three IDs for each font.
bool MakeDescribedFonts(const std::vector<DescribedFont>& fonts, const std::string& baseFolder,
                        const MakeFileObject& make, int64_t nextPathID,
                        std::vector<std::pair<std::string, int64_t>>& listed, std::string& error)
{
    std::map<std::string, Font*> made;
    for (const DescribedFont& described : fonts)
    {
        // A font's own folder wins over baseFolder; with both empty, "a.ttf" is opened as
        // "./a.ttf".
        const std::string& base = described.folder.empty() ? baseFolder : described.folder;
        const std::string file = (base.empty() ? std::string(".") : base) + "/" + described.file;
        std::vector<char> face;
        if (!ReadFace(file, face) || !IsFontFile(face))
        {
            error = described.where + ".file: \"" + described.file +
                    "\" could not be read as a TrueType or OpenType font";
            return false;
        }
        // With nextPathID 100 the font gets 100, its texture 101 and its material 102, and the
        // next font starts at 103. Only the font's ID is listed.
        const FontObjectIDs ids{nextPathID, nextPathID + 1, nextPathID + 2};
        nextPathID += 3;
        Font* font = MakeFontObjects(make, ids, described.name, face, described.where, error);
        if (font == nullptr)
            return false;
        font->GetMaterial()->SetName((described.name + " Material").c_str());
        font->SetFontSize(described.size);
        FontImpl& impl = font->GetImpl();
        // Without names the font searches its own name (its face is found first anyway).
        for (const std::string& family : described.names)
            impl.m_FontNames.push_back(core::string(family.c_str()));
        if (described.names.empty())
            impl.m_FontNames.push_back(core::string(described.name.c_str()));
        impl.m_FontRenderingMode = described.renderingMode;
        impl.m_CharacterPadding = described.padding;
        impl.m_CharacterSpacing = described.spacing;
        impl.m_AsciiStartOffset = described.asciiStartOffset;
        made.emplace(described.path, font);
        listed.emplace_back(described.path, ids.font);
    }
    for (const DescribedFont& described : fonts)
        for (const std::string& fallback : described.fallbacks)
        {
            // find is used because operator[] would add a null Font for an unknown path.
            const auto found = made.find(fallback);
            if (found == made.end())
            {
                error = described.where + ".fallbacks: \"" + fallback + "\" is not a described font";
                return false;
            }
            // The entry is sure to exist, since the first pass added every described path;
            // fallbacks keep their described order.
            made[described.path]->GetImpl().m_FallbackFonts.push_back(PPtr<Font>(found->second));
        }
    return true;
}

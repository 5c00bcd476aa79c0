// The built-in font of the default resources made as Font, Texture2D and Material objects.
#include <fstream>
#include <iterator>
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
bool ReadFace(const char* path, std::vector<char>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty();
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
    Object* fontObject = make(Font::GetClassRuntimeType(), kPlayerDataBuiltinFontPathID);
    Object* textureObject = make(Texture2D::GetClassRuntimeType(), kPlayerDataBuiltinFontTexturePathID);
    Object* materialObject = make(Material::GetClassRuntimeType(), kPlayerDataFontMaterialPathID);
    if (fontObject == nullptr || !fontObject->Is<Font>() || textureObject == nullptr ||
        !textureObject->Is<Texture2D>() || materialObject == nullptr || !materialObject->Is<Material>())
    {
        error = where + ": the font, its texture or its material could not be made";
        return false;
    }
    auto& texture = *static_cast<Texture2D*>(textureObject);
    constexpr int kSide = kPlayerDataFontTextureSide;
    if (!texture.InitTexture(kSide, kSide, kTexFormatAlpha8, 0, 1, -1))
    {
        error = where + ": its glyph texture could not be made";
        return false;
    }
    texture.SetName("Font Texture");

    auto& material = *static_cast<Material*>(materialObject);
    material.SetName("Default Font Material");
    material.m_Shader.SetInstanceID(GetPersistentManager().GetInstanceIDFromPathAndPathID(
        kDefaultResourcesPath, kPlayerDataTextShaderPathID));
    material.m_SavedProperties.GetOrAddTexEnv(FastPropertyNameFromString("_MainTex"))
        .m_Texture.SetInstanceID(texture.GetInstanceID());

    auto& font = *static_cast<Font*>(fontObject);
    font.Reset();
    font.SetName(kPlayerDataBuiltinFontName);
    font.SetFontSize(kPlayerDataBuiltinFontSize);
    font.SetTexture(&texture);
    font.SetMaterial(&material);
    FontImpl& impl = font.GetImpl();
    impl.m_ConvertCase = kFontDynamic;
    impl.m_FontData.assign(face.data(), face.data() + face.size());
    impl.m_FontNames.clear();
    impl.m_FontNames.push_back(core::string(kPlayerDataBuiltinFontName));
    return true;
}

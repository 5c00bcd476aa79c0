#pragma once
// Text assets shaped as the data builder makes the package's, for fuzz targets and benchmarks that
// start the engine: a sans face ("DejaVu Sans SDF": codes 32-126, 160-255, the dashes and the
// ellipsis) whose weight 700 is a bold face and whose fallback is a serif face with the daggers and
// the bullet, each at 48 pixels with glyphs of varied widths and five kerning pairs and its own
// material, a default sprite set of ten sprites (U+E000 to U+E007, then U+2605 and U+2606) and a
// settings asset with the package's resource paths naming the sans font and the sprites as
// defaults. Every object is pinned for the process. The caller answers resource loads by name
// (BuilderShapedResource).
//
// Threads: main thread only.

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.UI/Tests/TestShaders.h"
#include "Managed/TextMesh/Assets/FontAsset.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/Assets/SpriteAsset.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/Utilities/TextMeshTextTools.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace texttests
{
struct BuilderShapedAssets
{
    TextMesh::TMP_FontAsset* sans = nullptr;
    TextMesh::TMP_FontAsset* bold = nullptr;
    TextMesh::TMP_FontAsset* serif = nullptr;
    TextMesh::TMP_SpriteAsset* sprites = nullptr;
    TextMesh::TMP_Settings* settings = nullptr;
};

namespace shapeddetail
{
template <class T>
inline T* NewAsset(const char* name)
{
    auto* asset = RazezAraruz::ScriptableObject::CreateInstance<T>();
    if (asset == nullptr)
        return nullptr;
    asset->set_name(scripting::StringNew(name));
    if constexpr (std::is_base_of_v<TextMesh::TMP_Asset, T>)
        asset->hashCode = TextMesh::TMP_TextTools::StringHash(asset->get_name());
    scripting::GCHandleNew(asset, false);
    return asset;
}

inline RazezAraruz::Material* NewMaterial(const char* name)
{
    static RazezAraruz::Shader* shader = uitests::NewTestShader(
        "Fuzz/Text SDF",
        {{"_MainTex", 0.0f, kSerializedPropertyTexture}, {"_ClipRect"}, {"_Stencil"}, {"_StencilComp"}});
    RazezAraruz::Material* material = RazezAraruz::Material::New(shader);
    if (material == nullptr)
        return nullptr;
    material->set_name(scripting::StringNew(name));
    scripting::GCHandleNew(material, false);
    return material;
}

// A face at 48 pixels with glyphs of varied widths for the codes, and a few kerning pairs.
inline TextMesh::TMP_FontAsset* NewFont(const char* name, const std::vector<std::int32_t>& codes,
                                        float widthScale)
{
    TextMesh::TMP_FontAsset* font = NewAsset<TextMesh::TMP_FontAsset>(name);
    if (font == nullptr)
        return nullptr;
    TextMesh::TMP_FaceInfo* face = TextMesh::TMP_FaceInfo::New();
    face->name = scripting::StringNew(name);
    face->pointSize = 48;
    face->scale = 1;
    face->lineHeight = 56;
    face->ascender = 45;
    face->descender = -11;
    face->tabWidth = 150;
    face->subSize = 0.5f;
    face->atlasPadding = 5;
    face->atlasWidth = 1024;
    face->atlasHeight = 1024;
    font->faceInfo = face;
    font->material = NewMaterial((std::string(name) + " Material").c_str());
    font->glyphList = scripting::List<TextMesh::TMP_Glyph*>::New();
    for (std::int32_t code : codes)
    {
        TextMesh::TMP_Glyph* glyph = TextMesh::TMP_Glyph::New();
        glyph->id = code;
        glyph->x = glyph->y = 10;
        glyph->width = static_cast<float>(8 + code % 23);
        glyph->height = 30;
        glyph->xOffset = 1;
        glyph->yOffset = 30;
        glyph->xAdvance = widthScale * static_cast<float>(12 + code % 19);
        glyph->scale = 1;
        font->glyphList->Add(glyph);
    }
    font->kerningTable = TextMesh::TMP_KerningTable::New();
    for (const char* pair : {"AV", "VA", "To", "Ya", "ly"})
        font->kerningTable->AddGlyphPairAdjustmentRecord(
            static_cast<std::uint32_t>(pair[0]), TextMesh::TMP_GlyphValueRecord{0, 0, -2.5f, 0},
            static_cast<std::uint32_t>(pair[1]), TextMesh::TMP_GlyphValueRecord{});
    font->BuildCharacterTable();
    return font;
}

inline std::vector<std::int32_t> Codes(std::initializer_list<std::pair<std::int32_t, std::int32_t>> ranges)
{
    std::vector<std::int32_t> codes;
    for (const auto& range : ranges)
        for (std::int32_t c = range.first; c <= range.second; ++c)
            codes.push_back(c);
    return codes;
}
} // namespace shapeddetail

// Makes the assets (null members when the engine could not make one).
inline BuilderShapedAssets MakeBuilderShapedAssets()
{
    using namespace shapeddetail;
    BuilderShapedAssets a;
    a.sans = NewFont("DejaVu Sans SDF", Codes({{32, 126}, {160, 255}, {8211, 8212}, {8230, 8230}}), 1.0f);
    a.bold = NewFont("DejaVu Sans Bold SDF", Codes({{32, 126}, {160, 255}}), 1.1f);
    a.serif = NewFont("DejaVu Serif SDF", Codes({{32, 126}, {160, 255}, {8224, 8226}}), 0.95f);
    if (a.sans == nullptr || a.bold == nullptr || a.serif == nullptr)
        return BuilderShapedAssets{};
    scripting::ArrayData<TextMesh::TMP_FontWeights>(a.sans->fontWeights)[7].regularTypeface = a.bold;
    a.sans->fallbackFontAssets = scripting::List<TextMesh::TMP_FontAsset*>::New();
    a.sans->fallbackFontAssets->Add(a.serif);

    a.sprites = NewAsset<TextMesh::TMP_SpriteAsset>("Default");
    if (a.sprites == nullptr)
        return a;
    a.sprites->material = NewMaterial("Default Material");
    a.sprites->records = scripting::List<TextMesh::TMP_SpriteRecord*>::New();
    const char* const names[] = {"circle", "square", "triangle", "diamond",    "star",
                                 "heart",  "cross",  "ring",     "solid star", "outline star"};
    for (int i = 0; i < 10; ++i)
    {
        TextMesh::TMP_SpriteRecord* record = TextMesh::TMP_SpriteRecord::New();
        record->id = i;
        record->name = scripting::StringNew(names[i]);
        record->nameHash = TextMesh::TMP_TextTools::StringHash(record->name);
        record->codePoint = i < 8 ? TextMesh::kSpriteCodeBase + i : 0x2605 + (i - 8);
        record->x = static_cast<float>(32 * i);
        record->width = record->height = record->xAdvance = 32;
        record->yOffset = 28;
        record->scale = 1;
        a.sprites->records->Add(record);
    }

    a.settings = NewAsset<TextMesh::TMP_Settings>("Settings");
    if (a.settings == nullptr)
        return a;
    a.settings->m_FontResourcePath = scripting::StringNew("fonts/");
    a.settings->m_SpriteResourcePath = scripting::StringNew("sprites/");
    a.settings->m_GradientResourcePath = scripting::StringNew("gradients/");
    a.settings->m_DefaultFont = a.sans;
    a.settings->m_DefaultSpriteSet = a.sprites;
    a.settings->m_DefaultKerning = true;
    return a;
}

// The asset of the set at a resource path (lower case, as the resources keep them), else null: the
// settings, the three fonts, the serif font's material and the sprite set.
inline RazezAraruz::Object* BuilderShapedResource(const BuilderShapedAssets& a, scripting::String* path)
{
    std::string name;
    scripting::StringToUtf8(path, name);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "textmesh/settings")
        return a.settings;
    if (name == "fonts/dejavu sans sdf")
        return a.sans;
    if (name == "fonts/dejavu sans bold sdf")
        return a.bold;
    if (name == "fonts/dejavu serif sdf")
        return a.serif;
    if (name == "fonts/dejavu serif sdf material" && a.serif != nullptr)
        return a.serif->material;
    if (name == "sprites/default")
        return a.sprites;
    return nullptr;
}
} // namespace texttests

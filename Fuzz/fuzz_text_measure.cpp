// Feeds arbitrary character codes through a text component's array-sizing pre-pass and its
// measuring pass, on fonts and a sprite set shaped as the data builder makes the package's: a sans
// face whose weight 700 is a bold face and whose fallback is a serif face with a few more codes,
// and a default sprite set of ten sprites, two of them the star codes U+2605 and U+2606. The
// settings asset, the fonts and the sprites are found under the settings' resource paths, so font,
// sprite and material tags can name them.
//
// The first eight bytes pick the layout: font size, margin width, automatic sizing and its range,
// the maximum width reduction, word wrapping, rich text, the font style and kerning; the rest is
// UTF-16 text (bytes in pairs, little-endian). The promises are checked: the pre-pass fills at most
// one record per code, every record names a material reference below the material count, every
// glyph record has its glyph, the sub-mesh and mesh-buffer arrays cover the materials, and the
// measurement ends (bounded restarts) with a finite result when the layout is finite. Any crash,
// sanitizer report, hang or broken promise is a finding.
//
// TEXT_MEASURE_SEED_DIR=DIR writes the seed corpus (every tag of both tag tables, each nested
// sixteen deep, and the whole set cut at every length) into DIR and exits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/LevelFuzzEngine.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "Managed/RazezAraruz.UI/Tests/TestShaders.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/Assets/FontAsset.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/Assets/SpriteAsset.h"
#include "Managed/TextMesh/TextComponents/TagParser.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "Managed/TextMesh/Utilities/TextMeshTextTools.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Definitions/ResourcesCalls.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
using TextMesh::TMP_FontAsset;

constexpr const char* kProgram = "fuzz_text_measure";
constexpr std::size_t kLayoutBytes = 8;

TextMesh::TMP_UIText* g_Text = nullptr;
TextMesh::TMP_Settings* g_Settings = nullptr;
TMP_FontAsset* g_Sans = nullptr;
TMP_FontAsset* g_Bold = nullptr;
TMP_FontAsset* g_Serif = nullptr;
TextMesh::TMP_SpriteAsset* g_Sprites = nullptr;

// The tags of both tables, each with a value where it takes one.
const char* const kTags[] = {
    "<b>",
    "</b>",
    "<i>",
    "</i>",
    "<u>",
    "</u>",
    "<s>",
    "</s>",
    "<mark=#FF000080>",
    "</mark>",
    "<sup>",
    "</sup>",
    "<sub>",
    "</sub>",
    "<lowercase>",
    "</lowercase>",
    "<uppercase>",
    "</uppercase>",
    "<allcaps>",
    "</allcaps>",
    "<smallcaps>",
    "</smallcaps>",
    "<color=red>",
    "</color>",
    "<alpha=#80>",
    "<gradient=\"G\">",
    "</gradient>",
    "<font=\"DejaVu Serif SDF\">",
    "</font>",
    "<material=\"DejaVu Serif SDF Material\">",
    "</material>",
    "<font-weight=700>",
    "</font-weight>",
    "<size=50%>",
    "</size>",
    "<noparse>",
    "</noparse>",
    "<cspace=10>",
    "</cspace>",
    "<mspace=1em>",
    "</mspace>",
    "<space=5>",
    "<pos=25%>",
    "</pos>",
    "<width=50%>",
    "</width>",
    "<indent=10>",
    "</indent>",
    "<line-indent=4>",
    "</line-indent>",
    "<line-height=0>",
    "</line-height>",
    "<margin=-5>",
    "</margin>",
    "<margin-left=3>",
    "<margin-right=2em>",
    "<voffset=1em>",
    "</voffset>",
    "<align=right>",
    "</align>",
    "<nobr>",
    "</nobr>",
    "<page>",
    "<rotate=90>",
    "</rotate>",
    "<scale=2>",
    "</scale>",
    "<link=\"id\">",
    "</link>",
    "<action=go>",
    "</action>",
    "</a>",
    "<td>",
    "</td>",
    "<th>",
    "</th>",
    "<tr>",
    "</tr>",
    "<table>",
    "</table>",
    "<sprite=1>",
    "<sprite index=9>",
    "<sprite name=\"star\">",
    "<sprite=\"Default\" index=2 tint=1>",
    "<sprite anim=0,3,12>",
    "<br>",
    "\xC2\xAD",
};

void Append(std::vector<std::uint16_t>& units, const char* text)
{
    for (const char* c = text; *c != '\0'; ++c)
        units.push_back(static_cast<unsigned char>(*c));
}

void WriteSeed(const char* folder, int index, std::uint8_t layout, const std::vector<std::uint16_t>& units)
{
    std::string bytes;
    for (std::size_t k = 0; k < kLayoutBytes; ++k)
        bytes.push_back(static_cast<char>(layout + 37 * k));
    for (std::uint16_t u : units)
    {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    std::ofstream out(std::string(folder) + "/seed" + std::to_string(index), std::ios::binary);
    out << bytes;
}

void WriteSeeds(const char* folder)
{
    int index = 0;
    std::vector<std::uint16_t> all;
    for (const char* tag : kTags)
    {
        // The tag nested sixteen deep around a few letters, a star and a serif-only dagger.
        std::vector<std::uint16_t> nested;
        for (int depth = 0; depth < 16; ++depth)
            Append(nested, tag);
        Append(nested, "Vantorel puzzles ");
        nested.push_back(0x2605);
        nested.push_back(0x2020);
        WriteSeed(folder, index, static_cast<std::uint8_t>(index), nested);
        index += 1;
        Append(all, tag);
        Append(all, "ab ");
    }
    for (std::size_t length = 0; length <= all.size(); ++length)
        WriteSeed(folder, index++, static_cast<std::uint8_t>(length),
                  std::vector<std::uint16_t>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length)));
}

template <class T>
T* NewAsset(const char* name)
{
    auto* asset = RazezAraruz::ScriptableObject::CreateInstance<T>();
    if (asset == nullptr)
        levelfuzz::Fail(kProgram, "no asset");
    asset->set_name(scripting::StringNew(name));
    if constexpr (std::is_base_of_v<TextMesh::TMP_Asset, T>)
        asset->hashCode = TextMesh::TMP_TextTools::StringHash(asset->get_name());
    scripting::GCHandleNew(asset, false);
    return asset;
}

RazezAraruz::Material* NewMaterial(const char* name)
{
    static RazezAraruz::Shader* shader = uitests::NewTestShader(
        "Fuzz/Text SDF",
        {{"_MainTex", 0.0f, kSerializedPropertyTexture}, {"_ClipRect"}, {"_Stencil"}, {"_StencilComp"}});
    RazezAraruz::Material* material = RazezAraruz::Material::New(shader);
    if (material == nullptr)
        levelfuzz::Fail(kProgram, "no material");
    material->set_name(scripting::StringNew(name));
    scripting::GCHandleNew(material, false);
    return material;
}

// A face at 48 pixels with glyphs of varied widths for the codes, and a few kerning pairs.
TMP_FontAsset* NewFont(const char* name, const std::vector<std::int32_t>& codes, float widthScale)
{
    TMP_FontAsset* font = NewAsset<TMP_FontAsset>(name);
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

std::vector<std::int32_t> Codes(std::initializer_list<std::pair<std::int32_t, std::int32_t>> ranges)
{
    std::vector<std::int32_t> codes;
    for (const auto& range : ranges)
        for (std::int32_t c = range.first; c <= range.second; ++c)
            codes.push_back(c);
    return codes;
}

void MakeAssets()
{
    g_Sans = NewFont("DejaVu Sans SDF", Codes({{32, 126}, {160, 255}, {8211, 8212}, {8230, 8230}}), 1.0f);
    g_Bold = NewFont("DejaVu Sans Bold SDF", Codes({{32, 126}, {160, 255}}), 1.1f);
    g_Serif = NewFont("DejaVu Serif SDF", Codes({{32, 126}, {160, 255}, {8224, 8226}}), 0.95f);
    scripting::ArrayData<TextMesh::TMP_FontWeights>(g_Sans->fontWeights)[7].regularTypeface = g_Bold;
    g_Sans->fallbackFontAssets = scripting::List<TMP_FontAsset*>::New();
    g_Sans->fallbackFontAssets->Add(g_Serif);

    g_Sprites = NewAsset<TextMesh::TMP_SpriteAsset>("Default");
    g_Sprites->material = NewMaterial("Default Material");
    g_Sprites->records = scripting::List<TextMesh::TMP_SpriteRecord*>::New();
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
        g_Sprites->records->Add(record);
    }

    g_Settings = NewAsset<TextMesh::TMP_Settings>("Settings");
    g_Settings->m_FontResourcePath = scripting::StringNew("fonts/");
    g_Settings->m_SpriteResourcePath = scripting::StringNew("sprites/");
    g_Settings->m_GradientResourcePath = scripting::StringNew("gradients/");
    g_Settings->m_DefaultFont = g_Sans;
    g_Settings->m_DefaultSpriteSet = g_Sprites;
    g_Settings->m_DefaultKerning = true;
}

// The resources: the settings, the three fonts, the serif material and the sprite set by path.
RazezAraruz::Object* LoadResource(scripting::String* path, scripting::SystemType*)
{
    std::string name;
    scripting::StringToUtf8(path, name);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "textmesh/settings")
        return g_Settings;
    if (name == "fonts/dejavu sans sdf")
        return g_Sans;
    if (name == "fonts/dejavu sans bold sdf")
        return g_Bold;
    if (name == "fonts/dejavu serif sdf")
        return g_Serif;
    if (name == "fonts/dejavu serif sdf material")
        return g_Serif->material;
    if (name == "sprites/default")
        return g_Sprites;
    return nullptr;
}

void MakeText()
{
    GameObject* holder = levelfuzz::NewGameObject("Text", true);
    MonoBehaviour* behaviour =
        holder != nullptr ? levelfuzz::AddScript(*holder, TextMesh::TMP_UIText::ManagedClass()) : nullptr;
    if (behaviour == nullptr)
        levelfuzz::Fail(kProgram, "no text component");
    g_Text = static_cast<TextMesh::TMP_UIText*>(behaviour->GetInstance());
    g_Text->m_FontAsset = g_Sans;
    g_Text->m_SharedMaterial = g_Sans->material;
}

float Pick(std::uint8_t byte, float scale)
{
    // A few bytes give the values a layout must survive.
    switch (byte)
    {
        case 255:
            return 0.0f;
        case 254:
            return -scale;
        case 253:
            return 1e30f;
        default:
            return scale * static_cast<float>(byte) / 16.0f;
    }
}

void Layout(const std::uint8_t* bytes)
{
    TextMesh::TMP_UIText* t = g_Text;
    t->m_FontSize = Pick(bytes[0], 8.0f);
    t->m_MarginWidth = Pick(bytes[1], 64.0f);
    t->m_AutoSize = (bytes[2] & 1) != 0;
    t->m_MinFontSize = Pick(bytes[3], 2.0f);
    t->m_MaxFontSize = t->m_MinFontSize + Pick(bytes[4], 8.0f);
    t->m_MaxWidthReduction = Pick(bytes[5], 4.0f);
    t->m_WordWrap = (bytes[2] & 2) != 0;
    t->m_RichText = (bytes[2] & 4) == 0;
    t->m_Kerning = (bytes[2] & 8) != 0;
    t->m_Orthographic = (bytes[2] & 16) != 0;
    t->m_Alignment = (bytes[2] & 32) != 0 ? 520 : 257;
    t->m_FontStyle = bytes[6] & 0x3FF;
    t->m_OverflowMode = bytes[7] % 4;
    t->m_IsTruncated = false;
}

// A broken promise names itself before the abort.
#define MEASURE_REQUIRE(condition)                                                                           \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
            std::fprintf(stderr, "%s: broken promise: %s\n", kProgram, #condition);                          \
        FuzzRequire(condition);                                                                              \
    } while (false)

bool Finite(float value)
{
    return std::isfinite(value);
}

void CheckPrePass(std::int32_t count, std::int32_t codes)
{
    TextMesh::TMP_TextInfo* info = g_Text->m_TextInfo;
    MEASURE_REQUIRE(info != nullptr);
    MEASURE_REQUIRE(count >= 0 && count <= codes);
    const std::int32_t materials = info->materialCount;
    MEASURE_REQUIRE(materials >= 1 && materials == g_Text->m_MaterialIndexById->GetCount());
    MEASURE_REQUIRE(static_cast<std::int32_t>(scripting::ArrayLength(info->meshInfo)) >= materials);
    MEASURE_REQUIRE(static_cast<std::int32_t>(scripting::ArrayLength(g_Text->m_SubMeshes)) >= materials);
    MEASURE_REQUIRE(static_cast<std::int32_t>(scripting::ArrayLength(info->characterInfo)) >= count);
    for (std::int32_t i = 0; i < count; ++i)
    {
        const TextMesh::TMP_CharacterInfo& record = info->Characters()[i];
        MEASURE_REQUIRE(record.materialReferenceIndex >= 0 && record.materialReferenceIndex < materials);
        if (record.elementType == TextMesh::TMP_TextElementKind::Glyph)
            MEASURE_REQUIRE(record.textElement != nullptr);
        else
            MEASURE_REQUIRE(record.spriteAsset != nullptr && record.spriteIndex >= 0);
    }
    for (std::int32_t k = 0; k < materials; ++k)
        MEASURE_REQUIRE(info->MeshBuffers()[k].vertices != nullptr);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("TEXT_MEASURE_SEED_DIR", WriteSeeds);
    SetConsoleHook(&FuzzQuietConsole);
    levelfuzz::StartGameEngine(kProgram, {RazezAraruz::kUIModuleFileName, RazezAraruz::kUIFileName});
    scripting::InternalCallRegisterTyped(
        icall::Resources::Load, reinterpret_cast<scripting::InternalCallFunction>(&LoadResource),
        scripting::InternalCallTypeText<RazezAraruz::Object*(scripting::String*, scripting::SystemType*)>());
    MakeAssets();
    MakeText();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::size_t runs = 0;
    if (size < kLayoutBytes)
        return 0;
    Layout(data);
    const std::size_t count = (size - kLayoutBytes) / 2;
    scripting::Array* codes =
        scripting::collections::NewStorage(scripting::collections::ElementClassOf<std::int32_t>(), count + 1);
    for (std::size_t i = 0; i < count; ++i)
        scripting::ArrayData<std::int32_t>(codes)[i] =
            data[kLayoutBytes + 2 * i] | (data[kLayoutBytes + 2 * i + 1] << 8);
    g_Text->m_CharCodes = codes;
    const std::int32_t records = g_Text->SizeTextArrays(codes);
    CheckPrePass(records, static_cast<std::int32_t>(count));

    // The preferred height's pass: the reset, then the measurement with the size search when on.
    TextMesh::TMP_UIText* t = g_Text;
    t->m_AutoSizeUpper = t->m_MaxFontSize;
    t->m_AutoSizeLower = t->m_MinFontSize;
    t->m_WidthReduction = 0.0f;
    t->m_AutoSizePassCount = 0;
    const float fontSize = t->m_AutoSize ? t->m_MaxFontSize : t->m_FontSize;
    const RazezAraruz::Vector2 margin{t->m_MarginWidth, 32767.0f};
    const RazezAraruz::Vector2 measured = t->ComputePreferredValues(fontSize, margin, !t->m_AutoSize);
    const bool finiteLayout = Finite(fontSize) && fontSize < 1e6f && t->m_MaxWidthReduction < 1e6f &&
                              t->m_MaxFontSize < 1e6f && Finite(t->m_MarginWidth);
    if (finiteLayout)
        MEASURE_REQUIRE(Finite(measured.x) && Finite(measured.y));
    MEASURE_REQUIRE(!t->m_LayoutTagParse);

    if (++runs % 256 == 0)
        scripting::CollectGarbage();
    return 0;
}

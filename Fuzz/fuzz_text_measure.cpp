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
// measurement ends (bounded restarts) with a finite result when the layout is finite. The same
// codes then go through the generation pass, with the layout bytes also choosing the margin height,
// spacings, every overflow mode, visibility limits, the page, sizes of 0, below 0, not finite or
// 10^30 and size ranges whose minimum is above their maximum: the size search counts at most 21
// runs, truncation never lengthens the text, and no record or buffer is used past its size. Any
// crash, sanitizer report, hang or broken promise is a finding.
//
// TEXT_MEASURE_SEED_DIR=DIR writes the seed corpus (every tag of both tag tables, each nested
// sixteen deep, and each cut at every length) into DIR and exits; Fuzz/corpus/fuzz_text_measure
// holds what it writes.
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
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/Assets/FontAsset.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/Assets/SpriteAsset.h"
#include "Managed/TextMesh/TextComponents/TagParser.h"
#include "Managed/TextMesh/TextComponents/Tests/BuilderShapedTextAssets.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "Managed/TextMesh/Utilities/TextMeshTextTools.h"
#include "Runtime/BaseClasses/GameObject.h"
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
texttests::BuilderShapedAssets g_Assets;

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
        // The tag and a letter cut at every length.
        std::vector<std::uint16_t> single;
        Append(single, tag);
        Append(single, "x");
        for (std::size_t length = 0; length < single.size(); ++length)
        {
            WriteSeed(folder, index, static_cast<std::uint8_t>(index),
                      std::vector<std::uint16_t>(single.begin(),
                                                 single.begin() + static_cast<std::ptrdiff_t>(length)));
            index += 1;
        }
    }
}

// The resources: the builder-shaped settings, fonts, serif material and sprite set by path.
RazezAraruz::Object* LoadResource(scripting::String* path, scripting::SystemType*)
{
    return texttests::BuilderShapedResource(g_Assets, path);
}

void MakeText()
{
    GameObject* holder = levelfuzz::NewGameObject("Text", true);
    MonoBehaviour* behaviour =
        holder != nullptr ? levelfuzz::AddScript(*holder, TextMesh::TMP_UIText::ManagedClass()) : nullptr;
    if (behaviour == nullptr)
        levelfuzz::Fail(kProgram, "no text component");
    g_Text = static_cast<TextMesh::TMP_UIText*>(behaviour->GetInstance());
    g_Text->m_FontAsset = g_Assets.sans;
    g_Text->m_SharedMaterial = g_Assets.sans->material;
    // The underline glyph, so that the decoration runs build their quads.
    g_Text->FindSpecialGlyphs(g_Assets.sans);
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
        case 252:
            return std::nanf("");
        case 251:
            return INFINITY;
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
    // The generation pass's own inputs back to their defaults for the measurement.
    t->m_MarginHeight = 0.0f;
    t->m_CharacterSpacing = t->m_WordSpacing = t->m_LineSpacing = t->m_ParagraphSpacing = 0.0f;
    t->m_MaxLineSpacingReduction = t->m_LineSpacingReduction = 0.0f;
    t->m_MaxVisibleCharacters = t->m_MaxVisibleLines = t->m_MaxVisibleWords = 99999;
    t->m_Page = 1;
    t->m_FirstVisibleCharacter = 0;
    t->m_Margin = RazezAraruz::Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    t->m_IsRightToLeft = false;
    t->m_HorizontalMapping = t->m_VerticalMapping = 0;
}

// The generation pass's further inputs, from the same bytes mixed differently.
void GenerationLayout(const std::uint8_t* bytes)
{
    TextMesh::TMP_UIText* t = g_Text;
    t->m_MarginHeight = Pick(static_cast<std::uint8_t>(bytes[1] ^ bytes[3]), 64.0f);
    t->m_OverflowMode = bytes[7] % 7;
    t->m_CharacterSpacing = Pick(static_cast<std::uint8_t>(bytes[5] ^ 0x5A), 1.0f) - 4.0f;
    t->m_WordSpacing = Pick(static_cast<std::uint8_t>(bytes[6] >> 2), 1.0f);
    t->m_LineSpacing = Pick(static_cast<std::uint8_t>(bytes[4] ^ bytes[0]), 1.0f) - 8.0f;
    t->m_ParagraphSpacing = Pick(static_cast<std::uint8_t>(bytes[7] >> 3), 2.0f);
    t->m_MaxLineSpacingReduction = -Pick(static_cast<std::uint8_t>(bytes[3] >> 2), 4.0f);
    t->m_LineSpacingReduction = 0.0f;
    t->m_MaxVisibleCharacters = (bytes[6] & 0x80) != 0 ? bytes[5] % 16 : 99999;
    t->m_MaxVisibleLines = (bytes[7] & 0x80) != 0 ? bytes[4] % 4 : 99999;
    t->m_MaxVisibleWords = 99999;
    t->m_Page = bytes[0] % 5;
    t->m_FirstVisibleCharacter = (bytes[2] & 64) != 0 ? bytes[1] % 8 : 0;
    t->m_Margin =
        RazezAraruz::Vector4{Pick(bytes[3], 1.0f) - 4.0f, Pick(bytes[5], 1.0f), 0.0f, Pick(bytes[6], 0.5f)};
    t->m_IsRightToLeft = (bytes[2] & 128) != 0;
    t->m_HorizontalMapping = bytes[4] % 4;
    t->m_VerticalMapping = bytes[5] % 4;
    t->m_RenderMode = (bytes[0] & 1) != 0 ? TextMesh::kRenderModeDraw : TextMesh::kRenderModeLayoutOnly;
}

// The soft hyphens before the first 0.
std::int32_t SoftHyphens(scripting::Array* codes)
{
    const auto length = static_cast<std::int32_t>(scripting::ArrayLength(codes));
    const std::int32_t* units = scripting::ArrayData<std::int32_t>(codes);
    std::int32_t found = 0;
    for (std::int32_t n = 0; n < length && units[n] != 0; ++n)
        found += units[n] == 0xAD ? 1 : 0;
    return found;
}

// The codes before the first 0.
std::int32_t CodeLength(scripting::Array* codes)
{
    const auto length = static_cast<std::int32_t>(scripting::ArrayLength(codes));
    const std::int32_t* units = scripting::ArrayData<std::int32_t>(codes);
    std::int32_t n = 0;
    while (n < length && units[n] != 0)
        n += 1;
    return n;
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
        RazezAraruz::Resources::s_Load.Signature(),
        reinterpret_cast<scripting::InternalCallFunction>(&LoadResource),
        scripting::InternalCallTypeText<RazezAraruz::Object*(scripting::String*, scripting::SystemType*)>());
    g_Assets = texttests::MakeBuilderShapedAssets();
    if (g_Assets.sans == nullptr || g_Assets.sprites == nullptr || g_Assets.settings == nullptr)
        levelfuzz::Fail(kProgram, "the text assets were not made");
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

    // The generation pass over the same codes, prepared again (the measurement may have rewritten
    // them), from a fresh size search.
    GenerationLayout(data);
    const std::int32_t prepared = g_Text->SizeTextArrays(g_Text->m_CharCodes);
    CheckPrePass(prepared, static_cast<std::int32_t>(count));
    const std::int32_t codesBefore = CodeLength(g_Text->m_CharCodes);
    const std::int32_t totalBefore = t->m_TotalCharacterCount;
    const std::int32_t softHyphensBefore = SoftHyphens(g_Text->m_CharCodes);
    t->m_AutoSizeUpper = t->m_MaxFontSize;
    t->m_AutoSizeLower = t->m_MinFontSize;
    t->m_WidthReduction = 0.0f;
    t->m_GenerationPassCount = 0;
    if (t->m_AutoSize)
        t->m_FontSize = t->m_MaxFontSize;
    t->BuildTextGeometry();
    TextMesh::TMP_TextInfo* info = t->m_TextInfo;
    // At most 21 runs of the size search; a truncation (which shortens the codes) or a break at a soft
    // hyphen (which becomes a hyphen) may each add one run more.
    const std::int32_t codesAfter = CodeLength(g_Text->m_CharCodes);
    MEASURE_REQUIRE(codesAfter <= codesBefore);
    MEASURE_REQUIRE(t->m_GenerationPassCount <=
                    21 + (codesBefore - codesAfter) + (softHyphensBefore - SoftHyphens(g_Text->m_CharCodes)));
    MEASURE_REQUIRE(t->m_TotalCharacterCount <= totalBefore);
    MEASURE_REQUIRE(!t->m_LayoutTagParse);
    MEASURE_REQUIRE(info->characterCount >= 0 &&
                    info->characterCount <=
                        static_cast<std::int32_t>(scripting::ArrayLength(info->characterInfo)));
    MEASURE_REQUIRE(info->lineCount >= 0 &&
                    info->lineCount <= static_cast<std::int32_t>(scripting::ArrayLength(info->lineInfo)));
    if (t->m_OverflowMode == 5 && info->characterCount > 0)
        MEASURE_REQUIRE(info->pageCount <= static_cast<std::int32_t>(scripting::ArrayLength(info->pageInfo)));
    for (std::int32_t k = 0; k < info->materialCount; ++k)
    {
        const TextMesh::TMP_MeshInfo& buffer = info->MeshBuffers()[k];
        MEASURE_REQUIRE(buffer.usedVertexCount >= 0 &&
                        buffer.usedVertexCount <=
                            static_cast<std::int32_t>(scripting::ArrayLength(buffer.vertices)));
    }
    // Word records: within the array and the characters (the leading empty word ends before its
    // start), and each counted on a line.
    const auto words = static_cast<std::int32_t>(scripting::ArrayLength(info->wordInfo));
    MEASURE_REQUIRE(info->wordCount >= 0 && (info->characterCount == 0 || info->wordCount <= words));
    const bool anyWord = info->characterCount > 0;
    std::int64_t lineWords = 0;
    for (std::int32_t n = 0; n < info->lineCount; ++n)
        lineWords += info->Lines()[n].wordCount;
    MEASURE_REQUIRE(lineWords <= info->wordCount);
    for (std::int32_t n = 0; anyWord && n < lineWords; ++n)
    {
        const TextMesh::TMP_WordInfo& word = scripting::ArrayData<TextMesh::TMP_WordInfo>(info->wordInfo)[n];
        MEASURE_REQUIRE(word.firstCharacterIndex >= 0 &&
                        word.lastCharacterIndex >= word.firstCharacterIndex - 1 &&
                        word.lastCharacterIndex < info->characterCount &&
                        word.characterCount == word.lastCharacterIndex - word.firstCharacterIndex + 1);
    }
    for (std::int32_t i = 0; i < info->characterCount; ++i)
    {
        const TextMesh::TMP_CharacterInfo& record = info->Characters()[i];
        MEASURE_REQUIRE(record.lineNumber >= 0);
        if (record.isVisible && info->materialCount > 0 && record.materialReferenceIndex >= 0 &&
            record.materialReferenceIndex < info->materialCount)
            MEASURE_REQUIRE(record.vertexIndex >= 0 &&
                            record.vertexIndex + 4 <=
                                info->MeshBuffers()[record.materialReferenceIndex].usedVertexCount);
    }

    if (++runs % 256 == 0)
        scripting::CollectGarbage();
    return 0;
}

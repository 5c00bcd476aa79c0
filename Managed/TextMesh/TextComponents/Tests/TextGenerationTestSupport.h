#pragma once
// The fixture of the generation pass tests: a "Gen" font (the sizing fixture's metrics, with glyphs
// for the fixed spaces, the soft hyphen, the ellipsis and four ideographs), texts with their margin
// area set, a generation from a fresh size search, and the line records.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Managed/TextMesh/TextComponents/Tests/TextSizingTestSupport.h"

namespace uitests
{
// Every clear of the generation pass a probe text saw, in order.
extern std::vector<std::string> g_GenerationClears;

using TextMesh::TMP_CharacterInfo;
using TextMesh::TMP_LineInfo;
using TextMesh::TMP_TextBase;
using TextMesh::TMP_TextElementKind;
using TextMesh::TMP_UIText;
using TextMesh::TMP_WorldText;

inline constexpr float kNear = 1e-3f;
inline constexpr std::int32_t kTopLeft = 257;
inline constexpr std::int32_t kTopJustified = 264;

class TextGenerationTest : public TextSizingTest
{
protected:
    void SetUp() override
    {
        TextSizingTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Gen = NewFont("Gen", Range(32, 126),
                        {9, 10, 13, 0xA0, 0x2007, 0xAD, 0x2026, 0x200B, 0x4E00, 0x4E01, 0x4E02, 0x4E03});
        g_GenerationClears.clear();
    }

    // A text of the Gen font on a new object (under `parent`), top left in a width x height area.
    template <class T>
    T* NewLaidText(float width = 1000.0f, float height = 1000.0f, RazezAraruz::GameObject* parent = nullptr)
    {
        RazezAraruz::GameObject* object = NewObject("Text", parent);
        AddRectTransformTo(object)->set_sizeDelta(RazezAraruz::Vector2{width, height});
        T* text = AddScriptTo<T>(object);
        if (text == nullptr)
            return nullptr;
        text->m_FontSize = kSizingPointSize;
        text->m_Orthographic = true;
        text->m_InputSource = static_cast<std::int32_t>(TextMesh::TextInputSource::TextProperty);
        text->m_FontAsset = m_Gen;
        text->m_SharedMaterial = m_Gen->material;
        text->m_MarginWidth = width;
        text->m_MarginHeight = height;
        text->m_Alignment = kTopLeft;
        text->FindSpecialGlyphs(m_Gen);
        return text;
    }

    // The pre-pass on the codes, then one generation call from a fresh size search.
    static void Generate(TMP_TextBase* text, const std::u16string& codes)
    {
        Size(text, codes);
        text->m_GenerationPassCount = 0;
        text->BuildTextGeometry();
    }
    static const TMP_LineInfo& LineOf(TMP_TextBase* text, std::int32_t line)
    {
        return text->m_TextInfo->Lines()[line];
    }
    // The first and last character of each line.
    static std::vector<std::pair<std::int32_t, std::int32_t>> Lines(TMP_TextBase* text)
    {
        std::vector<std::pair<std::int32_t, std::int32_t>> out;
        for (std::int32_t n = 0; n < text->m_TextInfo->lineCount; ++n)
            out.emplace_back(LineOf(text, n).firstCharacterIndex, LineOf(text, n).lastCharacterIndex);
        return out;
    }

    TextMesh::TMP_FontAsset* m_Gen = nullptr;
};

} // namespace uitests

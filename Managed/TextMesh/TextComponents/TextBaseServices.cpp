// TMP_TextBase's services around the layout (see TextBase.h): package defaults, the special glyphs,
// the typeface for a weight, the parsed text and the growth of the line records.

#include "Managed/TextMesh/TextComponents/TextBase.h"

#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace TextMesh
{
namespace
{
constexpr std::int32_t kUnderlineCode = 95;
constexpr std::int32_t kEllipsisCode = 8230;

// The glyph of the code in the font's own lookup (no fallbacks).
TMP_TextElement* FindCharacter(TMP_FontAsset* font, std::int32_t code)
{
    TMP_GlyphLookup* lookup = font != nullptr ? font->get_characterLookup() : nullptr;
    TMP_Glyph* glyph = nullptr;
    return lookup != nullptr && lookup->TryGetValue(code, glyph) ? glyph : nullptr;
}

// One column bit (Left to Geometry, 1 to 32) and one row bit (Top to Capline, 256 to 8192), as
// the current encoding has it; every legacy value (0 to 23) has no row bit.
bool IsCurrentAlignment(std::int32_t alignment)
{
    const auto single = [](std::int32_t bits) { return bits != 0 && (bits & (bits - 1)) == 0; };
    const std::int32_t column = alignment & 0xFF;
    const std::int32_t row = alignment >> 8;
    return alignment > 0 && column <= 32 && row <= 32 && single(column) && single(row);
}
} // namespace

void TMP_TextBase::ApplyPackageDefaults()
{
    if (m_Text != nullptr && !m_DefaultsPending)
    {
        if (!m_AlignmentConverted)
        {
            m_AlignmentConverted = true;
            // The flag is not stored, so a copy of a text that already woke (an instantiated
            // template) arrives with its converted value and the flag clear: a value in the
            // current encoding (no legacy value is one) is kept, not converted a second time.
            if (!IsCurrentAlignment(m_Alignment))
                m_Alignment = ConvertLegacyAlignment(m_Alignment);
        }
        return;
    }
    if (TMP_Settings::get_fitContainerToText())
        set_fitContainerToText(true);
    else
    {
        RazezAraruz::RectTransform* rect = get_rectTransform();
        if (rect != nullptr)
            rect->set_sizeDelta(m_Class == TMP_WorldText::ManagedClass()
                                    ? TMP_Settings::get_worldTextRectSize()
                                    : TMP_Settings::get_uiTextRectSize());
    }
    m_WordWrap = TMP_Settings::get_defaultWordWrapping();
    m_Kerning = TMP_Settings::get_defaultKerning();
    m_ExtraPadding = TMP_Settings::get_defaultExtraPadding();
    m_TintSprites = TMP_Settings::get_defaultTintAllSprites();
    m_ParseEscapes = TMP_Settings::get_defaultParseCtrlCharacters();
    const float size = TMP_Settings::get_defaultPointSize();
    m_BaseFontSize = size;
    m_FontSize = size;
    m_MinFontSize = size * TMP_Settings::get_autoSizeMinFactor();
    m_MaxFontSize = m_FontSize * TMP_Settings::get_autoSizeMaxFactor();
    m_AlignmentConverted = true;
    m_DefaultsPending = false;
}

void TMP_TextBase::FindSpecialGlyphs(TMP_FontAsset* fontAsset)
{
    m_UnderlineGlyph = FindCharacter(fontAsset, kUnderlineCode);
    m_EllipsisGlyph = FindCharacter(fontAsset, kEllipsisCode);
}

TMP_FontAsset* TMP_TextBase::FontForWeight(std::int32_t weight)
{
    // The weight table has ten entries (0, 100 .. 900 and up to 999); anything else has no alternate.
    TMP_FontWeights entry{};
    if (m_CurrentFontAsset == nullptr || !m_CurrentFontAsset->TryGetFontWeights(weight, entry))
        return nullptr;
    const bool italic = ((m_FontStyle | m_ActiveStyle) & kFontStyleItalic) != 0;
    return italic ? entry.italicTypeface : entry.regularTypeface;
}

scripting::String* TMP_TextBase::BuildParsedText()
{
    if (m_TextInfo == nullptr)
        return scripting::StringNew("");
    const TMP_CharacterInfo* characters = m_TextInfo->Characters();
    const auto stored = static_cast<std::int32_t>(scripting::ArrayLength(m_TextInfo->characterInfo));
    std::int32_t count = m_TextInfo->characterCount;
    count = count < 0 ? 0 : (count > stored ? stored : count);
    std::vector<char16_t> units(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        units[static_cast<std::size_t>(i)] = characters[i].character;
    return scripting::StringNewUtf16(units.data(), units.size());
}

void TMP_TextBase::GrowLineRecords(std::int32_t size)
{
    if (m_TextInfo == nullptr)
        return;
    if (size > kMaxCharacterCodes)
    {
        RazezAraruz::Debug::LogError(
            scripting::StringNew("Text line records cannot grow past the text's limit"));
        return;
    }
    const std::int32_t newSize =
        size > 1024 ? size + 256 : utilitiesdetail::RoundUpToPowerOfTwo(size < 0 ? 1 : size + 1);
    const auto old = static_cast<std::int32_t>(scripting::ArrayLength(m_TextInfo->lineInfo));
    if (newSize <= old)
        return;
    scripting::Array* grown = m_TextInfo->lineInfo;
    TMP_ArrayGrowth::ResizeTo<TMP_LineInfo>(grown, newSize, false);
    TMP_LineInfo* lines = scripting::ArrayData<TMP_LineInfo>(grown);
    for (std::int32_t i = old; i < newSize; ++i)
    {
        lines[i].lineExtents.min = s_LargePositiveVector;
        lines[i].lineExtents.max = s_LargeNegativeVector;
        lines[i].ascender = s_LargeNegativeFloat;
        lines[i].descender = s_LargePositiveFloat;
    }
    m_TextInfo->lineInfo = grown;
}
} // namespace TextMesh

#pragma once
// A static font of fixed metrics for text tests: size 10, line spacing 12, ascent 8, descent -2, and
// every printable ASCII character a 5 x 7 box on the base line with an advance of 6, so that
// expected layouts follow from these constants.

#include <cstdint>

#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"

inline constexpr int32_t kBoxFontSize = 10;
inline constexpr float kBoxAscent = 8.0f;
inline constexpr float kBoxDescent = -2.0f;
inline constexpr float kBoxLineSpacing = 12.0f;
inline constexpr float kBoxAdvance = 6.0f;
inline constexpr float kBoxGlyphWidth = 5.0f;
inline constexpr float kBoxGlyphHeight = 7.0f;

// Gives the font (reset, static) the box metrics and records.
inline void MakeIntoBoxFont(Font& font)
{
    font.Reset();
    font.SetFontSize(kBoxFontSize);
    font.SetLineSpacing(kBoxLineSpacing);
    FontImpl& impl = font.GetImpl();
    impl.m_Ascent = kBoxAscent;
    impl.m_Descent = kBoxDescent;
    for (uint32_t c = 32; c < 127; ++c)
    {
        CharacterInfo record;
        record.index = c;
        record.vert = Rectf{0.0f, kBoxGlyphHeight, kBoxGlyphWidth, -kBoxGlyphHeight};
        record.uv = Rectf{float(c) / 128.0f, 0.0f, 1.0f / 128.0f, 1.0f};
        record.advance = kBoxAdvance;
        impl.m_CharacterRects.push_back(record);
    }
    impl.RebuildCharacterLookup();
}

#pragma once
// The FontImpl's transfer routine, included by FontImpl.h; instantiated in Font.cpp only.

#include <utility>

#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Utilities/CommonStringBuffer.h"

// Fields marked 1 in the stored form: those added after the first layout.
inline constexpr uint32_t kFontLaterFieldFlag = 0x1;

template <class TransferFunction>
void FontImpl::ReadLegacyGrid(TransferFunction& transfer)
{
    bool grid = false;
    transfer.Transfer(grid, "m_GridFont");
    if (!grid)
        return;
    int32_t cx = 0;
    int32_t cy = 0;
    transfer.Transfer(cx, "m_FontCountX");
    transfer.Transfer(cy, "m_FontCountY");
    dynamic_array<std::pair<int32_t, float>> advances(m_Label);
    transfer.Transfer(advances, "m_PerCharacterKerning");
    MakeGridRecords(cx, cy, advances);
}

template <class TransferFunction>
void FontImpl::Transfer(TransferFunction& transfer, int16_t storedVersion)
{
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_Tracking, "m_Tracking");
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    if (IsDynamic())
    {
        // Records of a dynamic font are made at run time: none is stored, what is read is dropped.
        dynamic_array<CharacterInfo> none(m_Label);
        transfer.Transfer(none, "m_CharacterRects");
    }
    else
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    transfer.Align();
    transfer.TransferWithTypeString(m_KerningValues, "m_KerningValues", CommonString::kMap,
                                    kFontLaterFieldFlag);
    if constexpr (TransferFunction::IsReading())
        SortKerning();
    transfer.Transfer(m_PixelScale, "m_PixelScale", kFontLaterFieldFlag);
    transfer.Align();
    // Faces opened from the font's own data read from it: they go before the data is replaced.
    if constexpr (TransferFunction::IsReading())
        m_FaceCache.Clear();
    transfer.Transfer(m_FontData, "m_FontData", kFontLaterFieldFlag);
    transfer.Align();
    transfer.Align();
    transfer.Transfer(m_Ascent, "m_Ascent", kFontLaterFieldFlag);
    if (storedVersion <= 4)
        m_Descent = m_Ascent - m_Owner.GetLineSpacing();
    else
        transfer.Transfer(m_Descent, "m_Descent", kFontLaterFieldFlag);
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", kFontLaterFieldFlag);
    transfer.Transfer(m_FontNames, "m_FontNames", kFontLaterFieldFlag);
    transfer.Align();
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", kFontLaterFieldFlag);
    transfer.Align();
    transfer.Align();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        if (storedVersion <= 3)
            ReadLegacyGrid(transfer);
    }
    transfer.Transfer(m_UseLegacyBoundsCalculation, "m_UseLegacyBoundsCalculation", kFontLaterFieldFlag);
    transfer.Transfer(m_ShouldRoundAdvanceValue, "m_ShouldRoundAdvanceValue", kFontLaterFieldFlag);
}

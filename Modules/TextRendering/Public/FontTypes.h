#pragma once
// The small value types of fonts: the style bits, one character record and one kerning entry.
// Plain values; any thread.

#include <cstdint>
#include <utility>

#include "Runtime/Math/Rect.h"

// FontStyle bits; Normal is 0.
enum FontStyle : uint32_t
{
    kFontStyleNormal = 0,
    kFontStyleBold = 1u << 0,
    kFontStyleItalic = 1u << 1,
};

// One character of a font: where it lies in the glyph texture, the quad it is drawn with relative to
// the pen (pixels, y up; a negative height goes down) and the pen's advance. Only index, uv, vert,
// advance and flipped are stored ("CharacterInfo", version 2, 41 bytes then padding to 4).
struct CharacterInfo
{
    static constexpr uint32_t kUnsetIndex = 0xFFFFFFFFu;

    uint32_t index = kUnsetIndex;
    Rectf uv;
    Rectf vert;
    float advance = 0.0f;
    int32_t size = 0;
    int32_t style = 0;
    float scale = 1.0f;
    int32_t lastUsedFrame = 0;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(advance, "advance");
        transfer.Transfer(flipped, "flipped");
        transfer.Align();
        // Records older than version 2 had no advance of their own: the quad's width was it.
        if constexpr (TransferFunction::IsTypeCheckedRead())
        {
            if (!transfer.IsCurrentVersion())
                advance = vert.width;
        }
    }
};

// The lookup key of a record: (index, size, style, scale), ordered by index ascending, then size
// ascending, then style descending, then scale ascending.
struct GlyphKey
{
    uint32_t index = 0;
    int32_t size = 0;
    uint32_t style = 0;
    float scale = 1.0f;

    friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};
inline bool GlyphKeyLess(const GlyphKey& a, const GlyphKey& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    if (a.style != b.style)
        return a.style > b.style;
    return a.scale < b.scale;
}
inline GlyphKey GlyphKeyOf(const CharacterInfo& info)
{
    return GlyphKey{info.index, info.size, uint32_t(info.style), info.scale};
}

// A kerning entry: ((left, right), extra advance in pixels), stored as a "pair" of a "pair" of two
// "UInt16" and a "float".
using KerningEntry = std::pair<std::pair<uint16_t, uint16_t>, float>;

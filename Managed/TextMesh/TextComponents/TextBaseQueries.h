#pragma once
// What a text component asks of its font assets and of the style sheet, as tables of functions the
// asset code fills when it starts (the components sit beside the assets, not above their lookups).
// Unfilled entries answer "none": no point size, no glyph, no alternate typeface, no style.
//
// Style codes are read in place from the style's own arrays for the length of one conversion.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/TextMesh/Assets/FontAsset.h"
#include "Managed/TextMesh/Assets/TextElement.h"

namespace TextMesh
{
struct TMP_FontAssetQueries
{
    // The point size of the font's face record; 0 when unknown.
    float (*pointSize)(TMP_FontAsset* font);
    // The glyph of the code in the font's own character lookup (no fallbacks); null when absent.
    TMP_TextElement* (*findCharacter)(TMP_FontAsset* font, std::int32_t code);
    // The font's weight table entry `index` (0..9): its italic or regular typeface, or null.
    TMP_FontAsset* (*weightTypeface)(TMP_FontAsset* font, std::int32_t index, bool italic);
};

// One style's codes.
struct TMP_StyleCodes
{
    std::int32_t hashCode;
    const std::int32_t* opening;
    std::int32_t openingLength;
    const std::int32_t* closing;
    std::int32_t closingLength;
};

struct TMP_StyleQueries
{
    // The style of the name hash in the current style sheet; false when there is none.
    bool (*find)(std::int32_t hashCode, TMP_StyleCodes* out);
};

// The process's tables (all entries null until filled).
TMP_FontAssetQueries& FontAssetQueries();
TMP_StyleQueries& StyleQueries();
} // namespace TextMesh

#pragma once
// Glyph rasterisation: one character of a dynamic font as an 8-bit coverage bitmap through
// FreeType, with the quad it takes relative to the pen and the pen's advance in pixels of unscaled
// text. The face is the first of the font's (then the built-in default font's) that has the
// character; bold and italic are synthesised when the face lacks them. The bytes point into the
// face's glyph slot or the engine's scratch bitmap and stay valid until the next call.
//
// Threads: main thread only.

#include <cstdint>

#include "Runtime/Math/Rect.h"

class FontImpl;

// Glyphs whose pixel size times scale passes this are not rasterised: they could never be packed.
inline constexpr float kMaxRasterizedGlyphPixels = 4096.0f;

struct RasterizedGlyph
{
    int32_t width = 0;
    int32_t rows = 0;
    int32_t pitch = 0; // bytes from one row to the next, never negative
    Rectf vert;        // x left of the pen, y the top above the base line, width, negative height
    float advance = 0.0f;
};

// The FreeType load flags of a rendering mode (0 to 3; others are logged and taken as 0).
int32_t GlyphLoadFlags(int32_t renderingMode);

// Renders character c at size (0: the font's size), scale and FontStyle bits. Null when nothing
// could be rendered or the bitmap is empty (the outputs other than the bytes may still be set).
const uint8_t* RasterizeGlyph(FontImpl& font, RasterizedGlyph& out, uint32_t c, int32_t size, float scale,
                              uint32_t style);

// Releases the scratch bitmaps (the font engine's cleanup).
void ReleaseRasterizerScratch();

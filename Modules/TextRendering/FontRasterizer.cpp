/*
 * Turns one character into grey coverage bytes: it picks a FreeType face, sets its transform and
 * size, loads and renders the glyph, then brings the bitmap to 256 levels with rows top-down.
 * These steps leave their state on the face or its glyph slot, so their order matters. Two
 * file-wide buffers, for converted and for flipped bitmaps, are shared by all fonts and made on
 * demand; ReleaseRasterizerScratch frees them, and a later call can make them again.
 */
#include "Modules/TextRendering/FontRasterizer.h"

#include <algorithm>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include "Modules/TextRendering/FontFaces.h"
#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
FT_Bitmap g_Scratch;
bool g_ScratchInitialized = false;
// Rows of a bitmap stored bottom-up, copied top-down.
dynamic_array<uint8_t>* g_FlippedRows = nullptr;

// The second search passes the built-in font's own cache, names and fallbacks. It is skipped when
// the font is the built-in one, since it would only repeat the first.
FT_Face FindFace(FontImpl& font, uint32_t c, uint32_t style)
{
    if (FT_Face face =
            FindFaceForCharacter(font.m_FaceCache, font.m_FontNames, font.m_FallbackFonts, int32_t(style), c))
        return face;
    Font* builtin = GetBuiltinDefaultFont();
    if (builtin == nullptr || &builtin->GetImpl() == &font)
        return nullptr;
    FontImpl& other = builtin->GetImpl();
    return FindFaceForCharacter(other.m_FaceCache, other.m_FontNames, other.m_FallbackFonts, int32_t(style),
                                c);
}
} // namespace

// The result also carries the render mode in bits 16 to 19, which RasterizeGlyph shifts out again:
// FT_LOAD_TARGET_MONO gives 2, FT_RENDER_MODE_MONO, and the other flags used here give 0, smooth
// grey.
int32_t GlyphLoadFlags(int32_t renderingMode)
{
    switch (renderingMode)
    {
        case 0:
        case 3: // the platform's default: smooth and unhinted here
            return FT_LOAD_NO_HINTING;
        case 1:
            return FT_LOAD_DEFAULT;
        case 2:
            return FT_LOAD_TARGET_MONO;
        default:
            ErrorString("Unknown font rendering mode.");
            return FT_LOAD_NO_HINTING;
    }
}

const uint8_t* RasterizeGlyph(FontImpl& font, RasterizedGlyph& out, uint32_t c, int32_t size, float scale,
                              uint32_t style)
{
    FT_Library library = GetFontLibrary();
    if (library == nullptr)
        return nullptr;
    if (size == 0)
        size = font.m_Owner.GetFontSize();
    const float pixels = float(size) * scale;
    // The negated test refuses NaN together with zero and negative sizes.
    if (!(pixels > 0.0f))
        return nullptr;
    if (pixels > kMaxRasterizedGlyphPixels)
    {
        if (!font.m_WarnedGlyphTooLarge)
        {
            WarningStringMsg("Font %s: glyphs of %g pixels are not rendered (at most %g)",
                             font.m_Owner.GetName(), double(pixels), double(kMaxRasterizedGlyphPixels));
            font.m_WarnedGlyphTooLarge = true;
        }
        return nullptr;
    }
    FT_Face face = FindFace(font, c, style);
    if (face == nullptr)
        return nullptr;

    // In 16.16 fixed point 0x4000 is a quarter: a point 40 pixels above the base line moves 10 to
    // the right. A face keeps its transform between calls, so the identity has to be set too, or
    // upright text would inherit an earlier slant.
    FT_Matrix shear{0x10000, 0, 0, 0x10000};
    if ((style & kFontStyleItalic) != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0)
        shear.xy = 0x4000;
    FT_Set_Transform(face, &shear, nullptr);

    // Sizes are in 26.6 fixed point, and at 72 dpi a point is a pixel: 12.5 pixels become 800.
    if (const FT_Error error = FT_Set_Char_Size(face, 0, FT_F26Dot6(pixels * 64.0f), 72, 72); error != 0)
    {
        ErrorStringMsg("A glyph could not be sized to %g pixels (FreeType error %d)", double(pixels),
                       int(error));
        return nullptr;
    }
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(c));
    if (index == 0)
        return nullptr;
    const int32_t loadFlags = GlyphLoadFlags(font.m_FontRenderingMode);
    if (FT_Load_Glyph(face, index, loadFlags) != 0)
        return nullptr;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, FT_Render_Mode((loadFlags >> 16) & 15)) != 0)
        return nullptr;

    float embolden = 0.0f;
    if ((style & kFontStyleBold) != 0 && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0)
    {
        // At 110 pixels the strength is 2 pixels, at 55 or less it is 1. The advance stays that of
        // the regular glyph.
        embolden = std::max(pixels / 55.0f, 1.0f);
        const FT_Pos strength = FT_Pos(embolden * 64.0f);
        FT_Bitmap_Embolden(library, &slot->bitmap, strength, strength);
    }

    FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!g_ScratchInitialized)
        {
            FT_Bitmap_Init(&g_Scratch);
            g_ScratchInitialized = true;
        }
        if (FT_Bitmap_Convert(library, bitmap, &g_Scratch, 4) != 0)
            return nullptr;
        bitmap = &g_Scratch;
        const int levels = bitmap->num_grays;
        if (levels != 256 && levels > 1)
        {
            // Spreads the levels over 0 to 255: a converted 1-bit glyph has two, so the factor is
            // 255 and its 1 becomes 255.
            const float factor = (1.0f / float(levels - 1)) * 255.0f;
            const size_t bytes =
                size_t(bitmap->rows) * size_t(bitmap->pitch < 0 ? -bitmap->pitch : bitmap->pitch);
            for (size_t i = 0; i < bytes; ++i)
                bitmap->buffer[i] = uint8_t(unsigned(factor * float(bitmap->buffer[i])));
        }
    }

    // Takes the scale back out: a bitmap 24 pixels wide made at scale 2 gives a quad 12 wide.
    const float v = 1.0f / scale;
    out.width = int32_t(bitmap->width);
    out.rows = int32_t(bitmap->rows);
    out.pitch = bitmap->pitch < 0 ? -bitmap->pitch : bitmap->pitch;
    out.vert = Rectf(v * float(slot->bitmap_left), v * (embolden + float(slot->bitmap_top)),
                     v * float(bitmap->width), -(v * float(bitmap->rows)));
    out.advance = v * (float(slot->metrics.horiAdvance) / 64.0f);
    // Tested after the outputs are filled, because a space has no pixels but its advance still
    // counts.
    if (out.width == 0 || out.rows == 0 || bitmap->buffer == nullptr)
        return nullptr;
    if (bitmap->pitch >= 0)
        return bitmap->buffer;
    // A bottom-up bitmap starts at its last row: copy it top-down so that the pitch is positive.
    if (g_FlippedRows == nullptr)
        g_FlippedRows = NEW_WITH_LABEL(dynamic_array<uint8_t>, kMemFont)(kMemFont);
    const size_t rowBytes = size_t(out.pitch);
    if (!g_FlippedRows->resize_uninitialized(rowBytes * size_t(out.rows)))
        return nullptr;
    // With a negative pitch the buffer's first row is the bottom one.
    for (int32_t row = 0; row < out.rows; ++row)
        std::memcpy(g_FlippedRows->data() + rowBytes * size_t(row),
                    bitmap->buffer + rowBytes * size_t(out.rows - 1 - row), rowBytes);
    return g_FlippedRows->data();
}

void ReleaseRasterizerScratch()
{
    // FreeType frees the bitmap through the library, so this has to run while the library still
    // exists.
    if (g_ScratchInitialized && GetFontLibrary() != nullptr)
        FT_Bitmap_Done(GetFontLibrary(), &g_Scratch);
    g_ScratchInitialized = false;
    DeleteWithLabel(g_FlippedRows, kMemFont);
    g_FlippedRows = nullptr;
}

#pragma once
// FontImpl: everything a Font holds besides its line spacing, size, material and texture: the
// character records and their lookup, kerning, the spacing the glyph texture keeps, the font file
// and family names of a dynamic font, its fallbacks and the packing state of its glyph texture. It
// is made and destroyed by its Font and carries the font's memory label.
//
// Stored form (after the Font's own fields): "m_AsciiStartOffset", "m_Tracking",
// "m_CharacterSpacing", "m_CharacterPadding", "m_ConvertCase", "m_CharacterRects" (align),
// "m_KerningValues", "m_PixelScale" (align), "m_FontData" (align, align), "m_Ascent", "m_Descent",
// "m_DefaultStyle", "m_FontNames" (align), "m_FallbackFonts" (align, align), "m_FontRenderingMode",
// "m_UseLegacyBoundsCalculation", "m_ShouldRoundAdvanceValue". A dynamic font never stores its
// records (they are made at run time): it writes an empty array and drops what it reads.
//
// Threads: those of its Font.

#include <cstdint>
#include <set>

#include "Modules/TextRendering/FontFaces.h"
#include "Modules/TextRendering/Public/FontTypes.h"
#include "Modules/TextRendering/TextMarkup.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class Font;

// A rectangle of the packing tile, in tile pixels.
struct PackedRect
{
    int32_t x = 0, y = 0, width = 0, height = 0;
};
// A free corner of the tile; corners nearest the origin first (x + y, then x).
struct PackingCorner
{
    int32_t x = 0, y = 0;
};
struct PackingCornerLess
{
    bool operator()(const PackingCorner& a, const PackingCorner& b) const
    {
        const int64_t sa = int64_t(a.x) + a.y;
        const int64_t sb = int64_t(b.x) + b.y;
        return sa != sb ? sa < sb : a.x < b.x;
    }
};
// The largest texture side a glyph texture may take.
inline constexpr uint32_t kMaxGlyphTextureSize = 4096;

// The most cells a legacy grid font may have along either side.
inline constexpr int32_t kMaxGridFontCount = 256;

// The time manager's rendered-frame count (0 without a time manager): the frame glyphs are stamped
// with when they are looked up.
int32_t CurrentRenderedFrameCount();

// Empties the text mesh cache so that every cached text mesh is built again (with the new glyph
// rectangles) when it is next asked for, then calls the observer set with SetTextMeshCacheClear.
void RefreshAllTextMeshes();
using TextMeshCacheClearFunction = void (*)();
void SetTextMeshCacheClear(TextMeshCacheClearFunction clear);
// Clears the glyph texture of every live font, then empties the text mesh cache (a graphics-resource
// release; nothing in this player calls it).
void ClearAllFontTextures();
// Raises the managed texture-rebuilt event with the font's wrapper; nothing while scripting is not
// running. A managed exception is dropped.
void NotifyTextureRebuilt(Font& font);

class FontImpl
{
public:
    FontImpl(Font& owner, MemLabelId label);
    ~FontImpl() = default;
    FontImpl(const FontImpl&) = delete;
    FontImpl& operator=(const FontImpl&) = delete;

    // storedVersion: the Font version the data was stored with, as far as conversions go (the
    // current one except on a checked read of older data).
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, int16_t storedVersion);

    // The awake: completes a legacy pixel scale, rebuilds the lookup and gives a dynamic font a
    // family name when it has none.
    void AwakeAfterLoad(int32_t mode);
    // Empties the lookup and fills it from the records in order: an unset index becomes the
    // record's position, a size of 0 the font's size; the first record of a key wins.
    void RebuildCharacterLookup();

    // The record index of a character code: case converted when the font asks for it, then the
    // ASCII start offset subtracted.
    uint32_t CharacterToIndex(uint32_t c) const;
    // The lookup key of a request; size 0 is the font's size, at most 500. A static font's request
    // is held to its own size and style 0: bit 0 of *warnings is set when the size was changed,
    // bit 1 when the style was (warnings may be null).
    GlyphKey MakeKey(uint32_t c, int32_t size, uint32_t style, float scale, uint32_t* warnings) const;
    // A static font serves its own size and the normal style only: a request for another is turned
    // into that, setting bit 0 (size) and bit 1 (style) of the warning word when one is given.
    void RestrictStaticFontRequest(GlyphKey& key, uint32_t* warnings) const;
    // A new glyph's record: appended to the records and put into the sorted lookup unless its key is
    // there already.
    void AddCharacterRecord(const CharacterInfo& info);
    // The record of a key in the lookup, or null.
    CharacterInfo* FindRecord(const GlyphKey& key);
    // Whether a record exists for the request; a found record is stamped with frame.
    bool IsCharacterInTexture(uint32_t c, int32_t size, uint32_t style, float scale, int32_t frame,
                              uint32_t* warnings);
    // The kerning table's entry of exactly (left, right) (binary search of the sorted table), or null.
    const KerningEntry* FindKerningPair(uint16_t left, uint16_t right) const;
    // The extra advance between two character codes, 0 when there is none.
    float GetKerning(uint16_t left, uint16_t right) const;
    // Sorts the kerning table by (left, right), keeping the first of equal pairs.
    void SortKerning();

    bool IsDynamic() const { return m_ConvertCase == -2; }

    // ---- The glyph cache ----
    // The quad, texture rectangle and rotation of a record; zeros and false when there is none.
    void GetCharacterQuad(uint32_t c, int32_t size, uint32_t style, float scale, Rectf& vert, Rectf& uv,
                          bool& flipped, uint32_t* warnings);
    // The tracking times the record's advance; 0 when there is none.
    float GetCharacterAdvance(uint32_t c, int32_t size, uint32_t style, float scale, uint32_t* warnings);
    // Makes every character of the text present at the size and style in force at its position
    // (formats may be null). False when the texture could not be cleared.
    bool EnsureCharactersInTexture(const uint16_t* characters, int32_t count, int32_t size, float scale,
                                   uint32_t style, const dynamic_array<TextFormatRecord>* formats);
    // The index of the character at which the summed advances pass width; count when they do not,
    // -1 when a character has no advance.
    int32_t GetCharacterIndexAtWidth(const uint16_t* characters, int32_t count, float width, int32_t size,
                                     uint32_t style);
    // Empties the cache and clears (or re-creates) the texture; false when it is too large or
    // there is no texture.
    bool ClearGlyphTexture();
    // Doubles the shorter side (the height when square) and widens the tile for glyphs of g pixels.
    void GrowGlyphTexture(int32_t g);
    // Renders and places one glyph; false when the texture is full.
    bool PackGlyph(uint32_t c, int32_t size, float scale, uint32_t style);
    bool IsAreaFree(int32_t x, int32_t y, int32_t w, int32_t h) const;
    void ResetPackingTile();

    dynamic_array<KerningEntry> m_KerningValues;
    float m_Tracking = 1.0f;
    int32_t m_CharacterSpacing = 0;
    int32_t m_CharacterPadding = 1;
    int32_t m_AsciiStartOffset = 0;
    bool m_UseLegacyBoundsCalculation = false;
    bool m_ShouldRoundAdvanceValue = true;
    int32_t m_ConvertCase = 0;
    float m_PixelScale = 0.1f;
    dynamic_array<CharacterInfo> m_CharacterRects;
    // Sorted by GlyphKeyLess, one record per key.
    dynamic_array<CharacterInfo> m_GlyphLookup;
    Font& m_Owner;
    dynamic_array<char> m_FontData;
    dynamic_array<core::string> m_FontNames;
    dynamic_array<PPtr<Font>> m_FallbackFonts;
    dynamic_array<PackedRect> m_UsedRects;
    std::set<PackingCorner, PackingCornerLess> m_FreeCorners{PackingCorner{}};
    PackingCorner m_CornerCursor;
    uint32_t m_TextureWidth = 256;
    uint32_t m_TextureHeight = 256;
    uint32_t m_TileSize = 1;
    uint32_t m_TileIndex = 0;
    uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0.0f;
    float m_Descent = 0.0f;
    int32_t m_FontRenderingMode = 0;
    int32_t m_RebuildNesting = 0;
    // A glyph too large to rasterise was warned about.
    bool m_WarnedGlyphTooLarge = false;
    // Declared last so that it goes first: faces of the font's own data read from m_FontData.
    FaceCache m_FaceCache;

private:
    // The records of a legacy grid font of cx by cy cells (each 1 to 256), with the advances of the
    // per-character kerning pairs (character, advance).
    template <class TransferFunction>
    void ReadLegacyGrid(TransferFunction& transfer);
    void MakeGridRecords(int32_t cx, int32_t cy, const dynamic_array<std::pair<int32_t, float>>& advances);

    // Writes a w x h image (rows w bytes apart) at (x, y) of the texture's CPU image, and sends that
    // rectangle to the device when the device already holds the rest of the image.
    void WriteGlyphImage(const uint8_t* pixels, int32_t w, int32_t h, int32_t x, int32_t y);
    void UploadGlyphTexture();
    // A glyph image rotated or without its extra pitch.
    dynamic_array<uint8_t> m_GlyphImage;
    // The glyph texture's CPU image changed since it was last uploaded whole and the change has not
    // reached the device as a rectangle.
    bool m_TextureDirty = false;

    MemLabelId m_Label;
};

#include "Modules/TextRendering/FontImplTransfer.h"

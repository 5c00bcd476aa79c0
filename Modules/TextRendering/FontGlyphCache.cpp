// The glyph cache of dynamic fonts: requests make characters present in the font's glyph texture,
// packed into square tiles corner by corner, with the texture cleared and grown when a request does
// not fit. Glyph images are written into the texture's CPU image; once the whole texture is on the
// device, each new glyph goes to it as its own rectangle, and the whole image is uploaded only after a
// clear (or while the device holds no copy yet).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/FontRasterizer.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/TextMarkup.h"
#include "Runtime/GfxDevice/Formats/TextureFormat.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"

// Without a time manager both the stamp and the comparison in EnsureCharactersInTexture give 0, so
// glyphs stamped that way all count as drawn this frame.
int32_t CurrentRenderedFrameCount()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetRenderedFrameCount() : 0;
}

void ClearAllFontTextures()
{
    dynamic_array<Object*> fonts(kMemTempAlloc);
    FindAllObjectsOfType(Font::GetClassRuntimeType(), fonts, ObjectSortMode::kUnsorted);
    // Static fonts can be passed too: ClearGlyphTexture returns at once for them.
    for (Object* font : fonts)
        static_cast<Font*>(font)->GetImpl().ClearGlyphTexture();
    // Cached meshes still carry rectangles into the wiped textures, so they are dropped after the
    // clears.
    RefreshAllTextMeshes();
}

namespace
{

// The smallest power of two at least n (0 for n <= 0), capped so that it cannot overflow.
uint32_t NextPowerOfTwo(int64_t n)
{
    if (n <= 0)
        return 0;
    uint32_t p = 1;
    // For n = 100 p runs 1, 2, 4 up to 128; n = 64 gives 64. Above 2^30 the result stays 2^30,
    // which is less than n.
    while (int64_t(p) < n && p < (1u << 30))
        p <<= 1;
    return p;
}

// Orders the request map of EnsureCharactersInTexture the way the sorted lookup is ordered.
struct KeyLess
{
    bool operator()(const GlyphKey& a, const GlyphKey& b) const { return GlyphKeyLess(a, b); }
};
} // namespace

// Only looks up: nothing is rasterised and the record is not stamped, so a dynamic font needs
// EnsureCharactersInTexture first, and reading a quad does not keep its glyph through a later
// clear.
void FontImpl::GetCharacterQuad(uint32_t c, int32_t size, uint32_t style, float scale, Rectf& vert, Rectf& uv,
                                bool& flipped, uint32_t* warnings)
{
    const CharacterInfo* info = FindRecord(MakeKey(c, size, style, scale, warnings));
    vert = info != nullptr ? info->vert : Rectf();
    uv = info != nullptr ? info->uv : Rectf();
    flipped = info != nullptr && info->flipped;
}

float FontImpl::GetCharacterAdvance(uint32_t c, int32_t size, uint32_t style, float scale, uint32_t* warnings)
{
    const CharacterInfo* info = FindRecord(MakeKey(c, size, style, scale, warnings));
    return info != nullptr ? m_Tracking * info->advance : 0.0f;
}

// Rectangles are half open, so boxes may touch: beside a used box at x = 0 of width 20, x = 20 is
// free and x = 19 is not. Negative coordinates count as taken, which is what ends the sliding
// loops in PackGlyph.
bool FontImpl::IsAreaFree(int32_t x, int32_t y, int32_t w, int32_t h) const
{
    const int64_t tile = int64_t(m_TileSize);
    if (x < 0 || y < 0 || int64_t(x) + w > tile || int64_t(y) + h > tile)
        return false;
    for (const PackedRect& r : m_UsedRects)
    {
        if (x < r.x + r.width && r.x < x + w && y < r.y + r.height && r.y < y + h)
            return false;
    }
    return true;
}

// Leaves one corner, the origin, for the first glyph to take. The tile's index and size are the
// caller's business, and space left over in the previous tile is not returned to before the next
// clear.
void FontImpl::ResetPackingTile()
{
    m_FreeCorners.clear();
    m_UsedRects.clear();
    m_FreeCorners.insert(PackingCorner{});
    m_CornerCursor = PackingCorner{};
}

// Changes only the numbers, for example 256 x 256 to 256 x 512 to 512 x 512. ClearGlyphTexture
// must follow, since it re-creates the texture at the new size and drops rectangles computed for
// the old one.
void FontImpl::GrowGlyphTexture(int32_t g)
{
    if (m_TextureWidth < m_TextureHeight)
        m_TextureWidth *= 2;
    else
        m_TextureHeight *= 2;
    // Glyphs of 50 pixels ask for 200, rounded up to a tile of 256. The tile does not shrink here
    // unless the texture width caps it.
    const uint32_t p = NextPowerOfTwo(int64_t(g) * 4);
    m_TileSize = std::min(m_TextureWidth, std::max(m_TileSize, p));
}

bool FontImpl::ClearGlyphTexture()
{
    if (!IsDynamic())
        return true;
    const int caps = GetGraphicsCaps().maxTextureSize;
    // A device limit of 16384 gives 4096 and one of 2048 gives 2048; a limit of 0 or less gives 0,
    // so the check below then refuses a texture with a nonzero side.
    const uint32_t limit = std::min(caps > 0 ? uint32_t(caps) : 0u, kMaxGlyphTextureSize);
    if (m_TextureWidth > limit || m_TextureHeight > limit)
    {
        ErrorStringMsg(
            "Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a "
            "single texture (max size %i). Try using less text or a smaller font size.",
            m_Owner.GetName(), int(limit));
        // Both sides are held at the limit, so a later clear passes this check. The records have
        // not been touched yet on this path.
        m_TextureWidth = m_TextureHeight = limit;
        return false;
    }
    m_CharacterRects.clear();
    dynamic_array<CharacterInfo>(m_Label).swap(m_CharacterRects);
    m_GlyphLookup.clear();
    auto* texture = dynamic_cast<Texture2D*>(m_Owner.GetTexture());
    // The records are already gone here, so from this point on a false result leaves the cache
    // empty.
    if (texture == nullptr || m_TextureWidth == 0 || m_TextureHeight == 0)
        return false;
    // The texture is re-created only when its size, format or CPU image does not match; otherwise
    // its memory is reused and just zeroed.
    if (texture->GetDataWidth() != int(m_TextureWidth) || texture->GetDataHeight() != int(m_TextureHeight) ||
        texture->GetSharedData() == nullptr || texture->GetStoredFormat() != kTexFormatAlpha8)
    {
        if (!texture->InitTexture(int(m_TextureWidth), int(m_TextureHeight), kTexFormatAlpha8, 0, 1, 1))
            return false;
    }
    SharedTextureData* data = texture->GetSharedData();
    const size_t bytes = size_t(m_TextureWidth) * size_t(m_TextureHeight);
    if (data == nullptr || data->imageData.size() < bytes)
        return false;
    std::memset(data->imageData.data(), 0, bytes);
    // The flag must be set before the call, which does nothing while it is clear. With no device
    // it stays set and the cleared image goes out later.
    m_TextureDirty = true;
    UploadGlyphTexture();
    ResetPackingTile();
    m_TileIndex = 0;
    // Font size 16 asks for a tile of 128, so a 256 x 256 texture has four; size 40 asks for 512
    // and is capped to one tile of 256. Taking the maximum keeps a tile that GrowGlyphTexture
    // widened.
    const uint32_t p = NextPowerOfTwo(int64_t(m_Owner.GetFontSize()) * 8);
    m_TileSize = std::min(m_TextureWidth, std::max(m_TileSize, p));
    return true;
}

// Sends the whole CPU image. When WriteGlyphImage has sent the new glyphs as rectangles the flag
// is still clear, and the call costs nothing.
void FontImpl::UploadGlyphTexture()
{
    // Without a device nothing is sent and the change stays pending for the next upload.
    if (!m_TextureDirty || !IsGfxDeviceCreated())
        return;
    if (auto* texture = dynamic_cast<Texture2D*>(m_Owner.GetTexture()))
        texture->UploadTexture(0);
    m_TextureDirty = false;
}

void FontImpl::WriteGlyphImage(const uint8_t* pixels, int32_t w, int32_t h, int32_t x, int32_t y)
{
    auto* texture = dynamic_cast<Texture2D*>(m_Owner.GetTexture());
    SharedTextureData* data = texture != nullptr ? texture->GetSharedData() : nullptr;
    if (data == nullptr || w <= 0 || h <= 0)
        return;
    // The bounds come from the CPU image itself rather than m_TextureWidth and m_TextureHeight,
    // because this is the memory written below.
    const int64_t width = data->width;
    const int64_t height = data->height;
    if (x < 0 || y < 0 || x + int64_t(w) > width || y + int64_t(h) > height ||
        int64_t(data->imageData.size()) < width * height)
        return;
    // Source rows are w bytes apart, destination rows a full texture width: at width 256, position
    // (10, 3) starts at byte 778.
    for (int32_t row = 0; row < h; ++row)
        std::memcpy(data->imageData.data() + size_t(y + row) * size_t(width) + size_t(x),
                    pixels + size_t(row) * size_t(w), size_t(w));
    // The rectangle is sent with the glyph's own width (not the rasteriser's pitch), so that the
    // columns beside it, which may belong to a neighbouring glyph, are left alone.
    const bool deviceHoldsImage = !m_TextureDirty && texture->IsUploaded() && IsGfxDeviceCreated() &&
                                  texture->GetGLWidth() == width && texture->GetGLHeight() == height;
    if (!deviceHoldsImage)
    {
        // Once a whole upload is pending, later glyphs join it through the CPU image instead of
        // being sent one by one.
        m_TextureDirty = true;
        return;
    }
    GetGfxDevice().UploadTextureSubData2D(
        texture->GetTextureID(), pixels, w * h, 0, x, y, w, h,
        GetGraphicsFormat(kTexFormatAlpha8, texture->GetActiveColorSpace() == 1));
}

// Rasterises the glyph, turns or compacts its image, finds a place for it, writes it and records
// it. A record is added only after a place is found, so a false result leaves no entry for the
// glyph.
bool FontImpl::PackGlyph(uint32_t c, int32_t size, float scale, uint32_t style)
{
    RasterizedGlyph glyph;
    // The default style affects only the drawing; the record below keeps the requested style, or
    // later lookups would miss it.
    const uint8_t* bitmap = RasterizeGlyph(*this, glyph, c, size, scale, style | m_DefaultStyle);
    float advance = glyph.advance;
    if (m_ShouldRoundAdvanceValue)
        advance = std::floor(advance + 0.5f);
    int32_t w = glyph.width;
    int32_t h = glyph.rows;
    // A glyph that has a size but no bitmap becomes an empty one without advance. It still gets a
    // record, so it is not rasterised again on the next request.
    if (bitmap == nullptr && int64_t(w) * h != 0)
    {
        w = h = 0;
        advance = 0.0f;
    }
    // A blank glyph keeps its advance and has no image; only padding and spacing take room in the
    // tile.
    if (bitmap == nullptr)
        w = h = 0;
    Rectf vert = glyph.vert;
    bool flipped = false;
    const uint8_t* image = bitmap;
    if (bitmap != nullptr)
    {
        const int32_t p = glyph.pitch;
        if (w > h)
        {
            // Stored rotated: h wide and w high, stored (r, k) = source (h - 1 - k, w - 1 - r).
            flipped = true;
            if (!m_GlyphImage.resize_uninitialized(size_t(w) * size_t(h)))
                return false;
            // For w = 3 and h = 2, stored (0, 0) is source row 1, column 2, and stored (2, 1) is
            // source row 0, column 0.
            for (int32_t r = 0; r < w; ++r)
                for (int32_t k = 0; k < h; ++k)
                    m_GlyphImage[size_t(r) * size_t(h) + size_t(k)] =
                        bitmap[size_t(h - 1 - k) * size_t(p) + size_t(w - 1 - r)];
            // From here on w and h are the stored size, used for packing and uv, while vert keeps
            // the upright shape.
            std::swap(w, h);
            image = m_GlyphImage.data();
        }
        else if (p > w)
        {
            // WriteGlyphImage expects rows without gaps, so the extra pitch is dropped. When pitch
            // equals width the bitmap is used directly.
            if (!m_GlyphImage.resize_uninitialized(size_t(w) * size_t(h)))
                return false;
            for (int32_t r = 0; r < h; ++r)
                std::memcpy(m_GlyphImage.data() + size_t(r) * size_t(w), bitmap + size_t(r) * size_t(p),
                            size_t(w));
            image = m_GlyphImage.data();
        }
    }
    // Padding is in texture pixels, so it is divided by scale to match the quad. With padding 1
    // and scale 2, d is 0.5: a quad from y = 10 with height -12 becomes 10.5 and -13, half a unit
    // more at both ends.
    const float d = float(m_CharacterPadding) / scale;
    vert.x -= d;
    vert.y += d;
    vert.width += 2.0f * d;
    vert.height -= 2.0f * d;
    // Padding counts on both sides, spacing once. A 10 x 14 image with padding 1 and spacing 0
    // takes 12 x 16. Spacing separates boxes and is left out of the uv rectangle.
    const int32_t bw = w + 2 * m_CharacterPadding + m_CharacterSpacing;
    const int32_t bh = h + 2 * m_CharacterPadding + m_CharacterSpacing;

    // The first free corner from the cursor on, wrapping once; then the next tile.
    const uint32_t tilesPerRow = m_TileSize > 0 ? m_TextureWidth / m_TileSize : 0;
    const uint32_t tileRows = m_TileSize > 0 ? m_TextureHeight / m_TileSize : 0;
    auto found = m_FreeCorners.end();
    for (;;)
    {
        // True when the cursor is not past the first corner, so that this pass tries them all. It
        // decides whether a failed pass is final for the tile or must be repeated from the first
        // corner.
        const bool fromFirst =
            m_FreeCorners.empty() || !PackingCornerLess()(*m_FreeCorners.begin(), m_CornerCursor);
        for (auto it = m_FreeCorners.lower_bound(m_CornerCursor); it != m_FreeCorners.end(); ++it)
        {
            if (IsAreaFree(it->x, it->y, bw, bh))
            {
                found = it;
                break;
            }
        }
        if (found != m_FreeCorners.end())
            break;
        if (!fromFirst)
        {
            m_CornerCursor = *m_FreeCorners.begin();
            continue;
        }
        // With four tiles, index 3 is the last and the search fails. A box larger than the tile
        // runs through all remaining tiles, and the last one stays current until the next clear.
        if (uint64_t(m_TileIndex) + 1 < uint64_t(tilesPerRow) * tileRows)
        {
            ++m_TileIndex;
            ResetPackingTile();
            continue;
        }
        return false;
    }
    int32_t x = found->x;
    int32_t y = found->y;
    // The box slides left, then up, until it meets another box or the tile's edge, closing gaps
    // the corner left. The used rectangle and the new corners take the slid position.
    while (IsAreaFree(x - 1, y, bw, bh))
        --x;
    while (IsAreaFree(x, y - 1, bw, bh))
        --y;
    m_UsedRects.push_back(PackedRect{x, y, bw, bh});
    // The successor is taken before the erase, which invalidates found. The cursor is a position,
    // not an iterator, so it need not name a corner still in the set.
    auto next = std::next(found);
    m_CornerCursor = next != m_FreeCorners.end() ? *next : PackingCorner{};
    m_FreeCorners.erase(found);
    // A corner on the tile's edge could not hold a box, so it is not kept. After a first box of 12
    // x 16 the corners are (12, 0) and (0, 16).
    if (int64_t(x) + bw < int64_t(m_TileSize))
        m_FreeCorners.insert(PackingCorner{x + bw, y});
    if (int64_t(y) + bh < int64_t(m_TileSize))
        m_FreeCorners.insert(PackingCorner{x, y + bh});

    // Tiles are numbered along rows: index 3 with tile 128 and width 256 gives 384, so the tile
    // starts at X = 128, Y = 128.
    const uint64_t o = uint64_t(m_TileIndex) * m_TileSize;
    const int32_t X = int32_t(o % m_TextureWidth) + x;
    const int32_t Y = int32_t(o / m_TextureWidth) * int32_t(m_TileSize) + y;
    const int32_t pad = m_CharacterPadding;
    if (image != nullptr)
        WriteGlyphImage(image, w, h, X + pad, Y + pad);
    const float W = float(m_TextureWidth);
    const float H = float(m_TextureHeight);
    CharacterInfo info;
    // Matches CharacterToIndex for a dynamic font, whose m_ConvertCase of -2 selects no case
    // conversion.
    info.index = c - uint32_t(m_AsciiStartOffset);
    // The rectangle starts at the far row and has negative height. A 10 x 14 image with padding 1
    // at (0, 0) of a 256 x 256 texture gives (0, 0.0625, 0.046875, -0.0625).
    info.uv =
        Rectf(float(X) / W, float(Y + h + 2 * pad) / H, float(w + 2 * pad) / W, -float(h + 2 * pad) / H);
    info.vert = vert;
    info.advance = advance;
    // Size 0 is resolved as in MakeKey, so that the record's key equals the request's.
    info.size = size == 0 ? m_Owner.GetFontSize() : size;
    info.style = int32_t(style);
    info.scale = scale;
    info.lastUsedFrame = CurrentRenderedFrameCount();
    info.flipped = flipped;
    AddCharacterRecord(info);
    return true;
}

// Inserting shifts the lookup's entries, so a pointer from FindRecord must not be held across this
// call.
void FontImpl::AddCharacterRecord(const CharacterInfo& info)
{
    m_CharacterRects.push_back(info);
    const GlyphKey key = GlyphKeyOf(info);
    auto at = std::lower_bound(m_GlyphLookup.begin(), m_GlyphLookup.end(), key,
                               [](const CharacterInfo& a, const GlyphKey& k)
                               { return GlyphKeyLess(GlyphKeyOf(a), k); });
    if (at == m_GlyphLookup.end() || !(GlyphKeyOf(*at) == key))
        m_GlyphLookup.insert(at, info);
}

// Collects the distinct glyphs of the text, then packs the absent ones. If one does not fit, the
// cache is cleared, grown if needed, and the whole set is tried again until it fits or the clear
// fails.
bool FontImpl::EnsureCharactersInTexture(const uint16_t* characters, int32_t count, int32_t size, float scale,
                                         uint32_t style, const dynamic_array<TextFormatRecord>* formats)
{
    if (!IsDynamic())
        return true;
    if (m_Owner.GetTexture() == nullptr && !ClearGlyphTexture())
        return false;
    std::map<GlyphKey, bool, KeyLess> requests;
    int64_t sum = 0;
    int32_t largest = 0;
    auto addKey = [&](const GlyphKey& key)
    {
        // Repeated characters count once: "aaa" at size 20 adds 400 to sum, not 1200.
        if (requests.emplace(key, true).second)
        {
            sum += int64_t(key.size) * key.size;
            largest = std::max(largest, key.size);
        }
    };
    {
        TextFormatStack stack(ColorRGBA32(255, 255, 255, 255), size, int32_t(style));
        size_t next = 0;
        for (int32_t i = 0; i < count;)
        {
            bool skipped = false;
            // Format records must be in order of start, as next only moves forward. The characters
            // a record covers are skipped, so no glyphs are requested for them, and adjacent
            // records are applied together.
            while (formats != nullptr && next < formats->size() && (*formats)[next].start <= i)
            {
                stack.Apply((*formats)[next]);
                i += (*formats)[next].length;
                ++next;
                skipped = true;
            }
            if (skipped)
                continue;
            if (i >= count)
                break;
            if (characters != nullptr)
                addKey(MakeKey(characters[i], stack.Top().size, uint32_t(stack.Top().style), scale, nullptr));
            ++i;
        }
    }
    bool cleared = false;
    bool added = false;
    for (;;)
    {
        bool failed = false;
        for (const auto& [key, unused] : requests)
        {
            // Undoes the subtraction in CharacterToIndex: with offset 32, 'A' has index 33 and
            // comes back as 65.
            const uint32_t c = uint16_t(key.index + uint32_t(m_AsciiStartOffset));
            // Control characters such as a line feed get no glyph and no record here.
            if (c < 32)
                continue;
            // The check also stamps a present glyph with this frame, which carries it over if a
            // later glyph forces a clear.
            if (IsCharacterInTexture(c, key.size, key.style, key.scale, CurrentRenderedFrameCount(), nullptr))
                continue;
            if (PackGlyph(c, key.size, key.scale, key.style))
            {
                added = true;
                continue;
            }
            failed = true;
            break;
        }
        if (!failed)
            break;
        const int32_t glyph = int32_t(std::floor(float(largest) * scale + 0.5f));
        // The first failure clears after an estimate, which may leave the size as it is. Later
        // ones grow a step each time, so the loop ends in success or at the size limit.
        if (cleared)
            GrowGlyphTexture(glyph);
        else
        {
            // Estimate the area the request needs from the density of the texture so far; what was
            // drawn this frame is kept.
            const int32_t frame = CurrentRenderedFrameCount();
            int64_t used = 0;
            for (const CharacterInfo& r : m_GlyphLookup)
            {
                used += int64_t(r.size) * r.size;
                // These glyphs join the requests and are packed again after the clear; their sizes
                // raise sum as well.
                if (r.lastUsedFrame == frame)
                    addKey(GlyphKeyOf(r));
            }
            const double area = double(m_TextureWidth) * double(m_TextureHeight);
            // With 40000 used of 65536 the density is about 0.61. A sum of 24000 then needs about
            // 43254 and the size stays; 48000 needs about 86508, so the texture grows to 256 x
            // 512. An empty cache has no density to go by and takes 2.
            const double density = used > 0 ? double(used) / area : 2.0;
            const double needed = std::floor(double(sum) / density * 1.1 + 0.5);
            // Growth stops once a side passes the limit: the clear below then reports it.
            while (needed > double(m_TextureWidth) * double(m_TextureHeight) &&
                   m_TextureWidth <= kMaxGlyphTextureSize && m_TextureHeight <= kMaxGlyphTextureSize)
                GrowGlyphTexture(glyph);
        }
        // The clear drops what this call packed before the failure, so the next round starts over
        // with all requests.
        if (!ClearGlyphTexture())
            return false;
        cleared = true;
    }
    if (added || cleared)
        UploadGlyphTexture();
    // Adding glyphs moves none of the old ones; only a clear makes rectangles already handed out
    // stale.
    if (cleared)
    {
        // Requests made while the cache and scripts react do not raise the event again.
        ++m_RebuildNesting;
        RefreshAllTextMeshes();
        --m_RebuildNesting;
        // An inner call that also clears counts from 1 to 2 and back to 1, so it stays silent and
        // the outermost call raises the event once.
        if (m_RebuildNesting == 0)
            NotifyTextureRebuilt(m_Owner);
    }
    return true;
}

// With advances 5, 5, 5 a width of 12 gives 2, since the third sum, 15, passes it; a width of 15
// gives 3, as an exact fit does not pass.
int32_t FontImpl::GetCharacterIndexAtWidth(const uint16_t* characters, int32_t count, float width,
                                           int32_t size, uint32_t style)
{
    // The result is not checked: a glyph that could not be added has no record, so its advance is
    // 0 and the loop returns -1.
    EnsureCharactersInTexture(characters, count, size, 1.0f, style, nullptr);
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const float a = GetCharacterAdvance(characters[i], size, style, 1.0f, nullptr);
        if (a == 0.0f)
            return -1;
        sum += a;
        if (sum > width)
            return i;
    }
    return count;
}

/*
 * Keeps a font's character records and kerning pairs and answers lookups in both by binary search.
 * The records in m_CharacterRects are the source; m_GlyphLookup holds sorted copies, so it must be
 * rebuilt or extended when the records change. Requests go through MakeKey, which turns character,
 * size, style and scale into the key that FindRecord searches for. Grid records are made in cell
 * units with a negative m_PixelScale and become pixels in AwakeAfterLoad, once the texture's width
 * can be asked for.
 */
#include "Modules/TextRendering/FontImpl.h"

#include <algorithm>

#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The largest pixel size a request may ask for.
constexpr int32_t kMaxFontRequestSize = 500;

// The kerning value is left out of the order, so entries of one pair are equal and a probe with
// value 0 finds them.
bool KerningPairLess(const KerningEntry& a, const KerningEntry& b)
{
    return a.first < b.first;
}
} // namespace

FontImpl::FontImpl(Font& owner, MemLabelId label)
    : m_KerningValues(label), m_CharacterRects(label), m_GlyphLookup(label), m_Owner(owner),
      m_FontData(label), m_FontNames(label), m_FallbackFonts(label), m_UsedRects(label), m_GlyphImage(label),
      m_Label(label)
{
}

void FontImpl::MakeGridRecords(int32_t cx, int32_t cy,
                               const dynamic_array<std::pair<int32_t, float>>& advances)
{
    // The limit also keeps cx * cy at 65536 or less.
    if (cx < 1 || cx > kMaxGridFontCount || cy < 1 || cy > kMaxGridFontCount)
    {
        ErrorStringMsg("A grid font of %d x %d cells cannot be read: each side must have 1 to %d cells", cx,
                       cy, kMaxGridFontCount);
        return;
    }
    // The negative sign marks the records as still in cell units; its size is the column count,
    // which AwakeAfterLoad needs.
    m_PixelScale = -float(cx);
    const float fx = float(cx);
    const float fy = float(cy);
    const int32_t count = cx * cy;
    m_CharacterRects.reserve(m_CharacterRects.size() + size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        const uint16_t row = uint16_t(i / cx);
        const uint16_t column = uint16_t(i % cx);
        CharacterInfo info;
        info.index = uint32_t(i);
        // Cells run from the top row down while v runs up: in a 16 x 16 grid, i = 17 is row 1,
        // column 1, with left 0.0625, top 0.9375 and bottom 0.875.
        const float left = float(column) / fx;
        const float top = 1.0f - float(row) / fy;
        const float bottom = top - 1.0f / fy;
        info.uv = Rectf(left, bottom, (left + 1.0f / fx) - left, top - bottom);
        info.vert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
        info.advance = 1.0f;
        for (const std::pair<int32_t, float>& pair : advances)
        {
            // With offset 32 the advance of character 65 goes to cell 33. If a character is listed
            // twice, the last entry wins.
            if (pair.first - m_AsciiStartOffset == i)
                info.advance = pair.second;
        }
        m_CharacterRects.push_back(info);
    }
}

void FontImpl::SortKerning()
{
    // The sort must be stable: unique keeps the first of each run, which is then the entry that
    // came first in the table.
    std::stable_sort(m_KerningValues.begin(), m_KerningValues.end(), KerningPairLess);
    auto end = std::unique(m_KerningValues.begin(), m_KerningValues.end(),
                           [](const KerningEntry& a, const KerningEntry& b) { return a.first == b.first; });
    m_KerningValues.resize(size_t(end - m_KerningValues.begin()));
}

// Relies on SortKerning having run since the table last changed.
const KerningEntry* FontImpl::FindKerningPair(uint16_t left, uint16_t right) const
{
    const KerningEntry probe{{left, right}, 0.0f};
    auto it = std::lower_bound(m_KerningValues.begin(), m_KerningValues.end(), probe, KerningPairLess);
    if (it != m_KerningValues.end() && it->first == probe.first)
        return &*it;
    return nullptr;
}

float FontImpl::GetKerning(uint16_t left, uint16_t right) const
{
    const KerningEntry* pair = FindKerningPair(left, right);
    return pair != nullptr ? pair->second : 0.0f;
}

void FontImpl::AwakeAfterLoad(int32_t mode)
{
    // Sixteen columns on a texture 256 wide give scale 0.0625: quads become 16 x -16, an advance
    // of 1 becomes 16, and line spacing is multiplied by 16. The scale is positive afterwards, so
    // a second awake does not convert again. Without a texture the scale is 1.
    if (m_PixelScale < 0.0f)
    {
        float scale = 1.0f;
        if (Texture* texture = m_Owner.GetTexture(); texture != nullptr && texture->GetDataWidth() > 0)
            scale = -m_PixelScale / float(texture->GetDataWidth());
        m_PixelScale = scale;
        for (CharacterInfo& info : m_CharacterRects)
        {
            info.vert = Rectf(0.0f, 0.0f, 1.0f / scale, -1.0f / scale);
            info.advance /= scale;
        }
        m_Owner.SetLineSpacing(m_Owner.GetLineSpacing() / scale);
    }
    // Must follow the conversion above, because the lookup copies the records.
    RebuildCharacterLookup();
    if (IsDynamic() && m_FontNames.empty())
    {
        ErrorString("Font does not contain font names!");
        m_FontNames.push_back(core::string("Arial", m_Label));
    }
    if (IsDynamic())
    {
        LoadEmbeddedFaces(*this);
        ClearGlyphTexture();
    }
    // A font made or changed at run time may back cached meshes laid out with its old records.
    if ((mode & 1) == 0)
        RefreshAllTextMeshes();
}

void FontImpl::RebuildCharacterLookup()
{
    m_GlyphLookup.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        // Index and size are completed in the record itself before its key is formed; otherwise
        // the copy would be sorted under an unfinished key.
        if (info.index == CharacterInfo::kUnsetIndex)
            info.index = uint32_t(i);
        if (info.size == 0)
            info.size = m_Owner.GetFontSize();
        const GlyphKey key = GlyphKeyOf(info);
        auto it = std::lower_bound(m_GlyphLookup.begin(), m_GlyphLookup.end(), key,
                                   [](const CharacterInfo& a, const GlyphKey& k)
                                   { return GlyphKeyLess(GlyphKeyOf(a), k); });
        if (it != m_GlyphLookup.end() && GlyphKeyOf(*it) == key)
            continue;
        m_GlyphLookup.insert(it, info);
    }
}

// Only ASCII letters change case. A code below the offset wraps around, so 10 with offset 32 gives
// 4294967274, and adding the offset restores it.
uint32_t FontImpl::CharacterToIndex(uint32_t c) const
{
    if (m_ConvertCase == 1 && c >= 'a' && c <= 'z')
        c = c - 'a' + 'A';
    else if (m_ConvertCase == 2 && c >= 'A' && c <= 'Z')
        c = c - 'A' + 'a';
    return c - uint32_t(m_AsciiStartOffset);
}

GlyphKey FontImpl::MakeKey(uint32_t c, int32_t size, uint32_t style, float scale, uint32_t* warnings) const
{
    GlyphKey key;
    key.index = CharacterToIndex(c);
    // Size 0 becomes the font's size, and 600 becomes 500. For a static font the result is then
    // replaced by the font's own size.
    key.size = std::min(size == 0 ? m_Owner.GetFontSize() : size, kMaxFontRequestSize);
    key.style = style;
    key.scale = scale;
    if (!IsDynamic())
        RestrictStaticFontRequest(key, warnings);
    return key;
}

void FontImpl::RestrictStaticFontRequest(GlyphKey& key, uint32_t* warnings) const
{
    uint32_t restricted = 0;
    if (key.size != m_Owner.GetFontSize())
    {
        key.size = m_Owner.GetFontSize();
        restricted |= 1u;
    }
    if (key.style != 0)
    {
        key.style = 0;
        restricted |= 2u;
    }
    // The bits are added, not assigned, so one word can gather the warnings of a whole text; the
    // caller must zero it first.
    if (warnings != nullptr)
        *warnings |= restricted;
}

// The pointer leads into the sorted lookup and holds only until that is next changed. Its key
// fields must not be altered through it, or the order breaks.
CharacterInfo* FontImpl::FindRecord(const GlyphKey& key)
{
    auto it = std::lower_bound(m_GlyphLookup.begin(), m_GlyphLookup.end(), key,
                               [](const CharacterInfo& a, const GlyphKey& k)
                               { return GlyphKeyLess(GlyphKeyOf(a), k); });
    if (it != m_GlyphLookup.end() && GlyphKeyOf(*it) == key)
        return &*it;
    return nullptr;
}

bool FontImpl::IsCharacterInTexture(uint32_t c, int32_t size, uint32_t style, float scale, int32_t frame,
                                    uint32_t* warnings)
{
    CharacterInfo* info = FindRecord(MakeKey(c, size, style, scale, warnings));
    if (info == nullptr)
        return false;
    // The stamp goes to the lookup's copy, the one EnsureCharactersInTexture reads when it chooses
    // what to keep.
    info->lastUsedFrame = frame;
    return true;
}

/*
 * Lays text out in one pass in which lines are written first and placed later. Begin resolves the
 * markup records, has the glyphs made present and fixes how many characters fit the output;
 * Generate then walks the characters, writing each quad at the running pen. The pen's y stays on
 * the previous base line until a line closes, because a line's height depends on its largest size;
 * Wrap and LineEnd then align the range and NewLine moves it down. Positions, vertices and indices
 * share one numbering by character, so each character handled must write exactly one quad. Begin
 * does not reset the format index, indices or line records, so an object serves one layout.
 */
#include "Modules/TextRendering/TextMeshGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Metric helpers never scale by more than this size.
constexpr float kMaxScaledSize = 500.0f;
// Stands in for the width of a space when the font reports an advance of 0, so tab stops still
// have a distance.
constexpr float kDefaultSpaceAdvance = 4.0f;

// Truncates toward zero with saturation, since converting an out-of-range float to int is
// undefined behaviour in C++.
int32_t TruncToInt(float v)
{
    // The negated comparison also catches NaN, which fails both sign tests and becomes 0. The
    // limit is the largest float below 2^31.
    if (!(std::fabs(v) < 2147483520.0f))
        return v > 0.0f ? INT32_MAX : (v < 0.0f ? INT32_MIN : 0);
    return int32_t(v);
}
} // namespace

// The text and settings are copied, while the font and output stay references and must outlive the
// object. PixelSize() runs inside the initialiser list and reads m_Font and m_Settings, so these
// must stay declared before m_Stack.
TextMeshGenerator::TextMeshGenerator(const uint16_t* text, int32_t length, Font& font,
                                     const TextMeshSettings& settings, dynamic_array<UIVertex>& output)
    : m_Text(kMemDynamicArray), m_Font(font), m_Impl(font.GetImpl()), m_Settings(settings), m_Output(output),
      m_Formats(kMemDynamicArray), m_Stack(settings.color, PixelSize(), int32_t(settings.fontStyle)),
      m_Positions(kMemDynamicArray), m_Widths(kMemDynamicArray), m_Sizes(kMemDynamicArray),
      m_Lines(kMemDynamicArray)
{
    // A null or empty text leaves m_Text empty; the layout then consists of the virtual line end
    // alone.
    if (text != nullptr && length > 0)
        m_Text.assign(text, text + length);
}

// The base size in whole pixels, rounded half up: size 13 with a sizeScale of 1.5 gives 19.5 and
// so 20. Neither scaleFactor nor pixelScale enters here.
int32_t TextMeshGenerator::PixelSize() const
{
    const int32_t f = m_Settings.fontSize != 0 ? m_Settings.fontSize : m_Font.GetFontSize();
    return TruncToInt(std::floor(float(f) * m_Settings.sizeScale + 0.5f));
}

// Rounds to the nearest multiple of 1 / pixelScale: with a scale of 2, 1.3 becomes floor(3.1) / 2
// = 1.5. Halves go up, also for negative values, so -1.5 at a scale of 1 becomes -1.
float TextMeshGenerator::Snap(float v) const
{
    // A pixel scale that is zero, negative or NaN turns rounding off, which also avoids the
    // division below.
    const float p = m_Settings.pixelScale;
    if (!m_Settings.pixelCorrect || !(p > 0.0f))
        return v;
    return std::floor(v * p + 0.5f) / p;
}

// Converts a metric given at the font's own size to another size: 10 in a font of size 16 becomes
// 20 at size 32. A size of 0 on either side returns the metric unscaled.
float TextMeshGenerator::Scaled(float v, float size) const
{
    const int32_t m = m_Font.GetFontSize();
    if (size == 0.0f || m == 0)
        return v;
    return v * std::min(size, kMaxScaledSize) / float(m);
}

float TextMeshGenerator::Ascent(float size) const
{
    return Snap(Scaled(m_Impl.m_Ascent, size));
}
// The layout takes the descent as negative below the base line: ascent minus descent is the line's
// height, and the pen's y minus descent is its bottom.
float TextMeshGenerator::Descent(float size) const
{
    return Snap(Scaled(m_Impl.m_Descent, size));
}
float TextMeshGenerator::Spacing(float size) const
{
    return Snap(Scaled(m_Font.GetLineSpacing(), size));
}

bool TextMeshGenerator::Begin()
{
    const int32_t pixelSize = PixelSize();
    // The records must exist before the characters are requested below, because that request is
    // given them along with the text.
    if (m_Settings.richText)
        ParseMarkup(m_Text.data(), int32_t(m_Text.size()), m_Formats);
    m_MaterialCount = 1;
    for (TextFormatRecord& record : m_Formats)
    {
        // Turns tag sizes into final pixel sizes. A size of 0 falls back to the base size, which
        // already contains sizeScale and so is multiplied by scaleFactor alone. A tag size of 20
        // with scaleFactor 2 and sizeScale 0.5 gives 20.
        if ((record.flags & kTextFormatSize) != 0)
        {
            record.size = record.size != 0
                              ? TruncToInt(float(record.size) * m_Settings.scaleFactor * m_Settings.sizeScale)
                              : TruncToInt(float(pixelSize) * m_Settings.scaleFactor);
        }
        // A closing record only pops: its material is never in force.
        if ((record.flags & kTextFormatClosing) != 0 ||
            (record.flags & (kTextFormatMaterial | kTextFormatQuad)) == 0)
            continue;
        if (record.material < 0 || record.material >= kMaxTextMeshMaterials)
        {
            WarningStringMsg("Only %d materials are allowed per TextMesh.", kMaxTextMeshMaterials);
            record.material = 0;
        }
        // This is the highest material index in use plus one, not the number of different
        // materials: using 0 and 3 gives 4, with lists 1 and 2 left empty.
        m_MaterialCount = std::max(m_MaterialCount, record.material + 1);
    }

    // Rebuilding the glyph texture may destroy objects; they wait until the layout is done.
    const GlobalStateFlags saved =
        SetGlobalStateFlags(GetGlobalStateFlags() | GlobalStateFlags::kForbidImmediateDestroy);
    // The space is requested by itself because its advance sets the tab stops even when the text
    // contains no space.
    const uint16_t space = ' ';
    m_Impl.EnsureCharactersInTexture(&space, 1, pixelSize, m_Settings.pixelScale, m_Settings.fontStyle,
                                     nullptr);
    m_Impl.EnsureCharactersInTexture(m_Text.data(), int32_t(m_Text.size()), pixelSize, m_Settings.pixelScale,
                                     m_Settings.fontStyle, &m_Formats);
    SetGlobalStateFlags(saved);

    float a =
        m_Impl.GetCharacterAdvance(' ', pixelSize, m_Settings.fontStyle, m_Settings.pixelScale, nullptr);
    if (a == 0.0f)
        a = kDefaultSpaceAdvance;
    // A stop below one pixel would never move the pen.
    m_TabPixels = float(std::max(1, TruncToInt(float(m_Settings.tabSize) * a)));

    // Starting at FLT_MAX lets the first line set the top, whereas the bottom starts at 0 and can
    // only grow from there.
    m_Top = FLT_MAX;
    m_Bottom = 0.0f;
    m_PreviousDescent = 0.0f;
    m_Pen = Vector3f(0.0f, 0.0f, 0.0f);

    // Every layout writes at least the virtual line end's quad.
    if (m_Output.size() < 4)
        m_Output.resize(4);
    // One quad is set aside for the virtual line end: an output of 40 vertices has room for (40 -
    // 4) / 4 = 9 characters. Callers size the array for the text length plus one; a smaller array
    // shortens the text without a message.
    const int64_t room = (int64_t(m_Output.size()) - 4) / 4;
    m_CharacterCount = int32_t(std::min<int64_t>(int64_t(m_Text.size()), room));
    // Computed in 64 bits so that a long text cannot overflow. 16,383 characters would need 65,536
    // vertices and are cut to 16,382.
    if (4 * int64_t(m_CharacterCount) + 4 >= 65536)
    {
        ErrorString("String too long for TextMeshGenerator. Cutting off characters.");
        m_CharacterCount = kMaxTextMeshCharacters;
    }
    const size_t entries = size_t(m_CharacterCount) + 1;
    m_Positions.resize(entries);
    m_Widths.resize(entries);
    m_Sizes.resize(entries);
    m_Cursor = 0;
    m_Fits = true;
    return true;
}

// The loop runs one step past the last character, so the final line is closed by the same path as
// any other. ApplyFormats may move m_Index forward over tags before a character is read.
bool TextMeshGenerator::Generate(uint32_t* errors)
{
    for (m_Index = 0; m_Index <= m_CharacterCount; ++m_Index)
    {
        if (!ApplyFormats())
            return false;
        if (m_Index > m_CharacterCount)
            break;
        const float size = float(m_Stack.Top().size);
        // The size is recorded per character so that NewLine can find the largest one when the
        // line closes.
        m_Sizes[m_Index] = size;
        const uint16_t c = m_Index < m_CharacterCount ? m_Text[m_Index] : uint16_t('\n');
        // This is the top of the character relative to the previous line's base line; closing the
        // line shifts it to its final place.
        m_Positions[m_Index] = Vector2f(m_Pen.x, m_Pen.y - Ascent(size));
        switch (c)
        {
            case '\t':
                if (!Tab())
                    return false;
                break;
            case ' ':
                Space();
                break;
            case '\n':
                // LineEnd fails only when NewLine has cut the text off, which has already cleared
                // m_Fits.
                if (!LineEnd())
                {
                    m_Fits = m_Fits && m_Index == m_CharacterCount;
                    if (!m_Settings.generateOutOfBounds)
                        return m_Fits;
                }
                break;
            default:
                if (!Glyph(c, errors))
                    return false;
                break;
        }
    }
    return m_Fits;
}

// Applies the records that start at or before the current index, then steps over the tag's own
// characters. Several tags in a row are handled in one call.
bool TextMeshGenerator::ApplyFormats()
{
    while (m_NextFormat < m_Formats.size() && m_Formats[m_NextFormat].start <= m_Index)
    {
        const TextFormatRecord& record = m_Formats[m_NextFormat];
        m_Stack.Apply(record);
        // Taken before InlineQuad advances m_Index. A quad tag of 20 characters at index 5 ends at
        // 25: the quad uses index 5 and the loop below collapses 6 to 24.
        const int64_t end = int64_t(m_Index) + record.length;
        const bool opensQuad =
            (record.flags & kTextFormatQuad) != 0 && (record.flags & kTextFormatClosing) == 0;
        if (opensQuad && m_Index < m_CharacterCount)
        {
            if (!InlineQuad(record))
                return false;
        }
        // Tag characters stay in the text, so each still needs its quad and array entries. A size
        // of 0 keeps them from affecting the line's height.
        while (m_Index < end && m_Index < m_CharacterCount)
        {
            m_Positions[m_Index] = Vector2f(m_Pen.x, m_Pen.y);
            m_Widths[m_Index] = 0.0f;
            m_Sizes[m_Index] = 0.0f;
            CollapsedQuad();
            ++m_Index;
        }
        ++m_NextFormat;
    }
    return true;
}

// Places an image quad standing on the base line, as high as the current size. It takes part in
// wrapping as a glyph does and uses up one character index.
bool TextMeshGenerator::InlineQuad(const TextFormatRecord& record)
{
    const TextFormat& format = m_Stack.Top();
    float h = Snap(float(format.size));
    if (h == 0.0f)
    {
        const int32_t m = m_Font.GetFontSize();
        h = Snap(m != 0 ? float(m) : m_Impl.m_Ascent);
    }
    // The width follows the proportions of the record's rectangle: a height of 20 with a rectangle
    // 0.5 wide and 1 high gives 10. A rectangle without height gives a width of 0.
    const float w = record.height != 0.0f ? Snap(h * record.width / record.height) : 0.0f;
    UIVertex* v = NextQuad();
    const float x = m_Pen.x, y = m_Pen.y, z = m_Pen.z;
    v[0].position = Vector3f(x, y - h, z);
    v[0].uv0 = Vector2f(record.x, record.y + record.height);
    v[1].position = Vector3f(x + w, y - h, z);
    v[1].uv0 = Vector2f(record.x + record.width, record.y + record.height);
    v[2].position = Vector3f(x + w, y, z);
    v[2].uv0 = Vector2f(record.x + record.width, record.y);
    v[3].position = Vector3f(x, y, z);
    v[3].uv0 = Vector2f(record.x, record.y);
    for (int k = 0; k < 4; ++k)
        v[k].color = format.color;
    AddQuadIndices(format.material);
    m_Positions[m_Index] = Vector2f(x, y);
    m_Widths[m_Index] = w;
    m_Sizes[m_Index] = h;
    if (m_SpaceRun >= 1)
    {
        m_SpaceRun = 0;
        m_WordStart = m_Index;
        m_WordStartX = m_Pen.x;
    }
    if (m_Settings.box.x > 0.0f && m_Pen.x + w > m_Settings.box.x)
    {
        if (!Wrap())
            return false;
    }
    m_WordWidth += w;
    m_Pen.x += w;
    m_LineWidth += w;
    // Kerning for the next glyph is then not looked up against the character before the quad.
    m_PreviousCharacter = 0;
    // The index advances after the wrap test because Wrap uses m_Index as the end of the range it
    // moves.
    ++m_Index;
    return true;
}

// There is no bounds check here: the room was settled by the character count in Begin, so a second
// quad for one character would break both the numbering and the limit.
UIVertex* TextMeshGenerator::NextQuad()
{
    UIVertex* v = m_Output.data() + m_Cursor;
    m_Cursor += 4;
    return v;
}

void TextMeshGenerator::CollapsedQuad()
{
    UIVertex* v = NextQuad();
    for (int k = 0; k < 4; ++k)
        v[k].position = m_Pen;
}

// Must follow NextQuad, since it takes the quad just written from m_Cursor - 4. A quad starting at
// vertex 8 gives the triangles 9, 10, 8 and 10, 11, 8.
void TextMeshGenerator::AddQuadIndices(int32_t material)
{
    if (material < 0 || material >= kMaxTextMeshMaterials)
        material = 0;
    const uint16_t i = uint16_t(m_Cursor - 4);
    const uint16_t quad[6] = {uint16_t(i + 1), uint16_t(i + 2), i, uint16_t(i + 2), uint16_t(i + 3), i};
    dynamic_array<uint16_t>& list = m_Indices[material];
    list.insert(list.end(), quad, quad + 6);
}

bool TextMeshGenerator::Glyph(uint16_t c, uint32_t* errors)
{
    const TextFormat& format = m_Stack.Top();
    const float pixelScale = m_Settings.pixelScale;
    const uint32_t style = uint32_t(format.style);
    Rectf q, u;
    bool flipped = false;
    m_Impl.GetCharacterQuad(c, format.size, style, pixelScale, q, u, flipped, errors);
    const float a = Snap(m_Impl.GetCharacterAdvance(c, format.size, style, pixelScale, errors));
    m_Widths[m_Index] = a;
    // A glyph without an image gets its advance as width, so alignment by geometry still sees its
    // extent.
    if (q.width == 0.0f)
    {
        q.width = a;
        q.height = 0.0f;
    }
    // The font's quad has y upward and the layout has y downward, hence the negation: y 7 with
    // height -7 spans from -7 to 0.
    float left = Snap(q.x), right = Snap(q.x + q.width);
    float top = Snap(-q.y), bottom = Snap(-(q.y + q.height));

    if (!m_Impl.m_KerningValues.empty() && m_PreviousCharacter != -1)
    {
        const KerningEntry* pair = m_Impl.FindKerningPair(uint16_t(m_PreviousCharacter), c);
        float k = pair != nullptr ? pair->second : 0.0f;
        const int32_t m = m_Font.GetFontSize();
        if (k != 0.0f)
        {
            // Kerning values are given at the font's own size: -1 in a font of size 16 becomes -2
            // for text of size 32.
            if (PixelSize() != 0 && format.size != 0 && m != 0)
                k *= float(format.size) / float(m);
            k = Snap(k);
            m_Pen.x += k;
            m_LineWidth += k;
            m_WordWidth += k;
        }
    }

    // A font with character padding skips the widening below, as does one whose texture is missing
    // or has no size.
    const Texture* texture = m_Impl.m_CharacterPadding == 0 ? m_Font.GetTexture() : nullptr;
    const int tw = texture != nullptr ? texture->GetDataWidth() : 0;
    const int th = texture != nullptr ? texture->GetDataHeight() : 0;
    if (tw > 0 && th > 0)
    {
        // Without a border in the texture the glyph is widened by half a texel and half a pixel.
        const float sx = u.width >= 0.0f ? 1.0f : -1.0f;
        const float sy = u.height >= 0.0f ? 1.0f : -1.0f;
        // The signs widen mirrored texture rectangles outward too. Growing by one texel and one
        // pixel in total keeps the texel-to-pixel ratio of a glyph drawn at one to one.
        u.x -= 0.5f * sx / float(tw);
        u.width += sx / float(tw);
        u.y -= 0.5f * sy / float(th);
        u.height += sy / float(th);
        const float d = pixelScale > 0.0f ? 0.5f / pixelScale : 0.5f;
        left -= d;
        right += d;
        top -= d;
        bottom += d;
    }

    UIVertex* v = NextQuad();
    const float x = m_Pen.x, y = m_Pen.y, z = m_Pen.z;
    v[0].position = Vector3f(x + left, y + top, z);
    v[1].position = Vector3f(x + right, y + top, z);
    v[2].position = Vector3f(x + right, y + bottom, z);
    v[3].position = Vector3f(x + left, y + bottom, z);
    v[3].uv0 = Vector2f(u.x, u.y);
    v[1].uv0 = Vector2f(u.x + u.width, u.y + u.height);
    // A flipped glyph is stored with its axes exchanged, so two opposite corners swap their
    // coordinates while corners 1 and 3 keep theirs.
    v[0].uv0 = flipped ? Vector2f(u.x + u.width, u.y) : Vector2f(u.x, u.y + u.height);
    v[2].uv0 = flipped ? Vector2f(u.x, u.y + u.height) : Vector2f(u.x + u.width, u.y);
    for (int k = 0; k < 4; ++k)
        v[k].color = format.color;
    AddQuadIndices(format.material);

    // The first glyph after spaces or tabs opens a new word, and this is the place where Wrap may
    // split the line.
    if (m_SpaceRun >= 1)
    {
        m_SpaceRun = 0;
        m_WordStart = m_Index;
        m_WordStartX = m_Pen.x;
    }
    // Tested after the quad is written, so that Wrap moves this glyph along with its word. The
    // advance is added afterwards because Wrap recomputes the pen and widths without it. With a
    // box of 100, a pen at 96 and an advance of 6 wrap.
    if (m_Settings.box.x > 0.0f && m_Pen.x + a > m_Settings.box.x)
    {
        if (!Wrap())
            return false;
    }
    m_WordWidth += a;
    m_Pen.x += a;
    m_LineWidth += a;
    m_PreviousCharacter = c;
    return true;
}

// Writes vertices but no indices, so a space takes up width without being drawn. It does not test
// the box: spaces may run past the edge and the next glyph wraps.
void TextMeshGenerator::Space()
{
    const TextFormat& format = m_Stack.Top();
    const float a = Snap(
        m_Impl.GetCharacterAdvance(' ', format.size, uint32_t(format.style), m_Settings.pixelScale, nullptr));
    UIVertex* v = NextQuad();
    v[0].position = v[3].position = m_Pen;
    v[1].position = v[2].position = Vector3f(m_Pen.x + a, m_Pen.y, m_Pen.z);
    m_Widths[m_Index] = a;
    // Remembers the last character before the run, so a wrapped line is aligned without its
    // trailing spaces.
    if (m_SpaceRun == 0)
        m_LastContent = m_Index - 1;
    ++m_SpaceRun;
    m_LineWidth += a;
    m_WordWidth = 0.0f;
    m_Pen.x += a;
}

bool TextMeshGenerator::Tab()
{
    if (m_SpaceRun == 0)
        m_LastContent = m_Index;
    ++m_SpaceRun;
    // Picks the next stop strictly to the right of the pen: with stops every 24 pixels, a pen at
    // 24 or at 30 goes to 48.
    const float n = std::floor(m_Pen.x / m_TabPixels) + 1.0f;
    const float x = Snap(m_TabPixels * n);
    m_Widths[m_Index] = x - m_Pen.x;
    m_Pen.x = m_LineWidth = x;
    CollapsedQuad();
    m_WordWidth = 0.0f;
    if (m_Settings.box.x > 0.0f && m_TabPixels * n > m_Settings.box.x)
        return Wrap();
    return true;
}

bool TextMeshGenerator::LineEnd()
{
    CollapsedQuad();
    m_Widths[m_Index] = 0.0f;
    // Spaces before an explicit line end count towards the alignment, unlike those at a wrap. On
    // an empty line the last index lies before the first and AlignLine does nothing.
    AlignLine(m_LineStart, m_Index - 1, m_Index);
    m_WidestLine = std::max(m_WidestLine, m_LineWidth);
    float dy = 0.0f;
    if (!NewLine(m_LineStart, m_Index + 1, dy))
        return false;
    // NewLine has already moved the pen's y; only the horizontal and word state starts again here.
    m_Pen.x = m_LineWidth = 0.0f;
    m_SpaceRun = 0;
    m_WordWidth = m_WordStartX = 0.0f;
    m_LastContent = m_WordStart = m_LineStart = m_Index + 1;
    return true;
}

// Closes the line before the current word and carries the word to the next one. For "ab cd" with
// advances of 6 and a box of 25, d does not fit at 24: the word starts at index 3 and x 18, so c
// and d move to 0 and 6, the pen goes from 24 to 6, and the caller then adds d's advance.
bool TextMeshGenerator::Wrap()
{
    if (m_WordStart == m_LineStart)
    {
        // The line holds one word only: it is broken here.
        m_WordStart = m_Index;
        m_WordWidth = 0.0f;
        m_WordStartX = m_Pen.x;
        m_LastContent = m_Index - 1;
        m_Fits = false;
    }
    AlignLine(m_LineStart, m_LastContent, m_WordStart - 1);
    m_WidestLine = std::max(m_WidestLine, m_WordStartX);
    float dy = 0.0f;
    if (!NewLine(m_LineStart, m_WordStart, dy))
        return false;
    // The carried word needs the same dy as the closed line to stay level with the pen. It moves
    // again when its own line closes.
    Shift(m_WordStart, m_Index - m_WordStart + 1, -m_WordStartX, dy);
    m_Pen.x -= m_WordStartX;
    m_LineWidth = m_WordWidth;
    m_LineStart = m_WordStart;
    m_WordStartX = 0.0f;
    m_LastContent = m_WordStart;
    return true;
}

// Measures from first to last but moves everything up to end, so trailing spaces and the line
// break follow the line. A centred line from 0 to 24 moves by -12.
void TextMeshGenerator::AlignLine(int32_t first, int32_t last, int32_t end)
{
    if (last < first || first < 0 || size_t(last) >= m_Positions.size())
        return;
    const bool geometry = m_Settings.alignByGeometry;
    const float left = geometry ? m_Output[size_t(first) * 4].position.x : m_Positions[first].x;
    const float right =
        geometry ? m_Output[size_t(last) * 4 + 1].position.x : m_Positions[last].x + m_Widths[last];
    float dx = 0.0f;
    switch (m_Settings.alignment)
    {
        case TextLineAlignment::kLeft:
            dx = -Snap(left);
            break;
        case TextLineAlignment::kRight:
            dx = -Snap(right);
            break;
        case TextLineAlignment::kCenter:
            dx = -Snap((left + right) * 0.5f);
            break;
        default:
            return;
    }
    Shift(first, end - first + 1, dx, 0.0f);
}

// Fixes the line's height and base line, checks it against the box and records it. The result dy
// is what Wrap applies to the word it carries over.
bool TextMeshGenerator::NewLine(int32_t first, int32_t end, float& dy)
{
    float largest = 0.0f;
    for (int32_t i = first; i < end && size_t(i) < m_Sizes.size(); ++i)
        largest = std::max(largest, m_Sizes[i]);
    const float s = float(TruncToInt(largest));
    const float asc = Ascent(s), desc = Descent(s), ls = Spacing(s);
    const float leading = ls - (asc - desc);
    // The first base line lies one ascent down; later ones combine this line's leading and ascent
    // with the previous descent. With ascent 8, descent -2 and spacing 12, the leading is 2 and
    // the steps are 8, then 12.
    dy = m_Lines.empty() ? asc : m_Settings.lineSpacing * (leading + asc - m_PreviousDescent);
    dy = Snap(dy);
    Shift(first, end - first, 0.0f, dy);
    m_Pen.y += dy;

    // A box height of 0 does not mean unlimited, unlike a width of 0: a line whose bottom lies
    // below 0 overflows it.
    if (m_Pen.y - desc > m_Settings.box.y)
    {
        m_Fits = false;
        if (!m_Settings.generateOutOfBounds)
        {
            // The line and everything after it are dropped; the quad of its first character stays
            // as the output's last.
            m_Cursor -= std::min(m_Cursor, size_t(std::max(0, m_Index - first)) * 4);
            // The per-character arrays end at the dropped line while m_CharacterCount keeps its
            // value from Begin, so their own sizes must bound any access.
            m_Positions.resize(size_t(first));
            m_Widths.resize(size_t(first));
            m_Sizes.resize(size_t(first));
            for (dynamic_array<uint16_t>& list : m_Indices)
            {
                // The cursor is a multiple of four, so the indices of a quad are kept or removed
                // together and no triangle is split.
                const auto kept = std::remove_if(list.begin(), list.end(),
                                                 [this](uint16_t index) { return index >= m_Cursor; });
                list.resize(size_t(kept - list.begin()));
            }
            return false;
        }
    }

    if (m_Settings.alignByGeometry)
    {
        // Runs after the shift above, so it measures the line's vertices at their final height.
        const size_t from = size_t(first) * 4, to = std::min(size_t(end) * 4, m_Cursor);
        for (size_t v = from; v < to; ++v)
        {
            m_Top = std::min(m_Top, m_Output[v].position.y);
            m_Bottom = std::max(m_Bottom, m_Output[v].position.y);
        }
    }
    else
    {
        m_Top = std::min(m_Top, m_Pen.y - asc - (m_Impl.m_UseLegacyBoundsCalculation ? leading : 0.0f));
        m_Bottom = std::max(m_Bottom, m_Pen.y - desc);
    }
    m_PreviousDescent = desc;
    UILineInfo line;
    line.startCharIdx = first;
    line.height = TruncToInt(Scaled(m_Font.GetLineSpacing(), s));
    line.topY = m_Pen.y - asc;
    line.leading = leading;
    m_Lines.push_back(line);
    return true;
}

// Moves cursor positions and vertices together so that they stay in step. The pen is left to the
// callers.
void TextMeshGenerator::Shift(int32_t first, int32_t count, float dx, float dy)
{
    if (first < 0 || count <= 0)
        return;
    const size_t last = std::min(size_t(first) + size_t(count), m_Positions.size());
    for (size_t i = size_t(first); i < last; ++i)
    {
        m_Positions[i].x += dx;
        m_Positions[i].y += dy;
    }
    // The range may reach past the quads written so far, so it is clamped to the cursor.
    const size_t vertexEnd = std::min((size_t(first) + size_t(count)) * 4, m_Cursor);
    for (size_t v = size_t(first) * 4; v < vertexEnd; ++v)
    {
        m_Output[v].position.x += dx;
        m_Output[v].position.y += dy;
    }
}

// Lines were aligned around x = 0, so the rectangle's x depends on the alignment.
Rectf TextMeshGenerator::GetBounds() const
{
    Rectf rect;
    if (m_Lines.empty())
        return rect;
    rect.y = Snap(m_Top);
    rect.height = Snap(m_Bottom) - rect.y;
    const float widest = Snap(m_WidestLine);
    switch (m_Settings.alignment)
    {
        case TextLineAlignment::kLeft:
            rect.width = widest;
            break;
        case TextLineAlignment::kRight:
            rect.x = -widest;
            rect.width = std::fabs(widest);
            break;
        case TextLineAlignment::kCenter:
            // Half the width is rounded separately: a widest line of 25 at a pixel scale of 1
            // gives x = -13 and a right edge at 12.
            rect.x = -Snap(m_WidestLine * 0.5f);
            rect.width = widest;
            break;
        default:
            break;
    }
    return rect;
}

// TMP_TextBase's quads (see TextBase.h): the corner vertices of a glyph or a sprite and their copy
// into the mesh buffer of the character's material, and the decoration quads (underline and
// strike-through lines, highlight boxes) appended to mesh buffer 0 after the character quads.

#include <algorithm>
#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "Managed/TextMesh/Utilities/TextMeshValueHelpers.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace TextMesh
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Color32;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

// The back face's colour in a volumetric quad.
constexpr Color32 kBackFaceColor{255, 255, 128, 255};
// A line is three quads side by side: a left cap, a stretched middle and a right cap. The vertex
// and uv tables in BuildLineDecoration hold one entry per vertex in that order.
constexpr std::int32_t kLineVertices = 12;
constexpr std::int32_t kHighlightVertices = 4;
// The middle quad of a line samples this fraction either side of the glyph's centre column.
constexpr float kCentreSliver = 0.001f;

void LogQuadError(TMP_TextBase* text, const std::string& message)
{
    RazezAraruz::Debug::LogErrorWithContext(scripting::StringNew(message.c_str()), text);
}

// The current character's record, or null (with an error) when the text info has none for it.
TMP_CharacterInfo* CurrentRecord(TMP_TextBase* text, const char* operation)
{
    TMP_TextInfo* info = text->m_TextInfo;
    const std::int32_t i = text->m_CharacterCount;
    // The sign is tested before the cast, because a negative index turned into size_t becomes a
    // huge number. The null test comes first so that info is not read through a null pointer.
    if (info == nullptr || i < 0 ||
        static_cast<std::size_t>(i) >= scripting::ArrayLength(info->characterInfo))
    {
        LogQuadError(text,
                     std::string(operation) + ": the text has no character record " + std::to_string(i));
        return nullptr;
    }
    return &info->Characters()[i];
}

// Sets positions only. The colours and uv of the same corners are filled later in the Record call,
// and uv keeps its earlier values when that call returns early.
void CopyCornerPositions(TMP_CharacterInfo& r)
{
    r.vertexBottomLeft.position = r.bottomLeft;
    r.vertexTopLeft.position = r.topLeft;
    r.vertexTopRight.position = r.topRight;
    r.vertexBottomRight.position = r.bottomRight;
}

// The parameters go top left, top right, bottom left, bottom right. This is not the mesh order
// used in CopyQuadToMeshBuffers (bottom left, top left, top right, bottom right), so take care
// when passing four different colours.
void SetCornerColors(TMP_CharacterInfo& r, Color32 topLeft, Color32 topRight, Color32 bottomLeft,
                     Color32 bottomRight)
{
    r.vertexTopLeft.color = topLeft;
    r.vertexTopRight.color = topRight;
    r.vertexBottomLeft.color = bottomLeft;
    r.vertexBottomRight.color = bottomRight;
}

// Color32 of (corner × c), in float colour arithmetic.
Color32 Times(Color corner, Color c)
{
    return Color::ToColor32(Color::op_Multiply(corner, c));
}

// The glyph's corner colours: one vertex colour, or the four gradient colours times it.
void ApplyGradient(TMP_CharacterInfo& r, const TMP_VertexGradient& g, Color32 vertexColor)
{
    const Color c = Color32::ToColor(vertexColor);
    SetCornerColors(r, Times(g.topLeft, c), Times(g.topRight, c), Times(g.bottomLeft, c),
                    Times(g.bottomRight, c));
}

// Dereferences g, so callers ask IsSet first.
TMP_VertexGradient CornersOf(const TMP_ColorGradient* g)
{
    return TMP_VertexGradient::Of(g->topLeft, g->topRight, g->bottomLeft, g->bottomRight);
}

// Every corner colour multiplied by the matching corner of g, either as floats (glyphs) or by the
// package's byte multiply (sprites).
void TintCornersFloat(TMP_CharacterInfo& r, const TMP_VertexGradient& g)
{
    // Multiplies into the colour already stored in the record, so the base colours must have been
    // set by SetCornerColors before.
    r.vertexTopLeft.color = Times(g.topLeft, Color32::ToColor(r.vertexTopLeft.color));
    r.vertexTopRight.color = Times(g.topRight, Color32::ToColor(r.vertexTopRight.color));
    r.vertexBottomLeft.color = Times(g.bottomLeft, Color32::ToColor(r.vertexBottomLeft.color));
    r.vertexBottomRight.color = Times(g.bottomRight, Color32::ToColor(r.vertexBottomRight.color));
}

// Here each gradient corner becomes bytes before the multiply, while TintCornersFloat multiplies
// first and converts once. The two may round differently and are not interchangeable.
void TintCornersBytes(TMP_CharacterInfo& r, const TMP_VertexGradient& g)
{
    r.vertexTopLeft.color = MultiplyColors(r.vertexTopLeft.color, Color::ToColor32(g.topLeft));
    r.vertexTopRight.color = MultiplyColors(r.vertexTopRight.color, Color::ToColor32(g.topRight));
    r.vertexBottomLeft.color = MultiplyColors(r.vertexBottomLeft.color, Color::ToColor32(g.bottomLeft));
    r.vertexBottomRight.color = MultiplyColors(r.vertexBottomRight.color, Color::ToColor32(g.bottomRight));
}

bool IsSet(TMP_ColorGradient* gradient)
{
    return RazezAraruz::Object::IsAlive(gradient);
}

// Signed 64-bit, so that lengths compare correctly with negative indices and with sums that would
// not fit in 32 bits.
std::int64_t LengthOf(scripting::Array* array)
{
    return static_cast<std::int64_t>(scripting::ArrayLength(array));
}

// Whether the four per-vertex arrays the quads fill hold `end` vertices.
bool HoldsVertices(const TMP_MeshInfo& b, std::int64_t end)
{
    return LengthOf(b.vertices) >= end && LengthOf(b.texCoords0) >= end && LengthOf(b.texCoords1) >= end &&
           LengthOf(b.vertexColors) >= end;
}

// A volumetric buffer has 36 indices per 8 vertices, a flat one 6 per 4.
bool HasVolumetricLayout(const TMP_MeshInfo& b)
{
    // With one character, a volumetric buffer gives 36 * 2 = 72 > 8 * 3 = 24, and a flat one gives
    // 6 * 2 = 12, which is not above 4 * 3 = 12. An empty buffer counts as flat.
    return LengthOf(b.triangles) * 2 > LengthOf(b.vertices) * 3;
}

Vector3 Offset(Vector3 v, float dx, float dy)
{
    return Vector3{v.x + dx, v.y + dy, v.z};
}

// The (u, v) pair packed into the second channel, with the distance-field scale.
Vector2 Packed(float u, float v, float sdfScale)
{
    return Vector2{TMP_TextBase::PackTexCoord(u, v), std::fabs(sdfScale)};
}
// The per-vertex arrays a quad fills, from vertex `first` on.
struct VertexSpan
{
    Vector3* positions;
    Vector2* uv0;
    Vector2* uv1;
    Color32* colors;
};

// The pointers go straight into the managed arrays without a bounds check. Call HoldsVertices
// first, and take the span after any Resize, as the builders do by calling DecorationBuffer
// beforehand.
VertexSpan SpanOf(TMP_MeshInfo& b, std::int32_t first)
{
    return VertexSpan{scripting::ArrayData<Vector3>(b.vertices) + first,
                      scripting::ArrayData<Vector2>(b.texCoords0) + first,
                      scripting::ArrayData<Vector2>(b.texCoords1) + first,
                      scripting::ArrayData<Color32>(b.vertexColors) + first};
}

// Buffer 0 with room for `count` vertices at `index`, grown in its own layout when too short; null
// (with a warning or an error) when the text cannot draw the decoration.
TMP_MeshInfo* DecorationBuffer(TMP_TextBase* text, std::int32_t index, std::int32_t count)
{
    // Both builders dereference m_UnderlineGlyph and m_FontAsset->faceInfo without tests of their
    // own; they rely on this function returning null when either is missing.
    if (text->m_UnderlineGlyph == nullptr)
    {
        // The setting hides only the message; the decoration is skipped either way.
        if (!TMP_Settings::get_silenceMissingCharacterWarnings())
            RazezAraruz::Debug::LogWarningWithContext(
                scripting::StringNew("The font of the text has no underline character (code 95): "
                                     "underlines, strike-throughs and highlights are not drawn."),
                text);
        return nullptr;
    }
    TMP_TextInfo* info = text->m_TextInfo;
    const TMP_FaceInfo* face = text->m_FontAsset != nullptr ? text->m_FontAsset->faceInfo : nullptr;
    if (info == nullptr || LengthOf(info->meshInfo) == 0 || face == nullptr)
    {
        RazezAraruz::Debug::LogErrorWithContext(
            scripting::StringNew(
                "A text decoration has no font face or mesh buffer to go to; it is not drawn."),
            text);
        return nullptr;
    }
    TMP_MeshInfo& b = info->MeshBuffers()[0];
    const std::int64_t end = static_cast<std::int64_t>(index) + count;
    // A negative index is kept out of the resize and rejected below, so a call that is bound to
    // fail does not touch the buffer.
    if (index >= 0 && LengthOf(b.vertices) < end)
    {
        // The layout is deduced from the current array lengths, so it has to be read before Resize
        // changes them.
        const bool volumetric = HasVolumetricLayout(b);
        const std::int64_t perCharacter = volumetric ? 8 : 4;
        // Rounds up to whole characters. A line at vertex 6 of a flat buffer ends at 18, and (18 +
        // 3) / 4 = 5 characters give 20 vertices; rounding down would leave the last two without
        // room.
        const std::int64_t characters = (end + perCharacter - 1) / perCharacter;
        b.Resize(static_cast<std::int32_t>(std::min<std::int64_t>(characters, kMaxFlatCharacters)),
                 volumetric);
    }
    // Needed even after a resize: the character count is capped at kMaxFlatCharacters, so the
    // buffer can still be too short for the decoration.
    if (index < 0 || !HoldsVertices(b, end))
    {
        RazezAraruz::Debug::LogErrorWithContext(
            scripting::StringNew(("Mesh buffer 0 cannot hold a text decoration at vertex " +
                                  std::to_string(index) + "; it is not drawn.")
                                     .c_str()),
            text);
        return nullptr;
    }
    return &b;
}
} // namespace

// Works in three stages on the current character's record: positions, then colours, then atlas uv.
// The corner positions must already be in the record, and the result reaches the mesh only through
// CopyQuadToMeshBuffers.
void TMP_TextBase::RecordGlyphQuad(float padding, float stylePadding, Color32 vertexColor)
{
    TMP_CharacterInfo* record = CurrentRecord(this, "RecordGlyphQuad");
    if (record == nullptr)
        return;
    TMP_CharacterInfo& r = *record;
    CopyCornerPositions(r);

    // The more transparent of the two alphas wins: 128 against 255 gives 128. Every colour branch
    // below starts from this capped value.
    vertexColor.a = std::min(vertexColor.a, m_Color32.a);
    // A stack with a single entry does not count as a tag in effect. When one is, its flat colour
    // replaces the vertex gradient, unless tags are overridden.
    const bool colorTagInEffect = !m_OverrideColorTags && m_ColorStack.count > 1;
    if (!m_UseVertexGradient || colorTagInEffect)
        SetCornerColors(r, vertexColor, vertexColor, vertexColor, vertexColor);
    else if (IsSet(m_GradientPreset))
        ApplyGradient(r, CornersOf(m_GradientPreset), vertexColor);
    else
        ApplyGradient(r, m_VertexGradient, vertexColor);
    // Applied on top of whichever colours were chosen above, including the flat ones, so it
    // multiplies with a vertex gradient and does not replace it.
    if (IsSet(m_CurrentGradient))
        TintCornersFloat(r, CornersOf(m_CurrentGradient));

    const TMP_FaceInfo* face = m_CurrentFontAsset != nullptr ? m_CurrentFontAsset->faceInfo : nullptr;
    // Positions and colours are already written at this point; only the uv is left as it was.
    if (m_CachedElement == nullptr || face == nullptr)
        return;
    const float s = m_PaddingPropertyPresent ? stylePadding : 0.0f;
    const float p = padding;
    const TMP_TextElement& e = *m_CachedElement;
    const float W = face->atlasWidth;
    const float H = face->atlasHeight;
    const float left = (e.x - p - s) / W;
    // The glyph's y grows downwards in the atlas while v grows upwards, hence the 1 - ... and the
    // height in the bottom edge. With H = 512, y = 50, height = 30, p = 5 and s = 0, the bottom is
    // 1 - 85/512 and the top 1 - 45/512. Padding widens the rectangle on all four sides.
    const float bottom = 1.0f - (e.y + p + s + e.height) / H;
    const float top = 1.0f - (e.y - p - s) / H;
    const float right = (e.x + p + s + e.width) / W;
    r.vertexBottomLeft.uv = Vector2{left, bottom};
    r.vertexTopLeft.uv = Vector2{left, top};
    r.vertexTopRight.uv = Vector2{right, top};
    r.vertexBottomRight.uv = Vector2{right, bottom};
}

void TMP_TextBase::RecordSpriteQuad(Color32 vertexColor)
{
    TMP_CharacterInfo* record = CurrentRecord(this, "RecordSpriteQuad");
    if (record == nullptr)
        return;
    TMP_CharacterInfo& r = *record;
    CopyCornerPositions(r);

    // Once a sprite of the pass is tinted, the following ones are too.
    if (m_TintSprites)
        m_TintSprite = true;
    // Without tinting the sprite ignores the rgb of the vertex colour and keeps m_SpriteColor.
    Color32 c = m_TintSprite ? MultiplyColors(m_SpriteColor, vertexColor) : m_SpriteColor;
    c.a = c.a < m_Color32.a ? std::min(c.a, vertexColor.a) : m_Color32.a;
    SetCornerColors(r, c, c, c, c);
    // Both gradients need m_TintSprite, so an untinted sprite stays one colour. When both apply,
    // the second multiplies the result of the first.
    if (m_UseVertexGradient && m_TintSprite)
        TintCornersBytes(r, IsSet(m_GradientPreset) ? CornersOf(m_GradientPreset) : m_VertexGradient);
    if (IsSet(m_CurrentGradient) && m_TintSprite)
        TintCornersBytes(r, CornersOf(m_CurrentGradient));

    RazezAraruz::Texture* sheet = m_CurrentSpriteAsset != nullptr ? m_CurrentSpriteAsset->sheet : nullptr;
    if (m_CachedElement == nullptr || !RazezAraruz::Object::IsAlive(sheet))
        return;
    const TMP_TextElement& e = *m_CachedElement;
    const auto W = static_cast<float>(sheet->get_width());
    const auto H = static_cast<float>(sheet->get_height());
    const float left = e.x / W;
    const float right = (e.x + e.width) / W;
    // Unlike glyphs, sprites have no padding and no flip: y is taken as counted from the bottom of
    // the sheet. With H = 256, y = 64 and height = 32, v runs from 0.25 to 0.375.
    const float bottom = e.y / H;
    const float top = (e.y + e.height) / H;
    r.vertexBottomLeft.uv = Vector2{left, bottom};
    r.vertexTopLeft.uv = Vector2{left, top};
    r.vertexTopRight.uv = Vector2{right, top};
    r.vertexBottomRight.uv = Vector2{right, bottom};
}

// Appends the recorded quad at the buffer's usedVertexCount. All checks come before the first
// write, so a rejected character changes neither its record nor the buffer.
void TMP_TextBase::CopyQuadToMeshBuffers(std::int32_t characterIndex, bool volumetric)
{
    TMP_TextInfo* info = m_TextInfo;
    if (info == nullptr || characterIndex < 0 || characterIndex >= LengthOf(info->characterInfo))
    {
        LogQuadError(this, "The text has no character record " + std::to_string(characterIndex) + " to copy");
        return;
    }
    TMP_CharacterInfo& r = info->Characters()[characterIndex];
    const std::int32_t m = r.materialReferenceIndex;
    if (m < 0 || m >= LengthOf(info->meshInfo))
    {
        LogQuadError(this, "Character " + std::to_string(characterIndex) + " names mesh buffer " +
                               std::to_string(m) + ", which the text does not have");
        return;
    }
    TMP_MeshInfo& b = info->MeshBuffers()[m];
    const std::int32_t v = b.usedVertexCount;
    const std::int32_t count = volumetric ? 8 : 4;
    // The sum is done in 64 bits so that a large vertex count cannot overflow and pass the test.
    if (v < 0 || !HoldsVertices(b, static_cast<std::int64_t>(v) + count))
    {
        LogQuadError(this, "Mesh buffer " + std::to_string(m) + " has no room for character " +
                               std::to_string(characterIndex) + " at vertex " + std::to_string(v));
        return;
    }
    // Ties the record to its place in the buffer; for a volumetric quad this is the first vertex
    // of the front face.
    r.vertexIndex = v;

    // This order, bottom left and then round by way of the top, is the one the decoration quads
    // follow too.
    const TMP_CornerVertex* corners[4] = {&r.vertexBottomLeft, &r.vertexTopLeft, &r.vertexTopRight,
                                          &r.vertexBottomRight};
    const auto [positions, uv0, uv1, colors] = SpanOf(b, v);
    const float depth = m_FontSize * m_FontScale;
    for (std::int32_t k = 0; k < 4; ++k)
    {
        const TMP_CornerVertex& corner = *corners[k];
        positions[k] = corner.position;
        uv0[k] = corner.uv;
        uv1[k] = corner.uv2;
        colors[k] = corner.color;
        if (!volumetric)
            continue;
        // The back face repeats x, y and both uv channels and is moved along z by depth. With v =
        // 16 the front takes vertices 16 to 19, the back 20 to 23, and the used count becomes 24.
        positions[4 + k] = Vector3{corner.position.x, corner.position.y, corner.position.z + depth};
        uv0[4 + k] = corner.uv;
        uv1[4 + k] = corner.uv2;
        colors[4 + k] = kBackFaceColor;
    }
    b.usedVertexCount = v + count;
}

// On success index moves past the twelve vertices written, so the caller can pass it on to the
// next decoration. When DecorationBuffer returns null, index and buffer content for the line stay
// as they are.
void TMP_TextBase::BuildLineDecoration(Vector3 start, Vector3 end, std::int32_t& index, float startScale,
                                       float endScale, float maxScale, float sdfScale, Color32 color)
{
    TMP_MeshInfo* buffer = DecorationBuffer(this, index, kLineVertices);
    if (buffer == nullptr)
        return;
    const auto [v, uv0, uv1, colors] = SpanOf(*buffer, index);

    // Puts both ends at the lower of the two heights, so the line is level even if the characters
    // at its ends differ.
    start.y = end.y = std::min(start.y, end.y);
    const TMP_TextElement& g = *m_UnderlineGlyph;
    const float p = m_Padding;
    // Each cap is half the glyph wide, or half the line when the line is shorter than the glyph.
    // With a glyph width of 10 and maxScale 2, a line of 50 gets caps of 10 and a middle of 30; a
    // line of 12 gets caps of 6 and an empty middle, so the caps never overlap.
    const float seg =
        end.x - start.x < g.width * maxScale ? (end.x - start.x) * 0.5f : g.width * 0.5f * maxScale;
    const float top = p * maxScale;
    const float bottom = -(g.height + p) * maxScale;

    v[0] = Offset(start, 0.0f, bottom);
    v[1] = Offset(start, 0.0f, top);
    v[2] = Offset(v[1], seg, 0.0f);
    v[3] = Offset(v[0], seg, 0.0f);
    // Neighbouring quads share positions but not vertices, because the uv jumps at the seam from
    // the cap to the centre sliver.
    v[4] = v[3];
    v[5] = v[2];
    v[6] = Offset(end, -seg, top);
    v[7] = Offset(end, -seg, bottom);
    v[8] = v[7];
    v[9] = v[6];
    v[10] = Offset(end, 0.0f, top);
    v[11] = Offset(end, 0.0f, bottom);

    const TMP_FaceInfo& face = *m_FontAsset->faceInfo;
    const float W = face.atlasWidth;
    const float H = face.atlasHeight;
    // The caps are drawn at maxScale, so the sampled side padding is scaled down for ends with a
    // smaller scale: p = 5, startScale 1 and maxScale 2 give 2.5.
    const float sp = p * startScale / maxScale;
    const float ep = p * endScale / maxScale;
    const Vector2 A{(g.x - sp) / W, 1.0f - (g.y + p + g.height) / H};
    const Vector2 B{A.x, 1.0f - (g.y - p) / H};
    const Vector2 C{(g.x - sp + g.width * 0.5f) / W, B.y};
    const Vector2 D{C.x, A.y};
    const Vector2 E{(ep + g.x + g.width * 0.5f) / W, B.y};
    const Vector2 F{E.x, A.y};
    const Vector2 G{(ep + g.x + g.width) / W, B.y};
    const Vector2 K{G.x, A.y};
    // The sliver's width is proportional to C.x: at 0.5 it runs from 0.4995 to 0.5005. Sampling so
    // narrow a strip keeps the middle even however far it is stretched.
    const float sliverLeft = C.x + C.x * -kCentreSliver;
    const float sliverRight = C.x + C.x * kCentreSliver;
    const Vector2 uvs[kLineVertices] = {
        A, B, C, D, {sliverLeft, A.y}, {sliverLeft, B.y}, {sliverRight, B.y}, {sliverRight, A.y}, F, E, G, K};
    std::copy(uvs, uvs + kLineVertices, uv0);

    // The second channel maps the line's length to 0 .. 1 (a line without length maps to 0).
    const float length = end.x - start.x;
    // Reads the positions written above, so it must run after them. The init-capture is there
    // because C++17 does not let a lambda capture the structured binding v directly.
    const auto along = [&, line = v](std::int32_t k)
    { return length != 0.0f ? (line[k].x - start.x) / length : 0.0f; };
    // For a line from x = 10 to 60 with caps of 10, u2 and u4 are 0.2 and u6 and u8 are 0.8. Equal
    // values at the seams keep the channel continuous over the three quads.
    const float u2 = along(2);
    const float u4 = along(4);
    const float u6 = along(6);
    const float u8 = along(8);
    const Vector2 second[kLineVertices] = {
        Packed(0.0f, 0.0f, sdfScale), Packed(0.0f, 1.0f, sdfScale), Packed(u2, 1.0f, sdfScale),
        Packed(u2, 0.0f, sdfScale),   Packed(u4, 0.0f, sdfScale),   Packed(u4, 1.0f, sdfScale),
        Packed(u6, 1.0f, sdfScale),   Packed(u6, 0.0f, sdfScale),   Packed(u8, 0.0f, sdfScale),
        Packed(u8, 1.0f, sdfScale),   Packed(1.0f, 1.0f, sdfScale), Packed(1.0f, 0.0f, sdfScale)};
    std::copy(second, second + kLineVertices, uv1);

    color.a = std::min(color.a, m_Color32.a);
    std::fill(colors, colors + kLineVertices, color);
    index += kLineVertices;
}

// Shares DecorationBuffer and the index rule with BuildLineDecoration: index moves on by four only
// when the quad was written.
void TMP_TextBase::BuildHighlightQuad(Vector3 start, Vector3 end, std::int32_t& index, Color32 color)
{
    TMP_MeshInfo* buffer = DecorationBuffer(this, index, kHighlightVertices);
    if (buffer == nullptr)
        return;
    const auto [v, uv0, uv1, colors] = SpanOf(*buffer, index);

    // Start and end are opposite corners. With start at the lower left, the order is the same as
    // for characters: bottom left, top left, top right, bottom right.
    v[0] = start;
    v[1] = Vector3{start.x, end.y, 0.0f};
    v[2] = end;
    v[3] = Vector3{end.x, start.y, 0.0f};

    const TMP_TextElement& g = *m_UnderlineGlyph;
    const TMP_FaceInfo& face = *m_FontAsset->faceInfo;
    // All four vertices sample the single point at the middle of the underline glyph, so the box
    // gets one uniform atlas value over its whole area.
    const Vector2 centre{(g.x + g.width * 0.5f) / face.atlasWidth,
                         1.0f - (g.y + g.height * 0.5f) / face.atlasHeight};
    std::fill(uv0, uv0 + kHighlightVertices, centre);
    std::fill(uv1, uv1 + kHighlightVertices, Vector2{0.0f, 1.0f});

    color.a = std::min(color.a, m_Color32.a);
    std::fill(colors, colors + kHighlightVertices, color);
    index += kHighlightVertices;
}
} // namespace TextMesh

// The generation pass's finishing walk (see TextGenerationRun.h): the anchor of the whole text, the
// horizontal alignment or justification of each line, the second UV (mapping modes and packing with
// the distance-field scale), the visibility limits, the copy of each quad into its mesh buffer, the
// final character and line records, the counts, and the upload through the component's hooks
// (defined here for both components).

#include <algorithm>
#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/Assets/MaterialReferences.h"
#include "Managed/TextMesh/TextComponents/SubMesh.h"
#include "Managed/TextMesh/TextComponents/SubMeshUI.h"
#include "Managed/TextMesh/TextComponents/TextCharacterClasses.h"
#include "Managed/TextMesh/TextComponents/TextGenerationRun.h"
#include "Managed/TextMesh/Utilities/TextMeshTextEvents.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace TextMesh
{
namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

// The additional canvas channels the text shader reads: texture coordinate 1, normal, tangent.
constexpr std::int32_t kTextShaderChannels = 1 | 8 | 16;
// Both axes use the same mode numbers; the horizontal and the vertical setting each choose one.
constexpr std::int32_t kMappingCharacter = 0;
constexpr std::int32_t kMappingLine = 1;
constexpr std::int32_t kMappingParagraph = 2;
constexpr std::int32_t kMappingMatchAspect = 3;
constexpr std::int32_t kMiddleJustified = kAlignMiddle + kAlignJustified;

bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::IsAlive(object);
}

bool IsHorizontalPart(std::int32_t h)
{
    return h == kAlignLeft || h == kAlignCenter || h == kAlignRight || h == kAlignJustified ||
           h == kAlignFlush || h == kAlignGeometryCenter;
}

bool IsVerticalPart(std::int32_t v)
{
    return v == kAlignTop || v == kAlignMiddle || v == kAlignBottom || v == kAlignBaseline ||
           v == kAlignMidline || v == kAlignCapline;
}

// The horizontal part of one of the recognised alignments, or 0.
std::int32_t HorizontalPartOf(std::int32_t alignment)
{
    // The low byte holds the horizontal part and the remainder the vertical one. Both must be
    // recognised: if either is unknown, both functions return 0, and Finish then leaves the anchor
    // at zero and the justification unchanged.
    const std::int32_t h = alignment & 0xFF;
    return IsHorizontalPart(h) && IsVerticalPart(alignment - h) ? h : 0;
}

std::int32_t VerticalPartOf(std::int32_t alignment)
{
    const std::int32_t h = alignment & 0xFF;
    return IsHorizontalPart(h) && IsVerticalPart(alignment - h) ? alignment - h : 0;
}

Vector3 Plus(Vector3 a, Vector3 b)
{
    return Vector3{a.x + b.x, a.y + b.y, a.z + b.z};
}

// A null array, an index out of range and a destroyed sub-mesh all give null, so callers need a
// single test.
template <class SubMeshType>
SubMeshType* SubMeshSlot(scripting::Array* slots, std::int32_t index)
{
    if (slots == nullptr || index < 0 || static_cast<std::size_t>(index) >= scripting::ArrayLength(slots))
        return nullptr;
    SubMeshType* sub = scripting::ArrayData<SubMeshType*>(slots)[index];
    return Alive(sub) ? sub : nullptr;
}

// The vertices go first, because the UV and colour arrays have to match the mesh's vertex count.
// The bounds come last, as they are computed from the new positions.
void UploadBuffer(TMP_MeshInfo& buffer, RazezAraruz::Mesh* mesh)
{
    if (!Alive(mesh))
        return;
    mesh->MarkDynamic();
    mesh->set_vertices(buffer.vertices);
    mesh->set_uv(buffer.texCoords0);
    mesh->set_uv2(buffer.texCoords1);
    mesh->set_colors32(buffer.vertexColors);
    mesh->RecalculateBounds();
}

// The smaller of the two counts is used, so a loop over the buffers cannot run past the array when
// there are more materials than buffers.
std::int32_t BufferCount(TMP_TextInfo* info)
{
    if (info->meshInfo == nullptr)
        return 0;
    return std::min(info->materialCount, static_cast<std::int32_t>(scripting::ArrayLength(info->meshInfo)));
}

// Buffer 0 to the text's mesh (then `afterMain`); every further buffer's unused vertices zeroed and,
// with a live sub-mesh in its slot, uploaded to that sub-mesh's mesh (then `eachSubMesh`).
template <class SubMeshType, class AfterMain, class EachSubMesh>
void UploadBuffers(TMP_TextBase& t, scripting::Array* slots, AfterMain&& afterMain, EachSubMesh&& eachSubMesh)
{
    TMP_TextInfo* info = t.m_TextInfo;
    const std::int32_t count = BufferCount(info);
    if (count < 1)
        return;
    TMP_MeshInfo* buffers = info->MeshBuffers();
    // Reordering happens just before each upload and changes the buffers themselves, so from then
    // on the quads lie in reversed order.
    const bool reorder = t.m_SortingOrderMode != static_cast<std::int32_t>(VertexSortingOrder::AsLaidOut);
    if (reorder)
        buffers[0].ReorderQuads(VertexSortingOrder::Reversed);
    UploadBuffer(buffers[0], t.m_Mesh);
    // This must run before the sub-meshes, because the UI text reads its renderer's colour here
    // and passes it on to them.
    afterMain();
    for (std::int32_t k = 1; k < count; ++k)
    {
        buffers[k].ZeroUnusedPositions();
        SubMeshType* sub = SubMeshSlot<SubMeshType>(slots, k);
        // An empty slot is skipped and the later ones are still uploaded. Its buffer has had its
        // unused vertices zeroed all the same.
        if (sub == nullptr)
            continue;
        if (reorder)
            buffers[k].ReorderQuads(VertexSortingOrder::Reversed);
        UploadBuffer(buffers[k], sub->get_mesh());
        eachSubMesh(sub);
    }
}

// Reading the scale also stores it. LossyScaleToRewrite compares against that stored value, so
// each generation sets the reference for later scale changes. Without a live transform the scale
// is 1.
float LossyScaleY(TMP_TextBase& t)
{
    RazezAraruz::Transform* transform = t.get_transform();
    const float lossy = Alive(transform) ? transform->get_lossyScale().y : 1.0f;
    t.m_LastLossyScaleY = lossy;
    return lossy;
}

// Where v lies from lo (0) to hi (1).
float Along(float v, float lo, float hi)
{
    // With 10 to 30 as the span, 15 gives 0.25. Values outside the span fall below 0 or above 1.
    // If both ends are equal the division gives infinity or NaN, which is why the packing in
    // Finish tests for finite values.
    return (v - lo) / (hi - lo);
}

// The four second-UV corners of a glyph, from the positions of its vertices (before the offset).
struct UVCorners
{
    // Held by reference, so every assignment below goes straight into the character's record.
    TMP_CharacterInfo& ci;

    Vector2& bl() { return ci.vertexBottomLeft.uv2; }
    Vector2& tl() { return ci.vertexTopLeft.uv2; }
    Vector2& tr() { return ci.vertexTopRight.uv2; }
    Vector2& br() { return ci.vertexBottomRight.uv2; }
    // Each x from its position (+ shift) between lo and hi, + offset.
    void SpanX(float lo, float hi, float shift, float offset)
    {
        bl().x = Along(ci.vertexBottomLeft.position.x + shift, lo, hi) + offset;
        tl().x = Along(ci.vertexTopLeft.position.x + shift, lo, hi) + offset;
        tr().x = Along(ci.vertexTopRight.position.x + shift, lo, hi) + offset;
        br().x = Along(ci.vertexBottomRight.position.x + shift, lo, hi) + offset;
    }
    // The bottom-left and top-left y from their positions between lo and hi, + offset; the right
    // corners copy them straight, or crossed (top right from the bottom left) for the aspect mapping.
    void SpanY(float lo, float hi, float offset, bool crossed)
    {
        bl().y = Along(ci.vertexBottomLeft.position.y, lo, hi) + offset;
        tl().y = Along(ci.vertexTopLeft.position.y, lo, hi) + offset;
        tr().y = crossed ? bl().y : tl().y;
        br().y = crossed ? tl().y : bl().y;
    }
    // The values come in the order bottom left, top left, top right, bottom right. Set(0, 0, 1, 1,
    // false) thus puts x at 0 on the left edge and 1 on the right.
    void Set(float blv, float tlv, float trv, float brv, bool y)
    {
        (y ? bl().y : bl().x) = blv;
        (y ? tl().y : tl().x) = tlv;
        (y ? tr().y : tr().x) = trv;
        (y ? br().y : br().x) = brv;
    }
};

// The texture mapping of a visible glyph's second UV (before packing).
void MapSecondUV(TMP_CharacterInfo& ci, const TMP_LineInfo& line, const TMP_Extents& mesh,
                 float justification, float uvOffset, std::int32_t horizontal, std::int32_t vertical,
                 bool& matchAspectLogged)
{
    // The horizontal mapping runs first, because the vertical aspect mapping reads the x values it
    // leaves. The horizontal aspect mapping needs y values before that, so it writes temporary
    // crossed ones, which the vertical switch then replaces.
    UVCorners c{ci};
    const TMP_Extents& le = line.lineExtents;
    const float aspect = ci.aspectRatio;
    switch (horizontal)
    {
        case kMappingCharacter:
            c.Set(0.0f, 0.0f, 1.0f, 1.0f, false);
            break;
        case kMappingLine:
            c.SpanX(le.min.x, le.max.x, 0.0f, uvOffset);
            break;
        case kMappingParagraph:
            // The positions have not been aligned yet, so the line's justification is added to
            // find where the glyph lies within the paragraph.
            c.SpanX(mesh.min.x, mesh.max.x, justification, uvOffset);
            break;
        case kMappingMatchAspect:
        {
            switch (vertical)
            {
                case kMappingCharacter:
                    c.Set(0.0f, 1.0f, 0.0f, 1.0f, true);
                    break;
                case kMappingLine:
                    c.SpanY(le.min.y, le.max.y, uvOffset, true);
                    break;
                case kMappingParagraph:
                    c.SpanY(mesh.min.y, mesh.max.y, uvOffset, true);
                    break;
                case kMappingMatchAspect:
                    // The flag belongs to the caller's walk, so the message appears at most once
                    // in each generation, not once for each glyph.
                    if (!matchAspectLogged)
                    {
                        matchAspectLogged = true;
                        RazezAraruz::Debug::Log(scripting::StringNew(
                            "Both texture mappings are set to match the aspect; the horizontal one uses the "
                            "vertical coordinates as they are."));
                    }
                    break;
                default:
                    break;
            }
            // Centres the mapped width in the 0 to 1 range. With y from 0 to 1 and an aspect of
            // 0.5, xDelta is 0.25, so x runs from 0.25 to 0.75.
            const float xDelta = (1.0f - (c.bl().y + c.tl().y) * aspect) / 2.0f;
            const float left = c.bl().y * aspect + xDelta + uvOffset;
            const float right = c.tl().y * aspect + xDelta + uvOffset;
            c.Set(left, left, right, right, false);
            break;
        }
        default:
            break;
    }
    switch (vertical)
    {
        case kMappingCharacter:
            c.Set(0.0f, 1.0f, 1.0f, 0.0f, true);
            break;
        case kMappingLine:
            // The height comes from the line's ascender and descender, so the glyphs of a line
            // share one vertical scale whatever their own heights.
            c.SpanY(line.descender, line.ascender, 0.0f, false);
            break;
        case kMappingParagraph:
            c.SpanY(mesh.min.y, mesh.max.y, 0.0f, false);
            break;
        case kMappingMatchAspect:
        {
            // The counterpart for y, dividing by the aspect. With x from 0 to 1 and an aspect of
            // 2, y runs from 0.25 to 0.75.
            const float yDelta = (1.0f - (c.bl().x + c.tr().x) / aspect) / 2.0f;
            const float bottom = yDelta + c.bl().x / aspect;
            const float top = yDelta + c.tr().x / aspect;
            c.Set(bottom, top, top, bottom, true);
            break;
        }
        default:
            break;
    }
}
} // namespace

// ---- The components' hooks ----

void TMP_WorldText::SetOverflowMaskingOfText(bool on)
{
    // Acts just when the state differs, so asking repeatedly for the same state does nothing.
    if (on && !m_MaskingEnabled)
        TurnMaskingOn();
    else if (!on && m_MaskingEnabled)
        TurnMaskingOff();
}

void TMP_UIText::SetOverflowMaskingOfText(bool on)
{
    if (on && !m_MaskingEnabled)
        TurnMaskingOn();
    else if (!on && m_MaskingEnabled)
        TurnMaskingOff();
}

float TMP_WorldText::DistanceFieldFactorOfText()
{
    return LossyScaleY(*this);
}

float TMP_UIText::DistanceFieldFactorOfText()
{
    // Called before the canvas test, so the scale is stored even when the factor returned is 1.
    const float lossy = LossyScaleY(*this);
    RazezAraruz::Canvas* canvas = get_canvas();
    if (!Alive(canvas))
        return 1.0f;
    switch (canvas->get_renderMode())
    {
        case RazezAraruz::RenderMode::ScreenSpaceOverlay:
        {
            // On an overlay canvas the canvas's own scale factor is divided out: a lossy scale of
            // 2 under a factor of 2 gives 1. A factor of 0 is left out to avoid the division.
            const float scaleFactor = canvas->get_scaleFactor();
            return scaleFactor != 0.0f ? lossy / scaleFactor : lossy;
        }
        case RazezAraruz::RenderMode::ScreenSpaceCamera:
            // Without a live camera the transform's scale is not used and the factor is 1.
            return Alive(canvas->get_worldCamera()) ? lossy : 1.0f;
        case RazezAraruz::RenderMode::WorldSpace:
            return lossy;
        default:
            return 1.0f;
    }
}

float TMP_WorldText::SubMeshPaddingOfText(std::int32_t index)
{
    // A slot without a live sub-mesh counts as having no padding.
    TMP_SubMesh* sub = SubMeshSlot<TMP_SubMesh>(m_SubMeshes, index);
    return sub != nullptr ? sub->get_padding() : 0.0f;
}

float TMP_UIText::SubMeshPaddingOfText(std::int32_t index)
{
    TMP_SubMeshUI* sub = SubMeshSlot<TMP_SubMeshUI>(m_SubMeshes, index);
    return sub != nullptr ? sub->get_padding() : 0.0f;
}

void TMP_WorldText::UploadGeneratedGeometryOfText()
{
    // Both callbacks are empty because the world text needs no step beyond filling the meshes.
    UploadBuffers<TMP_SubMesh>(
        *this, m_SubMeshes, [] {}, [](TMP_SubMesh*) {});
}

void TMP_UIText::UploadGeneratedGeometryOfText()
{
    RazezAraruz::Canvas* canvas = get_canvas();
    if (Alive(canvas))
    {
        // The channels are combined by OR, so those other users of the canvas switched on stay on:
        // 2 becomes 2 | 25 = 27. The setter is skipped when the value is exactly 25.
        const auto channels = static_cast<std::int32_t>(canvas->get_additionalShaderChannels());
        if (channels != kTextShaderChannels)
            canvas->set_additionalShaderChannels(
                static_cast<RazezAraruz::AdditionalCanvasShaderChannels>(channels | kTextShaderChannels));
    }
    // The colour starts as white and is replaced once the main renderer has been read. Both
    // callbacks capture it by reference, which carries the text's colour to each sub-mesh
    // renderer.
    RazezAraruz::CanvasRenderer* renderer = get_canvasRenderer();
    RazezAraruz::Color color{1.0f, 1.0f, 1.0f, 1.0f};
    UploadBuffers<TMP_SubMeshUI>(
        *this, m_SubMeshes,
        [&]
        {
            if (!Alive(renderer))
                return;
            renderer->SetMesh(m_Mesh);
            color = renderer->GetColor();
        },
        [&](TMP_SubMeshUI* sub)
        {
            RazezAraruz::CanvasRenderer* subRenderer = sub->get_canvasRenderer();
            if (!Alive(subRenderer))
                return;
            subRenderer->SetMesh(sub->get_mesh());
            subRenderer->SetColor(color);
        });
}

// ---- The finishing walk ----

void GenerationRun::Finish()
{
    // Expects a finished layout in the records. Each character is aligned, mapped, tested against
    // the limits, copied and moved, in that order, and the words and decorations are then built
    // from the moved record. State such as the justification runs on from one character to the
    // next.
    TMP_TextInfo* info = t.m_TextInfo;
    TMP_CharacterInfo* characters = Characters();
    const auto lineRecords =
        info->lineInfo != nullptr ? static_cast<std::int32_t>(scripting::ArrayLength(info->lineInfo)) : 0;
    // 1. Decorations go after every character quad of buffer 0.
    FinishDecorations decorations;
    // Ten characters on the first material take 40 vertices, or 80 with volumetric quads, and the
    // first decoration quad starts right after them.
    if (t.m_MaterialReferences != nullptr && scripting::ArrayLength(t.m_MaterialReferences) > 0)
        decorations.lastVertex =
            scripting::ArrayData<MaterialReference>(t.m_MaterialReferences)[0].referenceCount *
            (t.CopiesVolumetricQuads() ? 8 : 4);
    // Buffer 0 is reset before any quad is copied into it. The further buffers have their unused
    // vertices zeroed at upload.
    if (BufferCount(info) >= 1)
        info->MeshBuffers()[0].ResetPositions(false);

    // 2. The anchor.
    Vector3 corner0{};
    // Both corners lie on the rect's left edge, so the anchor fixes the height and the left start,
    // and the justification adds the rest. Without a live rect transform both stay at the origin.
    Vector3 corner1{};
    if (RazezAraruz::RectTransform* rect = t.get_rectTransform(); Alive(rect))
    {
        const RazezAraruz::Rect r = rect->get_rect();
        corner0 = Vector3{r.get_xMin(), r.get_yMin(), 0.0f};
        corner1 = Vector3{r.get_xMin(), r.get_yMax(), 0.0f};
    }
    const Vector3 mid{(corner0.x + corner1.x) * 0.5f, (corner0.y + corner1.y) * 0.5f, 0.0f};
    float A = t.m_MaxAscender;
    float D = visibleDescender;
    // In page mode the shown page is aligned by its own height, not by that of the whole text.
    if (t.m_OverflowMode == kOverflowPage && info->pageInfo != nullptr &&
        pageToDisplay < static_cast<std::int32_t>(scripting::ArrayLength(info->pageInfo)))
    {
        const TMP_PageInfo& page = scripting::ArrayData<TMP_PageInfo>(info->pageInfo)[pageToDisplay];
        A = page.ascender;
        D = page.descender;
    }
    Vector3 anchor{};
    switch (VerticalPartOf(t.m_Alignment))
    {
        case kAlignTop:
            // With the rect's top at 50, a top margin of 3 and an ascender of 12, the anchor's y
            // is 35 and the text's top lies at 47.
            anchor = Plus(corner1, Vector3{marginLeft, -A - marginTop, 0.0f});
            break;
        case kAlignMiddle:
            // An ascender of 12 and a descender of -8 without margins shift the text by -2, so it
            // reaches from 10 to -10 around the middle.
            anchor = Plus(mid, Vector3{marginLeft, -(A + marginTop + D - marginBottom) * 0.5f, 0.0f});
            break;
        case kAlignBottom:
            // With the rect's bottom at -50, a bottom margin of 5 and a descender of -8, the
            // anchor's y is -37 and the text ends at -45.
            anchor = Plus(corner0, Vector3{marginLeft, marginBottom - D, 0.0f});
            break;
        case kAlignBaseline:
            anchor = Plus(mid, Vector3{marginLeft, 0.0f, 0.0f});
            break;
        case kAlignMidline:
            // Centres the extents of the mesh, not the ascender and descender, so the result
            // follows the glyphs that are actually there.
            anchor = Plus(
                mid,
                Vector3{marginLeft,
                        -(t.m_MeshExtents.max.y + marginTop + t.m_MeshExtents.min.y - marginBottom) * 0.5f,
                        0.0f});
            break;
        case kAlignCapline:
            anchor =
                Plus(mid, Vector3{marginLeft, -(t.m_MaxCapHeight - marginTop - marginBottom) * 0.5f, 0.0f});
            break;
        default:
            break;
    }
    // 3. The distance-field factor.
    const float factor = t.DistanceFieldFactor();
    const bool volumetric = t.CopiesVolumetricQuads();
    bool matchAspectLogged = false;

    // Declared outside the loop because justified lines add a step to the previous character's
    // value.
    float justification = 0.0f;
    std::int32_t lastLine = 0;
    std::int32_t spreadLine = -1; // the line whose spread has started
    std::int32_t lineCount = 0;
    bool isFirstSeparator = false;
    // A reference, so the words that RecordWords adds during the walk are seen by the visibility
    // test of the next character.
    const std::int32_t& wordCount = decorations.wordCount;
    const std::int32_t count = std::min(t.m_CharacterCount, characterRecords);
    const bool rtl = t.m_IsRightToLeft;

    // Must run once for each line, after its last character has been aligned and mapped. Until
    // then the alignment and the second UV need the line's values in layout coordinates. The
    // extents are rebuilt from character records that have already been moved.
    const auto finishLine = [&](std::int32_t lineIndex, float offsetY)
    {
        if (lineIndex < 0 || lineIndex >= lineRecords)
            return;
        TMP_LineInfo& line = info->Lines()[lineIndex];
        line.baseline += offsetY;
        line.ascender += offsetY;
        line.descender += offsetY;
        const TMP_CharacterInfo& first = characters[std::clamp(line.firstCharacterIndex, 0, count - 1)];
        const TMP_CharacterInfo& lastVisible =
            characters[std::clamp(line.lastVisibleCharacterIndex, 0, count - 1)];
        line.lineExtents = TMP_Extents::Of(Vector2{first.bottomLeft.x, line.descender},
                                           Vector2{lastVisible.topRight.x, line.ascender});
    };

    for (std::int32_t n = 0; n < count; ++n)
    {
        TMP_CharacterInfo& ci = characters[n];
        const std::int32_t lineIndex = std::clamp(ci.lineNumber, 0, std::max(lineRecords - 1, 0));
        // Without line records there is nothing to align by, so the walk stops before the first
        // character.
        if (lineRecords == 0)
            break;
        const TMP_LineInfo& line = info->Lines()[lineIndex];
        lineCount = lineIndex + 1;
        const float w = line.width;
        const float m = line.marginLeft;
        const float a = line.maxAdvance;
        // 1. Justification.
        switch (HorizontalPartOf(line.alignment))
        {
            case kAlignLeft:
                // In right-to-left text the advance is negative, so -a brings the line's far end
                // to 0.
                justification = rtl ? -a : m;
                break;
            case kAlignCenter:
                // With a width of 200, an advance of 120 and no margin the line starts at 40. A
                // right-to-left advance of -120 starts it at 160, and it runs back to 40.
                justification = m + w / 2.0f - a / 2.0f;
                break;
            case kAlignRight:
                // A right-to-left line starts at the right edge itself, so its advance is not
                // subtracted.
                justification = rtl ? m + w : m + w - a;
                break;
            case kAlignGeometryCenter:
                // Centres the line's extents instead of its advance. Extents from 4 to 104 in a
                // width of 200 give 46.
                justification = m + w / 2.0f - (line.lineExtents.min.x + line.lineExtents.max.x) / 2.0f;
                break;
            case kAlignJustified:
            case kAlignFlush:
            {
                const std::int32_t c = ci.character;
                // A zero-width character takes no part in the spread. One that starts a line (a break
                // just before a soft hyphen) sits at the line's start, and the line's first drawn
                // character still starts the spread there.
                if (c == kSoftHyphen || c == kZeroWidthSpace || c == kWordJoiner)
                {
                    if (n == 0 || ci.lineNumber != spreadLine)
                        justification = rtl ? m + w : m;
                    break;
                }
                const std::int32_t lastIndex = std::clamp(line.lastCharacterIndex, 0, count - 1);
                // A line that ends in a control character, such as a line break, and the text's
                // last line keep their natural spacing unless the alignment is flush. A line
                // longer than its width is spread as well; its gap is negative, so the characters
                // move closer together.
                const bool spread =
                    (!IsControlCode(characters[lastIndex].character) && ci.lineNumber < t.m_LineNumber) ||
                    HorizontalPartOf(line.alignment) == kAlignFlush || a > w;
                if (!spread)
                {
                    justification = rtl ? m + w : m;
                    break;
                }
                // The line's first character sits at the margin and takes no step. Whether it is a
                // separator is remembered, because it must then not be counted among the spaces
                // that share the gap.
                if (n == 0 || ci.lineNumber != spreadLine || n == t.m_FirstVisibleCharacter)
                {
                    spreadLine = ci.lineNumber;
                    justification = rtl ? m + w : m;
                    isFirstSeparator = IsSeparatorCode(c);
                    break;
                }
                const float gap = rtl ? w + a : w - a;
                // Counts the separators that can take a share of the gap: a hidden last character,
                // no-break spaces and a leading separator are left out. The latter two are counted
                // with the visible characters instead.
                std::int32_t spaces = line.spaceCount - (characters[lastIndex].isVisible ? 0 : 1) -
                                      line.noBreakSpaceCount - (isFirstSeparator ? 1 : 0);
                const std::int32_t visibles =
                    line.visibleCharacterCount - 1 + line.noBreakSpaceCount + (isFirstSeparator ? 1 : 0);
                // The wrap ratio is the share of the gap that goes between letters. With no
                // separator to widen, the letters take all of it, and the count is raised to 1 so
                // that it can be divided by.
                const float ratio = spaces > 0 ? t.m_WrapRatio : 1.0f;
                spaces = std::max(spaces, 1);
                const bool separator = c == kTab || (IsSeparatorCode(c) && c != kNoBreakSpace);
                // A gap of 30 with ratio 0.4, 3 spaces and 12 visible steps gives 6 for each space
                // and 1 for each letter, together 18 + 12 = 30.
                const float step = separator ? gap * (1.0f - ratio) / spaces
                                             : (visibles != 0 ? gap * ratio / visibles : 0.0f);
                // The step accumulates, so it moves this character and all later ones of the line.
                justification += rtl ? -step : step;
                break;
            }
            default:
                break;
        }
        const Vector3 offset = Plus(anchor, Vector3{justification, 0.0f, 0.0f});

        // 2. Visible characters: the second UV, the limits, the copy.
        if (ci.isVisible)
        {
            // Sprites skip the mapping and packing, so their second UV stays as the layout left
            // it.
            if (ci.elementType == TMP_TextElementKind::Glyph)
            {
                const float uvOffset = std::fmod(t.m_UvLineOffset * static_cast<float>(ci.lineNumber), 1.0f);
                std::int32_t horizontal = t.m_HorizontalMapping;
                if (horizontal == kMappingLine && t.m_Alignment == kMiddleJustified)
                    horizontal = kMappingParagraph;
                MapSecondUV(ci, line, t.m_MeshExtents, justification, uvOffset, horizontal,
                            t.m_VerticalMapping, matchAspectLogged);
                Vector2& bl = ci.vertexBottomLeft.uv2;
                Vector2& tl = ci.vertexTopLeft.uv2;
                Vector2& tr = ci.vertexTopRight.uv2;
                Vector2& br = ci.vertexBottomRight.uv2;
                // Packing.
                float scale = ci.scale * (1.0f - t.m_WidthReduction) * factor;
                if (!ci.usesAlternateTypeface && (ci.style & kFontStyleBold) != 0)
                    scale = -scale;
                float x0 = bl.x;
                float y0 = bl.y;
                float x1 = tr.x;
                float y1 = tr.y;
                // The whole part of the bottom-left corner is taken off both corners, so 2.3 and
                // 2.8 are packed as 0.3 and 0.8. A value that is not finite has nothing
                // subtracted.
                const float dx = std::isfinite(x0) ? std::trunc(x0) : 0.0f;
                const float dy = std::isfinite(y0) ? std::trunc(y0) : 0.0f;
                x0 -= dx;
                x1 -= dx;
                y0 -= dy;
                y1 -= dy;
                // Kept for the decorations, which use the scale of the latest glyph walked when
                // they are closed.
                decorations.sdfScale = scale;
                // Both coordinates share the x component, which leaves y free for the scale that
                // WriteDistanceFieldScales can later replace on its own.
                bl = Vector2{TMP_TextBase::PackTexCoord(x0, y0), scale};
                tl = Vector2{TMP_TextBase::PackTexCoord(x0, y1), scale};
                tr = Vector2{TMP_TextBase::PackTexCoord(x1, y1), scale};
                br = Vector2{TMP_TextBase::PackTexCoord(x1, y0), scale};
            }
            // The limits are exclusive: a maximum of 5 shows indices 0 to 4. A word counts once it
            // is closed, so with a limit of one word the blank after it still passes and the next
            // word does not.
            const bool shown = n < t.m_MaxVisibleCharacters && wordCount < t.m_MaxVisibleWords &&
                               ci.lineNumber < t.m_MaxVisibleLines &&
                               (t.m_OverflowMode != kOverflowPage || ci.pageNumber == pageToDisplay);
            for (TMP_CornerVertex* v :
                 {&ci.vertexBottomLeft, &ci.vertexTopLeft, &ci.vertexTopRight, &ci.vertexBottomRight})
                v->position = shown ? Plus(v->position, offset) : Vector3{};
            // A hidden character is still copied, with all corners at the origin, so its quad
            // keeps its place but covers no area. Clearing the flag makes later scale rewrites
            // skip it.
            if (!shown)
                ci.isVisible = false;
            if (ci.elementType == TMP_TextElementKind::Glyph)
                t.CopyGlyphToMeshBuffers(n, volumetric);
            else
                t.CopySpriteToMeshBuffers(n);
        }
        // 3. The records to their final place.
        ci.bottomLeft = Plus(ci.bottomLeft, offset);
        ci.topLeft = Plus(ci.topLeft, offset);
        ci.topRight = Plus(ci.topRight, offset);
        ci.bottomRight = Plus(ci.bottomRight, offset);
        // Origin and advance are horizontal and take the x offset; ascender, descender and
        // baseline take the y offset.
        ci.origin += offset.x;
        ci.advanceX += offset.x;
        ci.ascender += offset.y;
        ci.descender += offset.y;
        ci.baseline += offset.y;
        // 4. Line records.
        if (ci.lineNumber != lastLine)
            finishLine(lastLine, offset.y);
        // The last line has no following character to finish it. If the last character also starts
        // a new line, both calls run, each for a different line.
        if (n == count - 1)
            finishLine(ci.lineNumber, offset.y);
        // 5, 6. Words and decorations.
        RecordWords(n, decorations);
        BuildDecorations(n, offset.y, decorations);
        lastLine = ci.lineNumber;
    }

    // 5. Counts, upload, event. The sprites are those laid out (a rewound line lays some out twice).
    std::int32_t sprites = 0;
    for (std::int32_t n = 0; n < count; ++n)
        sprites += characters[n].elementType == TMP_TextElementKind::Sprite ? 1 : 0;
    t.m_SpriteCount = sprites;
    info->characterCount = t.m_CharacterCount;
    info->spriteCount = t.m_SpriteCount;
    info->lineCount = lineCount;
    // The word count is at least 1, even for an empty text.
    info->wordCount = wordCount == 0 || t.m_CharacterCount == 0 ? 1 : wordCount;
    info->pageCount = t.m_PageNumber + 1;
    // The upload depends on the render mode and on the component being operational, but the event
    // below is raised in either case, after the counts are final.
    if (t.m_RenderMode == kRenderModeDraw && t.IsOperational())
        t.UploadGeneratedGeometry();
    TMP_TextEvents::RaiseTextChanged(&t);
}
} // namespace TextMesh

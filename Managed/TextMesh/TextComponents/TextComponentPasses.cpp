// The steps both text components' life cycles share: the wake, the adoption of existing sub-mesh
// children, the regeneration after the rebuild's entry tests, the distance-field scale write and the
// margin area with the rect's corners.

#include <algorithm>
#include <cmath>
#include <limits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/TextMesh/Assets/StyleSheet.h"
#include "Managed/TextMesh/TextComponents/SubMesh.h"
#include "Managed/TextMesh/TextComponents/SubMeshUI.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "ScriptingRuntime/ManagedString.h"

namespace TextMesh
{
// Returns false when the font resolver leaves no live font, yet the buffers are created either
// way. The package defaults are applied before the resolver runs. A second wake keeps the code
// buffer and text info it finds, and an initial size of 0 or less still gives one slot.
bool TMP_TextBase::WakeWithFont(std::int32_t initialBufferSize)
{
    ApplyPackageDefaults();
    // Without a font (none set, none in the settings) the resolver warns, naming the object.
    ResolveFontAsset();
    TMP_StyleSheet::LoadCurrent();
    if (m_CharCodes == nullptr)
        m_CharCodes =
            scripting::collections::NewStorage(scripting::collections::ElementClassOf<std::int32_t>(),
                                               static_cast<std::size_t>(std::max(initialBufferSize, 1)));
    if (m_TextInfo == nullptr)
        m_TextInfo = TMP_TextInfo::New(this);
    return RazezAraruz::Object::IsAlive(m_FontAsset);
}

// Fills the slots from the sub-mesh components already under this object, inactive ones included.
// Slot 0 is left alone, because buffer 0 belongs to the text's own mesh, so child i lands in slot
// i + 1. Three children therefore need four slots, and the array grows when it is shorter.
template <class SubMeshType>
void TMP_TextBase::AdoptSubMeshChildren(scripting::Array*& slots)
{
    RazezAraruz::GameObject* object = get_gameObject();
    if (object == nullptr)
        return;
    scripting::Array* found = object->GetComponentsInChildren<SubMeshType>(true);
    const auto count = found != nullptr ? static_cast<std::int32_t>(scripting::ArrayLength(found)) : 0;
    if (count + 1 > static_cast<std::int32_t>(scripting::ArrayLength(slots)))
        TMP_ArrayGrowth::GrowTo<SubMeshType*>(slots, count + 1);
    for (std::int32_t i = 0; i < count; ++i)
        scripting::ArrayData<SubMeshType*>(slots)[i + 1] = scripting::ArrayData<SubMeshType*>(found)[i];
}
// The template's body is in a .cpp file, so other files can link only to the types instantiated
// here. A further sub-mesh type needs its own line.
template void TMP_TextBase::AdoptSubMeshChildren<TMP_SubMeshUI>(scripting::Array*& slots);
template void TMP_TextBase::AdoptSubMeshChildren<TMP_SubMesh>(scripting::Array*& slots);

// Works in a fixed order: padding, parsing, font size, reset of the per-pass state, then the
// build. The truncation flag must be read before it is cleared, since a truncated text has to be
// parsed again. The change flags are cleared before the build, so one raised while building is not
// wiped.
void TMP_TextBase::RegenerateChanged()
{
    if (m_PaddingCheckPending)
        RefreshPadding();
    if (m_ParseRequired || m_IsTruncated)
        ConvertInput();
    // std::clamp needs its lower bound not to exceed its upper one, so the upper is raised to the
    // minimum. With a minimum of 18 and a maximum of 10 the size becomes 18.
    if (m_AutoSize)
        m_FontSize = std::clamp(m_BaseFontSize, m_MinFontSize, std::max(m_MinFontSize, m_MaxFontSize));
    // The search for a fitting size starts again from the full range, without the reductions left
    // by the previous pass.
    m_AutoSizeUpper = m_MaxFontSize;
    m_AutoSizeLower = m_MinFontSize;
    m_LineSpacingReduction = 0.0f;
    m_WidthReduction = 0.0f;
    m_CharacterWrap = false;
    m_IsTruncated = false;
    m_PropertiesChanged = false;
    m_RectChanged = false;
    m_IgnoreActiveState = false;
    BuildTextGeometry();
}

// Rewrites the scale in the second UV of the glyphs without a new layout. The x of each corner,
// which holds the packed coordinates, stays as it is. Nothing is uploaded here, so the caller must
// still hand the buffers to the meshes.
void TMP_TextBase::WriteDistanceFieldScales(float factor, std::int32_t buffers)
{
    if (m_TextInfo == nullptr || m_TextInfo->characterInfo == nullptr || m_TextInfo->meshInfo == nullptr)
        return;
    buffers = std::min(buffers, static_cast<std::int32_t>(scripting::ArrayLength(m_TextInfo->meshInfo)));
    TMP_MeshInfo* meshes = m_TextInfo->MeshBuffers();
    const auto records = static_cast<std::int32_t>(scripting::ArrayLength(m_TextInfo->characterInfo));
    const std::int32_t count = std::min(m_TextInfo->characterCount, records);
    const TMP_CharacterInfo* characters = m_TextInfo->Characters();
    for (std::int32_t i = 0; i < count; ++i)
    {
        const TMP_CharacterInfo& c = characters[i];
        if (!c.isVisible || c.elementType == TMP_TextElementKind::Sprite)
            continue;
        const std::int32_t k = c.materialReferenceIndex;
        if (k < 0 || k >= buffers || meshes[k].texCoords1 == nullptr)
            continue;
        const auto length = static_cast<std::int32_t>(scripting::ArrayLength(meshes[k].texCoords1));
        // All four corners must fit. In an array of 8 entries index 4 passes and index 5 is
        // skipped.
        if (c.vertexIndex < 0 || c.vertexIndex > length - 4)
            continue;
        // This must stay the same formula as the packing step in GenerationRun::Finish, including
        // the negative sign that marks bold. Scale 0.5, factor 2 and a width reduction of 0.1 give
        // 0.9, or -0.9 for bold.
        float v = c.scale * factor * (1.0f - m_WidthReduction);
        if ((c.style & kFontStyleBold) != 0 && !c.usesAlternateTypeface)
            v = -v;
        auto* uv2 = scripting::ArrayData<RazezAraruz::Vector2>(meshes[k].texCoords1) + c.vertexIndex;
        for (std::int32_t corner = 0; corner < 4; ++corner)
            uv2[corner].y = v;
    }
}

// A positive offset moves the characters down: with 2, a baseline of -10 becomes -12. Both ends of
// the range are inclusive and are held to the existing records. Vertex positions move just for
// visible characters, and the mesh buffers are not touched, so this has to come before the quads
// are copied.
void TMP_TextBase::ShiftCharactersVerticallyOfText(std::int32_t first, std::int32_t last, float offset)
{
    if (m_TextInfo == nullptr || m_TextInfo->characterInfo == nullptr)
        return;
    const auto records = static_cast<std::int32_t>(scripting::ArrayLength(m_TextInfo->characterInfo));
    TMP_CharacterInfo* characters = m_TextInfo->Characters();
    for (std::int32_t i = std::max(first, 0); i <= last && i < records; ++i)
    {
        TMP_CharacterInfo& c = characters[i];
        for (RazezAraruz::Vector3* p : {&c.topLeft, &c.bottomLeft, &c.topRight, &c.bottomRight})
            p->y -= offset;
        c.ascender -= offset;
        c.baseline -= offset;
        c.descender -= offset;
        if (!c.isVisible)
            continue;
        for (RazezAraruz::Vector3* p : {&c.vertexTopLeft.position, &c.vertexBottomLeft.position,
                                        &c.vertexTopRight.position, &c.vertexBottomRight.position})
            p->y -= offset;
    }
}

// The margin's x and z are taken off the width, y and w off the height. A width of 200 with
// margins 10 and 15 leaves 175, while a negative margin enlarges the area. Without a live rect
// transform the earlier sizes stay.
void TMP_TextBase::UpdateMarginSizeFromRect(scripting::Array*& corners)
{
    RazezAraruz::RectTransform* rect = get_rectTransform();
    if (!RazezAraruz::Object::IsAlive(rect))
        return;
    const RazezAraruz::Rect r = rect->get_rect();
    m_MarginWidth = r.get_width() - m_Margin.x - m_Margin.z;
    m_MarginHeight = r.get_height() - m_Margin.y - m_Margin.w;
    LocalRectCorners(corners);
}

// Fills the caller's own array through the reference, so it is allocated once and reused. Without
// a live rect transform the array comes back with whatever it already held, or as newly created.
scripting::Array* TMP_TextBase::LocalRectCorners(scripting::Array*& corners)
{
    if (!RazezAraruz::Object::IsAlive(m_RectTransform))
        m_RectTransform = get_rectTransform();
    if (corners == nullptr)
        corners =
            scripting::collections::NewStorage(scripting::collections::ElementClassOf<RazezAraruz::Vector3>(), 4);
    if (RazezAraruz::Object::IsAlive(m_RectTransform))
        m_RectTransform->GetLocalCorners(corners);
    return corners;
}

// Starts from the bounds of the text's own mesh and widens them by each sub-mesh in x and y. If
// the text covers x 0 to 10 and a sub-mesh 8 to 14, the result has centre 7 and width 14. Depth is
// flattened to 0, at the z centre of the own mesh.
template <class SubMeshType>
RazezAraruz::Bounds TMP_TextBase::CombineSubMeshBounds(scripting::Array* slots)
{
    using RazezAraruz::Vector3;
    const RazezAraruz::Bounds own =
        RazezAraruz::Object::IsAlive(m_Mesh) ? m_Mesh->get_bounds() : RazezAraruz::Bounds{};
    Vector3 min = own.get_min();
    Vector3 max = own.get_max();
    const auto length = slots != nullptr ? static_cast<std::int32_t>(scripting::ArrayLength(slots)) : 0;
    for (std::int32_t k = 1; k < length; ++k)
    {
        SubMeshType* sub = scripting::ArrayData<SubMeshType*>(slots)[k];
        // The first slot without a live sub-mesh ends the walk, so the slots count as filled from
        // 1 upwards without gaps. A sub-mesh that merely lacks a mesh is passed over.
        if (!RazezAraruz::Object::IsAlive(sub))
            break;
        RazezAraruz::Mesh* mesh = sub->get_mesh();
        if (!RazezAraruz::Object::IsAlive(mesh))
            continue;
        const RazezAraruz::Bounds b = mesh->get_bounds();
        min.x = std::min(min.x, b.get_min().x);
        min.y = std::min(min.y, b.get_min().y);
        max.x = std::max(max.x, b.get_max().x);
        max.y = std::max(max.y, b.get_max().y);
    }
    const Vector3 centre{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f};
    RazezAraruz::Bounds combined{};
    combined.Construct(centre, Vector3{max.x - min.x, max.y - min.y, 0.0f});
    return combined;
}
template RazezAraruz::Bounds TMP_TextBase::CombineSubMeshBounds<TMP_SubMeshUI>(scripting::Array* slots);
template RazezAraruz::Bounds TMP_TextBase::CombineSubMeshBounds<TMP_SubMesh>(scripting::Array* slots);

// Returns NaN for "nothing to rewrite". Callers must test with isnan, because NaN compares unequal
// even to itself.
float TMP_TextBase::LossyScaleToRewrite()
{
    RazezAraruz::Transform* transform = get_transform();
    if (!RazezAraruz::Object::IsAlive(transform) || !transform->get_hasChanged())
        return std::numeric_limits<float>::quiet_NaN();
    const float y = transform->get_lossyScale().y;
    // When properties have changed, the coming regeneration writes the scales itself. The last
    // scale is the one that LossyScaleY stored, so an unchanged value needs no work.
    if (m_PropertiesChanged || y == m_LastLossyScaleY || m_Text == nullptr ||
        scripting::StringLength(m_Text) == 0)
        return std::numeric_limits<float>::quiet_NaN();
    return y;
}
} // namespace TextMesh

// The graphic masks take part in (UIGraphics.h): its stencil depth and material, and its rect mask.

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UI/Core/Mask.h"
#include "Managed/RazezAraruz.UI/Core/MaskUtilities.h"
#include "Managed/RazezAraruz.UI/Core/RectMask2D.h"
#include "Managed/RazezAraruz.UI/Core/StencilMaterialCache.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "ScriptingRuntime/ConstantString.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
namespace
{
// Stencil values past the stencil's bits cannot all be set by masks; the shift stays defined.
constexpr std::int32_t kMaxStencilBits = 30;

bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}
} // namespace

// Starts with the stencil depth marked stale, so the first material request counts the masks. The
// corner array is made once and reused as scratch space by get_rootCanvasRect.
void MaskableGraphic::Construct()
{
    m_ShouldRecalculateStencil = true;
    m_Maskable = true;
    m_OnCullStateChanged = CullStateChangedEvent::New();
    m_Corners = NewCorners();
    Graphic::Construct();
}

void MaskableGraphic::set_maskable(bool value)
{
    if (value == m_Maskable)
        return;
    m_Maskable = value;
    // The flag must be set along with the dirty mark, otherwise GetModifiedMaterial would answer
    // the new request with the old depth.
    m_ShouldRecalculateStencil = true;
    SetMaterialDirty();
}

Material* MaskableGraphic::GetModifiedMaterial(Material* baseMaterial)
{
    // The hierarchy is walked only after something marked the depth stale; later requests reuse
    // m_StencilValue. A graphic that is not maskable gets depth 0 and so keeps its base material.
    if (m_ShouldRecalculateStencil)
    {
        Transform* own = get_transform();
        Transform* root = MaskUtilities::FindStencilRoot(own);
        m_StencilValue = m_Maskable ? MaskUtilities::CountMasksAbove(own, root) : 0;
        m_ShouldRecalculateStencil = false;
    }
    // A graphic carrying an active mask is drawn by the mask's own material.
    Mask* mask = GetComponent<Mask>();
    if (m_StencilValue > 0 && (!Alive(mask) || !mask->IsOperational()))
    {
        const std::int32_t bits = m_StencilValue < kMaxStencilBits ? m_StencilValue : kMaxStencilBits;
        // One bit per mask above: depth 3 gives 7, so the graphic draws only where the three
        // lowest bits are set. The value is also the read mask, and the write mask 0 leaves the
        // stencil untouched. At the cap of 30 bits the result still fits in a signed 32-bit
        // integer.
        const std::int32_t ref = static_cast<std::int32_t>((1u << bits) - 1u);
        // The new variant is taken before the held one is released, so a variant that stays the
        // same keeps at least one reference.
        Material* variant = StencilMaterialCache::Add(baseMaterial, ref, kStencilOpKeep, kStencilCompareEqual,
                                                      kColorWriteAll, ref, 0);
        StencilMaterialCache::Remove(m_MaskMaterial);
        m_MaskMaterial = variant;
        return m_MaskMaterial;
    }
    return baseMaterial;
}

void MaskableGraphic::RecalculateMasking()
{
    m_ShouldRecalculateStencil = true;
    SetMaterialDirty();
}

void MaskableGraphic::OnEnableOfMaskable()
{
    Graphic::OnEnable();
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    SetMaterialDirty();
    // CountMasksAbove counts a mask only while its graphic is operational, so enabling the graphic
    // of a mask changes the depth of what lies below, even though the mask itself did not change.
    if (Alive(GetComponent<Mask>()))
        MaskUtilities::NotifyStencilChange(this);
}

void MaskableGraphic::OnDisableOfMaskable()
{
    Graphic::OnDisable();
    m_ShouldRecalculateStencil = true;
    SetMaterialDirty();
    // Runs after the base class's disable step. For a graphic that is no longer operational it
    // finds no parent, so the graphic leaves its rect mask's list and is no longer culled.
    UpdateClipParent();
    StencilMaterialCache::Remove(m_MaskMaterial);
    m_MaskMaterial = nullptr;
    if (Alive(GetComponent<Mask>()))
        MaskUtilities::NotifyStencilChange(this);
}

void MaskableGraphic::OnTransformParentChangedOfMaskable()
{
    Graphic::OnTransformParentChanged();
    // A disabled graphic can skip this, because OnEnableOfMaskable marks the depth stale and
    // searches for the rect mask again.
    if (!get_isActiveAndEnabled())
        return;
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    SetMaterialDirty();
}

void MaskableGraphic::OnCanvasHierarchyChangedOfMaskable()
{
    Graphic::OnCanvasHierarchyChanged();
    if (!get_isActiveAndEnabled())
        return;
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    SetMaterialDirty();
}

// Moves the graphic from its old rect mask to the one that clips it now. The old mask is left
// first, and m_ParentMask is overwritten last because the first step still needs it.
void MaskableGraphic::UpdateClipParent()
{
    RectMask2D* newParent =
        m_Maskable && IsOperational() ? MaskUtilities::FindClippingRectMask(this) : nullptr;
    if (Alive(m_ParentMask) &&
        (Object::op_Inequality(newParent, m_ParentMask) || !newParent->IsOperational()))
    {
        m_ParentMask->RemoveClippable(this);
        // The old mask will not update this graphic any more, so a cull state it left behind has
        // to be undone here or the graphic would stay hidden.
        UpdateCull(false);
    }
    // Runs even when the parent did not change, so AddClippable can be called repeatedly with the
    // same graphic.
    if (Alive(newParent) && newParent->IsOperational())
        newParent->AddClippable(this);
    m_ParentMask = newParent;
}

void MaskableGraphic::Cull(Rect clipRect, bool validRect)
{
    // An invalid clip rectangle means nothing is visible, so the graphic is hidden without
    // comparing rectangles. The clip rectangle has to be in the root canvas's space, like
    // get_rootCanvasRect.
    const bool cull = !validRect || !clipRect.Overlaps(get_rootCanvasRect(), true);
    UpdateCull(cull);
}

void MaskableGraphic::UpdateCull(bool cull)
{
    CanvasRenderer* renderer = get_canvasRenderer();
    // Listeners hear only of real changes. The renderer is updated before the event is raised, so
    // a handler that reads the cull state sees the new value.
    if (renderer == nullptr || renderer->get_cull() == cull)
        return;
    renderer->set_cull(cull);
    UISystemProfilerApi::AddMarker(scripting::ConstantString(kCullStateMarkerName), this);
    if (m_OnCullStateChanged != nullptr)
        m_OnCullStateChanged->Invoke(cull);
    OnCullingChanged();
}

void MaskableGraphic::SetClipRect(Rect clipRect, bool validRect)
{
    CanvasRenderer* renderer = get_canvasRenderer();
    if (renderer == nullptr)
        return;
    if (validRect)
        renderer->EnableRectClipping(clipRect);
    else
        renderer->DisableRectClipping();
}

// Takes the world corners into the root canvas's local space, in place in m_Corners. For a root at
// (100, 50) with scale 2, world corners (120, 70) and (160, 90) become (10, 10) and (30, 20),
// which gives x 10, y 10, width 20 and height 10. Without a live root canvas the corners stay in
// world space.
Rect MaskableGraphic::get_rootCanvasRect()
{
    RectTransform* rectTransform = get_rectTransform();
    if (rectTransform == nullptr)
        return Rect{0.0f, 0.0f, 0.0f, 0.0f};
    rectTransform->GetWorldCorners(m_Corners);
    if (Canvas* canvas = get_canvas())
        if (Canvas* root = canvas->get_rootCanvas(); Alive(root))
        {
            const Matrix4x4 toRoot = root->get_transform()->get_worldToLocalMatrix();
            Vector3* corners = scripting::ArrayData<Vector3>(m_Corners);
            for (int i = 0; i < 4; ++i)
                corners[i] = toRoot.MultiplyPoint(corners[i]);
        }
    return CornersRect(m_Corners);
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using RazezAraruz::EventSystems::UIComponentVirtuals;

namespace RazezAraruz::UI
{
GameObject* MaskableGraphic::get_gameObjectOfClippable()
{
    return get_gameObject();
}

// NotifyRectMaskChange calls this through the IClippable table when a rect mask above changes, and
// the search for the parent then starts afresh.
void MaskableGraphic::RecalculateClipping()
{
    UpdateClipParent();
}

RectTransform* MaskableGraphic::get_rectTransformOfClippable()
{
    return get_rectTransform();
}

#define SCRIPTING_MEMBERS_DEFINE MaskableGraphic
#include "Managed/RazezAraruz.UI/Core/MaskableGraphic.members.inc"
} // namespace RazezAraruz::UI

// The interface declarations matter to the searches: MaskUtilities notifies only components whose
// class implements IMaskable or IClippable, so without them the graphic would miss mask changes.
SCRIPTING_CLASS(MaskableGraphic, kUINamespace, "MaskableGraphic", kUIFileName)
{
    builder.Implements<IMaterialModifier>();
    builder.Implements<IMaskable>();
    builder.Implements<IClippable>();
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/MaskableGraphic.members.inc"
}

// The stencil mask (Mask.h).

#include "Managed/RazezAraruz.UI/Core/Mask.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UI/Core/MaskUtilities.h"
#include "Managed/RazezAraruz.UI/Core/StencilMaterialCache.h"
#include "Managed/RazezAraruz.UI/EventSystem/SerializedFields.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
namespace
{
// The stencil has eight bits: one per nesting level.
constexpr std::int32_t kMaxStencilDepth = 8;

bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}
} // namespace

void Mask::Construct()
{
    m_ShowMaskGraphic = true;
}

RectTransform* Mask::get_rectTransform()
{
    return CachedRectTransform(this, m_RectTransform);
}

// Looks the graphic up on first use and again once the cached one has been destroyed. The final
// test turns a destroyed or missing component into a plain null, so callers need only a pointer
// test.
Graphic* Mask::get_graphic()
{
    if (!Alive(m_Graphic))
        m_Graphic = GetComponent<Graphic>();
    return Alive(m_Graphic) ? m_Graphic : nullptr;
}

void Mask::set_showMaskGraphic(bool value)
{
    if (m_ShowMaskGraphic == value)
        return;
    // The flag only takes effect in GetModifiedMaterial, as the colour write mask of the mask
    // variant, so the material is marked dirty to have it asked for again.
    m_ShowMaskGraphic = value;
    if (Graphic* graphic = get_graphic())
        graphic->SetMaterialDirty();
}

// Also used by MaskUtilities::CountMasksAbove, so a mask without a graphic neither draws a stencil
// nor adds a level for the graphics below it.
bool Mask::IsMasking()
{
    return IsOperational() && get_graphic() != nullptr;
}

bool Mask::AcceptsRaycast(Vector2 screenPoint, Camera* eventCamera)
{
    // A disabled or inactive mask must not block input, so it accepts every point.
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), screenPoint, eventCamera);
}

// Callers pass the result of StencilMaterialCache::Add as the argument, so the new reference is
// taken before this body releases the old one. When both are the same cached material, its count
// does not drop to zero in between.
void Mask::Replace(Material*& field, Material* variant)
{
    Material* previous = field;
    field = variant;
    StencilMaterialCache::Remove(previous);
}

Material* Mask::GetModifiedMaterial(Material* baseMaterial)
{
    if (!IsMasking())
        return baseMaterial;
    // The search stops at the stencil root, so masks beyond an override-sorting canvas do not add
    // to the depth. Depth 0 means this is the outermost mask.
    Transform* own = get_transform();
    Transform* root = MaskUtilities::FindStencilRoot(own);
    const std::int32_t depth = MaskUtilities::CountMasksAbove(own, root);
    // The deepest usable level is 7, whose bit is 128 and whose full value is 255. Level 8 would
    // need 256, which does not fit in eight bits.
    if (depth >= kMaxStencilDepth)
    {
        Debug::LogErrorWithContext(scripting::StringNew(kMaskNestedTooDeepMessage), get_gameObject());
        // A pop draw left from a shallower place would rewrite the stencil bits of the masks above.
        Replace(m_MaskMaterial, nullptr);
        Replace(m_UnmaskMaterial, nullptr);
        if (CanvasRenderer* renderer = get_graphic()->get_canvasRenderer())
            renderer->set_popMaterialCount(0);
        return baseMaterial;
    }
    const std::int32_t show = m_ShowMaskGraphic ? kColorWriteAll : kColorWriteNone;
    CanvasRenderer* renderer = get_graphic()->get_canvasRenderer();
    if (depth == 0)
    {
        Replace(m_MaskMaterial,
                StencilMaterialCache::Add(baseMaterial, 1, kStencilOpReplace, kStencilCompareAlways, show));
        Replace(m_UnmaskMaterial, StencilMaterialCache::Add(baseMaterial, 1, kStencilOpZero,
                                                            kStencilCompareAlways, kColorWriteNone));
    }
    else
    {
        // Draw where the bits of every outer mask are set, and add this level's bit there; the pop
        // draw puts the outer bits back without it.
        const std::int32_t bit = 1 << depth;
        const std::int32_t below = bit - 1;
        Replace(m_MaskMaterial, StencilMaterialCache::Add(baseMaterial, bit | below, kStencilOpReplace,
                                                          kStencilCompareEqual, show, below, bit | below));
        if (renderer != nullptr)
            renderer->set_hasPopInstruction(true);
        Replace(m_UnmaskMaterial,
                StencilMaterialCache::Add(baseMaterial, below, kStencilOpReplace, kStencilCompareEqual,
                                          kColorWriteNone, below, bit | below));
    }
    // A base without stencil support comes back unchanged: drawing it again after the children
    // would only blend the mask's graphic over itself.
    const bool popDraw = RazezAraruz::Object::op_Inequality(m_UnmaskMaterial, baseMaterial);
    // Setting the count to 0 also drops the pop material of an earlier request when the current
    // base has no stencil support.
    if (renderer != nullptr)
    {
        renderer->set_popMaterialCount(popDraw ? 1 : 0);
        if (popDraw)
            renderer->SetPopMaterial(m_UnmaskMaterial, 0);
    }
    return m_MaskMaterial;
}

// The mask variants are not built here: marking the graphic dirty leads to a new material request,
// and GetModifiedMaterial builds them then. The graphics below are told in any case, because their
// stencil depth depends on this mask.
void Mask::OnEnableOfMask()
{
    if (Graphic* graphic = get_graphic())
    {
        if (CanvasRenderer* renderer = graphic->get_canvasRenderer())
            renderer->set_hasPopInstruction(true);
        graphic->SetMaterialDirty();
    }
    MaskUtilities::NotifyStencilChange(this);
}

void Mask::OnDisableOfMask()
{
    if (Graphic* graphic = get_graphic())
    {
        graphic->SetMaterialDirty();
        if (CanvasRenderer* renderer = graphic->get_canvasRenderer())
        {
            // Both the instruction and the material count are reset, so the renderer keeps no pop
            // draw that refers to the variants released below.
            renderer->set_hasPopInstruction(false);
            renderer->set_popMaterialCount(0);
        }
    }
    StencilMaterialCache::Remove(m_MaskMaterial);
    // The fields are cleared along with the release, so that a later Replace does not give the
    // same reference back twice.
    m_MaskMaterial = nullptr;
    StencilMaterialCache::Remove(m_UnmaskMaterial);
    m_UnmaskMaterial = nullptr;
    MaskUtilities::NotifyStencilChange(this);
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using RazezAraruz::EventSystems::UIComponentVirtuals;

namespace RazezAraruz::UI
{
bool Mask::get_showMaskGraphic()
{
    return m_ShowMaskGraphic;
}

#define SCRIPTING_MEMBERS_DEFINE Mask
#include "Managed/RazezAraruz.UI/Core/Mask.members.inc"
} // namespace RazezAraruz::UI

// The two interfaces declare the mask as a raycast filter, through AcceptsRaycast, and as a
// modifier of its graphic's material, through GetModifiedMaterial.
SCRIPTING_CLASS(Mask, kUINamespace, "Mask", kUIFileName)
{
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("UI/Mask");
    builder.Implements<IRaycastFilter>();
    builder.Implements<IMaterialModifier>();
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/Mask.members.inc"
}

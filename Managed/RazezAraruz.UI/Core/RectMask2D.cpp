// The rect mask and its corner mapping (RectMask2D.h).

#include "Managed/RazezAraruz.UI/Core/RectMask2D.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Core/Clipping.h"
#include "Managed/RazezAraruz.UI/Core/MaskUtilities.h"
#include "Managed/RazezAraruz.UI/Core/UICollections.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
namespace
{
bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

// Passed with a false validity flag to mean that no clip rectangle applies, and returned when a
// rectangle cannot be computed.
constexpr Rect kNoRect{0.0f, 0.0f, 0.0f, 0.0f};
} // namespace

// Allocation and construction are separate steps: the corner arrays exist only after Construct,
// and GetCanvasRect relies on them.
RectVertexClipper* RectVertexClipper::New()
{
    auto* clipper = static_cast<RectVertexClipper*>(scripting::ObjectNew(ManagedClass()));
    if (clipper == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    clipper->Construct();
    return clipper;
}

void RectVertexClipper::Construct()
{
    m_WorldCorners = NewCorners();
    m_CanvasCorners = NewCorners();
}

// Takes the four world corners of t into the local space of the canvas and builds the rectangle
// there. Both arrays are scratch space reused by each call, so their contents last only until the
// next one.
Rect RectVertexClipper::GetCanvasRect(RectTransform* t, Canvas* c)
{
    if (!Alive(c) || !Alive(t))
        return kNoRect;
    t->GetWorldCorners(m_WorldCorners);
    Transform* canvasTransform = c->get_gameObject()->get_transform();
    const Vector3* world = scripting::ArrayData<Vector3>(m_WorldCorners);
    Vector3* local = scripting::ArrayData<Vector3>(m_CanvasCorners);
    for (int i = 0; i < 4; ++i)
        local[i] = canvasTransform->InverseTransformPoint(world[i]);
    return CornersRect(m_CanvasCorners);
}

void RectMask2D::Construct()
{
    m_VertexClipper = RectVertexClipper::New();
    m_ClipTargets = scripting::HashSet<scripting::Object*>::New();
    m_MaskChain = scripting::List<RectMask2D*>::New();
    m_Corners = NewCorners();
}

RectTransform* RectMask2D::get_rectTransform()
{
    return CachedRectTransform(this, m_RectTransform);
}

// Cached until the canvas dies or OnCanvasHierarchyChangedOfRectMask drops it.
Canvas* RectMask2D::get_outermostCanvas()
{
    if (!Alive(m_Canvas))
    {
        scripting::List<Canvas*>* canvases = ListPool<Canvas*>::Acquire();
        GetComponentsInParent<Canvas>(false, canvases);
        // The search runs from this object upwards, so the last entry is the outermost canvas;
        // with Canvas A above Canvas B the list is B, A and A is taken. An empty list gives null.
        m_Canvas = canvases->m_Size > 0 ? canvases->Data()[canvases->m_Size - 1] : nullptr;
        ListPool<Canvas*>::Release(canvases);
    }
    // Turns a destroyed canvas into a plain null, which lets callers test the result with nullptr
    // alone.
    return Alive(m_Canvas) ? m_Canvas : nullptr;
}

Rect RectMask2D::get_canvasRect()
{
    return m_VertexClipper->GetCanvasRect(get_rectTransform(), get_outermostCanvas());
}

Rect RectMask2D::get_rootCanvasRect()
{
    RectTransform* rectTransform = get_rectTransform();
    if (rectTransform == nullptr)
        return kNoRect;
    rectTransform->GetWorldCorners(m_Corners);
    if (Canvas* canvas = get_outermostCanvas())
        if (Canvas* root = canvas->get_rootCanvas(); Alive(root))
        {
            Transform* rootTransform = root->get_transform();
            Vector3* corners = scripting::ArrayData<Vector3>(m_Corners);
            // The corners are converted in place, each from its own slot only. Without a live root
            // canvas this is skipped and the rectangle stays in world coordinates.
            for (int i = 0; i < 4; ++i)
                corners[i] = rootTransform->InverseTransformPoint(corners[i]);
        }
    return CornersRect(m_Corners);
}

bool RectMask2D::AcceptsRaycast(Vector2 screenPoint, Camera* eventCamera)
{
    // A mask that is off does not clip, so it must not reject clicks outside its rectangle either.
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), screenPoint, eventCamera);
}

// The set keeps one entry per target, so adding the same one twice is harmless. Forcing matters
// because PerformClipping hands out the rectangle only when it changed, and a newcomer under a
// still mask would otherwise go without.
void RectMask2D::AddClippable(scripting::Object* clippable)
{
    if (clippable == nullptr)
        return;
    m_MaskChainDirty = true;
    m_ClipTargets->Add(clippable);
    m_ForceClip = true;
}

void RectMask2D::RemoveClippable(scripting::Object* clippable)
{
    if (clippable == nullptr)
        return;
    m_MaskChainDirty = true;
    // Clipping is switched off while the target is still at hand; once it leaves the set,
    // PerformClipping no longer reaches it.
    scripting::VirtualsOf<ClippableVirtuals>(clippable).SetClipRect(clippable, kNoRect, false);
    m_ClipTargets->Remove(clippable);
    m_ForceClip = true;
}

// Computes the common rectangle of the mask chain and passes it to the targets, doing as little as
// possible when nothing changed. Without a canvas it returns before touching any state, so a
// pending force or dirty chain waits for a later pass.
void RectMask2D::PerformClipping()
{
    Canvas* canvas = get_outermostCanvas();
    if (canvas == nullptr)
        return;
    // Collecting the masks is put off until here, so several hierarchy changes between two passes
    // cost one collection.
    if (m_MaskChainDirty)
    {
        MaskUtilities::CollectRectMasks(this, m_MaskChain);
        m_MaskChainDirty = false;
    }
    bool valid = true;
    const Rect clip = Clipping::IntersectClipRects(m_MaskChain, valid);

    // On a screen-space canvas a mask scrolled off the canvas hides everything below it.
    bool maskCulled = false;
    Canvas* root = canvas->get_rootCanvas();
    const RenderMode mode = Alive(root) ? root->get_renderMode() : canvas->get_renderMode();
    // Both rectangles are in canvas space. The true argument lets rectangles with negative width
    // or height, as from a flipped transform, be compared properly. For a world-space canvas this
    // test is not made.
    if (mode == RenderMode::ScreenSpaceOverlay || mode == RenderMode::ScreenSpaceCamera)
        maskCulled = !clip.Overlaps(get_rootCanvasRect(), true);

    const bool changed = Rect::op_Inequality(clip, m_LastClipRect);
    const bool force = m_ForceClip;
    // A listener of a cull change may attach or detach graphics: walk a copy of the targets.
    scripting::List<scripting::Object*>* targets = ListPool<scripting::Object*>::Acquire();
    for (auto it = m_ClipTargets->GetEnumerator(); it.MoveNext();)
        targets->Add(it.Current());
    for (std::int32_t i = 0; i < targets->m_Size; ++i)
    {
        scripting::Object* target = targets->Data()[i];
        const ClippableVirtuals& ops = scripting::VirtualsOf<ClippableVirtuals>(target);
        if (changed || force)
            ops.SetClipRect(target, clip, valid);
        // A newly attached graphic is culled or shown at once; afterwards only what moved or saw
        // the rectangle change is looked at.
        if (!changed && !force &&
            scripting::ClassIsSubclassOf(target->m_Class, MaskableGraphic::ManagedClass(), false))
        {
            // A graphic whose renderer has not moved keeps its last cull result. Targets that are
            // not maskable graphics, or have no renderer, are culled on each pass, as movement
            // cannot be ruled out.
            CanvasRenderer* renderer = static_cast<MaskableGraphic*>(target)->get_canvasRenderer();
            if (renderer != nullptr && !renderer->get_hasMoved())
                continue;
        }
        // The target gets an invalid rectangle for culling only; SetClipRect above was still given
        // the real one.
        if (maskCulled)
            ops.Cull(target, kNoRect, false);
        else
            ops.Cull(target, clip, valid);
    }
    ListPool<scripting::Object*>::Release(targets);
    m_LastClipRect = clip;
    m_ForceClip = false;
}

void RectMask2D::OnEnableOfRectMask()
{
    // OnDisableOfRectMask empties the chain without setting this flag, so it has to be set here
    // for the chain to be collected again.
    m_MaskChainDirty = true;
    ClipperRegistry::Register(this);
    MaskUtilities::NotifyRectMaskChange(this);
}

void RectMask2D::OnDisableOfRectMask()
{
    // The targets are dropped without a SetClipRect call, unlike in RemoveClippable. The notice
    // goes out last, when this mask is unregistered and holds no targets.
    m_ClipTargets->Clear();
    m_MaskChain->Clear();
    ClipperRegistry::Unregister(this);
    MaskUtilities::NotifyRectMaskChange(this);
}

void RectMask2D::OnTransformParentChangedOfRectMask()
{
    // The chain depends on the masks above this object, and a new parent can bring different ones.
    m_MaskChainDirty = true;
}

void RectMask2D::OnCanvasHierarchyChangedOfRectMask()
{
    // Only forgets the canvas; the next get_outermostCanvas call does the search, when the
    // hierarchy is in its new state.
    m_Canvas = nullptr;
    m_MaskChainDirty = true;
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using RazezAraruz::EventSystems::UIComponentVirtuals;

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE RectVertexClipper
#include "Managed/RazezAraruz.UI/Core/RectVertexClipper.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(RectVertexClipper, kUINamespace, "RectVertexClipper", kUIFileName)
{

    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/RectVertexClipper.members.inc"
}

namespace RazezAraruz::UI
{
// The same list is included again below to register the members, so definitions and registration
// stay in step.
#define SCRIPTING_MEMBERS_DEFINE RectMask2D
#include "Managed/RazezAraruz.UI/Core/RectMask2D.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(RectMask2D, kUINamespace, "RectMask2D", kUIFileName)
{
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("UI/Rect Mask 2D");
    builder.Implements<IClipper>();
    builder.Implements<IRaycastFilter>();
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/RectMask2D.members.inc"
}

// The class-wide searches of stencil and rect masks (MaskUtilities.h).

#include "Managed/RazezAraruz.UI/Core/MaskUtilities.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Core/Mask.h"
#include "Managed/RazezAraruz.UI/Core/RectMask2D.h"
#include "Managed/RazezAraruz.UI/Core/UICollections.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace RazezAraruz::UI
{
namespace
{
bool Alive(Object* object)
{
    return RazezAraruz::Object::op_Implicit(object);
}

// Calls `notify` on every live component of the component's object and its active descendants
// whose class implements the interface, except those on the component's own object.
template <class Notify>
void NotifyBelow(Component* origin, scripting::ClassRecord* interface, Notify&& notify)
{
    if (!Alive(origin))
        return;
    // The list is borrowed from a pool and must go back on the way out, so a new early return in
    // the loop would have to release it too.
    scripting::List<Component*>* components = ListPool<Component*>::Acquire();
    origin->GetComponentsInChildren<Component>(components);
    GameObject* own = origin->get_gameObject();
    for (std::int32_t i = 0; i < components->m_Size; ++i)
    {
        Component* component = components->Data()[i];
        // Liveness is tested at each turn, which also covers a component destroyed by an earlier
        // notification. Components on the origin's own object are skipped, as a mask does not mask
        // its own graphic this way.
        if (!Alive(component) || RazezAraruz::Object::op_Equality(component->get_gameObject(), own))
            continue;
        if (scripting::ClassIsSubclassOf(component->m_Class, interface, true))
            notify(component);
    }
    ListPool<Component*>::Release(components);
}

// Whether an override-sorting canvas of the list (outermost first) lies below the mask.
bool OverrideSortingBelow(scripting::List<Canvas*>* canvases, RectMask2D* mask)
{
    for (std::int32_t i = canvases->m_Size - 1; i >= 0; --i)
    {
        Canvas* canvas = canvases->Data()[i];
        // Canvases on the mask's object or above it are passed over, so a canvas on the same
        // object as the mask does not count as below it. One match anywhere in the list is enough,
        // so the result does not depend on the list's order.
        if (Alive(canvas) &&
            !MaskUtilities::IsSelfOrDescendant(canvas->get_transform(), mask->get_transform()) &&
            canvas->get_overrideSorting())
            return true;
    }
    return false;
}
} // namespace

scripting::Array* NewCorners()
{
    return scripting::ArrayNew(scripting::ManagedClassOf<Vector3>::Get(), 4, nullptr);
}

// Reads only corners 0 and 2, which must be opposite ones. Corners (1, 2) and (5, 8) give x 1, y
// 2, width 4 and height 6.
Rect CornersRect(scripting::Array* corners)
{
    const Vector3* c = scripting::ArrayData<Vector3>(corners);
    return Rect{c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
}

void MaskUtilities::NotifyStencilChange(Component* mask)
{
    // The class test in NotifyBelow has to use the interface that matches the table read in the
    // callback, since only classes that implement it have that table filled.
    NotifyBelow(mask, IMaskable::ManagedClass(),
                [](Component* maskable)
                { scripting::VirtualsOf<MaskableVirtuals>(maskable).RecalculateMasking(maskable); });
}

void MaskUtilities::NotifyRectMaskChange(Component* mask)
{
    NotifyBelow(mask, IClippable::ManagedClass(),
                [](Component* clippable)
                { scripting::VirtualsOf<ClippableVirtuals>(clippable).RecalculateClipping(clippable); });
}

// The list runs from the nearest canvas outwards. For a plain canvas inside an override-sorting
// one inside a third, the loop stops at the second; without an override it runs out and leaves the
// outermost in `root`.
Transform* MaskUtilities::FindStencilRoot(Transform* start)
{
    if (!Alive(start))
        return nullptr;
    scripting::List<Canvas*>* canvases = ListPool<Canvas*>::Acquire();
    start->GetComponentsInParent<Canvas>(false, canvases);
    Canvas* root = nullptr;
    for (std::int32_t i = 0; i < canvases->m_Size; ++i)
    {
        root = canvases->Data()[i];
        if (Alive(root) && root->get_overrideSorting())
            break;
    }
    ListPool<Canvas*>::Release(canvases);
    return Alive(root) ? root->get_transform() : nullptr;
}

// The walk starts at the parent, so a mask on `start` itself is not counted. With active masks on
// the parent and the grandparent the result is 2. When `start` is the stop transform the result is
// 0, because whatever lies above it is outside the stencil root.
std::int32_t MaskUtilities::CountMasksAbove(Transform* start, Transform* stop)
{
    if (RazezAraruz::Object::op_Equality(start, stop) || !Alive(start))
        return 0;
    scripting::List<Mask*>* masks = ListPool<Mask*>::Acquire();
    std::int32_t depth = 0;
    for (Transform* walk = start->get_parent(); Alive(walk); walk = walk->get_parent())
    {
        masks->Clear();
        walk->GetComponents<Mask>(masks);
        for (std::int32_t i = 0; i < masks->m_Size; ++i)
        {
            Mask* mask = masks->Data()[i];
            // IsMasking guarantees a graphic here, so get_graphic can be used directly. The
            // graphic must be operational too, because a graphic that does not draw writes no
            // stencil bit for the levels below to test.
            if (Alive(mask) && mask->IsMasking() && mask->get_graphic()->IsOperational())
            {
                ++depth;
                // Leaves only the inner loop: a second mask on the same object does not add
                // another level.
                break;
            }
        }
        // Tested after the masks of this level are counted, so a mask on the stop object itself is
        // included. With a null stop the walk goes on to the top of the hierarchy.
        if (RazezAraruz::Object::op_Equality(walk, stop))
            break;
    }
    ListPool<Mask*>::Release(masks);
    return depth;
}

// The walk goes up from `transform` and includes it, so a transform counts as its own descendant.
// Mind the argument order: the possible ancestor comes first.
bool MaskUtilities::IsSelfOrDescendant(Transform* ancestor, Transform* transform)
{
    if (!Alive(ancestor) || !Alive(transform))
        return false;
    for (Transform* walk = transform; Alive(walk); walk = walk->get_parent())
        if (RazezAraruz::Object::op_Equality(walk, ancestor))
            return true;
    return false;
}

RectMask2D* MaskUtilities::FindClippingRectMask(scripting::Object* clippable)
{
    if (clippable == nullptr)
        return nullptr;
    const ClippableVirtuals& ops = scripting::VirtualsOf<ClippableVirtuals>(clippable);
    RectTransform* rectTransform = ops.get_rectTransform(clippable);
    if (!Alive(rectTransform))
        return nullptr;
    scripting::List<RectMask2D*>* masks = ListPool<RectMask2D*>::Acquire();
    scripting::List<Canvas*>* canvases = ListPool<Canvas*>::Acquire();
    rectTransform->GetComponentsInParent<RectMask2D>(false, masks);
    GameObject* own = ops.get_gameObject(clippable);
    RectMask2D* found = nullptr;
    for (std::int32_t i = 0; i < masks->m_Size; ++i)
    {
        RectMask2D* mask = masks->Data()[i];
        // A rect mask never clips the graphics on its own object.
        if (!Alive(mask) || RazezAraruz::Object::op_Equality(mask->get_gameObject(), own) ||
            !mask->get_isActiveAndEnabled())
            continue;
        rectTransform->GetComponentsInParent<Canvas>(false, canvases);
        // The nearest usable mask settles the search. If an override-sorting canvas lies below it,
        // that canvas also lies below every mask further up, so looking on could not find a valid
        // one.
        found = OverrideSortingBelow(canvases, mask) ? nullptr : mask;
        break;
    }
    ListPool<Canvas*>::Release(canvases);
    ListPool<RectMask2D*>::Release(masks);
    return found;
}

void MaskUtilities::CollectRectMasks(RectMask2D* clipper, scripting::List<RectMask2D*>* masks)
{
    // Cleared before the liveness test, so the caller gets an empty list for a dead clipper and
    // not the masks of an earlier call.
    masks->Clear();
    if (!Alive(clipper))
        return;
    scripting::List<RectMask2D*>* found = ListPool<RectMask2D*>::Acquire();
    scripting::List<Canvas*>* canvases = ListPool<Canvas*>::Acquire();
    clipper->GetComponentsInParent<RectMask2D>(false, found);
    if (found->m_Size > 0)
    {
        clipper->GetComponentsInParent<Canvas>(false, canvases);
        // The search returns the nearest mask first, so going backwards puts the outermost first.
        // Since a canvas on a mask's own object does not count as below it, an override-sorting
        // canvas on the clipper cuts off the outer masks but not the clipper.
        for (std::int32_t i = found->m_Size - 1; i >= 0; --i)
        {
            RectMask2D* mask = found->Data()[i];
            if (Alive(mask) && mask->IsOperational() && !OverrideSortingBelow(canvases, mask))
                masks->Add(mask);
        }
    }
    ListPool<Canvas*>::Release(canvases);
    ListPool<RectMask2D*>::Release(found);
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE MaskUtilities
#include "Managed/RazezAraruz.UI/Core/MaskUtilities.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(MaskUtilities, kUINamespace, "MaskUtilities", kUIFileName)
{
    // Sealed and abstract together mark a static class: it can be neither derived from nor
    // instantiated.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/MaskUtilities.members.inc"
}

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE IMaskable
#include "Managed/RazezAraruz.UI/Core/IMaskable.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_INTERFACE(IMaskable, kUINamespace, "IMaskable", kUIFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/IMaskable.members.inc"
}

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE IClippable
#include "Managed/RazezAraruz.UI/Core/IClippable.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_INTERFACE(IClippable, kUINamespace, "IClippable", kUIFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/IClippable.members.inc"
}

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE IClipper
#include "Managed/RazezAraruz.UI/Core/IClipper.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_INTERFACE(IClipper, kUINamespace, "IClipper", kUIFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/IClipper.members.inc"
}

// The layout root rebuilder and the layout queries (LayoutRootRebuilder.h), and the layout
// interfaces' registrations (LayoutInterfaces.h).

#include "Managed/RazezAraruz.UI/Layout/LayoutRootRebuilder.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutTexts.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/StringFormat.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
namespace
{
using ComponentList = scripting::List<Component*>;

// Liveness test of this file, taken from the engine object's own conversion to bool rather than a
// pointer comparison. The code below dereferences an object right after it passes, so null has to
// answer false here, as a destroyed object does.
bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::op_Implicit(object);
}

// The parent when it is a rect transform, else null.
RectTransform* RectParentOf(Transform* transform)
{
    Transform* parent = transform->get_parent();
    // The class must be RectTransform itself: the record is compared for equality, so a class
    // derived from it would give null as well. That check is what makes the static_cast valid.
    return Alive(parent) && parent->m_Class == RectTransform::ManagedClass()
               ? static_cast<RectTransform*>(parent)
               : nullptr;
}

// The child counterpart of RectParentOf. The passes hand its result straight to their own
// recursion, where a null ends at the Alive check, so a plain transform among the children is
// skipped together with its subtree.
RectTransform* RectChildOf(Transform* transform, std::int32_t index)
{
    Transform* child = transform->GetChild(index);
    return Alive(child) && child->m_Class == RectTransform::ManagedClass()
               ? static_cast<RectTransform*>(child)
               : nullptr;
}

// Whether the class derives from Behaviour. The passes ask it of the same few classes for every
// component they meet, so the answers are kept in a small table while the class tables stay as
// they are (a reload or a new class moves the stamp and empties it).
bool IsBehaviourClass(scripting::ClassRecord* klass)
{
    // One remembered answer: a class record and whether it derives from Behaviour. A null klass
    // marks an empty slot.
    struct Seen
    {
        scripting::ClassRecord* klass;
        bool behaviour;
    };
    constexpr std::size_t kSlots = 16;
    // The table and its stamp are per thread, so they are read and written without a lock.
    thread_local Seen t_Seen[kSlots] = {};
    thread_local std::uint32_t t_Stamp = 0;
    const std::uint32_t stamp = scripting::ClassTablesStamp();
    // Records may have changed since the answers were stored, so the whole table goes before any
    // slot is looked at.
    if (stamp != t_Stamp)
    {
        for (Seen& seen : t_Seen)
            seen = Seen{nullptr, false};
        t_Stamp = stamp;
    }
    // The low four address bits are dropped before the slot is chosen. Records at 0x1000 and
    // 0x1010 land in slots 0 and 1, while 0x1100 shares slot 0 with 0x1000.
    Seen& slot = t_Seen[(reinterpret_cast<std::uintptr_t>(klass) >> 4) % kSlots];
    // On a collision the newer class simply replaces the older one, which costs a repeated lookup
    // and never a wrong answer. A null class would match an empty slot, so it is asked afresh.
    if (slot.klass != klass || klass == nullptr)
        slot = Seen{klass, scripting::ClassHasParent(klass, Behaviour::ManagedClass())};
    return slot.behaviour;
}

// Reads the component's class record without a liveness test, so callers check Alive first. A true
// answer is also what permits the static_cast to Behaviour.
bool IsBehaviour(Component* component)
{
    return IsBehaviourClass(component->m_Class);
}

// A component takes part unless it is a behaviour that is not active and enabled.
bool TakesPart(Component* component)
{
    if (!Alive(component))
        return false;
    return !IsBehaviour(component) || static_cast<Behaviour*>(component)->get_isActiveAndEnabled();
}

// Clears the list first, because the callers reuse one pooled list for several fetches and entries
// of the previous owner must not leak into the next answer. The result includes inactive
// components; filtering is left to the caller.
void Fetch(Component* owner, scripting::ClassRecord* interface, ComponentList* list)
{
    list->Clear();
    owner->GetComponentsForList(interface, list);
}

// Whether any fetched component is an active and enabled behaviour.
bool AnyActiveBehaviour(ComponentList* list)
{
    for (std::int32_t i = 0; i < list->m_Size; ++i)
    {
        Component* component = list->Data()[i];
        if (Alive(component) && IsBehaviour(component) &&
            static_cast<Behaviour*>(component)->get_isActiveAndEnabled())
            return true;
    }
    return false;
}

// Walks from the end because RemoveAt shifts the later entries down. Going forward over [off, off,
// on], removing index 0 would move the second entry to index 0 while the loop went on to index 1.
// The order of the survivors is kept.
void RemoveInactiveBehaviours(ComponentList* list)
{
    for (std::int32_t i = list->m_Size - 1; i >= 0; --i)
        if (!TakesPart(list->Data()[i]))
            list->RemoveAt(i);
}

// The list is scratch space supplied by the caller: its contents are replaced, unless the rect or
// its game object is gone and the answer is false at once.
bool HasActiveDriver(RectTransform* rect, ComponentList* list)
{
    if (!Alive(rect) || !Alive(rect->get_gameObject()))
        return false;
    Fetch(rect, ILayoutDriver::ManagedClass(), list);
    return AnyActiveBehaviour(list);
}

// Selects which pair of slots a pass calls; the tree walk itself is the same for both axes.
enum class Axis
{
    Horizontal,
    Vertical,
};

// Works bottom up: the recursion into the children comes before the rect's own sources, so a group
// that sums its children finds their inputs for this axis already computed. Each level holds its
// own pooled list, since the recursion would overwrite a shared one.
void ComputePass(RectTransform* rect, Axis axis)
{
    if (!Alive(rect))
        return;
    ComponentList* sources = ListPool<Component*>::Acquire();
    Fetch(rect, ILayoutSizeSource::ManagedClass(), sources);
    RemoveInactiveBehaviours(sources);
    // Only active sources are left at this point. Without one, the rect can still pass the walk on
    // if it carries a group.
    bool descend = sources->m_Size > 0;
    if (!descend)
    {
        ComponentList* groups = ListPool<Component*>::Acquire();
        Fetch(rect, IChildLayoutDriver::ManagedClass(), groups);
        // The groups are counted unfiltered, so a disabled group also keeps the walk going into
        // its children.
        descend = groups->m_Size > 0;
        ListPool<Component*>::Release(groups);
    }
    if (descend)
    {
        // The child count is read again on each turn, so the loop follows the hierarchy as it
        // stands while the pass runs.
        for (std::int32_t i = 0; i < rect->get_childCount(); ++i)
            ComputePass(RectChildOf(rect, i), axis);
        for (std::int32_t i = 0; i < sources->m_Size; ++i)
        {
            Component* source = sources->Data()[i];
            const LayoutSizeSourceVirtuals& ops = scripting::VirtualsOf<LayoutSizeSourceVirtuals>(source);
            // A class may leave a compute slot empty when it has nothing to prepare; it then still
            // takes part through its size properties.
            auto compute = axis == Axis::Horizontal ? ops.ComputeHorizontalInput : ops.ComputeVerticalInput;
            if (compute != nullptr)
                compute(source);
        }
    }
    ListPool<Component*>::Release(sources);
}

// Asks by class, not by instance state, so the answer for a driver stays the same between the two
// rounds of DriveAll.
bool IsSelfDriver(Component* driver)
{
    return scripting::ClassIsSubclassOf(driver->m_Class, ISelfLayoutDriver::ManagedClass(), true);
}

// Calls the driver's slot for one axis and does nothing when the slot is empty.
void Drive(Component* driver, Axis axis)
{
    const LayoutDriverVirtuals& ops = scripting::VirtualsOf<LayoutDriverVirtuals>(driver);
    auto drive = axis == Axis::Horizontal ? ops.DriveHorizontal : ops.DriveVertical;
    if (drive != nullptr)
        drive(driver);
}

// The self drivers in list order, then the others in list order. Which is which is asked once per
// driver: the first 64 answers are kept in a mask for the second round.
void DriveAll(ComponentList* drivers, Axis axis)
{
    std::uint64_t others = 0;
    for (std::int32_t i = 0; i < drivers->m_Size; ++i)
    {
        Component* driver = drivers->Data()[i];
        // A self driver sets the rect's own size, so it goes first and the other drivers on the
        // same rect lay out against the settled size. For [group, self, group] the first round
        // drives index 1 and leaves the mask at binary 101, and the second round drives 0 and 2.
        if (IsSelfDriver(driver))
            Drive(driver, axis);
        else if (i < 64)
            others |= std::uint64_t{1} << i;
    }
    for (std::int32_t i = 0; i < drivers->m_Size; ++i)
    {
        Component* driver = drivers->Data()[i];
        // The mask has 64 bits and a shift by 64 or more is undefined, so from index 64 on the
        // class is asked again.
        if (i < 64 ? (others & (std::uint64_t{1} << i)) != 0 : !IsSelfDriver(driver))
            Drive(driver, axis);
    }
}

// Works top down, the reverse of ComputePass: the rect's drivers run before the recursion, so a
// child's drivers already see the size its parent gave it. The walk stops at a rect without an
// active driver, whatever lies below it.
void DrivePass(RectTransform* rect, Axis axis)
{
    if (!Alive(rect))
        return;
    ComponentList* drivers = ListPool<Component*>::Acquire();
    Fetch(rect, ILayoutDriver::ManagedClass(), drivers);
    RemoveInactiveBehaviours(drivers);
    if (drivers->m_Size > 0)
    {
        DriveAll(drivers, axis);
        for (std::int32_t i = 0; i < rect->get_childCount(); ++i)
            DrivePass(RectChildOf(rect, i), axis);
    }
    ListPool<Component*>::Release(drivers);
}

LayoutRootRebuilderStatics* Statics()
{
    return scripting::StaticsOf<LayoutRootRebuilder, LayoutRootRebuilderStatics>();
}

// Turns the member call into a free function, the form in which the pool takes its callback.
void DetachRebuilder(LayoutRootRebuilder* rebuilder)
{
    rebuilder->Detach();
}
} // namespace

// Reads one size through the source's virtual table. An empty slot gives -1, which the resolvers
// treat like any negative value: the source does not set this property.
float LayoutPropertyOf(scripting::Object* source, LayoutProperty property)
{
    const LayoutSizeSourceVirtuals& ops = scripting::VirtualsOf<LayoutSizeSourceVirtuals>(source);
    float (*get)(scripting::Object*) = nullptr;
    switch (property)
    {
        case LayoutProperty::MinWidth:
            get = ops.get_minWidth;
            break;
        case LayoutProperty::PreferredWidth:
            get = ops.get_preferredWidth;
            break;
        case LayoutProperty::FlexibleWidth:
            get = ops.get_flexibleWidth;
            break;
        case LayoutProperty::MinHeight:
            get = ops.get_minHeight;
            break;
        case LayoutProperty::PreferredHeight:
            get = ops.get_preferredHeight;
            break;
        case LayoutProperty::FlexibleHeight:
            get = ops.get_flexibleHeight;
            break;
    }
    return get != nullptr ? get(source) : -1.0f;
}

// A source without a priority slot counts as priority 0, so it still outranks sources with a
// negative priority.
std::int32_t LayoutPriorityOf(scripting::Object* source)
{
    const LayoutSizeSourceVirtuals& ops = scripting::VirtualsOf<LayoutSizeSourceVirtuals>(source);
    return ops.get_priority != nullptr ? ops.get_priority(source) : 0;
}

// Creates the pool and subscribes to the reapply event on first use. Both steps hang on the first
// call, so no reapply event is heard before something has asked for the pool.
InstancePool<LayoutRootRebuilder>* LayoutRootRebuilder::Pool()
{
    LayoutRootRebuilderStatics* statics = Statics();
    if (statics->s_Rebuilders == nullptr)
        statics->s_Rebuilders = InstancePool<LayoutRootRebuilder>::New(nullptr, &DetachRebuilder);
    if (!statics->s_Subscribed)
    {
        // Set before the listener is built, so the subscription is tried once: if the handler is
        // not found, later calls do not try again.
        statics->s_Subscribed = true;
        scripting::MethodRecord* handler =
            scripting::ClassFindMethodOf<&LayoutRootRebuilder::OnDrivenPropertiesReapplied>(ManagedClass());
        if (auto* listener = handler != nullptr
                                 ? static_cast<ReapplyDrivenProperties*>(scripting::DelegateNew(
                                       ReapplyDrivenProperties::ManagedClass(), nullptr, handler, nullptr))
                                 : nullptr)
            RectTransform::add_reapplyDrivenProperties(listener);
    }
    return statics->s_Rebuilders;
}

// Listener of the reapply event: the driven rect is marked like any other, so its root is found by
// the usual walk.
void LayoutRootRebuilder::OnDrivenPropertiesReapplied(RectTransform* driven)
{
    MarkForRebuild(driven);
}

// Binds the rebuilder to a root and takes the hash code while the root can still be asked for it.
// Equals and GetHashCode use that copy alone, so this has to come before the rebuilder is
// registered.
void LayoutRootRebuilder::Attach(RectTransform* root)
{
    m_Root = root;
    m_RootHash = root != nullptr ? root->GetHashCode() : 0;
}

// Drops the root so that an idle rebuilder in the pool does not keep a reference to it, and resets
// the key to the value a null root has.
void LayoutRootRebuilder::Detach()
{
    m_Root = nullptr;
    m_RootHash = 0;
}

void LayoutRootRebuilder::MarkForRebuild(RectTransform* rect)
{
    if (!Alive(rect) || !Alive(rect->get_gameObject()))
        return;
    ComponentList* list = ListPool<Component*>::Acquire();
    RectTransform* root = rect;
    // Starts true so that the nearest parent is examined; after that it tells whether the last
    // parent had an active group. With groups A and B nested as A, B, rect, the root becomes A. If
    // B has no active group the walk stops there, even though A has one.
    bool foundGroup = true;
    for (RectTransform* parent = RectParentOf(rect);
         foundGroup && parent != nullptr && Alive(parent->get_gameObject()); parent = RectParentOf(parent))
    {
        Fetch(parent, IChildLayoutDriver::ManagedClass(), list);
        foundGroup = AnyActiveBehaviour(list);
        if (foundGroup)
            root = parent;
    }
    // A root above the rect already has an active group. Only when the walk found none is the rect
    // asked for a driver of its own, and without one there is nothing to rebuild.
    if (root != rect || HasActiveDriver(rect, list))
        QueueRoot(root);
    ListPool<Component*>::Release(list);
}

// An accepted rebuilder stays out of the pool until LayoutComplete returns it. A refused one has
// no such later call, so it is released here.
void LayoutRootRebuilder::QueueRoot(RectTransform* root)
{
    if (!Alive(root))
        return;
    InstancePool<LayoutRootRebuilder>* pool = Pool();
    LayoutRootRebuilder* rebuilder = pool->Acquire();
    rebuilder->Attach(root);
    if (!CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(rebuilder))
        pool->Release(rebuilder);
}

// Rebuilds at once, past the registry. LayoutComplete is therefore not part of this path and the
// rebuilder is released by hand, after Rebuild has finished with its root.
void LayoutRootRebuilder::RebuildNow(RectTransform* root)
{
    InstancePool<LayoutRootRebuilder>* pool = Pool();
    LayoutRootRebuilder* rebuilder = pool->Acquire();
    rebuilder->Attach(root);
    rebuilder->Rebuild(CanvasUpdateStage::Layout);
    pool->Release(rebuilder);
}

void LayoutRootRebuilder::Rebuild(CanvasUpdateStage stage)
{
    if (stage != CanvasUpdateStage::Layout)
        return;
    // The order matters: the vertical inputs are computed after the horizontal axis has been
    // driven, so a height that depends on the width, such as wrapped text, is measured at the
    // final width. All four passes return at once if the root has been destroyed.
    ComputePass(m_Root, Axis::Horizontal);
    DrivePass(m_Root, Axis::Horizontal);
    ComputePass(m_Root, Axis::Vertical);
    DrivePass(m_Root, Axis::Vertical);
}

// Gives the rebuilder back to the pool, after which another root may take it over; the caller must
// not use it as this root's rebuilder any more.
void LayoutRootRebuilder::LayoutComplete()
{
    Pool()->Release(this);
}

// Also true for a detached rebuilder, whose root is null.
bool LayoutRootRebuilder::WasDestroyed()
{
    return !Alive(m_Root);
}

// Compares the stored keys, not the roots, so two rebuilders for the same rect are equal even
// after the rect is gone. Null and objects of other classes are unequal.
bool LayoutRootRebuilder::Equals(scripting::Object* other)
{
    if (other == nullptr || !scripting::ClassHasParent(other->m_Class, ManagedClass()))
        return false;
    return static_cast<LayoutRootRebuilder*>(other)->m_RootHash == m_RootHash;
}

scripting::String* LayoutRootRebuilder::ToString()
{
    std::string text = kLayoutRebuilderPrefix;
    std::string root;
    // A plain null test, not Alive, so a destroyed root still contributes its text form. Without a
    // root the text is the prefix alone.
    if (m_Root != nullptr)
        if (scripting::String* form = scripting::ObjectToString(m_Root))
            scripting::StringToUtf8(form, root);
    text += root;
    return scripting::StringNew(text.c_str());
}

namespace
{
// The property over the fetched sources: the highest priority that sets it wins, ties go to the
// larger value.
float ResolveFromSources(ComponentList* sources, LayoutProperty property, float fallback,
                         scripting::Object** source)
{
    // The fallback stands until a source sets the property, that is, until one gives a value of
    // zero or more.
    float value = fallback;
    std::int32_t best = std::numeric_limits<std::int32_t>::min();
    for (std::int32_t i = 0; i < sources->m_Size; ++i)
    {
        Component* candidate = sources->Data()[i];
        if (!TakesPart(candidate))
            continue;
        const std::int32_t priority = LayoutPriorityOf(candidate);
        // Lower priorities are dropped before the property is read, which spares a virtual call.
        if (priority < best)
            continue;
        const float candidateValue = LayoutPropertyOf(candidate, property);
        // A negative value means not set. It leaves best alone, so a source of lower priority can
        // still supply the property.
        if (candidateValue < 0.0f)
            continue;
        // A higher priority wins even with a smaller value. Priority 1 with 50, then priority 2
        // with 30, gives 30; another source of priority 2 with 40 raises it to 40.
        if (priority > best)
        {
            value = candidateValue;
            best = priority;
            if (source != nullptr)
                *source = candidate;
        }
        else if (candidateValue > value)
        {
            value = candidateValue;
            if (source != nullptr)
                *source = candidate;
        }
    }
    return value;
}
} // namespace

float LayoutQuery::ResolveProperty(RectTransform* rect, LayoutProperty property, float fallback,
                                   scripting::Object** source)
{
    // Cleared before any return, so the caller reads null when the rect is missing or when the
    // fallback was used.
    if (source != nullptr)
        *source = nullptr;
    if (!Alive(rect))
        return 0.0f;
    ComponentList* sources = ListPool<Component*>::Acquire();
    Fetch(rect, ILayoutSizeSource::ManagedClass(), sources);
    const float value = ResolveFromSources(sources, property, fallback, source);
    ListPool<Component*>::Release(sources);
    return value;
}

// Axis 0 is the width; any other value is taken as the height.
LayoutSizes LayoutQuery::SizesOf(RectTransform* rect, std::int32_t axis)
{
    if (!Alive(rect))
        return LayoutSizes{0.0f, 0.0f, 0.0f};
    ComponentList* sources = ListPool<Component*>::Acquire();
    Fetch(rect, ILayoutSizeSource::ManagedClass(), sources);
    // The three properties resolved side by side, each as ResolveFromSources does it with the
    // fallback 0 (its own best priority and value), so a source's part in the layout and its
    // priority are asked once rather than once per property.
    const bool width = axis == 0;
    const LayoutProperty properties[3] = {
        width ? LayoutProperty::MinWidth : LayoutProperty::MinHeight,
        width ? LayoutProperty::PreferredWidth : LayoutProperty::PreferredHeight,
        width ? LayoutProperty::FlexibleWidth : LayoutProperty::FlexibleHeight,
    };
    float values[3] = {0.0f, 0.0f, 0.0f};
    // One best priority per property, because a source may set some and leave others. If priority
    // 2 sets only the min size, the preferred size still comes from the source with priority 1.
    std::int32_t best[3];
    std::fill(std::begin(best), std::end(best), std::numeric_limits<std::int32_t>::min());
    for (std::int32_t i = 0; i < sources->m_Size; ++i)
    {
        Component* candidate = sources->Data()[i];
        if (!TakesPart(candidate))
            continue;
        const std::int32_t priority = LayoutPriorityOf(candidate);
        for (int p = 0; p < 3; ++p)
        {
            if (priority < best[p])
                continue;
            const float value = LayoutPropertyOf(candidate, properties[p]);
            if (value < 0.0f)
                continue;
            if (priority > best[p])
            {
                values[p] = value;
                best[p] = priority;
            }
            else if (value > values[p])
                values[p] = value;
        }
    }
    ListPool<Component*>::Release(sources);
    // Raises preferred to min, as PreferredWidth and PreferredHeight do: resolved values of 80, 50
    // and 1 are returned as 80, 80 and 1.
    return LayoutSizes{values[0], std::max(values[0], values[1]), values[2]};
}

float LayoutQuery::MinWidth(RectTransform* rect)
{
    return ResolveProperty(rect, LayoutProperty::MinWidth, 0.0f);
}

float LayoutQuery::MinHeight(RectTransform* rect)
{
    return ResolveProperty(rect, LayoutProperty::MinHeight, 0.0f);
}

// Resolves two properties, each with its own fetch. Where several sizes of one rect are needed,
// SizesOf gets them from a single fetch.
float LayoutQuery::PreferredWidth(RectTransform* rect)
{
    return std::max(ResolveProperty(rect, LayoutProperty::MinWidth, 0.0f),
                    ResolveProperty(rect, LayoutProperty::PreferredWidth, 0.0f));
}

float LayoutQuery::PreferredHeight(RectTransform* rect)
{
    return std::max(ResolveProperty(rect, LayoutProperty::MinHeight, 0.0f),
                    ResolveProperty(rect, LayoutProperty::PreferredHeight, 0.0f));
}

float LayoutQuery::FlexibleWidth(RectTransform* rect)
{
    return ResolveProperty(rect, LayoutProperty::FlexibleWidth, 0.0f);
}

float LayoutQuery::FlexibleHeight(RectTransform* rect)
{
    return ResolveProperty(rect, LayoutProperty::FlexibleHeight, 0.0f);
}

float LayoutQuery::MinSize(RectTransform* rect, std::int32_t axis)
{
    return axis == 0 ? MinWidth(rect) : MinHeight(rect);
}

float LayoutQuery::PreferredSize(RectTransform* rect, std::int32_t axis)
{
    return axis == 0 ? PreferredWidth(rect) : PreferredHeight(rect);
}

float LayoutQuery::FlexibleSize(RectTransform* rect, std::int32_t axis)
{
    return axis == 0 ? FlexibleWidth(rect) : FlexibleHeight(rect);
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;

namespace RazezAraruz::UI
{
// The member list is included twice, here under the define macro and below, inside the
// registration block, under the register macro. A change to the list reaches both places.
#define SCRIPTING_MEMBERS_DEFINE ILayoutSizeSource
#include "Managed/RazezAraruz.UI/Layout/ILayoutSizeSource.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_INTERFACE(ILayoutSizeSource, kUINamespace, "ILayoutSizeSource", kUIFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Layout/ILayoutSizeSource.members.inc"
}

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE ILayoutDriver
#include "Managed/RazezAraruz.UI/Layout/ILayoutDriver.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_INTERFACE(ILayoutDriver, kUINamespace, "ILayoutDriver", kUIFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Layout/ILayoutDriver.members.inc"
}

// Adds no member of its own. Because it implements ILayoutDriver, DrivePass reaches groups through
// its one fetch of ILayoutDriver, while ComputePass and MarkForRebuild can ask for groups alone.
SCRIPTING_INTERFACE(IChildLayoutDriver, kUINamespace, "IChildLayoutDriver", kUIFileName)
{
    builder.Implements<ILayoutDriver>();
}

// A marker as well: IsSelfDriver tests for it to put these drivers in the first round of DriveAll.
SCRIPTING_INTERFACE(ISelfLayoutDriver, kUINamespace, "ISelfLayoutDriver", kUIFileName)
{
    builder.Implements<ILayoutDriver>();
}

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE ILayoutExcludable
#include "Managed/RazezAraruz.UI/Layout/ILayoutExcludable.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_INTERFACE(ILayoutExcludable, kUINamespace, "ILayoutExcludable", kUIFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Layout/ILayoutExcludable.members.inc"
}

namespace RazezAraruz::UI
{
Transform* LayoutRootRebuilder::get_transform()
{
    return m_Root;
}

// Nothing to do: the rebuilder works at the Layout stage only and has its ending in
// LayoutComplete.
void LayoutRootRebuilder::GraphicUpdateComplete() {}

// Returns the same stored key that Equals compares, so equal rebuilders have equal hash codes. It
// is 0 while no root is attached.
std::int32_t LayoutRootRebuilder::GetHashCode()
{
    return m_RootHash;
}

#define SCRIPTING_MEMBERS_DEFINE LayoutRootRebuilder
#include "Managed/RazezAraruz.UI/Layout/LayoutRootRebuilder.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(LayoutRootRebuilder, kUINamespace, "LayoutRootRebuilder", kUIFileName)
{

    // Lets the rebuilder be handed to the canvas update registry as an element.
    builder.Implements<ICanvasElement>();
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Layout/LayoutRootRebuilder.members.inc"
}

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE LayoutQuery
#include "Managed/RazezAraruz.UI/Layout/LayoutQuery.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(LayoutQuery, kUINamespace, "LayoutQuery", kUIFileName)
{
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Layout/LayoutQuery.members.inc"
}

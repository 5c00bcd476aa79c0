/*
 * Keeps a game object's component list, active state and message mask in step. The usual add and
 * remove steps edit the list first, then set the owner pointer, then recompute the mask. Active
 * state is a cached answer derived from the object's own flag and its parents; an activation pass
 * refreshes it from parent to child, notifies components on the way back up, and relinks the
 * object in one of two intrusive lists. Parents, children and scene masks are reached through an
 * installed table of transform functions, with fallbacks while it is absent.
 */
#include "Runtime/BaseClasses/GameObject.h"

#include <atomic>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/InstanceIDCollector.h"
#include "Runtime/BaseClasses/MessageCalls.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
constexpr uint32_t kComponentReferenceMetaFlags = kMetaStrongReference | 0x1u;
constexpr int16_t kGameObjectClassVersion = 6;
// Stored lists up to this version hold (class ID, component) pairs.
constexpr int16_t kLastPairListVersion = 4;
// Up to this version a persistent game object's own active flag is forced on
// after reading.
constexpr int16_t kLastForcedActiveVersion = 3;
// Both list heads live in one allocation, and these constants are the indexes into it.
constexpr size_t kActiveListCount = 2;
constexpr size_t kTaggedActiveList = 0;
constexpr size_t kUntaggedActiveList = 1;

std::atomic<const GameObjectTransformServices*> gTransformServices{nullptr};
GameObjectListNode* gActiveLists = nullptr;

const GameObjectTransformServices* TransformServices()
{
    return gTransformServices.load(std::memory_order_acquire);
}

// Tests for the type or a descendant with one unsigned comparison, since a type and its
// descendants occupy consecutive indexes. With first index 10 and count 5, index 12 gives 2 and
// matches, 15 gives 5 and fails, and 9 wraps to a huge value and fails.
bool IsInRange(uint32_t typeIndex, const RuntimeTypeRecord* type)
{
    return type != nullptr && type->HasAssignedIndex() &&
           typeIndex - type->runtimeTypeIndex < type->descendantCount;
}

uint32_t TypeIndexOf(const Component* component)
{
    return component != nullptr ? component->GetRuntimeType()->runtimeTypeIndex : kComponentPairNullTypeIndex;
}

// Asks the object itself rather than a pair's cached type index, so the answer holds even when
// that index is stale.
bool IsTransform(const Component* component)
{
    return component != nullptr && component->IsDerivedFrom(GetTransformRuntimeType());
}

// The "multiple entries" error names the game object's class, its name and the
// component's class.
void LogDuplicate(const GameObject& gameObject, const Component& component)
{
    ErrorStringObject(gameObject.GetInstanceID(),
                      "Object %s (named '%s') has multiple entries of the same "
                      "%s component. Removing it!",
                      gameObject.GetClassName(), gameObject.GetName(), component.GetClassName());
}

// Wrapper giving the component list its stored form: a "vector" whose "Array"
// is padded to 4.
struct ComponentListField
{
    GameObjectComponentList& list;

    static const char* GetTypeString() { return CommonString::kVector; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(list, kNoTransferMetaFlags);
        transfer.Align();
    }
};

using LegacyComponentPair = std::pair<int32_t, PPtr<Component>>;
} // namespace

// Internal steps with access to the game object's fields.
struct GameObjectInternal
{
    static bool Attach(GameObject& gameObject, Component* component);
    static void RemovePairWithoutNotice(GameObject& gameObject, size_t index);
    static void RemoveDuplicates(GameObject& gameObject);
    static void RemoveUnloadable(GameObject& gameObject);
    static void ClaimOrRemoveForeign(GameObject& gameObject);
    static size_t MergeTransforms(GameObject& gameObject);
    static bool EnsureSingleTransform(GameObject& gameObject, size_t& found);
    static void MoveTransformToFront(GameObject& gameObject);
    static void ActivateRecursive(GameObject& gameObject, DeactivationMode deactivationMode,
                                  AwakeFromLoadQueue& queue);
    static void ActivateChildren(GameObject& gameObject, DeactivationMode deactivationMode,
                                 AwakeFromLoadQueue& queue);
    static void NotifyComponents(GameObject& gameObject, bool activating, DeactivationMode deactivationMode,
                                 AwakeFromLoadQueue& queue);
    static void UpdateMessageMask(GameObject& gameObject);
    static bool IsActiveInHierarchy(GameObject& gameObject);
    static void Activate(GameObject& gameObject);
    static void UpdateActiveState(GameObject& gameObject, DeactivationMode deactivationMode);
    static bool SetLayer(GameObject& gameObject, uint32_t layer);
    static void SetTag(GameObject& gameObject, uint16_t tag);
    static void WillDestroy(GameObject& gameObject);
    static void CopyFrom(const GameObject& source, GameObject& target);
    static void Unlink(GameObject& gameObject);
    static void LinkInto(GameObject& gameObject, GameObjectListNode* head);
};

// ---- ComponentPair ----

ComponentPair ComponentPair::FromComponent(Component* component)
{
    ComponentPair pair;
    pair.typeIndex = TypeIndexOf(component);
    pair.component = component;
    return pair;
}

// The type index is not stored: it is derived again from the resolved component, so it follows
// whatever object the reference leads to after a read or remap.
template <class TransferFunction>
void ComponentPair::Transfer(TransferFunction& transfer)
{
    PPtr<Component> reference(component);
    transfer.Transfer(reference, "component");
    bool assign = TransferFunction::IsReading();
    // A remap transfer may be just collecting references; the pair is then left untouched.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        assign = transfer.IsReadingReferences();
    if (assign)
    {
        component = reference.GetForRead(transfer.GetOptions());
        typeIndex = component != nullptr ? TypeIndexOf(component) : 0;
    }
}

// ---- Class registration and life cycle ----

IMPLEMENT_OBJECT_CLASS(GameObject, kGameObjectClassID, "", kObjectClassNone)

GameObject::GameObject(MemLabelId label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_Components(label)
{
    // The node is embedded in the object, and this back pointer leads a list walker from the node
    // to its game object.
    m_ActiveNode.owner = this;
}

GameObject::~GameObject()
{
    // A deleted game object must not stay reachable from the active lists.
    GameObjectInternal::Unlink(*this);
    m_Name.clear();
    m_Components.clear();
}

void GameObject::MainThreadCleanup()
{
    // The active lists have no lock, so the node must leave them here, on the producing thread,
    // before the destructor can run on the deletion thread. The destructor's own unlink then finds
    // an unlinked node and returns at once.
    GameObjectInternal::Unlink(*this);
    Super::MainThreadCleanup();
}

bool GameObject::RegisterGameObjectClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &GameObject::InitializeClass;
    extras.cleanup = &GameObject::CleanupClass;
    return RegisterClass(moduleName, extras);
}

void GameObject::InitializeClass()
{
    // Repeated calls keep the existing heads, which matters because GameObjectRelinkActiveList
    // also calls this on first use.
    if (gActiveLists != nullptr)
        return;
    void* memory = MALLOC_ALIGNED(kMemBaseObject, sizeof(GameObjectListNode) * kActiveListCount,
                                  alignof(GameObjectListNode));
    // After a failed allocation the heads stay null; GetActiveListHead then returns null and
    // objects simply remain unlinked.
    if (memory == nullptr)
        return;
    gActiveLists = static_cast<GameObjectListNode*>(memory);
    for (size_t i = 0; i < kActiveListCount; ++i)
    {
        GameObjectListNode* head = new (gActiveLists + i) GameObjectListNode();
        // An empty list is a head pointing at itself, so linking and unlinking need no null checks
        // for the ends.
        head->previous = head;
        head->next = head;
    }
}

void GameObject::CleanupClass()
{
    if (gActiveLists == nullptr)
        return;
    // Members still linked are detached so that their destructors do not touch
    // freed heads.
    for (size_t i = 0; i < kActiveListCount; ++i)
    {
        GameObjectListNode* head = gActiveLists + i;
        // Pops members from the front until the head points at itself again. The head's previous
        // pointer is left stale during the loop, which does no harm because both heads are freed
        // right after.
        while (head->next != head)
        {
            GameObjectListNode* node = head->next;
            head->next = node->next;
            node->previous = node->next = nullptr;
        }
    }
    FREE_WITH_LABEL(kMemBaseObject, gActiveLists);
    gActiveLists = nullptr;
}

GameObjectListNode* GameObject::GetActiveListHead(size_t list)
{
    return gActiveLists != nullptr && list < kActiveListCount ? gActiveLists + list : nullptr;
}

// ---- Virtual operations ----

void GameObject::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading has just replaced the object's own active flag, so an answer cached earlier could be
    // wrong. Relinking below asks for the state and thereby fills the cache again.
    if (mode == kAwakeAfterLoading)
        m_ActiveCache = kGameObjectActiveUnknown;
    GameObjectUpdateMessageMask(*this);
    GameObjectRelinkActiveList(*this);
}

// Name, active flag and component list keep their values; only layer, tag and scene mask return to
// defaults here. The active list is not relinked for the cleared tag.
void GameObject::Reset()
{
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
    m_SceneMask = kGameObjectDefaultSceneMask;
}

void GameObject::SetName(const char* name)
{
    // The characters are stored under the object's own memory label, so a name built in temporary
    // memory, as Transfer does, may be released afterwards.
    m_Name.assign(name, GetMemoryLabel());
}

void GameObject::SetHideFlags(uint32_t flags)
{
    Super::SetHideFlags(flags);
    // Components mirror the game object's flags; Attach hands the same flags to components that
    // join later.
    for (size_t i = 0; i < m_Components.size(); ++i)
        if (m_Components[i].component != nullptr)
            m_Components[i].component->SetHideFlags(flags);
}

// The order matters. Removing unloadable entries also drops null ones, which the ownership step
// would dereference, and the transform check comes last so that it sees just the components that
// really belong here.
void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    GameObjectInternal::RemoveDuplicates(*this);
    GameObjectInternal::RemoveUnloadable(*this);
    // Pairs may carry indexes from before the components were resolved; look-ups compare these
    // cached values and would miss components if they were stale.
    for (ComponentPair& pair : m_Components)
        pair.typeIndex = TypeIndexOf(pair.component);
    GameObjectInternal::ClaimOrRemoveForeign(*this);

    size_t found = 0;
    GameObjectInternal::EnsureSingleTransform(*this, found);
    // The count is what was found before merging. A scene object with three transforms reports 3
    // although one is left, while a persistent one stops counting at 2 and keeps them all.
    if (found > 1)
        ErrorStringObject(GetInstanceID(), "%s",
                          IsPersistent() ? "Prefab has multiple Transform components! "
                                           "Removing them automatically would not be safe."
                                         : "GameObject has multiple Transform components! "
                                           "Merged into single one.");
}

template <class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kGameObjectClassVersion);
    // A state copy must not make two game objects share components, so the list is left out, just
    // as Component::Transfer leaves out its owner.
    if (!transfer.HasOption(kTransferCopyState))
    {
        if (transfer.IsVersionSmallerOrEqual(kLastPairListVersion))
        {
            // Old data stores a class ID beside each reference. The ID is read and ignored, the
            // component's real type supplies the index, and references that resolve to nothing are
            // dropped.
            dynamic_array<LegacyComponentPair> legacy(kMemTempAlloc);
            transfer.Transfer(legacy, "m_Component", kComponentReferenceMetaFlags);
            m_Components.clear();
            for (LegacyComponentPair& entry : legacy)
                if (Component* component = entry.second.Get())
                    m_Components.push_back(ComponentPair::FromComponent(component));
        }
        else
        {
            ComponentListField field{m_Components};
            transfer.Transfer(field, "m_Component", kComponentReferenceMetaFlags);
        }
    }
    transfer.Transfer(m_Layer, "m_Layer");
    // The transfer works on a temporary copy; the member is replaced through SetName, and only
    // when reading.
    core::string name(m_Name.c_str(), kMemTempAlloc);
    transfer.Transfer(name, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    // The flag is stored as a bool but held as a number, so it is converted on the way out and
    // normalized to 0 or 1 on the way in.
    bool active = m_IsActive != 0;
    transfer.Transfer(active, "m_IsActive");
    if constexpr (TransferFunction::IsReading())
    {
        SetName(name.c_str());
        m_IsActive = active ? 1 : 0;
        // For example, a persistent object read from version 3 data with a stored false ends with
        // its flag at 1; from version 4 on the stored value stands.
        if (transfer.IsVersionSmallerOrEqual(kLastForcedActiveVersion) && IsPersistent())
            m_IsActive = 1;
    }
}

IMPLEMENT_OBJECT_TRANSFER(GameObject)

// ---- Transform seam ----

void InstallGameObjectTransformServices(const GameObjectTransformServices* services)
{
    // The release store pairs with the acquire load in TransformServices, so a thread that sees
    // the new pointer also sees the filled table. The pointer is kept as given, so the table must
    // outlive its installation.
    gTransformServices.store(services, std::memory_order_release);
}

const GameObjectTransformServices* GetGameObjectTransformServices()
{
    return TransformServices();
}

const RuntimeTypeRecord* GetTransformRuntimeType()
{
    // Asked for by every transform look-up: the answer is kept until the registry changes. Classes
    // register before other threads look objects up, so threads racing to refill it after a change
    // store the same answer.
    static std::atomic<uint64_t> s_Generation{~uint64_t(0)};
    static std::atomic<const RuntimeTypeRecord*> s_Record{nullptr};
    const uint64_t generation = GetTypeRegistryGeneration();
    // The initial generation of all ones makes the first call take the slow path. A null record is
    // cached too, so a missing transform class is not searched for again until the registry
    // changes.
    if (s_Generation.load(std::memory_order_acquire) == generation)
        return s_Record.load(std::memory_order_acquire);
    const RuntimeTypeRecord* record = FindRuntimeTypeByID(kTransformClassID);
    // The record must be stored before the generation: a reader that matches the new generation
    // then also sees the record that goes with it. In the opposite order it could return the old
    // one.
    s_Record.store(record, std::memory_order_release);
    s_Generation.store(generation, std::memory_order_release);
    return record;
}

// ---- Component list ----

Component* GameObjectQueryComponent(const GameObject& gameObject, const RuntimeTypeRecord* type)
{
    // Derived types match as well, and the first match in list order wins.
    for (const ComponentPair& pair : gameObject.GetComponentList())
        if (IsInRange(pair.typeIndex, type))
            return pair.component;
    return nullptr;
}

Component* GameObjectQueryComponentExact(const GameObject& gameObject, const RuntimeTypeRecord* type)
{
    if (type == nullptr || !type->HasAssignedIndex())
        return nullptr;
    // Index equality excludes derived types, unlike GameObjectQueryComponent.
    for (const ComponentPair& pair : gameObject.GetComponentList())
        if (pair.typeIndex == type->runtimeTypeIndex)
            return pair.component;
    return nullptr;
}

Component* GameObjectGetComponentAt(const GameObject& gameObject, size_t index)
{
    if (index >= gameObject.GetComponentCount())
    {
        ErrorStringObject(gameObject.GetInstanceID(), "Component index %zu is out of range (%zu components).",
                          index, gameObject.GetComponentCount());
        return nullptr;
    }
    return gameObject.GetComponentList()[index].component;
}

// Compares pointers without following them, so it does not touch the components. A null argument
// finds the first null entry, or -1 when there is none.
ptrdiff_t GameObjectFindComponentIndex(const GameObject& gameObject, const Component* component)
{
    const GameObjectComponentList& list = gameObject.GetComponentList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].component == component)
            return ptrdiff_t(i);
    return -1;
}

Component* GameObjectGetTransform(const GameObject& gameObject)
{
    // Looks at the front slot alone, which keeps this cheap but depends on the transform being
    // first. A transform elsewhere in the list is reported as missing until MoveTransformToFront
    // has run.
    const GameObjectComponentList& list = gameObject.GetComponentList();
    if (list.empty() || !IsInRange(list[0].typeIndex, GetTransformRuntimeType()))
        return nullptr;
    return list[0].component;
}

namespace
{
// A component may join a list once, and only while it has no other owner.
bool CanJoin(GameObject& gameObject, Component* component)
{
    if (component == nullptr)
    {
        ErrorStringObject(gameObject.GetInstanceID(), "A null component cannot be added to a game object.");
        return false;
    }
    // An owner equal to this game object is no obstacle by itself: a component that kept its owner
    // but lost its list entry may rejoin, which Component::CheckConsistency relies on.
    if ((component->GetGameObjectPtr() != nullptr && component->GetGameObjectPtr() != &gameObject) ||
        GameObjectFindComponentIndex(gameObject, component) >= 0)
    {
        ErrorStringObject(gameObject.GetInstanceID(),
                          "Component (%s) is already attached to a game object and "
                          "cannot be added again.",
                          component->GetClassName());
        return false;
    }
    return true;
}
} // namespace

// Second half of adding, run once the pair is in the list. The owner is set first so that the
// component's overrides can reach the game object, and the mask is recomputed from the list before
// the component awakes.
bool GameObjectInternal::Attach(GameObject& gameObject, Component* component)
{
    component->SetGameObjectInternal(&gameObject);
    component->SetHideFlags(gameObject.GetHideFlags());
    GameObjectUpdateMessageMask(gameObject);
    // The mode tells the component whether it joins an object that is active in the hierarchy or
    // one that is not.
    component->AwakeFromLoad(GameObjectIsActiveInHierarchy(gameObject) ? kAwakeOnActivation : kAwakeFromCode);
    return true;
}

bool GameObjectAddComponentInternal(GameObject& gameObject, Component* component)
{
    // If the check or the list growth fails, the component has not been touched and stays with the
    // caller, which must dispose of it.
    if (!CanJoin(gameObject, component) ||
        !gameObject.GetComponentList().push_back(ComponentPair::FromComponent(component)))
        return false;
    return GameObjectInternal::Attach(gameObject, component);
}

bool GameObjectAddComponentAtFront(GameObject& gameObject, Component* component)
{
    GameObjectComponentList& list = gameObject.GetComponentList();
    // Inserting at the front moves the existing entries up by one, so indexes held by callers no
    // longer fit.
    if (!CanJoin(gameObject, component) ||
        list.insert(list.begin(), ComponentPair::FromComponent(component)) == nullptr)
        return false;
    return GameObjectInternal::Attach(gameObject, component);
}

// Bare append without duplicate check, hide flags, mask update or awake. The mask stays as it was
// until GameObjectUpdateMessageMask or AwakeFromLoad runs.
bool GameObjectAppendComponentPair(GameObject& gameObject, Component* component)
{
    if (component == nullptr ||
        !gameObject.GetComponentList().push_back(ComponentPair::FromComponent(component)))
        return false;
    component->SetGameObjectInternal(&gameObject);
    return true;
}

bool GameObjectRemoveComponentAt(GameObject& gameObject, size_t index)
{
    GameObjectComponentList& list = gameObject.GetComponentList();
    if (index >= list.size())
    {
        ErrorStringObject(gameObject.GetInstanceID(), "Component index %zu is out of range (%zu components).",
                          index, list.size());
        return false;
    }
    // The pointer is saved before the erase because the message still carries it. The component is
    // detached, not deleted, and stays the caller's to handle.
    Component* component = list[index].component;
    list.erase(list.begin() + index);
    if (component != nullptr)
        component->SetGameObjectInternal(nullptr);
    MessageData data(component, Component::GetClassRuntimeType());
    // Sent after the erase, so the remaining components receive the notice and the removed one
    // does not.
    GameObjectSendMessage(gameObject, kDidRemoveComponent, data);
    GameObjectUpdateMessageMask(gameObject);
    return true;
}

bool GameObjectReplaceTransform(GameObject& gameObject, Component* newTransform)
{
    Component* oldTransform = GameObjectGetTransform(gameObject);
    // The replacement must be a transform without an owner, and the game object must already have
    // one at the front; otherwise nothing changes.
    if (!IsTransform(newTransform) || oldTransform == nullptr || newTransform == oldTransform ||
        newTransform->GetGameObjectPtr() != nullptr)
    {
        ErrorStringObject(gameObject.GetInstanceID(),
                          "The transform of a game object can only be replaced by "
                          "a detached transform.");
        return false;
    }
    const GameObjectTransformServices* services = TransformServices();
    // The takeover runs while the old transform is still attached and in the list, so the
    // installed function sees both objects before any link is cut.
    if (services != nullptr && services->takeOverTransform != nullptr)
        services->takeOverTransform(oldTransform, newTransform);
    // Slot 0 is overwritten in place: the list never lacks a transform and the other components
    // keep their indexes. The old one is detached before deletion, and the final notice comes
    // after it is gone.
    gameObject.GetComponentList()[0] = ComponentPair::FromComponent(newTransform);
    oldTransform->SetGameObjectInternal(nullptr);
    GameObjectInternal::Attach(gameObject, newTransform);
    DeleteObjectInternal(oldTransform);
    if (services != nullptr && services->transformReplaced != nullptr)
        services->transformReplaced(newTransform);
    return true;
}

Component* AddComponentByType(GameObject& gameObject, const RuntimeTypeRecord* type)
{
    Object* produced = ProduceObjectFromType(Component::GetClassRuntimeType(), type, kInstanceIDNone,
                                             kMemBaseObject, kCreateObjectDefault);
    if (produced == nullptr)
    {
        ErrorStringObject(gameObject.GetInstanceID(), "A component of class '%s' could not be created.",
                          type != nullptr ? type->GetName() : "null");
        return nullptr;
    }
    Component* component = static_cast<Component*>(produced);
    // A refused component has no owner to look after it, so it is deleted here rather than leaked.
    if (!GameObjectAddComponentInternal(gameObject, component))
    {
        DeleteObjectInternal(component);
        return nullptr;
    }
    // Defaults are applied after attaching, so Reset can reach the game object. The component
    // therefore awakes twice: once inside Attach and once below, after its defaults are set.
    component->Reset();
    component->PostReset();
    component->AwakeFromLoad(kAwakeAfterAddOrClone);
    return component;
}

void GameObjectUpdateMessageMask(GameObject& gameObject)
{
    GameObjectInternal::UpdateMessageMask(gameObject);
}

void GameObjectInternal::UpdateMessageMask(GameObject& gameObject)
{
    const uint32_t old = gameObject.m_MessageMask;
    // The mask is cleared before the destruction check, so an object being destroyed ends with 0
    // and its components are not told.
    gameObject.m_MessageMask = 0;
    if (gameObject.IsBeingDestroyed())
        return;
    uint32_t mask = 0;
    // The mask is the union of the contributions: 0x1 and 0x4 give 0x5. If the second component
    // leaves, the result 0x1 differs from 0x5 and the remaining components are notified.
    for (const ComponentPair& pair : gameObject.GetComponentList())
        if (pair.component != nullptr)
            mask |= pair.component->GetMessageMask();
    gameObject.m_MessageMask = mask;
    if (mask == old)
        return;
    GameObjectComponentList& list = gameObject.GetComponentList();
    // Walked by index with the size read again, so a callback that changes the list does not leave
    // an iterator dangling.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].component != nullptr)
            list[i].component->OnMessageMaskChanged(mask);
}

// ---- Consistency repair ----

void GameObjectInternal::RemovePairWithoutNotice(GameObject& gameObject, size_t index)
{
    GameObjectComponentList& list = gameObject.m_Components;
    list.erase(list.begin() + index);
}

void GameObjectInternal::RemoveDuplicates(GameObject& gameObject)
{
    GameObjectComponentList& list = gameObject.m_Components;
    // Keeps the first occurrence and removes later ones: A, B, A becomes A, B. The inner index
    // advances only when nothing was erased, because an erase moves the next entry into the same
    // position.
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].component == nullptr)
            continue; // null entries are removed as unloadable
        const int32_t id = list[i].component->GetInstanceID();
        for (size_t j = i + 1; j < list.size();)
        {
            Component* other = list[j].component;
            // Two different pointers with the same instance ID also count as duplicates, but the
            // "none" ID proves nothing, so components without an ID are compared by pointer alone.
            if (other == list[i].component ||
                (other != nullptr && id != kInstanceIDNone && other->GetInstanceID() == id))
            {
                LogDuplicate(gameObject, *list[j].component);
                RemovePairWithoutNotice(gameObject, j);
            }
            else
                ++j;
        }
    }
}

void GameObjectInternal::RemoveUnloadable(GameObject& gameObject)
{
    GameObjectComponentList& list = gameObject.m_Components;
    for (size_t i = 0; i < list.size();)
    {
        Component* component = list[i].component;
        // Being non-null is not enough: the instance ID must also be available. The index stays
        // put after a removal, since the next entry has moved into it.
        if (component != nullptr && IsObjectAvailable(component->GetInstanceID()))
        {
            ++i;
            continue;
        }
        ErrorStringObject(gameObject.GetInstanceID(),
                          "Component could not be loaded when loading game object. Cleaning up!");
        RemovePairWithoutNotice(gameObject, i);
    }
}

// Expects a list without null entries, since each component is dereferenced unchecked;
// RemoveUnloadable provides that.
void GameObjectInternal::ClaimOrRemoveForeign(GameObject& gameObject)
{
    GameObjectComponentList& list = gameObject.m_Components;
    for (size_t i = 0; i < list.size();)
    {
        Component* component = list[i].component;
        GameObject* owner = component->GetGameObjectPtr();
        // The other owner's claim wins. The entry is dropped here and the component is flagged,
        // but its owner pointer is left alone.
        if (owner != nullptr && owner != &gameObject)
        {
            ErrorStringObject(gameObject.GetInstanceID(), "Failed to load component (%s)! Removing it!",
                              component->GetClassName());
            RemovePairWithoutNotice(gameObject, i);
            component->SetHideFlags(kHideFlagsRemovedForeignComponent);
            continue;
        }
        if (owner == nullptr)
        {
            ErrorStringObject(gameObject.GetInstanceID(),
                              "Component (%s) has a broken GameObject reference. Fixing!",
                              component->GetClassName());
            // Only the missing back pointer is filled in; the full attach steps, such as hide
            // flags and awake, are not run.
            component->SetGameObjectInternal(&gameObject);
        }
        ++i;
    }
}

namespace
{
// Without an installed merge function nothing is carried over, and the caller still deletes the
// source transform.
void MergeTransformInto(Component* from, Component* into, bool withPose)
{
    const GameObjectTransformServices* services = TransformServices();
    if (services != nullptr && services->mergeTransform != nullptr)
        services->mergeTransform(from, into, withPose);
}

// Compares the exact type, so a class derived from it does not count.
bool IsExactlyRectTransform(const Component* component)
{
    const RuntimeTypeRecord* rect = FindRuntimeTypeByID(kRectTransformClassID);
    return rect != nullptr && component->GetRuntimeType() == rect;
}

// Removes the transform's pair (found by pointer) and deletes it.
void RemoveAndDeleteTransform(GameObject& gameObject, Component* transform)
{
    // Searched again by pointer because the caller's index may have shifted. The pair goes before
    // the object is deleted, so the list does not hold a dangling pointer.
    const ptrdiff_t index = GameObjectFindComponentIndex(gameObject, transform);
    if (index >= 0)
        gameObject.GetComponentList().erase(gameObject.GetComponentList().begin() + index);
    transform->SetGameObjectInternal(nullptr);
    DeleteObjectInternal(transform);
}
} // namespace

// Step 1-2 of the single-transform check: returns how many transforms were
// found. A persistent game object stops at the second and is left as it is.
size_t GameObjectInternal::MergeTransforms(GameObject& gameObject)
{
    const bool persistent = gameObject.IsPersistent();
    GameObjectComponentList& list = gameObject.m_Components;
    Component* kept = nullptr;
    // Set once two transform classes have met; the survivor is settled then and later transforms
    // merge without their pose. Plain T1, rect R, plain T2: T1 merges into R with its pose and is
    // deleted, then T2 merges into R without pose. R is left and the result is 3.
    bool mixedClasses = false;
    size_t found = 0;
    for (size_t i = 0; i < list.size();)
    {
        Component* candidate = list[i].component;
        if (!IsTransform(candidate))
        {
            ++i;
            continue;
        }
        ++found;
        if (kept == nullptr)
        {
            kept = candidate;
            ++i;
            continue;
        }
        // Breaks before any merge, so the list is unchanged and the result is 2 however many
        // transforms follow.
        if (persistent)
            break;
        const bool sameClass = candidate->GetRuntimeType() == kept->GetRuntimeType();
        if (sameClass || mixedClasses)
        {
            MergeTransformInto(candidate, kept, false);
            RemoveAndDeleteTransform(gameObject, candidate);
            continue; // index i now holds the next entry
        }
        mixedClasses = true;
        if (IsExactlyRectTransform(kept))
        {
            MergeTransformInto(candidate, kept, true);
            RemoveAndDeleteTransform(gameObject, candidate);
            continue;
        }
        // A plain transform kept so far gives way to the later RectTransform.
        MergeTransformInto(kept, candidate, true);
        RemoveAndDeleteTransform(gameObject, kept);
        kept = candidate;
        // Deleting the earlier entry moved the candidate down, so its position is looked up again.
        // In a list T1, R, T2, R drops from index 1 to 0 and the walk resumes at 1, which is T2.
        i = size_t(GameObjectFindComponentIndex(gameObject, candidate)) + 1;
    }
    return found;
}

void GameObjectInternal::MoveTransformToFront(GameObject& gameObject)
{
    GameObjectComponentList& list = gameObject.m_Components;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (!IsTransform(list[i].component))
            continue;
        if (i != 0)
        {
            // The pair is copied by value because the erase shifts the entries and would change
            // what a reference points at. The other components keep their relative order.
            const ComponentPair pair = list[i];
            list.erase(list.begin() + i);
            list.insert(list.begin(), pair);
        }
        return;
    }
}

bool GameObjectEnsureSingleTransform(GameObject& gameObject)
{
    size_t found = 0;
    return GameObjectInternal::EnsureSingleTransform(gameObject, found);
}

// Returns true only when exactly one transform was there to begin with; a successful repair still
// returns false. The count before repair goes out through found.
bool GameObjectInternal::EnsureSingleTransform(GameObject& gameObject, size_t& found)
{
    found = MergeTransforms(gameObject);
    if (found == 0)
    {
        ErrorStringObject(gameObject.GetInstanceID(),
                          "Transform component could not be found on game object. Adding one!");
        // The new transform is appended at the end of the list, so the move to the front below is
        // needed in this case too.
        AddComponentByType(gameObject, GetTransformRuntimeType());
    }
    // A persistent object with several transforms is left in its stored order, as none of them has
    // been chosen as the survivor.
    if (found <= 1 || !gameObject.IsPersistent())
        MoveTransformToFront(gameObject);
    return found == 1;
}

// ---- Activation ----

bool GameObjectIsActiveInHierarchy(GameObject& gameObject)
{
    return GameObjectInternal::IsActiveInHierarchy(gameObject);
}

bool GameObjectInternal::IsActiveInHierarchy(GameObject& gameObject)
{
    // A known state is returned straight away; only the unknown state goes through the parent walk
    // below.
    if (gameObject.m_ActiveCache == kGameObjectInactive || gameObject.m_ActiveCache == kGameObjectActive)
        return gameObject.m_ActiveCache == kGameObjectActive;
    // Objects living in asset files are never active.
    bool active = gameObject.m_IsActive != 0 && !gameObject.IsPersistent();
    gameObject.m_ActiveCache = active ? kGameObjectActive : kGameObjectInactive;
    const GameObjectTransformServices* services = TransformServices();
    // Searches the whole list instead of the front slot, so the answer is right even before the
    // transform has been moved to the front.
    Component* transform = GameObjectQueryComponent(gameObject, GetTransformRuntimeType());
    if (transform == nullptr || services == nullptr || services->getParentGameObject == nullptr)
        return active;
    GameObject* parent = services->getParentGameObject(transform);
    // An object that is off itself stays off whatever its parents say, so the walk ends here with
    // the cached value already final.
    if (parent == nullptr || !active)
        return active;
    // The provisional cache above ends the walk should the parent chain ever lead
    // back here.
    active = IsActiveInHierarchy(*parent);
    // With the own flag set under an inactive parent, the cache briefly says active and is
    // corrected to inactive here.
    gameObject.m_ActiveCache = active ? kGameObjectActive : kGameObjectInactive;
    return active;
}

void GameObjectInternal::ActivateChildren(GameObject& gameObject, DeactivationMode deactivationMode,
                                          AwakeFromLoadQueue& queue)
{
    const GameObjectTransformServices* services = TransformServices();
    if (services == nullptr || services->getChildCount == nullptr || services->getChildGameObject == nullptr)
        return;
    Component* transform = GameObjectGetTransform(gameObject);
    if (transform == nullptr)
        return;
    // The child count is read again on each round, because deactivating a child can run component
    // code that changes the hierarchy.
    for (size_t i = 0; i < services->getChildCount(transform); ++i)
        if (GameObject* child = services->getChildGameObject(transform, i))
            ActivateRecursive(*child, deactivationMode, queue);
}

void GameObjectInternal::NotifyComponents(GameObject& gameObject, bool activating,
                                          DeactivationMode deactivationMode, AwakeFromLoadQueue& queue)
{
    const int32_t id = gameObject.GetInstanceID();
    GameObjectComponentList& list = gameObject.m_Components;
    // By index, re-reading the size: a Deactivate may change the list.
    for (size_t i = 0; i < list.size(); ++i)
    {
        Component* component = list[i].component;
        if (component == nullptr)
            continue;
        if (activating)
        {
            // Activation only restores the owner pointer and queues the component; waking it waits
            // until the whole hierarchy has been processed. Deactivation below happens
            // immediately.
            component->SetGameObjectInternal(&gameObject);
            queue.Add(component);
            continue;
        }
        component->Deactivate(deactivationMode);
        // The ID was read before the call, so this test compares the address without reading an
        // object that may be gone. Without an ID the destruction cannot be detected.
        if (id != kInstanceIDNone && ObjectFromInstanceID(id) != &gameObject)
            return; // destroyed by the component
    }
}

void GameObjectInternal::ActivateRecursive(GameObject& gameObject, DeactivationMode deactivationMode,
                                           AwakeFromLoadQueue& queue)
{
    // A component that switches the same object during its own pass ends up here and is refused,
    // which stops the recursion.
    if (gameObject.IsActivating())
    {
        ErrorStringObject(gameObject.GetInstanceID(),
                          "GameObject is already being activated or deactivated.");
        return;
    }
    // The old answer is saved before the cache is reset, because the comparison below needs both.
    // An unknown old state counts as changed, so components get a first notice; inactive to
    // inactive does not.
    const uint8_t old = gameObject.m_ActiveCache;
    gameObject.m_ActiveCache = kGameObjectActiveUnknown;
    const bool active = IsActiveInHierarchy(gameObject);
    const bool changed = old == kGameObjectActiveUnknown || (old == kGameObjectActive) != active;
    // The busy bits change; a being-destroyed mark stays (a parent's deactivation reaches children whose
    // destruction is under way).
    const uint8_t destroying = gameObject.m_ActivationState & kGameObjectBeingDestroyed;
    gameObject.m_ActivationState = destroying | (active ? kGameObjectActivating : kGameObjectDeactivating);

    // The children come after this object's cache was refreshed, because their own state is
    // computed from it, and before its components are notified. They are visited even when this
    // object did not change.
    ActivateChildren(gameObject, deactivationMode, queue);

    if (changed)
    {
        gameObject.m_ActivationState =
            destroying | (active ? kGameObjectActivatingComponents : kGameObjectDeactivatingComponents);
        const int32_t id = gameObject.GetInstanceID();
        NotifyComponents(gameObject, active, deactivationMode, queue);
        // If a component destroyed the game object, nothing of it may be touched any more, not
        // even to restore the idle state.
        if (id != kInstanceIDNone && ObjectFromInstanceID(id) != &gameObject)
            return;
        // List membership and activity change together, so relinking is needed only on a change.
        GameObjectRelinkActiveList(gameObject);
    }
    gameObject.m_ActivationState = destroying | kGameObjectIdle;
}

// The activation pass over the game object and its children, queueing the components to awake.
static void GameObjectActivateRecursive(GameObject& gameObject, DeactivationMode deactivationMode,
                                        AwakeFromLoadQueue& queue)
{
    GameObjectInternal::ActivateRecursive(gameObject, deactivationMode, queue);
}

void GameObjectActivateAwakeRecursively(GameObject& gameObject, DeactivationMode deactivationMode)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    GameObjectActivateRecursive(gameObject, deactivationMode, queue);
    // The pass has finished by now and the visited objects are idle again, so a component that
    // switches an object while awaking is not refused as busy.
    queue.AwakeAll(kAwakeOnActivation);
    queue.Clear();
}

void GameObjectInternal::Activate(GameObject& gameObject)
{
    // Uses the state in the hierarchy, not the own flag. Under an inactive parent the flag is
    // still set, but the pass finds inactive before and after and notifies no component; the
    // object follows once its parent is activated.
    if (IsActiveInHierarchy(gameObject))
        return;
    if (gameObject.IsBeingDestroyed())
    {
        ErrorStringObject(gameObject.GetInstanceID(),
                          "GameObjects can not be made active when they are being destroyed.");
        return;
    }
    gameObject.m_IsActive = 1;
    GameObjectActivateAwakeRecursively(gameObject, DeactivationMode::kNormal);
}

void GameObjectActivate(GameObject& gameObject)
{
    GameObjectInternal::Activate(gameObject);
}

void GameObjectInternal::UpdateActiveState(GameObject& gameObject, DeactivationMode deactivationMode)
{
    // Must be read before the flag is cleared: with an unknown cache a later query would answer
    // inactive and the pass would be skipped. The call also fills the cache the pass compares
    // against.
    const bool wasActive = IsActiveInHierarchy(gameObject);
    gameObject.m_IsActive = 0;
    if (wasActive)
        GameObjectActivateAwakeRecursively(gameObject, deactivationMode);
}

void GameObjectUpdateActiveState(GameObject& gameObject, DeactivationMode deactivationMode)
{
    GameObjectInternal::UpdateActiveState(gameObject, deactivationMode);
}

void GameObjectSetActive(GameObject& gameObject, bool active)
{
    if (active)
        GameObjectActivate(gameObject);
    else
        GameObjectUpdateActiveState(gameObject, DeactivationMode::kNormal);
}

void GameObjectRefreshActiveState(GameObject& gameObject)
{
    // An unknown state means no answer has been given yet, so there is nothing to correct; the
    // next query computes it.
    if (gameObject.GetActiveCache() != kGameObjectActiveUnknown)
        GameObjectActivateAwakeRecursively(gameObject, DeactivationMode::kNormal);
}

void GameObjectInternal::Unlink(GameObject& gameObject)
{
    GameObjectListNode& node = gameObject.m_ActiveNode;
    // Makes unlinking repeatable, which the clean-up followed by the destructor depends on.
    if (!node.IsLinked())
        return;
    node.previous->next = node.next;
    node.next->previous = node.previous;
    node.previous = node.next = nullptr;
}

// Appends at the tail, just before the head; the node must be unlinked. The old tail is updated
// before the head's previous pointer is overwritten. In an empty list the old tail is the head
// itself, so both writes land on it.
void GameObjectInternal::LinkInto(GameObject& gameObject, GameObjectListNode* head)
{
    GameObjectListNode& node = gameObject.m_ActiveNode;
    node.previous = head->previous;
    node.next = head;
    head->previous->next = &node;
    head->previous = &node;
}

void GameObjectRelinkActiveList(GameObject& gameObject)
{
    // Unlinking first covers every case: an object that became inactive drops out, and one whose
    // tag changed can move between the two lists without being linked twice.
    GameObjectInternal::Unlink(gameObject);
    if (!GameObjectIsActiveInHierarchy(gameObject))
        return;
    if (GameObject::GetActiveListHead(0) == nullptr)
        GameObject::InitializeClass(); // registered without its callbacks: create the lists on first use
    GameObjectListNode* head =
        GameObject::GetActiveListHead(gameObject.GetTag() != 0 ? kTaggedActiveList : kUntaggedActiveList);
    if (head != nullptr)
        GameObjectInternal::LinkInto(gameObject, head);
}

// ---- Layer, tag, destruction, copying ----

bool GameObjectInternal::SetLayer(GameObject& gameObject, uint32_t layer)
{
    // Layer 31 passes and 32 is refused; a refused layer leaves the old one in place and sends no
    // message.
    if (layer >= kGameObjectLayerCount)
    {
        ErrorStringObject(gameObject.GetInstanceID(),
                          "A game object can only be in one layer. The layer needs "
                          "to be in the range [0...31]");
        return false;
    }
    // The field is set before the message, so handlers read the new layer. The message is sent
    // even when the value is the same.
    gameObject.m_Layer = layer;
    MessageData data;
    GameObjectSendMessage(gameObject, kLayersChanged, data);
    return true;
}

bool GameObjectSetLayer(GameObject& gameObject, uint32_t layer)
{
    return GameObjectInternal::SetLayer(gameObject, layer);
}

void GameObjectInternal::SetTag(GameObject& gameObject, uint16_t tag)
{
    gameObject.m_Tag = tag;
    // A tag of 0 belongs to one active list and a nonzero tag to the other, so the object is
    // relinked before handlers hear of the change. The message is the same one that layers use.
    GameObjectRelinkActiveList(gameObject);
    MessageData data;
    GameObjectSendMessage(gameObject, kLayersChanged, data);
}

void GameObjectSetTag(GameObject& gameObject, uint16_t tag)
{
    GameObjectInternal::SetTag(gameObject, tag);
}

void GameObjectInternal::WillDestroy(GameObject& gameObject)
{
    // The mark comes before the notices: from here on, a mask update yields 0 and activating an
    // inactive object is refused, even if a component tries it from its callback. It also
    // overwrites any activation state in progress.
    gameObject.m_ActivationState = kGameObjectBeingDestroyed;
    GameObjectComponentList& list = gameObject.m_Components;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].component != nullptr)
            list[i].component->WillDestroyComponent();
}

void GameObjectWillDestroy(GameObject& gameObject)
{
    GameObjectInternal::WillDestroy(gameObject);
}

void GameObjectInternal::CopyFrom(const GameObject& source, GameObject& target)
{
    target.m_Layer = source.m_Layer;
    target.m_Tag = source.m_Tag;
    target.m_IsActive = source.m_IsActive;
    // The copied flag makes the target's cached state obsolete. The target is not relinked here
    // and no component is notified; components, hide flags and the message mask are not copied.
    target.m_ActiveCache = kGameObjectActiveUnknown;
    target.SetName(source.GetName());
}

void GameObjectCopyFrom(const GameObject& source, GameObject& target)
{
    GameObjectInternal::CopyFrom(source, target);
}

void GameObjectCollectComponents(const GameObject& gameObject, InstanceIDCollector& collector)
{
    // Null entries are passed on as the "none" ID rather than skipped.
    for (const ComponentPair& pair : gameObject.GetComponentList())
        InstanceIDSetInsert(pair.component != nullptr ? pair.component->GetInstanceID() : kInstanceIDNone,
                            collector);
}

// Tries the transform's own scene, then the active scene, then returns all bits set. A service's
// output counts only when it returns true, so a failed call cannot supply the mask.
uint64_t GameObjectGetSceneCullingMask(const GameObject& gameObject)
{
    const GameObjectTransformServices* services = TransformServices();
    uint64_t mask = 0;
    Component* transform = GameObjectGetTransform(gameObject);
    if (services != nullptr && transform != nullptr && services->getSceneCullingMask != nullptr &&
        services->getSceneCullingMask(transform, mask))
        return mask;
    if (services != nullptr && services->getActiveSceneCullingMask != nullptr &&
        services->getActiveSceneCullingMask(mask))
        return mask;
    return ~uint64_t(0);
}

// ---- Messages ----

void GameObjectSendMessage(GameObject& gameObject, const MessageIdentifier& message, MessageData& data)
{
    // This only warns; the message is still delivered.
    if (HasFlag(GetGlobalStateFlags(), GlobalStateFlags::kAwakingLoadedObjects))
        WarningString("SendMessage cannot be called during Awake, "
                      "CheckConsistency, or OnValidate");
    const MessageHandler& handler = GetMessageHandler();
    const int32_t id = gameObject.GetInstanceID();
    // A handler may destroy the game object or change its list: walk by index,
    // re-read the size and re-resolve the game object after every call.
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // The pair is copied because a handler may change the list, which would leave a reference
        // into it invalid.
        const ComponentPair pair = gameObject.GetComponentList()[i];
        if (pair.component == nullptr || !handler.HasBit(pair.typeIndex, message.messageID))
            continue;
        CallMessageHandler(pair.component, pair.typeIndex, message.messageID, data);
        // Compares the address found under the saved ID, so a destroyed game object is not read
        // before the walk stops.
        if (id != kInstanceIDNone && ObjectFromInstanceID(id) != &gameObject)
            return;
    }
}

// The bit says that the class has a handler; the second test then asks about this particular
// component. Nothing is sent, and the first component that passes both ends the search.
bool GameObjectWillHandleMessage(const GameObject& gameObject, const MessageIdentifier& message)
{
    const MessageHandler& handler = GetMessageHandler();
    for (const ComponentPair& pair : gameObject.GetComponentList())
        if (pair.component != nullptr && handler.HasBit(pair.typeIndex, message.messageID) &&
            MessageCanBeHandled(pair.typeIndex, pair.component, message.messageID))
            return true;
    return false;
}

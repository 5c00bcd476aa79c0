/*
 * Distributes objects over 18 lists by class and awakens them list by list, so a lower list is
 * finished before the next begins. Add chooses the list through a small cache in front of
 * AwakeQueueIndexForType. AwakeList finds objects by instance ID and skips those it cannot
 * resolve, so newly loaded objects must go through RegisterAll before SortAndAwakeAll. An optional
 * table of scripting services, shared by all queues through one atomic pointer, can override the
 * list and supply execution orders. Awakening leaves the items queued until Clear.
 */
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include <algorithm>
#include <atomic>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Class IDs of the classes the queue orders by; the classes live in other
// units.
enum AwakeQueueClassID : int32_t
{
    kClassGameObject = 1,
    kClassComponent = 2,
    kClassTransform = 4,
    kClassGameManager = 9,
    kClassMaterial = 21,
    kClassTexture = 27,
    kClassShader = 48,
    kClassRigidbody2D = 50,
    kClassCollider2D = 53,
    kClassRigidbody = 54,
    kClassCompositeCollider2D = 66,
    kClassAnimator = 95,
    kClassMonoBehaviour = 114,
    kClassCanvas = 223,
};

// Stored with release and loaded with acquire, so a thread that sees the pointer also sees the
// entries filled in before it was installed.
std::atomic<const AwakeFromLoadQueueScriptingServices*> gScriptingServices{nullptr};

// Matches the class itself, not classes derived from it. An ID with no registered type matches
// nothing.
bool IsExactly(const RuntimeTypeRecord* type, int32_t classID)
{
    const RuntimeTypeRecord* other = FindRuntimeTypeByID(classID);
    return other != nullptr && other == type;
}

bool IsDerived(const RuntimeTypeRecord* type, int32_t classID)
{
    return type->IsDerivedFrom(FindRuntimeTypeByID(classID));
}

// A type without an assigned index has nothing to look up by and counts as not overridden.
size_t OverrideListIndex(const RuntimeTypeRecord* type)
{
    const AwakeFromLoadQueueScriptingServices* services = gScriptingServices.load(std::memory_order_acquire);
    if (services == nullptr || services->getOverrideListIndex == nullptr || !type->HasAssignedIndex())
        return kAwakeQueueNoOverride;
    return services->getOverrideListIndex(type->runtimeTypeIndex);
}

// Accepts null because AwakeAll passes whatever the ID resolves to, which is null for an object
// already destroyed.
int32_t ExecutionOrder(Object* object)
{
    const AwakeFromLoadQueueScriptingServices* services = gScriptingServices.load(std::memory_order_acquire);
    if (services == nullptr || services->getExecutionOrder == nullptr || object == nullptr)
        return 0;
    return services->getExecutionOrder(object);
}

// The type the object was entered with, else its class.
const RuntimeTypeRecord* ItemType(Object* object)
{
    const RuntimeTypeRecord* cached = GetRuntimeTypeByIndex(object->GetCachedTypeIndex());
    return cached != nullptr ? cached : object->GetRuntimeType();
}
} // namespace

void InstallAwakeFromLoadQueueScriptingServices(const AwakeFromLoadQueueScriptingServices* services)
{
    gScriptingServices.store(services, std::memory_order_release);
}

// The first match wins, so the order of the tests is part of the result. The broad Component test
// has to follow the tests for particular component classes, or transforms, canvases and rigid
// bodies would all land in list 14. Likewise CompositeCollider2D is tested before the Collider2D
// family, so that list 12 wins over 13.
size_t AwakeQueueIndexForType(const RuntimeTypeRecord* type)
{
    if (type == nullptr)
        return kAwakeQueueOtherObjects;
    const size_t overridden = OverrideListIndex(type);
    // Only 0 to 17 count as an override; kAwakeQueueNoOverride is 18 and falls through to the
    // class tests, as would any larger value.
    if (overridden < kAwakeQueueListCount)
        return overridden;
    if (IsDerived(type, kClassTransform))
        return kAwakeQueueTransforms;
    // The match is exact, so a type merely derived from this class continues to the tests below
    // unless an override places it.
    if (IsExactly(type, kClassMonoBehaviour))
        return kAwakeQueueScripts;
    if (IsExactly(type, kClassGameObject))
        return kAwakeQueueGameObjects;
    if (IsExactly(type, kClassAnimator))
        return kAwakeQueueAnimators;
    if (IsExactly(type, kClassRigidbody) || IsExactly(type, kClassRigidbody2D))
        return kAwakeQueueRigidbodies;
    if (IsExactly(type, kClassCompositeCollider2D))
        return kAwakeQueueCompositeColliders2D;
    if (IsDerived(type, kClassCollider2D))
        return kAwakeQueueColliders2D;
    if (IsExactly(type, kClassCanvas))
        return kAwakeQueueCanvases;
    if (IsDerived(type, kClassComponent))
        return kAwakeQueueOtherComponents;
    if (IsDerived(type, kClassGameManager))
        return kAwakeQueueGameManagers;
    if (IsExactly(type, kClassMaterial))
        return kAwakeQueueMaterials;
    if (IsExactly(type, kClassShader))
        return kAwakeQueueShaders;
    if (IsDerived(type, kClassTexture))
        return kAwakeQueueTextures;
    return kAwakeQueueOtherObjects;
}

void AwakeObjectFromLoad(Object* object, AwakeFromLoadMode mode)
{
    if (object == nullptr)
        return;
    // Data read from a file is repaired before the object acts on it.
    if (mode == kAwakeAfterLoading)
        object->CheckConsistency();
    object->AwakeFromLoad(mode);
}

AwakeFromLoadQueue::AwakeFromLoadQueue(MemLabelId label)
{
    for (dynamic_array<AwakeQueueItem>& list : m_Lists)
        list = dynamic_array<AwakeQueueItem>(label);
}

// The mix of classes is not known beforehand, so each of these lists gets room for the full count:
// 100 objects reserve 1,700 item slots. List 0 is left to grow as needed.
void AwakeFromLoadQueue::Reserve(size_t count)
{
    for (size_t i = 1; i < kAwakeQueueListCount; ++i)
        m_Lists[i].reserve(count);
}

bool AwakeFromLoadQueue::Add(Object* object)
{
    if (object == nullptr)
    {
        ErrorString("A null object cannot be queued for awakening.");
        return false;
    }
    // The ID is captured now and is what awakening uses later, so the object must already have its
    // final instance ID. The result is also false when the list could not take the item.
    AwakeQueueItem item;
    item.object = object;
    item.instanceID = object->GetInstanceID();
    item.type = ItemType(object);
    return m_Lists[ListIndexFor(item.type)].push_back(item);
}

size_t AwakeFromLoadQueue::ListIndexFor(const RuntimeTypeRecord* type)
{
    // Two entries suffice for a run that alternates between game objects and transforms. A hit
    // does not reorder them, so a third type pushes out the one entered earlier, not the one used
    // least recently.
    for (size_t i = 0; i < 2; ++i)
    {
        // Empty entries hold a null type with list 0, so without the null test an object of
        // unknown type would be filed among the game managers instead of in list 7.
        if (type != nullptr && m_RecentTypes[i] == type)
            return m_RecentLists[i];
    }
    const size_t index = AwakeQueueIndexForType(type);
    m_RecentTypes[1] = m_RecentTypes[0];
    m_RecentLists[1] = m_RecentLists[0];
    m_RecentTypes[0] = type;
    m_RecentLists[0] = index;
    return index;
}

void AwakeFromLoadQueue::RegisterAll()
{
    // One lock spans the whole queue, which is why the loop uses the variant that takes none
    // itself. It works on the stored pointers, so the queued objects must still be alive.
    LockObjectTable();
    for (const dynamic_array<AwakeQueueItem>& list : m_Lists)
        for (const AwakeQueueItem& item : list)
            RegisterObjectWithIDNoLock(item.object);
    UnlockObjectTable();
}

void AwakeFromLoadQueue::AwakeList(size_t index, AwakeFromLoadMode mode)
{
    const dynamic_array<AwakeQueueItem>& list = m_Lists[index];
    if (mode == kAwakeAfterLoading && !list.empty())
    {
        // The whole list is reset in a pass of its own, so no AwakeFromLoad of this list runs
        // while a later game object still waits for its reset. The type check guards the cast,
        // since an override can place other classes in any list.
        const RuntimeTypeRecord* gameObjectType = GameObject::GetClassRuntimeType();
        for (const AwakeQueueItem& item : list)
        {
            Object* object = ObjectFromInstanceID(item.instanceID);
            if (object != nullptr && object->IsDerivedFrom(gameObjectType))
                static_cast<GameObject*>(object)->SetActiveCacheUnknown();
        }
    }
    // By index: an AwakeFromLoad may not add to this queue, but reading the size
    // each time keeps the walk sound if one does.
    for (size_t i = 0; i < list.size(); ++i)
    {
        // Resolved afresh right before the call, because awakening an earlier item may have
        // destroyed this object.
        Object* object = ObjectFromInstanceID(list[i].instanceID);
        if (object != nullptr)
            AwakeObjectFromLoad(object, mode);
    }
}

void AwakeFromLoadQueue::SortAndAwakeAll()
{
    for (size_t i = 0; i < kAwakeQueueListCount; ++i)
    {
        dynamic_array<AwakeQueueItem>& list = m_Lists[i];
        const auto byID = [](const AwakeQueueItem& a, const AwakeQueueItem& b)
        { return a.instanceID < b.instanceID; };
        // A scene file's objects arrive in file order under one ascending ID range: mostly sorted.
        if (!std::is_sorted(list.begin(), list.end(), byID))
            std::stable_sort(list.begin(), list.end(), byID);
        if (i == kAwakeQueueGameObjects)
        {
            // The flags cover the game-object list alone; the previous value is put back before
            // the next list starts.
            const GlobalStateFlags previous = SetGlobalStateFlags(GlobalStateFlags::kAwakingLoadedObjects);
            AwakeList(i, kAwakeAfterLoading);
            SetGlobalStateFlags(previous);
        }
        else
        {
            AwakeList(i, kAwakeAfterLoading);
        }
    }
}

void AwakeFromLoadQueue::AwakeAll(AwakeFromLoadMode mode)
{
    // Scripts occupy the last index, 17, so this bound covers lists 0 to 16. They run in insertion
    // order, without the sort by ID that SortAndAwakeAll applies.
    for (size_t i = 0; i < kAwakeQueueScripts; ++i)
        AwakeList(i, mode);

    // Script behaviours by execution order; among equals the higher ID first, so
    // that run-time objects (whose IDs decrease) awake in creation order.
    dynamic_array<AwakeQueueItem>& scripts = m_Lists[kAwakeQueueScripts];
    dynamic_array<int32_t> orders(kMemTempAlloc);
    if (!orders.resize(scripts.size()))
        return;
    // Orders are fetched once, after the other lists have awakened, so the comparison below works
    // on fixed values. A script destroyed in the meantime gets order 0 and is skipped when its
    // turn comes.
    for (size_t i = 0; i < scripts.size(); ++i)
    {
        Object* object = ObjectFromInstanceID(scripts[i].instanceID);
        orders[i] = ExecutionOrder(object);
    }
    dynamic_array<size_t> order(kMemTempAlloc);
    if (!order.resize(scripts.size()))
        return;
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Indices are sorted instead of items, because orders[i] belongs to scripts[i] and moving one
    // array alone would break the pairing. With orders {0, -5, 0} and IDs {-10, -4, -2} the result
    // is 1, 2, 0: the lowest order first, then ID -2 before -10.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b)
                     {
                         if (orders[a] != orders[b])
                             return orders[a] < orders[b];
                         return scripts[a].instanceID > scripts[b].instanceID;
                     });
    // Uses the list's own label, not the temporary one, because this array is moved into the queue
    // and outlives the call.
    dynamic_array<AwakeQueueItem> sorted(scripts.get_memory_label());
    if (!sorted.reserve(scripts.size()))
        return;
    for (size_t i : order)
        sorted.push_back(scripts[i]);
    scripts = std::move(sorted);
    AwakeList(kAwakeQueueScripts, mode);
}

void AwakeFromLoadQueue::Clear()
{
    for (dynamic_array<AwakeQueueItem>& list : m_Lists)
        list.clear();
    // Dropping the types is enough: a null type never matches, so the remembered list numbers are
    // not read until they are overwritten.
    m_RecentTypes[0] = m_RecentTypes[1] = nullptr;
}

size_t AwakeFromLoadQueue::GetItemCount() const
{
    size_t count = 0;
    for (const dynamic_array<AwakeQueueItem>& list : m_Lists)
        count += list.size();
    return count;
}

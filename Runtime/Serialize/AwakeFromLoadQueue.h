#pragma once
// AwakeFromLoadQueue: collects objects that become live together (a file's
// objects after loading, a game-object hierarchy being activated, a clone) and
// runs their AwakeFromLoad calls in a fixed order of classes: game managers,
// game objects, transforms, textures, shaders, materials, other non-component
// objects, canvases, rigid bodies and 2D colliders, other components, animators
// and script behaviours last. It is also where a loaded batch is entered into
// the instance-ID map before any of its objects is awakened.
//
// Ownership: the queue owns only its item arrays (under the label given at
// construction), never the objects. Items are resolved by instance ID when they
// are awakened, so an object destroyed by an earlier call of the same run is
// skipped.
//
// Threads: a queue is used by one thread at a time; it awakes objects on the
// thread that runs it (the main thread). RegisterAll takes the object-table
// lock for the whole queue.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr size_t kAwakeQueueListCount = 18;
// The list index meaning "no override" in the scripting bridge's per-type
// table.
inline constexpr size_t kAwakeQueueNoOverride = kAwakeQueueListCount;
inline constexpr size_t kAwakeQueueGameManagers = 0;
inline constexpr size_t kAwakeQueueGameObjects = 1;
inline constexpr size_t kAwakeQueueTransforms = 2;
inline constexpr size_t kAwakeQueueTextures = 3;
inline constexpr size_t kAwakeQueueShaders = 4;
inline constexpr size_t kAwakeQueueMaterials = 5;
inline constexpr size_t kAwakeQueueOtherObjects = 7;
inline constexpr size_t kAwakeQueueCanvases = 8;
inline constexpr size_t kAwakeQueueRigidbodies = 11;
inline constexpr size_t kAwakeQueueCompositeColliders2D = 12;
inline constexpr size_t kAwakeQueueColliders2D = 13;
inline constexpr size_t kAwakeQueueOtherComponents = 14;
inline constexpr size_t kAwakeQueueAnimators = 15;
inline constexpr size_t kAwakeQueueScripts = 17;

struct AwakeQueueItem
{
    Object* object = nullptr;
    int32_t instanceID = 0;
    const RuntimeTypeRecord* type = nullptr;
};

// What the scripting bridge tells the queue; entries may be null (no overrides,
// order 0).
struct AwakeFromLoadQueueScriptingServices
{
    // The list index for a runtime type index, or kAwakeQueueNoOverride.
    size_t (*getOverrideListIndex)(uint32_t runtimeTypeIndex) = nullptr;
    // The execution order of a script behaviour (its script's), else its class's
    // default order.
    int32_t (*getExecutionOrder)(Object* object) = nullptr;
};
// The table stays owned by the caller and must outlive its installation; null
// removes it.
void InstallAwakeFromLoadQueueScriptingServices(const AwakeFromLoadQueueScriptingServices* services);

class AwakeFromLoadQueue
{
public:
    explicit AwakeFromLoadQueue(MemLabelId label);
    AwakeFromLoadQueue(const AwakeFromLoadQueue&) = delete;
    AwakeFromLoadQueue& operator=(const AwakeFromLoadQueue&) = delete;

    // Room for count items in each of lists 1 to 17.
    void Reserve(size_t count);
    // Appends (object, its ID, its runtime type) to the list of its class. Null
    // is refused.
    bool Add(Object* object);
    // Enters every queued object into the object tables under the object-table
    // lock.
    void RegisterAll();
    // After loading: each list sorted by instance ID, each object checked
    // (CheckConsistency) and awakened with mode 3 (game objects with the global
    // state flags reading 4).
    void SortAndAwakeAll();
    // Activation (mode 8) and cloning (mode 4): insertion order, script
    // behaviours by order.
    void AwakeAll(AwakeFromLoadMode mode);
    void Clear();

    const dynamic_array<AwakeQueueItem>& GetList(size_t index) const { return m_Lists[index]; }
    size_t GetItemCount() const;
    bool IsEmpty() const { return GetItemCount() == 0; }

private:
    void AwakeList(size_t index, AwakeFromLoadMode mode);
    // AwakeQueueIndexForType, with the last two answers kept: loaded objects come in runs of a few
    // classes (a game object, its transform, ...). The scripting overrides are taken as fixed while
    // objects are queued; Clear forgets the answers.
    size_t ListIndexFor(const RuntimeTypeRecord* type);

    dynamic_array<AwakeQueueItem> m_Lists[kAwakeQueueListCount];
    const RuntimeTypeRecord* m_RecentTypes[2] = {};
    size_t m_RecentLists[2] = {};
};

// Free-function forms of the queue operations.
inline void AwakeFromLoadQueueReserve(AwakeFromLoadQueue& queue, size_t count)
{
    queue.Reserve(count);
}
inline bool AwakeFromLoadQueueAdd(AwakeFromLoadQueue& queue, Object* object)
{
    return queue.Add(object);
}
inline void AwakeFromLoadQueueRegisterAll(AwakeFromLoadQueue& queue)
{
    queue.RegisterAll();
}
inline void AwakeFromLoadQueueSortAndAwakeAll(AwakeFromLoadQueue& queue)
{
    queue.SortAndAwakeAll();
}
inline void AwakeFromLoadQueueAwakeAll(AwakeFromLoadQueue& queue, AwakeFromLoadMode mode)
{
    queue.AwakeAll(mode);
}
inline void AwakeFromLoadQueueClear(AwakeFromLoadQueue& queue)
{
    queue.Clear();
}

// The list a class's objects go to.
size_t AwakeQueueIndexForType(const RuntimeTypeRecord* type);
// Calls the object's AwakeFromLoad (single objects integrated by the persistent
// manager). After loading (mode 3) the object's CheckConsistency runs first, so
// data read from a file is repaired before the object acts on it; the queue's
// after-loading walk does the same for every object.
void AwakeObjectFromLoad(Object* object, AwakeFromLoadMode mode);

/*
 * Finds the loaded objects that no root reaches and deletes them, or, through FindUnusedAssets,
 * lists their IDs. RunMarkPhase drives a collector through three steps, each needing the one
 * before: the object list with its roots, a map from instance ID to list index for the entries not
 * yet marked, and the marking itself. Marking uses explicit stacks instead of recursion, and
 * references found by direct reads, the transfer, the callbacks or the managed walk all end in
 * MarkInstanceID. A failure while listing, mapping or marking sets a flag that keeps the unmarked
 * entries from being collected, so nothing is deleted.
 */
#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include <atomic>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BatchDeleteObjects.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NoReferencesAttribute.h"
#include "Runtime/Graphics/MeshRendererServices.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Shaders/MaterialServices.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/HashTable.h"
#include "Runtime/Utilities/UnusedAssetMarker.h"

namespace
{
// The object list's information word.
constexpr uint32_t kInfoTypeIndexMask = (1u << 29) - 1;
constexpr uint32_t kInfoMarked = 1u << 29;
constexpr uint32_t kInfoPersistent = 1u << 30;
constexpr uint32_t kInfoRoot = 1u << 31;
// Masked into an info word this becomes 0x1FFFFFFF, while an unresolved class in DirectPathClasses
// keeps the full 0xFFFFFFFF. The two therefore differ, and an object without a type index does not
// match a class that was not resolved.
constexpr uint32_t kNoTypeIndex = 0xFFFFFFFFu;
// The object mapping's value: the list index, and while marking the entry's mark and whether its
// references are followed, so that marking touches the mapping alone (the marks are copied into the
// list when marking ends).
constexpr uint32_t kMappingIndexMask = (1u << 29) - 1;
constexpr uint32_t kMappingMarked = 1u << 29;
// Entry 5 with references to follow starts as 0x40000005 and becomes 0x60000005 once it is marked.
constexpr uint32_t kMappingFollows = 1u << 30;
// Far above what memory holds; checked so that a list index always fits the mapping value.
constexpr size_t kMaxCollectedObjects = kMappingIndexMask;
// Object hide flags as they sit in the object bits.
constexpr uint32_t kDontUnloadBits = kHideFlagDontUnloadUnusedAsset << kObjectHideFlagsShift;
constexpr int32_t kClassIDMeshRenderer = 23;

// Null while no walk is installed. The table is held by pointer, so it must outlive its use here.
std::atomic<const ManagedLivenessWalk*> g_ManagedWalk{nullptr};

// One listed object. The info word combines the 29-bit type index with the three flags, so
// classifying and marking can mostly work without reading the object.
struct ObjectEntry
{
    Object* object;
    uint32_t info;
};

uint32_t TypeIndexOf(const RuntimeTypeRecord* type)
{
    return type != nullptr && type->HasAssignedIndex() ? type->runtimeTypeIndex : kNoTypeIndex;
}

// Prefers the index cached in the object itself. A cached value equal to the whole mask means that
// none is stored, and the runtime type is asked instead.
uint32_t TypeIndexOf(const Object& object)
{
    const uint32_t cached = object.GetCachedTypeIndex();
    return cached != kObjectTypeIndexMask ? cached : TypeIndexOf(object.GetRuntimeType());
}

// The exact classes with direct paths, resolved once per collection (the classes of meshes,
// renderers and materials are registered by their subsystems, possibly after start-up).
struct DirectPathClasses
{
    uint32_t gameObject = kNoTypeIndex;
    uint32_t transform = kNoTypeIndex;
    uint32_t meshRenderer = kNoTypeIndex;
    uint32_t meshFilter = kNoTypeIndex;
    uint32_t material = kNoTypeIndex;
    uint32_t monoBehaviour = kNoTypeIndex;
    // Start and length of the index range that counts as components. The default length of zero
    // matches no index.
    uint32_t componentFirst = kNoTypeIndex;
    uint32_t componentCount = 0;
    const RendererServices* renderer = nullptr;
    const MeshFilterServices* meshFilterServices = nullptr;
    const MaterialServices* materialServices = nullptr;

    // A class whose type or services are missing keeps kNoTypeIndex, so VisitDirect does not enter
    // its branch and does not use the null services pointer.
    void Resolve()
    {
        gameObject = TypeIndexOf(GameObject::GetClassRuntimeType());
        transform = TypeIndexOf(GetTransformRuntimeType());
        monoBehaviour = TypeIndexOf(FindRuntimeTypeByID(kClassIDMonoBehaviour));
        const RuntimeTypeRecord* component = Component::GetClassRuntimeType();
        if (component->HasAssignedIndex())
        {
            componentFirst = component->runtimeTypeIndex;
            componentCount = component->descendantCount;
        }
        renderer = GetRendererServices();
        const RuntimeTypeRecord* meshRendererType = FindRuntimeTypeByID(kClassIDMeshRenderer);
        // The renderer accessors are applied to mesh renderers only if that class derives from the
        // type the services were made for.
        if (renderer != nullptr && meshRendererType != nullptr &&
            meshRendererType->IsDerivedFrom(renderer->type))
            meshRenderer = TypeIndexOf(meshRendererType);
        meshFilterServices = GetMeshFilterServices();
        if (meshFilterServices != nullptr)
            meshFilter = TypeIndexOf(meshFilterServices->type);
        materialServices = GetMaterialServices();
        if (materialServices != nullptr)
            material = TypeIndexOf(materialServices->type);
    }

    // One unsigned comparison tests both ends of the range. With first 10 and count 5, index 12
    // gives 2 and passes, while index 9 wraps to 0xFFFFFFFF and fails.
    bool IsComponent(uint32_t typeIndex) const { return typeIndex - componentFirst < componentCount; }
};

// Holds the state of a single collection. It serves as the ID functor of its own transfer and as
// the marker handed to callbacks, so both routes reach the same mapping and stacks.
// FindLiveObjects, CreateObjectMapping and MarkObjects must run once each, in that order, before
// CollectUnmarked.
class GenericSlowGarbageCollector final : public GenerateIDFunctor, public UnusedAssetMarker
{
public:
    GenericSlowGarbageCollector(UnloadUnusedAssetsOptions options, UnusedAssetVisitMode mode)
        : m_Options(options), m_Mode(mode), m_Transfer(kUnloadUnusedAssetsTransferOptions, false, this)
    {
        m_Classes.Resolve();
    }

    // The remapping call: marks and leaves the reference as it is.
    int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t metaFlags) override
    {
        (void)metaFlags;
        MarkInstanceID(oldInstanceID);
        return oldInstanceID;
    }
    void MarkInstanceIDAsUsed(int32_t instanceID) override { MarkInstanceID(instanceID); }

    // Marks the mapped entry and queues it if its references are to be followed. IDs absent from
    // the mapping are ignored: roots, which are marked already, scene game objects and transforms,
    // which were dropped from the list, and IDs of objects that were not listed.
    void MarkInstanceID(int32_t instanceID)
    {
        if (instanceID == kInstanceIDNone)
            return;
        auto found = m_Mapping.Find(instanceID);
        if (found == m_Mapping.end())
            return;
        const uint32_t value = found->second;
        if ((value & kMappingMarked) != 0)
            return;
        // The mark is set before the entry is queued, so an entry is queued at most once and
        // reference cycles come to an end.
        found->second = value | kMappingMarked;
        if ((value & kMappingFollows) != 0 && !m_MarkStack.push_back(value & kMappingIndexMask))
            m_Failed = true;
    }

    // Builds the list in two passes. The first records flags and learns the classes, the second
    // removes entries and picks roots. The second pass relies on Follows, which needs the class
    // knowledge gathered by the first.
    void FindLiveObjects()
    {
        dynamic_array<Object*> objects(kMemTempAlloc);
        FindAllObjectsOfType(Object::GetClassRuntimeType(), objects, ObjectSortMode::kUnsorted);
        // An object missing from the list would have its references ignored.
        const size_t mapped = GetLiveObjectCount();
        if (objects.size() != mapped)
        {
            ErrorStringMsg(
                "UnloadUnusedAssets: the object tables disagree (%zu listed, %zu in the instance-ID "
                "map); nothing is unloaded",
                objects.size(), mapped);
            m_Failed = true;
            return;
        }
        // Reserving the full size up front leaves the loop below with no allocation that could
        // fail.
        if (!m_List.reserve(objects.size()))
        {
            m_Failed = true;
            return;
        }
        const bool keepRuntime = HasFlag(m_Options, UnloadUnusedAssetsOptions::kKeepRuntimeObjects);
        for (Object* object : objects)
        {
            const uint32_t bits = object->GetObjectBits();
            const bool persistent = (bits & kObjectPersistentBit) != 0;
            const uint32_t type = TypeIndexOf(*object);
            LearnClass(*object, type);
            uint32_t info = type & kInfoTypeIndexMask;
            if (persistent)
                info |= kInfoPersistent;
            // Root status is only noted here. Classify may still drop the entry or make it a root
            // for other reasons.
            if ((bits & kDontUnloadBits) != 0 || (keepRuntime && !persistent))
                info |= kInfoRoot;
            m_List.push_back(ObjectEntry{object, info});
        }
        // The index advances only when the entry stayed. After a removal the same position holds a
        // different entry that has not been classified yet.
        for (size_t i = 0; i < m_List.size();)
        {
            if (Classify(i))
                ++i;
        }
    }

    // Maps the instance IDs of the entries that are still unmarked. Indices are final from here
    // on, because the list no longer changes its order or size.
    void CreateObjectMapping()
    {
        if (!m_Mapping.reserve(m_List.size()))
        {
            m_Failed = true;
            return;
        }
        for (size_t i = 0; i < m_List.size(); ++i)
        {
            const uint32_t info = m_List[i].info;
            // Roots are left out: they are marked already and wait on the root stack, so a later
            // reference to one has nothing to do.
            if ((info & kInfoMarked) != 0)
                continue;
            const auto inserted = m_Mapping.insert(m_List[i].object->GetInstanceID(),
                                                   uint32_t(i) | (Follows(info) ? kMappingFollows : 0u));
            // An end iterator means the insertion failed. The object could then not be marked and
            // would look unused, so the whole collection has to count as failed.
            if (inserted.first == m_Mapping.end())
                m_Failed = true;
        }
    }

    // Marks from the managers, the callbacks and the managed statics first, then from the roots,
    // and finally copies the marks into the list. Until that copy the list shows only the roots as
    // marked.
    void MarkObjects()
    {
        for (int32_t slot = 0; slot < int32_t(kGlobalManagerCount); ++slot)
        {
            if (Object* manager = GetManagerPtrFromContext(slot))
                MarkInstanceID(manager->GetInstanceID());
        }
        const bool includeManaged = HasFlag(m_Options, UnloadUnusedAssetsOptions::kIncludeManagedReferences);
        // Read once, so that begin, the visits and end all use the same table even if another is
        // installed meanwhile. The acquire pairs with the release store in SetManagedLivenessWalk.
        m_Walk = includeManaged ? g_ManagedWalk.load(std::memory_order_acquire) : nullptr;
        if (m_Walk != nullptr)
            m_WalkState = m_Walk->begin(m_List.size(), &ReportManaged, this);
        GlobalCallbacksGet()[kGlobalCallbackGarbageCollection].InvokeAllWith<UnusedAssetMarker*>(this);
        if (m_Walk != nullptr)
            m_Walk->walkStatics(m_WalkState);

        // The roots are taken through a shared counter so that several workers could split them;
        // one thread does all the work here.
        m_NextRoot.store(m_RootStack.size(), std::memory_order_relaxed);
        // Draining comes before each root is taken, so the marks made by the last root are also
        // followed before the loop ends. With three roots the counter returns 3, 2, 1 and 0:
        // entries 2, 1 and 0 of the root stack are visited, and the 0 stops the loop.
        for (;;)
        {
            DrainMarkStack();
            const size_t next = m_NextRoot.fetch_sub(1, std::memory_order_relaxed);
            if (next == 0)
                break;
            Visit(m_RootStack[next - 1]);
        }
        // The walk ends after the last visit, since visits to script behaviours still use its
        // state.
        if (m_Walk != nullptr)
            m_Walk->end(m_WalkState);
        for (const auto& slot : m_Mapping)
        {
            if ((slot.second & kMappingMarked) != 0)
                m_List[slot.second & kMappingIndexMask].info |= kInfoMarked;
        }
    }

    // Unmarked entries in list order; the exact script behaviours among them also in behaviours.
    void CollectUnmarked(dynamic_array<int32_t>& unused, dynamic_array<int32_t>* behaviours) const
    {
        for (const ObjectEntry& entry : m_List)
        {
            if ((entry.info & kInfoMarked) != 0)
                continue;
            const int32_t id = entry.object->GetInstanceID();
            unused.push_back(id);
            if (behaviours != nullptr && (entry.info & kInfoTypeIndexMask) == m_Classes.monoBehaviour)
                behaviours->push_back(id);
        }
    }

    size_t GetListSize() const { return m_List.size(); }
    // An allocation failed: some object may not have been marked, so nothing may be deleted.
    bool Failed() const { return m_Failed; }

private:
    // Static, because the walk takes a plain function pointer. The collector passed to begin comes
    // back as the first argument.
    static void ReportManaged(void* collector, const int32_t* instanceIDs, size_t count)
    {
        GenericSlowGarbageCollector* self = static_cast<GenericSlowGarbageCollector*>(collector);
        for (size_t i = 0; i < count; ++i)
            self->MarkInstanceID(instanceIDs[i]);
    }

    // Whether an entry's references are followed: not for classes that hold none (the registry's
    // no-references attribute, or the object's own declaration). Decided per class from its first
    // object, so marking never touches the object itself.
    bool Follows(uint32_t info) const
    {
        // Classes without a usable index have no slot in the table, so their references are
        // followed.
        const uint32_t type = info & kInfoTypeIndexMask;
        return m_Mode == UnusedAssetVisitMode::kGenericTransferOnly || type >= kMaxRuntimeTypeCount ||
               m_ClassFollows[type] != kClassHoldsNoReferences;
    }
    void LearnClass(const Object& object, uint32_t type)
    {
        // Only the first object of a class is asked. The answer then holds for every object of
        // that class in this collection.
        if (type < kMaxRuntimeTypeCount && m_ClassFollows[type] == kClassUnknown)
            m_ClassFollows[type] =
                GetNoReferencesAttribute().HasType(type) || object.SkipsDependencyTracking()
                    ? kClassHoldsNoReferences
                    : kClassHoldsReferences;
    }

    // Classifies entry i; false when it was removed (the last entry moved into its place).
    bool Classify(size_t i)
    {
        ObjectEntry& entry = m_List[i];
        const uint32_t type = entry.info & kInfoTypeIndexMask;
        const bool persistent = (entry.info & kInfoPersistent) != 0;
        // Scene game objects and transforms leave the list entirely. They can then be neither
        // marked nor reported as unused.
        if (!persistent && (type == m_Classes.gameObject || type == m_Classes.transform))
        {
            // With six entries and i = 2, entry 5 moves to position 2 and the list shrinks to
            // five. Positions below i stay as they are, which keeps the indices already on the
            // root stack valid.
            entry = m_List.back();
            m_List.pop_back();
            return false;
        }
        bool root = (entry.info & kInfoRoot) != 0;
        // A scene component is a root, except for a script behaviour without a game object, which
        // is kept only if its flags made it a root or something references it.
        if (!persistent && m_Classes.IsComponent(type))
            root = type != m_Classes.monoBehaviour ||
                   static_cast<Component*>(entry.object)->GetGameObjectPtr() != nullptr || root;
        if (root)
        {
            // A root is marked even when its class holds no references. In that case it is simply
            // not queued for a visit.
            entry.info |= kInfoMarked;
            if (Follows(entry.info) && !m_RootStack.push_back(uint32_t(i)))
                m_Failed = true;
        }
        return true;
    }

    // Last in, first out, so marking goes depth first. Visit may push more entries, and the loop
    // runs until none are left.
    void DrainMarkStack()
    {
        while (!m_MarkStack.empty())
        {
            const uint32_t index = m_MarkStack.back();
            m_MarkStack.pop_back();
            Visit(index);
        }
    }

    // Callers do this for persistent components only, since a scene game object is not in the
    // mapping.
    void MarkGameObjectOf(const Object& component)
    {
        if (GameObject* gameObject = static_cast<const Component&>(component).GetGameObjectPtr())
            MarkInstanceID(gameObject->GetInstanceID());
    }

    // Follows the references of one marked entry. Whatever the direct paths do not handle goes
    // through the transfer, which calls GenerateInstanceID for the references and gets the same
    // IDs back, so the object keeps its values.
    void Visit(uint32_t index)
    {
        // Copies: marking may grow the stacks, never the list.
        Object& object = *m_List[index].object;
        const uint32_t info = m_List[index].info;
        const uint32_t type = info & kInfoTypeIndexMask;
        const bool persistent = (info & kInfoPersistent) != 0;
        if (m_Mode == UnusedAssetVisitMode::kDirectPaths && VisitDirect(object, type, persistent))
            return;
        object.VirtualTransfer(m_Transfer);
    }

    // The common classes' references, read without the transfer. False for any other class.
    bool VisitDirect(Object& object, uint32_t type, bool persistent)
    {
        if (type == m_Classes.gameObject)
        {
            if (persistent)
            {
                // Together with the way back from component to game object, this keeps a
                // persistent object whole: marking one of its components also brings in the
                // others.
                for (const ComponentPair& pair : static_cast<GameObject&>(object).GetComponentList())
                {
                    if (pair.component != nullptr)
                        MarkInstanceID(pair.component->GetInstanceID());
                }
            }
            return true;
        }
        if (type == m_Classes.transform)
        {
            Transform& transform = static_cast<Transform&>(object);
            if (persistent)
                MarkGameObjectOf(transform);
            // Children and parent are both marked, so reaching one transform of a persistent
            // hierarchy spreads to all of it.
            for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
            {
                if (Transform* child = transform.GetChild(i))
                    MarkInstanceID(child->GetInstanceID());
            }
            if (Transform* parent = transform.GetParent())
                MarkInstanceID(parent->GetInstanceID());
            return true;
        }
        if (type == m_Classes.meshRenderer)
        {
            if (persistent)
                MarkGameObjectOf(object);
            const RendererServices& renderer = *m_Classes.renderer;
            const size_t count = renderer.getMaterialCount(object);
            for (size_t i = 0; i < count; ++i)
                MarkInstanceID(renderer.getMaterialAt(object, i));
            // Zeroed first, so a slot that the service does not fill holds no leftover value.
            int32_t further[kRendererFurtherReferenceCount] = {};
            renderer.getFurtherReferences(object, further);
            for (int32_t id : further)
                MarkInstanceID(id);
            return true;
        }
        if (type == m_Classes.meshFilter)
        {
            if (persistent)
                MarkGameObjectOf(object);
            MarkInstanceID(m_Classes.meshFilterServices->getSharedMesh(object));
            return true;
        }
        if (type == m_Classes.material)
        {
            const MaterialServices& material = *m_Classes.materialServices;
            MarkInstanceID(material.getShader(object));
            const size_t count = material.getTextureCount(object);
            for (size_t i = 0; i < count; ++i)
                MarkInstanceID(material.getTextureAt(object, i));
            return true;
        }
        // Without an active walk a script behaviour falls through to the transfer. With one, the
        // walk takes its place, and receives this collector as the marker.
        if (type == m_Classes.monoBehaviour && m_Walk != nullptr)
        {
            if (persistent)
                MarkGameObjectOf(object);
            m_Walk->visitScriptBehaviour(m_WalkState, object, *this);
            return true;
        }
        return false;
    }

    enum : uint8_t
    {
        // Must stay zero, because m_ClassFollows is zero-initialised and relies on that meaning
        // not yet learned.
        kClassUnknown = 0,
        kClassHoldsReferences = 1,
        kClassHoldsNoReferences = 2,
    };

    UnloadUnusedAssetsOptions m_Options;
    UnusedAssetVisitMode m_Mode;
    // Indexed by runtime type index and holding the kClass values below kMaxRuntimeTypeCount.
    uint8_t m_ClassFollows[kMaxRuntimeTypeCount] = {};
    DirectPathClasses m_Classes;
    dynamic_array<ObjectEntry> m_List{kMemTempAlloc};
    // List indices of the roots to visit. Filled by Classify and not extended while marking, so
    // its size can seed m_NextRoot.
    dynamic_array<uint32_t> m_RootStack{kMemDynamicArray};
    // List indices that are marked but whose references have not been followed yet.
    dynamic_array<uint32_t> m_MarkStack{kMemDynamicArray};
    HashTable<int32_t, uint32_t> m_Mapping{kMemGarbageCollector};
    std::atomic<size_t> m_NextRoot{0};
    ReferenceRemapTransfer m_Transfer;
    const ManagedLivenessWalk* m_Walk = nullptr;
    void* m_WalkState = nullptr;
    bool m_Failed = false;
};

double MillisecondsSince(double startSeconds)
{
    return (GetSecondsSinceFirstCall() - startSeconds) * 1000.0;
}

// At the limit of 536870911 objects the last list index is 536870910, which still fits in the 29
// index bits.
bool TooManyObjects(size_t count)
{
    if (count <= kMaxCollectedObjects)
        return false;
    ErrorStringMsg(
        "UnloadUnusedAssets: %zu objects are more than one collection can list; nothing is unloaded", count);
    return true;
}

// The mark phase, timed into result. True when the object count stayed as it was.
bool RunMarkPhase(GenericSlowGarbageCollector& collector, UnloadUnusedAssetsResult& result)
{
    // The three steps run even after one has failed. They then work on what exists, and the
    // failure is reported once at the end.
    double start = GetSecondsSinceFirstCall();
    collector.FindLiveObjects();
    result.findLiveObjectsMs = MillisecondsSince(start);
    start = GetSecondsSinceFirstCall();
    collector.CreateObjectMapping();
    result.createObjectMappingMs = MillisecondsSince(start);
    start = GetSecondsSinceFirstCall();
    collector.MarkObjects();
    result.markObjectsMs = MillisecondsSince(start);
    result.objectsListed = collector.GetListSize();
    if (collector.Failed())
        ErrorString("UnloadUnusedAssets: the collection could not mark every object; nothing is unloaded");
    if (GetLiveObjectCount() == result.objectsBefore)
        return true;
    // Objects that appeared during the run are not in the list, so they cannot be among those
    // deleted.
    result.objectsLoadedDuringCollection = true;
    ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
                "crashes.");
    return false;
}
} // namespace

// A refused table leaves the one installed before in place.
bool SetManagedLivenessWalk(const ManagedLivenessWalk* walk)
{
    if (walk != nullptr && (walk->begin == nullptr || walk->walkStatics == nullptr ||
                            walk->visitScriptBehaviour == nullptr || walk->end == nullptr))
    {
        ErrorString("SetManagedLivenessWalk: the walk needs every function");
        return false;
    }
    g_ManagedWalk.store(walk, std::memory_order_release);
    return true;
}

const ManagedLivenessWalk& GetScriptingLivenessWalk()
{
    // A function-local static gives the table a fixed address for the rest of the program, as the
    // stored pointer requires. The lambda captures nothing, so it converts to a function pointer,
    // and it drops the marker that the bridge function does not take.
    static const ManagedLivenessWalk walk = {
        &ScriptingUnusedAssetsWalkBegin,
        &ScriptingUnusedAssetsWalkStatics,
        [](void* state, Object& behaviour, UnusedAssetMarker&)
        { ScriptingUnusedAssetsWalkFromObject(state, behaviour); },
        &ScriptingUnusedAssetsWalkEnd,
    };
    return walk;
}

// Marks, notifies the unused script behaviours, then deletes in one batch. If marking failed, both
// ID lists stay empty and the call goes through without deleting anything.
UnloadUnusedAssetsResult UnloadUnusedAssets(UnloadUnusedAssetsOptions options)
{
    UnloadUnusedAssetsResult result;
    const double totalStart = GetSecondsSinceFirstCall();
    result.objectsBefore = GetLiveObjectCount();
    if (TooManyObjects(result.objectsBefore))
    {
        result.objectsAfter = result.objectsBefore;
        return result;
    }
    {
        // The inner block releases the collector and its tables before the final count and the
        // logging.
        GenericSlowGarbageCollector collector(options, UnusedAssetVisitMode::kDirectPaths);
        RunMarkPhase(collector, result);

        const double start = GetSecondsSinceFirstCall();
        dynamic_array<int32_t> unused(kMemGarbageCollector);
        dynamic_array<int32_t> behaviours(kMemGarbageCollector);
        if (!collector.Failed())
            collector.CollectUnmarked(unused, &behaviours);
        // Behaviours are told before the batch deletion starts, while the other unused objects
        // have not yet been deleted by it.
        for (int32_t id : behaviours)
        {
            // Looked up again by ID, so a behaviour that has disappeared since marking is skipped.
            if (Object* behaviour = InstanceIDMapFind(id))
                static_cast<Component*>(behaviour)->WillDestroyComponent();
        }
        result.objectsDeleted = unused.empty() ? 0 : BatchDeleteObjects(unused.data(), unused.size());
        // The batch deletion cleans the tables when it deleted something; nothing else does here.
        if (unused.empty())
            CleanObjectTables();
        result.deleteObjectsMs = MillisecondsSince(start);
    }
    result.objectsAfter = GetLiveObjectCount();
    result.totalMs = MillisecondsSince(totalStart);
    // Both counts are converted before subtracting. Going from 100 objects to 103 logs -3, where
    // the unsigned difference would wrap.
    LogStringMsg("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                 int(result.objectsBefore) - int(result.objectsAfter), int(result.objectsAfter));
    LogStringMsg(
        "Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: "
        "%f ms)\n\n",
        result.totalMs, result.findLiveObjectsMs, result.createObjectMappingMs, result.markObjectsMs,
        result.deleteObjectsMs);
    return result;
}

// Zero is returned both when nothing is unused and when the collection failed or was refused.
size_t FindUnusedAssets(UnloadUnusedAssetsOptions options, UnusedAssetVisitMode mode,
                        dynamic_array<int32_t>* unusedInstanceIDs, UnloadUnusedAssetsResult* timings)
{
    UnloadUnusedAssetsResult result;
    const double totalStart = GetSecondsSinceFirstCall();
    result.objectsBefore = GetLiveObjectCount();
    // This early return leaves both outputs untouched.
    if (TooManyObjects(result.objectsBefore))
        return 0;
    GenericSlowGarbageCollector collector(options, mode);
    RunMarkPhase(collector, result);
    dynamic_array<int32_t> unused(kMemGarbageCollector);
    if (!collector.Failed())
        collector.CollectUnmarked(unused, nullptr);
    // Appended at the end, so IDs already in the caller's array are kept.
    if (unusedInstanceIDs != nullptr)
        unusedInstanceIDs->insert(unusedInstanceIDs->end(), unused.begin(), unused.end());
    result.objectsAfter = GetLiveObjectCount();
    result.totalMs = MillisecondsSince(totalStart);
    if (timings != nullptr)
        *timings = result;
    return unused.size();
}

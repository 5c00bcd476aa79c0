/*
 * Clones an object, or the game object and transform subtree it belongs to, and wakes the copies.
 * CollectAndProduceClones creates the copies and fills a table from source to copy instance IDs;
 * DuplicateObjects then carries the remaining fields over through an in-memory stream and remaps
 * references by that table. The public operations rename and place the result before
 * AwakeClonedObjects runs the awake calls. The table must be sorted before it is searched, and
 * since an awake may delete objects, pointers held across it are looked up again by ID.
 */
#include "Runtime/GameCode/CloneObject.h"

#include <algorithm>
#include <atomic>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/BlockMemoryCacheWriter.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/CoreString.h"

namespace
{
// Option bits the clone passes beside kTransferCopyState: 0x80 marks a clone's transfers, 0x10000000
// its reads. No transfer routine of this engine tests them yet; they are carried so that the option
// words stay the stored values.
constexpr uint32_t kTransferCloneBit = 0x80;
constexpr uint32_t kTransferCloneReadBit = 0x10000000;
constexpr uint32_t kCloneWriteOptions = kTransferCopyState;
constexpr uint32_t kCloneReadOptions = kTransferCloneReadBit | kTransferCopyState | kTransferCloneBit;
constexpr uint32_t kCloneRemapOptions = kTransferCopyState | kTransferCloneBit;

// Null until installed. The users below also check the individual function pointers, so both the
// table and its operations are optional.
std::atomic<const CloneObjectScriptServices*> s_ScriptServices{nullptr};
std::atomic<const CloneRectTransformServices*> s_RectServices{nullptr};

Transform* TransformOfGameObject(GameObject& gameObject)
{
    return static_cast<Transform*>(GameObjectGetTransform(gameObject));
}

// The transform a clone of object places: its own, its game object's, or none.
Transform* TransformOf(Object& object)
{
    if (object.Is<GameObject>())
        return TransformOfGameObject(static_cast<GameObject&>(object));
    if (object.Is<Transform>())
        return static_cast<Transform*>(&object);
    if (object.Is<Component>())
    {
        GameObject* go = static_cast<Component&>(object).GetGameObjectPtr();
        return go != nullptr ? TransformOfGameObject(*go) : nullptr;
    }
    return nullptr;
}

// Removes every copy made so far (a collection that failed half way). The copies are not linked
// anywhere yet but to one another, so each is detached and deleted on its own.
void DeleteCopies(const CloneRemapTable& table)
{
    // Goes backwards, so components are deleted before the game object that was added to the table
    // ahead of them. Looking copies up by ID skips those that no longer exist.
    for (size_t i = table.size(); i-- > 0;)
    {
        Object* copy = InstanceIDMapFind(table[i].copy);
        if (copy == nullptr)
            continue;
        // By now this list can hold pointers to components already deleted by this loop, so it is
        // emptied before the game object itself goes.
        if (copy->Is<GameObject>())
            static_cast<GameObject*>(copy)->GetComponentList().clear();
        else if (copy->Is<Component>())
            static_cast<Component*>(copy)->SetGameObjectInternal(nullptr);
        DeleteObjectInternal(copy);
    }
}

template <class T>
T* Produce(const RuntimeTypeRecord* type)
{
    return static_cast<T*>(ProduceObjectFromType(T::GetClassRuntimeType(), type, kInstanceIDNone,
                                                 kMemBaseObject, kCreateObjectDefault));
}

// A copy of the game object with a copy of each of its components in the same order; the copy of
// sourceTransform (when given) is returned through outTransform.
GameObject* CloneGameObjectShell(GameObject& source, const Transform* sourceTransform, CloneRemapTable& table,
                                 Transform*& outTransform)
{
    outTransform = nullptr;
    GameObject* go = Produce<GameObject>(GameObject::GetClassRuntimeType());
    if (go == nullptr)
    {
        ErrorStringObject(source.GetInstanceID(), "Could not clone the game object '%s'", source.GetName());
        return nullptr;
    }
    // Recorded before the components are copied, so that DeleteCopies finds the game object if a
    // later step fails.
    table.Add(source.GetInstanceID(), go->GetInstanceID());
    GameObjectCopyFrom(source, *go);
    go->GetComponentList().reserve(source.GetComponentCount());
    for (const ComponentPair& pair : source.GetComponentList())
    {
        if (pair.component == nullptr)
            continue;
        Object* copy = ProduceCloneOf(*pair.component);
        if (copy == nullptr || !copy->Is<Component>())
        {
            if (copy != nullptr)
                DeleteObjectInternal(copy);
            // The hierarchy needs a transform for this slot, so a failed transform copy fails the
            // whole clone, while another component can be left out.
            if (pair.component == sourceTransform)
                return nullptr;
            continue; // the component is left out of the copy (logged by ProduceCloneOf)
        }
        Component* component = static_cast<Component*>(copy);
        GameObjectAppendComponentPair(*go, component);
        table.Add(pair.component->GetInstanceID(), component->GetInstanceID());
        if (pair.component == sourceTransform)
            outTransform = static_cast<Transform*>(component);
    }
    return go;
}

// The hierarchy below sourceRoot, into a new hierarchy (parent null) or into parent's.
bool CloneGameObjectHierarchy(Transform& sourceRoot, Transform* parent, CloneRemapTable& table)
{
    TransformHierarchy* h = nullptr;
    int32_t first = kTransformSlotNone;
    int32_t last = kTransformSlotNone;
    // Copies the slots first; the objects that belong to them are produced below and entered in
    // h->transforms one by one.
    if (!TransformCopySubtreeSlots(sourceRoot, parent, h, first, last))
        return false;
    const bool ownsHierarchy = parent == nullptr;
    TransformHierarchy* sourceHierarchy = sourceRoot.GetHierarchyInternal();
    const uint32_t count = h->subtreeSizes[first];
    // The maps are indexed by slot number, not by position in the subtree, so they are sized by
    // the capacities. Below a parent, h can hold many slots besides the copied ones.
    CloneIndexMaps maps(h->capacity, sourceHierarchy->capacity);
    if (!maps.IsValid())
    {
        TransformDiscardCopiedSlots(h, first, last, ownsHierarchy);
        return false;
    }
    Transform** sourceOfCopy = maps.SourceOfCopy();
    int32_t* copyOfSource = maps.CopyOfSource();
    // Source slots outside the copied subtree keep this value, which tells them apart from slots
    // that have a copy.
    std::fill(copyOfSource, copyOfSource + maps.GetSourceSlots(), kTransformSlotNone);
    {
        int32_t s = sourceRoot.GetSlotInternal();
        int32_t d = first;
        // Walks both subtrees in step, relying on the copied slots being linked in the source's
        // order. If the source runs 4, 7, 5 and the copy 10, 11, 12, then copyOfSource[7] becomes
        // 11 and sourceOfCopy[11] is the transform in source slot 7.
        for (uint32_t n = 0; n < count && s >= 0 && d >= 0; ++n)
        {
            sourceOfCopy[d] = sourceHierarchy->transforms[s];
            copyOfSource[s] = d;
            s = sourceHierarchy->nextIndices[s];
            d = h->nextIndices[d];
        }
    }
    bool ok = true;
    int32_t d = first;
    for (uint32_t n = 0; n < count && d >= 0 && ok; ++n, d = h->nextIndices[d])
    {
        Transform* source = sourceOfCopy[d];
        GameObject* sourceObject = source != nullptr ? source->GetGameObjectPtr() : nullptr;
        if (sourceObject == nullptr)
        {
            ErrorStringObject(source != nullptr ? source->GetInstanceID() : 0,
                              "A transform without a game object cannot be cloned");
            ok = false;
            break;
        }
        Transform* copy = nullptr;
        // The shell can succeed without yielding a transform, when the source's component list
        // does not contain it, so both results are tested.
        ok = CloneGameObjectShell(*sourceObject, source, table, copy) != nullptr && copy != nullptr;
        h->transforms[d] = copy;
    }
    // Runs after the loop because it works on the finished hierarchy, where each copied slot has
    // its new transform.
    if (ok)
        ok = TransformRebuildFromCopy(h, sourceOfCopy, copyOfSource, maps.GetSourceSlots(), first, parent);
    // This gives back the slots alone. The object copies are still in the table, and
    // CollectAndProduceClones deletes them when it sees the failure.
    if (!ok)
        TransformDiscardCopiedSlots(h, first, last, ownsHierarchy);
    return ok;
}

// For an object that is neither a game object nor attached to one. There is nothing to place, so a
// parent passed to the clone has no effect on it.
bool CloneSingleObject(Object& source, CloneRemapTable& table)
{
    Object* copy = ProduceCloneOf(source);
    if (copy == nullptr)
        return false;
    table.Add(source.GetInstanceID(), copy->GetInstanceID());
    return true;
}

bool CloneGameObjectOf(GameObject& gameObject, Transform* parent, CloneRemapTable& table)
{
    if (Transform* transform = TransformOfGameObject(gameObject))
        return CloneGameObjectHierarchy(*transform, parent, table);
    // Without a transform there is no hierarchy: the game object and its components alone.
    Transform* none = nullptr;
    return CloneGameObjectShell(gameObject, nullptr, table, none) != nullptr;
}

void AppendCloneSuffix(Object& copy)
{
    // The new name is built in a separate string, so SetName is not handed the object's own name
    // buffer. Just the returned copy is renamed; children and other copies keep their names.
    core::string name(copy.GetName());
    name.append(kCloneNameSuffix);
    copy.SetName(name.c_str());
}

// Whether the copy's transform was placed below parent.
bool IsPlacedBelow(Object& copy, const Transform& parent)
{
    Transform* transform = TransformOf(copy);
    return transform != nullptr && transform->GetParent() == &parent;
}
} // namespace

// ---- CloneRemapTable ----

CloneRemapTable::CloneRemapTable() : m_Entries(kMemTempAlloc)
{
    m_Entries.reserve(kCloneRemapTableReserve);
}

void CloneRemapTable::Sort()
{
    // FindCopy searches by halves and depends on this order. It is also the order in which
    // DuplicateObjects and AwakeClonedObjects visit the entries.
    std::sort(m_Entries.begin(), m_Entries.end(),
              [](const CloneRemapEntry& a, const CloneRemapEntry& b) { return a.source < b.source; });
}

int32_t CloneRemapTable::FindCopy(int32_t source) const
{
    // Finds the first entry whose source is not below the key, then checks for equality. With
    // sources 10 and 25, looking up 12 lands on 25 and gives kInstanceIDNone.
    const CloneRemapEntry* found =
        std::lower_bound(m_Entries.begin(), m_Entries.end(), source,
                         [](const CloneRemapEntry& entry, int32_t key) { return entry.source < key; });
    return found != m_Entries.end() && found->source == source ? found->copy : kInstanceIDNone;
}

int32_t RemapFunctorTempRemapTable::GenerateInstanceID(int32_t oldInstanceID, uint32_t)
{
    // An ID without a copy is returned unchanged, so references to objects outside the cloned set
    // go on pointing at the originals.
    const int32_t copy = m_Table.FindCopy(oldInstanceID);
    return copy != kInstanceIDNone ? copy : oldInstanceID;
}

// ---- CloneIndexMaps ----

CloneIndexMaps::CloneIndexMaps(size_t copySlots, size_t sourceSlots)
    : m_HeapSources(kMemTempAlloc), m_HeapSlots(kMemTempAlloc), m_CopySlots(copySlots),
      m_SourceSlots(sourceSlots)
{
    // The larger of the two counts decides, so both maps are on the stack or both on the heap.
    if (std::max(copySlots, sourceSlots) < kCloneIndexMapStackLimit)
    {
        m_SourceOfCopy = m_StackSources;
        m_CopyOfSource = m_StackSlots;
        return;
    }
    m_UsesHeap = true;
    // Both pointers are set together after both arrays were obtained, so one map is not handed out
    // without the other.
    if (m_HeapSources.resize(copySlots, nullptr) && m_HeapSlots.resize(sourceSlots, kTransformSlotNone))
    {
        m_SourceOfCopy = m_HeapSources.data();
        m_CopyOfSource = m_HeapSlots.data();
    }
    else
        ErrorStringMsg("Could not allocate the index maps of a %zu-transform clone", copySlots);
}

// ---- Seams ----

void InstallCloneObjectScriptServices(const CloneObjectScriptServices* services)
{
    // Pairs with the acquire load in ProduceCloneOf: a thread that sees the pointer also sees the
    // table contents written before this call. The table is not copied, so it must stay alive
    // while installed.
    s_ScriptServices.store(services, std::memory_order_release);
}

void InstallCloneRectTransformServices(const CloneRectTransformServices* services)
{
    s_RectServices.store(services, std::memory_order_release);
}

// ---- Operations ----

Object* InstanceIDToObjectFast(int32_t instanceID)
{
    // The lookup of existing objects comes first; a load is attempted just for an ID that has no
    // object yet.
    if (Object* object = InstanceIDMapFind(instanceID))
        return object;
    return InstanceIDToObjectWithLoad(instanceID);
}

Object* ProduceCloneOf(Object& source)
{
    // Creates an object of the source's exact runtime type, without its field values.
    // DuplicateObjects transfers those later, except for what the hierarchy and game object copies
    // already carried over.
    Object* copy = ProduceObjectFromType(Object::GetClassRuntimeType(), source.GetRuntimeType(),
                                         kInstanceIDNone, kMemBaseObject, kCreateObjectDefault);
    if (copy == nullptr)
    {
        ErrorStringObject(source.GetInstanceID(), "An object of class '%s' could not be cloned",
                          source.GetClassName());
        return nullptr;
    }
    const CloneObjectScriptServices* scripts = s_ScriptServices.load(std::memory_order_acquire);
    if (copy->IsScriptedBehaviour() && scripts != nullptr && scripts->bindCopy != nullptr)
    {
        Object* script = scripts->getScript != nullptr ? scripts->getScript(&source) : nullptr;
        // The class is asked for just when the source has no script object to offer. Binding
        // happens here, so a scripted copy has its script or class before DuplicateObjects
        // transfers its fields.
        ScriptingClassPtr klass =
            script == nullptr && scripts->getClass != nullptr ? scripts->getClass(&source) : nullptr;
        scripts->bindCopy(copy, script, klass);
    }
    return copy;
}

bool CollectAndProduceClones(Object& source, Transform* parent, CloneRemapTable& table)
{
    bool ok = false;
    // The lock covers producing the copies and, on failure, deleting them. No path returns before
    // the unlock, and the error is reported after it.
    LockObjectTable();
    // Cloning a component that is attached to a game object clones that whole game object with its
    // subtree; DuplicateObjects later picks out the copy of the component itself.
    if (source.Is<GameObject>())
        ok = CloneGameObjectOf(static_cast<GameObject&>(source), parent, table);
    else if (source.Is<Component>() && static_cast<Component&>(source).GetGameObjectPtr() != nullptr)
        ok = CloneGameObjectOf(*static_cast<Component&>(source).GetGameObjectPtr(), parent, table);
    else
        ok = CloneSingleObject(source, table);
    if (!ok)
        DeleteCopies(table);
    UnlockObjectTable();
    if (!ok)
    {
        ErrorStringObject(source.GetInstanceID(), "Cloning '%s' failed", source.GetName());
        return false;
    }
    table.Sort();
    return true;
}

Object* DuplicateObjects(Object& source, Transform* parent, CloneRemapTable& table)
{
    if (!CollectAndProduceClones(source, parent, table))
        return nullptr;
    // One stream serves the objects in turn; each is written, read into its copy and then
    // overwritten by the next.
    BlockMemoryCacheWriter stream(kMemTempAlloc);
    RemapFunctorTempRemapTable functor(table);
    ReferenceRemapTransfer remap(kCloneRemapOptions, true, &functor);
    const RuntimeTypeRecord* gameObjectType = GameObject::GetClassRuntimeType();
    const RuntimeTypeRecord* transformType = Transform::GetClassRuntimeType();
    for (const CloneRemapEntry& entry : table)
    {
        Object* original = InstanceIDToObjectFast(entry.source);
        Object* copy = InstanceIDToObjectFast(entry.copy);
        if (original == nullptr || copy == nullptr)
            continue;
        // Game objects and plain transforms were copied with the hierarchy; a transform subclass
        // carries more than the slot and is copied here too.
        const RuntimeTypeRecord* type = original->GetRuntimeType();
        if (type == gameObjectType || type == transformType)
            continue;
        StreamedBinaryWrite writer(kCloneWriteOptions);
        writer.GetCachedWriter().Init(&stream);
        original->VirtualTransfer(writer);
        if (!writer.GetCachedWriter().End())
        {
            ErrorStringObject(original->GetInstanceID(), "Error while writing serialized data.");
            // A failed write leaves this copy with the state it was produced with; the rest of the
            // clone goes on.
            continue;
        }
        // The reader takes its length from the stream, so it is set up after End has succeeded,
        // and its range covers just the object written in this round.
        BlockMemoryCacheReader backend(stream);
        StreamedBinaryRead reader(kCloneReadOptions);
        reader.GetCachedReader().InitAt(&backend, 0, stream.GetFileLength());
        copy->VirtualTransfer(reader);
        const size_t position = reader.GetCachedReader().End();
        // A read error is logged, but the remap below still runs, so references that did arrive
        // are redirected to the copies.
        if (position > stream.GetFileLength() || reader.GetCachedReader().IsFailed())
            ErrorStringObject(copy->GetInstanceID(), "Error while reading serialized data.");
        // The fields just read still name the source's objects. If the source refers to component
        // 25 and the table maps 25 to -6, the copy's field becomes -6; an ID missing from the
        // table stays.
        copy->VirtualTransfer(remap);
    }
    // Returns the counterpart of what was passed in: for a component its copied component, not the
    // game object around it.
    return InstanceIDToObjectFast(table.FindCopy(source.GetInstanceID()));
}

Object* AwakeClonedObjects(Object* copy, const CloneRemapTable& table)
{
    if (copy == nullptr)
        return nullptr;
    // Remembered as IDs because the awake calls below may destroy the copy, after which the
    // pointer could not be used.
    const int32_t copyID = copy->GetInstanceID();
    int32_t gameObjectID = kInstanceIDNone;
    if (copy->Is<Transform>())
    {
        GameObject* go = static_cast<Transform*>(copy)->GetGameObjectPtr();
        gameObjectID = go != nullptr ? go->GetInstanceID() : kInstanceIDNone;
    }
    // The copies are queued first and awakened together, by which time their fields have been
    // filled and their references remapped.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    for (const CloneRemapEntry& entry : table)
    {
        Object* object = InstanceIDToObjectFast(entry.copy);
        if (object == nullptr)
            continue;
        object->SetHideFlags(0);
        queue.Add(object);
    }
    queue.AwakeAll(kAwakeAfterAddOrClone);

    Object* result = InstanceIDMapFind(copyID);
    if (result == nullptr || gameObjectID == kInstanceIDNone)
        return result;
    // For a transform, the answer is whichever transform the game object has after the awake,
    // which need not be the one that was copied.
    Object* go = InstanceIDMapFind(gameObjectID);
    return go != nullptr && go->Is<GameObject>() ? TransformOfGameObject(*static_cast<GameObject*>(go))
                                                 : nullptr;
}

Object* CloneObject(Object* source)
{
    if (source == nullptr)
    {
        ErrorString("The object to clone is null");
        return nullptr;
    }
    CloneRemapTable table;
    Object* copy = DuplicateObjects(*source, nullptr, table);
    if (copy == nullptr)
        return nullptr;
    // Renamed before the awake, so code that runs there sees the final name.
    AppendCloneSuffix(*copy);
    return AwakeClonedObjects(copy, table);
}

Object* CloneObject(Object* source, Transform* parent, CloneWorldPose pose)
{
    // Without a parent the pose makes no difference, and the plain clone does the work, its null
    // check included.
    if (parent == nullptr)
        return CloneObject(source);
    if (source == nullptr)
    {
        ErrorString("The object to clone is null");
        return nullptr;
    }
    if (GameObject* parentObject = parent->GetGameObjectPtr())
    {
        // The same rule as re-parenting: a parent's children change neither while it is being
        // destroyed (the copy would be left out of the destruction) nor while it (de)activates.
        if (parentObject->IsBeingDestroyed())
        {
            ErrorStringObject(parent->GetInstanceID(),
                              "Cannot clone below a parent that is being destroyed.");
            return nullptr;
        }
        if (parentObject->IsActivating())
        {
            ErrorStringObject(
                parent->GetInstanceID(),
                "Cannot change GameObject hierarchy while activating or deactivating the parent.");
            return nullptr;
        }
    }
    CloneRemapTable table;
    Object* copy = DuplicateObjects(*source, parent, table);
    if (copy == nullptr)
        return nullptr;
    AppendCloneSuffix(*copy);
    // Determined before the awake, which may move the copy elsewhere. It is false for a copy
    // without a transform, and then neither the pose step nor the parent's notification happens.
    const bool placed = IsPlacedBelow(*copy, *parent);
    if (placed && pose == CloneWorldPose::kKeepWorld)
    {
        Transform* from = TransformOf(*source);
        Transform* to = TransformOf(*copy);
        if (from != nullptr && to != nullptr)
        {
            Vector3f position;
            Quaternionf rotation;
            // Reads the source's world pose and writes it to the copy under its new parent. With
            // the source at world x 5 and an unrotated, unscaled parent at x 2, the copy stays at
            // world x 5, which is local x 3. Scale is not adjusted.
            TransformGetPositionAndRotation(from->GetAccess(), position, rotation);
            TransformSetPositionAndRotation(to->GetAccess(), position, rotation);
        }
    }
    // Taken now because the parent pointer may be dangling once the awake has run.
    const int32_t parentID = parent->GetInstanceID();
    Object* result = AwakeClonedObjects(copy, table);
    // The parent may have gone during the copies' awake.
    Object* parentObject = placed ? InstanceIDMapFind(parentID) : nullptr;
    if (parentObject != nullptr && parentObject->Is<Transform>())
    {
        Transform& p = *static_cast<Transform*>(parentObject);
        // The parent is told of its new child after the copies are awake: first the hierarchy's
        // change dispatch, then a message to its game object.
        if (TransformHierarchy* h = p.GetHierarchyInternal())
            GetTransformHierarchyChangeDispatch().DispatchSelfAndAncestors(
                h, p.GetSlotInternal(), TransformHierarchyChangeKind::kChildren);
        if (GameObject* go = p.GetGameObjectPtr())
        {
            MessageData data;
            GameObjectSendMessage(*go, GetOnTransformChildrenChangedMessage(), data);
        }
    }
    return result;
}

Object* InstantiateObject(Object* source, const Vector3f& position, const Quaternionf& rotation)
{
    if (source == nullptr)
    {
        ErrorString("The object to instantiate is null");
        return nullptr;
    }
    CloneRemapTable table;
    Object* copy = DuplicateObjects(*source, nullptr, table);
    if (copy == nullptr)
        return nullptr;
    AppendCloneSuffix(*copy);
    // A copy without a transform has no place in the scene, so position and rotation are ignored
    // for it.
    if (Transform* transform = TransformOf(*copy))
    {
        const CloneRectTransformServices* rects = s_RectServices.load(std::memory_order_acquire);
        const bool isRect =
            rects != nullptr && rects->isRectTransform != nullptr && rects->isRectTransform(*transform);
        // A rect transform gets an awake of its own before the pose is written, and its pending
        // global changes are processed right after. Without installed services it is treated as a
        // plain transform.
        if (isRect)
            transform->AwakeFromLoad(kAwakeFromCode);
        // Placed before the clone's awake, so code that runs there already finds the copy at the
        // requested position and rotation.
        TransformSetPosition(transform->GetAccess(), position);
        TransformSetRotation(transform->GetAccess(), rotation);
        if (isRect && rects->processGlobalChanges != nullptr)
            rects->processGlobalChanges();
    }
    return AwakeClonedObjects(copy, table);
}

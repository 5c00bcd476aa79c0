#include "Runtime/BaseClasses/BaseObject.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ObjectInstanceIDOffset.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/HashTable.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
using InstanceIDMap = HashTable<int32_t, Object*>;
using ObjectSet = HashTable<Object*, void>;

struct ObjectTables
{
    InstanceIDMap idMap{kMemBaseObject};
    ObjectSet* typeSets = nullptr; // kMaxRuntimeTypeCount sets, indexed by runtime type index
};

std::atomic<ObjectTables*> gTables{nullptr};
std::atomic<int32_t> gInstanceIDCounter{kFirstRuntimeInstanceIDCounter};
std::atomic<GlobalStateFlags> gGlobalStateFlags{GlobalStateFlags::kNone};
constinit bool gIsPlaying = true;

// Recursive; constructed on first use so that static initialisers of other units may lock it.
Mutex& ObjectTableMutex()
{
    static Mutex mutex;
    return mutex;
}

ObjectTables* Tables()
{
    return gTables.load(std::memory_order_acquire);
}

// The next run-time ID, or 0 (logged) once the negative range is used up: IDs are never reused.
int32_t NewInstanceIDFromCounter()
{
    int32_t current = gInstanceIDCounter.load(std::memory_order_relaxed);
    do
    {
        if (current < INT32_MIN + kInstanceIDStep)
        {
            ErrorString("No run-time instance IDs are left; the object is not registered.");
            return kInstanceIDNone;
        }
    } while (!gInstanceIDCounter.compare_exchange_weak(current, current - kInstanceIDStep,
                                                       std::memory_order_seq_cst));
    return current - kInstanceIDStep;
}

ObjectSet* SetForIndex(ObjectTables& tables, uint32_t index)
{
    return index < kMaxRuntimeTypeCount ? &tables.typeSets[index] : nullptr;
}

// Caller holds the lock. An ID already in the map keeps its object (logged).
bool ObjectTableInsert(Object* object)
{
    ObjectTables* tables = Tables();
    if (tables == nullptr)
    {
        ErrorString("The object tables do not exist; the object is not registered.");
        return false;
    }
    const uint32_t index = object->GetCachedTypeIndex();
    ObjectSet* set = SetForIndex(*tables, index);
    if (set == nullptr)
    {
        ErrorStringMsg("Object %d has no runtime type index; it is not registered.", object->GetInstanceID());
        return false;
    }
    auto inserted = tables->idMap.insert(object->GetInstanceID(), object);
    if (!inserted.second && inserted.first != tables->idMap.end() && inserted.first->second != object)
        ErrorStringMsg("Instance ID %d is already in use by another object.", object->GetInstanceID());
    set->insert(object);
    return true;
}

// Caller holds the lock. The map entry is removed only when it is this object's.
void ObjectTableErase(Object* object)
{
    ObjectTables* tables = Tables();
    if (tables == nullptr)
        return;
    auto it = tables->idMap.find(object->GetInstanceID());
    if (it != tables->idMap.end() && it->second == object)
        tables->idMap.erase(it);
    if (ObjectSet* set = SetForIndex(*tables, object->GetCachedTypeIndex()))
        set->erase(object);
}

bool AssignNewInstanceIDLocked(Object* object)
{
    if (object == nullptr)
        return false;
    if (!object->CacheRuntimeTypeIndex())
    {
        ErrorStringMsg("Class %s has no runtime type index; the object gets no instance ID.",
                       object->GetClassName());
        return false;
    }
    const int32_t id = NewInstanceIDFromCounter();
    if (id == kInstanceIDNone)
        return false;
    object->SetInstanceIDRaw(id);
    return ObjectTableInsert(object);
}

bool EnterWithMode(Object* object, ObjectCreationMode mode)
{
    if (mode == kCreateObjectFromNonMainThread)
        return true;
    if (mode == kCreateObjectDefaultNoLock)
        return ObjectTableInsert(object);
    Mutex::AutoLock lock(ObjectTableMutex());
    return ObjectTableInsert(object);
}

// Whenever a handle is held, not only while the scripting manager exists: a wrapper that outlives
// its native object must read a null native pointer.
void DetachScriptingObject(Object* object)
{
    if (object->GetScriptingReference().gcHandle != -1)
        object->SetCachedScriptingObject(nullptr);
}

void DeleteObjectSteps(Object* object)
{
    ObjectPreDeleteCleanup(object);
    DestroyObjectMemory(object);
}

void MakeUnpersistent(Object* object)
{
    if (!object->IsPersistent())
        return;
    const PersistentObjectServices* persistent = GetPersistentObjectServices();
    if (persistent != nullptr && persistent->makeObjectUnpersistent != nullptr)
        persistent->makeObjectUnpersistent(object->GetInstanceID(), UnpersistMode::kExcludeFromFile);
}

template <class Output, class Append>
void CollectObjectsOfType(const RuntimeTypeRecord* type, Output& output, Append append)
{
    ObjectTables* tables = Tables();
    if (tables == nullptr || type == nullptr)
        return;
    dynamic_array<const RuntimeTypeRecord*> types(kMemTempAlloc);
    FindAllDerivedTypes(type, types, kFindDerivedTypesIncludeAbstract);
    for (const RuntimeTypeRecord* t : types)
    {
        if (ObjectSet* set = SetForIndex(*tables, t->runtimeTypeIndex))
        {
            for (Object* object : *set)
                append(output, object);
        }
    }
}

void RuntimeStaticCreate(void*)
{
    CreateObjectTablesAndTypeRegistry();
}

void RuntimeStaticDestroy(void*)
{
    DestroyObjectTablesAndTypeRegistry();
}

constinit RuntimeStaticRecord gObjectUnitStatic{};

struct ObjectUnitRegistrar
{
    ObjectUnitRegistrar()
    {
        ObjectTableMutex();
        RegisterRuntimeStatic(&gObjectUnitStatic, &RuntimeStaticCreate, &RuntimeStaticDestroy, 0, nullptr);
    }
    ~ObjectUnitRegistrar() { UnregisterRuntimeStatic(&gObjectUnitStatic); }
};
ObjectUnitRegistrar gObjectUnitRegistrar;

// The wrapper record is changed under the object-table lock, but the bridge reads the wrapper and
// the handle without it (ManagedObjectForNative's fast path and its check for a handle), so those two
// fields are only ever stored atomically and one at a time: the wrapper is published last and
// withdrawn first.
void PublishScriptingReference(ScriptingObjectReference& reference, int32_t handle, uint32_t kind,
                               void* wrapper)
{
    __atomic_store_n(&reference.gcHandle, handle, __ATOMIC_RELAXED);
    reference.kind = kind;
    __atomic_store_n(&reference.wrapper, wrapper, __ATOMIC_RELEASE);
}

void ClearScriptingReference(ScriptingObjectReference& reference)
{
    __atomic_store_n(&reference.wrapper, nullptr, __ATOMIC_RELEASE);
    reference.kind = kScriptingHandleNone;
    __atomic_store_n(&reference.gcHandle, -1, __ATOMIC_RELAXED);
}
} // namespace

// ---- Object ----

RuntimeTypeRecord Object::s_RuntimeTypeStorage;
IMPLEMENT_OBJECT_CLASS(EditorExtension, 18, "", kObjectClassAbstract)

Object::Object(MemLabelId label, ObjectCreationMode mode)
    : m_Bits((uint32_t(label.identifier) & kObjectLabelMask) |
             (kObjectTypeIndexMask << kObjectTypeIndexShift))
{
    (void)mode;
    // Object is not standard-layout (it has a vtable); the compiler still places the first member
    // at a fixed offset, and this is where wrappers read the ID.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(Object, m_InstanceID) == kObjectInstanceIDOffset,
                  "the instance ID sits where managed wrappers read it");
#pragma GCC diagnostic pop
}

Object::~Object() = default;

void Object::SetHideFlags(uint32_t flags)
{
    m_Bits = (m_Bits & ~(kObjectHideFlagsMask << kObjectHideFlagsShift)) |
             ((flags & kObjectHideFlagsMask) << kObjectHideFlagsShift);
}

void Object::SetCachedScriptingObject(void* managedObject)
{
    const ScriptingObjectServices* scripting = GetScriptingObjectServices();
    if (managedObject != nullptr)
    {
        if (scripting == nullptr || scripting->createStrongHandle == nullptr)
        {
            ErrorString("SetCachedScriptingObject: no scripting runtime is installed");
            return;
        }
        if (m_ScriptingReference.gcHandle != -1 && scripting->releaseHandle != nullptr)
            scripting->releaseHandle(m_ScriptingReference.gcHandle);
        ClearScriptingReference(m_ScriptingReference);
        const int32_t handle = scripting->createStrongHandle(managedObject);
        if (handle == -1)
        {
            ErrorStringMsg("SetCachedScriptingObject: object %d gets no handle on its wrapper", m_InstanceID);
            return;
        }
        PublishScriptingReference(m_ScriptingReference, handle, kScriptingHandleStrong, managedObject);
        return;
    }
    if (m_ScriptingReference.gcHandle == -1)
        return;
    if (scripting != nullptr)
    {
        void* wrapper = m_ScriptingReference.kind == kScriptingHandleStrong
                            ? m_ScriptingReference.wrapper
                            : (scripting->getHandleTarget != nullptr
                                   ? scripting->getHandleTarget(m_ScriptingReference.gcHandle)
                                   : nullptr);
        if (wrapper != nullptr && scripting->clearNativeObject != nullptr)
            scripting->clearNativeObject(wrapper);
        if (scripting->releaseHandle != nullptr)
            scripting->releaseHandle(m_ScriptingReference.gcHandle);
    }
    ClearScriptingReference(m_ScriptingReference);
}

void Object::VirtualTransfer(StreamedBinaryWrite&) {}
void Object::VirtualTransfer(StreamedBinaryRead&) {}
void Object::VirtualTransfer(ReferenceRemapTransfer&) {}
void Object::VirtualTransfer(TypeTreeBuilder&) {}
void Object::VirtualTransfer(TypeTreeReader&) {}
void Object::VirtualTransfer(JSONWrite&) {}
void Object::VirtualTransfer(JSONRead&) {}

void Object::SetTypeIndexBits(uint32_t index)
{
    m_Bits = (m_Bits & ~(kObjectTypeIndexMask << kObjectTypeIndexShift)) |
             ((index & kObjectTypeIndexMask) << kObjectTypeIndexShift);
}

bool Object::CacheRuntimeTypeIndex()
{
    const RuntimeTypeRecord* type = GetRuntimeType();
    if (type == nullptr || type->runtimeTypeIndex >= kMaxRuntimeTypeCount)
        return false;
    SetTypeIndexBits(type->runtimeTypeIndex);
    return true;
}

bool Object::RegisterClass(const char* moduleName, const ObjectClassRegistrationExtras& extras)
{
    return RegisterObjectClassRecord(&s_RuntimeTypeStorage, nullptr, nullptr, kClassName, "", moduleName, 0,
                                     sizeof(Object), kObjectClassAbstract, extras);
}

bool RegisterObjectClassRecord(RuntimeTypeRecord* storage, const RuntimeTypeRecord* base,
                               RuntimeTypeFactory factory, const char* className, const char* classNamespace,
                               const char* moduleName, int32_t classID, size_t size, ObjectClassFlags flags,
                               const ObjectClassRegistrationExtras& extras)
{
    RuntimeTypeRegistration registration;
    RuntimeTypeRecord& record = registration.record;
    record.base = base;
    record.factory = factory;
    record.className = className;
    record.classNamespace = classNamespace != nullptr ? classNamespace : "";
    record.moduleName = moduleName != nullptr ? moduleName : kUndefinedModuleName;
    record.persistentTypeID = classID;
    record.size = size <= size_t(INT32_MAX) ? int32_t(size) : -1;
    record.isAbstract = (flags & kObjectClassAbstract) != 0;
    record.isSealed = (flags & kObjectClassSealed) != 0;
    record.isStripped = (flags & kObjectClassStripped) != 0;
    record.attributes = extras.attributes;
    record.attributeCount = extras.attributes != nullptr ? extras.attributeCount : 0;
    registration.storage = storage;
    registration.initialize = extras.initialize;
    registration.postInitialize = extras.postInitialize;
    registration.cleanup = extras.cleanup;
    return RegisterRuntimeType(registration);
}

void* AllocateObjectMemory(size_t size, size_t alignment, MemLabelId label)
{
    return AllocateWithLabel(size, alignment, label, kAllocateOptionNone, __FILE__, __LINE__);
}

void FreeObjectMemory(void* memory, MemLabelId label)
{
    FREE_WITH_LABEL(label, memory);
}

// ---- Tables life cycle ----

bool CreateObjectTablesAndTypeRegistry()
{
    Mutex::AutoLock lock(ObjectTableMutex());
    if (Tables() != nullptr)
        return true;
    if (!CreateTypeRegistry())
        return false;
    ObjectTables* tables = NEW_WITH_LABEL(ObjectTables, kMemBaseObject)();
    void* sets = tables != nullptr
                     ? MALLOC_WITH_LABEL(kMemBaseObject, sizeof(ObjectSet) * kMaxRuntimeTypeCount)
                     : nullptr;
    if (sets == nullptr)
    {
        DeleteWithLabel(tables, kMemBaseObject);
        DestroyTypeRegistry();
        return false;
    }
    tables->typeSets = static_cast<ObjectSet*>(sets);
    for (size_t i = 0; i < kMaxRuntimeTypeCount; ++i)
        new (&tables->typeSets[i]) ObjectSet(kMemHashMap);
    tables->idMap.Reserve(uint32_t((kInstanceIDMapInitialSlots - 1) * InstanceIDMap::kStepUnit));
    gTables.store(tables, std::memory_order_release);
    return Object::RegisterClass("Core");
}

void DestroyObjectTablesAndTypeRegistry()
{
    Mutex::AutoLock lock(ObjectTableMutex());
    ObjectTables* tables = gTables.exchange(nullptr, std::memory_order_acq_rel);
    if (tables == nullptr)
        return;
    for (size_t i = 0; i < kMaxRuntimeTypeCount; ++i)
        tables->typeSets[i].~ObjectSet();
    FREE_WITH_LABEL(kMemBaseObject, tables->typeSets);
    DeleteWithLabel(tables, kMemBaseObject);
    DestroyTypeRegistry();
}

bool AreObjectTablesCreated()
{
    return Tables() != nullptr;
}

// ---- Creation and IDs ----

Object* ProduceObjectFromType(const RuntimeTypeRecord* expectedType, const RuntimeTypeRecord* typeToCreate,
                              int32_t instanceID, MemLabelId label, ObjectCreationMode mode)
{
    if (typeToCreate == nullptr || typeToCreate->factory == nullptr)
        return nullptr;
    if (!typeToCreate->HasAssignedIndex())
    {
        ErrorStringMsg("Cannot create %s: runtime type indices are not assigned.", typeToCreate->className);
        return nullptr;
    }
    Object* object = typeToCreate->factory(label, mode);
    if (object == nullptr)
        return nullptr;
    bool entered;
    if (instanceID != kInstanceIDNone)
    {
        object->SetInstanceIDRaw(instanceID);
        entered = object->CacheRuntimeTypeIndex() && EnterWithMode(object, mode);
    }
    else if (mode == kCreateObjectDefaultNoLock)
        entered = AssignNewInstanceIDNoLock(object);
    else
        entered = AssignNewInstanceID(object);

    if (!entered || (expectedType != nullptr && !object->IsDerivedFrom(expectedType)))
    {
        if (entered)
            ErrorStringMsg("Produced a %s where a %s was expected; it is deleted.", object->GetClassName(),
                           expectedType->className);
        object->Reset();
        DeleteObjectNoNotify(object);
        return nullptr;
    }
    return object;
}

int32_t TakeNewRuntimeInstanceID()
{
    return NewInstanceIDFromCounter();
}

bool AssignNewInstanceID(Object* object)
{
    Mutex::AutoLock lock(ObjectTableMutex());
    return AssignNewInstanceIDLocked(object);
}

bool AssignNewInstanceIDNoLock(Object* object)
{
    return AssignNewInstanceIDLocked(object);
}

bool RegisterObjectWithID(Object* object)
{
    if (object == nullptr)
        return false;
    Mutex::AutoLock lock(ObjectTableMutex());
    return ObjectTableInsert(object);
}

bool RegisterObjectWithIDNoLock(Object* object)
{
    if (object == nullptr || !object->CacheRuntimeTypeIndex())
        return false;
    return ObjectTableInsert(object);
}

// ---- Deletion ----

void DeleteObjectInternal(Object* object)
{
    if (object == nullptr)
        return;
    MakeUnpersistent(object);
    Mutex::AutoLock lock(ObjectTableMutex());
    DeleteObjectSteps(object);
}

void DeleteObjectNoNotify(Object* object)
{
    if (object == nullptr)
        return;
    Mutex::AutoLock lock(ObjectTableMutex());
    DeleteObjectSteps(object);
}

void DeleteObjectUnlocked(Object* object)
{
    if (object != nullptr)
        DeleteObjectSteps(object);
}

void ObjectPreDeleteCleanup(Object* object)
{
    if (object == nullptr)
        return;
    if (object->m_EventList != nullptr)
    {
        InvokeObjectEvent(object, kObjectEventWillDestroy);
        CallbackListClear(object->m_EventList);
    }
    ObjectTableErase(object);
    object->MainThreadCleanup();
    object->SetInstanceIDRaw(kInstanceIDNone);
    DetachScriptingObject(object);
}

void DestroyObjectMemory(Object* object)
{
    if (object == nullptr)
        return;
    const MemLabelId label = object->GetMemoryLabel();
    // The allocation starts at the most derived object, which need not be where Object sits.
    void* memory = dynamic_cast<void*>(object);
    object->~Object();
    FreeObjectMemory(memory, label);
}

// ---- Lookups ----

Object* ObjectFromInstanceID(int32_t instanceID)
{
    if (instanceID == kInstanceIDNone)
        return nullptr;
    if (ObjectTables* tables = Tables())
    {
        auto it = tables->idMap.find(instanceID);
        if (it != tables->idMap.end() && it->second != nullptr)
            return it->second;
    }
    return InstanceIDToObjectWithLoad(instanceID);
}

Object* InstanceIDMapFind(int32_t instanceID)
{
    ObjectTables* tables = Tables();
    if (tables == nullptr || instanceID == kInstanceIDNone)
        return nullptr;
    auto it = tables->idMap.find(instanceID);
    return it != tables->idMap.end() ? it->second : nullptr;
}

Object* InstanceIDToObjectWithLoad(int32_t instanceID)
{
    if (instanceID < 1)
        return nullptr;
    const PersistentObjectServices* persistent = GetPersistentObjectServices();
    if (persistent == nullptr || persistent->findOrLoadPersistentObject == nullptr)
        return nullptr;
    return persistent->findOrLoadPersistentObject(instanceID);
}

Object* InstanceIDToObjectLocked(int32_t instanceID, InstanceIDLockMode mode)
{
    if (mode != InstanceIDLockMode::kLocked)
        return ObjectFromInstanceID(instanceID);
    if (instanceID == kInstanceIDNone)
        return nullptr;
    {
        Mutex::AutoLock lock(ObjectTableMutex());
        if (ObjectTables* tables = Tables())
        {
            auto it = tables->idMap.find(instanceID);
            if (it != tables->idMap.end() && it->second != nullptr)
                return it->second;
        }
    }
    const PersistentObjectServices* persistent = GetPersistentObjectServices();
    if (persistent == nullptr || persistent->findCompletedActivationObject == nullptr)
        return nullptr;
    return persistent->findCompletedActivationObject(instanceID);
}

Object* InstanceIDToObjectForRead(int32_t instanceID, ReadProduceMode mode)
{
    if (mode != ReadProduceMode::kProduceUnread)
        return ObjectFromInstanceID(instanceID);
    if (instanceID == kInstanceIDNone)
        return nullptr;
    const PersistentObjectServices* persistent = GetPersistentObjectServices();
    if (persistent == nullptr || persistent->findOrProduceObject == nullptr)
        return ObjectFromInstanceID(instanceID);
    return persistent->findOrProduceObject(instanceID);
}

bool IsObjectAvailable(int32_t instanceID)
{
    if (instanceID == kInstanceIDNone)
        return false;
    if (ObjectTables* tables = Tables())
    {
        auto it = tables->idMap.find(instanceID);
        if (it != tables->idMap.end() && it->second != nullptr)
            return true;
    }
    const PersistentObjectServices* persistent = GetPersistentObjectServices();
    return persistent != nullptr && persistent->isPersistentObjectAvailable != nullptr &&
           persistent->isPersistentObjectAvailable(instanceID);
}

void FilterLoadedInstanceIDs(int32_t* instanceIDs, size_t count)
{
    ObjectTables* tables = Tables();
    if (tables == nullptr || instanceIDs == nullptr)
        return;
    Mutex::AutoLock lock(ObjectTableMutex());
    for (size_t i = 0; i < count; ++i)
    {
        if (tables->idMap.contains(instanceIDs[i]))
            instanceIDs[i] = kInstanceIDNone;
    }
}

void FindLiveObjectsLocked(const int32_t* instanceIDs, size_t count, Object** output)
{
    if (instanceIDs == nullptr || output == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
        output[i] = nullptr;
    ObjectTables* tables = Tables();
    if (tables == nullptr)
        return;
    // IDs the map holds without an object yet: resolved through the activation table below, after
    // the object-table lock is released, as InstanceIDToObjectLocked does.
    bool anyPending = false;
    {
        Mutex::AutoLock lock(ObjectTableMutex());
        for (size_t i = 0; i < count; ++i)
        {
            if (instanceIDs[i] == kInstanceIDNone)
                continue;
            auto it = tables->idMap.find(instanceIDs[i]);
            if (it == tables->idMap.end())
                continue;
            if (it->second != nullptr)
                output[i] = it->second;
            else
                anyPending = true;
        }
    }
    if (!anyPending)
        return;
    const PersistentObjectServices* persistent = GetPersistentObjectServices();
    if (persistent == nullptr || persistent->findCompletedActivationObject == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        if (output[i] != nullptr || instanceIDs[i] == kInstanceIDNone)
            continue;
        Object* found = nullptr;
        {
            Mutex::AutoLock lock(ObjectTableMutex());
            auto it = tables->idMap.find(instanceIDs[i]);
            if (it == tables->idMap.end())
                continue;
            found = it->second;
        }
        output[i] = found != nullptr ? found : persistent->findCompletedActivationObject(instanceIDs[i]);
    }
}

void FindAllObjectsOfType(const RuntimeTypeRecord* type, dynamic_array<Object*>& output, ObjectSortMode sort)
{
    const size_t first = output.size();
    {
        Mutex::AutoLock lock(ObjectTableMutex());
        CollectObjectsOfType(type, output, [](dynamic_array<Object*>& out, Object* o) { out.push_back(o); });
    }
    if (sort == ObjectSortMode::kByInstanceID)
        std::sort(output.begin() + first, output.end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

void FindAllObjectIDsOfType(const RuntimeTypeRecord* type, dynamic_array<int32_t>& output,
                            ObjectSortMode sort)
{
    const size_t first = output.size();
    {
        Mutex::AutoLock lock(ObjectTableMutex());
        CollectObjectsOfType(
            type, output, [](dynamic_array<int32_t>& out, Object* o) { out.push_back(o->GetInstanceID()); });
    }
    if (sort == ObjectSortMode::kByInstanceID)
        std::sort(output.begin() + first, output.end());
}

size_t GetLiveObjectCount()
{
    Mutex::AutoLock lock(ObjectTableMutex());
    ObjectTables* tables = Tables();
    return tables != nullptr ? tables->idMap.size() : 0;
}

// ---- Table upkeep ----

namespace
{
template <class Table>
bool RehashWhenPastLimit(Table& table)
{
    if (table.GetDeletedCount() <= ObjectTableDeletedMarkerLimit(table.bucket_count()))
        return false;
    table.RehashInPlace();
    return true;
}
} // namespace

ObjectTableStatistics GetObjectTableStatistics()
{
    ObjectTableStatistics statistics;
    Mutex::AutoLock lock(ObjectTableMutex());
    ObjectTables* tables = Tables();
    if (tables == nullptr)
        return statistics;
    statistics.liveObjects = tables->idMap.size();
    statistics.idMapSlots = tables->idMap.bucket_count();
    statistics.idMapFreeSlots = tables->idMap.GetFreeSlots();
    statistics.idMapDeletedMarkers = tables->idMap.GetDeletedCount();
    for (size_t i = 0; i < kMaxRuntimeTypeCount; ++i)
        statistics.typeSetDeletedMarkers += tables->typeSets[i].GetDeletedCount();
    return statistics;
}

size_t CleanObjectTables()
{
    // Main-thread lookups read the tables without the lock: moving entries elsewhere would race them.
    if (!IsMainThread())
    {
        ErrorString("The object tables are cleaned on the main thread only.");
        return 0;
    }
    Mutex::AutoLock lock(ObjectTableMutex());
    ObjectTables* tables = Tables();
    if (tables == nullptr)
        return 0;
    size_t rehashed = RehashWhenPastLimit(tables->idMap) ? 1 : 0;
    for (size_t i = 0; i < kMaxRuntimeTypeCount; ++i)
        rehashed += RehashWhenPastLimit(tables->typeSets[i]) ? 1 : 0;
    return rehashed;
}

bool ReserveObjectTablesForIntegration(size_t objectCount)
{
    if (!IsMainThread())
    {
        ErrorString("The object tables are reserved on the main thread only.");
        return false;
    }
    Mutex::AutoLock lock(ObjectTableMutex());
    ObjectTables* tables = Tables();
    if (tables == nullptr)
        return false;
    InstanceIDMap& map = tables->idMap;
    if (objectCount > SIZE_MAX - map.size())
    {
        ErrorStringMsg("Cannot reserve the instance-ID map for %zu more objects.", objectCount);
        return false;
    }
    const size_t needed = map.size() + objectCount;
    if (needed <= map.size() + map.GetFreeSlots())
        return true;
    // Markers hold back free slots: giving them back may be enough without a larger array.
    if (needed <= map.size() + map.GetFreeSlots() + map.GetDeletedCount())
    {
        map.RehashInPlace();
        return true;
    }
    return map.reserve(needed);
}

// ---- Serialized identifiers ----

bool InstanceIDToLocalIdentifier(int32_t instanceID, LocalIdentifier& output)
{
    output = LocalIdentifier{};
    const PersistentObjectServices* persistent = GetPersistentObjectServices();
    if (persistent == nullptr || persistent->instanceIDToLocalIdentifierInFile == nullptr)
        return false;
    return persistent->instanceIDToLocalIdentifierInFile(instanceID, -1, output,
                                                         PersistentLockFlags::kLockNone);
}

bool LocalIdentifierToInstanceID(const LocalIdentifier& identifier, int32_t& output)
{
    output = kInstanceIDNone;
    const PersistentObjectServices* persistent = GetPersistentObjectServices();
    if (persistent == nullptr || persistent->localIdentifierToInstanceIDInFile == nullptr)
        return false;
    output = persistent->localIdentifierToInstanceIDInFile(identifier, -1, PersistentLockFlags::kLockNone);
    return output != kInstanceIDNone;
}

// ---- Flags and locking ----

void SetObjectPersistent(Object* object, bool persistent)
{
    if (object == nullptr)
        return;
    if (persistent)
        object->m_Bits |= kObjectPersistentBit;
    else
        object->m_Bits &= ~kObjectPersistentBit;
}

GlobalStateFlags GetGlobalStateFlags()
{
    return gGlobalStateFlags.load(std::memory_order_acquire);
}

GlobalStateFlags SetGlobalStateFlags(GlobalStateFlags flags)
{
    return gGlobalStateFlags.exchange(flags, std::memory_order_acq_rel);
}

bool IsPlaying()
{
    return gIsPlaying;
}

void LockObjectTable()
{
    ObjectTableMutex().Lock();
}

void UnlockObjectTable()
{
    ObjectTableMutex().Unlock();
}

#pragma once
// Object: the base of every engine object, and the process-wide object tables. Each live object
// has a 32-bit instance ID (negative for objects made at run time, positive for persistent ones)
// by which everything else refers to it; the instance-ID map resolves an ID to the object and the
// per-type sets enumerate all objects of a class and its subclasses.
//
// Ownership: objects are created through their class's factory (ProduceObjectFromType) in memory
// taken under a label that the object remembers, and destroyed only through DeleteObjectInternal
// and its variants, which free that memory with the same label. Never `delete` an Object.
//
// Threads: the instance-ID map and the per-type sets change only under the object-table lock (a
// recursive mutex; the NoLock / Unlocked forms are for callers that already hold it). Dereferencing
// an ID (ObjectFromInstanceID) takes no lock: it is for the main thread, or for threads that know no
// other thread changes the tables meanwhile; other threads use
// InstanceIDToObjectLocked(id, InstanceIDLockMode::kLocked).
//
// Class registration: a class declares itself with DECLARE_OBJECT_CLASS(Class, Base) in its body
// and IMPLEMENT_OBJECT_CLASS(Class, classID, namespace, flags) in its source; its module's
// registration list then calls Class::RegisterClass("ModuleName"). DECLARE_OBJECT_TRANSFER(Class) /
// IMPLEMENT_OBJECT_TRANSFER(Class) route the seven VirtualTransfer overloads (the five binary kinds
// and the two JSON kinds) to the class's Transfer template. Engine classes are constructed as
// Class(MemLabelId, ObjectCreationMode).

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/ObjectEvents.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Utilities/DynamicArrayFwd.h"
#include "Runtime/Utilities/EnumFlags.h"

class StreamedBinaryWrite;
class StreamedBinaryRead;
class ReferenceRemapTransfer;
class TypeTreeBuilder;
class TypeTreeReader;
class JSONWrite;
class JSONRead;

enum AwakeFromLoadMode : int32_t
{
    kAwakeFromCode = 0,        // objects made from code
    kAwakeAfterLoading = 3,    // objects integrated after loading
    kAwakeAfterAddOrClone = 4, // components added by type, cloned objects
    kAwakeOnActivation = 8,    // objects woken by activation
};

// Object bits, from the least significant bit.
inline constexpr uint32_t kObjectLabelMask = 0xFFFu; // bits 0-11: the allocation label
inline constexpr uint32_t kObjectHideFlagsShift = 13;
inline constexpr uint32_t kObjectHideFlagsMask = 0x7Fu; // 7 bits at 13-19
inline constexpr uint32_t kObjectPersistentBit = 1u << 20;
inline constexpr uint32_t kObjectTypeIndexShift = 21;
inline constexpr uint32_t kObjectTypeIndexMask = 0x7FFu; // 11 bits at 21-31; all ones before entry
static_assert(kMaxRuntimeTypeCount <= kObjectTypeIndexMask, "type indices must fit the object bits");

inline constexpr int32_t kInstanceIDNone = 0;
inline constexpr int32_t kFirstRuntimeInstanceIDCounter = -10; // the first ID handed out is -12
inline constexpr int32_t kInstanceIDStep = 2;
inline constexpr size_t kInstanceIDMapInitialSlots = 262144;

// The process-wide state word (GetGlobalStateFlags / SetGlobalStateFlags).
enum class GlobalStateFlags : uint32_t
{
    kNone = 0,
    kForbidImmediateDestroy = 1,
    kAwakingLoadedObjects = 4,
};
ENGINE_ENUM_FLAGS(GlobalStateFlags)

// How InstanceIDToObjectLocked looks an ID up.
enum class InstanceIDLockMode : int32_t
{
    kUnlocked = 0, // ObjectFromInstanceID: no lock, loads a persistent object on a miss
    kLocked = 1,   // the map under the object-table lock, else a completed activation; never loads
};

// The order FindAllObjectsOfType and FindAllObjectIDsOfType append in.
enum class ObjectSortMode : int32_t
{
    kUnsorted = 0,     // the per-type sets' order
    kByInstanceID = 1, // ascending instance ID
};

// The link to the object's managed wrapper.
enum ScriptingHandleKind : uint32_t
{
    kScriptingHandleNone = 0,
    kScriptingHandleWeak = 1,
    kScriptingHandleStrong = 2,
};
// The same 16-byte record the scripting bridge keeps wherever native memory holds a managed object
// (the bridge checks the layout against the runtime's record): the GC handle (-1 for none), its
// kind, and for a strong handle the wrapper itself, which the handle keeps in place.
struct ScriptingObjectReference
{
    int32_t gcHandle = -1;
    uint32_t kind = kScriptingHandleNone;
    void* wrapper = nullptr; // used with kind 2
};
static_assert(sizeof(ScriptingObjectReference) == 16 && offsetof(ScriptingObjectReference, gcHandle) == 0 &&
                  offsetof(ScriptingObjectReference, kind) == 4 &&
                  offsetof(ScriptingObjectReference, wrapper) == 8,
              "the wrapper record has the bridge's GC-handle record layout");

// Extra, per-registration values a class's registration routine supplies.
struct ObjectClassRegistrationExtras
{
    RuntimeTypeCallback initialize = nullptr;
    RuntimeTypeCallback postInitialize = nullptr;
    RuntimeTypeCallback cleanup = nullptr;
    const RuntimeTypeAttribute* attributes = nullptr;
    uint32_t attributeCount = 0;
};

enum ObjectClassFlags : uint32_t
{
    kObjectClassNone = 0,
    kObjectClassAbstract = 1,
    kObjectClassSealed = 2,
    kObjectClassStripped = 4,
};

class Object
{
public:
    // The fields every object starts with: no ID, no events, no managed wrapper, the label in
    // bits 0-11 and every type-index bit set.
    Object(MemLabelId label, ObjectCreationMode mode);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The virtual operations, in their slot order after the destructors.
    virtual ~Object();
    virtual void MainThreadCleanup() {}
    virtual void AwakeFromLoad(AwakeFromLoadMode mode) { (void)mode; }
    // Runs on the reading thread right after the object's data was read, before AwakeFromLoad.
    virtual void AwakeFromLoadThreaded() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void PostReset() {}
    virtual bool IsScriptedBehaviour() const { return false; }
    virtual const RuntimeTypeRecord* GetRuntimeType() const { return &s_RuntimeTypeStorage; }
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) { (void)name; }
    // Whether unload-unused marking skips the references this object holds.
    virtual bool SkipsDependencyTracking() const { return false; }
    virtual void SetHideFlags(uint32_t flags);
    virtual size_t GetRuntimeMemorySize() const { return 0; }
    // Non-null: keeps a strong handle on the wrapper (releasing a handle held before). Null: clears
    // the wrapper's native-object pointer and releases the handle.
    virtual void SetCachedScriptingObject(void* managedObject);
    virtual bool HasPerObjectLayout() const { return false; }
    virtual void VirtualTransfer(StreamedBinaryWrite& transfer);
    virtual void VirtualTransfer(StreamedBinaryRead& transfer);
    virtual void VirtualTransfer(ReferenceRemapTransfer& transfer);
    virtual void VirtualTransfer(TypeTreeBuilder& transfer);
    virtual void VirtualTransfer(TypeTreeReader& transfer);
    virtual void VirtualTransfer(JSONWrite& transfer);
    virtual void VirtualTransfer(JSONRead& transfer);
    // Whether the managed wrapper is made together with the object from its script class, so the
    // bridge never makes one on demand (script behaviours).
    virtual bool SkipsAutomaticWrapper() const { return IsScriptedBehaviour(); }

    // Object's own serialized form is empty.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        (void)transfer;
    }

    int32_t GetInstanceID() const { return m_InstanceID; }
    // For the persistent manager and the tables; ordinary code never changes an ID.
    void SetInstanceIDRaw(int32_t instanceID) { m_InstanceID = instanceID; }

    uint32_t GetObjectBits() const { return m_Bits; }
    MemLabelId GetMemoryLabel() const { return MemLabelId{int32_t(m_Bits & kObjectLabelMask)}; }
    uint32_t GetHideFlags() const { return (m_Bits >> kObjectHideFlagsShift) & kObjectHideFlagsMask; }
    bool IsPersistent() const { return (m_Bits & kObjectPersistentBit) != 0; }
    // The type index cached when the object was entered; kObjectTypeIndexMask before.
    uint32_t GetCachedTypeIndex() const { return m_Bits >> kObjectTypeIndexShift; }
    // Copies the type index of GetRuntimeType into the object bits. False when it is unassigned.
    bool CacheRuntimeTypeIndex();

    // Class checks on the object's runtime type (two integer comparisons).
    bool IsDerivedFrom(const RuntimeTypeRecord* type) const { return GetRuntimeType()->IsDerivedFrom(type); }
    template <class T>
    bool Is() const
    {
        return IsDerivedFrom(T::GetClassRuntimeType());
    }
    const char* GetClassName() const { return GetRuntimeType()->className; }

    ObjectEventList& GetEventList() { return m_EventList; }
    const ScriptingObjectReference& GetScriptingReference() const { return m_ScriptingReference; }

    static constexpr char kClassName[] = "Object";
    static const RuntimeTypeRecord* GetClassRuntimeType() { return &s_RuntimeTypeStorage; }
    static RuntimeTypeRecord* GetClassRuntimeTypeStorage() { return &s_RuntimeTypeStorage; }
    // Object's own registration (class ID 0, module "Core", abstract); the object unit's runtime
    // static calls it right after creating the registry.
    static bool RegisterClass(const char* moduleName = "Core",
                              const ObjectClassRegistrationExtras& extras = {});

private:
    friend void SetObjectPersistent(Object* object, bool persistent);
    friend void ObjectPreDeleteCleanup(Object* object);
    void SetTypeIndexBits(uint32_t index);

    static RuntimeTypeRecord s_RuntimeTypeStorage;

    int32_t m_InstanceID = kInstanceIDNone;
    uint32_t m_Bits = 0;
    ObjectEventList m_EventList = nullptr;
    ScriptingObjectReference m_ScriptingReference;
};

// Fills a registration for class T and registers it (used by IMPLEMENT_OBJECT_CLASS).
bool RegisterObjectClassRecord(RuntimeTypeRecord* storage, const RuntimeTypeRecord* base,
                               RuntimeTypeFactory factory, const char* className, const char* classNamespace,
                               const char* moduleName, int32_t classID, size_t size, ObjectClassFlags flags,
                               const ObjectClassRegistrationExtras& extras);
// Raw allocation for factories; null (logged by the memory manager) on failure.
void* AllocateObjectMemory(size_t size, size_t alignment, MemLabelId label);
void FreeObjectMemory(void* memory, MemLabelId label);

template <class T>
Object* ObjectClassFactory(MemLabelId label, ObjectCreationMode mode)
{
    void* memory = AllocateObjectMemory(sizeof(T), alignof(T) < 16 ? 16 : alignof(T), label);
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(label, mode);
}

template <class T>
constexpr RuntimeTypeFactory ObjectClassFactoryFor(ObjectClassFlags flags)
{
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, MemLabelId, ObjectCreationMode>)
        return (flags & kObjectClassAbstract) != 0 ? nullptr : &ObjectClassFactory<T>;
    else
        return nullptr;
}

#define DECLARE_OBJECT_CLASS(Class, Base)                                                                    \
public:                                                                                                      \
    using Super = Base;                                                                                      \
    static constexpr char kClassName[] = #Class;                                                             \
    static const RuntimeTypeRecord* GetClassRuntimeType()                                                    \
    {                                                                                                        \
        return &s_RuntimeTypeStorage;                                                                        \
    }                                                                                                        \
    static RuntimeTypeRecord* GetClassRuntimeTypeStorage()                                                   \
    {                                                                                                        \
        return &s_RuntimeTypeStorage;                                                                        \
    }                                                                                                        \
    const RuntimeTypeRecord* GetRuntimeType() const override                                                 \
    {                                                                                                        \
        return &s_RuntimeTypeStorage;                                                                        \
    }                                                                                                        \
    static bool RegisterClass(const char* moduleName, const ObjectClassRegistrationExtras& extras = {});     \
                                                                                                             \
private:                                                                                                     \
    static RuntimeTypeRecord s_RuntimeTypeStorage;                                                           \
                                                                                                             \
public:

// In the class's source file. Namespace is a string ("" for most classes); flags ObjectClassFlags.
#define IMPLEMENT_OBJECT_CLASS(Class, classID, classNamespace, flags)                                        \
    RuntimeTypeRecord Class::s_RuntimeTypeStorage;                                                           \
    bool Class::RegisterClass(const char* moduleName, const ObjectClassRegistrationExtras& extras)           \
    {                                                                                                        \
        return RegisterObjectClassRecord(                                                                    \
            &s_RuntimeTypeStorage, Class::Super::GetClassRuntimeType(), ObjectClassFactoryFor<Class>(flags), \
            Class::kClassName, (classNamespace), moduleName, (classID), sizeof(Class), (flags), extras);     \
    }

// Declares the class's Transfer template and the seven VirtualTransfer overrides.
#define DECLARE_OBJECT_TRANSFER(Class)                                                                       \
public:                                                                                                      \
    template <class TransferFunction>                                                                        \
    void Transfer(TransferFunction& transfer);                                                               \
    void VirtualTransfer(StreamedBinaryWrite& transfer) override;                                            \
    void VirtualTransfer(StreamedBinaryRead& transfer) override;                                             \
    void VirtualTransfer(ReferenceRemapTransfer& transfer) override;                                         \
    void VirtualTransfer(TypeTreeBuilder& transfer) override;                                                \
    void VirtualTransfer(TypeTreeReader& transfer) override;                                                 \
    void VirtualTransfer(JSONWrite& transfer) override;                                                      \
    void VirtualTransfer(JSONRead& transfer) override;

// After including "Runtime/Serialize/TransferFunctions.h" and defining Class::Transfer.
#define OBJECT_TRANSFER_ROUTE(Class, Kind)                                                                   \
    void Class::VirtualTransfer(Kind& transfer)                                                              \
    {                                                                                                        \
        Transfer(transfer);                                                                                  \
    }

#define IMPLEMENT_OBJECT_TRANSFER(Class)                                                                     \
    OBJECT_TRANSFER_ROUTE(Class, StreamedBinaryWrite)                                                        \
    OBJECT_TRANSFER_ROUTE(Class, StreamedBinaryRead)                                                         \
    OBJECT_TRANSFER_ROUTE(Class, ReferenceRemapTransfer)                                                     \
    OBJECT_TRANSFER_ROUTE(Class, TypeTreeBuilder)                                                            \
    OBJECT_TRANSFER_ROUTE(Class, TypeTreeReader)                                                             \
    OBJECT_TRANSFER_ROUTE(Class, JSONWrite)                                                                  \
    OBJECT_TRANSFER_ROUTE(Class, JSONRead)

// EditorExtension: abstract class ID 18 between Object and the scene and asset classes.
class EditorExtension : public Object
{
    DECLARE_OBJECT_CLASS(EditorExtension, Object)
public:
    EditorExtension(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
};

// ---- Object tables life cycle ----

// Creates the type registry, the object tables and registers Object. Runs as the object unit's
// runtime static (order 0); tests may call it directly. A second call while created does nothing.
bool CreateObjectTablesAndTypeRegistry();
// Frees the map and the per-type sets, then destroys the type registry. Live objects are not
// deleted (shutdown deletes them first).
void DestroyObjectTablesAndTypeRegistry();
bool AreObjectTablesCreated();

// ---- Creation and IDs ----

// Creates an object of typeToCreate through its factory and enters it (see ObjectCreationMode).
// instanceID 0 assigns a new run-time ID. Returns null when the type has no factory or no type
// index, the factory fails, or the object is not of expectedType (null expectedType: any class).
Object* ProduceObjectFromType(const RuntimeTypeRecord* expectedType, const RuntimeTypeRecord* typeToCreate,
                              int32_t instanceID, MemLabelId label, ObjectCreationMode mode);
// Takes the next run-time ID and enters the object. False (logged) when the object is null, its
// type has no index, or the ID range is used up.
bool AssignNewInstanceID(Object* object);
bool AssignNewInstanceIDNoLock(Object* object);
// The next run-time instance ID for a record that is not an object (scene handles share the
// range so that they never equal an object's ID); 0 (logged) once the range is used up.
int32_t TakeNewRuntimeInstanceID();
// Enters an object that already carries its ID (the locking form keeps the object bits as they
// are; the NoLock form first caches the type index from GetRuntimeType).
bool RegisterObjectWithID(Object* object);
bool RegisterObjectWithIDNoLock(Object* object);

// ---- Deletion ----

void DeleteObjectInternal(Object* object);
void DeleteObjectNoNotify(Object* object); // without the persistent-manager step
void DeleteObjectUnlocked(Object* object); // neither that step nor the lock
// Events, table removal, MainThreadCleanup, ID cleared, wrapper detached. Caller holds the lock.
void ObjectPreDeleteCleanup(Object* object);
// Destructor and free under the object's label, alone (after ObjectPreDeleteCleanup).
void DestroyObjectMemory(Object* object);

// ---- Lookups ----

Object* ObjectFromInstanceID(int32_t instanceID);
// The instance-ID map alone: never loads, null when the ID is not in the map or there is no map.
// No lock, as ObjectFromInstanceID.
Object* InstanceIDMapFind(int32_t instanceID);
Object* InstanceIDToObjectWithLoad(int32_t instanceID);
Object* InstanceIDToObjectLocked(int32_t instanceID, InstanceIDLockMode mode);
Object* InstanceIDToObjectForRead(int32_t instanceID, ReadProduceMode mode);
bool IsObjectAvailable(int32_t instanceID);
// Sets to 0 every ID the map already holds.
void FilterLoadedInstanceIDs(int32_t* instanceIDs, size_t count);
// Per ID, the object the map holds for it as InstanceIDToObjectLocked(kLocked) finds it, or null when
// the map does not hold the ID; one lock for the whole batch. Never loads.
void FindLiveObjectsLocked(const int32_t* instanceIDs, size_t count, Object** output);
// Append every live object (or ID) of the type and its subclasses.
void FindAllObjectsOfType(const RuntimeTypeRecord* type, dynamic_array<Object*>& output, ObjectSortMode sort);
void FindAllObjectIDsOfType(const RuntimeTypeRecord* type, dynamic_array<int32_t>& output,
                            ObjectSortMode sort);
// Number of objects in the instance-ID map.
size_t GetLiveObjectCount();

// ---- Table upkeep ----

// Deletion leaves a deleted marker in the instance-ID map and in the class's set, and run-time IDs are
// never reused, so markers pile up across loads and unloads until an insertion rebuilds a whole table.
// Bulk deletions (batch deletion, scene unload, unused-asset unload) call CleanObjectTables when they are
// done; integration of a known number of objects calls ReserveObjectTablesForIntegration first. Both run
// on the main thread (they move entries that unlocked main-thread lookups read) and take the lock.

struct ObjectTableStatistics
{
    size_t liveObjects = 0;
    size_t idMapSlots = 0;
    size_t idMapFreeSlots = 0; // never-used slots insertions may take before the map is rebuilt
    size_t idMapDeletedMarkers = 0;
    size_t typeSetDeletedMarkers = 0; // over every per-type set
};
ObjectTableStatistics GetObjectTableStatistics();

// A table is rehashed in place once its deleted markers pass this share of its slots.
inline constexpr size_t kObjectTableDeletedMarkerShare = 16;
inline constexpr size_t ObjectTableDeletedMarkerLimit(size_t slotCount)
{
    return slotCount / kObjectTableDeletedMarkerShare;
}

// Rehashes in place (no allocation) the instance-ID map and every per-type set whose deleted markers
// pass the limit. Returns the number of tables rehashed; 0 (logged) off the main thread.
size_t CleanObjectTables();
// Makes room for objectCount more objects in the instance-ID map, so that entering them rebuilds
// nothing (deleted markers are dropped first when that is enough). False (logged) when it cannot grow
// or off the main thread.
bool ReserveObjectTablesForIntegration(size_t objectCount);

// ---- Serialized identifiers (forwarded to the persistent manager; "not found" without it) ----

bool InstanceIDToLocalIdentifier(int32_t instanceID, LocalIdentifier& output);
bool LocalIdentifierToInstanceID(const LocalIdentifier& identifier, int32_t& output);

// ---- Flags and locking ----

void SetObjectPersistent(Object* object, bool persistent);
GlobalStateFlags GetGlobalStateFlags();
// Replaces the word; returns the previous one so that callers restore it.
GlobalStateFlags SetGlobalStateFlags(GlobalStateFlags flags);
bool IsPlaying();
// The object table's lock (recursive). Lock order: the persistent manager's locks (read, main,
// integration) come before it, never after: the loading code looks objects up while holding them,
// and deleting a persistent object tells the persistent manager before it takes this lock. So code
// that holds this lock calls nothing that may reach the persistent manager (a deletion through
// DeleteObjectInternal, a load, a callback into other code); it looks up, enters or erases and lets go.
void LockObjectTable();
void UnlockObjectTable();

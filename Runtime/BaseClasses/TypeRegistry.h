#pragma once
// The type registry: one RuntimeTypeRecord per engine class (and per plain value type that
// messages carry), looked up by persistent class ID and by class name. After all classes are
// registered, InitializeAllRuntimeTypes numbers the records depth first so that a class and all
// of its subclasses occupy one contiguous range of runtime type indices; "is T an X" is then two
// integer comparisons (RuntimeTypeRecord::IsDerivedFrom).
//
// Ownership: every class owns one statically allocated storage record; the registry's tables only
// point at storage records (and at the placeholder records it allocates itself for unknown class
// IDs, which it frees on destruction).
//
// Threads: registration, index assignment and the callback runs happen on the main thread during
// start-up; the class-ID, name and callback tables are read-only afterwards and read without a
// lock. Only the placeholder table (GetOrCreateUnregisteredRuntimeType) is shared with loading
// threads; it is guarded by a reader-writer lock.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/DynamicArrayFwd.h"

class Object;
struct RuntimeTypeRecord;

// How ProduceObjectFromType enters a new object into the object tables (see BaseObject.h).
enum ObjectCreationMode : int32_t
{
    kCreateObjectDefault = 0,           // entered under the object-table lock
    kCreateObjectFromNonMainThread = 1, // not entered; the caller enters it later
    kCreateObjectDefaultNoLock = 2,     // entered without locking; the caller holds the lock
};

// Creates an instance in memory taken under the label. Null for abstract classes and value types.
using RuntimeTypeFactory = Object* (*)(MemLabelId label, ObjectCreationMode mode);
using RuntimeTypeCallback = void (*)();

// The most runtime types one process holds; the per-type object sets are sized the same.
inline constexpr size_t kMaxRuntimeTypeCount = 1024;
inline constexpr uint32_t kRuntimeTypeIndexNotAssigned = 0x80000000u;
inline constexpr int32_t kUnsetPersistentTypeID = -1;
inline constexpr const char kUnregisteredTypeName[] = "[UNREGISTERED]";
inline constexpr const char kUndefinedModuleName[] = "undefined";

// One attribute of a class: the key is the address of a static record identifying the
// attribute type; the value's meaning belongs to that attribute type.
struct RuntimeTypeAttribute
{
    const void* key;
    const void* value;
};

struct RuntimeTypeRecord
{
    const RuntimeTypeRecord* base = nullptr; // direct base class; null for a root
    RuntimeTypeFactory factory = nullptr;
    const char* className = kUnregisteredTypeName;
    const char* classNamespace = "";
    const char* moduleName = kUndefinedModuleName;
    int32_t persistentTypeID = kUnsetPersistentTypeID; // the class ID stored in serialized files
    int32_t size = -1;                                 // bytes of one instance; 0 for value types
    uint32_t runtimeTypeIndex = kRuntimeTypeIndexNotAssigned;
    uint32_t descendantCount = 0; // the subtree rooted here, this type included
    bool isAbstract = false;
    bool isSealed = false;
    bool isEditorOnly = false; // always false in this player
    bool isStripped = false;   // removed from the build: found by class ID, not by name, no index
    const RuntimeTypeAttribute* attributes = nullptr;
    uint32_t attributeCount = 0;
    // The InitializeAllRuntimeTypes run that assigned the index (unique in the process). A record
    // left out of a later run (displaced, or of a destroyed registry) keeps an older number, so
    // its range is never compared with the current ones.
    uint32_t numbering = 0;

    const char* GetName() const { return className; }
    bool HasAssignedIndex() const { return runtimeTypeIndex != kRuntimeTypeIndexNotAssigned; }
    // True when this type is `other` or derives from it. False when either index is unassigned
    // or the two were numbered by different runs.
    bool IsDerivedFrom(const RuntimeTypeRecord* other) const
    {
        return other != nullptr && other->HasAssignedIndex() && HasAssignedIndex() &&
               numbering == other->numbering &&
               runtimeTypeIndex - other->runtimeTypeIndex < other->descendantCount;
    }
};

// The argument of RegisterRuntimeType: the record fields, the storage record they are copied
// into, and the class's three life-cycle callbacks (each may be null).
struct RuntimeTypeRegistration
{
    RuntimeTypeRecord record;
    RuntimeTypeRecord* storage = nullptr;
    RuntimeTypeCallback initialize = nullptr;
    RuntimeTypeCallback postInitialize = nullptr;
    RuntimeTypeCallback cleanup = nullptr;
};

// Records by runtime type index, valid once InitializeAllRuntimeTypes ran.
struct RuntimeTypeArray
{
    uint32_t count = 0;
    RuntimeTypeRecord* types[kMaxRuntimeTypeCount] = {};
};

// A registered attribute type: a bit per runtime type index of the classes carrying it. Define
// one as a static and call RegisterRuntimeTypeAttribute from a static initialiser.
struct RegisteredRuntimeTypeAttribute
{
    uint32_t typeBits[kMaxRuntimeTypeCount / 32] = {};
    const void* key = nullptr;
    RegisteredRuntimeTypeAttribute* next = nullptr;

    bool HasType(uint32_t runtimeTypeIndex) const
    {
        return runtimeTypeIndex < kMaxRuntimeTypeCount &&
               (typeBits[runtimeTypeIndex / 32] >> (runtimeTypeIndex % 32) & 1u) != 0;
    }
};

enum FindTypeNameMode : int32_t
{
    kFindTypeNameExact = 0,
    kFindTypeNameCaseInsensitive = 1,
};

enum FindDerivedTypesMode : int32_t
{
    kFindDerivedTypesIncludeAbstract = 0,
    kFindDerivedTypesSkipAbstract = 1,
};

// ---- Life cycle (the object unit's runtime static calls these) ----

// Creates the empty registry (Object is registered by the object unit right after). False
// (logged) when it already exists or could not be allocated.
bool CreateTypeRegistry();
// Frees the placeholder records and all tables; the type array count becomes 0. Records keep
// the values copied into them (their ranges then match no later numbering).
void DestroyTypeRegistry();
bool IsTypeRegistryCreated();

// ---- Registration (main thread, start-up) ----

// Registers one class: a class ID held by another record logs a conflict and the newer one wins
// (the displaced record loses its type index). The stored record has no index until the next
// InitializeAllRuntimeTypes, whatever index the registration carried.
// Refused with an error when the registry does not exist, the registration has no storage, or
// kMaxRuntimeTypeCount distinct classes are already registered. Returns whether it was taken.
bool RegisterRuntimeType(const RuntimeTypeRegistration& registration);
// A root value type: no base, no factory, size 0, module "undefined", no callbacks.
bool RegisterPlainRuntimeType(int32_t persistentTypeID, RuntimeTypeRecord* storage, const char* name,
                              const char* classNamespace);
// Adds an attribute type to the list InitializeAllRuntimeTypes indexes. Static initialisers.
void RegisterRuntimeTypeAttribute(RegisteredRuntimeTypeAttribute* attribute);
// Removes it again (tests); does nothing when it is not listed.
void UnregisterRuntimeTypeAttribute(RegisteredRuntimeTypeAttribute* attribute);

// Assigns type indices and descendant counts, fills the type array and the attribute bit sets.
// May run again after further registrations (indices are then renumbered).
void InitializeAllRuntimeTypes();
void CallRuntimeTypeInitializers();     // ascending class ID
void CallRuntimeTypePostInitializers(); // ascending class ID
void CallRuntimeTypeCleanups();         // descending class ID

// ---- Lookups (any thread once start-up registration is over) ----

const RuntimeTypeRecord* FindRuntimeTypeByID(int32_t persistentTypeID);
// Changes whenever what FindRuntimeTypeByID answers may change (the registry made or destroyed, a
// class registered), so a caller may keep an answer for as long as the generation stays the same.
uint64_t GetTypeRegistryGeneration();
const RuntimeTypeRecord* FindRuntimeTypeByName(const char* name, FindTypeNameMode mode = kFindTypeNameExact);
// The placeholder record for a class ID (never consults the registered classes). Never null
// while the registry exists; null (logged) when it does not. Any thread.
const RuntimeTypeRecord* GetOrCreateUnregisteredRuntimeType(int32_t persistentTypeID);
// Appends the type and its subtree in type-index order (the output is not cleared first).
void FindAllDerivedTypes(const RuntimeTypeRecord* type, dynamic_array<const RuntimeTypeRecord*>& output,
                         FindDerivedTypesMode mode);
const RuntimeTypeArray& GetRuntimeTypeArray();
// The record at a runtime type index, or null when the index is not assigned.
const RuntimeTypeRecord* GetRuntimeTypeByIndex(uint32_t runtimeTypeIndex);

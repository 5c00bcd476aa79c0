#pragma once
// Loading and integration: the two-stage load of persistent objects. Loading produces an object
// from its serialized file and reads its data into an ActivationRecord of the persistent manager's
// activation table; integration enters read objects into the instance-ID map and calls
// AwakeFromLoad on them in class order (AwakeFromLoadQueue). Scene loading and preloading read on
// the loading thread with LoadFileCompletelyThreaded or LoadObjectsThreaded, then integrate on the
// main thread with IntegrateAllThreadedObjects, IntegrateThreadedObject (one object per frame) or
// ExtractActivationObjects (into their own queue). Dereferencing a reference to an object not in
// memory reaches FindOrLoadPersistentObject through the object services the persistent manager
// installs.
//
// Ownership: the persistent manager owns the activation table, its files, its remapper and the
// active read file; the functions here work on the manager they are given and own nothing. A
// record holds its produced object until the object is integrated or handed to a queue; objects
// whose read failed are deleted by the next integration of all records. LoadProgress is the
// caller's.
//
// Threads: the loading thread and the main thread both load; only the main thread integrates.
// Each function takes the persistent manager's mutexes it needs that `held` does not name, read
// before main before integration (PersistentManager.h gives the lock order), and releases them
// before it returns. A load holds the read mutex across its whole batch; the main mutex only
// around look-ups and inserts of the file, path and remapper tables, never while a file is parsed
// or an object transferred (the transfer takes it for each reference it resolves), unless the
// caller passes it as held. The integration mutex guards the records and is held while an object
// is produced, never while one is read or awakened. The on-demand paths (FindOrLoadPersistentObject,
// PersistentManagerReloadFromDisk, LoadFileCompletely) keep the read mutex while they integrate what
// they read. A caller holding the main mutex takes the read mutex before it. A
// LoadProgress is used by the thread running the load; its callbacks run there.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/EnumFlags.h"
#include "Runtime/Utilities/HashTable.h"

class AwakeFromLoadQueue;
class Object;
class PersistentManager;
class SerializedFileReader;
struct GlobalIdentifier;
class TypeTree;

struct ActivationRecord
{
    int32_t instanceID = 0;
    const TypeTree* storedTree = nullptr;
    Object* object = nullptr;
    bool typeChecked = false;
    bool completed = false;
    bool readRequested = false;
    // Set once a read was tried: a record whose read failed is not tried again, and is deleted by
    // the next integration of all records.
    bool readAttempted = false;
    // Set while its data is being transferred (the read mutex held, no manager lock): integration
    // leaves such a record alone.
    bool readInProgress = false;
};

// The records of objects between production and integration, by instance ID, and the integration
// mutex that guards them. The persistent manager holds one; the functions below work on it.
class ActivationTable
{
public:
    // One flat table (label Manager): a scene's thousands of records cost no allocation each. An
    // insertion may move the records, so a record pointer is good only until the next insertion.
    using Records = HashTable<int32_t, ActivationRecord>;

    ActivationTable() : m_Records(kMemManager) {}
    ActivationTable(const ActivationTable&) = delete;
    ActivationTable& operator=(const ActivationTable&) = delete;

    Mutex& GetMutex() { return m_Mutex; }
    // Caller holds the mutex.
    Records& GetRecords() { return m_Records; }
    // Deletes the object of every record (never integrated, so no one else owns it) and empties the
    // table. Caller holds the mutex.
    void DeleteObjectsAndClear();

private:
    Records m_Records;
    Mutex m_Mutex;
};

using LoadProgressCallback = void (*)(Object* object, void* userData);

struct LoadProgressCallbackEntry
{
    LoadProgressCallback function = nullptr;
    void* userData = nullptr;
};

// The caller's progress sink for threaded loads.
struct LoadProgress
{
    float* output = nullptr;
    float maximum = 0;
    float total = 0;
    float processed = 0;
    dynamic_array<LoadProgressCallbackEntry> callbacks{kMemSerialization};

    // One list position: counts it and reports the fraction to output.
    void Step();
    void Report(Object* object) const;
};

// Flags of LoadFileCompletelyThreaded.
enum class LoadFileFlags : uint32_t
{
    kNone = 0,
    kPreallocateIDs = 1, // give the file's objects a contiguous, unmapped ID range
};
ENGINE_ENUM_FLAGS(LoadFileFlags)

// ---- Loading (any thread) ----

// Produces the object (or finds its record) and reads its data from reader, or from the file the
// identifier names when reader is null; persistent marks the object persistent. A record is read
// once: a later call returns its object. Null when the object is not in its file or cannot be
// produced.
Object* ReadObjectThreaded(PersistentManager& manager, int32_t instanceID, const GlobalIdentifier& identifier,
                           SerializedFileReader* reader, bool persistent, PersistentLockFlags held);
// The object of a record already asked to be read, else the object read from the file its ID maps
// to; null when it maps to none.
Object* LoadObject(PersistentManager& manager, int32_t instanceID, PersistentLockFlags held);
// Reads the records produced but not asked for (references met by earlier reads) until none is
// left. Each is tried once; one that cannot be read is logged and left out.
void ReadUnreadActivationObjects(PersistentManager& manager, PersistentLockFlags held);
// Reads the objects not loaded or queued yet (in file order when sort is set), then the records
// their references produced. Each position steps the progress; each object read is reported.
void LoadObjectsThreaded(PersistentManager& manager, const int32_t* instanceIDs, size_t count,
                         LoadProgress& progress, bool sort);
// Reads the objects of the file at path: every object when pathIDs is null and count -1, else the
// listed path IDs (their instance IDs go to outInstanceIDs when given). 0 done, 1 when the file
// cannot be opened or a count comes without its list.
int32_t LoadFileCompletelyThreaded(PersistentManager& manager, const char* path, const int64_t* pathIDs,
                                   int32_t* outInstanceIDs, int64_t count, LoadFileFlags flags,
                                   LoadProgress& progress, PersistentLockFlags held);
// Main thread: every object of the file, then integrates all records. 0 done, 1 not opened.
int32_t LoadFileCompletely(PersistentManager& manager, const char* path);

// ---- Queries (any thread) ----

// A live object, else a record's object, else one produced unread from its file (a new record).
Object* FindOrProduceObject(PersistentManager& manager, int32_t instanceID, PersistentLockFlags held);
// The object of a record whose read has completed, else null. Reads nothing.
Object* FindCompletedActivationObject(PersistentManager& manager, int32_t instanceID);
Object* FindActivationObject(PersistentManager& manager, int32_t instanceID, PersistentLockFlags held);
// Sets to 0 every ID that has a record or is in the instance-ID map.
void FilterLoadedOrQueuedInstanceIDs(PersistentManager& manager, int32_t* instanceIDs, size_t count,
                                     PersistentLockFlags held);
size_t GetActivationRecordCount(PersistentManager& manager);
// Appends the IDs of every record that has an object, list by list of the awake queue.
void CollectActivationInstanceIDs(PersistentManager& manager, dynamic_array<int32_t>& output,
                                  PersistentLockFlags held);

// ---- Integration (main thread) ----

// Integrates the object when its read has completed. The caller acquired the integration mutex
// with TryLockIntegrationMutex; it is released here. Off the main thread it only releases it.
void IntegrateThreadedObject(PersistentManager& manager, int32_t instanceID);
// Waits for a threaded load in progress (takes the read mutex, then main and integration to take
// the records), then enters and awakens every read object in class order and deletes the objects
// whose read failed. Off the main thread it logs an error and does nothing.
void IntegrateAllThreadedObjects(PersistentManager& manager);
// Reads the unread records and integrates, until no record is left or a round leaves as many as
// before. Off the main thread it only reads.
void LoadRemainingAndIntegrate(PersistentManager& manager, PersistentLockFlags held);
// Moves the listed records' objects to the caller's queue and removes the records; the caller
// integrates them. IDs without a record are skipped.
void ExtractActivationObjects(PersistentManager& manager, const int32_t* instanceIDs, size_t count,
                              AwakeFromLoadQueue& queue, PersistentLockFlags held);

// ---- On demand and reload ----

// The object for a dereferenced ID: integrates a completed record (the main thread; other threads
// get the record's object unintegrated), else loads it and what it references and integrates them
// all. Null when it cannot be loaded or while a read is in progress (recursive read, logged).
Object* FindOrLoadPersistentObject(PersistentManager& manager, int32_t instanceID);
// Reads the object's data again from its file and awakens it. False (logged) when it is not stored
// or its file no longer has it.
bool PersistentManagerReloadFromDisk(PersistentManager& manager, Object& object);

// The asset-reference storage (identifier -> count table, Runtime/Utilities/AssetReference) is
// registered as the runtime static "AssetReferenceStorage" (area "Managers") by this unit's static
// initialiser, so it exists from the moment the runtime statics are created.

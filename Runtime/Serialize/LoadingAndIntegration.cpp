/*
 * Turns instance IDs into loaded engine objects in two stages, a read that may run on any thread
 * and an integration on the main thread. The remapper gives an ID's file and path ID, an object is
 * produced and put into an activation record, its fields are read, and the record is marked
 * completed; integration later takes the object out, registers it and awakes it. The read mutex
 * spans a whole load, the main mutex covers the remapper, and the integration mutex covers the
 * records. Where they nest they are taken in that order, and `held` names those the caller already
 * has.
 */
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Utilities/AssetReference.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/ProducedScriptSetup.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/CurrentThread.h"

using enum PersistentLockFlags;

namespace
{
constexpr size_t kUnreadBatchReserve = 100;

// The loading system registers the asset-reference storage before main.
struct AssetReferenceStorageRegistrar
{
    AssetReferenceStorageRegistrar() { RegisterAssetReferenceStorage(); }
};
AssetReferenceStorageRegistrar g_AssetReferenceStorageRegistrar;

// Sets the manager's active read file for the scope's length (read mutex held) and restores the
// previous one.
class ActiveReadFileScope
{
public:
    ActiveReadFileScope(PersistentManager& manager, int32_t fileIndex)
        : m_Manager(manager), m_Previous(manager.GetActiveReadFileIndex())
    {
        // The previous index was saved by the initialiser list before this line overwrites it, so
        // nested scopes unwind to the outer file. FindOrLoadPersistentObject treats an index other
        // than -1 as a read in progress and refuses to load.
        m_Manager.SetActiveReadFileIndex(fileIndex);
    }
    ~ActiveReadFileScope() { m_Manager.SetActiveReadFileIndex(m_Previous); }
    ActiveReadFileScope(const ActiveReadFileScope&) = delete;
    ActiveReadFileScope& operator=(const ActiveReadFileScope&) = delete;

private:
    PersistentManager& m_Manager;
    int32_t m_Previous;
};

// One reference to a reader for the scope's length: a read runs without the main mutex, so the
// reader must outlive an unload of its file meanwhile.
class RetainedReader
{
public:
    // Takes over a reference that has already been counted and adds none, so the caller must have
    // retained the reader and checked it for null first.
    explicit RetainedReader(SerializedFileReader* reader) : m_Reader(reader) {}
    ~RetainedReader() { SerializedFileRelease(m_Reader); }
    RetainedReader(const RetainedReader&) = delete;
    RetainedReader& operator=(const RetainedReader&) = delete;

private:
    SerializedFileReader* m_Reader;
};

ActivationTable::Records& RecordsOf(PersistentManager& manager)
{
    return manager.GetActivationTable().GetRecords();
}

Mutex& IntegrationMutexOf(PersistentManager& manager)
{
    return manager.GetActivationTable().GetMutex();
}

// ---- Production and reading ----

Object* ProduceObject(PersistentManager& manager, SerializedFileReader& reader, int32_t fileIndex,
                      int64_t pathID, int32_t instanceID, PersistentLockFlags held)
{
    const RuntimeTypeRecord* type = nullptr;
    ScriptTypeReference script;
    MemLabelId label = kMemDefault;
    if (!SerializedFileGetObjectInfo(reader, pathID, &type, &script, &label))
        return nullptr;
    // The off-main-thread flag is passed on the main thread too, as one path serves both. The new
    // object lives only in its activation record until integration registers it.
    Object* object = ProduceObjectFromType(Object::GetClassRuntimeType(), type, instanceID, label,
                                           kCreateObjectFromNonMainThread);
    if (object != nullptr)
    {
        // A script behaviour gets its script, class and instance before its fields are read.
        SetUpProducedScriptedObject(manager, *object, fileIndex, script, held);
        return object;
    }
    if (type == nullptr)
        ErrorStringMsg("Could not produce class with NULL type.");
    else
        ErrorStringMsg(
            "Could not produce class with ID %d.\nThis could be caused by a class being stripped from the "
            "build even though it is needed. Try disabling 'Strip Engine Code' in Player Settings.",
            type->persistentTypeID);
    return nullptr;
}

// The object the instance-ID map holds, with the object table locked for the look-up. Callers that
// hold the integration mutex look at the records themselves, so the completed-record fallback of
// InstanceIDToObjectLocked would only repeat their own look-up.
Object* FindObjectInLockedInstanceIDMap(int32_t instanceID)
{
    LockObjectTable();
    Object* found = InstanceIDMapFind(instanceID);
    UnlockObjectTable();
    return found;
}

// Answers the record of the ID, producing the object and inserting a record if there is none. The
// pointer leads into the table, so callers take both locks themselves and pass them in `held`: the
// locks taken here end on return, and after that another thread could insert or erase records.
ActivationRecord* FindOrProduceActivationRecord(PersistentManager& manager, SerializedFileReader& reader,
                                                int32_t fileIndex, int64_t pathID, int32_t instanceID,
                                                bool readRequested, PersistentLockFlags held)
{
    // Production may resolve references (main mutex), so both are held, main first.
    PersistentLocks locks(manager, kLockMain | kLockIntegration, held);
    ActivationTable::Records& records = RecordsOf(manager);
    auto found = records.find(instanceID);
    if (found != records.end())
    {
        // The request is only ever raised here. A record first made for a reference has it false
        // and gains it when a load asks for the object; a later look-up with false does not take
        // it back.
        if (readRequested)
            found->second.readRequested = true;
        return &found->second;
    }
    Object* object = ProduceObject(manager, reader, fileIndex, pathID, instanceID, locks.Flags());
    if (object == nullptr)
        return nullptr;
    ActivationRecord record;
    record.instanceID = instanceID;
    record.object = object;
    record.readRequested = readRequested;
    auto inserted = records.insert(instanceID, record);
    if (inserted.first == records.end())
    {
        // The table could not grow (logged): the object has no record to live in.
        DeleteObjectNoNotify(object);
        return nullptr;
    }
    return &inserted.first->second;
}

// `object` is the record's, taken by the caller when it marked the read in progress: integration
// leaves such a record and its object alone until it is completed here.
void CompleteActivationRecord(PersistentManager& manager, int32_t instanceID, Object& object,
                              const TypeTree* tree, bool typeChecked, PersistentLockFlags held)
{
    // The threaded awake step comes before the record is marked completed. With the order turned
    // round, the main thread could integrate and awake the object while this step was still
    // running.
    object.AwakeFromLoadThreaded();
    PersistentLocks integration(manager, kLockIntegration, held);
    ActivationTable::Records& records = RecordsOf(manager);
    // The record is looked up again by ID because the read ran without the table locked, and
    // references resolved meanwhile may have added records and moved this one.
    auto found = records.find(instanceID);
    if (found == records.end())
        return;
    found->second.storedTree = tree;
    found->second.typeChecked = typeChecked;
    found->second.completed = true;
    found->second.readInProgress = false;
}

void ReadBatchOfUnreadRecords(PersistentManager& manager, dynamic_array<BatchRecord>& batch,
                              PersistentLockFlags held)
{
    // Fills the identifiers and sorts them so that each file is read front to back; a record
    // that cannot be read is reported once here (its record was marked as tried).
    size_t known = 0;
    {
        PersistentLocks main(manager, kLockMain, held);
        Remapper& remapper = manager.GetRemapper();
        for (size_t i = 0; i < batch.size(); ++i)
        {
            // The entries are compacted in place. `known` never passes i, so no entry is
            // overwritten before it has been looked at: with three entries of which the second is
            // unknown, entries 0 and 2 end in slots 0 and 1 and the batch shrinks to 2.
            BatchRecord entry = batch[i];
            if (remapper.InstanceIDToGlobal(entry.instanceID, entry.identifier))
                batch[known++] = entry;
            else
                ErrorStringObject(entry.instanceID,
                                  "The object with instance ID %d is no longer stored in a file and "
                                  "could not be read; it is left out.",
                                  entry.instanceID);
        }
    }
    batch.resize(known);
    std::stable_sort(batch.begin(), batch.end(),
                     [](const BatchRecord& a, const BatchRecord& b) { return a.identifier < b.identifier; });
    for (const BatchRecord& entry : batch)
    {
        if (ReadObjectThreaded(manager, entry.instanceID, entry.identifier, nullptr, true, held) != nullptr)
            continue;
        // The path is copied out under the main mutex, so the message below is built and logged
        // without holding it.
        core::string path;
        {
            PersistentLocks main(manager, kLockMain, held);
            path = manager.GetPathName(entry.identifier.fileIndex);
        }
        ErrorStringObject(entry.instanceID,
                          "The object with instance ID %d (path ID %lld of '%s') could not "
                          "be read; it is left out.",
                          entry.instanceID, static_cast<long long>(entry.identifier.pathID), path.c_str());
    }
}

// A file's range spans path IDs 0 to its highest, two instance IDs each, and moves the highest
// instance ID for good; path IDs sparser than this against the file's object count take IDs one by
// one instead, so that one file cannot use up the instance IDs.
constexpr int64_t kPreallocatedPathIDsPerObject = 4;
// Added to the per-object allowance so that small files with a few high path IDs still get a
// range: a file of 10 objects may reach path ID 10 * 4 + 4096 = 4136, and at 4137 its IDs are
// assigned one by one.
constexpr int64_t kPreallocatedPathIDSlack = 4096;

// Gives the whole file one run of instance IDs and fills `output`, parallel to pathIDs. On false
// neither the remapper nor `output` has been changed, so the caller can map the path IDs singly.
// The caller holds the main mutex.
bool PreallocateRange(PersistentManager& manager, int32_t fileIndex, const dynamic_array<int64_t>& pathIDs,
                      size_t fileObjectCount, int32_t* output)
{
    // An empty list counts as path ID 0 alone, which leaves a range of a single ID.
    int64_t lowest = pathIDs.empty() ? 0 : pathIDs[0];
    int64_t highest = lowest;
    for (int64_t pathID : pathIDs)
    {
        lowest = std::min(lowest, pathID);
        highest = std::max(highest, pathID);
    }
    Remapper& remapper = manager.GetRemapper();
    const int32_t top = remapper.GetHighestInstanceID();
    const int64_t objects = int64_t(std::max(fileObjectCount, pathIDs.size()));
    if (!Remapper::CanPreallocate(top, lowest, highest))
    {
        WarningStringMsg("The objects of '%s' (path IDs %lld to %lld) do not fit one instance-ID range; "
                         "their IDs are assigned one by one.",
                         manager.GetPathName(fileIndex).c_str(), static_cast<long long>(lowest),
                         static_cast<long long>(highest));
        return false;
    }
    if (highest > objects * kPreallocatedPathIDsPerObject + kPreallocatedPathIDSlack)
    {
        WarningStringMsg("The objects of '%s' (%lld objects, path IDs up to %lld) are too sparse for one "
                         "instance-ID range; their IDs are assigned one by one.",
                         manager.GetPathName(fileIndex).c_str(), static_cast<long long>(objects),
                         static_cast<long long>(highest));
        return false;
    }
    // The range starts at path ID 0, not at the lowest one, so an ID follows from its path ID
    // alone. With a highest instance ID of 1000 and path IDs 0 to 5, first is 1002 and last 1012,
    // and path ID 3 gets 1008. The sums are made in 64 bits and narrowed afterwards; whether they
    // fit was decided above.
    const int32_t first = top + 2;
    const int32_t last = int32_t(int64_t(first) + 2 * highest);
    remapper.SetPreallocatedRange(fileIndex, first, last);
    for (size_t i = 0; i < pathIDs.size(); ++i)
        output[i] = int32_t(int64_t(first) + 2 * pathIDs[i]);
    return true;
}

// ---- Integration ----

// Caller holds the integration mutex.
Object* TakeCompletedActivationObject(PersistentManager& manager, int32_t instanceID)
{
    ActivationTable::Records& records = RecordsOf(manager);
    auto found = records.find(instanceID);
    if (found == records.end() || !found->second.completed)
        return nullptr;
    // The pointer is copied before the erase destroys the record. Registration follows while the
    // caller still holds the integration mutex, so a look-up that checks both the map and the
    // table under that mutex finds the object in one of them. Awaking it is left to the caller,
    // after the mutex is released.
    Object* object = found->second.object;
    records.erase(found);
    RegisterObjectWithID(object);
    return object;
}

// Caller holds the main and the integration mutex.
void ExtractAllActivationObjects(PersistentManager& manager, AwakeFromLoadQueue& queue,
                                 dynamic_array<Object*>& failed)
{
    // Records that were read go to the queue; those whose read failed are handed back for deletion
    // (they never got data); records not tried yet stay for the next read of unread records.
    ActivationTable::Records& records = RecordsOf(manager);
    for (auto it = records.begin(); it != records.end();)
    {
        ActivationRecord& record = it->second;
        // Four states meet here. A read in progress stays, because its reader will come back to
        // the record; an untried record stays for the next round; a completed one is queued; and
        // one that was tried without completing goes to `failed`. The last two leave the table.
        if (record.readInProgress || (!record.completed && !record.readAttempted))
        {
            ++it;
            continue;
        }
        if (record.completed && record.object != nullptr)
            queue.Add(record.object);
        else if (record.object != nullptr)
            failed.push_back(record.object);
        it = records.erase(it);
    }
}
} // namespace

// ---- ActivationTable and LoadProgress ----

void ActivationTable::DeleteObjectsAndClear()
{
    // Records own their objects until integration, so objects still in the table are deleted along
    // with it. No lock is taken here.
    for (auto& entry : m_Records)
        DeleteObjectNoNotify(entry.second.object);
    m_Records.clear();
}

void LoadProgress::Step()
{
    // Steps alone stop one short of the total: with a total of 4, processed goes 1, 2, 3 and then
    // stays at 3, so the output does not show a finished load early. A total of 0 gives 1 instead
    // of dividing by zero.
    if (processed + 1 < total)
        processed += 1;
    if (output != nullptr)
        *output = total == 0 ? 1.0f : processed * maximum / total;
}

void LoadProgress::Report(Object* object) const
{
    // Runs on the loading thread right after the read, so a callback may see an object that is not
    // yet registered or awake.
    for (const LoadProgressCallbackEntry& entry : callbacks)
    {
        if (entry.function != nullptr)
            entry.function(object, entry.userData);
    }
}

// ---- Loading ----

Object* ReadObjectThreaded(PersistentManager& manager, int32_t instanceID, const GlobalIdentifier& identifier,
                           SerializedFileReader* reader, bool persistent, PersistentLockFlags held)
{
    Mutex::AutoLock read(manager.GetReadMutex());
    // A reader passed in gets one reference more, because `keep` below gives one back in either
    // case; the caller's own reference is left untouched.
    if (reader != nullptr)
        SerializedFileRetain(reader);
    else
        reader = manager.RetainSerializedFileIfObjectAvailable(identifier.fileIndex, identifier.pathID, held);
    if (reader == nullptr)
        return nullptr;
    RetainedReader keep(reader);
    Object* object = nullptr;
    {
        PersistentLocks locks(manager, kLockMain | kLockIntegration, held);
        ActivationRecord* record = FindOrProduceActivationRecord(
            manager, *reader, identifier.fileIndex, identifier.pathID, instanceID, true, locks.Flags());
        if (record == nullptr)
            return nullptr;
        // Marked before the outcome is known. If the read does not complete, later rounds skip the
        // record and integration hands its object over for deletion.
        record->readAttempted = true;
        // Read once only: a second read would repeat its threaded awake step. A read in progress is
        // this thread's own, further up the stack.
        if (record->completed || record->readInProgress)
            return record->object;
        // The flag keeps integration away from the record once the locks are dropped. Only the
        // object pointer is carried out of this scope, since the record itself may move when the
        // transfer adds records for references.
        record->readInProgress = true;
        object = record->object;
    }
    // No manager lock is held here unless the caller holds one: the transfer takes the main mutex
    // for each reference it resolves.
    const TypeTree* tree = nullptr;
    bool typeChecked = false;
    {
        ActiveReadFileScope active(manager, identifier.fileIndex);
        SerializedFileReadObject(*reader, identifier.pathID, ReadProduceMode::kProduceUnread, persistent,
                                 &tree, &typeChecked, *object);
    }
    CompleteActivationRecord(manager, instanceID, *object, tree, typeChecked, held);
    return object;
}

// Loads one object without integrating it. A record whose read was already requested is answered
// as it stands, so the object returned may still be incomplete; a record made only for a reference
// goes on to be read.
Object* LoadObject(PersistentManager& manager, int32_t instanceID, PersistentLockFlags held)
{
    {
        PersistentLocks integration(manager, kLockIntegration, held);
        ActivationTable::Records& records = RecordsOf(manager);
        auto found = records.find(instanceID);
        if (found != records.end() && found->second.readRequested)
            return found->second.object;
    }
    Mutex::AutoLock read(manager.GetReadMutex());
    GlobalIdentifier identifier;
    {
        PersistentLocks main(manager, kLockMain, held);
        if (!manager.GetRemapper().InstanceIDToGlobal(instanceID, identifier))
            return nullptr;
    }
    return ReadObjectThreaded(manager, instanceID, identifier, nullptr, true, held);
}

// Reading an object can produce records for the objects it refers to, so rounds repeat until one
// finds nothing new. If a loaded object refers to B and B to C, the first round reads B, the
// second reads C and the third ends the loop.
void ReadUnreadActivationObjects(PersistentManager& manager, PersistentLockFlags held)
{
    Mutex::AutoLock read(manager.GetReadMutex());
    dynamic_array<BatchRecord> batch(kMemTempAlloc);
    batch.reserve(kUnreadBatchReserve);
    for (;;)
    {
        batch.clear();
        {
            // Only the IDs are gathered under the lock. Reading inserts records, which must not
            // happen while this loop walks the table.
            PersistentLocks integration(manager, kLockIntegration, held);
            // Each record is tried once: one that cannot be read would otherwise come back every round.
            for (auto& slot : RecordsOf(manager))
            {
                ActivationRecord& record = slot.second;
                if (record.readRequested || record.readAttempted)
                    continue;
                // Set even if the ID later proves to have no file, so cyclic references and
                // unreadable objects cannot keep the loop running.
                record.readAttempted = true;
                BatchRecord entry;
                entry.instanceID = slot.first;
                batch.push_back(entry);
            }
        }
        if (batch.empty())
            break;
        ReadBatchOfUnreadRecords(manager, batch, held);
    }
}

void LoadObjectsThreaded(PersistentManager& manager, const int32_t* instanceIDs, size_t count,
                         LoadProgress& progress, bool sort)
{
    if (count == 0 || instanceIDs == nullptr)
        return;
    // The whole batch is one load: integrating everything waits for it.
    Mutex::AutoLock read(manager.GetReadMutex());
    // The filter writes 0 over IDs that are already loaded or queued, so it works on a copy and
    // the caller's list stays as it was.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.assign(instanceIDs, instanceIDs + count);
    FilterLoadedOrQueuedInstanceIDs(manager, ids.data(), count, kLockNone);
    dynamic_array<BatchRecord> batch(kMemTempAlloc);
    batch.resize(count, BatchRecord());
    for (size_t i = 0; i < count; ++i)
        batch[i].instanceID = ids[i];
    {
        Mutex::AutoLock main(manager.GetMainMutex());
        manager.GetRemapper().BatchToGlobal(batch, sort);
    }
    // The ID is taken from the entry and not from ids[i], so the loop does not depend on the batch
    // having kept its order. Skipped entries still count as a progress step.
    for (const BatchRecord& entry : batch)
    {
        progress.Step();
        if (entry.instanceID == 0)
            continue;
        if (Object* object =
                ReadObjectThreaded(manager, entry.instanceID, entry.identifier, nullptr, true, kLockNone))
            progress.Report(object);
    }
    ReadUnreadActivationObjects(manager, kLockNone);
}

int32_t LoadFileCompletelyThreaded(PersistentManager& manager, const char* path, const int64_t* pathIDs,
                                   int32_t* outInstanceIDs, int64_t count, LoadFileFlags flags,
                                   LoadProgress& progress, PersistentLockFlags held)
{
    // Answers 0 when the file was opened and worked through, even if single objects could not be
    // read, and 1 when the file or the request was unusable. A count of -1 asks for every object
    // of the file; any other count is the length of pathIDs, which may be null only for 0.
    Mutex::AutoLock read(manager.GetReadMutex());
    int32_t fileIndex = -1;
    {
        PersistentLocks main(manager, kLockMain, held);
        fileIndex = manager.InsertPathName(path, PathInsertMode::kCreate);
    }
    SerializedFileReader* reader = manager.RetainSerializedFileForIndex(fileIndex, held);
    if (reader == nullptr)
        return 1;
    RetainedReader keep(reader);
    dynamic_array<int64_t> paths(kMemTempAlloc);
    if (count == -1)
    {
        manager.ListPathIDsInFile(path, paths);
        progress.total += float(paths.size());
    }
    else if (count < 0 || (count > 0 && pathIDs == nullptr))
    {
        ErrorStringMsg("Loading '%s': %lld objects requested without a path-ID list.", path,
                       static_cast<long long>(count));
        return 1;
    }
    else
        paths.assign(pathIDs, pathIDs + count);
    const size_t n = paths.size();
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.resize(n, 0);
    bool preallocated = false;
    {
        PersistentLocks main(manager, kLockMain, held);
        Remapper& remapper = manager.GetRemapper();
        preallocated = HasFlag(flags, LoadFileFlags::kPreallocateIDs) &&
                       PreallocateRange(manager, fileIndex, paths, reader->GetObjects().size(), ids.data());
        if (!preallocated)
        {
            for (size_t i = 0; i < n; ++i)
                ids[i] = remapper.GlobalToInstanceID(GlobalIdentifier{fileIndex, paths[i]});
        }
    }
    // Preallocated IDs lie above the highest ID in use until now, so there is nothing to filter
    // among them. IDs mapped one by one may belong to objects loaded earlier, and those become 0.
    if (!preallocated)
        FilterLoadedOrQueuedInstanceIDs(manager, ids.data(), n, held);
    // Copied after the filter, so a 0 tells the caller that the object was already loaded or
    // queued. With -1 the caller has stated no length for the array, and nothing is written.
    if (outInstanceIDs != nullptr && count != -1)
        std::copy(ids.begin(), ids.end(), outInstanceIDs);
    for (size_t i = 0; i < n; ++i)
    {
        progress.Step();
        if (ids[i] == 0)
            continue;
        Object* object = ReadObjectThreaded(manager, ids[i], GlobalIdentifier{fileIndex, paths[i]}, reader,
                                            !preallocated, held);
        if (object != nullptr)
            progress.Report(object);
    }
    ReadUnreadActivationObjects(manager, held);
    // The range outlives the read of the unread records, because their IDs are still turned back
    // into path IDs through the remapper there.
    if (preallocated)
    {
        PersistentLocks main(manager, kLockMain, held);
        manager.GetRemapper().ClearPreallocatedRange();
    }
    return 0;
}

int32_t LoadFileCompletely(PersistentManager& manager, const char* path)
{
    // Held across both steps, so no other thread's load comes between reading this file and
    // integrating it.
    Mutex::AutoLock read(manager.GetReadMutex());
    LoadProgress progress;
    const int32_t result = LoadFileCompletelyThreaded(manager, path, nullptr, nullptr, -1,
                                                      LoadFileFlags::kNone, progress, kLockNone);
    if (result == 0)
        IntegrateAllThreadedObjects(manager);
    return result;
}

// ---- Queries ----

Object* FindOrProduceObject(PersistentManager& manager, int32_t instanceID, PersistentLockFlags held)
{
    if (instanceID == 0)
        return nullptr;
    // The locks are dropped while the file is opened, so the look-ups are repeated afterwards. The
    // object answered may have no data yet: its record is made with no read requested, and a later
    // round of ReadUnreadActivationObjects fills it. This lets a reference be resolved without
    // reading its target at once.
    GlobalIdentifier identifier;
    {
        PersistentLocks locks(manager, kLockMain | kLockIntegration, held);
        // A live object, or the object of a record (both are answers here).
        if (Object* found = FindObjectInLockedInstanceIDMap(instanceID))
            return found;
        ActivationTable::Records& records = RecordsOf(manager);
        auto found = records.find(instanceID);
        if (found != records.end())
            return found->second.object;
        if (!manager.GetRemapper().InstanceIDToGlobal(instanceID, identifier))
            return nullptr;
    }
    // Opening the file parses it without the manager's locks (unless the caller holds them).
    SerializedFileReader* reader =
        manager.RetainSerializedFileIfObjectAvailable(identifier.fileIndex, identifier.pathID, held);
    if (reader == nullptr)
        return nullptr;
    RetainedReader keep(reader);
    PersistentLocks locks(manager, kLockMain | kLockIntegration, held);
    // Integrated meanwhile; a record completed meanwhile is found by the production step.
    if (Object* found = FindObjectInLockedInstanceIDMap(instanceID))
        return found;
    ActivationRecord* record = FindOrProduceActivationRecord(
        manager, *reader, identifier.fileIndex, identifier.pathID, instanceID, false, locks.Flags());
    return record != nullptr ? record->object : nullptr;
}

Object* FindCompletedActivationObject(PersistentManager& manager, int32_t instanceID)
{
    Mutex::AutoLock integration(IntegrationMutexOf(manager));
    ActivationTable::Records& records = RecordsOf(manager);
    auto found = records.find(instanceID);
    return found != records.end() && found->second.completed ? found->second.object : nullptr;
}

// Answers the object in any state, even unread; FindCompletedActivationObject answers only those
// whose read has finished.
Object* FindActivationObject(PersistentManager& manager, int32_t instanceID, PersistentLockFlags held)
{
    PersistentLocks integration(manager, kLockIntegration, held);
    ActivationTable::Records& records = RecordsOf(manager);
    auto found = records.find(instanceID);
    return found != records.end() ? found->second.object : nullptr;
}

void FilterLoadedOrQueuedInstanceIDs(PersistentManager& manager, int32_t* instanceIDs, size_t count,
                                     PersistentLockFlags held)
{
    // Overwrites with 0 the IDs that have a record or a live object, keeping the positions, so the
    // array stays parallel to the caller's other lists.
    if (instanceIDs == nullptr)
        return;
    {
        PersistentLocks integration(manager, kLockIntegration, held);
        ActivationTable::Records& records = RecordsOf(manager);
        for (size_t i = 0; i < count; ++i)
        {
            if (records.find(instanceIDs[i]) != records.end())
                instanceIDs[i] = 0;
        }
    }
    FilterLoadedInstanceIDs(instanceIDs, count);
}

size_t GetActivationRecordCount(PersistentManager& manager)
{
    Mutex::AutoLock integration(IntegrationMutexOf(manager));
    return RecordsOf(manager).size();
}

void CollectActivationInstanceIDs(PersistentManager& manager, dynamic_array<int32_t>& output,
                                  PersistentLockFlags held)
{
    // The queue serves only to order the IDs as its lists group them. Nothing is registered or
    // awoken, the records stay, and the IDs are appended to what `output` already holds.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    {
        PersistentLocks integration(manager, kLockIntegration, held);
        for (auto& slot : RecordsOf(manager))
        {
            if (slot.second.object != nullptr)
                queue.Add(slot.second.object);
        }
    }
    for (size_t list = 0; list < kAwakeQueueListCount; ++list)
    {
        for (const AwakeQueueItem& item : queue.GetList(list))
            output.push_back(item.instanceID);
    }
}

// ---- Integration ----

void IntegrateThreadedObject(PersistentManager& manager, int32_t instanceID)
{
    // Entered with the integration mutex locked and leaves it unlocked on every thread, even when
    // nothing was taken. The awake step runs after the unlock.
    Object* object = IsMainThread() ? TakeCompletedActivationObject(manager, instanceID) : nullptr;
    manager.UnlockIntegrationMutex();
    if (object != nullptr)
        AwakeObjectFromLoad(object, kAwakeAfterLoading);
}

void IntegrateAllThreadedObjects(PersistentManager& manager)
{
    if (!IsMainThread())
    {
        ErrorString("Loaded objects are integrated on the main thread only.");
        return;
    }
    AwakeFromLoadQueue queue(kMemTempAlloc);
    dynamic_array<Object*> failed(kMemTempAlloc);
    {
        // Read first: a threaded load in progress finishes before its records are taken.
        Mutex::AutoLock read(manager.GetReadMutex());
        Mutex::AutoLock main(manager.GetMainMutex());
        Mutex::AutoLock integration(IntegrationMutexOf(manager));
        ExtractAllActivationObjects(manager, queue, failed);
    }
    // Deleting, registering and awaking happen after the three locks are released; the two local
    // lists alone hold the objects now.
    for (Object* object : failed)
        DeleteObjectNoNotify(object);
    // The count is known: entering the objects must not rebuild the instance-ID map part-way.
    ReserveObjectTablesForIntegration(queue.GetItemCount());
    // The whole queue is registered before the first object is awoken, so an awake step can look
    // up another object of the same load.
    queue.RegisterAll();
    queue.SortAndAwakeAll();
}

void LoadRemainingAndIntegrate(PersistentManager& manager, PersistentLockFlags held)
{
    Mutex::AutoLock read(manager.GetReadMutex());
    if (!IsMainThread())
    {
        ReadUnreadActivationObjects(manager, held);
        return;
    }
    // Integration may lead to new records, so reading and integrating alternate while the count
    // falls. Counts of 5, 2 and 2 end the loop at the second 2: what is left, such as a read in
    // progress further up the stack, would otherwise keep it spinning.
    size_t remaining = GetActivationRecordCount(manager);
    while (remaining != 0)
    {
        ReadUnreadActivationObjects(manager, held);
        IntegrateAllThreadedObjects(manager);
        const size_t now = GetActivationRecordCount(manager);
        if (now >= remaining)
            break;
        remaining = now;
    }
}

void ExtractActivationObjects(PersistentManager& manager, const int32_t* instanceIDs, size_t count,
                              AwakeFromLoadQueue& queue, PersistentLockFlags held)
{
    if (instanceIDs == nullptr)
        return;
    PersistentLocks integration(manager, kLockIntegration, held);
    ActivationTable::Records& records = RecordsOf(manager);
    queue.Reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        // An ID listed twice is queued once, as its record is gone by the second look-up. IDs
        // without a record are passed over, and registering and awaking are left to the queue's
        // user.
        auto found = records.find(instanceIDs[i]);
        if (found == records.end() || found->second.readInProgress)
            continue;
        if (found->second.object != nullptr)
            queue.Add(found->second.object);
        records.erase(found);
    }
}

// ---- On demand and reload ----

Object* FindOrLoadPersistentObject(PersistentManager& manager, int32_t instanceID)
{
    const bool mainThread = IsMainThread();
    Object* taken = nullptr;
    {
        Mutex::AutoLock integration(IntegrationMutexOf(manager));
        // The main thread takes a completed object out of the table and awakes it below, once the
        // integration mutex is free.
        if (mainThread)
            taken = TakeCompletedActivationObject(manager, instanceID);
        else
        {
            // Other threads never integrate: a read object waits for the main thread.
            ActivationTable::Records& records = RecordsOf(manager);
            auto found = records.find(instanceID);
            if (found != records.end() && found->second.completed)
                return found->second.object;
        }
    }
    if (taken != nullptr)
    {
        AwakeObjectFromLoad(taken, kAwakeAfterLoading);
        return taken;
    }
    // This thread's own read in progress; another thread's read is waited for below.
    if (manager.GetActiveReadFileIndex() != -1)
    {
        ErrorString("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                    "(Constructors of C# classes may not load objects either. See stacktrace.)");
        return nullptr;
    }
    Mutex::AutoLock read(manager.GetReadMutex());
    Object* object = LoadObject(manager, instanceID, kLockNone);
    // The objects it refers to are read as well before anything is awoken. On the main thread the
    // result is then integrated; on another thread it stays in its record.
    if (object != nullptr)
        LoadRemainingAndIntegrate(manager, kLockNone);
    return object;
}

bool PersistentManagerReloadFromDisk(PersistentManager& manager, Object& object)
{
    // Reads the stored data again into the object that already exists. No activation record is
    // involved, so the threaded awake step is called here directly and the object is not
    // registered anew.
    Mutex::AutoLock read(manager.GetReadMutex());
    GlobalIdentifier identifier;
    bool stored = false;
    {
        Mutex::AutoLock main(manager.GetMainMutex());
        stored = manager.GetRemapper().InstanceIDToGlobal(object.GetInstanceID(), identifier);
    }
    if (!stored)
    {
        ErrorStringObject(object.GetInstanceID(),
                          "Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    SerializedFileReader* reader =
        manager.RetainSerializedFileIfObjectAvailable(identifier.fileIndex, identifier.pathID, kLockNone);
    if (reader == nullptr)
    {
        ErrorStringObject(object.GetInstanceID(), "Trying to reload asset but can't find object on disk");
        return false;
    }
    RetainedReader keep(reader);
    {
        // The scope must close before the main awake step below, which may load other objects;
        // such a load is refused while a read file is active.
        ActiveReadFileScope active(manager, identifier.fileIndex);
        const TypeTree* tree = nullptr;
        bool typeChecked = false;
        SerializedFileReadObject(*reader, identifier.pathID, ReadProduceMode::kProduceUnread, true, &tree,
                                 &typeChecked, object);
        object.AwakeFromLoadThreaded();
    }
    AwakeObjectFromLoad(&object, kAwakeAfterLoading);
    // The fresh data may refer to objects that are not loaded yet, and their records are read and
    // integrated here.
    LoadRemainingAndIntegrate(manager, kLockNone);
    return true;
}

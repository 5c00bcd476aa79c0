#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Utilities/AssetReference.h"

#include <algorithm>
#include <atomic>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
// Takes the mutexes `needed` names that `held` does not (main first), releases them at scope end.
class HeldLocks
{
public:
    HeldLocks(PersistentManager& manager, uint32_t needed, uint32_t held)
        : m_Manager(manager), m_Taken(needed & ~held), m_Flags(held | needed)
    {
        m_Manager.Lock(m_Taken);
    }
    ~HeldLocks() { m_Manager.Unlock(m_Taken); }
    HeldLocks(const HeldLocks&) = delete;
    HeldLocks& operator=(const HeldLocks&) = delete;
    uint32_t Flags() const { return m_Flags; }

private:
    PersistentManager& m_Manager;
    uint32_t m_Taken;
    uint32_t m_Flags;
};

constexpr size_t kUnreadBatchReserve = 100;

// The loading system registers the asset-reference storage before main.
struct AssetReferenceStorageRegistrar
{
    AssetReferenceStorageRegistrar() { RegisterAssetReferenceStorage(); }
};
AssetReferenceStorageRegistrar g_AssetReferenceStorageRegistrar;
} // namespace

// ---- LoadProgress ----

void LoadProgress::Step()
{
    if (processed + 1 < total)
        processed += 1;
    if (output != nullptr)
        *output = total == 0 ? 1.0f : processed * maximum / total;
}

void LoadProgress::Report(Object* object) const
{
    for (const LoadProgressCallbackEntry& entry : callbacks)
    {
        if (entry.function != nullptr)
            entry.function(object, entry.userData);
    }
}

// ---- Production and reading ----

Object* PersistentManager::ProduceObject(SerializedFileReader& reader, int32_t fileIndex, int64_t pathID,
                                         int32_t instanceID, uint32_t lockFlags)
{
    (void)fileIndex;
    (void)lockFlags;
    const RuntimeTypeRecord* type = nullptr;
    ScriptTypeReference script;
    MemLabelId label = kMemDefault;
    if (!SerializedFileGetObjectInfo(reader, pathID, &type, &script, &label))
        return nullptr;
    Object* object = ProduceObjectFromType(Object::GetClassRuntimeType(), type, instanceID, label,
                                           kCreateObjectFromNonMainThread);
    if (object != nullptr)
        return object;
    if (type == nullptr)
        ErrorStringMsg("Could not produce class with NULL type.");
    else
        ErrorStringMsg(
            "Could not produce class with ID %d.\nThis could be caused by a class being stripped from the "
            "build even though it is needed. Try disabling 'Strip Engine Code' in Player Settings.",
            type->persistentTypeID);
    return nullptr;
}

ActivationRecord* PersistentManager::FindOrProduceActivationRecord(SerializedFileReader& reader,
                                                                   int32_t fileIndex, int64_t pathID,
                                                                   int32_t instanceID, bool readRequested,
                                                                   uint32_t lockFlags)
{
    // Production may resolve references (main mutex), so both are held, main first.
    HeldLocks locks(*this, kLockMain | kLockIntegration, lockFlags);
    auto found = m_Activation.find(instanceID);
    if (found != m_Activation.end())
    {
        if (readRequested)
            found->second.readRequested = true;
        return &found->second;
    }
    Object* object = ProduceObject(reader, fileIndex, pathID, instanceID, locks.Flags());
    if (object == nullptr)
        return nullptr;
    ActivationRecord record;
    record.instanceID = instanceID;
    record.object = object;
    record.readRequested = readRequested;
    return &m_Activation.emplace(instanceID, record).first->second;
}

Object* PersistentManager::ReadObjectThreaded(int32_t instanceID, const GlobalIdentifier& identifier,
                                              SerializedFileReader* reader, bool persistent,
                                              uint32_t lockFlags)
{
    HeldLocks main(*this, kLockMain, lockFlags);
    if (reader == nullptr)
        reader = GetSerializedFileIfObjectAvailable(identifier.fileIndex, identifier.pathID, main.Flags());
    if (reader == nullptr)
        return nullptr;
    Object* object = nullptr;
    {
        HeldLocks integration(*this, kLockIntegration, main.Flags());
        ActivationRecord* record = FindOrProduceActivationRecord(
            *reader, identifier.fileIndex, identifier.pathID, instanceID, true, integration.Flags());
        if (record == nullptr)
            return nullptr;
        record->readAttempted = true;
        if (record->completed)
            return record->object; // read once only: a second read would repeat its threaded awake step
        object = record->object;
    }
    const int32_t previous = m_ActiveReadFileIndex;
    m_ActiveReadFileIndex = identifier.fileIndex;
    const TypeTree* tree = nullptr;
    bool typeChecked = false;
    SerializedFileReadObject(*reader, identifier.pathID, 1, persistent, &tree, &typeChecked, *object);
    m_ActiveReadFileIndex = previous;
    CompleteActivationRecord(instanceID, tree, typeChecked, main.Flags());
    return object;
}

void PersistentManager::CompleteActivationRecord(int32_t instanceID, const TypeTree* tree, bool typeChecked,
                                                 uint32_t lockFlags)
{
    Object* object = nullptr;
    {
        HeldLocks integration(*this, kLockIntegration, lockFlags);
        auto found = m_Activation.find(instanceID);
        if (found == m_Activation.end())
            return;
        object = found->second.object;
    }
    // Not completed yet, so no other thread takes the object meanwhile.
    if (object != nullptr)
        object->AwakeFromLoadThreaded();
    HeldLocks integration(*this, kLockIntegration, lockFlags);
    auto found = m_Activation.find(instanceID);
    if (found == m_Activation.end())
        return;
    found->second.storedTree = tree;
    found->second.typeChecked = typeChecked;
    found->second.completed = true;
}

Object* PersistentManager::LoadObject(int32_t instanceID, uint32_t lockFlags)
{
    {
        HeldLocks integration(*this, kLockIntegration, lockFlags);
        auto found = m_Activation.find(instanceID);
        if (found != m_Activation.end() && found->second.readRequested)
            return found->second.object;
    }
    HeldLocks main(*this, kLockMain, lockFlags);
    GlobalIdentifier identifier;
    if (!m_Remapper->InstanceIDToGlobal(instanceID, identifier))
        return nullptr;
    return ReadObjectThreaded(instanceID, identifier, nullptr, true, main.Flags());
}

void PersistentManager::ReadUnreadActivationObjects(uint32_t lockFlags)
{
    HeldLocks main(*this, kLockMain, lockFlags);
    dynamic_array<BatchRecord> batch(kMemTempAlloc);
    batch.reserve(kUnreadBatchReserve);
    for (;;)
    {
        batch.clear();
        {
            HeldLocks integration(*this, kLockIntegration, main.Flags());
            // Each record is tried once: one that cannot be read would otherwise come back every round.
            for (auto& [id, record] : m_Activation)
            {
                if (record.readRequested || record.readAttempted)
                    continue;
                record.readAttempted = true;
                BatchRecord entry;
                entry.instanceID = id;
                batch.push_back(entry);
            }
        }
        if (batch.empty())
            break;
        ReadBatchOfUnreadRecords(batch, main.Flags());
    }
}

void PersistentManager::ReadBatchOfUnreadRecords(dynamic_array<BatchRecord>& batch, uint32_t lockFlags)
{
    // Fills the identifiers and sorts them so that each file is read front to back; a record
    // that cannot be read is reported once here (its record was marked as tried).
    size_t known = 0;
    for (size_t i = 0; i < batch.size(); ++i)
    {
        BatchRecord entry = batch[i];
        if (m_Remapper->InstanceIDToGlobal(entry.instanceID, entry.identifier))
            batch[known++] = entry;
        else
            ErrorStringObject(entry.instanceID,
                              "The object with instance ID %d is no longer stored in a file and "
                              "could not be read; it is left out.",
                              entry.instanceID);
    }
    batch.resize(known);
    std::stable_sort(batch.begin(), batch.end(),
                     [](const BatchRecord& a, const BatchRecord& b) { return a.identifier < b.identifier; });
    for (const BatchRecord& entry : batch)
    {
        if (ReadObjectThreaded(entry.instanceID, entry.identifier, nullptr, true, lockFlags) == nullptr)
            ErrorStringObject(entry.instanceID,
                              "The object with instance ID %d (path ID %lld of '%s') could not "
                              "be read; it is left out.",
                              entry.instanceID, static_cast<long long>(entry.identifier.pathID),
                              GetPathName(entry.identifier.fileIndex).c_str());
    }
}

void PersistentManager::LoadObjectsThreaded(const int32_t* instanceIDs, size_t count, LoadProgress& progress,
                                            bool sort)
{
    if (count == 0 || instanceIDs == nullptr)
        return;
    Mutex::AutoLock main(m_MainMutex);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.assign(instanceIDs, instanceIDs + count);
    FilterLoadedOrQueuedInstanceIDs(ids.data(), count, kLockMain);
    dynamic_array<BatchRecord> batch(kMemTempAlloc);
    batch.resize(count, BatchRecord());
    for (size_t i = 0; i < count; ++i)
        batch[i].instanceID = ids[i];
    m_Remapper->BatchToGlobal(batch, sort);
    for (const BatchRecord& entry : batch)
    {
        progress.Step();
        if (entry.instanceID == 0)
            continue;
        if (Object* object = ReadObjectThreaded(entry.instanceID, entry.identifier, nullptr, true, kLockMain))
            progress.Report(object);
    }
    ReadUnreadActivationObjects(kLockMain);
}

bool PersistentManager::PreallocateRange(int32_t fileIndex, const dynamic_array<int64_t>& pathIDs,
                                         int32_t* output)
{
    int64_t lowest = pathIDs.empty() ? 0 : pathIDs[0];
    int64_t highest = lowest;
    for (int64_t pathID : pathIDs)
    {
        lowest = std::min(lowest, pathID);
        highest = std::max(highest, pathID);
    }
    const int32_t top = m_Remapper->GetHighestInstanceID();
    if (!Remapper::CanPreallocate(top, lowest, highest))
    {
        WarningStringMsg("The objects of '%s' (path IDs %lld to %lld) do not fit one instance-ID range; "
                         "their IDs are assigned one by one.",
                         GetPathName(fileIndex).c_str(), static_cast<long long>(lowest),
                         static_cast<long long>(highest));
        return false;
    }
    const int32_t first = top + 2;
    const int32_t last = int32_t(int64_t(first) + 2 * highest);
    m_Remapper->SetPreallocatedRange(fileIndex, first, last);
    for (size_t i = 0; i < pathIDs.size(); ++i)
        output[i] = int32_t(int64_t(first) + 2 * pathIDs[i]);
    return true;
}

int32_t PersistentManager::LoadFileCompletelyThreaded(const char* path, const int64_t* pathIDs,
                                                      int32_t* outInstanceIDs, int64_t count, uint32_t flags,
                                                      LoadProgress& progress, uint32_t lockFlags)
{
    HeldLocks main(*this, kLockMain, lockFlags);
    const int32_t fileIndex = InsertPathName(path, 1);
    SerializedFileReader* reader = GetSerializedFileForIndex(fileIndex, main.Flags());
    if (reader == nullptr)
        return 1;
    dynamic_array<int64_t> paths(kMemTempAlloc);
    if (count == -1)
    {
        ListPathIDsInFile(path, paths);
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
    const bool preallocated =
        (flags & kLoadFilePreallocateIDs) != 0 && PreallocateRange(fileIndex, paths, ids.data());
    if (!preallocated)
    {
        for (size_t i = 0; i < n; ++i)
            ids[i] = m_Remapper->GlobalToInstanceID(GlobalIdentifier{fileIndex, paths[i]});
        FilterLoadedOrQueuedInstanceIDs(ids.data(), n, main.Flags());
    }
    if (outInstanceIDs != nullptr && count != -1)
        std::copy(ids.begin(), ids.end(), outInstanceIDs);
    for (size_t i = 0; i < n; ++i)
    {
        progress.Step();
        if (ids[i] == 0)
            continue;
        Object* object = ReadObjectThreaded(ids[i], GlobalIdentifier{fileIndex, paths[i]}, reader,
                                            !preallocated, main.Flags());
        if (object != nullptr)
            progress.Report(object);
    }
    ReadUnreadActivationObjects(main.Flags());
    if (preallocated)
        m_Remapper->ClearPreallocatedRange();
    return 0;
}

int32_t PersistentManager::LoadFileCompletely(const char* path)
{
    Mutex::AutoLock main(m_MainMutex);
    LoadProgress progress;
    const int32_t result = LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, 0, progress, kLockNone);
    if (result == 0)
        IntegrateAllThreadedObjects();
    return result;
}

// ---- Queries ----

Object* PersistentManager::FindOrProduceObject(int32_t instanceID, uint32_t lockFlags)
{
    if (instanceID == 0)
        return nullptr;
    HeldLocks locks(*this, kLockMain | kLockIntegration, lockFlags);
    // A live object, or the object of a completed record (both are answers here).
    if (Object* found = InstanceIDToObjectLocked(instanceID, 1))
        return found;
    auto found = m_Activation.find(instanceID);
    if (found != m_Activation.end())
        return found->second.object;
    GlobalIdentifier identifier;
    if (!m_Remapper->InstanceIDToGlobal(instanceID, identifier))
        return nullptr;
    SerializedFileReader* reader =
        GetSerializedFileIfObjectAvailable(identifier.fileIndex, identifier.pathID, locks.Flags());
    if (reader == nullptr)
        return nullptr;
    ActivationRecord* record = FindOrProduceActivationRecord(*reader, identifier.fileIndex, identifier.pathID,
                                                             instanceID, false, locks.Flags());
    return record != nullptr ? record->object : nullptr;
}

Object* PersistentManager::FindCompletedActivationObject(int32_t instanceID)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    auto found = m_Activation.find(instanceID);
    return found != m_Activation.end() && found->second.completed ? found->second.object : nullptr;
}

Object* PersistentManager::FindActivationObject(int32_t instanceID, uint32_t lockFlags)
{
    HeldLocks integration(*this, kLockIntegration, lockFlags);
    auto found = m_Activation.find(instanceID);
    return found != m_Activation.end() ? found->second.object : nullptr;
}

void PersistentManager::FilterLoadedOrQueuedInstanceIDs(int32_t* instanceIDs, size_t count,
                                                        uint32_t lockFlags)
{
    if (instanceIDs == nullptr)
        return;
    {
        HeldLocks integration(*this, kLockIntegration, lockFlags);
        for (size_t i = 0; i < count; ++i)
        {
            if (m_Activation.count(instanceIDs[i]) != 0)
                instanceIDs[i] = 0;
        }
    }
    FilterLoadedInstanceIDs(instanceIDs, count);
}

size_t PersistentManager::GetActivationRecordCount()
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    return m_Activation.size();
}

// ---- Integration ----

Object* PersistentManager::TakeCompletedActivationObject(int32_t instanceID)
{
    auto found = m_Activation.find(instanceID);
    if (found == m_Activation.end() || !found->second.completed)
        return nullptr;
    Object* object = found->second.object;
    m_Activation.erase(found);
    RegisterObjectWithID(object);
    return object;
}

void PersistentManager::IntegrateThreadedObject(int32_t instanceID)
{
    Object* object = IsMainThread() ? TakeCompletedActivationObject(instanceID) : nullptr;
    m_IntegrationMutex.Unlock();
    if (object != nullptr)
        AwakeObjectFromLoad(object, kAwakeAfterLoading);
}

void PersistentManager::ExtractAllActivationObjects(AwakeFromLoadQueue& queue, dynamic_array<Object*>& failed)
{
    // Records that were read go to the queue; those whose read failed are handed back for deletion
    // (they never got data); records not tried yet stay for the next read of unread records.
    for (auto it = m_Activation.begin(); it != m_Activation.end();)
    {
        ActivationRecord& record = it->second;
        if (!record.completed && !record.readAttempted)
        {
            ++it;
            continue;
        }
        if (record.completed && record.object != nullptr)
            queue.Add(record.object);
        else if (record.object != nullptr)
            failed.push_back(record.object);
        it = m_Activation.erase(it);
    }
}

void PersistentManager::IntegrateAllThreadedObjects()
{
    if (!IsMainThread())
    {
        ErrorString("Loaded objects are integrated on the main thread only.");
        return;
    }
    AwakeFromLoadQueue queue(kMemTempAlloc);
    dynamic_array<Object*> failed(kMemTempAlloc);
    {
        // Main first: no read is in progress on another thread while records are taken.
        Mutex::AutoLock main(m_MainMutex);
        Mutex::AutoLock integration(m_IntegrationMutex);
        ExtractAllActivationObjects(queue, failed);
    }
    for (Object* object : failed)
        DeleteObjectNoNotify(object);
    queue.RegisterAll();
    queue.SortAndAwakeAll();
}

void PersistentManager::LoadRemainingAndIntegrate(uint32_t lockFlags)
{
    HeldLocks main(*this, kLockMain, lockFlags);
    if (!IsMainThread())
    {
        ReadUnreadActivationObjects(main.Flags());
        return;
    }
    size_t remaining = GetActivationRecordCount();
    while (remaining != 0)
    {
        ReadUnreadActivationObjects(main.Flags());
        IntegrateAllThreadedObjects();
        const size_t now = GetActivationRecordCount();
        if (now >= remaining)
            break;
        remaining = now;
    }
}

void PersistentManager::ExtractActivationObjects(const int32_t* instanceIDs, size_t count,
                                                 AwakeFromLoadQueue& queue, uint32_t lockFlags)
{
    if (instanceIDs == nullptr)
        return;
    HeldLocks integration(*this, kLockIntegration, lockFlags);
    queue.Reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        auto found = m_Activation.find(instanceIDs[i]);
        if (found == m_Activation.end())
            continue;
        if (found->second.object != nullptr)
            queue.Add(found->second.object);
        m_Activation.erase(found);
    }
}

void PersistentManager::CollectActivationInstanceIDs(dynamic_array<int32_t>& output, uint32_t lockFlags)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    {
        HeldLocks integration(*this, kLockIntegration, lockFlags);
        for (auto& [id, record] : m_Activation)
        {
            if (record.object != nullptr)
                queue.Add(record.object);
        }
    }
    for (size_t list = 0; list < kAwakeQueueListCount; ++list)
    {
        for (const AwakeQueueItem& item : queue.GetList(list))
            output.push_back(item.instanceID);
    }
}

// ---- On demand and reload ----

Object* PersistentManager::FindOrLoadPersistentObject(int32_t instanceID)
{
    const bool mainThread = IsMainThread();
    Object* taken = nullptr;
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        if (mainThread)
            taken = TakeCompletedActivationObject(instanceID);
        else
        {
            // Other threads never integrate: a read object waits for the main thread.
            auto found = m_Activation.find(instanceID);
            if (found != m_Activation.end() && found->second.completed)
                return found->second.object;
        }
    }
    if (taken != nullptr)
    {
        AwakeObjectFromLoad(taken, kAwakeAfterLoading);
        return taken;
    }
    Mutex::AutoLock main(m_MainMutex);
    if (m_ActiveReadFileIndex != -1)
    {
        ErrorString("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                    "(Constructors of C# classes may not load objects either. See stacktrace.)");
        return nullptr;
    }
    Object* object = LoadObject(instanceID, kLockMain);
    if (object != nullptr)
        LoadRemainingAndIntegrate(kLockMain);
    return object;
}

bool PersistentManager::ReloadFromDisk(Object& object)
{
    Mutex::AutoLock main(m_MainMutex);
    GlobalIdentifier identifier;
    if (!m_Remapper->InstanceIDToGlobal(object.GetInstanceID(), identifier))
    {
        ErrorStringObject(object.GetInstanceID(),
                          "Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    SerializedFileReader* reader =
        GetSerializedFileIfObjectAvailable(identifier.fileIndex, identifier.pathID, kLockMain);
    if (reader == nullptr)
    {
        ErrorStringObject(object.GetInstanceID(), "Trying to reload asset but can't find object on disk");
        return false;
    }
    const int32_t previous = m_ActiveReadFileIndex;
    m_ActiveReadFileIndex = identifier.fileIndex;
    const TypeTree* tree = nullptr;
    bool typeChecked = false;
    SerializedFileReadObject(*reader, identifier.pathID, 1, true, &tree, &typeChecked, object);
    object.AwakeFromLoadThreaded();
    m_ActiveReadFileIndex = previous;
    AwakeObjectFromLoad(&object, kAwakeAfterLoading);
    LoadRemainingAndIntegrate(kLockMain);
    return true;
}

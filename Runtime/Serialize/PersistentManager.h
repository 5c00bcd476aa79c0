#pragma once
// PersistentManager: owns every serialized file the engine has opened (one StreamEntry per file
// index) and the correspondence between objects stored in those files and live engine objects.
// Files are named by file index (assigned by the path-name subclass), objects inside a file by
// their 64-bit path ID, live objects by instance ID; the Remapper joins the last two. The same
// object also produces, reads and integrates persistent objects (LoadingAndIntegration.cpp).
//
// Ownership: the single instance is created by InitPersistentManager and destroyed by
// CleanupPersistentManager. It owns its readers, their resource images, the remapper and the
// activation table's records (not the produced objects once they are integrated).
//
// Threads: the loading thread and the main thread both enter. Streams, file-index maps, path
// tables, the remapper and every object read are guarded by the main mutex; the activation table
// by the integration mutex; the kept-path set by its own mutex. Lock order: main, then integration
// or kept-path; the object-table lock is always taken last. Lock flags name the mutexes a caller
// already holds; an operation takes the missing ones and releases them before it returns. The main
// thread only try-locks the integration mutex for per-frame integration. AwakeFromLoad runs on the
// main thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/File/CachedReader.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class Object;
class SerializedFileReader;
class AwakeFromLoadQueue;
struct RuntimeTypeRecord;
struct TypeTree;

enum PersistentLockFlags : uint32_t
{
    kLockNone = 0,
    kLockMain = 1,
    kLockIntegration = 2,
};

// Options a stream is opened with when its (unremapped) path names a built-in resource file.
inline constexpr const char kDefaultResourcesPath[] = "library/durez default resources";
inline constexpr const char kEditorResourcesPath[] = "library/durez editor resources";
inline constexpr const char kBuiltinExtraResourcesPath[] = "Resources/durez_builtin_extra";
inline constexpr size_t kPersistentManagerCacheSize = 7168;

// One per file index.
struct StreamEntry
{
    SerializedFileReader* reader = nullptr;
    dynamic_array<int64_t>* excludedPathIDs = nullptr; // label kMemSerialization, null until first use
    int32_t loadResult = 0;                            // 0 ok / never tried, 1 too new, -1 invalid
    // Companion "resG" / "res" images handed to the reader; owned here, freed after the reader.
    ResourceImageGroup resourceImages;
};

// file index <-> file ID of one stream's file: a vector of pairs in ascending key order.
class FileIndexMap
{
public:
    // -1 when absent.
    int32_t Find(int32_t key) const;
    void Set(int32_t key, int32_t value);
    void Clear() { m_Pairs.clear(); }
    size_t Size() const { return m_Pairs.size(); }
    // The largest key, -1 when empty.
    int32_t LastKey() const { return m_Pairs.empty() ? -1 : m_Pairs.back().first; }

private:
    std::vector<std::pair<int32_t, int32_t>, stl_allocator<std::pair<int32_t, int32_t>, kMemSerializationId>>
        m_Pairs;
};

class PersistentManager
{
public:
    explicit PersistentManager(MemLabelId label);
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // ---- Path table (the subclass; callers hold the main mutex) ----
    virtual int32_t InsertExternalReference(const ExternalReference& reference, int32_t create) = 0;
    // -1 when the path is unknown and create is not exactly 1.
    virtual int32_t InsertPathName(const char* path, int32_t create) = 0;
    virtual core::string GetPathName(int32_t fileIndex) const = 0;
    virtual ExternalReference GetExternalReference(int32_t fileIndex) const = 0;

    // ---- Locking ----
    void Lock(uint32_t lockFlags);   // locks the named mutexes (main first)
    void Unlock(uint32_t lockFlags); // unlocks them (integration first)
    bool TryLockIntegrationMutex() { return m_IntegrationMutex.TryLock(); }
    void UnlockIntegrationMutex() { m_IntegrationMutex.Unlock(); }
    Mutex& GetMainMutex() { return m_MainMutex; }

    // ---- Files ----
    size_t GetStreamCount() const { return m_Streams.size(); }
    // Opens the file when needed. Caller holds the main mutex; valid until a stream is added.
    StreamEntry* GetStreamEntry(int32_t fileIndex);
    SerializedFileReader* GetSerializedFileForIndex(int32_t fileIndex, uint32_t lockFlags = kLockNone);
    SerializedFileReader* GetSerializedFileForPath(const char* path, uint32_t lockFlags = kLockNone);
    // Empty for success or a missing file; the too-new or invalid message otherwise (not logged).
    core::string GetLoadErrorMessage(const char* path);
    static core::string FormatLoadErrorMessage(const char* path, int32_t loadResult);
    // Empty replacement erases the entry matching path (ASCII case ignored).
    void SetPathRemap(const char* path, const char* replacement);
    core::string ResolvePathForOpening(const core::string& path);
    void ListPathIDsInFile(const char* path, dynamic_array<int64_t>& output);
    void ListObjectsInFile(const char* path, dynamic_array<int64_t>& pathIDs,
                           dynamic_array<const RuntimeTypeRecord*>& types);
    // Releases every open stream without excluded path IDs; returns the number unloaded.
    size_t UnloadUnusedStreams();
    void UnloadStreamByPath(const char* path, int32_t mode);
    bool IsPathKeptLoaded(const char* path);
    // The file-index maps of a stream (tests and tools); -1 when absent.
    int32_t GlobalToLocalFileID(int32_t fileIndex, int32_t otherFileIndex);
    int32_t LocalToGlobalFileIndex(int32_t fileIndex, int32_t fileID);

    // ---- Identifiers ----
    int32_t GetInstanceIDFromPathAndPathID(const char* path, int64_t pathID);
    // fileIndex -1: the active read file. Path ID 0 gives 0 without locking.
    int32_t LocalIdentifierToInstanceIDInFile(int32_t fileIndex, const LocalIdentifier& local,
                                              uint32_t lockFlags);
    // fileIndex -1: the active write file. False (null pair) for run-time objects, and (asserted)
    // when no write file is selected. A file the write file does not list yet gets the next file
    // ID: appended to the write file's reader when it is open, else only recorded in its maps
    // (LocalToGlobalFileIndex lists them for the writer).
    bool InstanceIDToLocalIdentifierInFile(int32_t instanceID, int32_t fileIndex, LocalIdentifier& output);
    // The file PPtr writes with kTransferFileReferences are relative to; -1 for none. Writers of
    // serialized files set it around each file's object writes (ActiveWriteFileScope).
    void SetActiveWriteFileIndex(int32_t fileIndex);
    int32_t GetActiveWriteFileIndex();
    int32_t GetActiveReadFileIndex() const { return m_ActiveReadFileIndex; }
    bool InstanceIDToGlobalIdentifier(int32_t instanceID, GlobalIdentifier& output);
    const RuntimeTypeRecord* GetSerializedClassOfInstanceID(int32_t instanceID);
    // Per ID, appends its stored type (null when unknown) and its identifier (file index -1 when unknown).
    void GetSerializedClassesOfInstanceIDs(const int32_t* instanceIDs, size_t count,
                                           dynamic_array<const RuntimeTypeRecord*>& types,
                                           dynamic_array<GlobalIdentifier>& identifiers);
    SerializedFileReader* GetSerializedFileIfObjectAvailable(int32_t fileIndex, int64_t pathID,
                                                             uint32_t lockFlags = kLockNone);
    bool IsPersistentObjectAvailable(int32_t instanceID);
    // mode 1 also excludes the path ID from its file, so the object is never loaded again.
    void MakeObjectUnpersistent(int32_t instanceID, int32_t mode);
    Remapper& GetRemapper() { return *m_Remapper; }

    // ---- Production, reading and integration (LoadingAndIntegration.cpp) ----
    Object* ProduceObject(SerializedFileReader& reader, int32_t fileIndex, int64_t pathID, int32_t instanceID,
                          uint32_t lockFlags);
    ActivationRecord* FindOrProduceActivationRecord(SerializedFileReader& reader, int32_t fileIndex,
                                                    int64_t pathID, int32_t instanceID, bool readRequested,
                                                    uint32_t lockFlags);
    Object* ReadObjectThreaded(int32_t instanceID, const GlobalIdentifier& identifier,
                               SerializedFileReader* reader, bool persistent, uint32_t lockFlags);
    Object* LoadObject(int32_t instanceID, uint32_t lockFlags);
    void ReadUnreadActivationObjects(uint32_t lockFlags);
    void LoadObjectsThreaded(const int32_t* instanceIDs, size_t count, LoadProgress& progress, bool sort);
    // 0 done, 1 the file could not be opened. pathIDs null and count -1: every object of the file.
    int32_t LoadFileCompletelyThreaded(const char* path, const int64_t* pathIDs, int32_t* outInstanceIDs,
                                       int64_t count, uint32_t flags, LoadProgress& progress,
                                       uint32_t lockFlags);
    int32_t LoadFileCompletely(const char* path);
    Object* FindOrProduceObject(int32_t instanceID, uint32_t lockFlags);
    Object* FindCompletedActivationObject(int32_t instanceID);
    Object* FindActivationObject(int32_t instanceID, uint32_t lockFlags);
    void FilterLoadedOrQueuedInstanceIDs(int32_t* instanceIDs, size_t count, uint32_t lockFlags);
    // Caller acquired the integration mutex with TryLockIntegrationMutex; it is released here.
    void IntegrateThreadedObject(int32_t instanceID);
    // Main thread only. Waits for a threaded load in progress (takes the main mutex to take the
    // records), then enters and awakens every read object in class order.
    void IntegrateAllThreadedObjects();
    void LoadRemainingAndIntegrate(uint32_t lockFlags);
    void ExtractActivationObjects(const int32_t* instanceIDs, size_t count, AwakeFromLoadQueue& queue,
                                  uint32_t lockFlags);
    void CollectActivationInstanceIDs(dynamic_array<int32_t>& output, uint32_t lockFlags);
    size_t GetActivationRecordCount();
    Object* FindOrLoadPersistentObject(int32_t instanceID);
    bool ReloadFromDisk(Object& object);

protected:
    // Appends an empty stream and two empty file-index maps. Caller holds the main mutex.
    void AddStream();

private:
    using RemapPair = std::pair<core::string, core::string>;
    using ActivationTable =
        std::unordered_map<int32_t, ActivationRecord, std::hash<int32_t>, std::equal_to<int32_t>,
                           stl_allocator<std::pair<const int32_t, ActivationRecord>, kMemManagerId>>;

    void UnloadStreamEntry(StreamEntry& entry, int32_t mode);
    void ReleaseStream(int32_t fileIndex, int32_t mode);
    void OpenStream(int32_t fileIndex);
    void BuildStreamFileIndexMaps(int32_t fileIndex);
    bool IsPathIDExcluded(const StreamEntry& entry, int64_t pathID) const;
    void ExcludePathIDFromStream(int32_t instanceID);
    Object* TakeCompletedActivationObject(int32_t instanceID);
    void CompleteActivationRecord(int32_t instanceID, const TypeTree* tree, bool typeChecked,
                                  uint32_t lockFlags);
    void ExtractAllActivationObjects(AwakeFromLoadQueue& queue, dynamic_array<Object*>& failed);
    void ReadBatchOfUnreadRecords(dynamic_array<BatchRecord>& batch, uint32_t lockFlags);
    bool PreallocateRange(int32_t fileIndex, const dynamic_array<int64_t>& pathIDs, int32_t* output);

    MemLabelId m_Label;
    dynamic_array<StreamEntry> m_Streams;
    std::vector<FileIndexMap> m_GlobalToLocal;
    std::vector<FileIndexMap> m_LocalToGlobal;
    Remapper* m_Remapper = nullptr;
    std::vector<RemapPair, stl_allocator<RemapPair, kMemSerializationId>> m_PathRemaps;
    int32_t m_ActiveReadFileIndex = -1;
    int32_t m_ActiveWriteFileIndex = -1;
    std::set<core::string, std::less<core::string>, stl_allocator<core::string, kMemSerializationId>>
        m_KeptPaths;
    ActivationTable m_Activation;
    Mutex m_MainMutex;
    Mutex m_IntegrationMutex;
    Mutex m_KeptPathMutex;
};

// Selects the write file for the scope's length (for writers of serialized files) and restores the
// previous selection. The write file must be open (have a reader) for references into other files.
class ActiveWriteFileScope
{
public:
    explicit ActiveWriteFileScope(int32_t fileIndex);
    // The file at path (named when new).
    explicit ActiveWriteFileScope(const char* path);
    ~ActiveWriteFileScope();
    ActiveWriteFileScope(const ActiveWriteFileScope&) = delete;
    ActiveWriteFileScope& operator=(const ActiveWriteFileScope&) = delete;

private:
    int32_t m_Previous = -1;
};

// The single instance: created with the path-name manager, installs the object and game-manager
// service tables. A second Init while one exists does nothing.
void InitPersistentManager();
void CleanupPersistentManager();
PersistentManager* GetPersistentManagerPtr();
PersistentManager& GetPersistentManager();

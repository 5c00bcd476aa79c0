#pragma once
// PersistentManager: owns every serialized file the engine has opened (one StreamEntry per file
// index) and the correspondence between objects stored in those files and live engine objects.
// Files are named by file index (assigned by the path-name subclass), objects inside a file by
// their 64-bit path ID, live objects by instance ID; the Remapper joins the last two. Producing,
// reading and integrating persistent objects is the loading unit's (LoadingAndIntegration.h): it
// works on the activation table this manager holds.
//
// Ownership: the single instance is created by InitPersistentManager and destroyed by
// CleanupPersistentManager. It owns its readers, their resource images, the remapper and the
// activation table with its records (not the produced objects once they are integrated; objects
// never integrated are deleted with the manager).
//
// Threads: the loading thread and the main thread both enter. Streams, file-index maps, path
// tables and the remapper are guarded by the main mutex, held only around those table changes:
// never while a file is parsed (a stream opens into a reader of its own and is entered under the
// lock afterwards) nor while an object is transferred. Object reads, and the active read file,
// are serialized by the read mutex, which a load holds across its whole batch so that
// integrating everything waits for it; main-thread look-ups never take it. Releasing streams
// (unloading files) takes it too: a read in progress on another thread resolves its references
// through the file's maps, so it ends before they are emptied. The activation table
// is guarded by the integration mutex (the table's own); the kept-path set by its own mutex.
// Lock order: read, then main, then integration or kept-path; the object-table lock is always
// taken last. A thread holding the main mutex never waits for the read mutex: a caller that
// reads with the main mutex held takes the read mutex first. PersistentLockFlags name the main
// and integration mutexes a caller already holds; an operation takes the missing ones
// (PersistentLocks) and releases them before it returns. The main thread only try-locks the
// integration mutex for per-frame integration. AwakeFromLoad runs on the main thread only.

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/File/CachedReader.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class Object;
class SerializedFileReader;
struct RuntimeTypeRecord;

// Whether naming a path (or an external reference) gives it a file index when it has none.
enum class PathInsertMode : int32_t
{
    kFindOnly = 0, // a path not named before gives -1
    kCreate = 1,   // a path not named before gets the next file index
};

// What unloading a stream does with the path IDs excluded from its file.
enum class StreamUnloadMode : int32_t
{
    kKeepExcludedPathIDs = 0,   // objects excluded from the file stay excluded when it opens again
    kForgetExcludedPathIDs = 1, // the exclusions are dropped with the reader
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
    // The last open's result; kSerializedFileOK also while never tried.
    SerializedFileInitResult loadResult = kSerializedFileOK;
    // The message of the last failed open (FormatLoadErrorMessage with the reader's rejection line).
    core::string loadError;
    // Companion "resG" / "res" images handed to the reader; owned here, freed after the reader.
    ResourceImageGroup resourceImages;
    // The handle of the scene the open file was last loaded for; 0 for none. Goes with the reader.
    int32_t sceneHandle = 0;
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
    // The stream table is allocated under label (the manager's own); readers, their exclusion
    // lists and the remapper under kMemSerialization.
    explicit PersistentManager(MemLabelId label);
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // ---- Path table (the subclass; callers hold the main mutex) ----
    virtual int32_t InsertExternalReference(const ExternalReference& reference, PathInsertMode mode) = 0;
    // -1 when the path is unknown and mode is not kCreate.
    virtual int32_t InsertPathName(const char* path, PathInsertMode mode) = 0;
    virtual core::string GetPathName(int32_t fileIndex) const = 0;
    virtual ExternalReference GetExternalReference(int32_t fileIndex) const = 0;

    // ---- Locking ----
    void Lock(PersistentLockFlags flags);   // locks the named mutexes (main first)
    void Unlock(PersistentLockFlags flags); // unlocks them (integration first)
    bool TryLockIntegrationMutex() { return m_Activation.GetMutex().TryLock(); }
    void UnlockIntegrationMutex() { m_Activation.GetMutex().Unlock(); }
    Mutex& GetMainMutex() { return m_MainMutex; }
    // Serializes object reads (recursive). Taken before the main mutex, never while holding it alone.
    Mutex& GetReadMutex() { return m_ReadMutex; }

    // ---- Files ----
    size_t GetStreamCount() const { return m_Streams.size(); }
    // The file's entry, its reader null while the file is not open: never opens (a file is opened
    // by the calls below, which parse it without the main mutex). Caller holds the main mutex; valid
    // until a stream is added. Null for an index without a stream.
    StreamEntry* GetStreamEntry(int32_t fileIndex);
    SerializedFileReader*
    GetSerializedFileForIndex(int32_t fileIndex, PersistentLockFlags held = PersistentLockFlags::kLockNone);
    SerializedFileReader* GetSerializedFileForPath(const char* path,
                                                   PersistentLockFlags held = PersistentLockFlags::kLockNone);
    // The reader of the file with one more reference (SerializedFileRelease it), so that it outlives
    // an unload while it is read without the main mutex; null when the file cannot be opened. The
    // file is parsed without the main mutex unless the caller holds it.
    SerializedFileReader*
    RetainSerializedFileForIndex(int32_t fileIndex,
                                 PersistentLockFlags held = PersistentLockFlags::kLockNone);
    // The same, null also when the object is not in the file or is excluded from it.
    SerializedFileReader*
    RetainSerializedFileIfObjectAvailable(int32_t fileIndex, int64_t pathID,
                                          PersistentLockFlags held = PersistentLockFlags::kLockNone);
    // Empty for success or a missing file; the too-new or invalid message otherwise, with the cause
    // found (not logged here). The file is opened if it has no reader yet; that open logs its failure
    // unless logOpenFailure is false (for a caller that logs the message itself).
    core::string GetLoadErrorMessage(const char* path, bool logOpenFailure = true);
    // The too-new or invalid message for path, followed by the cause (SerializedFileRejectionLine)
    // when one is given; empty for kSerializedFileOK.
    static core::string FormatLoadErrorMessage(const char* path, SerializedFileInitResult loadResult,
                                               const core::string& cause = core::string());
    // Empty replacement erases the entry matching path (ASCII case ignored).
    void SetPathRemap(const char* path, const char* replacement);
    core::string ResolvePathForOpening(const core::string& path);
    void ListPathIDsInFile(const char* path, dynamic_array<int64_t>& output);
    void ListObjectsInFile(const char* path, dynamic_array<int64_t>& pathIDs,
                           dynamic_array<const RuntimeTypeRecord*>& types);
    // Releases every open stream without excluded path IDs; returns the number unloaded. Like every
    // release, waits for a read in progress on another thread to end first.
    size_t UnloadUnusedStreams();
    void UnloadStreamByPath(const char* path, StreamUnloadMode mode);
    bool IsPathKeptLoaded(const char* path);
    // ---- Scene files ----
    // Tags the open file at path with the scene handle (a later tag replaces an earlier one); false,
    // and nothing tagged, when the file is not open. The main mutex is taken (a caller may hold it).
    bool TagLoadedFileWithScene(const char* path, int32_t sceneHandle);
    // The tag of the open file at path; 0 when it has none or is not open.
    int32_t GetSceneTagOfFile(const char* path);
    // Releases every open file tagged with the scene handle (handle 0 names no scene), keeping their
    // excluded path IDs, once a read in progress on another thread has ended. The count released.
    size_t UnloadFilesTaggedWithScene(int32_t sceneHandle);
    // The file-index maps of a stream (tests and tools); -1 when absent.
    int32_t GlobalToLocalFileID(int32_t fileIndex, int32_t otherFileIndex);
    int32_t LocalToGlobalFileIndex(int32_t fileIndex, int32_t fileID);

    // ---- Identifiers ----
    int32_t GetInstanceIDFromPathAndPathID(const char* path, int64_t pathID);
    // fileIndex -1: the active read file. Path ID 0 gives 0 without locking.
    int32_t LocalIdentifierToInstanceIDInFile(int32_t fileIndex, const LocalIdentifier& local,
                                              PersistentLockFlags held);
    // fileIndex -1: the active write file. False (null pair) for run-time objects, and (asserted)
    // when no write file is selected. A file the write file does not list yet gets the next file
    // ID: appended to the write file's reader when it is open, else only recorded in its maps
    // (LocalToGlobalFileIndex lists them for the writer).
    bool InstanceIDToLocalIdentifierInFile(int32_t instanceID, int32_t fileIndex, LocalIdentifier& output);
    // The file PPtr writes with kTransferFileReferences are relative to; -1 for none. Writers of
    // serialized files set it around each file's object writes (ActiveWriteFileScope).
    void SetActiveWriteFileIndex(int32_t fileIndex);
    int32_t GetActiveWriteFileIndex();
    // The file the calling thread's read in progress resolves file-relative references in; -1 while
    // this thread runs no read (whatever other threads read). Readers set it around each object read
    // with the read mutex held.
    int32_t GetActiveReadFileIndex() const;
    void SetActiveReadFileIndex(int32_t fileIndex);
    bool InstanceIDToGlobalIdentifier(int32_t instanceID, GlobalIdentifier& output);
    const RuntimeTypeRecord* GetSerializedClassOfInstanceID(int32_t instanceID);
    // Per ID, appends its stored type (null when unknown) and its identifier (file index -1 when unknown).
    void GetSerializedClassesOfInstanceIDs(const int32_t* instanceIDs, size_t count,
                                           dynamic_array<const RuntimeTypeRecord*>& types,
                                           dynamic_array<GlobalIdentifier>& identifiers);
    SerializedFileReader*
    GetSerializedFileIfObjectAvailable(int32_t fileIndex, int64_t pathID,
                                       PersistentLockFlags held = PersistentLockFlags::kLockNone);
    bool IsPersistentObjectAvailable(int32_t instanceID);
    // kExcludeFromFile also excludes the path ID from its file, so the object is never loaded again.
    void MakeObjectUnpersistent(int32_t instanceID, UnpersistMode mode);
    // MakeObjectUnpersistent for each ID in turn, with the main mutex and the object-table lock taken
    // once for the whole batch.
    void MakeObjectsUnpersistent(const int32_t* instanceIDs, size_t count, UnpersistMode mode);
    Remapper& GetRemapper() { return *m_Remapper; }

    // The records of objects being loaded (LoadingAndIntegration.h works on them). Guarded by the
    // integration mutex, which the table carries.
    ActivationTable& GetActivationTable() { return m_Activation; }

protected:
    // Appends an empty stream and two empty file-index maps. Caller holds the main mutex.
    void AddStream();

private:
    using RemapPair = std::pair<core::string, core::string>;

    void UnloadStreamEntry(StreamEntry& entry, StreamUnloadMode mode);
    void ReleaseStream(int32_t fileIndex, StreamUnloadMode mode);
    // Opens the file when it has no reader yet, parsing it with the main mutex released (unless the
    // caller holds it) and entering the reader under it; a reader another thread entered meanwhile wins.
    // True when the file was open on return (false: unnamed, missing or rejected). Another thread may
    // release the stream as soon as the main mutex is given back: see WithOpenStream.
    bool OpenStreamOutsideMainLock(int32_t fileIndex, bool logFailure = true);
    // Opens the file as above, then calls use(entry) with the main mutex held (taken unless held) and
    // returns its result. A stream released by another thread between the open and the lock (an unload
    // of unused files on the loading thread) is opened again, so that a file that can be opened is
    // never seen closed. Entry is null for an index without a stream.
    template <class Use>
    auto WithOpenStream(int32_t fileIndex, PersistentLockFlags held, bool logFailure, Use&& use);
    // Caller holds the main mutex. Enters a parsed reader (or its failure) for the file; false when
    // the file has a reader already or the open failed, and the reader and images were released. A
    // failure is logged (when logFailure) once per change of result.
    bool EnterOpenedStream(int32_t fileIndex, const core::string& path, SerializedFileReader* reader,
                           ResourceImageGroup& images, SerializedFileInitResult result, bool logFailure);
    void BuildStreamFileIndexMaps(int32_t fileIndex);
    // GetSerializedFileIfObjectAvailable for an open file; caller holds the main mutex.
    SerializedFileReader* ReaderIfObjectAvailable(int32_t fileIndex, int64_t pathID);
    // With kExcludeFromFile: opens, without the main mutex, the files of the IDs that are not open,
    // so that their exclusions can be recorded under it. Appends the files it opened to `opened`.
    void OpenFilesForExclusion(const int32_t* instanceIDs, size_t count, UnpersistMode mode,
                               dynamic_array<int32_t>& opened);
    // Caller holds the main mutex: whether every file of `opened` still has its reader.
    bool AreStreamsOpen(const dynamic_array<int32_t>& opened);
    bool IsPathIDExcluded(const StreamEntry& entry, int64_t pathID) const;
    void ExcludePathIDFromStream(int32_t instanceID);
    // The body of MakeObjectUnpersistent; `live` is the object the table holds for the ID, or null.
    // Caller holds the main mutex.
    void UnpersistLocked(int32_t instanceID, Object* live, UnpersistMode mode);

    dynamic_array<StreamEntry> m_Streams;
    std::vector<FileIndexMap> m_GlobalToLocal;
    std::vector<FileIndexMap> m_LocalToGlobal;
    Remapper* m_Remapper = nullptr;
    std::vector<RemapPair, stl_allocator<RemapPair, kMemSerializationId>> m_PathRemaps;
    // Written only by the thread that holds the read mutex; m_ActiveReadThread names it while set.
    int32_t m_ActiveReadFileIndex = -1;
    std::atomic<pthread_t> m_ActiveReadThread{pthread_t()};
    int32_t m_ActiveWriteFileIndex = -1;
    std::set<core::string, std::less<core::string>, stl_allocator<core::string, kMemSerializationId>>
        m_KeptPaths;
    ActivationTable m_Activation;
    Mutex m_ReadMutex;
    Mutex m_MainMutex;
    Mutex m_KeptPathMutex;
};

// Takes the mutexes `needed` names that `held` does not (main first) and releases them at scope end
// (integration first). Flags() names every mutex held inside the scope, for the calls made there.
class PersistentLocks
{
public:
    PersistentLocks(PersistentManager& manager, PersistentLockFlags needed, PersistentLockFlags held)
        : m_Manager(manager), m_Taken(needed & ~held), m_Flags(held | needed)
    {
        m_Manager.Lock(m_Taken);
    }
    ~PersistentLocks() { m_Manager.Unlock(m_Taken); }
    PersistentLocks(const PersistentLocks&) = delete;
    PersistentLocks& operator=(const PersistentLocks&) = delete;
    PersistentLockFlags Flags() const { return m_Flags; }

private:
    PersistentManager& m_Manager;
    PersistentLockFlags m_Taken;
    PersistentLockFlags m_Flags;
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

// Tests: called on the opening thread once a stream is open and before the main mutex is taken again
// to use it, the point at which another thread may release the stream. Null for none.
using StreamOpenedHookForTests = void (*)(PersistentManager& manager, int32_t fileIndex);
void SetStreamOpenedHookForTests(StreamOpenedHookForTests hook);
// Tests: called on a releasing thread when it finds another thread's read in progress, just before it
// waits for that read to end. Null for none.
using ReleaseWaitsForReadHookForTests = void (*)(PersistentManager& manager);
void SetReleaseWaitsForReadHookForTests(ReleaseWaitsForReadHookForTests hook);

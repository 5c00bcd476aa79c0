/*
 * Keeps serialized files open by file index and translates between instance IDs, global
 * identifiers (file index and path ID) and the local identifiers stored inside files. A look-up
 * checks the stream under the main mutex, parses the file without it, then locks again to enter
 * the reader and build the file's two index maps; WithOpenStream wraps this sequence and retries
 * when another thread releases the stream in between. Unloads take the read mutex before the main
 * one. Making an object unpersistent can record its path ID in the open stream, which hides it
 * from later look-ups.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>
#include <atomic>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManagerServices.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Serialize/ConversionRegistry.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileRejection.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/StringUtility.h"

using enum PersistentLockFlags;
using enum PathInsertMode;

namespace
{
// Companion resource images, in slot order; the last slot stays empty.
constexpr const char* kResourceImageExtensions[] = {"resG", "res"};

// Clears each slot as its image is destroyed, because a stream entry outlives its images: the same
// group is filled again when the file is reopened and destroyed again at the next release.
void DestroyResourceImages(ResourceImageGroup& images)
{
    for (ResourceImage*& image : images.resourceImages)
    {
        DestroyResourceImage(image);
        image = nullptr;
    }
}

// The object in the instance-ID map, without loading it (ObjectFromInstanceID loads on a miss).
Object* FindLiveObject(int32_t instanceID)
{
    // The filter works in place on a one-element array, and a probe of 0 afterwards is taken to
    // mean that the object is loaded. An instance ID of 0 would look the same, so it is ruled out
    // separately.
    int32_t probe = instanceID;
    FilterLoadedInstanceIDs(&probe, 1);
    return probe == 0 && instanceID != 0 ? InstanceIDToObjectLocked(instanceID, InstanceIDLockMode::kLocked)
                                         : nullptr;
}

bool IsBuiltinResourcePath(const core::string& path)
{
    return EqualsIgnoringASCIICase(path.c_str(), kDefaultResourcesPath) ||
           EqualsIgnoringASCIICase(path.c_str(), kEditorResourcesPath);
}

// A file released again after every open is given up on after this many opens (logged), so that a
// look-up cannot spin while another thread keeps unloading.
constexpr int kStreamOpenAttempts = 8;

std::atomic<StreamOpenedHookForTests> g_StreamOpenedHook{nullptr};

void InvokeStreamOpenedHook(PersistentManager& manager, int32_t fileIndex)
{
    // The acquire load pairs with the release store in the setter, so a thread that sees the hook
    // also sees what was written before it was installed. The pointer is loaded once, so a hook
    // removed meanwhile cannot turn null between the test and the call.
    if (StreamOpenedHookForTests hook = g_StreamOpenedHook.load(std::memory_order_acquire))
        hook(manager, fileIndex);
}
} // namespace

void SetStreamOpenedHookForTests(StreamOpenedHookForTests hook)
{
    g_StreamOpenedHook.store(hook, std::memory_order_release);
}

namespace
{
std::atomic<ReleaseWaitsForReadHookForTests> g_ReleaseWaitsHook{nullptr};

// Holds the read mutex for a release: a read in progress on another thread resolves its references
// through the maps the release empties, so the release waits for it to end.
class ReleaseReadLock
{
public:
    explicit ReleaseReadLock(PersistentManager& manager) : m_Read(manager.GetReadMutex())
    {
        // The uncontended case takes the mutex here and skips the hook. The hook runs just when
        // another holder is found, and before the blocking Lock, so it can let that read finish;
        // called after Lock it would come too late to observe the wait.
        if (m_Read.TryLock())
            return;
        if (ReleaseWaitsForReadHookForTests hook = g_ReleaseWaitsHook.load(std::memory_order_acquire))
            hook(manager);
        m_Read.Lock();
    }
    ~ReleaseReadLock() { m_Read.Unlock(); }
    ReleaseReadLock(const ReleaseReadLock&) = delete;
    ReleaseReadLock& operator=(const ReleaseReadLock&) = delete;

private:
    Mutex& m_Read;
};
} // namespace

void SetReleaseWaitsForReadHookForTests(ReleaseWaitsForReadHookForTests hook)
{
    g_ReleaseWaitsHook.store(hook, std::memory_order_release);
}

// ---- FileIndexMap ----

int32_t FileIndexMap::Find(int32_t key) const
{
    // The pairs are sorted by key, so the first pair not below the key is either the match or
    // proof that there is none. With keys 0, 2 and 5, looking for 3 stops at 5 and gives -1.
    // Callers treat -1 as "no such file", so it must not be stored as a value.
    auto it = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), key,
                               [](const std::pair<int32_t, int32_t>& p, int32_t k) { return p.first < k; });
    return it != m_Pairs.end() && it->first == key ? it->second : -1;
}

void FileIndexMap::Set(int32_t key, int32_t value)
{
    // Inserting at the lower bound keeps the order that Find depends on. A key that is already
    // present has its value replaced, so the map holds one pair per key and the last value set
    // wins.
    auto it = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), key,
                               [](const std::pair<int32_t, int32_t>& p, int32_t k) { return p.first < k; });
    if (it != m_Pairs.end() && it->first == key)
        it->second = value;
    else
        m_Pairs.insert(it, {key, value});
}

// ---- Construction ----

PersistentManager::PersistentManager(MemLabelId label) : m_Streams(label)
{
    m_Remapper = NEW_WITH_LABEL(Remapper, kMemSerialization)();
}

PersistentManager::~PersistentManager()
{
    // Locks main before integration, in the same order as Lock. Produced objects are deleted while
    // the streams and the remapper still exist; the remapper goes last.
    Mutex::AutoLock lock(m_MainMutex);
    {
        // Objects produced but never integrated belong to no one else.
        Mutex::AutoLock integration(m_Activation.GetMutex());
        m_Activation.DeleteObjectsAndClear();
    }
    for (StreamEntry& entry : m_Streams)
        UnloadStreamEntry(entry, StreamUnloadMode::kForgetExcludedPathIDs);
    DeleteWithLabel(m_Remapper, kMemSerialization);
    m_Remapper = nullptr;
}

void PersistentManager::Lock(PersistentLockFlags flags)
{
    // The main mutex is taken before the integration mutex, and Unlock gives them back in reverse.
    // Code that needs both must keep this order, since two threads taking them in opposite orders
    // could each wait for the other.
    if (HasFlag(flags, kLockMain))
        m_MainMutex.Lock();
    if (HasFlag(flags, kLockIntegration))
        m_Activation.GetMutex().Lock();
}

void PersistentManager::Unlock(PersistentLockFlags flags)
{
    if (HasFlag(flags, kLockIntegration))
        m_Activation.GetMutex().Unlock();
    if (HasFlag(flags, kLockMain))
        m_MainMutex.Unlock();
}

// The three arrays grow together, so one file index addresses a stream and both of its index maps.
// Adding to one alone would shift the maps against the streams and make range checks against one
// array's size wrong for the others.
void PersistentManager::AddStream()
{
    Mutex::AutoLock lock(m_MainMutex);
    m_Streams.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

// ---- Files ----

StreamEntry* PersistentManager::GetStreamEntry(int32_t fileIndex)
{
    // Gives null for an index out of range, including the -1 of a failed path look-up, so callers
    // can pass that result straight in. The pointer goes into m_Streams: use it under the main
    // mutex and not across a call that may add a stream.
    if (fileIndex < 0 || size_t(fileIndex) >= m_Streams.size())
        return nullptr;
    return &m_Streams[size_t(fileIndex)];
}

namespace
{
// One parse of a stream's file, made without any manager lock.
struct ParsedStream
{
    SerializedFileReader* reader = nullptr;
    ResourceImageGroup images;
    SerializedFileInitResult result = kSerializedFileInvalid;
};

// The caller owns the reader and the images of the result, also when the parse failed, and has to
// release both. A null reader means that it could not be created, and then there are no images
// either.
ParsedStream ParseStreamFile(const core::string& path, const core::string& resolved)
{
    ParsedStream parsed;
    // Built-in files are recognised by the path before the remap, because the remap gives the
    // default resources a different name on disk. The file and its companions are opened by the
    // resolved path.
    const uint32_t options = IsBuiltinResourcePath(path) ? uint32_t(kTransferBuiltinResources) : 0u;
    parsed.reader = CreateSerializedFileReader(kMemSerialization);
    if (parsed.reader == nullptr)
        return parsed;
    for (size_t slot = 0; slot < std::size(kResourceImageExtensions); ++slot)
    {
        // The extension is appended to the whole name: for "Data/level0" the files tried are
        // "Data/level0.resG" and "Data/level0.res". A companion that does not exist leaves its
        // slot empty, so the slot number still tells which of the two was found.
        const core::string companion = resolved + "." + kResourceImageExtensions[slot];
        if (RegularFileExists(companion))
            parsed.images.resourceImages[slot] = CreateResourceImage(companion);
    }
    parsed.result =
        SerializedFileInitializeRead(*parsed.reader, resolved.c_str(), parsed.images,
                                     kPersistentManagerCacheSize, options, 0, kSerializedFileEndOfStream);
    return parsed;
}
} // namespace

// Works in three steps: check the stream and copy its path under the main mutex, parse without it,
// then lock again and enter the result. Several threads may parse the same file at once; the first
// to enter its reader wins and the others discard theirs. A true result describes the moment of
// return, as the stream can be released once the mutex is free.
bool PersistentManager::OpenStreamOutsideMainLock(int32_t fileIndex, bool logFailure)
{
    core::string path;
    {
        Mutex::AutoLock lock(m_MainMutex);
        if (fileIndex < 0 || size_t(fileIndex) >= m_Streams.size())
            return false;
        if (m_Streams[size_t(fileIndex)].reader != nullptr)
            return true;
        path = GetPathName(fileIndex);
    }
    // An unknown index or a path registered as null or empty gives an empty name, and there is no
    // file to try for it.
    if (path.empty())
        return false;
    const core::string resolved = ResolvePathForOpening(path);
    if (!RegularFileExists(resolved))
        return false;
    // The reader's reasons go into the one line that reports the failure (below, or the caller's),
    // not into lines of their own on every attempt.
    ParsedStream parsed;
    {
        SerializedFileQuietParseScope quiet;
        parsed = ParseStreamFile(path, resolved);
    }
    if (parsed.reader == nullptr)
        return false;
    Mutex::AutoLock lock(m_MainMutex);
    EnterOpenedStream(fileIndex, path, parsed.reader, parsed.images, parsed.result, logFailure);
    // The stream is asked, not the result of EnterOpenedStream: that one is false when another
    // thread's reader was already in place, and the file is open in that case too.
    return m_Streams[size_t(fileIndex)].reader != nullptr;
}

// Opens the stream, takes the main mutex unless the caller holds it, and runs the functor under
// it, so what the functor sees cannot be released while it runs. The functor is also called when
// the file could not be opened: it must accept a null entry (bad index) and an entry without a
// reader. A result that has to outlive the lock must be retained inside the functor.
template <class Use>
auto PersistentManager::WithOpenStream(int32_t fileIndex, PersistentLockFlags held, bool logFailure,
                                       Use&& use)
{
    for (int attempt = 1;; ++attempt)
    {
        const bool opened = OpenStreamOutsideMainLock(fileIndex, logFailure);
        // When the caller holds the main mutex, no other thread can release the stream between the
        // open and the functor, so the hook has no gap to act in.
        if (opened && !HasFlag(held, kLockMain))
            InvokeStreamOpenedHook(*this, fileIndex);
        PersistentLocks locks(*this, kLockMain, held);
        StreamEntry* entry = GetStreamEntry(fileIndex);
        // Opened a moment ago but without a reader now means a release in between. Rounds 1 to 7
        // go back and open again, and leaving the loop body drops the lock so that the next parse
        // runs without it. Round 8 logs and passes the closed entry on. A failed open is not
        // repeated here, as trying at once would give the same answer.
        if (opened && entry != nullptr && entry->reader == nullptr)
        {
            // Released meanwhile by another thread: the file is still there to be opened again.
            if (attempt < kStreamOpenAttempts)
                continue;
            ErrorStringMsg("The file '%s' was unloaded each time it was opened (%d times); it is treated "
                           "as not open.",
                           GetPathName(fileIndex).c_str(), kStreamOpenAttempts);
        }
        return use(entry);
    }
}

// Runs under the main mutex and takes over the reader and the images on each path: they are stored
// in the entry or destroyed here, so the caller must not touch them afterwards. True means that
// this very reader was installed.
bool PersistentManager::EnterOpenedStream(int32_t fileIndex, const core::string& path,
                                          SerializedFileReader* reader, ResourceImageGroup& images,
                                          SerializedFileInitResult result, bool logFailure)
{
    StreamEntry& entry = m_Streams[size_t(fileIndex)];
    if (entry.reader != nullptr)
    {
        // Another thread opened the file meanwhile; its reader is the one in use.
        SerializedFileRelease(reader);
        DestroyResourceImages(images);
        return false;
    }
    const SerializedFileInitResult previous = entry.loadResult;
    entry.loadResult = result;
    entry.loadError.clear();
    // The text is built before the release because the rejection and the path name are read from
    // the reader. It is kept in the entry, where GetLoadErrorMessage finds it later without the
    // reader.
    if (result != kSerializedFileOK)
    {
        // The cause names the file as the manager knows it (the path before any remap).
        entry.loadError =
            FormatLoadErrorMessage(path.c_str(), result,
                                   SerializedFileRejectionLine(SerializedFileGetRejection(*reader),
                                                               path.c_str(), reader->GetPathName().c_str()));
        SerializedFileRelease(reader);
        DestroyResourceImages(images);
        // Every later use tries again; report the failure once per change of result.
        if (previous != result && logFailure)
            ErrorStringMsg("%s", entry.loadError.c_str());
        return false;
    }
    // The reader has to be in the entry before the maps are built, since the map builder fetches
    // it from there. Registering the externals can append streams, so the entry reference must not
    // be used after that call.
    entry.reader = reader;
    entry.resourceImages = images;
    BuildStreamFileIndexMaps(fileIndex);
    return true;
}

// Numbers the files as references inside this file do: 0 is the file itself and external w is w +
// 1. If file 5 lists files 7 and 2, its local-to-global map becomes 0 to 5, 1 to 7 and 2 to 2, and
// the other map is the reverse. The streams are addressed by index throughout, because registering
// an external may append to the arrays.
void PersistentManager::BuildStreamFileIndexMaps(int32_t fileIndex)
{
    SerializedFileReader* reader = m_Streams[size_t(fileIndex)].reader;
    const size_t count = reader->GetExternalCount();
    for (size_t w = 0; w < count; ++w)
    {
        const ExternalReference* external = reader->GetExternal(w);
        // A path not seen before gets a file index here, without its file being opened. A missing
        // external is skipped but still uses up its number, so later ones keep the file IDs that
        // stored references use.
        const int32_t other = external != nullptr ? InsertExternalReference(*external, kCreate) : -1;
        if (other < 0)
            continue;
        m_GlobalToLocal[size_t(fileIndex)].Set(other, int32_t(w + 1));
        m_LocalToGlobal[size_t(fileIndex)].Set(int32_t(w + 1), other);
    }
    // Set last, so that a file listing itself among its externals still translates its own index
    // to 0.
    m_GlobalToLocal[size_t(fileIndex)].Set(fileIndex, 0);
    m_LocalToGlobal[size_t(fileIndex)].Set(0, fileIndex);
}

// The returned reader carries no reference of its own, so it is good for as long as the caller
// keeps the stream from being released, for instance by holding the main mutex. A caller that uses
// it beyond that takes RetainSerializedFileForIndex.
SerializedFileReader* PersistentManager::GetSerializedFileForIndex(int32_t fileIndex,
                                                                   PersistentLockFlags held)
{
    if (fileIndex == -1)
        return nullptr;
    return WithOpenStream(fileIndex, held, true,
                          [](StreamEntry* entry) { return entry != nullptr ? entry->reader : nullptr; });
}

SerializedFileReader* PersistentManager::GetSerializedFileForPath(const char* path, PersistentLockFlags held)
{
    int32_t fileIndex = -1;
    {
        PersistentLocks locks(*this, kLockMain, held);
        fileIndex = InsertPathName(path, kCreate);
    }
    return GetSerializedFileForIndex(fileIndex, held);
}

SerializedFileReader* PersistentManager::RetainSerializedFileForIndex(int32_t fileIndex,
                                                                      PersistentLockFlags held)
{
    if (fileIndex == -1)
        return nullptr;
    return WithOpenStream(fileIndex, held, true,
                          [](StreamEntry* entry)
                          {
                              // Retained while the main mutex is still held: a release by another
                              // thread after that drops just the stream's reference and leaves the
                              // caller's reader usable. The caller pays this back with
                              // SerializedFileRelease.
                              SerializedFileReader* reader = entry != nullptr ? entry->reader : nullptr;
                              SerializedFileRetain(reader);
                              return reader;
                          });
}

SerializedFileReader* PersistentManager::RetainSerializedFileIfObjectAvailable(int32_t fileIndex,
                                                                               int64_t pathID,
                                                                               PersistentLockFlags held)
{
    if (fileIndex == -1)
        return nullptr;
    return WithOpenStream(fileIndex, held, true,
                          [&](StreamEntry*)
                          {
                              // The object check and the retain happen under one hold of the main
                              // mutex, so the object cannot be excluded or the stream released
                              // between the two.
                              SerializedFileReader* reader = ReaderIfObjectAvailable(fileIndex, pathID);
                              SerializedFileRetain(reader);
                              return reader;
                          });
}

core::string PersistentManager::GetLoadErrorMessage(const char* path, bool logOpenFailure)
{
    int32_t fileIndex = -1;
    {
        Mutex::AutoLock lock(m_MainMutex);
        fileIndex = InsertPathName(path, kCreate);
    }
    return WithOpenStream(fileIndex, kLockNone, logOpenFailure,
                          [&](StreamEntry* entry)
                          {
                              // An empty string means that there is nothing to report. A failed
                              // parse left its full text in the entry; a failure without one gets
                              // a message made from the result code and the path as the caller
                              // spelled it.
                              if (entry == nullptr || entry->loadResult == kSerializedFileOK)
                                  return core::string();
                              return entry->loadError.empty()
                                         ? FormatLoadErrorMessage(path, entry->loadResult)
                                         : entry->loadError;
                          });
}

core::string PersistentManager::FormatLoadErrorMessage(const char* path, SerializedFileInitResult loadResult,
                                                       const core::string& cause)
{
    core::string message;
    if (loadResult == kSerializedFileNewerVersion)
        FormatToString(
            message,
            "Failed to load '%s' because its serialized file version is higher than what this version "
            "of Durez supports.",
            path);
    else if (loadResult == kSerializedFileInvalid)
        FormatToString(message, "Unknown error occurred while loading '%s'.", path);
    // Results other than the two above leave the message empty, and the cause is dropped with it,
    // so that an empty return keeps meaning "no error text".
    if (!message.empty() && !cause.empty())
        message += " " + cause;
    return message;
}

// The list is kept sorted by lowered key. A null or empty replacement removes the pair, or does
// nothing when there is none; for a path already listed just the replacement changes and the first
// spelling stays.
void PersistentManager::SetPathRemap(const char* path, const char* replacement)
{
    Mutex::AutoLock lock(m_MainMutex);
    const core::string key = ToLowerASCII(path);
    auto it = std::lower_bound(m_PathRemaps.begin(), m_PathRemaps.end(), key,
                               [](const RemapPair& p, const core::string& k)
                               { return ToLowerASCII(p.first.c_str()) < k; });
    const bool found = it != m_PathRemaps.end() && ToLowerASCII(it->first.c_str()) == key;
    const bool erase = replacement == nullptr || replacement[0] == '\0';
    if (found && erase)
        m_PathRemaps.erase(it);
    else if (found)
        it->second = replacement;
    else if (!erase)
        m_PathRemaps.insert(it, RemapPair(core::string(path), core::string(replacement)));
}

core::string PersistentManager::ResolvePathForOpening(const core::string& path)
{
    Mutex::AutoLock lock(m_MainMutex);
    // One step only: a replacement is not looked up again, so a path remapped to itself, as the
    // built-in extra resources are, cannot loop. A path without a remap is opened under its own
    // name.
    for (const RemapPair& remap : m_PathRemaps)
    {
        if (EqualsIgnoringASCIICase(remap.first.c_str(), path.c_str()))
            return remap.second;
    }
    return path;
}

bool PersistentManager::IsPathIDExcluded(const StreamEntry& entry, int64_t pathID) const
{
    if (entry.excludedPathIDs == nullptr)
        return false;
    const dynamic_array<int64_t>& excluded = *entry.excludedPathIDs;
    return std::find(excluded.begin(), excluded.end(), pathID) != excluded.end();
}

void PersistentManager::ListPathIDsInFile(const char* path, dynamic_array<int64_t>& output)
{
    int32_t fileIndex = -1;
    {
        Mutex::AutoLock lock(m_MainMutex);
        fileIndex = InsertPathName(path, kCreate);
    }
    WithOpenStream(fileIndex, kLockNone, true,
                   [&](StreamEntry* entry)
                   {
                       if (entry == nullptr || entry->reader == nullptr)
                           return;
                       // The IDs are appended behind what the caller already has, and only the new
                       // part is filtered, in place. If the file gives 1, 2, 3 and 2 is excluded,
                       // 3 moves into the place of 2 and the array is cut by one. The write
                       // position never passes the read position, so no unread ID is overwritten.
                       const size_t first = output.size();
                       SerializedFileGetAllPathIDs(*entry->reader, output);
                       size_t kept = first;
                       for (size_t i = first; i < output.size(); ++i)
                       {
                           if (!IsPathIDExcluded(*entry, output[i]))
                               output[kept++] = output[i];
                       }
                       output.resize(kept);
                   });
}

void PersistentManager::ListObjectsInFile(const char* path, dynamic_array<int64_t>& pathIDs,
                                          dynamic_array<const RuntimeTypeRecord*>& types)
{
    int32_t fileIndex = -1;
    {
        Mutex::AutoLock lock(m_MainMutex);
        fileIndex = InsertPathName(path, kCreate);
    }
    WithOpenStream(fileIndex, kLockNone, true,
                   [&](StreamEntry* entry)
                   {
                       if (entry == nullptr || entry->reader == nullptr)
                           return;
                       dynamic_array<int64_t> all(kMemTempAlloc);
                       SerializedFileGetAllPathIDs(*entry->reader, all);
                       for (int64_t pathID : all)
                       {
                           if (IsPathIDExcluded(*entry, pathID))
                               continue;
                           // Both arrays get one element for each listed object, so entries at the
                           // same position belong together provided that the caller passes arrays
                           // of equal length.
                           pathIDs.push_back(pathID);
                           types.push_back(SerializedFileGetObjectType(*entry->reader, pathID));
                       }
                   });
}

// Closes the file but leaves the entry in place, so the file index stays valid and the stream can
// be opened again. Excluded path IDs live in the entry and not in the reader: in the keeping mode
// they survive the release, and the reopened file still hides those objects. The scene tag is
// reset and has to be set again after a reopen.
void PersistentManager::UnloadStreamEntry(StreamEntry& entry, StreamUnloadMode mode)
{
    if (mode == StreamUnloadMode::kForgetExcludedPathIDs && entry.excludedPathIDs != nullptr)
    {
        DeleteWithLabel(entry.excludedPathIDs, kMemSerialization);
        entry.excludedPathIDs = nullptr;
    }
    if (entry.reader != nullptr)
        SerializedFileRelease(entry.reader);
    entry.reader = nullptr;
    entry.sceneHandle = 0;
    DestroyResourceImages(entry.resourceImages);
}

// The caller holds the read mutex and the main mutex and passes a valid index. The maps are
// emptied with the reader because they mirror its external list; opening the file again rebuilds
// them.
void PersistentManager::ReleaseStream(int32_t fileIndex, StreamUnloadMode mode)
{
    UnloadStreamEntry(m_Streams[size_t(fileIndex)], mode);
    m_GlobalToLocal[size_t(fileIndex)].Clear();
    m_LocalToGlobal[size_t(fileIndex)].Clear();
}

size_t PersistentManager::UnloadUnusedStreams()
{
    ReleaseReadLock read(*this);
    Mutex::AutoLock lock(m_MainMutex);
    int unloaded = 0;
    int kept = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        const StreamEntry& entry = m_Streams[i];
        if (entry.reader == nullptr)
            continue;
        // A stream with excluded objects stays open, since this release forgets the exclusions and
        // the objects could then be read from the file again. An empty list has nothing to lose
        // and does not hold the file.
        if (entry.excludedPathIDs != nullptr && !entry.excludedPathIDs->empty())
        {
            ++kept;
            continue;
        }
        ReleaseStream(int32_t(i), StreamUnloadMode::kForgetExcludedPathIDs);
        ++unloaded;
    }
    PrintConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", unloaded, kept);
    return size_t(unloaded);
}

void PersistentManager::UnloadStreamByPath(const char* path, StreamUnloadMode mode)
{
    ReleaseReadLock read(*this);
    Mutex::AutoLock lock(m_MainMutex);
    // Looks up without creating, so unloading a path that was never named does not use up a file
    // index. An unknown path or a closed file returns before the kept-path record is touched.
    const int32_t fileIndex = InsertPathName(path, kFindOnly);
    if (fileIndex < 0 || size_t(fileIndex) >= m_Streams.size() ||
        m_Streams[size_t(fileIndex)].reader == nullptr)
        return;
    ReleaseStream(fileIndex, mode);
    Mutex::AutoLock kept(m_KeptPathMutex);
    m_KeptPaths.erase(core::string(path));
}

bool PersistentManager::TagLoadedFileWithScene(const char* path, int32_t sceneHandle)
{
    Mutex::AutoLock lock(m_MainMutex);
    StreamEntry* entry = GetStreamEntry(InsertPathName(path, kFindOnly));
    if (entry == nullptr || entry->reader == nullptr)
        return false;
    entry->sceneHandle = sceneHandle;
    return true;
}

int32_t PersistentManager::GetSceneTagOfFile(const char* path)
{
    Mutex::AutoLock lock(m_MainMutex);
    const StreamEntry* entry = GetStreamEntry(InsertPathName(path, kFindOnly));
    return entry != nullptr && entry->reader != nullptr ? entry->sceneHandle : 0;
}

size_t PersistentManager::UnloadFilesTaggedWithScene(int32_t sceneHandle)
{
    // 0 is the tag of a file that belongs to no scene, and a release resets the tag to it. Without
    // this test the loop would match and unload the open files that were never tagged.
    if (sceneHandle == 0)
        return 0;
    size_t released = 0;
    ReleaseReadLock read(*this);
    Mutex::AutoLock lock(m_MainMutex);
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        if (m_Streams[i].reader == nullptr || m_Streams[i].sceneHandle != sceneHandle)
            continue;
        const core::string path = GetPathName(int32_t(i));
        // Exclusions are kept because the file may be opened again in the same run, and an object
        // made unpersistent must not come back from it then.
        ReleaseStream(int32_t(i), StreamUnloadMode::kKeepExcludedPathIDs);
        ++released;
        Mutex::AutoLock kept(m_KeptPathMutex);
        m_KeptPaths.erase(path);
    }
    return released;
}

bool PersistentManager::IsPathKeptLoaded(const char* path)
{
    // Takes just the kept-path mutex, so the answer does not wait for work done under the main
    // mutex. Where both are needed, the main mutex comes first, as in the unload functions.
    Mutex::AutoLock kept(m_KeptPathMutex);
    return m_KeptPaths.count(core::string(path)) != 0;
}

int32_t PersistentManager::GlobalToLocalFileID(int32_t fileIndex, int32_t otherFileIndex)
{
    Mutex::AutoLock lock(m_MainMutex);
    if (fileIndex < 0 || size_t(fileIndex) >= m_GlobalToLocal.size())
        return -1;
    return m_GlobalToLocal[size_t(fileIndex)].Find(otherFileIndex);
}

int32_t PersistentManager::LocalToGlobalFileIndex(int32_t fileIndex, int32_t fileID)
{
    Mutex::AutoLock lock(m_MainMutex);
    if (fileIndex < 0 || size_t(fileIndex) >= m_LocalToGlobal.size())
        return -1;
    // Gives -1 for an unlisted file ID, and for file ID 0 as well while the stream is closed,
    // because a release empties the map and the file's own entry with it.
    return m_LocalToGlobal[size_t(fileIndex)].Find(fileID);
}

// ---- Identifiers ----

int32_t PersistentManager::GetInstanceIDFromPathAndPathID(const char* path, int64_t pathID)
{
    Mutex::AutoLock lock(m_MainMutex);
    // The file is neither opened nor checked: a path not seen before is registered, and the ID is
    // made from the file index and the path ID alone.
    return m_Remapper->GlobalToInstanceID(GlobalIdentifier{InsertPathName(path, kCreate), pathID});
}

// Path ID 0 is the null reference and gives 0, and so does a reference that cannot be resolved.
// File index -1 stands for the file now being read. With file 5 listing file 7 as its first
// external, the local pair 1, 42 becomes the global pair 7, 42, while 0, 42 stays in file 5 and
// needs no map.
int32_t PersistentManager::LocalIdentifierToInstanceIDInFile(int32_t fileIndex, const LocalIdentifier& local,
                                                             PersistentLockFlags held)
{
    if (local.pathID == 0)
        return 0;
    PersistentLocks locks(*this, kLockMain, held);
    if (fileIndex == -1)
        fileIndex = m_ActiveReadFileIndex;
    if (fileIndex < 0 || size_t(fileIndex) >= m_LocalToGlobal.size())
        return 0;
    if (local.fileID != 0)
    {
        fileIndex = m_LocalToGlobal[size_t(fileIndex)].Find(local.fileID);
        if (fileIndex < 0)
            return 0;
    }
    return m_Remapper->GlobalToInstanceID(GlobalIdentifier{fileIndex, local.pathID});
}

bool PersistentManager::InstanceIDToLocalIdentifierInFile(int32_t instanceID, int32_t fileIndex,
                                                          LocalIdentifier& output)
{
    output = LocalIdentifier{};
    if (instanceID == 0)
        return false;
    // A reference to a file the write file does not list yet needs the write file's reader: when it is
    // not open, it is opened without the main mutex and the look-up is made again.
    bool opened = false;
    for (;;)
    {
        int32_t toOpen = -1;
        {
            Mutex::AutoLock lock(m_MainMutex);
            GlobalIdentifier global;
            if (!m_Remapper->InstanceIDToGlobal(instanceID, global))
                return false;
            // -1 stands for the active write file, which ActiveWriteFileScope sets. Having neither
            // is a caller's error: it asserts, and the output stays at its cleared value.
            const int32_t writeFile = fileIndex == -1 ? m_ActiveWriteFileIndex : fileIndex;
            if (writeFile < 0 || size_t(writeFile) >= m_Streams.size())
            {
                AssertMsg(
                    false,
                    "Writing a reference to persistent object %d without a file to write it relative to.",
                    instanceID);
                return false;
            }
            int32_t fileID =
                global.fileIndex == writeFile ? 0 : m_GlobalToLocal[size_t(writeFile)].Find(global.fileIndex);
            SerializedFileReader* reader = m_Streams[size_t(writeFile)].reader;
            // The open is tried once. After that the flag lets the second round go on even if
            // there is still no reader, which is the normal case for a file that does not exist
            // yet, so the loop cannot spin.
            if (fileID < 0 && reader == nullptr && !opened)
                toOpen = writeFile;
            else
            {
                if (fileID < 0)
                {
                    // A new external goes to the end of the reader's list, so the count after
                    // adding is its file ID: the third external gets 3, as in the map builder.
                    // Without a reader the next number after the highest in the map is used, and
                    // the lower bound of 0 keeps the first external at 1 because 0 is the file
                    // itself.
                    if (reader != nullptr)
                    {
                        SerializedFileAddExternal(*reader, GetExternalReference(global.fileIndex));
                        fileID = int32_t(reader->GetExternalCount());
                    }
                    else
                        fileID = std::max(m_LocalToGlobal[size_t(writeFile)].LastKey(), 0) + 1;
                    // Both maps are updated together, so the next reference to the same file finds
                    // this ID instead of adding the external a second time.
                    m_GlobalToLocal[size_t(writeFile)].Set(global.fileIndex, fileID);
                    m_LocalToGlobal[size_t(writeFile)].Set(fileID, global.fileIndex);
                }
                output = LocalIdentifier{fileID, global.pathID};
                return true;
            }
        }
        OpenStreamOutsideMainLock(toOpen);
        opened = true;
    }
}

int32_t PersistentManager::GetActiveReadFileIndex() const
{
    // The index is a plain field, read here just when the calling thread is the one that set it.
    // Other threads get -1, so a read on one thread is not mistaken for a read on another.
    return pthread_equal(m_ActiveReadThread.load(std::memory_order_acquire), CurrentThreadID()) != 0
               ? m_ActiveReadFileIndex
               : -1;
}

void PersistentManager::SetActiveReadFileIndex(int32_t fileIndex)
{
    // The index is written before the thread is published with release order, which pairs with the
    // acquire load in the getter. Passing -1 ends the read and clears the thread as well.
    m_ActiveReadFileIndex = fileIndex;
    m_ActiveReadThread.store(fileIndex == -1 ? pthread_t() : CurrentThreadID(), std::memory_order_release);
}

void PersistentManager::SetActiveWriteFileIndex(int32_t fileIndex)
{
    Mutex::AutoLock lock(m_MainMutex);
    m_ActiveWriteFileIndex = fileIndex;
}

int32_t PersistentManager::GetActiveWriteFileIndex()
{
    Mutex::AutoLock lock(m_MainMutex);
    return m_ActiveWriteFileIndex;
}

bool PersistentManager::InstanceIDToGlobalIdentifier(int32_t instanceID, GlobalIdentifier& output)
{
    Mutex::AutoLock lock(m_MainMutex);
    return m_Remapper->InstanceIDToGlobal(instanceID, output);
}

const RuntimeTypeRecord* PersistentManager::GetSerializedClassOfInstanceID(int32_t instanceID)
{
    GlobalIdentifier global;
    {
        Mutex::AutoLock lock(m_MainMutex);
        if (!m_Remapper->InstanceIDToGlobal(instanceID, global))
            return nullptr;
    }
    // A reader's object table does not change once parsed: the retained reader is read unlocked.
    SerializedFileReader* reader = RetainSerializedFileForIndex(global.fileIndex);
    const RuntimeTypeRecord* type =
        reader != nullptr ? SerializedFileGetObjectType(*reader, global.pathID) : nullptr;
    SerializedFileRelease(reader);
    return type;
}

void PersistentManager::GetSerializedClassesOfInstanceIDs(const int32_t* instanceIDs, size_t count,
                                                          dynamic_array<const RuntimeTypeRecord*>& types,
                                                          dynamic_array<GlobalIdentifier>& identifiers)
{
    if (instanceIDs == nullptr || count == 0)
        return;
    // The caller's array may already hold identifiers, so the new ones are addressed from here.
    // One identifier and one type are added per ID, in input order; an ID without a stored object
    // gets a default identifier and a null type.
    const size_t first = identifiers.size();
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.resize(count, uint8_t(0));
    {
        Mutex::AutoLock lock(m_MainMutex);
        for (size_t i = 0; i < count; ++i)
        {
            GlobalIdentifier global;
            stored[i] = m_Remapper->InstanceIDToGlobal(instanceIDs[i], global) ? 1 : 0;
            identifiers.push_back(global);
        }
    }
    // Each file is opened (parsed) without the main mutex and retained while its types are read.
    using FileReader = std::pair<int32_t, SerializedFileReader*>;
    dynamic_array<FileReader> readers(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        const RuntimeTypeRecord* type = nullptr;
        if (stored[i] != 0)
        {
            const GlobalIdentifier& global = identifiers[first + i];
            // The readers are kept sorted by file index, so each file is retained once however
            // many IDs point to it. For IDs in files 3, 3 and 1, file 3 is opened and reused, then
            // 1 is inserted before it. A null reader is remembered too, so a file that cannot be
            // opened is not tried again for the next ID.
            auto at = std::lower_bound(readers.begin(), readers.end(), global.fileIndex,
                                       [](const FileReader& r, int32_t index) { return r.first < index; });
            SerializedFileReader* reader = nullptr;
            if (at != readers.end() && at->first == global.fileIndex)
                reader = at->second;
            else
            {
                reader = RetainSerializedFileForIndex(global.fileIndex);
                if (readers.insert(at, FileReader{global.fileIndex, reader}) == nullptr)
                {
                    // Not kept for the next ID of the file: released after this one.
                    type = reader != nullptr ? SerializedFileGetObjectType(*reader, global.pathID) : nullptr;
                    SerializedFileRelease(reader);
                    types.push_back(type);
                    continue;
                }
            }
            type = reader != nullptr ? SerializedFileGetObjectType(*reader, global.pathID) : nullptr;
        }
        types.push_back(type);
    }
    for (const FileReader& entry : readers)
        SerializedFileRelease(entry.second);
}

// Needs the main mutex and an already opened stream; it opens nothing itself. An excluded object
// counts as missing although the file still contains it.
SerializedFileReader* PersistentManager::ReaderIfObjectAvailable(int32_t fileIndex, int64_t pathID)
{
    StreamEntry* entry = GetStreamEntry(fileIndex);
    if (entry == nullptr || entry->reader == nullptr || !SerializedFileHasObject(*entry->reader, pathID) ||
        IsPathIDExcluded(*entry, pathID))
        return nullptr;
    return entry->reader;
}

SerializedFileReader* PersistentManager::GetSerializedFileIfObjectAvailable(int32_t fileIndex, int64_t pathID,
                                                                            PersistentLockFlags held)
{
    if (fileIndex == -1)
        return nullptr;
    return WithOpenStream(fileIndex, held, true,
                          [&](StreamEntry*) { return ReaderIfObjectAvailable(fileIndex, pathID); });
}

bool PersistentManager::IsPersistentObjectAvailable(int32_t instanceID)
{
    GlobalIdentifier global;
    {
        Mutex::AutoLock lock(m_MainMutex);
        if (!m_Remapper->InstanceIDToGlobal(instanceID, global))
            return false;
    }
    SerializedFileReader* reader = RetainSerializedFileIfObjectAvailable(global.fileIndex, global.pathID);
    if (reader == nullptr)
        return false;
    const RuntimeTypeRecord* type = SerializedFileGetObjectType(*reader, global.pathID);
    SerializedFileRelease(reader);
    // An abstract class cannot be instantiated, so an object stored under one is reported as
    // unavailable. The check may open the file, but it does not load the object.
    return type != nullptr && !type->isAbstract;
}

void PersistentManager::ExcludePathIDFromStream(int32_t instanceID)
{
    GlobalIdentifier global;
    if (!m_Remapper->InstanceIDToGlobal(instanceID, global))
        return;
    // Works on the open stream alone: with the file closed nothing is recorded, which is why the
    // callers first run OpenFilesForExclusion. The list is created at the first exclusion and
    // belongs to the entry.
    StreamEntry* entry = GetStreamEntry(global.fileIndex);
    if (entry == nullptr || entry->reader == nullptr)
        return;
    if (entry->excludedPathIDs == nullptr)
        entry->excludedPathIDs = NEW_WITH_LABEL(dynamic_array<int64_t>, kMemSerialization)(kMemSerialization);
    entry->excludedPathIDs->push_back(global.pathID);
}

void PersistentManager::UnpersistLocked(int32_t instanceID, Object* live, UnpersistMode mode)
{
    // A live object that is already unpersistent has nothing to undo. A null one is just not
    // loaded, and its mapping is still removed so that the ID no longer leads to the file.
    if (live != nullptr && !live->IsPersistent())
        return;
    // Must come before the mapping is removed, because the exclusion finds the file and the path
    // ID through that mapping.
    if (mode == UnpersistMode::kExcludeFromFile)
        ExcludePathIDFromStream(instanceID);
    m_Remapper->RemoveInstanceID(instanceID);
    if (live != nullptr)
        SetObjectPersistent(live, false);
}

void PersistentManager::OpenFilesForExclusion(const int32_t* instanceIDs, size_t count, UnpersistMode mode,
                                              dynamic_array<int32_t>& opened)
{
    if (mode != UnpersistMode::kExcludeFromFile)
        return;
    dynamic_array<int32_t> files(kMemTempAlloc);
    {
        Mutex::AutoLock lock(m_MainMutex);
        for (size_t i = 0; i < count; ++i)
        {
            GlobalIdentifier global;
            if (m_Remapper->InstanceIDToGlobal(instanceIDs[i], global) && global.fileIndex >= 0 &&
                size_t(global.fileIndex) < m_Streams.size() &&
                m_Streams[size_t(global.fileIndex)].reader == nullptr)
                files.push_back(global.fileIndex);
        }
    }
    // Many objects often share a file, so 4, 2, 4 is reduced to 2, 4 and each file is opened once.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    for (int32_t fileIndex : files)
    {
        // Just the files that did open are reported. The callers check this list under the lock
        // and retry when one was released, so listing a file that cannot be opened would make them
        // repeat in vain.
        if (OpenStreamOutsideMainLock(fileIndex))
        {
            InvokeStreamOpenedHook(*this, fileIndex);
            opened.push_back(fileIndex);
        }
    }
}

bool PersistentManager::AreStreamsOpen(const dynamic_array<int32_t>& opened)
{
    for (int32_t fileIndex : opened)
    {
        if (m_Streams[size_t(fileIndex)].reader == nullptr)
            return false;
    }
    return true;
}

void PersistentManager::MakeObjectUnpersistent(int32_t instanceID, UnpersistMode mode)
{
    // An exclusion is recorded in the open file: one released between its open and the lock (by
    // another thread) is opened again, or the object could be read from it once more.
    dynamic_array<int32_t> opened(kMemTempAlloc);
    for (int attempt = 1;; ++attempt)
    {
        opened.clear();
        OpenFilesForExclusion(&instanceID, 1, mode, opened);
        Mutex::AutoLock lock(m_MainMutex);
        // Going round again drops the lock first, so the files are reopened without it. The last
        // attempt goes on whatever the state: the object still loses its mapping, while an
        // exclusion is skipped for a stream that is closed.
        if (attempt < kStreamOpenAttempts && !AreStreamsOpen(opened))
            continue;
        UnpersistLocked(instanceID, FindLiveObject(instanceID), mode);
        return;
    }
}

void PersistentManager::MakeObjectsUnpersistent(const int32_t* instanceIDs, size_t count, UnpersistMode mode)
{
    if (instanceIDs == nullptr || count == 0)
        return;
    dynamic_array<Object*> live(kMemTempAlloc);
    // If the temporary array cannot be had, the objects are handled one at a time, which needs no
    // array of this size; the work is slower but still done.
    if (!live.resize_uninitialized(count))
    {
        for (size_t i = 0; i < count; ++i)
            MakeObjectUnpersistent(instanceIDs[i], mode);
        return;
    }
    dynamic_array<int32_t> opened(kMemTempAlloc);
    for (int attempt = 1;; ++attempt)
    {
        opened.clear();
        OpenFilesForExclusion(instanceIDs, count, mode, opened);
        Mutex::AutoLock lock(m_MainMutex);
        if (attempt < kStreamOpenAttempts && !AreStreamsOpen(opened))
            continue;
        // The live objects are looked up under the same hold of the main mutex that changes them,
        // so the pointers match the IDs when the mappings are removed.
        FindLiveObjectsLocked(instanceIDs, count, live.data());
        for (size_t i = 0; i < count; ++i)
            UnpersistLocked(instanceIDs[i], live[i], mode);
        return;
    }
}

// ---- The single instance and its service tables ----

namespace
{
PersistentManager* g_PersistentManager = nullptr;

bool ServiceInstanceIDToLocal(int32_t instanceID, int32_t fileIndex, LocalIdentifier& out,
                              PersistentLockFlags)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    // Cleared first, so a caller gets a null reference both when there is no manager and when the
    // ID cannot be translated. The lock flags go unused because the manager's function locks the
    // main mutex itself.
    out = LocalIdentifier{};
    return manager != nullptr && manager->InstanceIDToLocalIdentifierInFile(instanceID, fileIndex, out);
}

int32_t ServiceLocalToInstanceID(const LocalIdentifier& id, int32_t fileIndex, PersistentLockFlags held)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr ? manager->LocalIdentifierToInstanceIDInFile(fileIndex, id, held) : 0;
}

// The entries are matched to the members of PersistentObjectServices by position, so a member
// added or moved there needs the same change here. Entries that go through GetPersistentManager
// need a live manager, which holds because the table is installed after it is created and removed
// before it is destroyed.
const PersistentObjectServices kObjectServices = {
    [](int32_t id) -> Object* { return FindOrLoadPersistentObject(GetPersistentManager(), id); },
    &ServiceInstanceIDToLocal,
    &ServiceLocalToInstanceID,
    [](int32_t id) { return GetPersistentManager().IsPersistentObjectAvailable(id); },
    [](int32_t id) { return FindCompletedActivationObject(GetPersistentManager(), id); },
    [](int32_t id) { return FindOrProduceObject(GetPersistentManager(), id, kLockNone); },
    [](int32_t id, UnpersistMode mode) { GetPersistentManager().MakeObjectUnpersistent(id, mode); },
};

const GameManagerServices kGameManagerServices = {
    [](const char* path, int64_t pathID)
    { return GetPersistentManager().GetInstanceIDFromPathAndPathID(path, pathID); },
    &CollectPreloadDataAssetsThroughCollector,
    [](const int32_t* ids, size_t count)
    {
        // The table's signature has no place for progress, so it is collected in a local object
        // and dropped.
        LoadProgress progress;
        LoadObjectsThreaded(GetPersistentManager(), ids, count, progress, false);
    },
    [](const char* path) { return LoadFileCompletely(GetPersistentManager(), path); },
};
} // namespace

void InitPersistentManager()
{
    if (g_PersistentManager != nullptr)
        return;
    // Created before the service tables are installed, since calls through them reach the manager
    // at once. A second call returns early and leaves the existing manager in place.
    g_PersistentManager = NEW_WITH_LABEL(PathNamePersistentManager, kMemManager)(kMemManager);
    RegisterBasicConversions();
    InstallPersistentObjectServices(&kObjectServices);
    InstallGameManagerServices(&kGameManagerServices);
}

void CleanupPersistentManager()
{
    if (g_PersistentManager == nullptr)
        return;
    // The tables go first, so no new call comes in through them. The global pointer is cleared
    // before the deletion, so code run by the destructor that asks for the manager gets null and
    // not a half-destroyed one.
    InstallPersistentObjectServices(nullptr);
    InstallGameManagerServices(nullptr);
    PersistentManager* manager = g_PersistentManager;
    g_PersistentManager = nullptr;
    DeleteWithLabel(manager, kMemManager);
}

PersistentManager* GetPersistentManagerPtr()
{
    return g_PersistentManager;
}

PersistentManager& GetPersistentManager()
{
    // Valid between InitPersistentManager and CleanupPersistentManager; code that may run outside
    // that span uses GetPersistentManagerPtr and tests for null.
    return *g_PersistentManager;
}

ActiveWriteFileScope::ActiveWriteFileScope(int32_t fileIndex)
{
    PersistentManager& manager = GetPersistentManager();
    // The index in force before is remembered and put back by the destructor, so scopes can nest
    // as long as they end in reverse order.
    m_Previous = manager.GetActiveWriteFileIndex();
    manager.SetActiveWriteFileIndex(fileIndex);
}

ActiveWriteFileScope::ActiveWriteFileScope(const char* path)
{
    PersistentManager& manager = GetPersistentManager();
    // InsertPathName needs the main mutex. Holding it for the whole exchange also keeps another
    // thread from changing the active file between the read and the write; the getter and setter
    // lock it again, which relies on the mutex being re-entrant.
    Mutex::AutoLock lock(manager.GetMainMutex());
    m_Previous = manager.GetActiveWriteFileIndex();
    manager.SetActiveWriteFileIndex(manager.InsertPathName(path, kCreate));
}

ActiveWriteFileScope::~ActiveWriteFileScope()
{
    GetPersistentManager().SetActiveWriteFileIndex(m_Previous);
}

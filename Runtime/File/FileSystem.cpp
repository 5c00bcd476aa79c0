/*
 * Routes each path to the handler that serves it and keeps one registry for the process. Lookups
 * walk the mounted handlers from newest to oldest under a read lock and then fall back to the
 * default handler, while mounting, unmounting and installing an archive take the write lock. The
 * registry pointer is published atomically, so GetFileSystem takes a mutex only when it must
 * create one. The current-directory text lives outside the registry under its own mutex.
 */
#include "Runtime/File/FileSystem.h"

#include <atomic>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/HandlerChain.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/File/MemoryFileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"

namespace
{
// The process's one current-directory text; outlives any registry so it survives a re-creation.
Mutex s_CurrentDirectoryMutex;
// Static storage starts zeroed, so the text is empty until SetCurrentDirectory is called.
char s_CurrentDirectory[kFileEntryPathCapacity];

std::atomic<FileSystem*> s_FileSystem{nullptr};
// The label the live registry was allocated under; DestroyFileSystem must free with the same one.
// Read and written only under s_FileSystemCreateMutex.
MemLabelId s_FileSystemLabel = kMemFile;
Mutex s_FileSystemCreateMutex;

void CreateFileSystemWithLabel(MemLabelId label)
{
    Mutex::AutoLock lock(s_FileSystemCreateMutex);
    // Checked again under the mutex: two threads may both have seen null in GetFileSystem, and the
    // second must keep the registry the first one made. A later CreateFileSystem therefore does
    // nothing and the first label stays in force.
    if (s_FileSystem.load(std::memory_order_acquire) != nullptr)
        return;
    s_FileSystemLabel = label;
    // The release store pairs with the acquire loads, so a thread that sees the pointer also sees
    // the finished constructor's writes.
    s_FileSystem.store(NEW_WITH_LABEL(FileSystem, label)(label), std::memory_order_release);
}
} // namespace

FileSystem::FileSystem(MemLabelId label)
    : m_Label(label), m_Lock(NEW_WITH_LABEL(ReadWriteLock, label)()), m_Mounted(nullptr), m_MountedCount(0),
      m_MountedCapacity(0), m_DefaultHandler(nullptr),
      m_LocalHandler(NEW_WITH_LABEL(LocalFileSystemLinux, label)(label)),
      m_MemoryHandler(NEW_WITH_LABEL(MemoryFileSystem, label)("mem:/", label)), m_ArchiveHandler(nullptr),
      m_Chain(nullptr)
{
    m_DefaultHandler = m_LocalHandler;
}

FileSystem::~FileSystem()
{
    // The archive handler goes first: entries it holds may be attached to the chain or the local
    // handler. Installed archive handlers are always allocated under kMemFile.
    DeleteWithLabel(m_ArchiveHandler, kMemFile);
    // The chain refers to the local handler without owning it, so it goes before that handler is
    // deleted below.
    DeleteWithLabel(m_Chain, m_Label);
    DeleteWithLabel(m_MemoryHandler, m_Label);
    DeleteWithLabel(m_LocalHandler, m_Label);
    FREE_WITH_LABEL(m_Label, m_Mounted);
    DeleteWithLabel(m_Lock, m_Label);
}

FileSystemHandler* FileSystem::FindHandler(const char* path)
{
    ReadWriteLock::AutoReadLock lock(*m_Lock);
    // Counting down from m_MountedCount keeps the unsigned index from wrapping at zero. With A
    // mounted before B and both claiming the path, B answers.
    for (size_t i = m_MountedCount; i > 0; --i)
        if (m_Mounted[i - 1]->CanHandle(path))
            return m_Mounted[i - 1];
    return m_DefaultHandler;
}

bool FileSystem::MountHandler(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    ReadWriteLock::AutoWriteLock lock(*m_Lock);
    for (size_t i = 0; i < m_MountedCount; ++i)
        if (m_Mounted[i] == handler)
            return false;
    if (m_MountedCount == m_MountedCapacity)
    {
        // Capacity doubles from 1: mounting a third handler with capacity 2 allocates 4 slots and
        // copies 2 pointers. Readers cannot see the swap, since the write lock is held throughout.
        const size_t capacity = m_MountedCapacity == 0 ? 1 : m_MountedCapacity * 2;
        auto** grown = static_cast<FileSystemHandler**>(
            MALLOC_WITH_LABEL(m_Label, capacity * sizeof(FileSystemHandler*)));
        // The first growth has no old array, and memcpy must not be given a null source even for
        // zero bytes.
        if (m_Mounted != nullptr)
            memcpy(grown, m_Mounted, m_MountedCount * sizeof(FileSystemHandler*));
        FREE_WITH_LABEL(m_Label, m_Mounted);
        m_Mounted = grown;
        m_MountedCapacity = capacity;
    }
    m_Mounted[m_MountedCount++] = handler;
    return true;
}

bool FileSystem::UnmountHandler(FileSystemHandler* handler)
{
    ReadWriteLock::AutoWriteLock lock(*m_Lock);
    for (size_t i = 0; i < m_MountedCount; ++i)
    {
        if (m_Mounted[i] != handler)
            continue;
        // Closes the gap so lookup priority is kept; the ranges overlap, hence memmove. Removing B
        // from A, B, C has i = 1 and moves 3 - 1 - 1 = 1 pointer. The capacity stays for later
        // mounts.
        memmove(m_Mounted + i, m_Mounted + i + 1, (m_MountedCount - i - 1) * sizeof(FileSystemHandler*));
        --m_MountedCount;
        return true;
    }
    return false;
}

size_t FileSystem::MountedCount()
{
    ReadWriteLock::AutoReadLock lock(*m_Lock);
    return m_MountedCount;
}

// Each handler is asked both questions before an older one is tried, so a newer handler that
// supports relative paths wins over an older one that would call the same text absolute. Null
// counts as the empty path.
core::string FileSystem::ToAbsolute(const char* path)
{
    const char* text = path != nullptr ? path : "";
    {
        ReadWriteLock::AutoReadLock lock(*m_Lock);
        for (size_t i = m_MountedCount; i > 0; --i)
        {
            FileSystemHandler* handler = m_Mounted[i - 1];
            if (handler->IsAbsolute(text))
                return core::string(text);
            if (handler->SupportsRelativePaths(text))
                return handler->ToAbsolute(text);
        }
    }
    // The read lock is already released here; m_LocalHandler is set in the constructor and does
    // not change, so it needs no guard.
    return m_LocalHandler->ToAbsolute(text);
}

bool FileSystem::ToAbsolute(const char* path, char* out, size_t outCapacity)
{
    const core::string absolute = ToAbsolute(path);
    // The terminator needs a byte too: a 1039-byte result fits a capacity of 1040, a 1040-byte one
    // does not. On failure out is left untouched.
    if (absolute.size() >= outCapacity)
        return false;
    memcpy(out, absolute.c_str(), absolute.size() + 1);
    return true;
}

bool FileSystem::IsAbsolute(const char* path)
{
    {
        ReadWriteLock::AutoReadLock lock(*m_Lock);
        for (size_t i = m_MountedCount; i > 0; --i)
            if (m_Mounted[i - 1]->IsAbsolute(path))
                return true;
    }
    return m_LocalHandler->IsAbsolute(path);
}

bool FileSystem::Enumerate(const char* path, FileInfoList& out, bool recursive, FileEnumerateFilter filter)
{
    FileEntry entry(path);
    uint64_t sizeSum = 0;
    // Passes the entry's absolute path, not the caller's text. The handler is null when that path
    // does not fit an entry. The size sum is dropped here, so a caller that wants it must ask the
    // handler directly.
    return entry.handler != nullptr && entry.handler->Enumerate(entry.path, out, recursive, sizeSum, filter);
}

bool FileSystem::InstallArchiveHandler(FileSystemHandler* archive)
{
    if (archive == nullptr)
        return false;
    // Built before the lock is taken, so readers are not held up by the allocation and the chain
    // is complete when it becomes the default.
    HandlerChain* chain = NEW_WITH_LABEL(HandlerChain, m_Label)(m_Label);
    chain->Add(m_LocalHandler);
    chain->Add(archive);
    {
        ReadWriteLock::AutoWriteLock lock(*m_Lock);
        // The test and the three assignments share one write lock, so of two racing installs
        // exactly one succeeds. Entries built earlier keep the handler they were attached to.
        if (m_ArchiveHandler == nullptr)
        {
            m_ArchiveHandler = archive;
            m_Chain = chain;
            m_DefaultHandler = chain;
            return true;
        }
    }
    // Only the unused chain is freed; the rejected archive handler still belongs to the caller.
    DeleteWithLabel(chain, m_Label);
    ErrorString("An archive handler is already installed in the file system");
    return false;
}

FileSystemHandler* FileSystem::GetArchiveHandler()
{
    ReadWriteLock::AutoReadLock lock(*m_Lock);
    return m_ArchiveHandler;
}

FileSystemHandler* FileSystem::GetDefaultHandler()
{
    ReadWriteLock::AutoReadLock lock(*m_Lock);
    return m_DefaultHandler;
}

core::string FileSystem::GetApplicationContentsPath()
{
    return m_LocalHandler->GetApplicationContentsPath();
}

core::string FileSystem::GetApplicationFolder()
{
    return m_LocalHandler->GetApplicationFolder();
}

core::string FileSystem::GetLastErrorText()
{
    return m_LocalHandler->GetLastErrorText();
}

bool FileSystem::SetCurrentDirectory(const char* path)
{
    const char* text = path != nullptr ? path : "";
    const size_t length = strlen(text);
    if (length >= kFileEntryPathCapacity)
    {
        ErrorStringMsg("Current directory is too long (the limit is %zu bytes)", kFileEntryPathCapacity - 1);
        return false;
    }
    Mutex::AutoLock lock(s_CurrentDirectoryMutex);
    memcpy(s_CurrentDirectory, text, length + 1);
    return true;
}

core::string FileSystem::GetCurrentDirectory()
{
    Mutex::AutoLock lock(s_CurrentDirectoryMutex);
    // The copy is made while the mutex is held, so a concurrent SetCurrentDirectory cannot tear
    // the text.
    return core::string(s_CurrentDirectory);
}

void CreateFileSystem()
{
    CreateFileSystemWithLabel(kMemFile);
}

void DestroyFileSystem()
{
    Mutex::AutoLock lock(s_FileSystemCreateMutex);
    // The pointer is cleared before deletion, so new callers do not pick up a dying registry.
    // References obtained earlier become invalid, so their users must be finished by now.
    FileSystem* fs = s_FileSystem.exchange(nullptr, std::memory_order_acq_rel);
    DeleteWithLabel(fs, s_FileSystemLabel);
}

bool FileSystemExists()
{
    return s_FileSystem.load(std::memory_order_acquire) != nullptr;
}

FileSystem& GetFileSystem()
{
    FileSystem* fs = s_FileSystem.load(std::memory_order_acquire);
    if (fs == nullptr)
    {
        CreateFileSystemWithLabel(kMemPermanent);
        fs = s_FileSystem.load(std::memory_order_acquire);
    }
    return *fs;
}

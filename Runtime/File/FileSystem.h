#pragma once
// FileSystem: the process-wide registry that decides which handler answers a path. Handlers are
// mounted in order and FindHandler asks them from the last mounted to the first; a path none of
// them claims goes to the default handler, the local one until an archive handler is installed,
// then a chain that asks the archive first and the local handler after it. The memory file
// system ("mem:/") is owned here but never mounted: only entries attached to it directly reach it.
//
// Ownership: the registry owns the local, memory and installed archive handlers and the chain it
// builds; mounted handlers belong to whoever mounts them and must stay alive while mounted and
// while entries refer to them. Any thread may look up, mount and unmount: the mounted list and the
// default handler are guarded by a reader-writer lock that is never held across a handler call
// other than CanHandle, IsAbsolute, SupportsRelativePaths and ToAbsolute.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/Utilities/CoreString.h"

class FileSystemHandler;
class HandlerChain;
class LocalFileSystemHandler;
class MemoryFileSystem;
class ReadWriteLock;

class FileSystem
{
public:
    // Everything the registry allocates for itself is under the label.
    explicit FileSystem(MemLabelId label = kMemFile);
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // The last mounted handler whose CanHandle is true for the path, else the default handler.
    FileSystemHandler* FindHandler(const char* path);
    // False for null or a handler already mounted.
    bool MountHandler(FileSystemHandler* handler);
    // False when the handler is not mounted; the others keep their order.
    bool UnmountHandler(FileSystemHandler* handler);
    size_t MountedCount();

    // The absolute form of the path: a mounted handler that calls it absolute keeps it, one that
    // supports relative paths makes it absolute, otherwise the local handler does.
    core::string ToAbsolute(const char* path);
    // As above into a buffer; false when the result does not fit.
    bool ToAbsolute(const char* path, char* out, size_t outCapacity);
    bool IsAbsolute(const char* path);
    // Lists the folder through the handler that answers it.
    bool Enumerate(const char* path, FileInfoList& out, bool recursive, FileEnumerateFilter filter);

    // Takes ownership of the archive handler (allocated with NEW_WITH_LABEL under kMemFile) and
    // makes the default handler a chain of the local handler and the archive handler, so the
    // archive is asked first. False (error logged, handler not taken) when one is installed.
    bool InstallArchiveHandler(FileSystemHandler* archive);
    FileSystemHandler* GetArchiveHandler();
    FileSystemHandler* GetDefaultHandler();
    LocalFileSystemHandler& GetLocalHandler() { return *m_LocalHandler; }
    MemoryFileSystem& GetMemoryHandler() { return *m_MemoryHandler; }

    // Folder queries of the local handler.
    core::string GetApplicationContentsPath();
    core::string GetApplicationFolder();
    core::string GetLastErrorText();

    // The process's current-directory text (empty at start), against which relative local paths
    // resolve; the process working directory is never changed. False (error logged, unchanged)
    // when the path does not fit an entry; an empty path resets it.
    bool SetCurrentDirectory(const char* path);
    core::string GetCurrentDirectory();

private:
    void SetDefaultHandler(FileSystemHandler* handler);

    MemLabelId m_Label;
    ReadWriteLock* m_Lock;
    FileSystemHandler** m_Mounted;
    size_t m_MountedCount;
    size_t m_MountedCapacity;
    FileSystemHandler* m_DefaultHandler;
    LocalFileSystemHandler* m_LocalHandler;
    MemoryFileSystem* m_MemoryHandler;
    FileSystemHandler* m_ArchiveHandler;
    HandlerChain* m_Chain;
};

// The registry's life: CreateFileSystem at runtime start, DestroyFileSystem at clean-up.
// GetFileSystem creates it on first use when nothing has yet (tools and tests), so it never fails;
// a registry made that way lives until the process ends (its memory is Permanent).
void CreateFileSystem();
void DestroyFileSystem();
FileSystem& GetFileSystem();
// Whether a registry exists (without creating one).
bool FileSystemExists();

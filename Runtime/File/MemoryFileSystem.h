#pragma once
// MemoryFileSystem: a handler whose files and folders live only in memory, under a root such as
// "mem:/". The file system owns one but never mounts it, so only entries attached to it directly
// (FileEntry(path, &handler)) reach it. Keys are the path after the root, without leading "/" and
// one trailing "/", in lower case; an entry keeps the spelling it was created with for listings.
// Copies share contents; whichever side is opened for writing while they are shared gets its own
// copy first. One mutex guards the table and every entry; it is never held while an open file is
// read or written (the contents lock themselves).

#include <cstdint>
#include <map>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/Threads/Mutex.h"

class MemoryFileData;

class MemoryFileSystem final : public FileSystemHandler
{
public:
    // The label holds the handler's own text; files and folders are always under kMemFile.
    explicit MemoryFileSystem(const char* root, MemLabelId label = kMemFile);
    ~MemoryFileSystem() override;

    bool Open(FileEntry& entry, FileOpenMode mode, FileOpenFlags flags) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& outRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t& outRead) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                 uint64_t& outWritten) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t& outWritten) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, FileOrigin origin) override;
    int64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    uint64_t Size(FileEntry& entry) override;

    bool CanHandle(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void AttachEntry(FileEntry& entry) override;
    void DetachEntry(FileEntry& entry) override;
    const char* GetName() override { return "Memory"; }
    bool GetParentDirectory(const char* path, core::string& out) override;
    const char* GetLastPathComponent(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool IsHidden(FileEntry& entry) override;
    bool IsSymLink(FileEntry& entry) override;
    FileTime GetLastModified(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetFileFlags(FileEntry& entry, FileFlags mask, FileFlags values) override;
    bool CreateAsFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileEntry& entry) override;
    bool ResolveRealPath(const char* path, FileEntry& out) override;
    bool Lock(FileEntry& entry, FileLockMode mode) override;
    bool Copy(FileEntry& source, FileEntry& target) override;
    bool Move(FileEntry& source, FileEntry& target) override;
    bool IsAvailable(FileEntry& entry, FileAvailability availability) override;
    bool GetSourceRange(FileEntry& entry, core::string& outPath, uint64_t& outOffset,
                        uint64_t& outSize) override;
    bool Enumerate(const char* path, FileInfoList& out, bool recursive, uint64_t& sizeSum,
                   FileEnumerateFilter filter) override;
    bool Touch(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

    // The table key of a path (see above).
    // The path below the root, without leading and trailing slashes, as spelled.
    core::string MemoryFileSpelling(const char* path) const;
    // The spelling in lower case: the key of the entry map.
    core::string MemoryFileKey(const char* path) const;
    const core::string& GetRoot() const { return m_Root; }

private:
    enum class EntryState : int32_t
    {
        kIdle = 8,
        kReading = 1,
        kWriting = 2,
    };

    struct MemoryFileEntry
    {
        MemoryFileData* contents = nullptr; // null for a folder
        FileTime lastModified = 0;
        EntryState state = EntryState::kIdle;
        uint32_t flags = 0;
        bool copyOnWrite = false;
        core::string displayPath{kMemFile};
    };

    using EntryMap = std::map<core::string, MemoryFileEntry*, std::less<core::string>,
                              stl_allocator<std::pair<const core::string, MemoryFileEntry*>, kMemFileId>>;

    MemoryFileEntry* FindLocked(const char* path);
    MemoryFileEntry* GetOrCreateMemoryFileEntry(const char* path, bool asFolder);
    void EraseLocked(EntryMap::iterator it);
    // Gives the entry contents of its own when they are shared.
    void UnshareLocked(MemoryFileEntry& entry);
    bool IsBeneath(const core::string& key, const core::string& folderKey) const;

    EntryMap m_Entries;
    // The root folder (empty key): not in the map, so an unused handler holds no memory.
    MemoryFileEntry m_RootEntry;
    Mutex m_Mutex;
    core::string m_Root;
};

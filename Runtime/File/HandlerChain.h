#pragma once
// HandlerChain: a handler that asks a list of other handlers, from the last added to the first.
// Path operations stop at the first handler that succeeds ("first true"); queries on an entry go
// to the first handler that says the entry exists. The chain owns only its list, not the
// handlers; the list is filled before the chain becomes visible to other threads and not changed
// afterwards, so the chain itself has no lock.

#include <cstddef>

#include "Runtime/File/FileSystemHandler.h"

class HandlerChain final : public FileSystemHandler
{
public:
    explicit HandlerChain(MemLabelId label = kMemFile);
    ~HandlerChain() override;

    // Appends a handler (asked before the ones added earlier); false for null.
    bool Add(FileSystemHandler* handler);
    size_t HandlerCount() const { return m_Count; }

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
    const char* GetName() override { return "Chain"; }
    bool GetParentDirectory(const char* path, core::string& out) override;
    const char* GetLastPathComponent(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool IsHidden(FileEntry& entry) override;
    bool IsSymLink(FileEntry& entry) override;
    FileTime GetLastModified(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetHidden(FileEntry& entry, bool hidden) override;
    bool SetFileFlags(FileEntry& entry, FileFlags mask, FileFlags values) override;
    bool CreateAsFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileEntry& entry) override;
    bool ResolveRealPath(const char* path, FileEntry& out) override;
    bool Lock(FileEntry& entry, FileLockMode mode) override;
    bool Copy(FileEntry& source, FileEntry& target) override;
    bool Move(FileEntry& source, FileEntry& target) override;
    Hash128 GetContentHash(FileEntry& entry) override;
    bool IsAvailable(FileEntry& entry, FileAvailability availability) override;
    bool GetSourceRange(FileEntry& entry, core::string& outPath, uint64_t& outOffset,
                        uint64_t& outSize) override;
    bool Enumerate(const char* path, FileInfoList& out, bool recursive, uint64_t& sizeSum,
                   FileEnumerateFilter filter) override;
    bool Touch(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

private:
    // The last added handler whose Exists is true for the entry; null when none.
    FileSystemHandler* FirstExisting(FileEntry& entry);

    MemLabelId m_Label;
    FileSystemHandler** m_Handlers;
    size_t m_Count;
    size_t m_Capacity;
};

#pragma once
// The handler contract of the virtual file system. FileAccessorHandler serves open files (read,
// write, seek, close); FileSystemHandler adds the path operations. A handler answers the entries
// attached to it: AttachEntry sets the entry's handler and fileHandler, Open keeps the open-file
// state in entry.fileData, and operations that fail store a FileSystemError in entry.error.
//
// Operations return bool (true on success), a size, a time or a text and never throw. Where a
// handler does not offer an operation it keeps the base behaviour below (kFileNotSupported and
// false, or a neutral answer). Each handler guards its own state; an entry is used by one thread
// at a time.
//
// FileInfoList collects Enumerate's results in blocks of 32 records, so a record never moves once
// written.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Hash128.h"

struct FileInfo
{
    char path[kFileEntryPathCapacity]; // full path of the item
    FileTime lastModified;
    bool isDirectory;
    bool isSymLink;
    bool isHidden; // name begins with "."
};

class FileInfoList
{
public:
    static constexpr size_t kBlockSize = 32;

    explicit FileInfoList(MemLabelId label = kMemFile);
    ~FileInfoList();
    FileInfoList(const FileInfoList&) = delete;
    FileInfoList& operator=(const FileInfoList&) = delete;

    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    FileInfo& operator[](size_t index) { return m_Blocks[index / kBlockSize][index % kBlockSize]; }
    const FileInfo& operator[](size_t index) const
    {
        return m_Blocks[index / kBlockSize][index % kBlockSize];
    }
    // A cleared record at the end of the list.
    FileInfo& Append();
    // Appends a record for the path (cut to the record's capacity).
    FileInfo& Append(const char* path, FileTime lastModified, bool isDirectory, bool isSymLink,
                     bool isHidden);
    void Clear();

private:
    MemLabelId m_Label;
    size_t m_Count;
    FileInfo** m_Blocks;
    size_t m_BlockCapacity;
};

class FileAccessorHandler
{
public:
    virtual ~FileAccessorHandler() = default;

    virtual bool Open(FileEntry& entry, FileOpenMode mode, FileOpenFlags flags) = 0;
    virtual bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer,
                        uint64_t& outRead) = 0;
    virtual bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t& outRead) = 0;
    virtual bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                         uint64_t& outWritten) = 0;
    virtual bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t& outWritten) = 0;
    // Accepts an entry that is no longer open (true, nothing done).
    virtual bool Close(FileEntry& entry) = 0;
    virtual bool Seek(FileEntry& entry, int64_t offset, FileOrigin origin) = 0;
    virtual int64_t Position(FileEntry& entry) = 0;
    virtual bool SetLength(FileEntry& entry, uint64_t length) = 0;
    virtual uint64_t Size(FileEntry& entry) = 0;
};

class FileSystemHandler : public FileAccessorHandler
{
public:
    virtual bool CanHandle(const char* path) = 0;
    virtual core::string ToAbsolute(const char* path) = 0;
    virtual bool IsAbsolute(const char* path) = 0;
    virtual void AttachEntry(FileEntry& entry) = 0;
    virtual void DetachEntry(FileEntry& entry) = 0;
    virtual const char* GetName() = 0;
    // False, out unchanged, when the path has no parent.
    virtual bool GetParentDirectory(const char* path, core::string& out) = 0;
    // A pointer into path; null when the handler cannot tell.
    virtual const char* GetLastPathComponent(const char* path) = 0;
    virtual bool IsDirectory(FileEntry& entry) = 0;
    virtual bool IsHidden(FileEntry& entry) = 0;
    virtual bool IsSymLink(FileEntry& entry) = 0;
    virtual bool IsReadOnly(FileEntry& entry);
    virtual FileTime GetLastModified(FileEntry& entry) = 0;
    virtual bool IsLocked(FileEntry& entry) = 0;
    virtual bool SetHidden(FileEntry& entry, bool hidden);
    virtual bool SetFileFlags(FileEntry& entry, FileFlags mask, FileFlags values) = 0;
    virtual bool CreateAsFile(FileEntry& entry) = 0;
    virtual bool CreateDirectory(FileEntry& entry) = 0;
    virtual bool Delete(FileEntry& entry, bool recursive) = 0;
    // Delete with recursive set; true whatever it returned.
    virtual bool DeleteRecursive(FileEntry& entry);
    virtual bool ResolveRealPath(const char* path, FileEntry& out) = 0;
    virtual bool Lock(FileEntry& entry, FileLockMode mode) = 0;
    virtual bool SetReadOnly(FileEntry& entry, bool readOnly);
    virtual bool Copy(FileEntry& source, FileEntry& target) = 0;
    virtual bool Move(FileEntry& source, FileEntry& target);
    virtual Hash128 GetContentHash(FileEntry& entry);
    virtual bool IsAvailable(FileEntry& entry, FileAvailability availability) = 0;
    // The file that holds the entry's bytes and where they lie in it.
    virtual bool GetSourceRange(FileEntry& entry, core::string& outPath, uint64_t& outOffset,
                                uint64_t& outSize) = 0;
    // Appends the items of the folder to out; adds file sizes to sizeSum with kMeasureOnly.
    virtual bool Enumerate(const char* path, FileInfoList& out, bool recursive, uint64_t& sizeSum,
                           FileEnumerateFilter filter) = 0;
    virtual bool Touch(FileEntry& entry) = 0;
    virtual bool Exists(FileEntry& entry) = 0;
    virtual bool ExtendedOperation(FileEntry& entry);
    virtual bool SupportsRelativePaths(const char* path);
    // The path on the host file system; empty when there is none.
    virtual core::string ToLocalPath(const char* path);
};

#pragma once
// FileAccessor: one open file, whatever handler serves it. The accessor owns an entry and routes
// every file operation to that entry's fileHandler. Once opened it counts as open until destroyed
// (closing does not clear it), so destruction calls the handler's Close again; every handler's
// Close accepts an entry that is no longer open. One accessor is used by one thread at a time.
//
// IFile is an open file object that takes no entry (an archive member, a memory file). IFileAdapter
// lets one IFile be used through a FileAccessor: CreateFileAdapterEntry makes an entry whose only
// handler is an adapter over the file; the adapter serves one open-close cycle and frees itself
// (and the file, when it owns it) on Close.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/File/FileSystemHandler.h"

class FileAccessor
{
public:
    FileAccessor();
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    // True once an open was attempted (see above); IsFileOpen tells whether a file is open now
    // (an open that failed, or a close, leaves the entry without open-file state).
    bool IsOpen() const { return m_IsOpen; }
    bool IsFileOpen() const { return m_Entry.fileData != nullptr; }
    FileEntry& GetEntry() { return m_Entry; }
    const FileEntry& GetEntry() const { return m_Entry; }

private:
    friend bool FileAccessorOpen(FileAccessor&, const FileEntry&, FileOpenMode, FileOpenFlags);
    friend bool FileEntry::Lock(FileLockMode, FileAccessor*);

    FileEntry m_Entry;
    bool m_IsOpen;
};

// Assigns the entry to the accessor (detach, copy, attach) and opens it with its fileHandler.
bool FileAccessorOpen(FileAccessor& accessor, const FileEntry& entry, FileOpenMode mode, FileOpenFlags flags);
bool FileAccessorOpenPath(FileAccessor& accessor, const char* path, FileOpenMode mode, FileOpenFlags flags);
// Reads up to size bytes at the handler's position. Local files: false with 0 at the end.
bool FileAccessorRead(FileAccessor& accessor, uint64_t size, void* buffer, uint64_t* outRead);
bool FileAccessorReadAt(FileAccessor& accessor, uint64_t position, uint64_t size, void* buffer,
                        uint64_t* outRead);
bool FileAccessorWrite(FileAccessor& accessor, uint64_t size, const void* data, uint64_t* outWritten);
bool FileAccessorWriteAt(FileAccessor& accessor, uint64_t position, uint64_t size, const void* data,
                         uint64_t* outWritten);
bool FileAccessorSeek(FileAccessor& accessor, int64_t offset, FileOrigin origin);
int64_t FileAccessorPosition(FileAccessor& accessor);
uint64_t FileAccessorSize(FileAccessor& accessor);
// True when never opened; otherwise the handler's Close.
bool FileAccessorClose(FileAccessor& accessor);

class IFile
{
public:
    IFile() = default;
    virtual ~IFile() = default;
    IFile(const IFile&) = delete;
    IFile& operator=(const IFile&) = delete;

    virtual bool IsOpen() = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& outRead) = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t& outRead) = 0;
    virtual bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& outWritten) = 0;
    virtual bool Write(uint64_t size, const void* data, uint64_t& outWritten) = 0;
    virtual bool Seek(int64_t offset, FileOrigin origin) = 0;
    virtual int64_t Position() = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Size() = 0;
    // Whether the file's bytes are already in memory (reads never block on a device).
    virtual bool IsInMemory() = 0;
};

// The position a seek on an IFile names, from the beginning: kBegin at offset, kCurrent at position +
// offset, kEnd at length - offset (a positive offset counts back from the end). False for any other
// origin and for a target before the start or out of range of int64_t; each file applies its own
// upper bound to the result.
bool IFileSeekTarget(int64_t offset, FileOrigin origin, uint64_t position, uint64_t length,
                     uint64_t& outTarget);

class IFileAdapter final : public FileAccessorHandler
{
public:
    IFileAdapter(IFile* file, MemLabelId label, bool ownsFile);

    bool Open(FileEntry& entry, FileOpenMode mode, FileOpenFlags flags) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& outRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t& outRead) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                 uint64_t& outWritten) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t& outWritten) override;
    // Closes (and, when owned, destroys) the file, then frees the adapter itself.
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, FileOrigin origin) override;
    int64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    uint64_t Size(FileEntry& entry) override;

private:
    IFile* m_File;
    MemLabelId m_Label;
    bool m_OwnsFile;
};

// Makes out an entry with an empty path, no handler and a new adapter over the file (allocated
// under the label) as its fileHandler. With ownsFile the file (allocated with NEW_WITH_LABEL under
// the same label) is destroyed when the entry is closed.
void CreateFileAdapterEntry(FileEntry& out, MemLabelId label, IFile* file, bool ownsFile);

#pragma once
// FileAccessor: one open file, read sequentially (its own position advances) or at given positions.
// The accessor keeps a copy of the entry it was opened on and the handler's open-file handle; it
// closes the file when destroyed. One accessor is used by one thread at a time.

#include <cstddef>
#include <cstdint>

#include "Runtime/File/FileEntry.h"

class FileAccessor
{
public:
    FileAccessor();
    ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    bool IsOpen() const { return m_Handle != kInvalidFileHandle; }
    const FileEntry& GetEntry() const { return m_Entry; }

private:
    friend bool FileAccessorOpen(FileAccessor&, const FileEntry&, FileOpenMode, FileOpenFlags);
    friend bool FileAccessorRead(FileAccessor&, size_t, void*, size_t*);
    friend bool FileAccessorReadAt(FileAccessor&, uint64_t, size_t, void*, uint64_t*);
    friend bool FileAccessorClose(FileAccessor&);

    FileEntry m_Entry;
    FileHandle m_Handle;
};

// Opens the file named by the entry; an accessor that is already open is closed first. False
// when the entry has no handler or the handler cannot open it.
bool FileAccessorOpen(FileAccessor& accessor, const FileEntry& entry, FileOpenMode mode, FileOpenFlags flags);
// Reads up to size bytes at the accessor's position; fewer only at the end of the file.
bool FileAccessorRead(FileAccessor& accessor, size_t size, void* buffer, size_t* outRead);
// Reads up to size bytes at position; a position at or past the end reads 0 bytes and succeeds.
bool FileAccessorReadAt(FileAccessor& accessor, uint64_t position, size_t size, void* buffer,
                        uint64_t* outRead);
// Closes the file; true when the accessor was not open.
bool FileAccessorClose(FileAccessor& accessor);

#pragma once
// The dump's input: a path checked and opened without ever blocking, and a read backend over the
// open descriptor for the serialized-file reader.
//
// A named pipe, a device or a socket is refused from its file type before it is opened (opening a
// pipe for reading waits for a writer; a device may never end). The path is then opened with
// O_NONBLOCK and checked again on the descriptor, so a file swapped for a pipe in between is refused
// too, and every later read goes through that same descriptor.
//
// Owned by the dump's main; one thread.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/File/CacheReaderBase.h"

class InputFile final : public CacheReaderBase
{
public:
    // The reader's cache block size.
    static constexpr size_t kBlockSize = 7168;

    InputFile() = default;
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens a regular file at path. False with *reason set (a whole sentence naming the path, such
    // as "cannot open 'x.assets': No such file or directory") when it is missing, unreadable, a
    // folder or a special file.
    bool Open(const char* path, std::string* reason);
    // Copies up to size bytes at position; returns the bytes copied (fewer at the end or on an error).
    size_t ReadAt(void* dst, size_t position, size_t size) const;

    void ReadUncached(void* dst, size_t position, size_t size) override;
    // One block is held at a time: locking a second block before the first is unlocked gives an empty
    // block, which the range reads report as a short read.
    void LockBlock(size_t block, const uint8_t** outStart, const uint8_t** outEnd) override;
    void UnlockBlock(size_t block) override;
    size_t GetBlockSize() const override { return kBlockSize; }
    core::string GetPath() const override { return core::string(m_Path.c_str()); }
    size_t GetLength() const override { return m_Size; }

private:
    int m_Descriptor = -1;
    std::string m_Path;
    size_t m_Size = 0;
    uint8_t m_Block[kBlockSize];
    size_t m_BlockIndex = SIZE_MAX;
    size_t m_BlockValid = 0;
    bool m_BlockLocked = false;
};

#pragma once
// CacheWriterBase: the write backend behind a CachedWriter. LockBlock makes block N writable (creating
// or growing storage as needed) and gives its start and end; a backend that cannot provide the block
// gives start == end == null, and the writer then drops what follows and reports failure at the end.
// FinishWriting receives the final number of bytes written.
//
// A backend and the writer over it are used by one thread at a time. Writers do not own their backend.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() {}

    // The final size in bytes; true on success.
    virtual bool FinishWriting(size_t size) = 0;
    // Optional hint that about size bytes will be written; backends that can pre-size their storage
    // return true. The base ignores the hint and returns false.
    virtual bool Reserve(size_t size);
    virtual void LockBlock(size_t block, uint8_t** outStart, uint8_t** outEnd) = 0;
    virtual void UnlockBlock(size_t block) = 0;
    // Never 0 for a usable backend.
    virtual size_t GetBlockSize() const = 0;
    virtual core::string GetPath() const = 0;
    // The whole data when it lies in one piece. The base logs an error and returns null.
    virtual void* GetAddressOfMemory();
};

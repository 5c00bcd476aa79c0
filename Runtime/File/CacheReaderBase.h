#pragma once
// CacheReaderBase: the read backend behind a CachedReader. A backend hands out its data one block at a
// time: LockBlock makes block N readable and gives its first byte and one past its last valid byte;
// UnlockBlock releases it. Blocks are numbered from 0 and are GetBlockSize() bytes long except the last,
// which ends at GetLength(). Locking a block at or past the end gives an empty block (start == end).
//
// A backend and the readers over it are used by one thread at a time. Readers do not own their backend.
// Out-of-line members live in CachedReader.cpp.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() {}

    // Copies size bytes at the absolute position into dst, bypassing the block cache. Bytes that lie
    // past the end of the data are delivered as zeros (and the backend logs an error).
    virtual void ReadUncached(void* dst, size_t position, size_t size) = 0;
    // Makes the block readable; *outStart and *outEnd bound its valid bytes. Every LockBlock is matched
    // by one UnlockBlock of the same block.
    virtual void LockBlock(size_t block, const uint8_t** outStart, const uint8_t** outEnd) = 0;
    virtual void UnlockBlock(size_t block) = 0;
    // Never 0 for a usable backend.
    virtual size_t GetBlockSize() const = 0;
    // Names the data in messages: a file path or a fixed word.
    virtual core::string GetPath() const = 0;
    virtual size_t GetLength() const = 0;
    // The whole data when it lies in one piece. The base logs an error and returns null.
    virtual const void* GetAddressOfMemory() const;
};

// Copies [position, position + size) out of any backend by locking and unlocking each block it spans.
// A range that passes the backend's length is rejected: an error is logged, dst is zero-filled and the
// result is false. A range of zero bytes copies nothing and succeeds.
bool ReadCachedRange(CacheReaderBase& backend, void* dst, size_t position, size_t size);

// The serialized-file reader's name for ReadCachedRange (headers, metadata, script references).
inline bool FileCacherReadBytes(CacheReaderBase& backend, void* dst, size_t position, size_t size)
{
    return ReadCachedRange(backend, dst, position, size);
}

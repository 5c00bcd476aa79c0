#pragma once
// b2SmallBlockAllocator: the solver's pool for shapes, contacts and other fixed-size records.
// Requests of 1 to 640 bytes come from 14 size classes carved out of 16,384-byte chunks; larger
// requests go to the engine under the allocator's label. The caller passes Free the size it passed
// Allocate (no per-block header). Freed blocks stay on their class's list; chunks go back to the
// engine only when the allocator is destroyed, so steady-state use never reaches the engine.
//
// One thread at a time per instance. The size-class map is shared by the process and built once,
// under a once-flag, by the first allocator constructed.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

namespace Solver2D
{

class b2SmallBlockAllocator
{
public:
    static constexpr int32_t kClassCount = 14;
    static constexpr int32_t kChunkSize = 16384;
    static constexpr int32_t kMaxBlockSize = 640;
    static constexpr int32_t kChunkTableGrowth = 128;

    explicit b2SmallBlockAllocator(MemLabelId label);
    ~b2SmallBlockAllocator();
    b2SmallBlockAllocator(const b2SmallBlockAllocator&) = delete;
    b2SmallBlockAllocator& operator=(const b2SmallBlockAllocator&) = delete;

    // Null for size 0 or when the engine cannot serve the request.
    void* Allocate(size_t size);
    void Free(void* pointer, size_t size);

    int32_t GetChunkCount() const { return chunkCount; }
    int32_t GetChunkCapacity() const { return chunkCapacity; }
    // The chunk table's record k: its block size and memory (for tests and reports).
    int32_t GetChunkBlockSize(int32_t k) const { return chunks[k].blockSize; }
    const void* GetChunkBlocks(int32_t k) const { return chunks[k].blocks; }

    // The block size serving a pooled request (1..640); 0 outside that range.
    static int32_t BlockSizeFor(size_t size);

private:
    struct Chunk
    {
        int32_t blockSize;
        void* blocks;
    };
    struct FreeBlock
    {
        FreeBlock* next;
    };

    bool GrowChunkTable();

    Chunk* chunks;
    int32_t chunkCount;
    int32_t chunkCapacity;
    MemLabelId label;
    FreeBlock* freeLists[kClassCount];
};

} // namespace Solver2D

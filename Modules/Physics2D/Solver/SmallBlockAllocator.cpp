/*
 * Serves small requests from per-class free lists that are threaded through the unused blocks
 * themselves. An empty list takes a whole new chunk, cuts it into equal blocks and records it in a
 * growable table, which the destructor walks to release the memory. Allocate and Free both turn
 * the size into a class through the same map, so a block returns to the list it came from.
 */
#include "Modules/Physics2D/Solver/SmallBlockAllocator.h"

#include <cstring>
#include <mutex>

#include "Modules/Physics2D/Solver/SolverMemory.h"

namespace Solver2D
{

namespace
{
// Sizes must ascend and end at kMaxBlockSize, or the map built below would be wrong.
constexpr int32_t kBlockSizes[b2SmallBlockAllocator::kClassCount] = {16,  32,  64,  96,  128, 160, 192,
                                                                     224, 256, 320, 384, 448, 512, 640};

// Request size -> class index; built once per process.
uint8_t s_SizeMap[b2SmallBlockAllocator::kMaxBlockSize + 1];
std::once_flag s_SizeMapOnce;

void BuildSizeMap()
{
    int32_t j = 0;
    s_SizeMap[0] = 0;
    for (int32_t size = 1; size <= b2SmallBlockAllocator::kMaxBlockSize; ++size)
    {
        // One step is enough, since size grows by 1 and the classes lie further apart: 16 maps to
        // class 0, and 17 moves on to the 32-byte class.
        if (kBlockSizes[j] < size)
            ++j;
        s_SizeMap[size] = static_cast<uint8_t>(j);
    }
}
} // namespace

b2SmallBlockAllocator::b2SmallBlockAllocator(MemLabelId label_)
    : chunks(nullptr), chunkCount(0), chunkCapacity(kChunkTableGrowth), label(label_), freeLists{}
{
    chunks = static_cast<Chunk*>(b2SolverAlloc(sizeof(Chunk) * chunkCapacity, label));
    if (chunks != nullptr)
        std::memset(chunks, 0, sizeof(Chunk) * chunkCapacity);
    else
        chunkCapacity = 0;
    std::call_once(s_SizeMapOnce, BuildSizeMap);
}

b2SmallBlockAllocator::~b2SmallBlockAllocator()
{
    // Blocks still in use vanish with their chunks, and no destructors run for them. Requests
    // above kMaxBlockSize are not in the table and must be freed beforehand.
    for (int32_t k = 0; k < chunkCount; ++k)
        b2SolverFree(chunks[k].blocks, label);
    b2SolverFree(chunks, label);
}

int32_t b2SmallBlockAllocator::BlockSizeFor(size_t size)
{
    if (size == 0 || size > static_cast<size_t>(kMaxBlockSize))
        return 0;
    // This static method may be called before any allocator has been constructed.
    std::call_once(s_SizeMapOnce, BuildSizeMap);
    return kBlockSizes[s_SizeMap[size]];
}

bool b2SmallBlockAllocator::GrowChunkTable()
{
    int32_t newCapacity = chunkCapacity + kChunkTableGrowth;
    Chunk* grown = static_cast<Chunk*>(b2SolverAlloc(sizeof(Chunk) * newCapacity, label));
    // The old table stays in place and valid on failure.
    if (grown == nullptr)
        return false;
    if (chunkCount > 0)
        std::memcpy(grown, chunks, sizeof(Chunk) * chunkCount);
    std::memset(grown + chunkCount, 0, sizeof(Chunk) * (newCapacity - chunkCount));
    b2SolverFree(chunks, label);
    chunks = grown;
    chunkCapacity = newCapacity;
    return true;
}

void* b2SmallBlockAllocator::Allocate(size_t size)
{
    if (size == 0)
        return nullptr;
    if (size > static_cast<size_t>(kMaxBlockSize))
        return b2SolverAlloc(size, label);

    int32_t j = s_SizeMap[size];
    if (FreeBlock* head = freeLists[j])
    {
        freeLists[j] = head->next;
        return head;
    }
    // Room in the table is secured before the chunk is taken, so a failure here leaves no
    // unrecorded chunk.
    if (chunkCount == chunkCapacity && !GrowChunkTable())
        return nullptr;

    char* blocks = static_cast<char*>(b2SolverAlloc(kChunkSize, label));
    if (blocks == nullptr)
        return nullptr;
    int32_t blockSize = kBlockSizes[j];
    // For 96-byte blocks this is 170, and the last 64 bytes of the chunk stay unused.
    int32_t blockCount = kChunkSize / blockSize;
    for (int32_t k = 0; k < blockCount - 1; ++k)
        reinterpret_cast<FreeBlock*>(blocks + blockSize * k)->next =
            reinterpret_cast<FreeBlock*>(blocks + blockSize * (k + 1));
    reinterpret_cast<FreeBlock*>(blocks + blockSize * (blockCount - 1))->next = nullptr;

    chunks[chunkCount] = {blockSize, blocks};
    ++chunkCount;
    // Block 0 goes to the caller, so the list starts at block 1. Even the largest class has 25
    // blocks per chunk.
    freeLists[j] = reinterpret_cast<FreeBlock*>(blocks + blockSize);
    return blocks;
}

void b2SmallBlockAllocator::Free(void* pointer, size_t size)
{
    if (size == 0 || pointer == nullptr)
        return;
    if (size > static_cast<size_t>(kMaxBlockSize))
    {
        b2SolverFree(pointer, label);
        return;
    }
    // The link overwrites the start of the record, and the block is the next one handed out for
    // its class. A size from another class would put it on the wrong list.
    FreeBlock* block = static_cast<FreeBlock*>(pointer);
    int32_t j = s_SizeMap[size];
    block->next = freeLists[j];
    freeLists[j] = block;
}

} // namespace Solver2D

/*
 * Hands out and takes back the blocks that hold a playable's input and output arrays, keeping
 * spares in one free list per size class. A block is popped or allocated, reset, filled through
 * the resize functions and pushed back on release. Outgrowing it means copying into a block of the
 * next class or, at the last class, doubling separately allocated arrays. Callers must go on with
 * the block pointer they get back, since growing can release the one passed in. GrowConnectionPool
 * refills lists that ran dry, and ShutdownConnectionPool frees the spares.
 */
#include "Runtime/Director/Core/PlayableConnections.h"

#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/AtomicStack.h"

namespace
{
// Past this many ports a block would not fit a 32-bit count of bytes of entries.
constexpr uint32_t kMaxConnectionPorts = 1u << 24;

// For each class, created equals in use plus free while no thread is acquiring or releasing. The
// counters are updated with relaxed ordering because they are plain tallies: no block's contents
// are handed over through them.
struct ConnectionPool
{
    AtomicStack freeLists[kPlayableConnectionClassCount];
    std::atomic<int64_t> created[kPlayableConnectionClassCount];
    std::atomic<int64_t> inUse[kPlayableConnectionClassCount];
    std::atomic<float> growthFactor{1.0f};
    std::atomic<bool> grew{false};
};
ConnectionPool g_Pool;

} // namespace

size_t ConnectionBlockBytes(int sizeClass)
{
    // With 8-byte pointers, class 0 takes 32 + 4 * 16 + 4 * 8 = 128 bytes: the header, then the
    // inputs, then the outputs, in one allocation.
    const size_t capacity = PlayableConnections::CapacityOf(sizeClass);
    return sizeof(PlayableConnections) + capacity * sizeof(PlayableInputEntry) + capacity * sizeof(Playable*);
}

namespace
{
size_t BlockBytes(int sizeClass)
{
    return ConnectionBlockBytes(sizeClass);
}

// Allocates and counts a block but leaves its array pointers and counts unset. AcquireConnections
// resets it before use, while GrowConnectionPool pushes it straight onto a free list, where the
// header serves as the link anyway.
PlayableConnections* NewBlock(int sizeClass)
{
    void* memory = MALLOC_ALIGNED(kMemDirector, BlockBytes(sizeClass), 16);
    if (memory == nullptr)
    {
        ErrorString("Playable connections: out of memory for a connection block");
        return nullptr;
    }
    PlayableConnections* block = new (memory) PlayableConnections;
    block->sizeClass = static_cast<int8_t>(sizeClass);
    block->ownsArrays = false;
    g_Pool.created[sizeClass].fetch_add(1, std::memory_order_relaxed);
    return block;
}

// Rebuilds the whole header, which the free-list link overwrote while the block waited. The
// entries themselves keep their old contents; the resize functions fill each one as it comes into
// the counted range.
void ResetBlock(PlayableConnections* block, int sizeClass)
{
    block->sizeClass = static_cast<int8_t>(sizeClass);
    const uint32_t capacity = PlayableConnections::CapacityOf(sizeClass);
    unsigned char* base = reinterpret_cast<unsigned char*>(block) + sizeof(PlayableConnections);
    block->inputs = reinterpret_cast<PlayableInputEntry*>(base);
    block->outputs = reinterpret_cast<Playable**>(base + capacity * sizeof(PlayableInputEntry));
    block->inputCount = 0;
    block->outputCount = 0;
    block->capacity = capacity;
    block->ownsArrays = false;
}

void FreeOwnedArrays(PlayableConnections* block)
{
    // Arrays inside the block are part of its own allocation and must not be freed separately.
    // ownsArrays is true only after GrowInPlace has moved them out.
    if (!block->ownsArrays)
        return;
    FREE_WITH_LABEL(kMemDirector, block->inputs);
    FREE_WITH_LABEL(kMemDirector, block->outputs);
    block->ownsArrays = false;
}

// Class 4 only: both arrays to at least `needed` entries (doubling).
bool GrowInPlace(PlayableConnections* block, uint32_t needed)
{
    // Doubling from 64, a request for 200 goes 64, 128, 256. Each capacity is a power of two, so
    // the limit of 1 << 24 can be reached exactly.
    uint32_t capacity = block->capacity;
    while (capacity < needed)
        capacity *= 2;
    if (capacity > kMaxConnectionPorts)
    {
        ErrorStringMsg("Playable connections: %u ports are more than a playable can hold", needed);
        return false;
    }
    auto* inputs = static_cast<PlayableInputEntry*>(
        MALLOC_ALIGNED(kMemDirector, capacity * sizeof(PlayableInputEntry), alignof(PlayableInputEntry)));
    auto* outputs = static_cast<Playable**>(MALLOC_ALIGNED(kMemDirector, capacity * sizeof(Playable*), 8));
    // Either allocation may have failed alone, so both are given back. The block has not been
    // touched yet and keeps its old arrays.
    if (inputs == nullptr || outputs == nullptr)
    {
        ErrorString("Playable connections: out of memory growing a connection block");
        FREE_WITH_LABEL(kMemDirector, inputs);
        FREE_WITH_LABEL(kMemDirector, outputs);
        return false;
    }
    // The copy must come before FreeOwnedArrays, which may release the arrays being read. Only the
    // counted entries are copied; the rest hold nothing of use.
    memcpy(inputs, block->inputs, block->inputCount * sizeof(PlayableInputEntry));
    memcpy(outputs, block->outputs, block->outputCount * sizeof(Playable*));
    FreeOwnedArrays(block);
    block->inputs = inputs;
    block->outputs = outputs;
    block->capacity = capacity;
    block->ownsArrays = true;
    return true;
}

// A block (possibly a new one) with room for `needed` inputs and outputs.
PlayableConnections* Reserve(PlayableConnections* block, uint32_t needed)
{
    // Climbs one class at a time, copying at each step: from class 0, a request for 20 passes
    // through capacities 8 and 16 to 32.
    while (block->capacity < needed)
    {
        if (block->sizeClass == kPlayableConnectionClassCount - 1)
            return GrowInPlace(block, needed) ? block : nullptr;
        PlayableConnections* grown = GrowConnections(block);
        if (grown == nullptr)
            return nullptr;
        block = grown;
    }
    return block;
}
} // namespace

PlayableConnections* AcquireConnections(int sizeClass)
{
    if (sizeClass < 0 || sizeClass >= kPlayableConnectionClassCount)
    {
        ErrorStringMsg("Playable connections: no size class %d", sizeClass);
        return nullptr;
    }
    // The link sits at the very start of the block, so a popped node's address is the block's
    // address.
    PlayableConnections* block =
        reinterpret_cast<PlayableConnections*>(AtomicStackPop(&g_Pool.freeLists[sizeClass]));
    if (block == nullptr)
    {
        // Records that a list ran dry, which makes the next GrowConnectionPool call add blocks.
        g_Pool.grew.store(true, std::memory_order_relaxed);
        block = NewBlock(sizeClass);
        if (block == nullptr)
            return nullptr;
    }
    ResetBlock(block, sizeClass);
    g_Pool.inUse[sizeClass].fetch_add(1, std::memory_order_relaxed);
    return block;
}

void ReleaseConnections(PlayableConnections* block)
{
    if (block == nullptr)
        return;
    // Both this and the counter update read the header, so they must come before the push, which
    // turns the header into a list link. After the push another thread may already own the block.
    FreeOwnedArrays(block);
    g_Pool.inUse[block->sizeClass].fetch_sub(1, std::memory_order_relaxed);
    AtomicStackPush(&g_Pool.freeLists[block->sizeClass], &block->link);
}

PlayableConnections* GrowConnections(PlayableConnections* block)
{
    if (block->sizeClass == kPlayableConnectionClassCount - 1)
        return GrowInPlace(block, block->capacity * 2) ? block : nullptr;
    PlayableConnections* grown = AcquireConnections(block->sizeClass + 1);
    if (grown == nullptr)
        return nullptr;
    memcpy(grown->inputs, block->inputs, block->inputCount * sizeof(PlayableInputEntry));
    memcpy(grown->outputs, block->outputs, block->outputCount * sizeof(Playable*));
    grown->inputCount = block->inputCount;
    grown->outputCount = block->outputCount;
    // Released only after entries and counts are copied, because another thread may reuse the old
    // block at once.
    ReleaseConnections(block);
    return grown;
}

bool ResizeConnectionInputs(PlayableConnections*& block, uint32_t count)
{
    if (count > kMaxConnectionPorts)
    {
        ErrorStringMsg("Playable connections: %u inputs are more than a playable can hold", count);
        return false;
    }
    PlayableConnections* roomy = Reserve(block, count);
    if (roomy == nullptr)
        return false;
    block = roomy;
    // Runs only when growing. Shrinking merely lowers the count, and entries that come back later
    // are overwritten here, so stale pointers never reappear within the count.
    for (uint32_t i = block->inputCount; i < count; ++i)
        block->inputs[i] = PlayableInputEntry{0.0f, 0, nullptr};
    block->inputCount = count;
    return true;
}

bool ResizeConnectionOutputs(PlayableConnections*& block, uint32_t count)
{
    if (count > kMaxConnectionPorts)
    {
        ErrorStringMsg("Playable connections: %u outputs are more than a playable can hold", count);
        return false;
    }
    PlayableConnections* roomy = Reserve(block, count);
    if (roomy == nullptr)
        return false;
    block = roomy;
    for (uint32_t i = block->outputCount; i < count; ++i)
        block->outputs[i] = nullptr;
    block->outputCount = count;
    return true;
}

ConnectionPoolCounters GetConnectionPoolCounters()
{
    ConnectionPoolCounters counters{};
    for (int k = 0; k < kPlayableConnectionClassCount; ++k)
    {
        counters.created[k] = g_Pool.created[k].load(std::memory_order_relaxed);
        counters.inUse[k] = g_Pool.inUse[k].load(std::memory_order_relaxed);
        // Walks the links without popping, so the number holds only while the list stays still; a
        // block taken out has its link overwritten by port fields.
        for (AtomicNode* n = AtomicTagged::Load(&g_Pool.freeLists[k].m_Head).node; n != nullptr;
             n = n->Next())
            ++counters.free[k];
    }
    return counters;
}

void GrowConnectionPool()
{
    // Reading and clearing in one step keeps a miss noted by another thread meanwhile for the next
    // call. The flag is shared by the classes: after any miss, each class that has created blocks
    // and has an empty list is refilled.
    if (!g_Pool.grew.exchange(false, std::memory_order_relaxed))
        return;
    const float factor = g_Pool.growthFactor.load(std::memory_order_relaxed);
    for (int k = 0; k < kPlayableConnectionClassCount; ++k)
    {
        const int64_t created = g_Pool.created[k].load(std::memory_order_relaxed);
        if (created <= 0 || !AtomicStackIsEmpty(&g_Pool.freeLists[k]))
            continue;
        // The fraction is dropped: 8 created at factor 1.0 adds 8, 3 created at 0.5 adds 1, and
        // factor 0 adds none.
        const int64_t add = static_cast<int64_t>(static_cast<double>(created) * factor);
        for (int64_t i = 0; i < add; ++i)
        {
            PlayableConnections* block = NewBlock(k);
            if (block == nullptr)
                break;
            AtomicStackPush(&g_Pool.freeLists[k], &block->link);
        }
    }
}

void SetConnectionPoolGrowthFactor(float factor)
{
    // Negative factors and NaN fail the comparison and are stored as 0, which turns refilling off.
    g_Pool.growthFactor.store(factor > 0.0f ? factor : 0.0f, std::memory_order_relaxed);
}

void ShutdownConnectionPool()
{
    // Only waiting blocks are freed. A block still held by a playable stays allocated and stays in
    // both counters, so playables should release theirs first.
    for (int k = 0; k < kPlayableConnectionClassCount; ++k)
    {
        AtomicNode* node = AtomicStackPopAll(&g_Pool.freeLists[k]);
        while (node != nullptr)
        {
            // The link lives in the memory about to be freed, so it is read first.
            AtomicNode* next = node->Next();
            FREE_WITH_LABEL(kMemDirector, node);
            g_Pool.created[k].fetch_sub(1, std::memory_order_relaxed);
            node = next;
        }
    }
    g_Pool.grew.store(false);
}

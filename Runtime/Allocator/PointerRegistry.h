#pragma once
// PointerRegistry: the set of live block addresses of one heap allocator, one bit per 16-byte slot
// of the 47-bit user address space of x86-64. It is a radix tree of four interior levels above a
// leaf of 16 bitmap words. Each node counts what it holds (a leaf its registered slots, an interior
// node its children) and is freed as soon as that count drops to 0, the root included, so an empty
// registry holds no memory. A lookup walks at most five nodes; the last leaf and the last node above
// leaves are remembered, so neighbouring blocks skip the walk. Nodes come zeroed from the system heap, never
// from the memory manager (whose allocators own registries). A PointerRegistry takes no lock: its owner
// serialises every call, lookups included.
//
// ShardedPointerRegistry spreads addresses over several PointerRegistry shards, each behind its own
// lock, chosen by the address bits above one system-heap arena, so threads working in their own
// arenas rarely meet on a lock. Each shard also keeps the byte counts of its blocks. Its operations
// may be called from any thread; the totals may be read at any time without a lock.

#include <atomic>
#include <cstddef>
#include <cstdint>

// The registry geometry: every constant of the address split lives here.
struct PointerRegistryLayout
{
    static constexpr unsigned kAddressBits = 47; // x86-64 user space
    static constexpr unsigned kSlotShift = 4;    // one bit per 16-byte slot
    static constexpr size_t kSlotSize = size_t(1) << kSlotShift;
    // Leaf: bits 4..8 pick the bit, bits 9..12 one of 16 words of 32 bits.
    static constexpr unsigned kLeafWordBits = 32;
    static constexpr unsigned kLeafWordCount = 16;
    static constexpr unsigned kLeafShift = 13; // first address bit above a leaf
    // Interior levels from the root down: the lowest address bit each one indexes, and its width.
    static constexpr unsigned kInteriorLevels = 4;
    static constexpr unsigned kLevelShift[kInteriorLevels] = {39, 30, 21, 13};
    static constexpr unsigned kLevelBits[kInteriorLevels] = {8, 9, 9, 8};
};

class PointerRegistry
{
public:
    PointerRegistry() = default;
    ~PointerRegistry();
    PointerRegistry(const PointerRegistry&) = delete;
    PointerRegistry& operator=(const PointerRegistry&) = delete;

    // True when the slot was free and is now set; false when already set, when the address lies
    // outside the covered range or when a node could not be allocated (nothing changes then).
    bool Add(const void* pointer);
    // True when the slot was set and is now clear.
    bool Remove(const void* pointer);
    bool Contains(const void* pointer);

    // Moving a block: Detach clears the slot but keeps it counted, so the nodes on its path stay;
    // Reattach sets the slot again, ReleaseDetached drops the count and frees emptied nodes.
    bool Detach(const void* pointer);
    void Reattach(const void* pointer);
    void ReleaseDetached(const void* pointer);

    // Registered (and detached) slots, and the bytes held by nodes.
    size_t GetCount() const { return m_Count; }
    size_t GetNodeBytes() const { return m_NodeBytes; }
    bool HasRoot() const { return m_Root != nullptr; }

    static bool IsInRange(const void* pointer);

private:
    struct Leaf;
    struct Slot;
    uintptr_t* FindParent(uintptr_t address);
    Leaf* FindLeaf(uintptr_t address);
    Leaf* BuildLeaf(uintptr_t address);
    Leaf* BuildPath(uintptr_t address);
    void ReleaseSlot(uintptr_t address, Leaf* leaf);
    void PruneFrom(uintptr_t address, int level);

    void* m_Root = nullptr;
    size_t m_Count = 0;
    size_t m_NodeBytes = 0;
    // The last leaf and the last node above leaves that were used, with the address bits above them.
    uintptr_t m_CachedRegion = 0;
    Leaf* m_CachedLeaf = nullptr;
    uintptr_t m_CachedParentRegion = 0;
    uintptr_t* m_CachedParent = nullptr;
};

// A lock for very short critical sections: it spins briefly, then yields the processor.
class RegistryLock
{
public:
    void Lock();
    void Unlock() { m_Locked.store(false, std::memory_order_release); }

    class AutoLock
    {
    public:
        explicit AutoLock(RegistryLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
        ~AutoLock() { m_Lock.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        RegistryLock& m_Lock;
    };

private:
    std::atomic<bool> m_Locked{false};
};

class ShardedPointerRegistry
{
public:
    static constexpr size_t kShardCount = 64;
    // Addresses within one aligned span of this many bytes share a shard: the size of a system-heap
    // arena of a thread, so one thread's blocks stay on one lock.
    static constexpr unsigned kShardSpanShift = 26;

    // The byte count of a registered block, read from the owner's block header; called under the
    // shard's lock, only for a pointer the registry holds.
    using BlockBytes = size_t (*)(const void* block);

    explicit ShardedPointerRegistry(BlockBytes blockBytes = nullptr) : m_BlockBytes(blockBytes) {}

    // Add records a block of the given size; Remove forgets one (and its size).
    bool Add(const void* pointer, size_t bytes = 0);
    bool Remove(const void* pointer);
    bool Contains(const void* pointer) const;
    // Moving a block (see PointerRegistry); ReleaseDetached forgets the bytes it was added with.
    bool Detach(const void* pointer);
    void Reattach(const void* pointer);
    void ReleaseDetached(const void* pointer, size_t bytes);

    // Sums over the shards, exact once concurrent changes are done. The peak is the sum of each
    // shard's peak: exact while one shard holds every block, an upper bound otherwise.
    size_t GetCount() const;
    size_t GetNodeBytes() const;
    size_t GetUsedBytes() const;
    size_t GetPeakBytes() const;
    bool HasRoot() const;

private:
    struct alignas(64) Shard
    {
        mutable RegistryLock lock;
        PointerRegistry registry;
        // Written under the lock, read without it.
        std::atomic<size_t> count{0};
        std::atomic<size_t> nodeBytes{0};
        std::atomic<size_t> usedBytes{0};
        std::atomic<size_t> peakBytes{0};

        void Publish();
        void AddBytes(size_t bytes);
        void SubtractBytes(size_t bytes);
    };

    Shard& ShardOf(const void* pointer) const;

    BlockBytes m_BlockBytes;
    mutable Shard m_Shards[kShardCount];
};

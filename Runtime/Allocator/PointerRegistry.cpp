/*
 * Keeps a set of addresses as a tree indexed by address bits: interior nodes lead to leaves, and a
 * leaf holds one bit per slot. Adding builds the missing nodes; releasing a leaf's last slot frees
 * the leaf and the ancestors left empty. Removal has two steps, detach (clear the bit, keep the
 * slot counted) and release (drop the count, free nodes), and between them a slot can be
 * reattached without allocating. The sharded form spreads addresses over such trees, each behind
 * its own spin lock, and publishes totals in atomics that are read without it.
 */
#include "Runtime/Allocator/PointerRegistry.h"

#include <sched.h>

#include <cstdlib>

namespace
{
using Layout = PointerRegistryLayout;

// An interior node is its child count followed by its child pointers.
using Interior = uintptr_t;

constexpr size_t Fanout(unsigned level)
{
    return size_t(1) << Layout::kLevelBits[level];
}

// The extra word is the child count: a level of 9 bits has 512 children, so its node takes 513
// words, or 4104 bytes with 8-byte pointers.
constexpr size_t InteriorBytes(unsigned level)
{
    return (1 + Fanout(level)) * sizeof(Interior);
}

constexpr unsigned kLastLevel = Layout::kInteriorLevels - 1;

static_assert(Layout::kLevelShift[0] + Layout::kLevelBits[0] == Layout::kAddressBits,
              "the root covers the top bits");
static_assert(Layout::kLevelShift[kLastLevel] == Layout::kLeafShift,
              "the last interior level points at leaves");

size_t IndexAt(uintptr_t address, unsigned level)
{
    return (address >> Layout::kLevelShift[level]) & (Fanout(level) - 1);
}

// Returns the slot by reference so that callers can link or clear a child in place. Index 0 holds
// the count, so children start at 1.
Interior*& ChildAt(Interior* node, uintptr_t address, unsigned level)
{
    return reinterpret_cast<Interior*&>(node[1 + IndexAt(address, level)]);
}

// The shift by 5 divides the slot number by the 32 bits of a word: slot 37 of a leaf is bit 5 of
// word 1.
unsigned WordOf(uintptr_t address)
{
    return static_cast<unsigned>((address >> (Layout::kSlotShift + 5)) & (Layout::kLeafWordCount - 1));
}

uint32_t BitOf(uintptr_t address)
{
    return uint32_t(1) << ((address >> Layout::kSlotShift) & (Layout::kLeafWordBits - 1));
}
} // namespace

// A detached slot has a clear bit but still counts, so its leaf cannot be freed before the slot is
// released.
struct PointerRegistry::Leaf
{
    uint32_t count; // registered and detached slots
    uint32_t words[Layout::kLeafWordCount];
};

static_assert(Layout::kLeafWordCount * Layout::kLeafWordBits ==
                  (size_t(1) << (Layout::kLeafShift - Layout::kSlotShift)),
              "a leaf covers the slots below the last interior level");

namespace
{
void FreeSubtree(Interior* node, unsigned level)
{
    if (node == nullptr)
        return;
    // Nodes at level kInteriorLevels are leaves; their words are bits, not child pointers, and
    // must not be followed.
    if (level < Layout::kInteriorLevels)
    {
        for (size_t i = 0; i < Fanout(level); ++i)
            FreeSubtree(reinterpret_cast<Interior*>(node[1 + i]), level + 1);
    }
    free(node);
}

// The interior nodes on an address's path, null from the first missing one on.
struct Path
{
    Interior* nodes[Layout::kInteriorLevels] = {};
};

// Nodes have no link to their parent, so the way back up is recorded on the way down.
Path CollectPath(void* root, uintptr_t address)
{
    Path path;
    Interior* node = static_cast<Interior*>(root);
    for (unsigned level = 0; level < Layout::kInteriorLevels && node != nullptr; ++level)
    {
        path.nodes[level] = node;
        node = ChildAt(node, address, level);
    }
    return path;
}
} // namespace

PointerRegistry::~PointerRegistry()
{
    FreeSubtree(static_cast<Interior*>(m_Root), 0);
}

bool PointerRegistry::IsInRange(const void* pointer)
{
    // The root index masks off higher bits, so without this test an address beyond the range would
    // alias one inside it.
    return (reinterpret_cast<uintptr_t>(pointer) >> Layout::kAddressBits) == 0;
}

// The node above the address's leaf, or null.
Interior* PointerRegistry::FindParent(uintptr_t address)
{
    // The bits above the last interior level's index; addresses that agree in them share the same
    // parent node.
    const uintptr_t region = address >> Layout::kLevelShift[kLastLevel - 1];
    if (m_CachedParent != nullptr && m_CachedParentRegion == region)
        return m_CachedParent;
    Interior* node = static_cast<Interior*>(m_Root);
    for (unsigned level = 0; level < kLastLevel && node != nullptr; ++level)
        node = ChildAt(node, address, level);
    // Misses are not cached, so a node built later is found without resetting anything.
    if (node != nullptr)
    {
        m_CachedParentRegion = region;
        m_CachedParent = node;
    }
    return node;
}

PointerRegistry::Leaf* PointerRegistry::FindLeaf(uintptr_t address)
{
    const uintptr_t region = address >> Layout::kLeafShift;
    if (m_CachedLeaf != nullptr && m_CachedRegion == region)
        return m_CachedLeaf;
    Interior* parent = FindParent(address);
    Leaf* leaf = parent != nullptr ? reinterpret_cast<Leaf*>(ChildAt(parent, address, kLastLevel)) : nullptr;
    if (leaf != nullptr)
    {
        m_CachedRegion = region;
        m_CachedLeaf = leaf;
    }
    return leaf;
}

// Tries the cheap cases first: the leaf exists, or only the leaf is missing. The walk from the
// root is left for a missing interior node.
PointerRegistry::Leaf* PointerRegistry::BuildLeaf(uintptr_t address)
{
    if (Leaf* leaf = FindLeaf(address))
        return leaf;
    Interior* parent = FindParent(address);
    if (parent == nullptr)
        return BuildPath(address);
    // Zeroed memory is a valid empty leaf: count 0 and no bit set.
    Leaf* leaf = static_cast<Leaf*>(calloc(1, sizeof(Leaf)));
    if (leaf == nullptr)
        return nullptr;
    m_NodeBytes += sizeof(Leaf);
    ChildAt(parent, address, kLastLevel) = reinterpret_cast<Interior*>(leaf);
    ++parent[0];
    return FindLeaf(address);
}

// Creates the missing nodes on the path. When one cannot be allocated, the nodes made here are
// freed again and null is returned.
PointerRegistry::Leaf* PointerRegistry::BuildPath(uintptr_t address)
{
    Interior** slot = reinterpret_cast<Interior**>(&m_Root);
    Interior* parent = nullptr;
    // Runs one step past the interior levels; that last step makes the leaf.
    for (unsigned level = 0; level <= Layout::kInteriorLevels; ++level)
    {
        const bool isLeaf = level == Layout::kInteriorLevels;
        if (*slot == nullptr)
        {
            const size_t bytes = isLeaf ? sizeof(Leaf) : InteriorBytes(level);
            *slot = static_cast<Interior*>(calloc(1, bytes));
            if (*slot == nullptr)
            {
                // The failed child was never counted in its parent, so pruning from the level
                // above removes the empty nodes and stops at the first that has other children.
                if (level > 0)
                    PruneFrom(address, static_cast<int>(level) - 1);
                return nullptr;
            }
            m_NodeBytes += bytes;
            if (parent != nullptr)
                ++parent[0];
        }
        if (isLeaf)
            break;
        parent = *slot;
        slot = &ChildAt(parent, address, level);
    }
    // The lookup also fills the leaf and parent caches for the next call.
    return FindLeaf(address);
}

// Frees, from the given level up, each node on the path that has no child left.
void PointerRegistry::PruneFrom(uintptr_t address, int level)
{
    Path path = CollectPath(m_Root, address);
    for (; level >= 0; --level)
    {
        Interior* node = path.nodes[level];
        if (node == nullptr)
            continue;
        // A node still in use keeps its ancestors in use too, so the walk can end here.
        if (node[0] != 0)
            return;
        // Dropped before the free, or a later lookup in this region would return freed memory.
        if (node == m_CachedParent)
            m_CachedParent = nullptr;
        free(node);
        m_NodeBytes -= InteriorBytes(static_cast<unsigned>(level));
        if (level == 0)
        {
            m_Root = nullptr;
            return;
        }
        Interior* parent = path.nodes[level - 1];
        ChildAt(parent, address, static_cast<unsigned>(level - 1)) = nullptr;
        --parent[0];
    }
}

// Gives up one counted slot, whose bit the caller has already cleared. The leaf goes with its last
// slot; its parent is then unlinked from it and pruned if empty.
void PointerRegistry::ReleaseSlot(uintptr_t address, Leaf* leaf)
{
    --m_Count;
    if (--leaf->count != 0)
        return;
    // The cache is tested before the parent links, so a stale entry would hide that the leaf is
    // gone.
    if (m_CachedLeaf == leaf)
        m_CachedLeaf = nullptr;
    free(leaf);
    m_NodeBytes -= sizeof(Leaf);
    Interior* parent = FindParent(address);
    ChildAt(parent, address, kLastLevel) = nullptr;
    --parent[0];
    PruneFrom(address, static_cast<int>(kLastLevel));
}

bool PointerRegistry::Add(const void* pointer)
{
    if (!IsInRange(pointer))
        return false;
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    Leaf* leaf = BuildLeaf(address);
    if (leaf == nullptr)
        return false;
    uint32_t& word = leaf->words[WordOf(address)];
    // A duplicate can only be met in a leaf that already existed, so this return leaves no empty
    // leaf behind.
    if ((word & BitOf(address)) != 0)
        return false;
    word |= BitOf(address);
    ++leaf->count;
    ++m_Count;
    return true;
}

bool PointerRegistry::Remove(const void* pointer)
{
    if (!Detach(pointer))
        return false;
    ReleaseDetached(pointer);
    return true;
}

bool PointerRegistry::Contains(const void* pointer)
{
    if (!IsInRange(pointer))
        return false;
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    const Leaf* leaf = FindLeaf(address);
    return leaf != nullptr && (leaf->words[WordOf(address)] & BitOf(address)) != 0;
}

bool PointerRegistry::Detach(const void* pointer)
{
    if (!IsInRange(pointer))
        return false;
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    Leaf* leaf = FindLeaf(address);
    if (leaf == nullptr || (leaf->words[WordOf(address)] & BitOf(address)) == 0)
        return false;
    // Neither the leaf's count nor m_Count changes here; both drop in ReleaseSlot.
    leaf->words[WordOf(address)] &= ~BitOf(address);
    return true;
}

// Needs no allocation and changes no count, because the detached slot kept its leaf alive.
void PointerRegistry::Reattach(const void* pointer)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    if (Leaf* leaf = IsInRange(pointer) ? FindLeaf(address) : nullptr)
        leaf->words[WordOf(address)] |= BitOf(address);
}

// Call once for each successful Detach that is not reattached; the bit is not checked here, and a
// second call would drop another slot's count.
void PointerRegistry::ReleaseDetached(const void* pointer)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    if (Leaf* leaf = IsInRange(pointer) ? FindLeaf(address) : nullptr)
        ReleaseSlot(address, leaf);
}

void RegistryLock::Lock()
{
    constexpr int kSpinsBeforeYield = 64;
    for (;;)
    {
        // Acquire makes the previous holder's changes to the tree visible to this thread.
        if (!m_Locked.exchange(true, std::memory_order_acquire))
            return;
        // Waits on plain reads, which keep the cache line shared, and tries the exchange again
        // only once the lock looks free. After 64 pauses it yields the processor, so that a
        // descheduled holder can run.
        for (int spin = 0; m_Locked.load(std::memory_order_relaxed); ++spin)
        {
            if (spin < kSpinsBeforeYield)
                __builtin_ia32_pause();
            else
                sched_yield();
        }
    }
}

ShardedPointerRegistry::Shard& ShardedPointerRegistry::ShardOf(const void* pointer) const
{
    // Fibonacci hashing of the span number keeps neighbouring spans on different shards.
    static_assert((kShardCount & (kShardCount - 1)) == 0, "the shard count is a power of two");
    if constexpr (kShardCount == 1)
        return m_Shards[0];
    const uint64_t span = reinterpret_cast<uintptr_t>(pointer) >> kShardSpanShift;
    // The product's top bits pick the shard: with 16 shards the shift is 60, so span 1 goes to
    // shard 9 and span 2 to shard 3. The modulo keeps the shift below 64 when there is one shard.
    return m_Shards[(span * 0x9E3779B97F4A7C15ull) >> (64 - __builtin_ctzll(kShardCount)) % 64];
}

// Call with the shard's lock held; the atomics are copies for readers that do not take it.
void ShardedPointerRegistry::Shard::Publish()
{
    count.store(registry.GetCount(), std::memory_order_relaxed);
    nodeBytes.store(registry.GetNodeBytes(), std::memory_order_relaxed);
}

void ShardedPointerRegistry::Shard::AddBytes(size_t bytes)
{
    // A separate load and store suffice because writers hold the shard's lock; the atomics serve
    // the unlocked readers.
    const size_t used = usedBytes.load(std::memory_order_relaxed) + bytes;
    usedBytes.store(used, std::memory_order_relaxed);
    if (used > peakBytes.load(std::memory_order_relaxed))
        peakBytes.store(used, std::memory_order_relaxed);
}

void ShardedPointerRegistry::Shard::SubtractBytes(size_t bytes)
{
    usedBytes.store(usedBytes.load(std::memory_order_relaxed) - bytes, std::memory_order_relaxed);
}

bool ShardedPointerRegistry::Add(const void* pointer, size_t bytes)
{
    Shard& shard = ShardOf(pointer);
    RegistryLock::AutoLock lock(shard.lock);
    // A refused pointer leaves the count and node bytes as they were, so there is nothing to
    // publish.
    if (!shard.registry.Add(pointer))
        return false;
    shard.AddBytes(bytes);
    shard.Publish();
    return true;
}

bool ShardedPointerRegistry::Remove(const void* pointer)
{
    Shard& shard = ShardOf(pointer);
    RegistryLock::AutoLock lock(shard.lock);
    if (!shard.registry.Detach(pointer))
        return false;
    // The callback runs under the shard's lock, which is not recursive, so it must not call back
    // into this registry. Its result should equal the size given to Add, or the used total drifts.
    shard.SubtractBytes(m_BlockBytes != nullptr ? m_BlockBytes(pointer) : 0);
    shard.registry.ReleaseDetached(pointer);
    shard.Publish();
    return true;
}

bool ShardedPointerRegistry::Contains(const void* pointer) const
{
    Shard& shard = ShardOf(pointer);
    // Needed even for a lookup, since finding a leaf updates the registry's caches.
    RegistryLock::AutoLock lock(shard.lock);
    return shard.registry.Contains(pointer);
}

bool ShardedPointerRegistry::Detach(const void* pointer)
{
    Shard& shard = ShardOf(pointer);
    RegistryLock::AutoLock lock(shard.lock);
    // Nothing to publish: a detached slot is still part of the count.
    return shard.registry.Detach(pointer);
}

void ShardedPointerRegistry::Reattach(const void* pointer)
{
    Shard& shard = ShardOf(pointer);
    RegistryLock::AutoLock lock(shard.lock);
    shard.registry.Reattach(pointer);
}

// The caller passes the size, so the block itself is not read here; it must match what Add was
// given.
void ShardedPointerRegistry::ReleaseDetached(const void* pointer, size_t bytes)
{
    Shard& shard = ShardOf(pointer);
    RegistryLock::AutoLock lock(shard.lock);
    shard.registry.ReleaseDetached(pointer);
    shard.SubtractBytes(bytes);
    shard.Publish();
}

// Shards are read one after another without their locks, so the sum may mix moments while other
// threads add and remove.
size_t ShardedPointerRegistry::GetCount() const
{
    size_t total = 0;
    for (const Shard& shard : m_Shards)
        total += shard.count.load(std::memory_order_relaxed);
    return total;
}

size_t ShardedPointerRegistry::GetNodeBytes() const
{
    size_t total = 0;
    for (const Shard& shard : m_Shards)
        total += shard.nodeBytes.load(std::memory_order_relaxed);
    return total;
}

size_t ShardedPointerRegistry::GetUsedBytes() const
{
    size_t total = 0;
    for (const Shard& shard : m_Shards)
        total += shard.usedBytes.load(std::memory_order_relaxed);
    return total;
}

// Adds up each shard's own peak, reached perhaps at different times: two shards that held 100
// bytes one after the other give 200. The result is an upper bound on the true joint peak.
size_t ShardedPointerRegistry::GetPeakBytes() const
{
    size_t total = 0;
    for (const Shard& shard : m_Shards)
        total += shard.peakBytes.load(std::memory_order_relaxed);
    return total;
}

bool ShardedPointerRegistry::HasRoot() const
{
    for (const Shard& shard : m_Shards)
    {
        // The root is counted in the node bytes, so 0 means that the shard has no tree at all.
        if (shard.nodeBytes.load(std::memory_order_relaxed) != 0)
            return true;
    }
    return false;
}

/*
 * Tests the size-class heap directly and through the two allocators that use it. The heap serves
 * small blocks from aligned regions cut into equal slots per class, with free slots cached per
 * thread; larger requests, and those whose region can't be mapped, go to the system heap. The
 * tests follow blocks through allocation, reallocation, freeing, thread exit and heap destruction,
 * comparing ownership answers, counters and region counts at each stage. Filled patterns reveal
 * overlapping or badly copied blocks, and captured log lines count refused frees. Tests that limit
 * the number of regions share one static budget, which they set before they make their allocator.
 */
#include "Runtime/Allocator/SizeClassHeap.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Allocator/DurezDefaultAllocator.h"
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include "Runtime/Allocator/Tests/AllocatorTestSupport.h"
#include "Tests/LogCapture.h"

using namespace AllocatorTest;

namespace
{
using SizeClassAllocator = DurezDefaultAllocator<LowLevelAllocator>;

// The caller owns the result; the tests put it straight into a unique_ptr. A null source leaves
// the choice of region mapping to the allocator.
SizeClassAllocator* MakeAllocator(const char* name, const SizeClassRegionSource* regions = nullptr)
{
    return new SizeClassAllocator(name, DefaultAllocatorBlocks::kSizeClasses, regions);
}

// Hands out regions until its budget is spent, then fails.
struct BudgetRegions
{
    // Static because the region source holds plain function pointers, which carry no state. The
    // value outlives a test, so a test that uses it sets it first.
    static inline int budget = 0;
    static void* Map()
    {
        if (budget <= 0)
            return nullptr;
        // Spent before the mapping is tried, so a failed mmap uses up budget too.
        --budget;
        // mmap aligns to system pages, not to the region size. A mapping of twice the region size
        // must contain one aligned region wherever it starts, and the rest is trimmed off below.
        void* raw = mmap(nullptr, 2 * kSizeClassRegionBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            return nullptr;
        const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
        // Rounds up to a multiple of the region size, which has to be a power of two for the mask
        // to work. With R as the region size, a start R/4 past a boundary gives an aligned address
        // 3R/4 further on; the head of 3R/4 and the tail of R/4 are then unmapped.
        const uintptr_t aligned = (start + kSizeClassRegionBytes - 1) & ~uintptr_t(kSizeClassRegionBytes - 1);
        // An already aligned start has no head, and munmap rejects a zero length.
        if (aligned > start)
            munmap(raw, aligned - start);
        // The head is at most R - 1 bytes long, so this tail has at least one byte and the call
        // needs no check.
        munmap(reinterpret_cast<void*>(aligned + kSizeClassRegionBytes),
               start + 2 * kSizeClassRegionBytes - aligned - kSizeClassRegionBytes);
        return reinterpret_cast<void*>(aligned);
    }
    // After the trimming in Map, one aligned region is all that is left of the mapping, so this
    // length releases it completely.
    static void Unmap(void* region) { munmap(region, kSizeClassRegionBytes); }
};
} // namespace

TEST(SizeClassHeap, ClassesAreTightAndOrdered)
{
    // Starting at 0 also makes the loop demand a nonzero capacity from the first class.
    size_t previousCapacity = 0;
    for (size_t c = 0; c < kSizeClassCount; ++c)
    {
        const size_t capacity = SizeClassHeap::ClassCapacity(c);
        EXPECT_GT(capacity, previousCapacity) << c;
        EXPECT_EQ(capacity % 16, 0u) << c;
        previousCapacity = capacity;
    }
    EXPECT_EQ(SizeClassHeap::ClassCapacity(kSizeClassCount - 1), kMaxSizeClassBlock);
    // Goes through each size up to the limit, including 0. Together the two capacity checks say
    // that the chosen class is the smallest that fits. Size 0 must land in class 0: in a higher
    // class, the last check would ask for a capacity below 0, which an unsigned value can't have.
    for (size_t size = 0; size <= kMaxSizeClassBlock; ++size)
    {
        const size_t c = SizeClassHeap::ClassOf(size);
        ASSERT_LT(c, kSizeClassCount) << size;
        ASSERT_GE(SizeClassHeap::ClassCapacity(c), size) << size;
        if (c > 0)
        {
            ASSERT_LT(SizeClassHeap::ClassCapacity(c - 1), size) << size << ": a smaller class fits";
        }
    }
    // Never more than a quarter wasted above 256 bytes.
    for (size_t size : {257u, 1025u, 4097u, 20000u})
        EXPECT_LE(SizeClassHeap::ClassCapacity(SizeClassHeap::ClassOf(size)), size + size / 4) << size;
}

// Which pointers an allocator with size classes calls its own, and which frees it refuses.
TEST(SizeClassHeap, OwnershipTable)
{
    std::unique_ptr<SizeClassAllocator> allocator(MakeAllocator("ALLOC_SIZES"));
    std::unique_ptr<SizeClassAllocator> other(MakeAllocator("ALLOC_OTHER"));
    ASSERT_NE(allocator->GetSizeClassHeap(), nullptr);
    ASSERT_NE(other->GetSizeClassHeap(), nullptr);

    // Two live blocks of the same class in one allocator, so that the refused frees below can be
    // seen to leave both alone.
    unsigned char* block = static_cast<unsigned char*>(allocator->Allocate(100, 16));
    unsigned char* neighbour = static_cast<unsigned char*>(allocator->Allocate(100, 16));
    void* foreign = other->Allocate(100, 16);
    void* system = malloc(100);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(neighbour, nullptr);
    ASSERT_NE(foreign, nullptr);
    EXPECT_TRUE(allocator->GetSizeClassHeap()->InRegion(block));
    EXPECT_EQ(Address(block) % 16, 0u);
    // Regions are aligned to their own size, so the remainder of the address is the offset into
    // the region, and subtracting it gives the region's start.
    unsigned char* regionStart = block - Address(block) % kSizeClassRegionBytes;
    EXPECT_TRUE(allocator->GetSizeClassHeap()->InRegion(regionStart));

    // One row per pointer. The ownership answer works in steps of 16 bytes: block + 15 still
    // counts as the block, while block + 16 does not.
    struct Case
    {
        const char* what;
        const void* pointer;
        bool owned;
    };
    const Case cases[] = {
        {"block start", block, true},
        {"inside the start's slot", block + 15, true},
        {"interior", block + 16, false},
        {"just before the start", block - 1, false},
        {"one past the end of the slot", block + SizeClassHeap::ClassCapacity(SizeClassHeap::ClassOf(100)),
         false},
        {"the next block", neighbour, true},
        {"another heap's block", foreign, false},
        {"a system-heap block", system, false},
        {"null", nullptr, false},
        {"the region's start (its header)", regionStart, false},
        {"the region's last byte", regionStart + kSizeClassRegionBytes - 1, false},
        {"one past the end of the region", regionStart + kSizeClassRegionBytes, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(allocator->OwnsPointer(c.pointer), c.owned) << c.what;
    // The default allocator reports the requested 100 bytes and not the capacity of the slot.
    EXPECT_EQ(allocator->BlockSize(block), 100u);
    EXPECT_EQ(allocator->BlockSize(block + 16), 0u);

    LogCapture capture;
    allocator->Deallocate(block + 16);
    // Refused although OwnsPointer accepts addresses up to block + 15: freeing needs the exact
    // start.
    allocator->Deallocate(block + 8);
    allocator->Deallocate(foreign);
    allocator->Deallocate(system);
    allocator->Deallocate(regionStart);
    allocator->Deallocate(regionStart + kSizeClassRegionBytes);
    EXPECT_EQ(allocator->Reallocate(block + 32, 10, 16), nullptr);
    // Six Deallocate calls and one Reallocate were refused, with one message for each.
    EXPECT_EQ(capture.Count("not owned by allocator ALLOC_SIZES"), 7u);
    EXPECT_EQ(allocator->GetNumberOfAllocations(), 2u) << "nothing was freed";
    EXPECT_TRUE(other->OwnsPointer(foreign));

    allocator->Deallocate(block);
    EXPECT_FALSE(allocator->OwnsPointer(block));
    // Drops the seven earlier messages, so the next count covers the two calls on the freed block.
    capture.Clear();
    allocator->Deallocate(block);
    EXPECT_EQ(allocator->Reallocate(block, 10, 16), nullptr);
    EXPECT_EQ(capture.Count("not owned by allocator ALLOC_SIZES"), 2u)
        << "a double free and a use after free";
    // The neighbour is the one block still live; the refused calls didn't lower the count a second
    // time.
    EXPECT_EQ(allocator->GetNumberOfAllocations(), 1u);

    allocator->Deallocate(neighbour);
    other->Deallocate(foreign);
    free(system);
    EXPECT_EQ(allocator->GetNumberOfAllocations(), 0u);
    EXPECT_EQ(allocator->GetAllocatedMemorySize(), 0u);
}

// In every class, the slot-sized step past a region's last slot is not a block, even behind a copy
// of a live header; and the first blocks of the small classes, the ones a thread reuses most, sit at
// distinct offsets within their pages (so they do not compete for the same cache sets).
TEST(SizeClassHeap, RegionEdgesAndFirstSlotOffsets)
{
    // Works on a bare heap with no allocator around it, so the test has to pair Create with
    // Destroy itself.
    SizeClassHeap* heap = SizeClassHeap::Create();
    ASSERT_NE(heap, nullptr);
    std::vector<size_t> pageOffsets;
    size_t tailsChecked = 0;
    for (size_t c = 0; c < kSizeClassCount; ++c)
    {
        SCOPED_TRACE(c);
        const size_t capacity = SizeClassHeap::ClassCapacity(c);
        unsigned char* block = static_cast<unsigned char*>(heap->Allocate(capacity));
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(heap->Classify(block), SizeClassLookup::kLive);
        // Collects where in its 4096-byte page the first block of the sixteen smallest classes
        // starts.
        if (c < 16)
            pageOffsets.push_back(Address(block) % 4096);
        const SizeClassDetail::ClassGeometry& geometry = SizeClassDetail::kTables.geometry[c];
        unsigned char* regionStart = block - Address(block) % kSizeClassRegionBytes;
        // Slots are numbered from 0 to slotCount - 1, so this is where the block of slot number
        // slotCount would start: the first stride step that no longer names a slot.
        unsigned char* pastLast =
            regionStart + geometry.firstBlock + size_t(geometry.slotCount) * geometry.stride;
        // Some classes may fill their region so tightly that no 16 bytes remain there; those are
        // passed over, and tailsChecked makes sure that not all of them were.
        if (pastLast + 16 <= regionStart + kSizeClassRegionBytes)
        {
            // Puts a genuine live header in front of the false block. A lookup that trusted the
            // header alone would accept it, so the refusal has to come from the slot bounds.
            memcpy(pastLast - kSizeClassHeaderBytes, block - kSizeClassHeaderBytes, kSizeClassHeaderBytes);
            EXPECT_EQ(heap->Classify(pastLast), SizeClassLookup::kNotLive);
            EXPECT_FALSE(heap->Free(pastLast));
            ++tailsChecked;
        }
        EXPECT_TRUE(heap->Free(block));
    }
    EXPECT_GT(tailsChecked, 0u);
    // std::unique drops only adjacent duplicates, hence the sort. If it returns the old end, all
    // the offsets differ.
    std::sort(pageOffsets.begin(), pageOffsets.end());
    EXPECT_EQ(std::unique(pageOffsets.begin(), pageOffsets.end()), pageOffsets.end());
    // Hands back the slots this thread has cached before the heap they belong to is destroyed.
    SizeClassHeap::FlushThreadCaches();
    SizeClassHeap::Destroy(heap);
}

// The slot-start test (one multiplication) against plain division, at every byte around every slot
// boundary of every class, past the last slot, and for offsets that wrapped below the first block.
TEST(SizeClassHeap, SlotStartTestMatchesDivision)
{
    using SizeClassDetail::IsSlotOffset;
    for (size_t c = 0; c < kSizeClassCount; ++c)
    {
        SCOPED_TRACE(c);
        const SizeClassDetail::ClassGeometry& geometry = SizeClassDetail::kTables.geometry[c];
        // The plain definition that the fast test must match: inside the span of slots and an
        // exact multiple of the stride.
        const auto expected = [&](uint64_t offset)
        { return offset < geometry.span && offset % geometry.stride == 0; };
        // Mismatches are summed and asserted once per class. The trace then names the class, but
        // not the offset that failed.
        size_t mismatches = 0;
        // Runs one step past the last slot, since the boundary right after it must be rejected.
        for (uint64_t slot = 0; slot <= geometry.slotCount; ++slot)
        {
            const uint64_t start = slot * geometry.stride;
            // Covers 16 bytes on both sides of the boundary. For slot 0 it begins at 0, because 0
            // - 16 would wrap to a huge unsigned offset and the loop would not run.
            for (uint64_t offset = start >= 16 ? start - 16 : 0; offset <= start + 16; ++offset)
                mismatches += IsSlotOffset(geometry, offset) != expected(offset);
        }
        // The region's tail, and the whole region in steps that fall on and between slots.
        const uint64_t regionEnd = kSizeClassRegionBytes - geometry.firstBlock;
        // No offset past the span may pass, so each hit counts as a mismatch without asking
        // expected.
        for (uint64_t offset = geometry.span; offset < regionEnd; ++offset)
            mismatches += IsSlotOffset(geometry, offset);
        for (uint64_t offset = 0; offset < regionEnd; offset += 16)
            mismatches += IsSlotOffset(geometry, offset) != expected(offset);
        // An address below the first block gives a negative offset, which wraps in unsigned
        // arithmetic: one byte below becomes 2^64 - 1. All of these must be rejected, down to the
        // region's very start, where below equals firstBlock.
        for (uint64_t below = 1; below <= geometry.firstBlock; ++below)
            mismatches += IsSlotOffset(geometry, uint64_t(0) - below);
        EXPECT_EQ(mismatches, 0u);
    }
}

// A thread whose caches went back (what thread exit does) and that goes on allocating gets a fresh
// cache: nothing is served from the one handed back, and the counts stay exact.
TEST(SizeClassHeap, UseAfterTheThreadCachesWentBack)
{
    std::unique_ptr<SizeClassAllocator> allocator(MakeAllocator("ALLOC_SIZES"));
    std::vector<void*> blocks;
    for (int round = 0; round < 3; ++round)
    {
        // Each round takes 40 blocks and frees them in two halves, 20 before the flush and 20
        // after it, so both the returned cache and the fresh one receive slots.
        for (int i = 0; i < 40; ++i)
            blocks.push_back(allocator->Allocate(48, 16));
        for (size_t i = 0; i < blocks.size(); i += 2)
            EXPECT_TRUE(allocator->FreeIfOwned(blocks[i]));
        SizeClassHeap::FlushThreadCaches();
        // These blocks were allocated before the flush but are freed after it, so they go through
        // a cache begun anew.
        for (size_t i = 1; i < blocks.size(); i += 2)
            EXPECT_TRUE(allocator->FreeIfOwned(blocks[i]));
        EXPECT_EQ(allocator->GetNumberOfAllocations(), 0u) << round;
        EXPECT_EQ(allocator->GetAllocatedMemorySize(), 0u) << round;
        blocks.clear();
    }
    // At most 40 blocks are live at once, and freed slots are reused across the rounds, so one
    // region is enough.
    EXPECT_EQ(allocator->GetSizeClassHeap()->GetRegionCount(), 1u);
    // The last round's second half was freed after its flush; this returns those slots while the
    // allocator still exists.
    SizeClassHeap::FlushThreadCaches();
}

TEST(SizeClassHeap, CountsAndReuse)
{
    std::unique_ptr<SizeClassAllocator> allocator(MakeAllocator("ALLOC_SIZES"));
    std::vector<void*> blocks;
    size_t used = 0;
    for (size_t i = 0; i < 3000; ++i)
    {
        // Spreads the sizes over 1 to 5000: i = 0 gives 1, i = 1 gives 38, i = 135 gives 4996, and
        // i = 136 wraps round to 33. The loops below repeat the formula, so they have to change
        // with it.
        const size_t size = 1 + (i * 37) % 5000;
        void* block = allocator->Allocate(size, 16);
        ASSERT_NE(block, nullptr);
        // The index is the seed, so a block overwritten by another one fails its own check later.
        Fill(block, size, static_cast<uint32_t>(i));
        blocks.push_back(block);
        used += size;
    }
    EXPECT_EQ(allocator->GetAllocatedMemorySize(), used);
    EXPECT_EQ(allocator->GetNumberOfAllocations(), blocks.size());
    // Bookkeeping is charged at a fixed overhead per live block. The reserved size is built from
    // the same figures and not from whole regions, which the heap reports separately.
    EXPECT_EQ(allocator->GetBookKeepingMemorySize(),
              blocks.size() * DefaultAllocatorLayout::kOverheadPerBlock);
    EXPECT_EQ(allocator->GetReservedMemorySize(),
              used + blocks.size() * DefaultAllocatorLayout::kOverheadPerBlock);
    EXPECT_GE(allocator->GetSizeClassHeap()->GetReservedBytes(), kSizeClassRegionBytes);
    EXPECT_GE(allocator->GetPeakAllocatedMemorySize(), used);
    // Checked after all the blocks have been filled, so that a later write into an earlier block
    // is caught.
    for (size_t i = 0; i < blocks.size(); ++i)
        ASSERT_TRUE(Holds(blocks[i], 1 + (i * 37) % 5000, static_cast<uint32_t>(i))) << i;
    // Taken while all 3000 blocks are live, as the mark that the second pass must not exceed.
    const size_t regions = allocator->GetSizeClassHeap()->GetRegionCount();
    for (void* block : blocks)
        EXPECT_TRUE(allocator->FreeIfOwned(block));
    EXPECT_EQ(allocator->GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator->GetNumberOfAllocations(), 0u);
    EXPECT_EQ(allocator->GetBookKeepingMemorySize(), 0u);
    // The same pattern again takes the freed slots: no new region.
    for (size_t i = 0; i < 3000; ++i)
        blocks[i] = allocator->Allocate(1 + (i * 37) % 5000, 16);
    EXPECT_EQ(allocator->GetSizeClassHeap()->GetRegionCount(), regions);
    for (void* block : blocks)
        allocator->Deallocate(block);
}

TEST(SizeClassHeap, ReallocationStaysInItsSlotOrMoves)
{
    std::unique_ptr<SizeClassAllocator> allocator(MakeAllocator("ALLOC_SIZES"));
    void* block = allocator->Allocate(40, 16);
    ASSERT_NE(block, nullptr);
    // Only these 40 bytes have known content, so the later checks compare 40 bytes however large
    // the block has become.
    Fill(block, 40, 9);
    EXPECT_EQ(allocator->Reallocate(block, 48, 16), block) << "48 fits the 48-byte slot";
    // The block stayed where it was, but its recorded size and the allocator's total both move
    // from 40 to 48.
    EXPECT_EQ(allocator->BlockSize(block), 48u);
    EXPECT_EQ(allocator->GetAllocatedMemorySize(), 48u);
    // 4000 bytes don't fit the 48-byte slot, so the content is copied to a new block and the old
    // one is released.
    void* grown = allocator->Reallocate(block, 4000, 16);
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(grown, block);
    EXPECT_TRUE(Holds(grown, 40, 9));
    EXPECT_FALSE(allocator->OwnsPointer(block));
    void* large = allocator->Reallocate(grown, 100000, 16);
    ASSERT_NE(large, nullptr);
    EXPECT_FALSE(allocator->GetSizeClassHeap()->InRegion(large)) << "beyond the largest class: system heap";
    EXPECT_TRUE(Holds(large, 40, 9));
    // Shrinks the block and raises its alignment at once, coming from a system-heap block. The
    // result must honour 256 bytes and still hold the content.
    void* aligned = allocator->Reallocate(large, 64, 256);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(Address(aligned) % 256, 0u);
    EXPECT_TRUE(Holds(aligned, 40, 9));
    // Four reallocations later there is still a single block: each move freed the one it replaced.
    EXPECT_EQ(allocator->GetNumberOfAllocations(), 1u);
    allocator->Deallocate(aligned);
    EXPECT_EQ(allocator->GetNumberOfAllocations(), 0u);
    EXPECT_FALSE(allocator->HasRegistryRoot());
}

TEST(SizeClassHeap, UnmappableRegionsFallBackToTheSystemHeap)
{
    // Declared before the allocator, which is given its address, so it is destroyed after it.
    SizeClassRegionSource source{&BudgetRegions::Map, &BudgetRegions::Unmap};
    BudgetRegions::budget = 1;
    std::unique_ptr<SizeClassAllocator> allocator(MakeAllocator("ALLOC_SIZES", &source));
    // The largest class fits 127 slots in a region: the second region is refused.
    std::vector<void*> blocks;
    // Requests 1 to 127 fill the only region. The remaining 73 need a second one, which Map
    // refuses, and they must still succeed.
    for (int i = 0; i < 200; ++i)
    {
        void* block = allocator->Allocate(kMaxSizeClassBlock, 16);
        ASSERT_NE(block, nullptr) << i;
        blocks.push_back(block);
    }
    EXPECT_EQ(allocator->GetSizeClassHeap()->GetRegionCount(), 1u);
    size_t inRegions = 0;
    for (void* block : blocks)
        inRegions += allocator->GetSizeClassHeap()->InRegion(block) ? 1 : 0;
    EXPECT_EQ(inRegions, 127u);
    EXPECT_EQ(allocator->GetNumberOfAllocations(), 200u);
    // FreeIfOwned has to recognise both kinds of block, the 127 in the region and the 73 from the
    // system heap.
    for (void* block : blocks)
        EXPECT_TRUE(allocator->FreeIfOwned(block));
    EXPECT_EQ(allocator->GetNumberOfAllocations(), 0u);
}

// A thread's cache goes back to its heap when the thread ends: its free slots serve the next thread
// and its counts stay right.
TEST(SizeClassHeap, ThreadExitReturnsItsCache)
{
    std::unique_ptr<SizeClassAllocator> allocator(MakeAllocator("ALLOC_SIZES"));
    std::vector<void*> kept;
    // join returns after the thread's thread-local objects have been destroyed, so its cache has
    // gone back before the counts below are read.
    std::thread(
        [&]
        {
            std::vector<void*> freed;
            for (int i = 0; i < 100; ++i)
                freed.push_back(allocator->Allocate(64, 16));
            // These ten blocks outlive their thread and are freed by the next one.
            for (int i = 0; i < 10; ++i)
                kept.push_back(allocator->Allocate(64, 16));
            for (void* block : freed)
                allocator->Deallocate(block);
        })
        .join();
    EXPECT_EQ(allocator->GetNumberOfAllocations(), 10u);
    // Ten kept blocks of 64 bytes; the 100 freed ones are already off the total.
    EXPECT_EQ(allocator->GetAllocatedMemorySize(), 640u);
    const size_t regions = allocator->GetSizeClassHeap()->GetRegionCount();
    std::thread(
        [&]
        {
            // Freed by a thread that did not allocate them; the totals must still come down to 0.
            for (void* block : kept)
                allocator->Deallocate(block);
            std::vector<void*> again;
            for (int i = 0; i < 100; ++i)
                again.push_back(allocator->Allocate(64, 16));
            for (void* block : again)
                allocator->Deallocate(block);
        })
        .join();
    // The second thread's 100 blocks fit into slots the first one gave back, so no region was
    // added.
    EXPECT_EQ(allocator->GetSizeClassHeap()->GetRegionCount(), regions);
    EXPECT_EQ(allocator->GetNumberOfAllocations(), 0u);
    EXPECT_EQ(allocator->GetAllocatedMemorySize(), 0u);
}

// A thread-local object made before the thread's first cache is destroyed after the caches went back
// at thread exit; the blocks it takes and frees then must not go to a cache that nothing hands back
// (the slots that cache held would be lost to every other thread).
TEST(SizeClassHeap, FreesAfterTheThreadsCachesWentBackLoseNoSlots)
{
    SizeClassRegionSource source{&BudgetRegions::Map, &BudgetRegions::Unmap};
    BudgetRegions::budget = 1;
    std::unique_ptr<SizeClassAllocator> allocator(MakeAllocator("ALLOC_SIZES", &source));
    // Allocates and frees from its destructor, which is how the test gets allocator calls to run
    // late in thread exit.
    struct LateUser
    {
        SizeClassAllocator* allocator = nullptr;
        ~LateUser()
        {
            // Stays null until the thread sets it, and then the destructor does nothing.
            if (allocator != nullptr)
                allocator->Deallocate(allocator->Allocate(kMaxSizeClassBlock, 16));
        }
    };
    std::thread(
        [&]
        {
            // Made (and its destruction registered) before the thread's first cache.
            thread_local LateUser late;
            // Thread-local objects are destroyed in reverse order of construction. late exists
            // before the allocation below creates the cache, so its destructor runs after the
            // cache has gone back. Allocating first would reverse that, and the test would no
            // longer reach the case.
            late.allocator = allocator.get();
            allocator->Deallocate(allocator->Allocate(kMaxSizeClassBlock, 16));
        })
        .join();
    EXPECT_EQ(allocator->GetNumberOfAllocations(), 0u);
    // The one region's 127 slots of the largest class are all there for this thread.
    std::vector<void*> blocks;
    size_t inRegion = 0;
    // Asks for as many blocks as the region has slots. With one slot lost, 126 would come from the
    // region and the last from the system heap, since the budget allows no second region.
    for (int i = 0; i < 127; ++i)
    {
        blocks.push_back(allocator->Allocate(kMaxSizeClassBlock, 16));
        ASSERT_NE(blocks.back(), nullptr);
        inRegion += allocator->GetSizeClassHeap()->InRegion(blocks.back()) ? 1 : 0;
    }
    EXPECT_EQ(inRegion, 127u);
    for (void* block : blocks)
        EXPECT_TRUE(allocator->FreeIfOwned(block));
    EXPECT_EQ(allocator->GetNumberOfAllocations(), 0u);
}

// A heap destroyed while this thread still caches its slots: a new heap that takes the same slot
// starts from a clean cache (the old lists name unmapped memory and are never followed).
TEST(SizeClassHeap, DestroyedHeapLeavesNoCacheBehind)
{
    // The allocator goes away at the end of a round without a flush, so the next round begins with
    // whatever this thread had cached.
    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<SizeClassAllocator> allocator(MakeAllocator("ALLOC_SIZES"));
        std::vector<void*> blocks;
        // Sizes run from 16 to 408 bytes in steps of 8, which leaves free slots of many classes in
        // the cache.
        for (int i = 0; i < 50; ++i)
            blocks.push_back(allocator->Allocate(16 + i * 8, 16));
        for (void* block : blocks)
            allocator->Deallocate(block);
        EXPECT_EQ(allocator->GetNumberOfAllocations(), 0u);
    }
}

// Global new and delete's allocator keeps its exact block-start ownership with size classes.
TEST(SizeClassHeap, NewLabelAllocatorOwnsExactlyItsBlockStarts)
{
    IphoneNewLabelAllocator allocator("IOS new_delete", IphoneNewLabelAllocator::Tracking::kTrackBlocks,
                                      IphoneNewLabelAllocator::Blocks::kSizeClasses);
    std::unique_ptr<SizeClassAllocator> other(MakeAllocator("other"));
    unsigned char* own = static_cast<unsigned char*>(allocator.Allocate(100, 16));
    void* foreign = other->Allocate(100, 16);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(foreign, nullptr);
    EXPECT_TRUE(allocator.OwnsPointer(own));
    // Unlike the default allocator, this one reports the capacity of the slot and not the 100
    // bytes requested.
    EXPECT_EQ(allocator.BlockSize(own), SizeClassHeap::ClassCapacity(SizeClassHeap::ClassOf(100)));
    // Offsets 1 and 8 are refused here, where the default allocator's OwnsPointer accepts anything
    // up to 15 bytes past the start.
    for (ptrdiff_t offset : {1, 8, 16, 64})
    {
        EXPECT_FALSE(allocator.OwnsPointer(own + offset)) << offset;
        EXPECT_EQ(allocator.BlockSize(own + offset), 0u) << offset;
    }
    EXPECT_FALSE(allocator.OwnsPointer(foreign));
    EXPECT_FALSE(allocator.FreeIfOwned(foreign));
    Fill(own, 100, 5);
    // Checks that the 100 filled bytes survive the move and that the old address is given up.
    unsigned char* grown = static_cast<unsigned char*>(allocator.Reallocate(own, 50000, 16));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(Holds(grown, 100, 5));
    EXPECT_FALSE(allocator.OwnsPointer(own));
    LogCapture capture;
    allocator.Deallocate(own);
    EXPECT_EQ(capture.Count("not owned by allocator IOS new_delete"), 1u) << "the moved-from block";
    allocator.Deallocate(grown);
    other->Deallocate(foreign);
    EXPECT_FALSE(allocator.HasRegistryRoot());
}

// Global new and delete's allocator keeps its freed large blocks as the default allocator does; a
// double free of one is still refused, and the block is kept once.
TEST(SizeClassHeap, NewLabelAllocatorKeepsFreedLargeBlocks)
{
    // With no room for kept blocks, the reuse that this test expects can't happen.
    if (RetainedSystemBlocks::kMaxRetainedBlocks == 0)
        GTEST_SKIP() << "sanitizer builds keep no blocks";
    IphoneNewLabelAllocator allocator("IOS new_delete", IphoneNewLabelAllocator::Tracking::kTrackBlocks,
                                      IphoneNewLabelAllocator::Blocks::kSizeClasses);
    // Above the largest size class, so the block comes from the system heap and can be kept after
    // it is freed.
    void* block = allocator.Allocate(300000, 16);
    ASSERT_NE(block, nullptr);
    allocator.Deallocate(block);
    EXPECT_FALSE(allocator.OwnsPointer(block));
    // The freed block is no longer owned, yet its memory still counts as reserved because the
    // allocator holds on to it.
    EXPECT_GE(allocator.GetReservedMemorySize(), 300000u);
    {
        LogCapture capture;
        allocator.Deallocate(block);
        EXPECT_EQ(capture.Count("not owned by allocator IOS new_delete"), 1u) << "a double free";
    }
    void* again = allocator.Allocate(200000, 16);
    // The kept block of 300000 bytes is large enough for 200000, so the same address comes back.
    EXPECT_EQ(again, block);
    EXPECT_TRUE(allocator.OwnsPointer(again));
    EXPECT_GE(allocator.BlockSize(again), 200000u);
    // Had the double free kept the block twice, this request would get the address that again
    // already holds.
    void* other = allocator.Allocate(200000, 16);
    EXPECT_NE(other, again);
    allocator.Deallocate(again);
    allocator.Deallocate(other);
    // Gives up the blocks kept by the two frees above, which brings the reserved size down to 0.
    allocator.FrameMaintenance(true);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);
    EXPECT_FALSE(allocator.HasRegistryRoot());
}

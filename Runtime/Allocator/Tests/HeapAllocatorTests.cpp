/*
 * Tests the heap allocators from the bottom up: first the registry that records which addresses
 * are live, then the default allocator, which puts a header in front of each block, then the
 * new/delete allocator, which recognises its blocks by their heap start. A typed suite at the end
 * runs the same contract over both, with and without size classes. Each test builds its own
 * registry or allocator, so counters start at zero and can be compared exactly. Seeded byte
 * patterns reveal lost or overlapping content, and captured log lines count the refused calls.
 */
#include "Runtime/Allocator/DurezDefaultAllocator.h"
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include "Runtime/Allocator/PointerRegistry.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Allocator/Tests/AllocatorTestSupport.h"
#include "Tests/LogCapture.h"

using namespace AllocatorTest;

namespace
{
using DefaultAllocator = DurezDefaultAllocator<LowLevelAllocator>;

// Copies the bytes instead of casting the pointer, so a header word can be read from a byte buffer
// without breaking aliasing or alignment rules.
size_t ReadWord(const void* at)
{
    size_t word = 0;
    memcpy(&word, at, sizeof(word));
    return word;
}

// The system heap, with a switch that makes the next reallocation fail.
struct FailingLowLevel
{
    // Static, because the allocator takes this type as a template argument and calls its functions
    // without an object. The value is therefore shared by every allocator built on the type, and a
    // test that sets it must reset it.
    static inline bool failRealloc = false;
    static void* Malloc(size_t size) { return malloc(size); }
    // As with the real realloc, a null answer leaves the old block allocated and unchanged, which
    // is what the failure test relies on.
    static void* Realloc(void* block, size_t size) { return failRealloc ? nullptr : realloc(block, size); }
    static void Free(void* block) { free(block); }
};

} // namespace

// --- Pointer registry (addresses are only computed with, never dereferenced) -----------------------

TEST(PointerRegistry, SetsOneBitPerSixteenByteSlot)
{
    // Addresses are recorded by 16-byte slot, so at to at + 15 are one entry and at + 16 is the
    // next. Add and Remove report whether the slot changed: a second add in the same slot is
    // false, and so is removing at + 32, which was never added.
    PointerRegistry registry;
    const void* base = reinterpret_cast<const void*>(uintptr_t(0x7f12'3456'7000));
    const unsigned char* at = static_cast<const unsigned char*>(base);
    EXPECT_TRUE(registry.Add(at));
    EXPECT_FALSE(registry.Add(at + 15)) << "same slot";
    EXPECT_TRUE(registry.Contains(at + 15));
    EXPECT_FALSE(registry.Contains(at + 16));
    EXPECT_TRUE(registry.Add(at + 16));
    EXPECT_EQ(registry.GetCount(), 2u);
    EXPECT_FALSE(registry.Remove(at + 32));
    EXPECT_TRUE(registry.Remove(at));
    EXPECT_FALSE(registry.Contains(at));
    EXPECT_TRUE(registry.Contains(at + 16));
}

TEST(PointerRegistry, FreesEveryNodeWhenItsCountDropsToZero)
{
    PointerRegistry registry;
    // Addresses that differ at every level of the tree, plus the ends of the covered range.
    const uintptr_t addresses[] = {0x10,
                                   0x7fff'ffff'fff0,
                                   0x5555'5555'0000,
                                   0x5555'5555'2000,
                                   0x5555'5560'0000,
                                   0x5555'9555'0000,
                                   0x0800'0000'0000};
    // Node memory must grow with every address, so no two of them may share a leaf. The closest
    // pair lies 0x2000 bytes apart, which limits a leaf to 8 KiB of address space, or 512 slots; a
    // registry with larger leaves would need other addresses here.
    size_t previousBytes = 0;
    for (uintptr_t address : addresses)
    {
        EXPECT_TRUE(registry.Add(reinterpret_cast<const void*>(address))) << std::hex << address;
        EXPECT_GT(registry.GetNodeBytes(), previousBytes) << "a new path needs at least a new leaf";
        previousBytes = registry.GetNodeBytes();
    }
    EXPECT_EQ(registry.GetCount(), std::size(addresses));
    for (uintptr_t address : addresses)
        EXPECT_TRUE(registry.Contains(reinterpret_cast<const void*>(address)));
    for (uintptr_t address : addresses)
        EXPECT_TRUE(registry.Remove(reinterpret_cast<const void*>(address)));
    // Emptying the registry has to give back the root as well, not just the leaves, since the
    // allocators report these bytes as bookkeeping and are expected to return to 0.
    EXPECT_FALSE(registry.HasRoot());
    EXPECT_EQ(registry.GetNodeBytes(), 0u);
    EXPECT_EQ(registry.GetCount(), 0u);
}

TEST(PointerRegistry, RejectsAddressesBeyondTheUserSpace)
{
    PointerRegistry registry;
    // The first address past the covered range. It must be refused before any node is made, as the
    // missing root shows; shortening it to the covered bits would instead confuse it with address
    // 0.
    const void* high = reinterpret_cast<const void*>(uintptr_t(1) << PointerRegistryLayout::kAddressBits);
    EXPECT_FALSE(registry.Add(high));
    EXPECT_FALSE(registry.Contains(high));
    EXPECT_FALSE(registry.Remove(high));
    EXPECT_FALSE(registry.HasRoot());
}

// Removal in two steps: Detach clears the slot but keeps the path of nodes to it, so the entry can
// be put back in place, and ReleaseDetached gives the nodes up for good.
TEST(PointerRegistry, DetachedSlotKeepsItsNodesUntilReleased)
{
    PointerRegistry registry;
    const void* at = reinterpret_cast<const void*>(uintptr_t(0x6000'0000'1230));
    ASSERT_TRUE(registry.Add(at));
    const size_t bytes = registry.GetNodeBytes();
    ASSERT_TRUE(registry.Detach(at));
    EXPECT_FALSE(registry.Contains(at));
    // The slot is already clear, so a second detach fails; of two callers detaching the same
    // address, one gets true.
    EXPECT_FALSE(registry.Detach(at));
    EXPECT_EQ(registry.GetNodeBytes(), bytes);
    registry.Reattach(at);
    EXPECT_TRUE(registry.Contains(at));
    // Reattach made the slot live again, so it has to be detached once more before its nodes can
    // be released.
    ASSERT_TRUE(registry.Detach(at));
    registry.ReleaseDetached(at);
    EXPECT_FALSE(registry.HasRoot());
}

// --- Default allocator ------------------------------------------------------------------------------

TEST(DefaultAllocator, LaysOutPaddingFillAndHeader)
{
    for (size_t alignment : {16, 32, 64, 128, 4096})
    {
        // Example for alignment 64 with a heap block starting 16 bytes past a 64-byte boundary:
        // the user pointer lands 48 bytes in, so the padding is 40, made of 32 fill bytes and the
        // 8-byte length word, followed by the 8-byte header.
        SCOPED_TRACE(alignment);
        DefaultAllocator allocator("test");
        const size_t size = 40;
        void* user = allocator.Allocate(size, alignment);
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(Address(user) % alignment, 0u);
        const unsigned char* bytes = static_cast<const unsigned char*>(user);
        const size_t header = ReadWord(bytes - 8);
        EXPECT_EQ(header >> 1, size);
        // malloc blocks are 16-aligned, so the header word never sits right at the block start.
        ASSERT_EQ(header & 1, 1u);
        const size_t padding = ReadWord(bytes - 16);
        EXPECT_GE(padding, 8u);
        EXPECT_LT(padding, alignment);
        EXPECT_EQ(padding % 8, 0u);
        for (size_t i = 0; i < padding - 8; ++i)
            EXPECT_EQ(bytes[-16 - static_cast<ptrdiff_t>(padding - 8) + static_cast<ptrdiff_t>(i)], 0xAB)
                << i;
        if (alignment == 16)
        {
            EXPECT_EQ(padding, 8u) << "a 16-aligned heap block needs only the header word";
        }
        EXPECT_EQ(allocator.BlockSize(user), size);
        allocator.Deallocate(user);
    }
}

// Ownership is answered by slot, so user + 15 still counts as owned, while the size query insists
// on the exact start and gives 0 for user + 4. A true answer from OwnsPointer alone therefore does
// not make a pointer fit to be freed.
TEST(DefaultAllocator, OwnsOnlyTheSlotOfEachBlockStart)
{
    DefaultAllocator allocator("test");
    unsigned char* user = static_cast<unsigned char*>(allocator.Allocate(100, 16));
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(allocator.OwnsPointer(user));
    EXPECT_TRUE(allocator.OwnsPointer(user + 15));
    EXPECT_FALSE(allocator.OwnsPointer(user + 16));
    EXPECT_FALSE(allocator.OwnsPointer(user - 1));
    EXPECT_EQ(allocator.BlockSize(user + 4), 0u) << "not a block start";
    allocator.Deallocate(user);
    EXPECT_FALSE(allocator.OwnsPointer(user));
}

TEST(DefaultAllocator, CountersAndRegistryReturnToZero)
{
    DefaultAllocator allocator("test");
    std::mt19937 random(7);
    std::vector<std::pair<void*, size_t>> blocks;
    size_t used = 0;
    for (int i = 0; i < 500; ++i)
    {
        // Sizes run from 0 to 2999 and alignments from 16 to 128. A request for 0 bytes must also
        // return a real block, which is counted and later freed like the others.
        const size_t size = random() % 3000;
        void* block = allocator.Allocate(size, size_t(16) << (random() % 4));
        ASSERT_NE(block, nullptr);
        blocks.emplace_back(block, size);
        used += size;
    }
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), used);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), blocks.size());
    // The reserved size is expected to lie 23 bytes per block above the requested sizes, whatever
    // the alignment: 500 blocks add 11500. It is a fixed charge, not the padding each block really
    // has.
    EXPECT_EQ(allocator.GetReservedMemorySize(), used + 23 * blocks.size());
    EXPECT_GT(allocator.GetBookKeepingMemorySize(), 23 * blocks.size()) << "registry nodes count too";
    // Nothing has been freed yet, so the peak equals the current sum; after the frees below it
    // must keep that value while the other counters drop to 0.
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), used);
    // Frees in an order unrelated to the allocations, so the registry has to cope with nodes
    // emptying in any sequence.
    std::shuffle(blocks.begin(), blocks.end(), random);
    for (auto& [block, size] : blocks)
        EXPECT_TRUE(allocator.FreeIfOwned(block));
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0u);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
    EXPECT_FALSE(allocator.HasRegistryRoot());
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), used);
}

TEST(DefaultAllocator, ReallocationToAnotherAlignmentMovesTheData)
{
    DefaultAllocator allocator("test");
    void* block = allocator.Allocate(100, 16);
    ASSERT_NE(block, nullptr);
    Fill(block, 100, 1);
    struct Step
    {
        size_t size;
        size_t alignment;
    };
    // Up to a large alignment (more padding), then back down to a small one (less padding).
    const Step steps[] = {{300, 256}, {300, 1024}, {80, 16}, {80, 64}, {2000, 32}};
    // Tracks how many of the first 100 pattern bytes must have survived: the smallest size so far.
    // It goes 100, 100, 80, 80, 80, and the last step to 2000 bytes does not bring back what the
    // shrink to 80 cut off.
    size_t kept = 100;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.alignment);
        // A new alignment usually changes the padding, so the user data sits at another distance
        // from the start of the system block and must be shifted to it, besides whatever the
        // system realloc moved.
        block = allocator.Reallocate(block, step.size, step.alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Address(block) % step.alignment, 0u);
        kept = kept < step.size ? kept : step.size;
        EXPECT_TRUE(Holds(block, kept, 1));
        EXPECT_EQ(allocator.BlockSize(block), step.size);
        EXPECT_EQ(allocator.GetAllocatedMemorySize(), step.size);
        EXPECT_EQ(allocator.GetNumberOfAllocations(), 1u);
        EXPECT_TRUE(allocator.OwnsPointer(block));
    }
    allocator.Deallocate(block);
    EXPECT_FALSE(allocator.HasRegistryRoot());
}

TEST(DefaultAllocator, FailedReallocationKeepsTheOldBlock)
{
    DurezDefaultAllocator<FailingLowLevel> allocator("test");
    void* block = allocator.Allocate(64, 16);
    ASSERT_NE(block, nullptr);
    Fill(block, 64, 2);
    // Switched on around this one call only. The old block must come out as if nothing had
    // happened: registered, same size, same counters and same content, so the caller can go on
    // using it and free it normally.
    FailingLowLevel::failRealloc = true;
    EXPECT_EQ(allocator.Reallocate(block, 1 << 20, 16), nullptr);
    FailingLowLevel::failRealloc = false;
    EXPECT_TRUE(allocator.OwnsPointer(block));
    EXPECT_EQ(allocator.BlockSize(block), 64u);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 64u);
    EXPECT_TRUE(Holds(block, 64, 2));
    allocator.Deallocate(block);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0u);
    EXPECT_FALSE(allocator.HasRegistryRoot());
}

TEST(DefaultAllocator, ForeignPointersAreReportedAndLeftAlone)
{
    DefaultAllocator allocator("ALLOC_TEST");
    unsigned char* block = static_cast<unsigned char*>(allocator.Allocate(64, 16));
    ASSERT_NE(block, nullptr);
    // Aligned to 16 so that it starts a slot of its own, as a real block does; only the registry
    // can tell that it is foreign.
    alignas(16) unsigned char local[64] = {};
    LogCapture capture;
    allocator.Deallocate(local);
    allocator.Deallocate(block + 4); // inside the start's slot, but not the start
    EXPECT_EQ(allocator.Reallocate(local, 10, 16), nullptr);
    // Two frees and one reallocation were refused, one log line each, and the count of 1 below
    // shows that none of them touched the live block.
    EXPECT_EQ(capture.Count("not owned by allocator ALLOC_TEST"), 3u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 1u);
    allocator.Deallocate(block);
    capture.Clear();
    allocator.Deallocate(block);
    EXPECT_EQ(capture.Count("not owned by allocator ALLOC_TEST"), 1u) << "a double free";
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0u);
}

// A freed large block is kept for the next request it fits (at most twice what is asked), counted as
// reserved until a cleanup returns it; a double free is refused and does not keep it twice.
TEST(DefaultAllocator, KeepsFreedLargeBlocksForTheNextRequestThatFits)
{
    // Without retained blocks the expectations on reserved memory and on reuse of the same address
    // would not hold.
    if (RetainedSystemBlocks::kMaxRetainedBlocks == 0)
        GTEST_SKIP() << "sanitizer builds keep no blocks";
    DefaultAllocator allocator("ALLOC_TEST");
    void* block = allocator.Allocate(200000, 16);
    ASSERT_NE(block, nullptr);
    allocator.Deallocate(block);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_GE(allocator.GetReservedMemorySize(), 200000u);
    {
        LogCapture capture;
        allocator.Deallocate(block);
        EXPECT_EQ(capture.Count("not owned by allocator ALLOC_TEST"), 1u) << "a double free";
    }
    // The kept block holds 200000 bytes. A request for 60000 accepts at most 120000, and 1000000
    // does not fit, so both pass it by; the request for 150000 further down accepts up to 300000
    // and gets it.
    void* small = allocator.Allocate(60000, 16);
    void* huge = allocator.Allocate(1000000, 16);
    EXPECT_NE(small, block) << "the kept block is more than twice the request";
    EXPECT_NE(huge, block) << "the kept block is too small";
    void* again = allocator.Allocate(150000, 64);
    EXPECT_EQ(again, static_cast<char*>(block) + (Address(again) - Address(block)));
    // The start may shift a little because the alignment rises from 16 to 64. The difference is
    // unsigned, so an address below the old block would wrap to a huge number and fail here too.
    EXPECT_LT(Address(again) - Address(block), 64u) << "the kept block serves the request";
    EXPECT_EQ(Address(again) % 64, 0u);
    Fill(again, 150000, 3);
    // Asks for the same size while the reused block is live. Had the double free above put the
    // block on the kept list twice, this call would return memory that is already in use.
    void* other = allocator.Allocate(150000, 16);
    EXPECT_NE(other, again) << "kept once only";
    EXPECT_TRUE(Holds(again, 150000, 3));
    for (void* live : {small, huge, again, other})
        allocator.Deallocate(live);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0u);
    // Frees alone may leave large blocks reserved, so the cleanup pass has to run before the
    // reserved size can be expected to be 0.
    allocator.FrameMaintenance(true);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);

    // Never more than the budget.
    std::vector<void*> blocks;
    // Four blocks of 12 MiB, 48 MiB in all, are freed together; the allocator keeps some of them
    // but must stay within its budget.
    for (int i = 0; i < 4; ++i)
        blocks.push_back(allocator.Allocate(size_t(12) << 20, 16));
    for (void* live : blocks)
        allocator.Deallocate(live);
    EXPECT_LE(allocator.GetReservedMemorySize(), RetainedSystemBlocks::kRetainedBudget);
    EXPECT_GT(allocator.GetReservedMemorySize(), 0u);
}

TEST(DefaultAllocator, RejectsRequestsThatCannotBeLaidOut)
{
    DefaultAllocator allocator("test");
    // The alignment 48 is a multiple of 16 but no power of two. In the next request, header and
    // padding need at least 16 more bytes, and SIZE_MAX - 8 plus 16 wraps to 7; unchecked, a tiny
    // block would be handed out as a huge one.
    EXPECT_EQ(allocator.Allocate(64, 48), nullptr) << "not a power of two";
    EXPECT_EQ(allocator.Allocate(SIZE_MAX - 8, 16), nullptr) << "length overflows";
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0u);
}

// --- New/delete allocator -----------------------------------------------------------------------------

TEST(NewLabelAllocator, OwnsExactlyItsOwnBlockStarts)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    DefaultAllocator other("other");
    unsigned char* own = static_cast<unsigned char*>(allocator.Allocate(100, 16));
    void* foreign = other.Allocate(100, 16);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(foreign, nullptr);
    EXPECT_TRUE(allocator.OwnsPointer(own));
    // A lower bound, not equality as with the default allocator: this allocator may report more
    // than was asked for.
    EXPECT_GE(allocator.BlockSize(own), 100u);
    EXPECT_FALSE(allocator.OwnsPointer(foreign)) << "a default-allocator block is not a heap block start";
    // Offsets 1 and 8 fall into the same 16-byte slot as the start and are still refused, so this
    // allocator is stricter than the default one, which owns the whole slot.
    for (ptrdiff_t offset : {1, 8, 16, 64})
    {
        EXPECT_FALSE(allocator.OwnsPointer(own + offset)) << offset;
        EXPECT_EQ(allocator.BlockSize(own + offset), 0u) << offset;
    }
    // A false answer must leave the block untouched, so that its real owner can still find and
    // free it, as the next two lines do.
    EXPECT_FALSE(allocator.FreeIfOwned(foreign));
    EXPECT_TRUE(other.OwnsPointer(foreign));
    other.Deallocate(foreign);
    EXPECT_TRUE(allocator.FreeIfOwned(own));
    EXPECT_FALSE(allocator.OwnsPointer(own));
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
    EXPECT_FALSE(allocator.HasRegistryRoot());
}

TEST(NewLabelAllocator, StrayFreesAreReportedAndIgnored)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    unsigned char* block = static_cast<unsigned char*>(allocator.Allocate(32, 16));
    ASSERT_NE(block, nullptr);
    LogCapture capture;
    // This address is 16-aligned and lies inside a live block, so neither its alignment nor its
    // slot position gives it away.
    allocator.Deallocate(block + 16);
    EXPECT_EQ(allocator.Reallocate(block + 16, 64, 16), nullptr);
    allocator.Deallocate(block);
    allocator.Deallocate(block);
    // The stray free, the stray reallocation and the second free of block are logged; the first
    // free of block is valid and adds nothing.
    EXPECT_EQ(capture.Count("not owned by allocator IOS new_delete"), 3u);
}

// In this mode ownership is not tracked: each non-null pointer counts as owned, even one that came
// straight from malloc. Asking such an allocator who owns a block therefore tells nothing, and it
// would claim blocks of other allocators as well.
TEST(NewLabelAllocator, PlainSystemHeapTakesEveryBlockForItsOwn)
{
    IphoneNewLabelAllocator allocator("plain", IphoneNewLabelAllocator::Tracking::kPlainSystemHeap);
    void* block = allocator.Allocate(40, 16);
    ASSERT_NE(block, nullptr);
    void* elsewhere = malloc(8);
    EXPECT_TRUE(allocator.OwnsPointer(block));
    EXPECT_TRUE(allocator.OwnsPointer(elsewhere));
    EXPECT_FALSE(allocator.OwnsPointer(nullptr));
    Fill(block, 40, 3);
    block = allocator.Reallocate(block, 5000, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(Holds(block, 40, 3));
    // Raises the alignment to 512 while shrinking from 5000 to 100 bytes; the 40 pattern bytes fit
    // in both sizes and must survive the move.
    block = allocator.Reallocate(block, 100, 512);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Address(block) % 512, 0u);
    EXPECT_TRUE(Holds(block, 40, 3));
    // This frees the malloc block for real, so the test must not call free on it again.
    EXPECT_TRUE(allocator.FreeIfOwned(elsewhere));
    allocator.Deallocate(block);
    EXPECT_FALSE(allocator.HasRegistryRoot());
}

// --- The contract both heap allocators keep -----------------------------------------------------------

template <class T>
class HeapAllocatorContract : public ::testing::Test
{
protected:
    // Built anew for each test from a name alone, so each type in the list needs a constructor
    // that takes just a name.
    T allocator{"contract"};
};

// The default allocator with its small blocks in size classes, as the memory manager makes it.
struct SizeClassDefaultAllocator : DefaultAllocator
{
    // Fixes the block mode here, because the fixture can pass a name but no further argument.
    explicit SizeClassDefaultAllocator(const char* name)
        : DefaultAllocator(name, DefaultAllocatorBlocks::kSizeClasses)
    {
    }
};

// The new/delete counterpart, which keeps block tracking on: the contract checks that a freed
// block is no longer owned, and the plain heap mode could not meet that.
struct SizeClassNewLabelAllocator : IphoneNewLabelAllocator
{
    explicit SizeClassNewLabelAllocator(const char* name)
        : IphoneNewLabelAllocator(name, Tracking::kTrackBlocks, Blocks::kSizeClasses)
    {
    }
};

using HeapAllocators = ::testing::Types<DefaultAllocator, SizeClassDefaultAllocator, IphoneNewLabelAllocator,
                                        SizeClassNewLabelAllocator>;
// Each test below runs once per type in the list, so an expectation added to the contract has to
// hold for all four configurations.
TYPED_TEST_SUITE(HeapAllocatorContract, HeapAllocators);

TYPED_TEST(HeapAllocatorContract, AllocatesAlignedAndKeepsDataAcrossReallocation)
{
    // Calls go through the base interface, which keeps the tests to what every allocator offers;
    // this-> is needed because the member belongs to a base class that depends on the type
    // parameter.
    BaseAllocator& allocator = this->allocator;
    for (size_t alignment : {16, 64, 256})
    {
        void* block = allocator.Allocate(24, alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Address(block) % alignment, 0u);
        EXPECT_TRUE(allocator.OwnsPointer(block));
        Fill(block, 24, 4);
        // Growing from 24 to 10000 bytes will often move the block, so the alignment is checked
        // afresh and only the first 24 bytes are compared.
        void* grown = allocator.Reallocate(block, 10000, alignment);
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(Address(grown) % alignment, 0u);
        EXPECT_TRUE(Holds(grown, 24, 4));
        EXPECT_TRUE(allocator.OwnsPointer(grown));
        EXPECT_GE(allocator.BlockSize(grown), 10000u);
        EXPECT_TRUE(allocator.FreeIfOwned(grown));
        EXPECT_FALSE(allocator.OwnsPointer(grown));
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0u);
    // Bookkeeping must be 0 as well, so tracking data may not outlive the last block, in the size
    // class configurations too.
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
}

// Eight threads allocate, check and free blocks; half of each thread's blocks are freed by its
// neighbour, so blocks of one thread's heap arena are freed from another thread.
TYPED_TEST(HeapAllocatorContract, EightThreadsKeepEveryBlockIntact)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 4;
    constexpr int kBlocksPerRound = 300;
    BaseAllocator& allocator = this->allocator;
    struct Block
    {
        void* pointer;
        size_t size;
        uint32_t seed;
    };
    // Element t is written by thread t before the first barrier and read by its neighbour after
    // it. Together with the second barrier this replaces a lock.
    std::vector<std::vector<Block>> handOver(kThreads);
    std::barrier sync(kThreads);
    // Each thread adds to its own element only, so the counts need no atomics; they are read after
    // the threads have been joined.
    std::vector<int> failures(kThreads, 0);

    auto work = [&](int thread)
    {
        // A fixed seed per thread repeats the same sizes and choices on every run; just the
        // interleaving of the threads differs.
        std::mt19937 random(static_cast<uint32_t>(thread) + 1);
        for (int round = 0; round < kRounds; ++round)
        {
            std::vector<Block> mine;
            for (int i = 0; i < kBlocksPerRound; ++i)
            {
                // Sizes run from 1 to 700 bytes, and the block's own random seed makes its pattern
                // differ from its neighbours', so an overlap shows as a mismatch.
                Block block{nullptr, 1 + random() % 700, static_cast<uint32_t>(random())};
                block.pointer = allocator.Allocate(block.size, size_t(16) << (random() % 3));
                if (block.pointer == nullptr)
                {
                    ++failures[thread];
                    continue;
                }
                Fill(block.pointer, block.size, block.seed);
                // About a quarter of the blocks are resized. Content has to survive up to the
                // smaller of the two sizes: 700 to 1500 bytes checks 700, and 700 to 200 checks
                // 200.
                if (random() % 4 == 0)
                {
                    const size_t size = 1 + random() % 1500;
                    void* moved = allocator.Reallocate(block.pointer, size, 16);
                    if (moved == nullptr || !Holds(moved, size < block.size ? size : block.size, block.seed))
                        ++failures[thread];
                    block.pointer = moved != nullptr ? moved : block.pointer;
                    block.size = size;
                    // Growing leaves bytes without a pattern behind the old size, so the block is
                    // filled again to let the later check cover its full new length.
                    Fill(block.pointer, block.size, block.seed);
                }
                mine.push_back(block);
            }
            handOver[thread].assign(mine.begin() + kBlocksPerRound / 2, mine.end());
            mine.resize(kBlocksPerRound / 2);
            // Waits until every thread has published its half; reading the neighbour's list
            // earlier would race with its assignment.
            sync.arrive_and_wait();
            // Thread 0 frees blocks made by thread 1, and so on round to thread 7, which frees
            // those of thread 0, so each handed-over list has one reader.
            const std::vector<Block>& theirs = handOver[(thread + 1) % kThreads];
            // The cast gives both pointers the same const type, which the braced list needs to
            // deduce its element type.
            for (const std::vector<Block>* list : {static_cast<const std::vector<Block>*>(&mine), &theirs})
            {
                for (const Block& block : *list)
                {
                    if (!allocator.OwnsPointer(block.pointer) ||
                        !Holds(block.pointer, block.size, block.seed))
                        ++failures[thread];
                    if (!allocator.FreeIfOwned(block.pointer))
                        ++failures[thread];
                }
            }
            // Holds each thread until all lists have been read; without it a neighbour could start
            // the next round and overwrite a list still in use.
            sync.arrive_and_wait();
        }
    };
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread)
        threads.emplace_back(work, thread);
    for (std::thread& thread : threads)
        thread.join();
    for (int thread = 0; thread < kThreads; ++thread)
        EXPECT_EQ(failures[thread], 0) << thread;
    // Read after the joins, when no thread changes the counters any more, so an update lost
    // between threads would leave a value other than 0.
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0u);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
}

/*
 * Pins down the exact addresses, block sizes and cursor positions of three allocators: one that
 * forwards to the heap, one that hands out a caller's buffer front to back, and one that does the
 * same over a linked chain of heap blocks. Returned pointers are compared with GetCurrent and with
 * the area of the head or tail block, so the tests fix the layout as well as success or failure.
 * Stack buffers are aligned to 16, which makes the expected offsets independent of where the
 * buffer lands. A refused request must give null and leave the state as it was.
 */
#include "Runtime/Animation/Vovoraz/Allocator.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"

using namespace vovoraz::memory;

namespace
{
uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// Follows next from the head, so a chain that is new or released counts as 0.
size_t ChainLength(const ChainedAllocator& allocator)
{
    size_t n = 0;
    for (const ChainedAllocator::Block* b = allocator.GetHead(); b != nullptr; b = b->next)
        ++n;
    return n;
}
} // namespace

TEST(VovorazAllocator, AlignUpRoundsToThePowerOfTwo)
{
    struct Case
    {
        uintptr_t value, align, expected;
    };
    // Values already on a multiple stay put (16 at 16), others go up to the next one (17 at 4
    // gives 20), and alignment 1 changes nothing.
    const Case cases[] = {{0, 16, 0}, {1, 16, 16}, {16, 16, 16}, {17, 4, 20}, {7, 1, 7}, {33, 32, 64}};
    for (const Case& c : cases)
        EXPECT_EQ(AlignUp(c.value, c.align), c.expected) << c.value << " " << c.align;
}

TEST(VovorazAllocator, HeapAllocatorForwardsToTheLabel)
{
    HeapAllocator heap(kMemDefault);
    void* p = heap.Allocate(100, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Address(p) % 64, 0u);
    // Writing all 100 bytes lets a memory checker notice a block that is shorter than requested.
    std::memset(p, 0xAB, 100);
    heap.Deallocate(p);
    heap.Deallocate(nullptr);
}

TEST(VovorazAllocator, InPlaceExactFillSucceedsAndOneByteMoreIsRefused)
{
    alignas(16) unsigned char block[64];
    InPlaceAllocator inPlace(block, sizeof(block));
    void* first = inPlace.Allocate(40, 16);
    EXPECT_EQ(first, block);
    // Offset 40 is a multiple of 8, so no padding is added and 40 + 24 ends exactly at 64, the end
    // of the block.
    void* rest = inPlace.Allocate(24, 8);
    EXPECT_EQ(Address(rest), Address(block) + 40);
    EXPECT_EQ(inPlace.GetCurrent(), Address(block) + 64);

    InPlaceAllocator again(block, sizeof(block));
    ASSERT_NE(again.Allocate(40, 16), nullptr);
    const uintptr_t before = again.GetCurrent();
    // From offset 40 there are 24 bytes left; 25 would end at 65.
    EXPECT_EQ(again.Allocate(25, 8), nullptr);
    EXPECT_EQ(again.GetCurrent(), before);
    // The refusal also holds when the alignment padding is what passes the end.
    EXPECT_EQ(again.Allocate(24, 16), nullptr);
    // Alignment 16 moves offset 40 up to 48, and 48 + 24 = 72 passes 64. The same 24 bytes at
    // alignment 8 need no padding and fit below.
    EXPECT_EQ(again.GetCurrent(), before);
    EXPECT_NE(again.Allocate(24, 8), nullptr);
}

TEST(VovorazAllocator, InPlaceAlignmentOneNeverSkipsAByte)
{
    alignas(16) unsigned char block[16];
    InPlaceAllocator inPlace(block, sizeof(block));
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(inPlace.Allocate(1, 1), block + i) << i;
    EXPECT_EQ(inPlace.Allocate(1, 1), nullptr);

    // The buffer now begins at offset 4, which is aligned to 4 but not to 8. After the first four
    // bytes the cursor stands at offset 8, so the second request needs no padding either.
    InPlaceAllocator aligned(block + 4, 12);
    EXPECT_EQ(aligned.Allocate(4, 4), block + 4); // already aligned: starts at current itself
    EXPECT_EQ(aligned.Allocate(1, 8), block + 8);
}

TEST(VovorazAllocator, DeallocateLeavesInPlaceAndChainedStateAlone)
{
    alignas(16) unsigned char block[32];
    InPlaceAllocator inPlace(block, sizeof(block));
    void* p = inPlace.Allocate(8, 4);
    const uintptr_t current = inPlace.GetCurrent();
    // Memory comes back only with the whole buffer or chain; giving back a single pointer must not
    // move the cursor, even when it was the last one handed out.
    inPlace.Deallocate(p);
    EXPECT_EQ(inPlace.GetCurrent(), current);

    ChainedAllocator chained(kMemDefault);
    void* q = chained.Allocate(8, 4);
    const uintptr_t chainedCurrent = chained.GetCurrent();
    const ChainedAllocator::Block* head = chained.GetHead();
    chained.Deallocate(q);
    EXPECT_EQ(chained.GetCurrent(), chainedCurrent);
    EXPECT_EQ(chained.GetHead(), head);
    // The new request lands 8 bytes after q, so the space of q is not used again.
    EXPECT_EQ(chained.Allocate(8, 4), reinterpret_cast<unsigned char*>(q) + 8);
}

TEST(VovorazAllocator, ChainedFirstAllocationCreatesTheHead)
{
    ChainedAllocator chained(kMemDefault);
    // Construction takes no block: head is null and the cursor is 0 until the first request.
    EXPECT_EQ(chained.GetHead(), nullptr);
    EXPECT_EQ(chained.GetCurrent(), 0u);
    void* p = chained.Allocate(10, 4);
    ASSERT_NE(p, nullptr);
    const ChainedAllocator::Block* head = chained.GetHead();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(chained.GetTail(), head);
    EXPECT_EQ(head->next, nullptr);
    // A request of 10 bytes still gets a block of the default size.
    EXPECT_EQ(head->size, 4096u);
    EXPECT_EQ(Address(p), head->area);
    // The area begins at the first aligned address behind the block's header, and size counts from
    // there without the header.
    EXPECT_EQ(head->area, AlignUp(Address(head) + ChainedAllocator::kHeaderSize, 4));
    // The cursor moves by the 10 bytes asked for, not rounded up to the alignment.
    EXPECT_EQ(chained.GetCurrent(), head->area + 10);
}

TEST(VovorazAllocator, ChainedLargeRequestGetsABlockOfItsOwnSize)
{
    ChainedAllocator chained(kMemDefault);
    ASSERT_NE(chained.Allocate(16, 16), nullptr);
    unsigned char* big = static_cast<unsigned char*>(chained.Allocate(10000, 16));
    ASSERT_NE(big, nullptr);
    std::memset(big, 0x5A, 10000);
    const ChainedAllocator::Block* bigBlock = chained.GetTail();
    EXPECT_NE(bigBlock, chained.GetHead());
    EXPECT_EQ(chained.GetHead()->next, bigBlock);
    // A request above the default size sets the size of its block, so this block is full at once.
    EXPECT_EQ(bigBlock->size, 10000u);
    EXPECT_EQ(Address(big), bigBlock->area);

    // The next small request starts a further 4096-byte block instead of reusing the head's space.
    void* small = chained.Allocate(8, 8);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(ChainLength(chained), 3u);
    EXPECT_EQ(chained.GetTail()->size, 4096u);
    EXPECT_EQ(Address(small), chained.GetTail()->area);
}

TEST(VovorazAllocator, ChainedBlocksHoldTheirAreaAtLargeAlignments)
{
    for (size_t align : {size_t(1), size_t(16), size_t(32), size_t(64), size_t(256)})
    {
        SCOPED_TRACE(align);
        ChainedAllocator chained(kMemDefault, 256);
        // The request equals the block size, so the padding that aligns the area must be allocated
        // on top of the 256 bytes. With a large alignment that padding can be much bigger than
        // with 16.
        unsigned char* p = static_cast<unsigned char*>(chained.Allocate(256, align));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Address(p) % align, 0u);
        std::memset(p, 0x11, 256); // ASan reports an area that passes the block's end
    }
}

TEST(VovorazAllocator, ChainedReleaseStartsAFreshChain)
{
    ChainedAllocator chained(kMemDefault, 64);
    // 48 of 64 bytes leave 16, too few for the next 48, so ten requests make ten blocks.
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(chained.Allocate(48, 16), nullptr);
    EXPECT_EQ(ChainLength(chained), 10u);
    // Release must reset head, tail and cursor together; a cursor left behind would point into
    // freed memory on the next request.
    chained.Release();
    EXPECT_EQ(chained.GetHead(), nullptr);
    EXPECT_EQ(chained.GetTail(), nullptr);
    EXPECT_EQ(chained.GetCurrent(), 0u);
    void* p = chained.Allocate(8, 8);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ChainLength(chained), 1u);
    EXPECT_EQ(Address(p), chained.GetHead()->area);
}

TEST(VovorazAllocator, ReserveMakesABlockOfExactlyTheReservedBytes)
{
    ChainedAllocator chained(kMemDefault);
    // Reserving nothing adds no block.
    ChainedAllocatorReserve(chained, 0);
    EXPECT_EQ(chained.GetHead(), nullptr);

    ChainedAllocatorReserve(chained, 100);
    const ChainedAllocator::Block* reserved = chained.GetHead();
    ASSERT_NE(reserved, nullptr);
    // Unlike an ordinary request, a reservation is not raised to the default 4096 bytes.
    EXPECT_EQ(reserved->size, 100u);
    EXPECT_EQ(reserved->area % 16, 0u);
    // The cursor stands at the start of the area: the bytes are ready but not yet used.
    EXPECT_EQ(chained.GetCurrent(), reserved->area);

    void* first = chained.Allocate(64, 4);
    EXPECT_EQ(Address(first), reserved->area);
    EXPECT_EQ(ChainLength(chained), 1u);
    // 64 of the 100 reserved bytes are gone and 36 are left, so the second 64 go to a new block of
    // the default size.
    void* second = chained.Allocate(64, 4);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ChainLength(chained), 2u);
    EXPECT_EQ(chained.GetTail()->size, 4096u);
    EXPECT_EQ(Address(second), chained.GetTail()->area);
}

TEST(VovorazAllocator, ReserveBehindAnExistingChainCarvesTheNewBlock)
{
    ChainedAllocator chained(kMemDefault);
    ASSERT_NE(chained.Allocate(8, 8), nullptr);
    // The head still has room for 40 bytes, yet reserving adds a block and moves the cursor into
    // it.
    ChainedAllocatorReserve(chained, 40);
    EXPECT_EQ(ChainLength(chained), 2u);
    EXPECT_EQ(chained.GetHead()->next, chained.GetTail());
    EXPECT_EQ(chained.GetTail()->size, 40u);
    EXPECT_EQ(Address(chained.Allocate(40, 16)), chained.GetTail()->area);
}

TEST(VovorazAllocator, RequestsTooLargeToServeReturnNull)
{
    ChainedAllocator chained(kMemDefault);
    // Adding the header and alignment padding to this size would wrap around to a small number, so
    // it has to be refused before a block that is too short is made.
    EXPECT_EQ(chained.Allocate(SIZE_MAX - 8, 16), nullptr);
    EXPECT_EQ(chained.GetHead(), nullptr);
    ChainedAllocatorReserve(chained, SIZE_MAX - 8);
    EXPECT_EQ(chained.GetHead(), nullptr);

    alignas(16) unsigned char block[32];
    InPlaceAllocator inPlace(block, sizeof(block));
    // Cursor plus SIZE_MAX wraps to just below the cursor, which a plain comparison with the end
    // would accept.
    EXPECT_EQ(inPlace.Allocate(SIZE_MAX, 1), nullptr);
    EXPECT_EQ(inPlace.GetCurrent(), Address(block));
}

TEST(VovorazAllocator, InPlaceRefusalLeavesTheCursorWhereItWas)
{
    alignas(16) unsigned char block[64];
    InPlaceAllocator inPlace(block, sizeof(block));
    EXPECT_EQ(inPlace.Allocate(60, 4), block);
    // 60 + 8 = 68 passes the end at 64, while the 4 bytes asked for below end exactly there.
    EXPECT_EQ(inPlace.Allocate(8, 4), nullptr);
    EXPECT_EQ(inPlace.GetCurrent(), Address(block) + 60);
    EXPECT_EQ(inPlace.Allocate(4, 4), block + 60) << "what still fits is handed out";
}

TEST(VovorazAllocator, ChainedRequestPastTheBlockSizeThenASmallOne)
{
    ChainedAllocator chained(kMemDefault, 1024);
    ASSERT_NE(chained.Allocate(16, 4), nullptr);
    void* big = chained.Allocate(4000, 4);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(chained.GetTail()->size, 4000u);
    EXPECT_EQ(Address(big), chained.GetTail()->area);
    void* small = chained.Allocate(16, 4);
    ASSERT_NE(small, nullptr);
    // The chain is now 1024, 4000 and 1024 bytes: the middle block was filled by its own request,
    // and the free space in the first is not revisited.
    EXPECT_EQ(ChainLength(chained), 3u);
    EXPECT_EQ(chained.GetTail()->size, 1024u);
    EXPECT_EQ(Address(small), chained.GetTail()->area);
}

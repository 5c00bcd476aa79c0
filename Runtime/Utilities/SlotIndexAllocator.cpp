/*
 * Hands out and takes back slot indices while keeping attached bit sets and arrays in step. An
 * index's state lives in two records that must agree: its bit in m_LiveWords and, once freed, an
 * entry in m_FreeList, whose part before m_FreeReadPosition is already used up. Allocation takes a
 * freed index when the reuse delay allows it, otherwise the fresh one at m_Count, growing first
 * when none is left. Both paths then write the registered values into the attached structures, and
 * freeing writes the free values. Attached blocks must hold at least m_Capacity slots, so the
 * capacity rises only after all of them have grown.
 */
#include "Runtime/Utilities/SlotIndexAllocator.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/BitSetWords.h"

namespace
{

// Resizes attached storage; the old contents stay when the call fails.
void* ResizeAttached(void* block, size_t bytes)
{
    // A null block makes this a plain allocation, which is how first-time storage is made. The
    // label must stay the one FreeAttached frees under.
    return REALLOC_ALIGNED(kMemDefault, block, bytes, kSlotIndexAttachedAlignment);
}

void FreeAttached(void* block)
{
    if (block != nullptr)
        FREE_WITH_LABEL(kMemDefault, block);
}

} // namespace

SlotIndexAllocator::SlotIndexAllocator()
    : m_Capacity(0), m_Count(0), m_LiveFlaggedCount(0), m_ReuseDelay(0), m_FreeReadPosition(0),
      m_FreeList(kMemDynamicArray), m_BitSets(kMemDynamicArray), m_Arrays(kMemDynamicArray),
      m_LiveWords(nullptr)
{
}

SlotIndexAllocator::~SlotIndexAllocator()
{
    for (BitSetRegistration& bits : m_BitSets)
    {
        FreeAttached(bits.owner->m_Words);
        bits.owner->m_Words = nullptr;
        // AddBitSet refuses an owner whose m_Allocator is set, so clearing it lets the owner
        // register elsewhere later.
        bits.owner->m_Allocator = nullptr;
    }
    for (ArrayRegistration& array : m_Arrays)
    {
        FreeAttached(*array.array);
        *array.array = nullptr;
    }
    FreeAttached(m_LiveWords);
}

uint32_t SlotIndexAllocator::AllocateIndex()
{
    uint32_t index;
    // Only freed indices beyond the delay may be reused. With a delay of 2 and 5, 6 and 7 waiting,
    // 2 + 0 < 3 holds and 5 is taken; with only 5 and 6 waiting, a fresh index is used.
    if (m_ReuseDelay + m_FreeReadPosition < m_FreeList.size())
    {
        index = TakeFreedIndex();
    }
    else
    {
        if (m_Count == m_Capacity && !Grow())
            return kSlotIndexInvalid;
        index = uint32_t(m_Count++);
    }
    BitSetSet(m_LiveWords, index);
    ApplyAllocate(index);
    return index;
}

void SlotIndexAllocator::FreeIndex(uint32_t index)
{
    if (!IsAllocated(index))
    {
        ErrorStringMsg("SlotIndexAllocator: freeing index %u, which is not allocated", index);
        return;
    }
    // Recorded before anything is cleared: if the list cannot take the entry, the index stays live
    // with its bits and elements intact.
    if (!m_FreeList.push_back(index))
    {
        ErrorStringMsg("SlotIndexAllocator: could not record freed index %u; it stays allocated", index);
        return;
    }
    BitSetClear(m_LiveWords, index);
    ApplyFree(index);
}

bool SlotIndexAllocator::IsAllocated(uint32_t index) const
{
    // The range test comes first because m_LiveWords is null before the first growth and has no
    // valid bits past the capacity.
    return index < m_Count && BitSetTest(m_LiveWords, index);
}

uint32_t SlotIndexAllocator::TakeFreedIndex()
{
    // Without a delay the list works as a stack. The caller has checked that an unconsumed entry
    // exists, so back() is never one of the used-up entries at the front.
    if (m_ReuseDelay == 0)
    {
        const uint32_t index = m_FreeList.back();
        m_FreeList.pop_back();
        return index;
    }
    const uint32_t index = m_FreeList[m_FreeReadPosition++];
    CompactFreeList();
    return index;
}

// Once the consumed front is at least as long as the delay and as what remains, slide the rest down.
void SlotIndexAllocator::CompactFreeList()
{
    const size_t remaining = m_FreeList.size() - m_FreeReadPosition;
    const size_t threshold = m_ReuseDelay > remaining ? m_ReuseDelay : remaining;
    // With a delay of 2 and 6 entries, the first two takes leave fronts of 1 and 2 against 5 and 4
    // remaining and return here; the third leaves 3 against 3 and slides. Each slide thus moves no
    // more entries than were consumed before it.
    if (m_FreeReadPosition < threshold)
        return;
    memmove(m_FreeList.data(), m_FreeList.data() + m_FreeReadPosition, remaining * sizeof(uint32_t));
    m_FreeList.resize(remaining);
    m_FreeReadPosition = 0;
}

// Doubles the capacity (1 from empty) and grows every attached structure. On failure the capacity stays
// and structures already grown keep their larger storage, which a later attempt simply reuses.
bool SlotIndexAllocator::Grow()
{
    if (m_Capacity >= kSlotIndexAllocatorMaxSlots)
    {
        ErrorStringMsg("SlotIndexAllocator: all %zu indices are in use", m_Capacity);
        return false;
    }
    size_t newCapacity = m_Capacity == 0 ? 1 : m_Capacity * 2;
    if (newCapacity > kSlotIndexAllocatorMaxSlots)
        newCapacity = kSlotIndexAllocatorMaxSlots;
    // m_Capacity keeps its old value through all these calls, because GrowBitSet derives from it
    // where the new words begin. The first failure stops the rest.
    bool grown = GrowBitSet(&m_LiveWords, newCapacity);
    for (size_t i = 0; grown && i < m_BitSets.size(); ++i)
        grown = GrowBitSet(&m_BitSets[i].owner->m_Words, newCapacity);
    for (size_t i = 0; grown && i < m_Arrays.size(); ++i)
        grown = GrowArray(m_Arrays[i], newCapacity);
    if (!grown)
    {
        ErrorStringMsg("SlotIndexAllocator: could not grow to %zu slots", newCapacity);
        return false;
    }
    m_Capacity = newCapacity;
    return true;
}

// Words past the old capacity start cleared, so the owner never reads stale bits.
bool SlotIndexAllocator::GrowBitSet(uint32_t** words, size_t newCapacity)
{
    const size_t oldWords = BitSetWordCount(m_Capacity);
    const size_t newWords = BitSetWordCount(newCapacity);
    // Capacities that share a word count need no new block: going from 8 to 16 slots stays within
    // one 32-bit word.
    if (oldWords == newWords)
        return true;
    void* block = ResizeAttached(*words, newWords * sizeof(uint32_t));
    if (block == nullptr)
        return false;
    *words = static_cast<uint32_t*>(block);
    memset(*words + oldWords, 0, (newWords - oldWords) * sizeof(uint32_t));
    return true;
}

bool SlotIndexAllocator::GrowArray(const ArrayRegistration& array, size_t newCapacity)
{
    // The new elements stay unwritten; ApplyAllocate fills an element before its index is
    // returned. The product cannot overflow because RegisterArray bounds elementSize.
    void* block = ResizeAttached(*array.array, newCapacity * array.elementSize);
    if (block == nullptr)
        return false;
    *array.array = block;
    return true;
}

// The caller has already made sure of the capacity, so every attached block has room for index.
// The array value is read through onAllocate on each call, so a change to it shows in later
// allocations.
void SlotIndexAllocator::ApplyAllocate(uint32_t index)
{
    for (BitSetRegistration& bits : m_BitSets)
    {
        if (bits.flag)
        {
            ++*bits.counter;
            BitSetSet(bits.owner->m_Words, index);
        }
        else
        {
            BitSetClear(bits.owner->m_Words, index);
        }
    }
    for (ArrayRegistration& array : m_Arrays)
        memcpy(static_cast<char*>(*array.array) + index * array.elementSize, array.onAllocate,
               array.elementSize);
}

void SlotIndexAllocator::ApplyFree(uint32_t index)
{
    for (BitSetRegistration& bits : m_BitSets)
    {
        // The bit decides, not the registration flag, so an index whose bit is already clear is
        // not counted down.
        if (BitSetTest(bits.owner->m_Words, index))
            --*bits.counter;
        BitSetClear(bits.owner->m_Words, index);
    }
    for (ArrayRegistration& array : m_Arrays)
        memcpy(static_cast<char*>(*array.array) + index * array.elementSize, array.onFree, array.elementSize);
}

bool SlotIndexAllocator::RegisterBitSet(SlotIndexBitSet* owner, bool flag)
{
    // The null test only guards taking the address of m_Count; AddBitSet does the refusing and
    // logging.
    return AddBitSet(owner, owner != nullptr ? &owner->m_Count : nullptr, flag);
}

bool SlotIndexAllocator::RegisterBitSetCountingLive(SlotIndexBitSet* owner, bool flag)
{
    // Sets registered this way share one counter, so an index counts once for each such set.
    return AddBitSet(owner, &m_LiveFlaggedCount, flag);
}

// Storage for the current capacity is made at once, so indices already handed out (and fresh ones within
// the capacity) have bits to write.
bool SlotIndexAllocator::AddBitSet(SlotIndexBitSet* owner, size_t* counter, bool flag)
{
    if (owner == nullptr || owner->m_Allocator != nullptr)
    {
        ErrorString("SlotIndexAllocator: bit set is null or already registered");
        return false;
    }
    uint32_t* words = nullptr;
    const size_t wordCount = BitSetWordCount(m_Capacity);
    if (wordCount != 0)
    {
        words = static_cast<uint32_t*>(ResizeAttached(nullptr, wordCount * sizeof(uint32_t)));
        if (words == nullptr)
            return false;
        memset(words, 0, wordCount * sizeof(uint32_t));
    }
    // The owner is written only after this succeeds, so a failed registration leaves it
    // unregistered.
    if (!m_BitSets.push_back(BitSetRegistration{owner, counter, flag}))
    {
        FreeAttached(words);
        return false;
    }
    owner->m_Allocator = this;
    owner->m_Words = words;
    // Freed indices below m_Count are skipped through their live bit. With 0 to 2 handed out and 1
    // freed again, this sets bits 0 and 2 and adds 2 to the counter.
    for (size_t index = 0; flag && index < m_Count; ++index)
    {
        if (BitSetTest(m_LiveWords, index))
        {
            BitSetSet(words, index);
            ++*counter;
        }
    }
    return true;
}

void SlotIndexAllocator::UnregisterBitSet(SlotIndexBitSet* owner)
{
    // A null owner, or one belonging to another allocator, skips the loop and reaches the error
    // below.
    for (size_t i = 0; owner != nullptr && owner->m_Allocator == this && i < m_BitSets.size(); ++i)
    {
        if (m_BitSets[i].owner != owner)
            continue;
        // The last registration fills the gap, so removal does not keep the order of registration.
        m_BitSets[i] = m_BitSets.back();
        m_BitSets.pop_back();
        FreeAttached(owner->m_Words);
        owner->m_Words = nullptr;
        owner->m_Allocator = nullptr;
        return;
    }
    ErrorString("SlotIndexAllocator: unregistering a bit set that is not registered here");
}

bool SlotIndexAllocator::RegisterArray(size_t elementSize, void** arrayPointer, const void* onAllocate,
                                       const void* onFree)
{
    // The size bound keeps elementSize times any permitted capacity within size_t, here and in
    // GrowArray.
    if (elementSize == 0 || elementSize > SIZE_MAX / kSlotIndexAllocatorMaxSlots || arrayPointer == nullptr ||
        onAllocate == nullptr || onFree == nullptr)
    {
        ErrorStringMsg("SlotIndexAllocator: invalid array registration (element size %zu)", elementSize);
        return false;
    }
    void* block = nullptr;
    if (m_Capacity != 0)
    {
        block = ResizeAttached(nullptr, m_Capacity * elementSize);
        if (block == nullptr)
            return false;
    }
    if (!m_Arrays.push_back(ArrayRegistration{elementSize, arrayPointer, onAllocate, onFree}))
    {
        FreeAttached(block);
        return false;
    }
    *arrayPointer = block;
    // Runs over the whole capacity rather than m_Count, so slots not yet handed out also hold the
    // free value.
    for (size_t index = 0; index < m_Capacity; ++index)
    {
        const bool live = IsAllocated(uint32_t(index));
        memcpy(static_cast<char*>(block) + index * elementSize, live ? onAllocate : onFree, elementSize);
    }
    return true;
}

void SlotIndexAllocator::UnregisterArray(void** arrayPointer)
{
    for (size_t i = 0; i < m_Arrays.size(); ++i)
    {
        if (m_Arrays[i].array != arrayPointer)
            continue;
        FreeAttached(*arrayPointer);
        *arrayPointer = nullptr;
        m_Arrays[i] = m_Arrays.back();
        m_Arrays.pop_back();
        return;
    }
    ErrorString("SlotIndexAllocator: unregistering an array that is not registered here");
}

void SlotIndexAllocator::Reset()
{
    // Taken while m_Capacity still describes the blocks; it is zeroed at the end.
    const size_t words = BitSetWordCount(m_Capacity);
    for (BitSetRegistration& bits : m_BitSets)
    {
        if (bits.owner->m_Words != nullptr)
            memset(bits.owner->m_Words, 0, words * sizeof(uint32_t));
        *bits.counter = 0;
    }
    if (m_LiveWords != nullptr)
        memset(m_LiveWords, 0, words * sizeof(uint32_t));
    m_LiveFlaggedCount = 0;
    m_FreeList.clear();
    m_FreeReadPosition = 0;
    m_Count = 0;
    // The blocks stay allocated although the capacity reads 0; the next Grow starts at 1 again and
    // resizes them. Array elements are not rewritten here but as their indices are handed out.
    m_Capacity = 0;
}

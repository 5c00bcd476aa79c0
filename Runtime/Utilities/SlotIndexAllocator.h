#pragma once
// SlotIndexAllocator: hands out small integer indices (slots) and keeps per-slot structures that other
// code registers in step with them: bit sets (one bit per slot) and arrays (one element per slot). When
// the allocator grows it grows every attached structure; when it hands out or takes back an index it
// writes the registered values into that index's bit and elements.
//
// Freed indices are reused last-in-first-out, or, with a reuse delay of n, first-in-first-out once more
// than n freed indices are waiting (so a slot rests for a while before it is handed out again).
//
// Ownership: the allocator allocates, grows and frees the attached storage (label Default, 16-byte
// aligned) and writes the owner's pointer to it; the owner reads through that pointer and must not free
// it. Registration records and the registered values are borrowed and must outlive the registration.
// Not thread-safe: owned by one subsystem object.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/DynamicArray.h"

class SlotIndexAllocator;

inline constexpr uint32_t kSlotIndexInvalid = 0xFFFFFFFFu;
// Indices stay below the dynamic_array limit so the free list can hold every one of them.
inline constexpr size_t kSlotIndexAllocatorMaxSlots = kDynamicArrayMaxSize;
inline constexpr size_t kSlotIndexAttachedAlignment = 16;

// The owner's side of a registered bit set. m_Words is written by the allocator.
struct SlotIndexBitSet
{
    SlotIndexAllocator* m_Allocator = nullptr;
    uint32_t* m_Words = nullptr;
    size_t m_Count = 0; // set bits, when the registration counts into the owner
};

class SlotIndexAllocator
{
public:
    SlotIndexAllocator();
    // Frees storage still attached and clears the owners' pointers to it (owners registered at that
    // point must still be alive).
    ~SlotIndexAllocator();
    SlotIndexAllocator(const SlotIndexAllocator&) = delete;
    SlotIndexAllocator& operator=(const SlotIndexAllocator&) = delete;

    // A new index, or kSlotIndexInvalid (error logged) when the slots are exhausted or the attached
    // structures cannot grow.
    uint32_t AllocateIndex();
    // Takes back an index handed out earlier. An index never handed out or already free is refused with a
    // logged error (a second free would hand the index out twice).
    void FreeIndex(uint32_t index);
    bool IsAllocated(uint32_t index) const;

    // Bit-set registration. Allocation sets the index's bit when flag is true (and counts it), clears it
    // otherwise; freeing clears it and uncounts it when it was set. RegisterBitSet counts into the owner's
    // m_Count, RegisterBitSetCountingLive into the allocator's live flagged counter. Indices already live
    // are treated as if allocated now.
    bool RegisterBitSet(SlotIndexBitSet* owner, bool flag);
    bool RegisterBitSetCountingLive(SlotIndexBitSet* owner, bool flag);
    void UnregisterBitSet(SlotIndexBitSet* owner);

    // Array registration: *arrayPointer receives storage of one elementSize element per slot; a slot handed
    // out gets a copy of *onAllocate, a slot taken back a copy of *onFree. Slots already handed out get
    // onAllocate, the rest onFree.
    bool RegisterArray(size_t elementSize, void** arrayPointer, const void* onAllocate, const void* onFree);
    template <class T>
    bool RegisterArray(T** arrayPointer, const T* onAllocate, const T* onFree)
    {
        return RegisterArray(sizeof(T), reinterpret_cast<void**>(arrayPointer), onAllocate, onFree);
    }
    void UnregisterArray(void** arrayPointer);
    template <class T>
    void UnregisterArray(T** arrayPointer)
    {
        UnregisterArray(reinterpret_cast<void**>(arrayPointer));
    }

    // Forgets every index: the next allocation starts at 0 again. Attached structures stay registered;
    // their counters return to 0.
    void Reset();

    void SetReuseDelay(size_t delay) { m_ReuseDelay = delay; }
    size_t GetReuseDelay() const { return m_ReuseDelay; }
    size_t GetCapacity() const { return m_Capacity; }
    size_t GetCount() const { return m_Count; }
    size_t GetLiveFlaggedCount() const { return m_LiveFlaggedCount; }
    // Freed indices not yet handed out again.
    size_t GetFreeCount() const { return m_FreeList.size() - m_FreeReadPosition; }

private:
    struct BitSetRegistration
    {
        SlotIndexBitSet* owner;
        size_t* counter;
        bool flag;
    };
    struct ArrayRegistration
    {
        size_t elementSize;
        void** array;
        const void* onAllocate;
        const void* onFree;
    };

    bool AddBitSet(SlotIndexBitSet* owner, size_t* counter, bool flag);
    uint32_t TakeFreedIndex();
    void CompactFreeList();
    bool Grow();
    bool GrowBitSet(uint32_t** words, size_t newCapacity);
    bool GrowArray(const ArrayRegistration& array, size_t newCapacity);
    void ApplyAllocate(uint32_t index);
    void ApplyFree(uint32_t index);

    size_t m_Capacity;
    size_t m_Count;
    size_t m_LiveFlaggedCount;
    size_t m_ReuseDelay;
    size_t m_FreeReadPosition;
    dynamic_array<uint32_t> m_FreeList;
    dynamic_array<BitSetRegistration> m_BitSets;
    dynamic_array<ArrayRegistration> m_Arrays;
    // The allocator's own record of which indices are handed out, grown with the attached structures.
    uint32_t* m_LiveWords;
};

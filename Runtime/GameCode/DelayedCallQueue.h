#pragma once
// DelayedCallQueue: the delayed-call manager's ordered multiset of call records, keyed by due time
// and, among equal times, by insertion order (every insertion takes a new sequence number).
//
// The records live elsewhere (the manager's fixed-block pool); the queue holds (time, sequence,
// record) entries in sorted blocks of at most kDelayedCallBlockCapacity entries, with the last key
// of every block in a parallel array. Finding a position is a binary search over that array and
// one within a block, both over contiguous memory, so a queue of 100k records stays in a few
// cache-friendly arrays instead of 100k tree nodes.
//
// Positions are keys, not iterators: a pass remembers the key of the record it handled and asks
// for the first record after it, so records inserted or removed meanwhile never invalidate it.
//
// Threads: one owner (the main thread); nothing is locked.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/DynamicArray.h"

class Object;
enum class DelayedCallMode : uint32_t;
using DelayedCallFunction = bool (*)(Object* object, void* userData);
using DelayedCallCleanupFunction = void (*)(void* userData);

// One pending call. The queue owns the key fields (time and sequence): change them only through
// DelayedCallQueue::Retime.
struct DelayedCallRecord
{
    double time = 0.0;    // due time, in the time manager's seconds
    int32_t frame = -1;   // first frame count at which the call may run; -1 when not limited
    float repeatRate = 0; // seconds between repeats
    bool repeat = false;  // repeatRate is in use
    void* userData = nullptr;
    DelayedCallFunction call = nullptr;
    DelayedCallCleanupFunction cleanup = nullptr; // may be null
    int32_t objectInstanceID = 0;
    DelayedCallMode mode{};
    int32_t stamp = 0; // the manager's pass stamp when it was scheduled

    uint64_t sequence = 0;                    // insertion order among equal times
    int32_t repeatStamp = 0;                  // the pass stamp repeatsInPass counts for
    uint32_t repeatsInPass = 0;               // repeats made in that pass
    DelayedCallRecord* nextRemoved = nullptr; // chains records taken out together
};

// The fixed-block pool's block: one record.
inline constexpr size_t kDelayedCallNodeSize = sizeof(DelayedCallRecord);

struct DelayedCallKey
{
    double time;
    uint64_t sequence;

    bool operator<(const DelayedCallKey& other) const
    {
        return time < other.time || (time == other.time && sequence < other.sequence);
    }
};

inline constexpr size_t kDelayedCallBlockCapacity = 64;

class DelayedCallQueue
{
public:
    explicit DelayedCallQueue(MemLabelId label);
    ~DelayedCallQueue();
    DelayedCallQueue(const DelayedCallQueue&) = delete;
    DelayedCallQueue& operator=(const DelayedCallQueue&) = delete;

    // Enters the record after every record of the same time (a new sequence number). The time
    // must not be NaN. False (logged) when a block cannot be allocated.
    bool Insert(DelayedCallRecord* record);
    // Removes the record; false when it is not in the queue.
    bool Erase(DelayedCallRecord* record);
    // Erase, a new time, Insert (the record then comes after the records of its new time).
    bool Retime(DelayedCallRecord* record, double time);

    DelayedCallRecord* First() const;
    // The first record whose key is above key, or null.
    DelayedCallRecord* FirstAfter(const DelayedCallKey& key) const;

    // Calls visit(record) for every record in order. visit must not change the queue.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (const Block* block : m_Blocks)
            for (uint32_t i = 0; i < block->count; ++i)
                visit(block->entries[i].record);
    }
    // Removes every record for which take(record) is true and returns them chained through
    // nextRemoved, in queue order. take must not change the queue.
    template <class Take>
    DelayedCallRecord* TakeIf(Take take);

    // Removes every entry (the records are not touched) and frees the blocks.
    void Clear();
    size_t GetSize() const { return m_Size; }
    bool IsEmpty() const { return m_Size == 0; }
    // The sequence number the next Insert or Retime gives.
    uint64_t GetNextSequence() const { return m_NextSequence; }

private:
    struct Entry
    {
        DelayedCallKey key;
        DelayedCallRecord* record;
    };
    struct Block
    {
        uint32_t count;
        Entry entries[kDelayedCallBlockCapacity];
    };
    struct Position
    {
        size_t block;
        uint32_t index;
    };

    // The first entry whose key is not below key (block == block count at the end).
    Position LowerBound(const DelayedCallKey& key) const;
    Block* NewBlock();
    void RemoveAt(Position position);
    void RefreshLast(size_t block);
    void RemoveEmptyBlock(size_t block);

    MemLabelId m_Label;
    dynamic_array<Block*> m_Blocks;
    dynamic_array<DelayedCallKey> m_BlockLast; // last key of each block
    Block* m_SpareBlock = nullptr;             // an emptied block kept for the next NewBlock
    size_t m_Size = 0;
    uint64_t m_NextSequence = 0;
};

template <class Take>
DelayedCallRecord* DelayedCallQueue::TakeIf(Take take)
{
    DelayedCallRecord* head = nullptr;
    DelayedCallRecord** tail = &head;
    for (size_t b = 0; b < m_Blocks.size();)
    {
        Block* block = m_Blocks[b];
        uint32_t kept = 0;
        for (uint32_t i = 0; i < block->count; ++i)
        {
            Entry& entry = block->entries[i];
            if (take(entry.record))
            {
                entry.record->nextRemoved = nullptr;
                *tail = entry.record;
                tail = &entry.record->nextRemoved;
                --m_Size;
            }
            else
                block->entries[kept++] = entry;
        }
        block->count = kept;
        if (kept == 0)
            RemoveEmptyBlock(b);
        else
            RefreshLast(b++);
    }
    return head;
}

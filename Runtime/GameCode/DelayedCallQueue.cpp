/*
 * Keeps call records sorted by time and sequence number, with insertion, removal by key and
 * look-up of the next record after a key. Insert, Erase and FirstAfter all locate their entry
 * through LowerBound, which relies on two rules that hold between calls: m_Blocks and m_BlockLast
 * run in parallel, and no listed block is empty. Each entry holds a copy of its key, so a record's
 * time and sequence must stay as queued, or Erase searches in the wrong place. Records are never
 * freed here, only blocks.
 */
#include "Runtime/GameCode/DelayedCallQueue.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

DelayedCallQueue::DelayedCallQueue(MemLabelId label) : m_Label(label), m_Blocks(label), m_BlockLast(label) {}

DelayedCallQueue::~DelayedCallQueue()
{
    Clear();
}

// m_NextSequence is not reset, so numbers keep rising across a clear and a key remembered from
// before it never equals a new one.
void DelayedCallQueue::Clear()
{
    for (Block* block : m_Blocks)
        FREE_WITH_LABEL(m_Label, block);
    if (m_SpareBlock != nullptr)
        FREE_WITH_LABEL(m_Label, m_SpareBlock);
    m_SpareBlock = nullptr;
    m_Blocks.clear();
    m_BlockLast.clear();
    m_Size = 0;
}

DelayedCallQueue::Position DelayedCallQueue::LowerBound(const DelayedCallKey& key) const
{
    // The first block whose last key is not below key holds the position. A pass works at the front
    // of the queue (the due calls), so the first block is tried before the search.
    size_t low = 0;
    size_t high = m_BlockLast.size();
    // Setting high to 0 skips the search loop and leaves low at block 0.
    if (high != 0 && !(m_BlockLast[0] < key))
        high = 0;
    while (low < high)
    {
        const size_t middle = low + (high - low) / 2;
        if (m_BlockLast[middle] < key)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == m_Blocks.size())
        return Position{low, 0};
    const Block* block = m_Blocks[low];
    uint32_t first = 0;
    uint32_t last = block->count;
    while (first < last)
    {
        const uint32_t middle = first + (last - first) / 2;
        if (block->entries[middle].key < key)
            first = middle + 1;
        else
            last = middle;
    }
    // The chosen block's last key is not below key, so the index is always that of an existing
    // entry.
    return Position{low, first};
}

DelayedCallQueue::Block* DelayedCallQueue::NewBlock()
{
    Block* block = m_SpareBlock;
    m_SpareBlock = nullptr;
    if (block == nullptr)
        block = static_cast<Block*>(MALLOC_WITH_LABEL(m_Label, sizeof(Block)));
    if (block != nullptr)
        block->count = 0;
    return block;
}

// Needs a block with at least one entry: with count 0 the index would wrap. An emptied block goes
// to RemoveEmptyBlock instead.
void DelayedCallQueue::RefreshLast(size_t block)
{
    const Block* b = m_Blocks[block];
    m_BlockLast[block] = b->entries[b->count - 1].key;
}

void DelayedCallQueue::RemoveEmptyBlock(size_t block)
{
    // One empty block is kept: a queue that empties and fills again every frame (the next-frame
    // calls) would otherwise free and allocate a block each time.
    if (m_SpareBlock == nullptr)
        m_SpareBlock = m_Blocks[block];
    else
        FREE_WITH_LABEL(m_Label, m_Blocks[block]);
    // Later blocks move down one index, so the same index now names the following block; TakeIf
    // relies on this and does not advance after a removal.
    m_Blocks.erase(m_Blocks.begin() + block);
    m_BlockLast.erase(m_BlockLast.begin() + block);
}

bool DelayedCallQueue::Insert(DelayedCallRecord* record)
{
    // Only NaN differs from itself. It compares false with every time, which would break the
    // sorted order both searches depend on.
    if (record == nullptr || record->time != record->time)
    {
        ErrorString("A delayed call without a record or with a time that is not a number cannot be queued.");
        return false;
    }
    // The new sequence is higher than any queued one, so the position falls behind all entries of
    // equal time.
    const DelayedCallKey key{record->time, m_NextSequence};
    Position position = LowerBound(key);
    if (position.block == m_Blocks.size())
    {
        // After every entry: append to the last block while it has room.
        if (m_Blocks.empty() || m_Blocks.back()->count == kDelayedCallBlockCapacity)
        {
            Block* block = NewBlock();
            if (block == nullptr)
                return false;
            m_Blocks.push_back(block);
            m_BlockLast.push_back(key);
        }
        position.block = m_Blocks.size() - 1;
        position.index = m_Blocks.back()->count;
    }
    Block* block = m_Blocks[position.block];
    if (block->count == kDelayedCallBlockCapacity)
    {
        // Split in halves; the new entry goes into the half that holds its position.
        Block* upper = NewBlock();
        // Both allocation failures return before any entry, count or sequence number has changed.
        if (upper == nullptr)
            return false;
        const uint32_t half = kDelayedCallBlockCapacity / 2;
        memcpy(upper->entries, block->entries + half, sizeof(Entry) * (kDelayedCallBlockCapacity - half));
        upper->count = kDelayedCallBlockCapacity - half;
        block->count = half;
        m_Blocks.insert(m_Blocks.begin() + position.block + 1, upper);
        // The upper half inherits the old last key; the lower half's is then read from its new
        // last entry.
        m_BlockLast.insert(m_BlockLast.begin() + position.block + 1, m_BlockLast[position.block]);
        RefreshLast(position.block);
        // With 64 entries half is 32: index 40 becomes index 8 of the upper block, while index 32
        // stays below as an append after entry 31.
        if (position.index > half)
        {
            position.block += 1;
            position.index -= half;
            block = upper;
        }
    }
    memmove(block->entries + position.index + 1, block->entries + position.index,
            sizeof(Entry) * (block->count - position.index));
    block->entries[position.index] = Entry{key, record};
    block->count += 1;
    RefreshLast(position.block);
    record->sequence = m_NextSequence++;
    ++m_Size;
    return true;
}

void DelayedCallQueue::RemoveAt(Position position)
{
    Block* block = m_Blocks[position.block];
    memmove(block->entries + position.index, block->entries + position.index + 1,
            sizeof(Entry) * (block->count - position.index - 1));
    block->count -= 1;
    --m_Size;
    if (block->count == 0)
        RemoveEmptyBlock(position.block);
    else
        RefreshLast(position.block);
}

bool DelayedCallQueue::Erase(DelayedCallRecord* record)
{
    if (record == nullptr)
        return false;
    const Position position = LowerBound(DelayedCallKey{record->time, record->sequence});
    // The pointer comparison rejects a record that was never queued, or was already removed, when
    // the search lands on another record's entry.
    if (position.block == m_Blocks.size() ||
        m_Blocks[position.block]->entries[position.index].record != record)
        return false;
    RemoveAt(position);
    return true;
}

// False means either that the record was not queued, or that it was taken out and could not be
// entered again.
bool DelayedCallQueue::Retime(DelayedCallRecord* record, double time)
{
    if (!Erase(record))
        return false;
    record->time = time;
    return Insert(record);
}

DelayedCallRecord* DelayedCallQueue::First() const
{
    return m_Blocks.empty() ? nullptr : m_Blocks[0]->entries[0].record;
}

// The record that key came from may be gone already: after (2.0, 5) the search is for (2.0, 6),
// which finds (2.0, 9) if 6 to 8 are no longer queued.
DelayedCallRecord* DelayedCallQueue::FirstAfter(const DelayedCallKey& key) const
{
    // Sequences are unique, so the first key not below (time, sequence + 1) is the first above key.
    Position position = LowerBound(DelayedCallKey{key.time, key.sequence + 1});
    if (position.block == m_Blocks.size())
        return nullptr;
    return m_Blocks[position.block]->entries[position.index].record;
}

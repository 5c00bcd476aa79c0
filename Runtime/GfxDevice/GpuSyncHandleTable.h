#pragma once
// What a device keeps behind the handles of its GPU sync records (GpuSyncPool.h): one value per
// handle (a fence, a command buffer), so the record itself only carries a small opaque word.
//
// A handle is a slot index with a generation. Forgetting everything (a lost context) starts a new
// generation, so a record still holding an old handle is told "unknown" instead of reaching a
// value made since; generations come from one process-wide counter, so a handle of one table never
// names a value of another. Values released from a thread that may not destroy them (a fence of a
// context current elsewhere) wait in the table's deferred list until the device's thread takes them.
//
// Threads: every operation takes the table's lock; values are moved in and out, never used under it.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

static_assert(sizeof(void*) == 8, "a handle packs a generation and an index into one pointer word");

inline std::atomic<uint32_t>& GpuSyncHandleGenerations()
{
    static std::atomic<uint32_t> next{1};
    return next;
}

template <class T>
class GpuSyncHandleTable
{
public:
    GpuSyncHandleTable() : m_Generation(NextGeneration()) {}
    GpuSyncHandleTable(const GpuSyncHandleTable&) = delete;
    GpuSyncHandleTable& operator=(const GpuSyncHandleTable&) = delete;

    // A new handle (never null) standing for value.
    void* Add(T value)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        uint32_t index = 0;
        if (!m_Free.empty())
        {
            index = m_Free.back();
            m_Free.pop_back();
        }
        else
        {
            index = uint32_t(m_Slots.size());
            m_Slots.emplace_back();
        }
        m_Slots[index].value = std::move(value);
        m_Slots[index].used = true;
        return Encode(index);
    }
    // A copy of the value behind a live handle; false for null, a stale or an unknown handle.
    bool Find(const void* handle, T& out) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const Slot* slot = SlotOf(handle);
        if (slot == nullptr)
            return false;
        out = slot->value;
        return true;
    }
    // Gives the live handle another value (the old one moved to out). False as for Find.
    bool Replace(const void* handle, T value, T& out)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Slot* slot = const_cast<Slot*>(SlotOf(handle));
        if (slot == nullptr)
            return false;
        out = std::exchange(slot->value, std::move(value));
        return true;
    }
    // Moves the value out; the handle is dead afterwards. False as for Find.
    bool Take(const void* handle, T& out)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Slot* slot = const_cast<Slot*>(SlotOf(handle));
        if (slot == nullptr)
            return false;
        out = std::exchange(slot->value, T());
        slot->used = false;
        m_Free.push_back(uint32_t(slot - m_Slots.data()));
        return true;
    }
    // Every live and deferred value moved into out; every handle given out so far becomes stale.
    void TakeAll(std::vector<T>& out)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (Slot& slot : m_Slots)
            if (slot.used)
                out.push_back(std::exchange(slot.value, T()));
        for (T& value : m_Deferred)
            out.push_back(std::move(value));
        m_Slots.clear();
        m_Free.clear();
        m_Deferred.clear();
        m_Generation = NextGeneration();
    }
    // A value taken on a thread that may not destroy it, kept for the device's thread.
    void Defer(T value)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Deferred.push_back(std::move(value));
    }
    void TakeDeferred(std::vector<T>& out)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (T& value : m_Deferred)
            out.push_back(std::move(value));
        m_Deferred.clear();
    }
    size_t LiveCount() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Slots.size() - m_Free.size();
    }
    size_t DeferredCount() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Deferred.size();
    }

private:
    struct Slot
    {
        T value{};
        bool used = false;
    };
    static uint32_t NextGeneration()
    {
        uint32_t generation = GpuSyncHandleGenerations().fetch_add(1, std::memory_order_relaxed);
        if (generation == 0) // after a wrap: 0 would make index 0's handle look like another table's
            generation = GpuSyncHandleGenerations().fetch_add(1, std::memory_order_relaxed);
        return generation;
    }
    void* Encode(uint32_t index) const
    {
        return reinterpret_cast<void*>(uintptr_t(m_Generation) << 32 | (uintptr_t(index) + 1));
    }
    const Slot* SlotOf(const void* handle) const
    {
        const uintptr_t word = reinterpret_cast<uintptr_t>(handle);
        if (uint32_t(word >> 32) != m_Generation)
            return nullptr;
        const uint32_t low = uint32_t(word);
        if (low == 0 || low > m_Slots.size() || !m_Slots[low - 1].used)
            return nullptr;
        return &m_Slots[low - 1];
    }

    mutable std::mutex m_Mutex;
    std::vector<Slot> m_Slots;
    std::vector<uint32_t> m_Free;
    std::vector<T> m_Deferred;
    uint32_t m_Generation;
};

#pragma once
// ThreadedDisplayList: a recorded command stream that can be run again and again: the bytes a device
// client recorded between BeginRecording and EndRecording, ending with the end-of-stream command.
// The worker runs them through a read-only stream over the bytes (on the render thread when the
// client is threaded, on the calling thread otherwise).
//
// Ownership: reference counted. The creator holds one reference; each queued call adds one that
// the worker drops after the run, so a list released while a call is queued lives until that call
// has run. AddRef and Release may come from any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>

class ThreadedDisplayList
{
public:
    // Copies size bytes of recorded commands; one reference held by the caller.
    static ThreadedDisplayList* Create(const void* bytes, size_t size);
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one frees the list.
    void Release();
    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

private:
    ThreadedDisplayList() = default;
    ~ThreadedDisplayList();
    std::atomic<int> m_RefCount{1};
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
};

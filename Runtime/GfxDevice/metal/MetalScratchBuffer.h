#pragma once
// MetalScratchBuffer: short-lived, aligned ranges of large Metal buffers ("chunks") for per-frame
// data, so that no draw needs a buffer of its own. A range is good for the frame it was taken in;
// the first allocation of each frame starts a new chunk, retired chunks are reused once the GPU has
// completed their frame (or, once `maxRetired` are waiting, the oldest whatever its frame), and the
// pool is trimmed to what frames need (three times the average chunks per frame over 10 s).
// The compute scratch buffer takes GPU-only buffers from a heap where the device has heaps.
//
// Threads: allocation, the flushed mark and the alias queue take the buffer's mutex; the per-frame
// update runs on the thread that executes device commands.

#include <cstdint>
#include <deque>
#include <vector>

#include "Metal/Metal.h"
#include "Runtime/Threads/Mutex.h"

class GfxDeviceMetal;

enum class MetalScratchKind : int32_t
{
    General = 0,
    BufferStorage = 1,
    ComputeBufferStorage = 4,
    ComputeScratch = 5,
};

struct MetalScratchChunk
{
    MetalScratchKind kind = MetalScratchKind::General;
    mtl::Buffer buffer;
    uint32_t frame = 0;
    size_t flushed = 0;
    size_t used = 0;
    size_t length = 0;
    uint8_t* contents = nullptr; // null for private storage
};

struct MetalScratchAllocation
{
    mtl::Buffer buffer;
    uint8_t* contents = nullptr;
    size_t offset = 0;
    size_t size = 0;
    uint32_t frame = 0;
};

// The frame values a scratch buffer reads; the device's by default (tests give their own).
struct MetalFrameClock
{
    uint32_t (*frameCounter)() = nullptr;
    uint32_t (*lastCompletedFrame)() = nullptr;
    double (*seconds)() = nullptr;
};

class MetalScratchBuffer
{
public:
    MetalScratchBuffer(GfxDeviceMetal& owner, MetalScratchKind kind, uint32_t minChunkSize,
                       uint32_t maxRetired, uint32_t minKept);
    // For buffers without a device object (tests): the device and the deferred queue given.
    MetalScratchBuffer(const mtl::Device& device, MetalScratchKind kind, uint32_t minChunkSize,
                       uint32_t maxRetired, uint32_t minKept, const MetalFrameClock& clock,
                       std::vector<MetalScratchChunk*>* deferredQueue);
    virtual ~MetalScratchBuffer();
    MetalScratchBuffer(const MetalScratchBuffer&) = delete;
    MetalScratchBuffer& operator=(const MetalScratchBuffer&) = delete;

    // The CPU address of `size` bytes aligned to `alignment` (0: none), or null when they do not
    // fit a fresh chunk. `out` (may be null) receives the range.
    uint8_t* Allocate(size_t size, MetalScratchAllocation* out, size_t alignment);
    void FrameUpdate();
    // Kind 5 on a heap device: queues the allocation's heap buffer to become aliasable at the next
    // update; true when the buffer belongs to a heap.
    bool QueueAliasable(const MetalScratchAllocation& allocation);
    void FlushMark();
    void SetHeapSize(uint32_t bytes) { m_HeapSize = bytes; }
    void SetNoFlush(bool noFlush) { m_NoFlush = noFlush; }

    // Figures for tests and statistics.
    size_t RetiredCount() const { return m_Retired.size(); }
    uint32_t ReuseThreshold() const { return m_ReuseThreshold; }
    int32_t BuffersMade() const { return m_BufferCounter + 1; }
    const MetalScratchChunk* Current() const { return m_Current; }
    bool HasHeap() const { return bool(m_Heap); }

private:
    void NewChunk(size_t size);
    void GiveBuffer(MetalScratchChunk& chunk, size_t size);
    uint32_t Frame() const;
    uint32_t Completed() const;
    void Reset();

    mtl::Device m_Device;
    std::vector<MetalScratchChunk*>* m_DeferredQueue = nullptr;
    MetalFrameClock m_Clock;
    MetalScratchKind m_Kind;
    int32_t m_BufferCounter = -1;
    int64_t m_LastFrameSeen = -1;
    uint32_t m_MinChunkSize;
    uint32_t m_MaxRetired;
    uint32_t m_MinKept;
    uint32_t m_ReuseThreshold = 0;
    bool m_NoFlush = false;
    int32_t m_FrameSamples = 0;
    int32_t m_ChunkTotal = 0;
    int32_t m_ChunksThisFrame = 0;
    int32_t m_AverageChunks = 0;
    double m_WindowStart = 0.0;
    int32_t m_TrimBudget = 1;
    int32_t m_TrimCounter = 0;
    MetalScratchChunk* m_Current = nullptr;
    std::deque<MetalScratchChunk*> m_Retired;
    mtl::Heap m_Heap;
    mtl::Fence m_HeapFence;
    bool m_HeapTried = false;
    uint32_t m_HeapSize;
    std::deque<mtl::Buffer> m_AliasQueue;
    Mutex m_Lock;
};

// Frees the queued chunks whose frame has completed (every 10th frame), or all with `final`.
void MetalDeferredChunkRelease(GfxDeviceMetal& device, bool final);
void MetalDeferredChunkRelease(std::vector<MetalScratchChunk*>& queue, uint32_t frameCounter,
                               uint32_t lastCompleted, bool final);

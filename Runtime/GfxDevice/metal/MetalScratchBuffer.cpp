/*
 * Hands out short-lived pieces of GPU buffers by advancing a position in the current chunk. When
 * the frame changes or the chunk is full, Allocate has NewChunk move it to the back of the retired
 * queue and take the oldest retired chunk or make another. A chunk's frame number, compared with
 * the last completed frame, tells whether the GPU may still use it. FrameUpdate learns how many
 * chunks a frame needs, which steers reuse, and now and then trims idle ones. A current chunk
 * still in use at Reset goes to the device's deferred queue, emptied by MetalDeferredChunkRelease.
 */
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/MetalClasses.h"

namespace
{
double NowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Frames compare by wrapping difference: a is older than b.
bool Older(uint32_t a, uint32_t b)
{
    // The signed difference stays right when the counter wraps: for a 0xFFFFFFFF and b 1 it is -2,
    // so a is older. It holds while the two are less than 2^31 frames apart. Equal frames are not
    // older.
    return int32_t(a - b) < 0;
}

void FreeChunk(MetalScratchChunk* chunk)
{
    DeleteWithLabel(chunk, kMemGfxDevice);
}

// Rounds up: 300 gives 512, a power of two gives itself, and 0 gives 1.
size_t NextPowerOfTwo(size_t value)
{
    size_t p = 1;
    while (p < value)
        p <<= 1;
    return p;
}
} // namespace

MetalScratchBuffer::MetalScratchBuffer(GfxDeviceMetal& owner, MetalScratchKind kind, uint32_t minChunkSize,
                                       uint32_t maxRetired, uint32_t minKept)
    : MetalScratchBuffer(owner.Device(), kind, minChunkSize, maxRetired, minKept,
                         MetalFrameClock{&MetalFrameCounter, &MetalLastCompletedFrame, &NowSeconds},
                         &owner.DeferredChunks())
{
}

MetalScratchBuffer::MetalScratchBuffer(const mtl::Device& device, MetalScratchKind kind,
                                       uint32_t minChunkSize, uint32_t maxRetired, uint32_t minKept,
                                       const MetalFrameClock& clock,
                                       std::vector<MetalScratchChunk*>* deferredQueue)
    : m_Device(device), m_DeferredQueue(deferredQueue), m_Clock(clock), m_Kind(kind),
      m_MinChunkSize(minChunkSize), m_MaxRetired(maxRetired), m_MinKept(minKept), m_HeapSize(minChunkSize)
{
    // FrameUpdate calls this function without a check, so it must be set. The two frame functions
    // may stay null and then read as frame 0.
    if (!m_Clock.seconds)
        m_Clock.seconds = &NowSeconds;
    m_WindowStart = m_Clock.seconds();
}

MetalScratchBuffer::~MetalScratchBuffer()
{
    Reset();
}

uint32_t MetalScratchBuffer::Frame() const
{
    return m_Clock.frameCounter ? m_Clock.frameCounter() : 0;
}

uint32_t MetalScratchBuffer::Completed() const
{
    return m_Clock.lastCompletedFrame ? m_Clock.lastCompletedFrame() : 0;
}

void MetalScratchBuffer::Reset()
{
    for (MetalScratchChunk* chunk : m_Retired)
        FreeChunk(chunk);
    m_Retired.clear();
    m_AliasQueue.clear();
    if (m_Current != nullptr)
    {
        // The GPU may still read the current chunk if its frame has not completed, so it is passed
        // to the deferred queue, which then owns it. Without a queue it is freed at once.
        if (Older(m_Current->frame, Completed()) || m_DeferredQueue == nullptr)
            FreeChunk(m_Current);
        else
            m_DeferredQueue->push_back(m_Current);
        m_Current = nullptr;
    }
    m_Heap = mtl::Heap();
    m_HeapFence = mtl::Fence();
}

// Small requests get the minimum chunk size and larger ones the next power of two: with a minimum
// of 1024, 600 gives 1024 and 1500 gives 2048. The chunk records the length the buffer reports,
// not the one requested.
void MetalScratchBuffer::GiveBuffer(MetalScratchChunk& chunk, size_t size)
{
    const size_t length = size > m_MinChunkSize ? NextPowerOfTwo(size) : m_MinChunkSize;
    mtl::Buffer buffer;
    if (m_Kind == MetalScratchKind::ComputeScratch && GetGraphicsCapsMetal().hasFamily1v3Features)
    {
        // Heap creation is attempted once, at the first need; the flag is set beforehand, so a
        // failure is not repeated for every chunk.
        if (!m_HeapTried)
        {
            m_HeapTried = true;
            // The device is asked how much heap space a buffer of m_HeapSize takes, as this can
            // exceed the buffer's own length.
            const mtl::SizeAndAlign sa =
                m_Device.heapBufferSizeAndAlign(m_HeapSize, mtl::ResourceStorageModePrivate);
            mtl::HeapDescriptor d = MetalClass(MetalClassSlot::HeapDescriptor).makeHeapDescriptor();
            d.setStorageMode(mtl::StorageModePrivate);
            d.setSize(sa.size);
            m_Heap = m_Device.newHeap(d);
            m_Heap.setPurgeableState(mtl::PurgeableStateVolatile);
            m_HeapFence = m_Device.newFence();
            char label[64];
            std::snprintf(label, sizeof(label), "HeapScratchBuffer%d", int(m_Kind));
            m_Heap.setLabel(label);
        }
        buffer = m_Heap.newBuffer(length, mtl::ResourceStorageModePrivate);
    }
    // Reached by the other kinds, and by compute scratch when there is no heap or no room in it.
    // This buffer is shared and has a CPU address, while a private heap buffer has none, so chunks
    // of one kind can differ in this.
    if (!buffer)
        buffer = m_Device.newBuffer(length, mtl::ResourceStorageModeShared);
    ++m_BufferCounter;
    char label[64];
    std::snprintf(label, sizeof(label), "ScratchBuffer%d_%i", int(m_Kind), m_BufferCounter);
    buffer.setLabel(label);
    chunk.buffer = buffer;
    chunk.length = buffer.length();
    chunk.contents = static_cast<uint8_t*>(buffer.contents());
}

// The retired queue is in order of retirement, so its front is the oldest chunk and the only one
// examined. Called by Allocate with the lock held.
void MetalScratchBuffer::NewChunk(size_t size)
{
    if (m_Current != nullptr)
    {
        if (!m_NoFlush)
            m_Current->flushed = m_Current->used;
        m_Retired.push_back(m_Current);
        m_Current = nullptr;
    }
    const size_t retiredBefore = m_Retired.size();
    MetalScratchChunk* taken = nullptr;
    // Reuse waits until enough chunks are retired: with a threshold of 6, five retired chunks
    // still lead to a new one. A threshold of 0, before any frame was measured, allows reuse at
    // any count. The front chunk's frame must also have completed, or its bytes could be
    // overwritten while the GPU reads them.
    if ((m_ReuseThreshold == 0 || m_Retired.size() >= m_ReuseThreshold) && !m_Retired.empty() &&
        Older(m_Retired.front()->frame, Completed()))
    {
        taken = m_Retired.front();
        m_Retired.pop_front();
        taken->flushed = taken->used = 0;
        if (taken->length < size)
            GiveBuffer(*taken, size);
    }
    else if (retiredBefore >= m_MaxRetired && !m_Retired.empty())
    {
        // Too many chunks wait: recycle the oldest with a new buffer, whatever its frame.
        taken = m_Retired.front();
        m_Retired.pop_front();
        // Only the record is reused. The replacement buffer keeps new data from overwriting what
        // an unfinished frame may still read.
        GiveBuffer(*taken, size);
    }
    if (taken == nullptr)
    {
        taken = NEW_WITH_LABEL(MetalScratchChunk, kMemGfxDevice)();
        taken->kind = m_Kind;
        GiveBuffer(*taken, size);
    }
    taken->used = taken->flushed = 0;
    // This stamp decides later whether the chunk can be reused or freed.
    taken->frame = Frame();
    m_Current = taken;
    ++m_ChunksThisFrame;
}

uint8_t* MetalScratchBuffer::Allocate(size_t size, MetalScratchAllocation* out, size_t alignment)
{
    // The next multiple of the alignment (a mask for powers of two, the usual case).
    const bool powerOfTwo = (alignment & (alignment - 1)) == 0;
    auto aligned = [&](size_t pos)
    {
        if (alignment <= 1)
            return pos;
        // Position 100 with alignment 16 gives 115 with the low four bits cleared, 112. The mask
        // works only for powers of two; for alignment 12 the line below gives 111 - 3 = 108.
        if (powerOfTwo)
            return (pos + alignment - 1) & ~(alignment - 1);
        return pos + alignment - 1 - ((pos + alignment - 1) % alignment);
    };
    Mutex::AutoLock lock(m_Lock);
    const uint32_t frame = Frame();
    size_t pos = m_Current ? aligned(m_Current->used) : 0;
    // A new frame starts a new chunk even if there is room, so each chunk holds the data of one
    // frame and its single frame number covers all of it.
    if (m_Current == nullptr || m_Current->frame != frame || pos + size > m_Current->length)
    {
        NewChunk(size);
        pos = aligned(m_Current->used);
    }
    MetalScratchChunk* const chunk = m_Current;
    // Even a new chunk may be too short once the position is aligned or if its buffer is smaller
    // than requested. Then out is not written.
    if (pos + size > chunk->length)
        return nullptr;
    if (out)
    {
        out->buffer = chunk->buffer;
        out->contents = chunk->contents;
        out->offset = pos;
        out->size = size;
        out->frame = chunk->frame;
    }
    chunk->used = pos + size;
    // Null here does not mean failure: a private buffer has no CPU address, and the caller finds
    // its piece through the buffer and offset in out.
    return chunk->contents ? chunk->contents + pos : nullptr;
}

void MetalScratchBuffer::FrameUpdate()
{
    const uint32_t frame = Frame();
    // Further calls in the same frame must not count as samples or advance the trim counter.
    if (m_LastFrameSeen == int64_t(frame))
        return;
    m_LastFrameSeen = frame;
    const double now = m_Clock.seconds();
    // The samples restart every ten seconds so that old load stops weighing on the average. The
    // threshold keeps its last value until the next frame that used chunks.
    if (now - m_WindowStart >= 10.0)
    {
        m_WindowStart = now;
        m_FrameSamples = m_ChunkTotal = 0;
    }
    // Frames that took no chunk are not sampled. If one frame takes 2 chunks and the next takes 4,
    // the average is 3 and the threshold becomes 9, about three frames' worth.
    if (m_ChunksThisFrame != 0)
    {
        ++m_FrameSamples;
        m_ChunkTotal += m_ChunksThisFrame;
        m_AverageChunks = m_ChunkTotal / m_FrameSamples;
        m_ChunksThisFrame = 0;
        m_ReuseThreshold = uint32_t(3 * m_AverageChunks);
    }
    // Once the counter has been reset, this runs on every 60th frame seen.
    if (m_TrimCounter++ == 59)
    {
        Mutex::AutoLock lock(m_Lock);
        const uint32_t completed = Completed();
        int32_t idle = 0;
        for (const MetalScratchChunk* chunk : m_Retired)
            idle += Older(chunk->frame, completed) ? 1 : 0;
        m_TrimBudget = std::min(idle, m_TrimBudget);
        if (m_TrimBudget >= 2)
        {
            // About a third of the budget goes per round, so the pool shrinks gradually: a budget
            // of 10 deletes 3 chunks and a budget of 2 deletes 1. Chunks whose frame has not
            // completed are passed over, and deletion stops when the queue is down to the floor.
            int32_t toDelete = std::max(1, (m_TrimBudget - 1) / 3);
            const size_t floor = m_ReuseThreshold != 0 ? m_ReuseThreshold : m_MinKept;
            for (auto it = m_Retired.begin();
                 it != m_Retired.end() && toDelete > 0 && m_Retired.size() > floor;)
            {
                if (Older((*it)->frame, completed))
                {
                    FreeChunk(*it);
                    it = m_Retired.erase(it);
                    --toDelete;
                }
                else
                    ++it;
            }
        }
        m_TrimCounter = 0;
        m_TrimBudget = int32_t(m_MaxRetired);
    }
    // The trim's lock ended with its block, so this one does not nest. Once a buffer is aliasable,
    // later buffers from the heap may occupy the same memory.
    Mutex::AutoLock lock(m_Lock);
    for (mtl::Buffer& buffer : m_AliasQueue)
        buffer.makeAliasable();
    m_AliasQueue.clear();
}

// Only heap buffers can be made aliasable; false tells the caller that nothing was queued. The
// change waits for the next FrameUpdate that sees a new frame.
bool MetalScratchBuffer::QueueAliasable(const MetalScratchAllocation& allocation)
{
    if (m_Kind != MetalScratchKind::ComputeScratch || !allocation.buffer.fromHeap())
        return false;
    Mutex::AutoLock lock(m_Lock);
    m_AliasQueue.push_back(allocation.buffer);
    return true;
}

// Marks everything allocated so far in the current chunk as flushed; NewChunk does the same for a
// chunk it retires.
void MetalScratchBuffer::FlushMark()
{
    Mutex::AutoLock lock(m_Lock);
    if (m_Current != nullptr && !m_NoFlush)
        m_Current->flushed = m_Current->used;
}

// Looks at the queue on every tenth frame only. A final call ignores both the frame count and the
// completed frame and frees every chunk.
void MetalDeferredChunkRelease(std::vector<MetalScratchChunk*>& queue, uint32_t frameCounter,
                               uint32_t lastCompleted, bool final)
{
    if (!final && frameCounter % 10 != 0)
        return;
    auto kept = std::remove_if(queue.begin(), queue.end(),
                               [&](MetalScratchChunk* chunk)
                               {
                                   if (!final && !Older(chunk->frame, lastCompleted))
                                       return false;
                                   FreeChunk(chunk);
                                   return true;
                               });
    // The predicate has already freed the removed chunks, so the leftover tail must be erased
    // before anyone reads the queue again.
    queue.erase(kept, queue.end());
}

void MetalDeferredChunkRelease(GfxDeviceMetal& device, bool final)
{
    MetalDeferredChunkRelease(device.DeferredChunks(), MetalFrameCounter(), MetalLastCompletedFrame(), final);
}

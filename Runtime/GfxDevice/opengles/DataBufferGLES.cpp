/*
 * Wraps GL buffer objects and recycles them through one pool. A wrapper comes from Acquire, gets
 * GL storage when it first needs it, is stamped with the pool's frame number when written or used,
 * and goes back through Release. Those stamps, compared with the pool's current and completed
 * frames, decide whether a returned wrapper is reusable at once or must wait in the pending list.
 * AdvanceFrame moves both counters, so it has to run once per frame for pending wrappers to become
 * free and idle ones to be deleted.
 */
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
// Null until CreatePool and again after DestroyPool.
DataBufferPoolGLES* g_Pool = nullptr;
// Marks an invalid usage in both lookups below, for the usage hint as well as the target index.
constexpr uint32_t kNoTarget = 0xDEADDEAD;
}  // namespace

GLenum DataBufferGLUsage(int usage)
{
    switch (usage)
    {
        case 0:
        case 4:
        case 7: return GL_STATIC_DRAW;
        case 1:
        case 5:
        case 8:
        case 9:
        case 10: return GL_DYNAMIC_DRAW;
        case 2:
        case 6: return GL_STREAM_DRAW;
        case 3: return GL_STATIC_COPY;
        default: return kNoTarget;
    }
}

// Gives an index, not a GL enum. Index data (4 to 6) gets 0 when targets are free to choose;
// otherwise it gets 2 with copy-buffer support and 0 without. Usages 3 and 7 to 10 ignore the
// free-target capability and get 2 or 1.
uint32_t DataBufferTargetIndex(int usage, const GraphicsCapsGLES& caps)
{
    if (usage < 0 || usage >= kDataBufferUsageCount)
        return kNoTarget;
    const uint32_t other = caps.hasCopyBuffer ? 2 : 1;
    if (usage <= 2)
        return caps.hasFreeBufferTargets ? 1 : other;
    if (usage <= 6 && usage >= 4)
        return caps.hasFreeBufferTargets ? 0 : (caps.hasCopyBuffer ? 2 : 0);
    return other;
}

// DataBufferGLES

DataBufferGLES::DataBufferGLES(DataBufferPoolGLES& pool, uint32_t size, int usage, bool clear)
    : m_Pool(pool), m_Size(size), m_Usage(usage)
{
    m_GlUsage = DataBufferGLUsage(usage);
    // An unknown usage is replaced by 10 because AddFree later uses it as an index into the pool's
    // lists.
    if (m_GlUsage == kNoTarget)
    {
        PrintConsole("ERROR: Invalid DataBufferGLES usage: %d\n", usage);
        m_GlUsage = GL_DYNAMIC_DRAW;
        m_Usage = 10;
    }
    // Clearing needs a GL object, so this is the one case where storage is made at construction.
    if (clear)
    {
        Recreate(size, nullptr);
        m_Pool.Api().ClearBuffer(m_Name, TargetIndex(), 0, size);
    }
}

DataBufferGLES::~DataBufferGLES()
{
    // The name is 0 when storage was never made or when Clear dropped it along with a lost
    // context; no GL call is made then.
    if (m_Name != 0)
        m_Pool.Api().DeleteBuffer(m_Name);
}

int DataBufferGLES::TargetIndex() const
{
    return int(DataBufferTargetIndex(m_Usage, m_Pool.Api().Caps()));
}

// With completed frame 6 and current frame 8, a buffer last used in frame 7 is in flight; once
// frame 7 completes it is not. A buffer never marked used keeps stamp 0 and is not in flight.
bool DataBufferGLES::IsInFlight() const
{
    return m_LastUseFrame <= m_Pool.CurrentFrame() && m_LastUseFrame > m_Pool.CompletedFrame();
}

bool DataBufferGLES::RangeFits(uint32_t offset, uint32_t length, const char* what) const
{
    // Subtracting instead of adding avoids wrap-around for huge offsets. In a 100-byte buffer, 20
    // bytes at offset 90 are refused as only 10 remain; zero bytes at offset 100 pass.
    if (offset <= m_Size && length <= m_Size - offset)
        return true;
    ErrorStringMsg("OPENGL: %s of %u bytes at offset %u leaves the %u-byte buffer", what, unsigned(length),
                   unsigned(offset), unsigned(m_Size));
    return false;
}

// Keeps an existing GL name and replaces the storage behind it, so earlier contents are lost. With
// null data the new contents are undefined.
void DataBufferGLES::Recreate(uint32_t size, const void* data)
{
    GLApi& api = m_Pool.Api();
    if (m_Name != 0 && m_Name != kGLUnknownName)
        api.BufferData(m_Name, TargetIndex(), size, data, m_GlUsage);
    else
        m_Name = api.CreateBuffer(TargetIndex(), size, data, m_GlUsage);
    m_Size = size;
    m_AllocatedFrame = m_Pool.CurrentFrame();
    m_Allocated = true;
}

void DataBufferGLES::EnsureSize(uint32_t size)
{
    // Never shrinks; growing discards the old contents.
    if (!m_Allocated || m_Size < size)
        Recreate(size, nullptr);
}

bool DataBufferGLES::Upload(uint32_t offset, uint32_t size, const void* data)
{
    if (!RangeFits(offset, size, "an upload"))
        return false;
    // A first upload that covers the whole buffer creates and fills the storage in one call. A
    // partial one needs full-size storage first, and the bytes it does not cover stay undefined.
    if (!m_Allocated)
    {
        if (offset == 0 && size == m_Size)
        {
            Recreate(size, data);
            MarkWritten();
            return true;
        }
        Recreate(m_Size, nullptr);
    }
    if (data != nullptr && size != 0)
        m_Pool.Api().BufferSubData(m_Name, TargetIndex(), offset, size, data);
    MarkWritten();
    return true;
}

void* DataBufferGLES::Map(uint32_t offset, uint32_t length, GLbitfield access)
{
    if (!RangeFits(offset, length, "a mapping"))
        return nullptr;
    if (!m_Allocated)
        Recreate(m_Size, nullptr);
    // Remembered for Unmap, which must not record a write after a mapping that only read.
    m_MappedReadOnly = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return m_Pool.Api().MapBufferRange(m_Name, TargetIndex(), offset, length, access);
}

void DataBufferGLES::FlushMapped(uint32_t offset, uint32_t length)
{
    // Does nothing on a context without explicit flushing.
    if (m_Pool.Api().Caps().hasFlushMappedBufferRange && RangeFits(offset, length, "a flush"))
        m_Pool.Api().FlushMappedBufferRange(m_Name, TargetIndex(), offset, length);
}

void DataBufferGLES::Unmap()
{
    m_Pool.Api().UnmapBuffer(m_Name, TargetIndex());
    if (!m_MappedReadOnly)
        MarkWritten();
}

bool DataBufferGLES::CopyFrom(DataBufferGLES& source, uint32_t srcOffset, uint32_t dstOffset, uint32_t size)
{
    if (!source.RangeFits(srcOffset, size, "a copy source") || !RangeFits(dstOffset, size, "a copy"))
        return false;
    // Both ends need a GL object before the copy, so either may get its storage here. The range
    // checks come first, so a refused copy allocates nothing.
    if (!m_Allocated)
        Recreate(m_Size, nullptr);
    if (!source.m_Allocated)
        source.Recreate(source.m_Size, nullptr);
    m_Pool.Api().CopyBufferSubData(source.m_Name, m_Name, srcOffset, dstOffset, size);
    MarkWritten();
    return true;
}

void DataBufferGLES::MarkWritten()
{
    // Informational for the pool: reuse and collection look at the use stamp, not at this one.
    m_LastWriteFrame = m_Pool.CurrentFrame();
}

void DataBufferGLES::MarkUsed()
{
    m_LastUseFrame = m_Pool.CurrentFrame();
}

void DataBufferGLES::Release()
{
    // The caller gives up the pointer here, as the pool may hand the wrapper to someone else or
    // delete it.
    m_Pool.Release(this);
}

// DataBufferPoolGLES

DataBufferPoolGLES::DataBufferPoolGLES(GLApi& api) : m_Api(api) {}

DataBufferPoolGLES::~DataBufferPoolGLES()
{
    Clear();
}

DataBufferPoolGLES* DataBufferPoolGLES::GetPool()
{
    return g_Pool;
}

DataBufferPoolGLES& DataBufferPoolGLES::CreatePool(GLApi& api)
{
    // A repeated call returns the existing pool and ignores the argument.
    if (g_Pool == nullptr)
        g_Pool = NEW_WITH_LABEL(DataBufferPoolGLES, kMemGfxDevice)(api);
    return *g_Pool;
}

void DataBufferPoolGLES::DestroyPool()
{
    // The destructor runs Clear, which makes GL calls, so the context must still be current.
    // Wrappers hold a reference to the pool and must not outlive it.
    DeleteWithLabel(g_Pool, kMemGfxDevice);
    g_Pool = nullptr;
}

DataBufferGLES* DataBufferPoolGLES::Acquire(uint32_t size, int usage, bool clear)
{
    if (usage < 0 || usage >= kDataBufferUsageCount)
    {
        ErrorStringMsg("OPENGL: a buffer of usage %d cannot be made (usages are 0 to %d)", usage,
                       kDataBufferUsageCount - 1);
        return nullptr;
    }
    const uint32_t minSize = uint32_t(std::max(m_Api.Caps().minBufferSize, 0));
    FreeList& free = m_Free[usage];
    // Finds the smallest free buffer that is large enough; the list's order by size makes this a
    // binary search.
    auto found = std::lower_bound(free.begin(), free.end(), size,
                                  [](const std::pair<uint32_t, DataBufferGLES*>& e, uint32_t s) { return e.first < s; });
    // Limits waste to half the request, or to the minimum size if larger. With a minimum of 1024,
    // a request for 1000 bytes accepts up to 1500. The 64-bit product cannot overflow, and compute
    // buffers must match exactly.
    const uint64_t largest =
        usage == kDataBufferUsageCompute ? size : std::max<uint64_t>(minSize, uint64_t(size) * 3 / 2);
    if (found != free.end() && found->first <= largest)
    {
        DataBufferGLES* buffer = found->second;
        free.erase(found);
        // A recycled wrapper may never have had storage, so it is ensured before clearing. Without
        // `clear` the previous contents remain.
        if (clear)
        {
            buffer->EnsureSize(size);
            m_Api.ClearBuffer(buffer->m_Name, buffer->TargetIndex(), 0, size);
        }
        return buffer;
    }
    const uint32_t newSize = usage == kDataBufferUsageCompute ? size : std::max(size, minSize);
    return NEW_WITH_LABEL(DataBufferGLES, kMemGfxDevice)(*this, newSize, usage, clear);
}

void DataBufferPoolGLES::Release(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    if (buffer->IsInFlight())
        m_Pending.push_back(buffer);
    else
        AddFree(buffer);
}

void DataBufferPoolGLES::AddFree(DataBufferGLES* buffer)
{
    FreeList& free = m_Free[buffer->m_Usage];
    // Inserting after equal sizes, while Acquire takes the first match, reuses the longest-waiting
    // buffer of a size first.
    auto at = std::upper_bound(free.begin(), free.end(), buffer->m_Size,
                               [](uint32_t s, const std::pair<uint32_t, DataBufferGLES*>& e) { return s < e.first; });
    free.insert(at, {buffer->m_Size, buffer});
}

void DataBufferPoolGLES::AdvanceFrame()
{
    const GLEntryPoints& gl = m_Api.GL();
    // Without fences both counters advance by one each frame, which preserves their starting gap
    // of four: a buffer used in frame 10 becomes free when the current frame reaches 14.
    if (m_Api.Caps().hasFenceSync && gl.glFenceSync != nullptr)
    {
        while (!m_Fences.empty())
        {
            // The zero timeout only polls and never stalls. Fences signal in order, so the first
            // unfinished one ends the search.
            const GLenum answer = gl.glClientWaitSync(m_Fences.front().sync, 0, 0);
            if (answer != GL_ALREADY_SIGNALED)
                break;
            m_CompletedFrame = m_Fences.front().frame;
            gl.glDeleteSync(m_Fences.front().sync);
            m_Fences.pop_front();
        }
        Fence fence;
        // Placed after the frame's commands and tagged before the counter moves, so its signal
        // means that this frame is complete.
        fence.sync = gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        fence.frame = m_CurrentFrame;
        m_Fences.push_back(fence);
    }
    else
        m_CompletedFrame += 1;
    m_CurrentFrame += 1;
    for (size_t i = 0; i < m_Pending.size();)
    {
        DataBufferGLES* buffer = m_Pending[i];
        if (buffer->IsInFlight())
        {
            ++i;
            continue;
        }
        AddFree(buffer);
        // The last entry fills the gap and has not been looked at yet, so the index stays where it
        // is.
        m_Pending[i] = m_Pending.back();
        m_Pending.pop_back();
    }
    if (m_CurrentFrame % 10 == 0)
        Collect();
}

void DataBufferPoolGLES::Collect()
{
    for (FreeList& free : m_Free)
        for (auto it = free.begin(); it != free.end();)
        {
            DataBufferGLES* buffer = it->second;
            // Larger buffers earn deletion sooner, with the size's share capped at 50. One of
            // 120,000 bytes scores about 20, so it stays at age 38 and goes at age 40.
            const float sizeScore = std::min(float(buffer->m_Size) * 0.00016666666f, 50.0f);
            const float age = float(m_CurrentFrame - buffer->m_LastUseFrame);
            if (sizeScore + age >= 59.0f && !buffer->IsInFlight())
            {
                DeleteWithLabel(buffer, kMemGfxDevice);
                it = free.erase(it);
            }
            else
                ++it;
        }
}

void DataBufferPoolGLES::DeleteFences()
{
    const GLEntryPoints& gl = m_Api.GL();
    for (const Fence& fence : m_Fences)
        if (gl.glDeleteSync != nullptr)
            gl.glDeleteSync(fence.sync);
    m_Fences.clear();
}

void DataBufferPoolGLES::Clear(bool contextGone)
{
    auto drop = [&](DataBufferGLES* buffer) {
        // A zero name makes the destructor skip its GL delete.
        if (contextGone)
            buffer->m_Name = 0;
        DeleteWithLabel(buffer, kMemGfxDevice);
    };
    for (FreeList& free : m_Free)
    {
        for (auto& entry : free)
            drop(entry.second);
        free.clear();
    }
    // Pending wrappers are deleted without waiting for their frames. Wrappers still held by
    // callers are in neither list and are left alone.
    for (DataBufferGLES* buffer : m_Pending)
        drop(buffer);
    m_Pending.clear();
    if (contextGone)
        m_Fences.clear();
    else
        DeleteFences();
}

size_t DataBufferPoolGLES::FreeCount(int usage) const
{
    return usage >= 0 && usage < kDataBufferUsageCount ? m_Free[usage].size() : 0;
}

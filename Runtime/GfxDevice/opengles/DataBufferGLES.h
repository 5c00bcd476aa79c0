#pragma once
// DataBufferGLES: one GL buffer object of the OpenGL ES device (vertex, index, constant, compute
// and stream-out data), and DataBufferPoolGLES, the pool its wrappers return to. A released wrapper
// is kept by usage and size and handed out again once the GPU has finished with it: GL fence syncs
// tell the pool which frame the GPU completed, or, without them, the GPU is taken to be four frames
// behind. Idle pooled buffers are deleted every tenth frame by an age-and-size rule (a buffer of
// 300,000 bytes or more goes after 9 idle frames, a small one after 59).
//
// Usages: 0..2 vertex data (immutable, dynamic, streamed), 3 stream-out vertex data, 4..6 index
// data, 7 other static data, 8 constant buffers, 9 compute and counter buffers (exact sizes), 10
// other dynamic data. Acquire refuses any other usage (logged, null).
//
// Storage is made lazily, on the first upload or map. Offsets and lengths are checked against the
// buffer's size; a call that leaves it is refused with a logged error.
//
// Threads: the thread that owns the GL context; no locks.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "Runtime/GfxDevice/opengles/GLApi.h"

class DataBufferPoolGLES;

inline constexpr int kDataBufferUsageCount = 11;
inline constexpr int kDataBufferUsageConstant = 8;
inline constexpr int kDataBufferUsageCompute = 9;

// The GL usage hint and buffer-target index of a usage (0xDEADDEAD for a usage outside 0..10).
GLenum DataBufferGLUsage(int usage);
uint32_t DataBufferTargetIndex(int usage, const GraphicsCapsGLES& caps);

class DataBufferGLES
{
public:
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    GLuint GetName() const { return m_Name; }
    uint32_t GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    bool IsAllocated() const { return m_Allocated; }
    uint32_t AllocatedFrame() const { return m_AllocatedFrame; }
    uint32_t LastWriteFrame() const { return m_LastWriteFrame; }
    uint32_t LastUseFrame() const { return m_LastUseFrame; }
    // The GPU may still read it (used in a frame the GPU has not finished).
    bool IsInFlight() const;

    // New storage of `size` bytes (from `data` when given).
    void Recreate(uint32_t size, const void* data);
    // Recreate when there is no storage or it is smaller than `size`.
    void EnsureSize(uint32_t size);
    // Writes `size` bytes at `offset` (a whole-buffer upload before any storage is one glBufferData).
    bool Upload(uint32_t offset, uint32_t size, const void* data);
    // Null (logged) when the range leaves the buffer or the context cannot map.
    void* Map(uint32_t offset, uint32_t length, GLbitfield access);
    void FlushMapped(uint32_t offset, uint32_t length);
    void Unmap();
    bool CopyFrom(DataBufferGLES& source, uint32_t srcOffset, uint32_t dstOffset, uint32_t size);
    void MarkWritten();
    // Called when the GPU will read the buffer in the current frame.
    void MarkUsed();
    // Hands the wrapper back to its pool.
    void Release();

    // Made and destroyed by the pool only (Acquire, its collection and Clear).
    DataBufferGLES(DataBufferPoolGLES& pool, uint32_t size, int usage, bool clear);
    ~DataBufferGLES();

private:
    friend class DataBufferPoolGLES;
    bool RangeFits(uint32_t offset, uint32_t length, const char* what) const;
    int TargetIndex() const;

    DataBufferPoolGLES& m_Pool;
    GLuint m_Name = 0;
    uint32_t m_Size = 0;
    int m_Usage = 0;
    GLenum m_GlUsage = GL_DYNAMIC_DRAW;
    bool m_Allocated = false;
    bool m_MappedReadOnly = false;
    uint32_t m_AllocatedFrame = 0;
    uint32_t m_LastWriteFrame = 0;
    uint32_t m_LastUseFrame = 0;
};

class DataBufferPoolGLES
{
public:
    explicit DataBufferPoolGLES(GLApi& api);
    ~DataBufferPoolGLES();
    DataBufferPoolGLES(const DataBufferPoolGLES&) = delete;
    DataBufferPoolGLES& operator=(const DataBufferPoolGLES&) = delete;

    // The process's pool, made by the device at start-up (CreatePool) and gone at DestroyPool.
    static DataBufferPoolGLES* GetPool();
    static DataBufferPoolGLES& CreatePool(GLApi& api);
    static void DestroyPool();

    // A wrapper of at least `size` bytes (exactly `size` for usage 9); null, logged, for a usage
    // outside 0..10. With `clear`, its first `size` bytes are zero.
    DataBufferGLES* Acquire(uint32_t size, int usage, bool clear);
    void Release(DataBufferGLES* buffer);
    // Once per frame, at the frame's end.
    void AdvanceFrame();
    // Deletes every pooled and pending wrapper (the fences go too). With `contextGone` the GL
    // names and fences belong to a context that no longer exists: the records go without any GL
    // call (deleting them on the new context would delete its own objects that got the names).
    void Clear(bool contextGone = false);

    GLApi& Api() { return m_Api; }
    uint32_t CurrentFrame() const { return m_CurrentFrame; }
    uint32_t CompletedFrame() const { return m_CompletedFrame; }
    size_t FreeCount(int usage) const;
    size_t PendingCount() const { return m_Pending.size(); }
    size_t FenceCount() const { return m_Fences.size(); }

private:
    void Collect();
    void DeleteFences();

    struct Fence
    {
        GLsync sync = nullptr;
        uint32_t frame = 0;
    };
    GLApi& m_Api;
    uint32_t m_CurrentFrame = 4;
    uint32_t m_CompletedFrame = 0;
    std::vector<DataBufferGLES*> m_Pending;
    // Per usage, (size, wrapper) sorted by size (equal sizes in release order); no allocation once
    // the pool has grown to its working set.
    using FreeList = std::vector<std::pair<uint32_t, DataBufferGLES*>>;
    void AddFree(DataBufferGLES* buffer);
    FreeList m_Free[kDataBufferUsageCount];
    std::deque<Fence> m_Fences;  // oldest first
};

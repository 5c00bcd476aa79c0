#pragma once
// RenderBufferManager: the pools of temporary render textures and buffers, each entry stamped with the
// frame it was last used in. Each frame the player loop lets it advance its frame count and release the
// entries not used for more than kRenderBufferFramesToKeep frames; clean-up releases every unused one.
// Temporary render textures and buffers do not exist on this host yet, so the pools stay empty and the
// collection only advances the frame count.
//
// Ownership: InitRenderBufferManager and CleanupRenderBufferManager (the engine sequences) make and end
// the one instance, in static storage. Main thread only.

#include <cstddef>
#include <cstdint>

inline constexpr int kRenderBufferFramesToKeep = 15;

class RenderBufferManager
{
public:
    // Advances the frame count and releases the pooled entries whose last use lies more than
    // framesToKeep frames back. A negative framesToKeep is refused with a logged error (false); the
    // frame count still advances.
    bool GarbageCollect(int framesToKeep);
    // Releases every unused temporary texture and buffer.
    void Cleanup();

    uint64_t GetFrameCount() const { return m_FrameCount; }
    size_t GetPooledTextureCount() const { return 0; }
    size_t GetPooledBufferCount() const { return 0; }

private:
    uint64_t m_FrameCount = 0;
};

// False, with a logged error, when it exists already.
bool InitRenderBufferManager();
void CleanupRenderBufferManager();
// Null while none exists.
RenderBufferManager* GetRenderBufferManagerPtr();
// The render-buffer manager; while none exists this logs an error (once until one is made) and
// answers a stand-in, so a caller never reaches through null.
RenderBufferManager& GetRenderBufferManager();

#pragma once
// RenderBufferManager: the pools of temporary render textures and buffers, each entry stamped with the
// frame it was last used in. Each frame the player loop lets it advance its frame count and release the
// entries not used for more than kRenderBufferFramesToKeep frames; clean-up releases every unused one.
// Temporary render textures are taken by descriptor (validated first: a descriptor the device cannot
// create gives null) and given back with ReleaseTemporary; a free entry whose descriptor matches is
// reused. Temporary buffers do not exist on this host yet, so their pool stays empty.
//
// Ownership: InitRenderBufferManager and CleanupRenderBufferManager (the engine sequences) make and end
// the one instance, in static storage. Main thread only.

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Utilities/DynamicArray.h"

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

    // A created render texture matching desc, from the pool or new ("TempBuffer %d %ix%i"); null,
    // with the validation's message, when it cannot be created.
    RenderTexture* GetTemporary(const RenderTextureDescriptor& desc);
    // Gives a temporary back (null does nothing); a texture not from the pool is refused with a log.
    void ReleaseTemporary(RenderTexture* texture);

    uint64_t GetFrameCount() const { return m_FrameCount; }
    // Temporary textures held, in use or free.
    size_t GetPooledTextureCount() const { return m_Textures.size(); }
    size_t GetPooledBufferCount() const { return 0; }

    RenderBufferManager() = default;
    ~RenderBufferManager();
    RenderBufferManager(const RenderBufferManager&) = delete;
    RenderBufferManager& operator=(const RenderBufferManager&) = delete;

private:
    struct TextureEntry
    {
        RenderTexture* texture;
        RenderTextureDescriptor desc; // as requested, sanitised
        uint64_t lastUsedFrame;
        bool inUse;
    };
    void DestroyEntry(size_t index);

    uint64_t m_FrameCount = 0;
    int m_CreatedCount = 0;
    dynamic_array<TextureEntry> m_Textures{kMemRenderer};
};

// False, with a logged error, when it exists already.
bool InitRenderBufferManager();
void CleanupRenderBufferManager();
// Null while none exists.
RenderBufferManager* GetRenderBufferManagerPtr();
// The render-buffer manager; while none exists this logs an error (once until one is made) and
// answers a stand-in, so a caller never reaches through null.
RenderBufferManager& GetRenderBufferManager();

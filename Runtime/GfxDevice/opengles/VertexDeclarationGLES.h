#pragma once
// Vertex declarations of the OpenGL ES device (a copy of the kVertexChannelCount-channel layout), their cache, and
// the binder that points each channel a program uses at its buffer: a program binds its attributes
// to consecutive locations in channel order, so the n-th set bit of its channel mask feeds
// attribute location n. Also the draw-statistics counter the draws update.
//
// Threads: the thread that owns the GL context (the cache's own locking is the base's).

#include <cstdint>

#include "Runtime/GfxDevice/Formats/VertexLayout.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"

struct VertexDeclarationGLES : VertexDeclaration
{
    explicit VertexDeclarationGLES(const VertexChannelsInfo& layout) : VertexDeclaration(layout), channels(layout) {}
    VertexChannelsInfo channels;
};

class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    using VertexDeclarationCache::VertexDeclarationCache;
    ~VertexDeclarationCacheGLES() override;
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;

private:
    dynamic_array<VertexDeclaration*> m_Made{kMemGfxDevice};
};

struct VertexStreamGLES
{
    GLuint buffer = 0;
    uint32_t stride = 0;
};

// Binds the attributes of `channelMask` from the layout and the streams (`firstVertex` is added to
// every offset). A stream index equal to `streamCount` takes `extraStream` when `recordCount` is
// not 0. Afterwards every array from location 1 on that was not bound is disabled.
void BindVertexAttributes(GLApi& api, uint32_t channelMask, const VertexChannelsInfo& layout,
                          const VertexStreamGLES* streams, int streamCount, uint32_t firstVertex,
                          uint32_t recordCount, const VertexStreamGLES& extraStream);

// The draw statistics of one draw: a draw call, its primitives and vertices, a batch unless it
// continues the previous one.
void AddDrawStats(GfxDeviceStats& stats, uint64_t primitives, uint64_t vertices, bool continuesBatch);

#pragma once
// Render pipeline states and vertex declarations of the Metal device. The draw code describes the
// pipeline it needs by a PipeKey (zeroed whole, then filled: the cache hashes and compares all of
// its bytes); the key's vertex program looks the state up in its own cache and builds it on a miss
// with CreateRenderPipelineState. A key whose creation failed keeps its nil state and is not built
// again. A vertex declaration is a copy of the mesh's channel layout; the vertex descriptor is made
// from it only when a pipeline is built, because it also depends on the vertex program.
//
// Threads: lookups from any thread (lock-free); creation runs under the cache's mutex.

#include <cstdint>

#include "Metal/Metal.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"

class GpuProgramMetal;
class VertexDeclarationMetal;
struct DeviceBlendState;

// One target's blend record: the colour mask (bit 0 red ... 3 alpha), the factors and operations.
struct MetalBlendTarget
{
    uint8_t colMask = 15;
    uint8_t srcBlend = 1;
    uint8_t destBlend = 0;
    uint8_t srcBlendAlpha = 1;
    uint8_t destBlendAlpha = 0;
    uint8_t blendOp = 0;
    uint8_t blendOpAlpha = 0;
    uint8_t padding = 0;
    bool IsOpaque() const;
};

// The blend description a device blend state carries: eight records, whether target i uses record i
// (else every target uses record 0) and alpha to coverage.
struct MetalBlendDesc
{
    MetalBlendTarget rtBlend[8];
    uint8_t rtSeparateBlend = 0;
    uint8_t alphaToMask = 0;
    uint8_t padding[2] = {};
};
static_assert(sizeof(MetalBlendDesc) == 68, "the blend description is 68 bytes");

namespace metal
{
struct PipeKey
{
    const GpuProgramMetal* vertexProgram;
    const GpuProgramMetal* fragmentProgram;
    const VertexDeclarationMetal* vertexDeclaration;
    const MetalBlendDesc* blendState;
    uint32_t fragmentRemap[2];
    uint16_t renderPassFormats;
    uint16_t vertexBufferBase;
    uint8_t patchInput;
    uint8_t streamStrides[4]; // 0xFF: no stream; 0: one element for every vertex
    uint8_t trailing[7];      // always zero: the key has no padding
    // Every byte zero (the key is hashed and compared whole).
    static PipeKey Zeroed();
    bool operator==(const PipeKey& other) const;
};
} // namespace metal

// The cached answer for a key: the state, owned by the vertex program (its address stays valid for
// the program's life, so a lookup takes no reference); `made` tells a failed creation (a nil state)
// from an absent entry.
struct MetalCachedPipeline
{
    const mtl::RenderPipelineState* state = nullptr;
    bool made = false;
    bool operator==(const MetalCachedPipeline& other) const
    {
        return made == other.made && state == other.state;
    }
    bool operator!=(const MetalCachedPipeline& other) const { return !(*this == other); }
};

// The render-pass format set of a pass: eight colour formats, depth, stencil, samples, colour count.
struct MetalPassFormats
{
    uint16_t colors[8] = {};
    uint16_t depth = 0;
    uint16_t stencil = 0;
    uint8_t samples = 1;
    uint8_t colorCount = 0;
};
// The device's render-pass format table entry (zeros when there is no device or no such entry).
MetalPassFormats MetalPassFormatsAt(uint16_t index);

// Builds a new state for the key (nil when a program is missing or the platform refuses).
mtl::RenderPipelineState CreateRenderPipelineState(const metal::PipeKey& key);
uint32_t MetalBlendFactorFor(uint8_t code);
uint32_t MetalBlendOperationFor(uint8_t code);

class VertexDeclarationMetal : public VertexDeclaration
{
public:
    explicit VertexDeclarationMetal(const VertexChannelsInfo& layout)
        : VertexDeclaration(layout), channels(layout)
    {
    }
    VertexChannelsInfo channels;
};

class VertexDeclarationCacheMetal final : public VertexDeclarationCache
{
public:
    using VertexDeclarationCache::VertexDeclarationCache;
    ~VertexDeclarationCacheMetal() override;
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;

private:
    std::vector<VertexDeclaration*> m_Made;
};

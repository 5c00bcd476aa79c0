#pragma once
// Texture copies, the final blit and resolves on the Metal device. Same-format copies go through
// the blit encoder; copies between formats draw the source with the final blit program. Every
// operation ends the open render pass first.
//
// Thread: the thread that executes device commands.

#include <cstdint>

#include "Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDeviceMetal;

// The two textures of a copy: the source (a multisampled render texture's resolved one), the
// destination or a view of it in the source's format, and whether the blit encoder can copy them.
struct MetalTextureCopyPair
{
    mtl::Texture source;
    mtl::Texture destination;
    int32_t sliceCount = 0;
    int32_t mipCount = 0;
    int32_t blockSize = 1;
    bool canBlit = false;
};
MetalTextureCopyPair MakeTextureCopyPair(TextureID source, TextureID destination, bool forceView);

// Draws a texture into a target with a fixed full-screen program (one per user).
struct MetalFinalBlitter
{
    mtl::Function vertexFunction;
    mtl::Function fragmentFunction;
    mtl::Buffer vertexBuffer;
    mtl::Buffer indexBuffer;
    mtl::RenderPipelineState pipeline;
    uint32_t pipelineFormat = 0;
    mtl::Texture target;
    // True when the programs exist (the pipeline follows the target's pixel format).
    bool Prepare(const mtl::Texture& targetTexture);
};
// The final blit program's source.
extern const char kMetalFinalBlitSource[];

// Draws a slice and level of `source` into the blitter's target at a slice and level; with aspect
// fit the source keeps its proportions and the bars are cleared to black.
void MetalBlitTexture(MetalFinalBlitter& blitter, GfxDeviceMetal& device, const mtl::Texture& source,
                      uint32_t sourceSlice, uint32_t sourceMip, uint32_t destinationSlice,
                      uint32_t destinationMip, bool aspectFit);
// The process-wide blitter of copies between formats.
MetalFinalBlitter& MetalCopyBlitter();
void MetalReleaseCopyBlitter();

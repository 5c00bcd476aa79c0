#pragma once
// The Metal device's command state: the frame's current command buffer (opened lazily, committed
// at the end of the frame or when the CPU must wait), a secondary command buffer for compute work
// that must run ahead of the frame's rendering, and the encoders on them: one render encoder per
// pass, one compute encoder at a time, short-lived blit encoders. The end-of-pass callback runs
// after every render encoder has ended.
//
// Thread: the thread that executes device commands. Messages to nil objects are no-ops here.

#include <cstdint>

#include "Metal/Metal.h"

struct MetalCommandState;

using MetalEndOfPassCallback = void (*)(void* data, MetalCommandState& state);

// What the device does around commits: forget its cached bindings (a queue switch) and finish its
// per-frame data before a commit.
struct MetalCommandHooks
{
    void (*invalidateState)(void* device) = nullptr;
    void (*beforeCommit)(void* device) = nullptr;
    void* device = nullptr;
};

// The store actions the pass's setup asks for, for the attachments left deferred when the pass
// opened (deferred store actions are allowed on the device).
struct MetalDeferredStores
{
    int colorCount = 0;
    uint8_t colorStore[8] = {};
    uint32_t colorMetalFlags[8] = {};
    uint8_t depthStore = 0;
    bool storeAndResolve = false;
};

enum class MetalCommitWait
{
    None = 0,
    UntilScheduled = 1,
    UntilCompleted = 2,
};

struct MetalCommandState
{
    mtl::CommandBuffer commandBuffer;
    mtl::CommandBuffer secondaryCommandBuffer;
    mtl::RenderCommandEncoder renderEncoder;
    mtl::ComputeCommandEncoder computeEncoder;
    bool passTargetsBackBuffer = false;
    mtl::RenderPassDescriptor passDescriptor;
    bool passOpen = false;
    MetalEndOfPassCallback endOfPassCallback = nullptr;
    void* endOfPassData = nullptr;
    MetalCommandHooks hooks;
    // The current drawable's texture, when one was taken (a pass targets the back buffer when its
    // colour attachment 0 is this texture).
    mtl::Texture drawableTexture;
    // Command buffers made (tests count them).
    uint64_t commandBuffersMade = 0;
};

// The queue the current command buffer came from (process-wide).
mtl::CommandQueue& MetalCurrentCommandQueue();

void MetalEnsureCommandBuffer(MetalCommandState& state);
void MetalCommit(MetalCommandState& state, MetalCommitWait wait);
void MetalBeginRenderEncoder(MetalCommandState& state, const mtl::RenderPassDescriptor& descriptor);
// Resolves deferred store actions from `stores` (null: none deferred), ends the encoder, runs the
// end-of-pass callback.
void MetalEndRenderEncoder(MetalCommandState& state, const MetalDeferredStores* stores);
void MetalEndComputeEncoder(MetalCommandState& state);
mtl::ComputeCommandEncoder MetalComputeEncoderOn(MetalCommandState& state, mtl::CommandBuffer& commandBuffer);
mtl::ComputeCommandEncoder MetalCurrentComputeEncoder(MetalCommandState& state);
mtl::ComputeCommandEncoder MetalEarlyComputeEncoder(MetalCommandState& state);
// A new blit encoder on the current command buffer; the caller ends it.
mtl::BlitCommandEncoder MetalBlitEncoder(MetalCommandState& state);
void MetalSetEndOfPassCallback(MetalCommandState& state, MetalEndOfPassCallback callback, void* data);

// The pass's store action for an engine store action (0 store, 1 resolve, 2 store and resolve,
// 3 don't care), the surface's Metal flags and whether a resolve texture is present.
mtl::StoreAction MetalStoreActionFor(int storeAction, uint32_t metalFlags, bool hasResolve,
                                     bool storeAndResolve);

inline constexpr uint32_t kMetalSurfaceResolveOnly = 4;
